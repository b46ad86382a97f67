/*
 * Probes many addresses in parallel over TCP. `start` fills a queue with the addresses not
 * skipped, `pump` opens sockets until `inFlight_` are open, and each socket's connect, data,
 * error, close or timer leads to `decide`. `decide` records a `Finding` when the connect was
 * accepted, closes the socket and pumps again. `probes_` maps every open socket to its `Probe`.
 * `finished` comes once the queue and the map are both empty, or at once from `cancel`.
 */
#include "discovery/Discovery.h"

#include "link/Identity.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace rz::discovery
{

namespace
{
constexpr quint16 Port = 5198;
// The version field ends at byte 31; what comes later is not read.
constexpr qsizetype FieldsEnd = 32;
} // namespace

Discovery::Discovery(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Finding>();
}

Discovery::~Discovery()
{
    cancel();
}

void Discovery::setInFlight(int connections)
{
    // At least 1, so `worstCaseMs` never divides by zero.
    inFlight_ = qMax(1, connections);
}

void Discovery::setTimeoutMs(int ms)
{
    timeoutMs_ = qMax(1, ms);
}

qint64 Discovery::worstCaseMs(qsizetype count) const
{
    // Ceiling division: 254 addresses with 128 in flight give 2 rounds, so 2 × 1500 = 3000 ms.
    const qint64 rounds = (qint64(count) + inFlight_ - 1) / inFlight_;
    return rounds * timeoutMs_;
}

bool Discovery::start(const RangeList& ranges)
{
    if (running_ || !ranges.ok()) return false;
    addresses_.clear();
    // Skipped addresses are dropped before counting, so `total()` leaves them out.
    for (const quint32 ip : ranges.addresses())
        if (!skipped_.contains(ip)) addresses_.append(ip);
    next_ = 0;
    decided_ = 0;
    peak_ = 0;
    findings_.clear();
    running_ = true;
    emit progressed(0, total());
    pump();
    return true;
}

void Discovery::cancel()
{
    if (!running_) return;
    // The keys are copied first because `close` removes each socket from `probes_`.
    const QList<QTcpSocket*> open = probes_.keys();
    for (QTcpSocket* s : open)
        close(s);
    // Empties the queue so that no later `pump` opens more sockets.
    next_ = addresses_.size();
    running_ = false;
    emit finished(true);
}

void Discovery::pump()
{
    // A connect may fail at once and end inside open(); the loop below then
    // fills its slot.
    if (pumping_) return;
    // The guard keeps `open`, which can re-enter `pump` through `decide`, from nesting the loop.
    pumping_ = true;
    while (running_ && probes_.size() < inFlight_ && next_ < addresses_.size())
        open(addresses_.at(next_++));
    pumping_ = false;
    // Also ends a search with no addresses at all, for example when every address was skipped:
    // `finished(false)` comes from inside `start`.
    finishIfDone();
}

void Discovery::open(quint32 ip)
{
    auto* s = new QTcpSocket(this);
    // The identification is 30 bytes; a peer that floods gets no more room.
    s->setReadBufferSize(4096);
    Probe p;
    p.ip = ip;
    // Parented to the socket, the timer goes when the socket is deleted. Its time-out covers both
    // the connect and the reply.
    p.timer = new QTimer(s);
    p.timer->setSingleShot(true);
    probes_.insert(s, p);
    peak_ = qMax(peak_, int(probes_.size()));
    connect(p.timer, &QTimer::timeout, this, [this, s] { onEnded(s); });
    connect(s, &QTcpSocket::connected, this, [this, s] { onConnected(s); });
    connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s] { onEnded(s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] { onEnded(s); });
    p.timer->start(timeoutMs_);
    s->connectToHost(QHostAddress(ip), Port);
}

void Discovery::onConnected(QTcpSocket* s)
{
    auto it = probes_.find(s);
    if (it == probes_.end()) return;
    // Only an accepted probe becomes a `Finding`.
    it->accepted = true;
    s->write("*IDN?\n");
    s->flush();
}

void Discovery::onReadyRead(QTcpSocket* s)
{
    auto it = probes_.find(s);
    if (it == probes_.end()) return;
    // Decided at 30 bytes, like the connect, with the version's last bytes
    // when they came in the same receive.
    it->reply += s->read(FieldsEnd - it->reply.size());
    // The read is capped, so `reply` never grows past `FieldsEnd` bytes.
    if (it->reply.size() >= link::Identity::minimumLength) decide(s);
}

void Discovery::onEnded(QTcpSocket* s)
{
    auto it = probes_.find(s);
    if (it == probes_.end()) return;
    // Bytes that came with the close still count.
    if (s->bytesAvailable() > 0) it->reply += s->read(FieldsEnd - it->reply.size());
    decide(s);
}

void Discovery::decide(QTcpSocket* s)
{
    // Copied before `close` erases the entry.
    const Probe p = probes_.value(s);
    close(s);
    ++decided_;
    // A refused address or a time-out still counts as decided and frees its slot.
    if (p.accepted) {
        Finding f;
        f.ip = p.ip;
        f.address = ipText(p.ip);
        f.identified = link::Identity::looksLikeIdentification(p.reply);
        if (f.identified) {
            const link::Identity id = link::Identity::parse(p.reply);
            f.model = id.model;
            f.serialNo = id.serialNo;
            f.version = id.version;
            f.olderCommandSet = link::Identity::isOldFirmware(id.version);
        }
        findings_.append(f);
        emit found(f);
    }
    if (!running_) return; // a receiver cancelled
    emit progressed(decided_, total());
    // A receiver of `progressed` may also have cancelled.
    if (!running_) return;
    pump();
}

void Discovery::close(QTcpSocket* s)
{
    if (QTimer* t = probes_.value(s).timer) t->stop();
    probes_.remove(s);
    // Signals are cut first, so the disconnect below cannot call `onEnded` again. `deleteLater` is
    // used because this may run inside the socket's own signal.
    s->disconnect(this);
    s->disconnectFromHost();
    if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
    s->deleteLater();
}

void Discovery::finishIfDone()
{
    if (!running_ || !probes_.isEmpty() || next_ < addresses_.size()) return;
    running_ = false;
    emit finished(false);
}

} // namespace rz::discovery
