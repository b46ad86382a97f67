#pragma once

#include "SetupStore.h"
#include "SimOptions.h"
#include "SimTypes.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

#include <optional>

namespace kxsim
{

// Everything about the simulated instrument that tests may read or change
// while it runs in another thread: options, the two stores, the current panel
// record, the log of what arrived and the faults to inject. Every member is
// thread-safe.
class SimState
{
public:
    explicit SimState(const SimOptions& options = {});

    SimOptions options() const;
    void setOptions(const SimOptions& options); // a new store folder rebinds the stores

    // What arrived.
    void recordChunk(qint64 usec, const QByteArray& bytes);
    void recordCommand(const QByteArray& entry);
    QList<LogEntry> log() const;
    QByteArray received() const;
    QList<QByteArray> commands() const;
    void clearLog();
    bool waitForReceived(const QByteArray& needle, int timeoutMs) const;

    // Stores and the panel.
    QStringList listing(Store store) const;
    QByteArray listingReply(Store store) const;
    QByteArray file(Store store, const QByteArray& base) const;
    bool putFile(Store store, const QByteArray& base, const QByteArray& content);
    bool removeFile(Store store, const QByteArray& base);
    void clearStore(Store store);
    bool recall(Store store, const QByteArray& base); // false if there is no such file
    bool save(Store store, const QByteArray& base);   // false for an empty name
    QByteArray panelRecord() const;
    void setPanelRecord(const QByteArray& record);
    QByteArray screenBitmap() const;
    QByteArray identification() const;

    // Faults.
    void dropConnectionOn(const QByteArray& needle, int nth);
    // The reply to the nth command containing needle stops after half its
    // bytes, and the connection is closed there.
    void cutReplyOn(const QByteArray& needle, int nth);
    enum class Cut { None, Now, MidReply };
    Cut takeDropRule(const QByteArray& entry); // how the connection is to be cut, if at all
    void setReplyOverride(const QByteArray& commandPrefix, const QByteArray& reply, bool once);
    std::optional<QByteArray> takeOverride(const QByteArray& line);
    void clearFaults();

    // Connection bookkeeping.
    void setListening(bool listening);
    bool isListening() const;
    void connectionOpened();
    bool connectionClosed(); // false if none was open
    int connectionCount() const;
    bool isConnected() const;

private:
    struct DropRule {
        QByteArray needle;
        int remaining;
        bool midReply = false;
    };
    struct Override {
        QByteArray prefix;
        QByteArray reply;
        bool once;
    };
    SetupStore& store(Store s) { return s == Store::Internal ? m_internal : m_card; }
    const SetupStore& store(Store s) const { return s == Store::Internal ? m_internal : m_card; }
    void bindStores();
    void seedStores();

    mutable QMutex m_mutex;
    mutable QWaitCondition m_receivedCond;
    SimOptions m_options;
    SetupStore m_internal;
    SetupStore m_card;
    QByteArray m_panel;
    QList<LogEntry> m_log;
    QByteArray m_received;
    QList<QByteArray> m_commands;
    QList<DropRule> m_dropRules;
    QList<Override> m_overrides;
    int m_connectionCount = 0;
    bool m_connected = false;
    bool m_listening = false;
};

} // namespace kxsim
