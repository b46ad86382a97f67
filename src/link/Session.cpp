#include "link/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaMethod>

#include <cstring>
#include <utility>

#include <sys/ioctl.h>

namespace rz::link
{

template <typename F> auto Session::ModalOperator::modal(F&& f)
{
    // During a sequence's wait the link is busy for the sequence; what it
    // returns to is the wait's to restore.
    const bool idle = s_.waiting_ ? s_.idleAfterWait_ : s_.flags.linkIdle;
    ++s_.modalDepth_;
    s_.flags.linkIdle = false;
    struct Restore {
        Session& s;
        bool idle;
        ~Restore()
        {
            if (s.waiting_)
                s.idleAfterWait_ = idle;
            else
                s.flags.linkIdle = idle;
            if (--s.modalDepth_ > 0) return;
            // A sequence whose wait ran out meanwhile goes on first; what
            // arrived is handed on after its step.
            if (s.elapsedInBox_) {
                s.elapsedInBox_ = false;
                const int serial = s.waitSerial_;
                QMetaObject::invokeMethod(
                    &s, [&s = s, serial] { s.waitElapsed(serial); }, Qt::QueuedConnection);
                return;
            }
            if (s.readPending_ || s.bytesWaiting() > 0) s.scheduleRead();
        }
    } restore{s_, idle};
    return f();
}

void Session::ModalOperator::message(const QString& text, const QString& caption)
{
    modal([&] { real_.message(text, caption); });
}

bool Session::ModalOperator::askYesNo(const QString& text, const QString& caption,
                                      DefaultButton defaultButton)
{
    return modal([&] { return real_.askYesNo(text, caption, defaultButton); });
}

QString Session::ModalOperator::chooseSaveFile(const QString& proposedName,
                                               const QString& defaultSuffix, const QString& filter)
{
    return modal([&] { return real_.chooseSaveFile(proposedName, defaultSuffix, filter); });
}

QString Session::ModalOperator::chooseOpenFile(const QString& filter)
{
    return modal([&] { return real_.chooseOpenFile(filter); });
}

QStringList Session::ModalOperator::chooseOpenFiles(const QString& filter)
{
    return modal([&] { return real_.chooseOpenFiles(filter); });
}

QString Session::ModalOperator::askSetupName(const QString& hint, const QString& prefix)
{
    return modal([&] { return real_.askSetupName(hint, prefix); });
}

QString Session::ModalOperator::chooseFolder(const QString& current)
{
    return modal([&] { return real_.chooseFolder(current); });
}

Session::Session(Operator& op, QObject* parent) : QObject(parent), modal_(*this, op)
{
    programFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    scratch.setFolder(programFolder + QStringLiteral("scratch"));
    // The socket keeps at most one receive's worth of a reply not yet read;
    // the rest waits in the system until the receive events take it.
    socket_.setReadBufferSize(bufferSize);
    Timer1.setInterval(connectTimeoutMs);
    Timer2.setInterval(stepTimeoutMs);
    connect(&Timer1, &QTimer::timeout, this, &Session::Timer1Timer);
    connect(&socket_, &QTcpSocket::readyRead, this, &Session::ClientSocket1Read);
    waitTimer_.setSingleShot(true);
    waitTimer_.setTimerType(Qt::PreciseTimer);
    connect(&waitTimer_, &QTimer::timeout, this, [this] { waitElapsed(waitSerial_); });
    // The rest of a sequence belongs to the connection it began on.
    connect(&socket_, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState st) {
                if (st == QAbstractSocket::UnconnectedState) dropSequence();
            });
    connect(&socket_, &QAbstractSocket::disconnected, this, &Session::linkClosed);
}

Session::~Session()
{
    socket_.abort();
}

Refusal Session::mayStart(OperationKind kind) const
{
    if (kind != OperationKind::Connect && !flags.connected) return Refusal::NotConnected;
    if (owner_ || flags.stepsRunning) return Refusal::OtherOperation;
    if (!flags.linkIdle || waiting_ || modalDepth_ > 0) return Refusal::LinkBusy;
    switch (kind) {
    case OperationKind::Delete:
    case OperationKind::Rename:
    case OperationKind::Sort:
    case OperationKind::Download:
    case OperationKind::Contents:
    case OperationKind::Panel: // by name: SAVE -I, GET, SET, RECALL
    case OperationKind::Backup:
    case OperationKind::Restore:
        if (flags.oldFirmware) return Refusal::OlderCommandSet;
        break;
    default:
        break;
    }
    return Refusal::None;
}

void Session::take(OperationKind kind)
{
    owner_ = kind;
    emit ownerChanged();
}

void Session::release(OperationKind kind)
{
    if (owner_ != kind) return;
    owner_.reset();
    emit ownerChanged();
}

void Session::install(ReplyHandler handler)
{
    keptCount = 0;
    if (handler == replyHandler_) return;
    replyHandler_ = handler;
    emit handlerInstalled(handler);
}

bool Session::tracing(void (Session::*signal)(const QByteArray&)) const
{
    // The copies are made only for someone listening.
    return isSignalConnected(QMetaMethod::fromSignal(signal));
}

void Session::setRoutine(ReplyHandler handler, std::function<void()> routine)
{
    routines_[static_cast<size_t>(handler)] = std::move(routine);
}

bool Session::linkOpen() const
{
    return socketless_ ? socketlessOpen_ : socket_.state() == QAbstractSocket::ConnectedState;
}

qint64 Session::bytesWaiting() const
{
    return socketless_ ? fed_.size() - fedRead_ : socket_.bytesAvailable();
}

void Session::openSocketless()
{
    if (!socketless_ || socketlessOpen_) return;
    socketlessOpen_ = true;
    fed_.clear();
    fedRead_ = 0;
    emit linkOpened();
}

void Session::receiveBytes(QByteArrayView bytes)
{
    if (!socketless_ || !socketlessOpen_ || bytes.isEmpty()) return;
    if (fedRead_ == fed_.size()) {
        fed_.clear();
        fedRead_ = 0;
    }
    fed_.append(bytes.data(), bytes.size());
    // As the socket's read notification.
    ClientSocket1Read();
}

void Session::closeSocketless()
{
    if (!socketlessOpen_) return;
    abortLink();
    emit linkClosedByPeer();
}

void Session::abortLink()
{
    if (!socketless_) {
        socket_.abort();
        return;
    }
    if (!socketlessOpen_) return;
    socketlessOpen_ = false;
    fed_.clear();
    fedRead_ = 0;
    dropSequence();
    emit linkClosed();
}

qint64 Session::readLink(char* into, qint64 max)
{
    if (!socketless_) return socket_.read(into, max);
    const qint64 n = qMin<qint64>(max, fed_.size() - fedRead_);
    if (n <= 0) return 0;
    std::memcpy(into, fed_.constData() + fedRead_, static_cast<size_t>(n));
    fedRead_ += n;
    return n;
}

void Session::send(QByteArrayView bytes)
{
    if (!linkOpen()) return;
    if (!socketless_) {
        socket_.write(bytes.data(), bytes.size());
        socket_.flush();
    }
    if (tracing(&Session::bytesSent)) emit bytesSent(bytes.toByteArray());
}

void Session::after(int ms, std::function<void()> next)
{
    // A connection that ended under the step before drops the rest of its
    // sequence: nothing of it could reach the instrument.
    if (!linkOpen()) return;
    if (!socketless_ && socket_.state() == QAbstractSocket::ConnectedState) socket_.flush();
    idleAfterWait_ = flags.linkIdle;
    flags.linkIdle = false;
    waiting_ = true;
    elapsedInBox_ = false;
    next_ = std::move(next);
    ++waitSerial_;
    waitTimer_.start(ms * pauseFactor);
}

void Session::waitElapsed(int serial)
{
    if (!waiting_ || serial != waitSerial_) return;
    // The box's own event loop runs timers too; a step never starts inside
    // a box (it would send beside the question), only once it has closed.
    if (modalDepth_ > 0) {
        elapsedInBox_ = true;
        return;
    }
    std::function<void()> next = std::exchange(next_, {});
    waiting_ = false;
    flags.linkIdle = idleAfterWait_;
    if (next) next();
    if (!waiting_) handOnAfterWait();
}

void Session::handOnAfterWait()
{
    emit sequenceEnded();
    // A reply completed by the step lets a run go on, as at the end of a
    // receive; bytes held during the wait are handled next.
    if (flags.stepsRunning && flags.stepReady && stepRunner_ && !inReceive_) stepRunner_();
    if (!waiting_ && modalDepth_ == 0 && (readPending_ || bytesWaiting() > 0)) scheduleRead();
}

void Session::dropSequence()
{
    if (!waiting_) return;
    waitTimer_.stop();
    ++waitSerial_;
    next_ = {};
    waiting_ = false;
    elapsedInBox_ = false;
    // An open box restores the link's state itself when it closes.
    if (modalDepth_ == 0) flags.linkIdle = idleAfterWait_;
    emit sequenceEnded();
}

void Session::resynchronise()
{
    flags.stepReady = false;
    install(ReplyHandler::onIdentityReply);
    send("*IDN?\n");
}

void Session::closeTransferFile(bool remove)
{
    if (!transferFile.isOpen()) return;
    transferFile.close();
    if (remove) transferFile.remove();
}

void Session::setStatus(const QString& text)
{
    status_ = text;
    emit statusChanged(text);
}

void Session::setConnectStatus(const QString& text)
{
    connectStatus_ = text;
    emit connectStatusChanged(text);
}

void Session::ClientSocket1Read()
{
    // A read notification during a nested event loop (a message box of a
    // handler or of the step runner) waits until that box has closed and the
    // receive event under way has finished.
    if (inReceive_ || modalDepth_ > 0 || waiting_) {
        readPending_ = true;
        return;
    }
    // Bytes already waiting are taken in this event, each read of at most
    // one buffer handled exactly as a receive event of its own. A bounded
    // number per event keeps the window answering during a long reply.
    for (int reads = 0; reads < readsPerEvent; ++reads) {
        receiveOnce();
        if (modalDepth_ > 0 || waiting_ || !linkOpen()) break;
        if (bytesWaiting() == 0 && !takeWaitingBytes()) break;
    }
    // The socket announces new data once; what is still waiting gets a
    // receive event of its own.
    if (waiting_) return; // the end of the wait hands the rest on
    if (readPending_ || bytesWaiting() > 0) scheduleRead();
    readPending_ = false;
}

void Session::receiveOnce()
{
    inReceive_ = true;
    flags.linkIdle = false;
    const qint64 got =
        readLink(replyBuffer.data() + keptCount, static_cast<qint64>(bufferSize - keptCount));
    receivedCount = got > 0 ? static_cast<int>(got) : 0;
    // The trace sees the bytes as they came off the socket.
    if (receivedCount > 0 && tracing(&Session::bytesReceived))
        emit bytesReceived(QByteArray(replyBuffer.data() + keptCount, receivedCount));
    dropIdentityTail();
    // An empty receive leaves every handler's state as it was.
    if (receivedCount > 0) dispatch();
    // A handler that began a sequence leaves the link busy until it ends.
    if (waiting_)
        idleAfterWait_ = true;
    else
        flags.linkIdle = true;
    inReceive_ = false;
    if (!waiting_ && flags.stepsRunning && flags.stepReady && stepRunner_) stepRunner_();
}

bool Session::takeWaitingBytes()
{
    // Only bytes the system already holds: this never waits, and the end of
    // the stream or an error is left to the socket's own notification.
    if (socketless_) return false; // every fed byte is in the feed already
    int waiting = 0;
    const qintptr fd = socket_.socketDescriptor();
    if (fd < 0 || ::ioctl(static_cast<int>(fd), FIONREAD, &waiting) != 0 || waiting <= 0)
        return false;
    // The socket's buffer takes at most one buffer's worth from the system.
    // Its notification re-enters ClientSocket1Read, which only notes it.
    socket_.waitForReadyRead(0);
    return socket_.bytesAvailable() > 0;
}

void Session::dropIdentityTail()
{
    if (identityTail_ <= 0 || receivedCount <= 0) return;
    char* start = replyBuffer.data() + keptCount;
    const int scan = qMin(receivedCount, identityTail_);
    const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', scan));
    const int drop = lineFeed ? static_cast<int>(lineFeed - start) + 1 : scan;
    identityTail_ = lineFeed ? 0 : identityTail_ - scan;
    std::memmove(start, start + drop, static_cast<size_t>(receivedCount - drop));
    receivedCount -= drop;
}

void Session::scheduleRead()
{
    if (readPosted_) return;
    readPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readPosted_ = false;
            if (bytesWaiting() > 0) ClientSocket1Read();
        },
        Qt::QueuedConnection);
}

void Session::dispatch()
{
    const auto& routine = routines_[static_cast<size_t>(replyHandler_)];
    if (replyHandler_ != ReplyHandler::ignoreReply && routine) routine();
}

void Session::Timer1Timer()
{
    if (owner_ == OperationKind::Sort)
        emit sortWatchdogExpired();
    else
        emit connectTimedOut();
}

} // namespace rz::link
