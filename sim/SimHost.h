#pragma once

#include "SimOptions.h"
#include "SimTypes.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QThread>

namespace kxsim
{

class SimulatedInstrument;

// Runs a SimulatedInstrument in a thread of its own, so that a program that
// blocks its own thread (pauses between the pieces of a command) is still
// answered. Every member may be called from any thread.
class SimHost
{
public:
    explicit SimHost(const SimOptions& options = {});
    ~SimHost(); // stops the thread cleanly
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    bool start(); // listen; false if the address/port is taken
    void stop();  // stop listening and drop the connection; start() may follow

    QList<LogEntry> log() const;
    QByteArray received() const; // all chunks, concatenated
    // Command lines without "\n"; a SET block is an entry of its own.
    QList<QByteArray> commands() const;
    void clearLog();
    // Blocks the caller only (its events are processed meanwhile), so it also
    // works inside QTRY_VERIFY.
    bool waitForReceived(const QByteArray& needle, int timeoutMs = 5000) const;
    // µs between the chunk that ends `first` and the chunk that starts the
    // next `second`; -1 when either is missing.
    qint64 usecBetween(const QByteArray& first, const QByteArray& second) const;

    QStringList listing(Store s) const; // the 12-character listed names, in order
    QByteArray file(Store s, const QByteArray& base) const; // empty if absent
    void putFile(Store s, const QByteArray& base, const QByteArray& content);
    void removeFile(Store s, const QByteArray& base);
    void clearStore(Store s);
    QByteArray panelRecord() const;
    void setPanelRecord(const QByteArray& record);
    QByteArray screenBitmap() const; // what ":CDSP?" would return now
    QByteArray identification() const;

    int connectionCount() const; // connections accepted since the host was made
    bool isConnected() const;
    void dropConnection();
    void dropConnectionOn(const QByteArray& needle, int nth = 1);
    // Half the reply to the nth command containing needle, then the cut.
    void cutReplyOn(const QByteArray& needle, int nth = 1);
    void setReplyOverride(const QByteArray& commandPrefix, const QByteArray& reply,
                          bool once = true);
    void clearFaults();

    void setOptions(const SimOptions& options);
    SimOptions options() const;

    SimulatedInstrument* instrument() const { return m_sim; } // for its signals

private:
    QThread m_thread;
    SimulatedInstrument* m_sim;
};

} // namespace kxsim
