#pragma once

#include "discovery/AddressRange.h"
#include "discovery/Finding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class QTcpSocket;
class QTimer;

namespace rz::discovery
{

// Asks every address of the given ranges for an identification on port
// 5198, many at once: connect, send "*IDN?\n", read 30 bytes by position.
// Each address that accepts is reported once, identified or not; one that
// refuses or never accepts is not reported. Nothing but the identification
// is sent, and each connection is closed as soon as its address is decided,
// at the latest when its time-out ends. The search has sockets of its own
// and never touches the program's connection.
class Discovery : public QObject
{
    Q_OBJECT
public:
    // 128 connections at once: a /24 takes two rounds, so even when no
    // address answers at all a /24 ends within two time-outs (3 s); a
    // larger crowd would gain little and looks like an attack to some
    // firewalls and uses more descriptors.
    static constexpr int DefaultInFlight = 128;
    // Each address has 1.5 s from the connect attempt to its 30th byte: an
    // instrument on the lab network accepts within milliseconds and answers
    // "*IDN?" well within a second, while an address with nothing behind it
    // would otherwise hold its slot for the system's own connect time-out.
    static constexpr int DefaultTimeoutMs = 1500;

    explicit Discovery(QObject* parent = nullptr);
    ~Discovery() override;

    void setInFlight(int connections);
    int inFlight() const { return inFlight_; }
    void setTimeoutMs(int ms);
    int timeoutMs() const { return timeoutMs_; }
    // Addresses never asked (the instrument the program is connected to:
    // a second connection could take its place).
    void setSkipped(const QSet<quint32>& addresses) { skipped_ = addresses; }

    // The longest a search of `count` addresses can take: every slot works
    // through at most ceil(count / inFlight) addresses, each decided within
    // the time-out.
    qint64 worstCaseMs(qsizetype count) const;

    // False (and nothing starts) when the ranges were refused or a search
    // runs already.
    bool start(const RangeList& ranges);
    // Closes every connection at once; nothing more is reported.
    void cancel();

    bool running() const { return running_; }
    int total() const { return int(addresses_.size()); }
    int decided() const { return decided_; }
    // Sockets now open, connecting or connected; and the most at once.
    int openConnections() const { return int(probes_.size()); }
    int peakOpenConnections() const { return peak_; }
    QList<Finding> findings() const { return findings_; }

signals:
    void found(const rz::discovery::Finding& finding);
    void progressed(int decided, int total);
    void finished(bool cancelled);

private:
    struct Probe {
        quint32 ip = 0;
        bool accepted = false;
        QByteArray reply;
        QTimer* timer = nullptr;
    };

    void pump();
    void open(quint32 ip);
    void onConnected(QTcpSocket* s);
    void onReadyRead(QTcpSocket* s);
    void onEnded(QTcpSocket* s); // error, close or time-out
    void decide(QTcpSocket* s);
    void close(QTcpSocket* s);
    void finishIfDone();

    int inFlight_ = DefaultInFlight;
    int timeoutMs_ = DefaultTimeoutMs;
    QSet<quint32> skipped_;
    QList<quint32> addresses_;
    qsizetype next_ = 0;
    int decided_ = 0;
    int peak_ = 0;
    bool running_ = false;
    bool pumping_ = false;
    QHash<QTcpSocket*, Probe> probes_;
    QList<Finding> findings_;
};

} // namespace rz::discovery
