/*
 * Simulates the instrument over TCP with one client at a time. Incoming bytes are split into
 * newline-ended command lines, or into a fixed-size raw block after an accepted SET. Each line is
 * dispatched against SimState, and replies are queued on the ReplyWriter. Drop rules, overrides,
 * the silent command and chaos mode can change the reply. Public entry points re-invoke themselves
 * on the instrument's thread with blocking queued calls, and detachSocket resets the
 * per-connection parse state.
 */
#include "SimulatedInstrument.h"

#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

// Connection chatter is debug (off by default); odd input is info.
Q_LOGGING_CATEGORY(lcSim, "kxsim", QtInfoMsg)

namespace kxsim
{

namespace
{

// Both prefixes are 16 bytes long, which is why dispatch passes cmd.mid(16) on.
const QByteArray InternalPrefix = ":SRAM:STUP:NAME ";
const QByteArray CardPrefix = ":CARD:STUP:NAME ";

QByteArray shown(const QByteArray& line)
{
    return line.size() > 80 ? line.left(80) + "..." : line;
}

QByteArray junk(int count)
{
    // Never contains "BM6", so the bitmap start stays unambiguous.
    QByteArray out;
    out.reserve(count);
    // Repeats the four letters in order; e.g. count 6 gives "junkju".
    for (int i = 0; i < count; ++i)
        out.append("junk"[i % 4]);
    return out;
}

} // namespace

SimulatedInstrument::SimulatedInstrument(const SimOptions& options, QObject* parent)
    : QObject(parent), m_state(options), m_server(new QTcpServer(this)),
      m_writer(new ReplyWriter(this))
{
    // Origin for the µs timestamps given to recordChunk.
    m_clock.start();
    connect(m_server, &QTcpServer::newConnection, this, &SimulatedInstrument::onNewConnection);
    connect(m_writer, &ReplyWriter::byteLimitReached, this, [this] {
        qCInfo(lcSim) << "reply byte limit reached: closing the connection";
        dropConnection();
    });
}

SimulatedInstrument::~SimulatedInstrument()
{
    // Runs on the instrument's thread when the host deletes it; abort closes at once, without the
    // graceful path in dropConnection.
    m_server->close();
    if (m_socket) m_socket->abort();
}

bool SimulatedInstrument::inOwnThread() const
{
    return QThread::currentThread() == thread();
}

bool SimulatedInstrument::listen()
{
    if (!inOwnThread()) {
        bool ok = false;
        // The caller waits until the lambda has run, so the captured reference to ok stays valid.
        // The inOwnThread check keeps a blocking call from being made to this same thread.
        QMetaObject::invokeMethod(
            this, [this, &ok] { ok = listen(); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    const SimOptions o = m_state.options();
    // A second start() re-listens with the current options instead of failing.
    if (m_server->isListening()) m_server->close();
    const bool ok = m_server->listen(o.address, o.port);
    if (!ok)
        qCWarning(lcSim) << "cannot listen on" << o.address.toString() << o.port
                         << m_server->errorString();
    m_state.setListening(ok);
    return ok;
}

void SimulatedInstrument::close()
{
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::BlockingQueuedConnection);
        return;
    }
    m_server->close();
    m_state.setListening(false);
    dropConnection();
}

void SimulatedInstrument::dropConnection()
{
    if (!inOwnThread()) {
        QMetaObject::invokeMethod(
            this, [this] { dropConnection(); }, Qt::BlockingQueuedConnection);
        return;
    }
    QTcpSocket* s = m_socket;
    if (!s) return;
    // Detaching first makes the socket's disconnected handler see s != m_socket and skip a second
    // detach.
    detachSocket();
    s->readAll(); // unread input would turn the close into a reset
    s->disconnectFromHost();
    // A peer that never reads must not keep the socket half-closed for ever.
    if (s->state() != QAbstractSocket::UnconnectedState)
        QTimer::singleShot(1000, s, [s] { s->abort(); });
}

void SimulatedInstrument::detachSocket()
{
    m_socket = nullptr;
    m_writer->attach(nullptr);
    // A partial line, a skipped overlong line or an armed SET block must not carry over to the
    // next connection.
    m_pending.clear();
    m_discardingLine = false;
    m_block.reset();
    // connectionClosed is true only while a connection is marked open, so clientDisconnected is
    // emitted once per connection.
    if (m_state.connectionClosed()) emit clientDisconnected();
}

void SimulatedInstrument::onNewConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        if (m_socket) {
            qCDebug(lcSim) << "a new connection replaces the old one";
            dropConnection();
        }
        // Chunks written with gaps must leave as chunks, not be merged.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Every accepted socket deletes itself on disconnect, whether or not it is still the
        // current one.
        connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            // A replaced socket may still signal; its data is ignored.
            if (s == m_socket) onReadyRead();
        });
        connect(s, &QAbstractSocket::disconnected, this, [this, s] {
            if (s != m_socket) return;
            qCDebug(lcSim) << "peer closed the connection";
            detachSocket();
        });
        m_socket = s;
        m_state.connectionOpened();
        m_writer->attach(s, m_state.options().closeAfterReplyBytes);
        emit clientConnected();
        // Bytes that arrived before the handlers were connected would not raise readyRead again.
        if (s->bytesAvailable() > 0) onReadyRead();
    }
}

void SimulatedInstrument::onReadyRead()
{
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty()) return;
    // Recorded before parsing, so the log holds every chunk exactly as it arrived.
    m_state.recordChunk(m_clock.nsecsElapsed() / 1000, data);
    m_pending += data;
    processPending();
}

bool SimulatedInstrument::processPending()
{
    while (m_socket) {
        if (m_block) {
            // Block bytes are raw and may contain newlines, so nothing is handled until the whole
            // block is there.
            if (m_pending.size() < m_block->size) return true;
            const QByteArray block = m_pending.left(m_block->size);
            m_pending.remove(0, m_block->size);
            if (!handleBlock(block)) return false;
            continue;
        }
        const qsizetype nl = m_pending.indexOf('\n');
        if (nl < 0) {
            // Once more than MaxPendingLine bytes have piled up without a newline, they are
            // dropped, and the rest of that line up to its newline is skipped too.
            if (m_pending.size() > MaxPendingLine) {
                qCInfo(lcSim) << "dropping a line longer than" << MaxPendingLine << "bytes";
                m_pending.clear();
                m_discardingLine = true;
            }
            return true;
        }
        const QByteArray line = m_pending.left(nl);
        m_pending.remove(0, nl + 1);
        if (m_discardingLine) {
            m_discardingLine = false;
            continue;
        }
        if (!handleLine(line)) return false;
    }
    // Reached only when the connection is gone.
    return false;
}

bool SimulatedInstrument::handleLine(const QByteArray& line)
{
    // Recorded before any fault check, so a command that triggers a drop still appears in
    // commands().
    m_state.recordCommand(line);
    const SimState::Cut cut = m_state.takeDropRule(line);
    if (cut == SimState::Cut::Now) {
        qCInfo(lcSim) << "dropping the connection on" << shown(line);
        dropConnection();
        return false;
    }
    const SimOptions o = m_state.options();
    // A silent command is logged and signalled but gets neither a dispatched reply nor an
    // override.
    if (!o.silentCommand.isEmpty() && line.startsWith(o.silentCommand)) {
        qCInfo(lcSim) << "ignoring" << shown(line);
        emit commandHandled(line);
        return true;
    }
    std::optional<QByteArray> reply = dispatch(line);
    // An override replaces the reply even when dispatch had none, so commands that normally stay
    // silent can be made to answer.
    if (std::optional<QByteArray> forced = m_state.takeOverride(line)) reply = forced;
    // In chaos mode chaosAnswer alone decides what is sent; the byte limit and a mid-reply cut are
    // not applied here.
    if (o.chaos) {
        const bool kept = chaosAnswer(o, reply);
        emit commandHandled(line);
        return kept && m_socket != nullptr;
    }
    if (reply) {
        m_writer->setByteLimit(o.closeAfterReplyBytes);
        if (cut == SimState::Cut::MidReply) {
            qCInfo(lcSim) << "cutting the reply to" << shown(line) << "in its middle";
            // Half the reply, at least one byte: a 33-byte identification stops after 16 bytes,
            // and a 1-byte reply after 1.
            m_writer->cutAfter(qMax<qsizetype>(1, reply->size() / 2));
        }
        m_writer->enqueue(*reply, {o.chunkSize, o.chunkGapMs, o.replyDelayMs, {}});
    } else if (cut == SimState::Cut::MidReply) {
        dropConnection();
        return false;
    }
    emit commandHandled(line);
    // False once the connection is gone, which stops processPending.
    return m_socket != nullptr;
}

bool SimulatedInstrument::handleBlock(const QByteArray& block)
{
    const Block b = *m_block;
    // Reset first, so following bytes are parsed as lines even if the connection is kept.
    m_block.reset();
    m_state.recordCommand(block);
    // Any cut, mid-reply included, drops at once, since a block gets no reply to cut.
    if (m_state.takeDropRule(block) != SimState::Cut::None) {
        qCInfo(lcSim) << "dropping the connection on a setup block";
        dropConnection();
        return false;
    }
    // The block is consumed even when the name is empty and nothing is stored.
    if (!m_state.putFile(b.store, b.base, block))
        qCInfo(lcSim) << "setup block without a name dropped";
    const SimOptions o = m_state.options();
    const bool kept = !o.chaos || chaosAnswer(o, std::nullopt);
    emit commandHandled(block);
    return kept && m_socket != nullptr;
}

bool SimulatedInstrument::chaosAnswer(const SimOptions& o, const std::optional<QByteArray>& reply)
{
    // Reseeding only when the seed or the maximum delay changes lets one random sequence run on
    // across commands, so a run can be reproduced.
    const QPair<quint64, int> setting{o.chaosSeed, o.chaosMaxDelayMs};
    if (m_chaosSetting != setting) {
        m_chaos.reseed(o.chaosSeed, o.chaosMaxDelayMs);
        m_chaosSetting = setting;
    }
    if (!reply) {
        const ChaosQuiet q = m_chaos.quiet();
        if (q.drop) {
            qCDebug(lcSim) << "chaos: dropping the connection after a command";
            dropConnection();
            return false;
        }
        if (!q.junk.isEmpty()) m_writer->enqueue(q.junk, {0, 0, 0, {}});
        return true;
    }
    const ChaosReply c = m_chaos.reply(reply->size());
    if (c.silent) {
        // The command is ignored as a whole: a SET without its prompt takes
        // no block either.
        qCDebug(lcSim) << "chaos: no reply";
        m_block.reset();
        return true;
    }
    if (c.dropBefore) {
        qCDebug(lcSim) << "chaos: dropping the connection instead of the reply";
        dropConnection();
        return false;
    }
    m_writer->setByteLimit(-1);
    // The cut offset counts the junk prefix too; e.g. 10 junk bytes and dropAfter 5 cut after 15
    // bytes.
    if (c.dropAfter >= 0) m_writer->cutAfter(c.junk.size() + c.dropAfter);
    qCDebug(lcSim) << "chaos: reply of" << reply->size() << "bytes, junk" << c.junk.size()
                   << "delay" << c.delayMs << "cuts" << c.cuts << "dropped after" << c.dropAfter;
    m_writer->enqueue(c.junk + *reply, {0, c.gapMs, c.delayMs, c.cuts});
    return true;
}

std::optional<QByteArray> SimulatedInstrument::dispatch(const QByteArray& line)
{
    // Matching uses the uppercased copy, while names are taken from cmd with their case kept.
    const QByteArray cmd = line.trimmed();
    const QByteArray upper = cmd.toUpper();
    if (upper == "*IDN?") return m_state.identification();
    if (upper == ":SRAM:STUP:LST?") return m_state.listingReply(Store::Internal);
    if (upper == ":CARD:STUP:LST?") return m_state.listingReply(Store::Card);
    if (upper == ":CDSP?") return junk(m_state.options().junkBeforeBitmap) + m_state.screenBitmap();
    // Older command set: internal store, name "S" + number.
    if (upper.startsWith("*RCL ") || upper.startsWith("*SAV ")) {
        // E.g. "*RCL 12" addresses the internal file with base "S12"; failures get no reply
        // either.
        const QByteArray base = SetupStore::baseName("S" + cmd.mid(5).trimmed());
        const bool ok = upper.startsWith("*RCL") ? m_state.recall(Store::Internal, base)
                                                 : m_state.save(Store::Internal, base);
        if (!ok) qCInfo(lcSim) << "nothing done for" << shown(line);
        return std::nullopt;
    }
    if (upper.startsWith(InternalPrefix)) return nameAddressed(Store::Internal, cmd.mid(16));
    if (upper.startsWith(CardPrefix)) return nameAddressed(Store::Card, cmd.mid(16));
    qCInfo(lcSim) << "unknown command" << shown(line);
    return std::nullopt;
}

std::optional<QByteArray> SimulatedInstrument::nameAddressed(Store s, const QByteArray& rest)
{
    // The action after ";" continues the :xxxx:STUP: path of the name command.
    const qsizetype semi = rest.indexOf(';');
    if (semi < 0) {
        qCInfo(lcSim) << "name without an action" << shown(rest);
        return std::nullopt;
    }
    // The name is everything before the first ";", passed through baseName.
    const QByteArray base = SetupStore::baseName(rest.left(semi));
    const QByteArray action = rest.mid(semi + 1).trimmed().toUpper();
    if (action == "GET?") {
        const QByteArray content = m_state.file(s, base);
        // The reply is the decimal byte count, a newline, then the bytes; an absent file gives
        // "0\n".
        return QByteArray::number(content.size()) + '\n' + content;
    }
    if (action.startsWith("SET ")) {
        bool ok = false;
        const qsizetype size = action.mid(4).trimmed().toLongLong(&ok);
        // Sizes from 1 to MaxFileSize are accepted; anything else, such as "SET 0", gets no reply
        // and arms no block.
        if (!ok || size <= 0 || size > SetupStore::MaxFileSize) {
            qCInfo(lcSim) << "bad block size in" << shown(rest);
            return std::nullopt;
        }
        // processPending then takes the next size bytes raw as the file, after this line's
        // newline.
        m_block = Block{s, base, size};
        return QByteArray("OK\n");
    }
    bool done = false;
    if (action == "RCL")
        done = m_state.recall(s, base);
    else if (action == "SAV")
        done = m_state.save(s, base);
    else if (action == "DEL")
        done = m_state.removeFile(s, base);
    else {
        qCInfo(lcSim) << "unknown action" << shown(rest);
        return std::nullopt;
    }
    if (!done) qCInfo(lcSim) << "nothing done for" << shown(rest);
    // RCL, SAV and DEL never reply, whether or not they succeeded.
    return std::nullopt;
}

} // namespace kxsim
