#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// An instrument that misbehaves on purpose, in the test's own thread. Each
// command line it receives is answered by the latest rule whose key the line
// contains: a reply, then, when the rule has one, a unit written again and
// again for as long as the program takes it in. Endless replies stop at
// `capBytes` or `capMs` on each connection, so a program that never stops
// reading shows as a peer that reached its cap rather than as a flooded
// machine. "*IDN?" is answered as an instrument would, unless a rule says
// otherwise.
class HostilePeer : public QObject
{
public:
    static constexpr qint64 capBytes = 64LL << 20;
    static constexpr int capMs = 20000;

    explicit HostilePeer(const QString& address);
    ~HostilePeer() override;
    bool listening() const { return server_.isListening(); }

    void answer(const QByteArray& key, const QByteArray& reply, const QByteArray& endless = {});

    // Bytes written on every connection so far.
    qint64 sent() const { return sent_; }
    // Whether an endless reply ran to its cap: nobody stopped it.
    bool capReached() const { return capReached_; }
    int accepted() const { return accepted_; }
    // Connections still open on this side.
    int open() const;

private:
    struct Rule {
        QByteArray key;
        QByteArray reply;
        QByteArray endless;
    };
    struct Stream {
        QByteArray unit;
        qint64 written = 0;
        QElapsedTimer since;
    };
    void received(QTcpSocket* socket);
    void topUp(QTcpSocket* socket);

    QTcpServer server_;
    QList<Rule> rules_;
    QList<QPointer<QTcpSocket>> sockets_;
    QHash<QTcpSocket*, QByteArray> lines_;
    QHash<QTcpSocket*, Stream> streams_;
    qint64 sent_ = 0;
    bool capReached_ = false;
    int accepted_ = 0;
};
