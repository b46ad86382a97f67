/*
 * Keeps all shared simulator state behind one mutex: options, the internal and card stores, the
 * panel record, the arrival log and the pending fault rules. recordChunk feeds waitForReceived
 * through a wait condition. Stores are bound at construction and rebound whenever setOptions
 * changes the store folder. takeDropRule and takeOverride are called once per handled command and
 * consume rules as they fire.
 */
#include "SimState.h"

#include "PanelRecord.h"
#include "ScreenRenderer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <array>
#include <initializer_list>

namespace kxsim
{

// Runs before any other thread can see the object, so bindStores is called here without the lock.
SimState::SimState(const SimOptions& options) : m_options(options), m_panel(PanelRecord().bytes())
{
    bindStores();
}

SimOptions SimState::options() const
{
    QMutexLocker lock(&m_mutex);
    return m_options;
}

void SimState::setOptions(const SimOptions& options)
{
    QMutexLocker lock(&m_mutex);
    // Compared before the assignment, because bindStores reads m_options; rebinding replaces both
    // stores, so in-memory-only files are lost.
    const bool rebind = options.storeFolder != m_options.storeFolder;
    m_options = options;
    if (rebind) bindStores();
}

void SimState::recordChunk(qint64 usec, const QByteArray& bytes)
{
    {
        QMutexLocker lock(&m_mutex);
        m_log.append({usec, bytes});
        m_received += bytes;
    }
    // Woken after the lock is released; each waiter re-checks m_received itself.
    m_receivedCond.wakeAll();
}

void SimState::recordCommand(const QByteArray& entry)
{
    QMutexLocker lock(&m_mutex);
    m_commands.append(entry);
}

QList<LogEntry> SimState::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QByteArray SimState::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

QList<QByteArray> SimState::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

void SimState::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
    m_received.clear();
    m_commands.clear();
}

bool SimState::waitForReceived(const QByteArray& needle, int timeoutMs) const
{
    // The caller's events keep flowing, so its own writes reach the socket.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    // A thread without an event dispatcher has no events to process, so it only waits on the
    // condition.
    const bool pumpEvents = QThread::currentThread()->eventDispatcher() != nullptr;
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_received.contains(needle)) return true;
            if (deadline.hasExpired()) return false;
            // Waits at most 5 ms and releases the mutex meanwhile, so the caller's events are
            // pumped about every 5 ms even when nothing arrives.
            m_receivedCond.wait(&m_mutex,
                                QDeadlineTimer(qMin<qint64>(5, deadline.remainingTime())));
            if (m_received.contains(needle)) return true;
        }
        // Run outside the lock so the instrument thread can keep recording chunks while the
        // caller's events are processed.
        if (pumpEvents) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QStringList SimState::listing(Store s) const
{
    QMutexLocker lock(&m_mutex);
    return store(s).listedNames();
}

QByteArray SimState::listingReply(Store s) const
{
    QMutexLocker lock(&m_mutex);
    return store(s).listingReply();
}

QByteArray SimState::file(Store s, const QByteArray& base) const
{
    QMutexLocker lock(&m_mutex);
    return store(s).file(base);
}

bool SimState::putFile(Store s, const QByteArray& base, const QByteArray& content)
{
    QMutexLocker lock(&m_mutex);
    return store(s).put(base, content);
}

bool SimState::removeFile(Store s, const QByteArray& base)
{
    QMutexLocker lock(&m_mutex);
    return store(s).remove(base);
}

void SimState::clearStore(Store s)
{
    QMutexLocker lock(&m_mutex);
    store(s).clear();
}

bool SimState::recall(Store s, const QByteArray& base)
{
    QMutexLocker lock(&m_mutex);
    if (!store(s).contains(base)) return false;
    // The stored file becomes the panel only after passing through PanelRecord, like
    // setPanelRecord.
    m_panel = PanelRecord(store(s).file(base)).bytes();
    return true;
}

bool SimState::save(Store s, const QByteArray& base)
{
    QMutexLocker lock(&m_mutex);
    // Stores the current panel bytes; an empty base is refused by SetupStore::put.
    return store(s).put(base, m_panel);
}

QByteArray SimState::panelRecord() const
{
    QMutexLocker lock(&m_mutex);
    return m_panel;
}

void SimState::setPanelRecord(const QByteArray& record)
{
    QMutexLocker lock(&m_mutex);
    m_panel = PanelRecord(record).bytes();
}

QByteArray SimState::screenBitmap() const
{
    // panelRecord() takes the lock itself; rendering runs without it.
    return ScreenRenderer::render(PanelRecord(panelRecord()));
}

QByteArray SimState::identification() const
{
    // Model 0-15, "," at 16, serial 17-21, "," at 22, version 23-31.
    const SimOptions o = options();
    // Each field is padded or truncated to its width, so the reply is always 33 bytes; e.g.
    // "KX-4104" gets 9 trailing spaces and "1.30" gets 5.
    return o.model.leftJustified(16, ' ', true) + ',' + o.serial.leftJustified(5, ' ', true) + ',' +
           o.firmware.leftJustified(9, ' ', true) + '\n';
}

void SimState::dropConnectionOn(const QByteArray& needle, int nth)
{
    QMutexLocker lock(&m_mutex);
    // nth is clamped to at least 1, so 0 or a negative value fires on the first matching command.
    m_dropRules.append({needle, qMax(1, nth)});
}

void SimState::cutReplyOn(const QByteArray& needle, int nth)
{
    QMutexLocker lock(&m_mutex);
    m_dropRules.append({needle, qMax(1, nth), true});
}

SimState::Cut SimState::takeDropRule(const QByteArray& entry)
{
    QMutexLocker lock(&m_mutex);
    // A matching rule that is not yet due is counted down and the scan goes on. The first rule
    // reaching zero is removed and returned, and rules after it do not count this entry. E.g.
    // needle "GET?" with nth 2 fires on the second line containing it.
    for (qsizetype i = 0; i < m_dropRules.size(); ++i) {
        DropRule& r = m_dropRules[i];
        if (!entry.contains(r.needle)) continue;
        if (--r.remaining <= 0) {
            const Cut cut = r.midReply ? Cut::MidReply : Cut::Now;
            m_dropRules.removeAt(i);
            return cut;
        }
    }
    return Cut::None;
}

void SimState::setReplyOverride(const QByteArray& commandPrefix, const QByteArray& reply, bool once)
{
    QMutexLocker lock(&m_mutex);
    m_overrides.append({commandPrefix, reply, once});
}

std::optional<QByteArray> SimState::takeOverride(const QByteArray& line)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_overrides.size(); ++i) {
        // A copy, because removeAt below would leave a reference dangling.
        const Override o = m_overrides[i];
        // A prefix starting with ";" names an action anywhere in the line.
        const bool hit =
            line.startsWith(o.prefix) || (o.prefix.startsWith(';') && line.contains(o.prefix));
        if (!hit) continue;
        // Overrides with once false stay and match again; the earliest-added matching override
        // always wins.
        if (o.once) m_overrides.removeAt(i);
        return o.reply;
    }
    return std::nullopt;
}

void SimState::clearFaults()
{
    QMutexLocker lock(&m_mutex);
    m_dropRules.clear();
    m_overrides.clear();
}

void SimState::setListening(bool listening)
{
    QMutexLocker lock(&m_mutex);
    m_listening = listening;
}

bool SimState::isListening() const
{
    QMutexLocker lock(&m_mutex);
    return m_listening;
}

void SimState::connectionOpened()
{
    QMutexLocker lock(&m_mutex);
    ++m_connectionCount;
    m_connected = true;
}

bool SimState::connectionClosed()
{
    QMutexLocker lock(&m_mutex);
    const bool was = m_connected;
    m_connected = false;
    return was;
}

int SimState::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connectionCount;
}

bool SimState::isConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

// Called with the lock held (or from the constructor). The bindFolder results are not checked; a
// store whose folder cannot be bound stays empty.
void SimState::bindStores()
{
    m_internal = SetupStore();
    m_card = SetupStore();
    if (!m_options.storeFolder.isEmpty()) {
        const QDir root(m_options.storeFolder);
        m_internal.bindFolder(root.filePath(QStringLiteral("internal")));
        m_card.bindFolder(root.filePath(QStringLiteral("card")));
    }
    // Seeding after binding lets files loaded from the folders take precedence.
    if (m_options.seed) seedStores();
}

void SimState::seedStores()
{
    // Each: tag, tdivA code, and {channel, vdiv, dc, offset} for the channels that are on.
    const auto record = [](const char* tag, int tdiv,
                           std::initializer_list<std::array<int, 4>> channels) {
        PanelRecord r;
        r.setTag(tag);
        r.setTdivA(tdiv);
        for (int ch = 1; ch <= 4; ++ch)
            r.setChannel(ch, false, ch <= 2 ? 2 : 3, true);
        for (const auto& c : channels)
            r.setChannel(c[0], true, c[1], c[2], false, c[3]);
        return r.bytes();
    };
    // A store that already holds files (from its folder) is left as it is.
    if (m_internal.names().isEmpty()) {
        m_internal.put("S0000001", record("S001", 7, {{1, 1, 1, 0}}));
        m_internal.put("S0000002",
                       record("S002", 9, {{1, 2, 1, 25}, {2, 3, 0, -25}, {3, 5, 1, 0}}));
        m_internal.put(
            "S0000003",
            record("S003", 10, {{1, 2, 1, 50}, {2, 4, 0, 0}, {3, 3, 1, -25}, {4, 5, 0, -75}}));
    }
    if (m_card.names().isEmpty()) {
        m_card.put("S0000010", record("C010", 5, {{2, 3, 1, 0}}));
        m_card.put("S0000011", record("C011", 17, {{3, 3, 0, 25}, {4, 5, 1, -25}}));
    }
}

} // namespace kxsim
