#include "link/Connection.h"

#include "link/Identity.h"

#include <QHostAddress>

namespace rz::link
{

namespace
{
const QString placeholderModel = QStringLiteral("Model");
const QString placeholderSerialNo = QStringLiteral("serialNo");
const QString placeholderVersion = QStringLiteral("Version");
} // namespace

Connection::Connection(Session& session, QObject* parent)
    : QObject(parent), s_(session), address_(QStringLiteral("192.168.121.100"))
{
    s_.setRoutine(ReplyHandler::onIdentityReply, [this] { onIdentityReply(); });
    QTcpSocket& socket = s_.socket();
    connect(&socket, &QTcpSocket::connected, this, &Connection::ClientSocket1Connected);
    connect(&socket, &QTcpSocket::errorOccurred, this, &Connection::ClientSocket1Error);
    connect(&s_, &Session::connectTimedOut, this, &Connection::connectTimeOut);
    // The socketless link opens and closes as the socket would.
    connect(&s_, &Session::linkOpened, this, &Connection::ClientSocket1Connected);
    connect(&s_, &Session::linkClosedByPeer, this,
            [this] { ClientSocket1Error(QAbstractSocket::RemoteHostClosedError); });
    // What follows an overrun is no reply to anything asked: the connection
    // goes, so that neither this operation nor the next reads it.
    connect(&s_, &Session::linkOverran, this,
            [this](Overrun, qint64, const QString& status) { failed(status); });
}

void Connection::setAddress(const QString& address)
{
    if (address == address_) return;
    address_ = address;
    emit addressChanged(address_);
}

QString Connection::peerAddress() const
{
    if (!s_.flags.connected) return {};
    return s_.socketless() ? connectedAddress_ : s_.socket().peerAddress().toString();
}

bool Connection::mayConnect() const
{
    // While a capture series receives its bitmap, an identification asked
    // for would be read from the picture's bytes.
    return s_.flags.linkIdle && !s_.flags.stepsRunning && s_.owner() != OperationKind::Capture;
}

void Connection::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void Connection::end(const OperationResult& result)
{
    if (state_ == State::Idle) return;
    // The link is not held: an identification that never comes must not
    // lock every command out (there is no time-out once connected).
    setState(State::Idle);
    emit finished(result);
}

void Connection::ConnectClick()
{
    if (!mayConnect()) {
        emit finished(OperationResult::refused(OperationKind::Connect, s_.flags.linkIdle
                                                                           ? Refusal::OtherOperation
                                                                           : Refusal::LinkBusy));
        return;
    }
    if (!isDottedAddress(address_)) {
        s_.op().message(tr("「%1」はIPアドレスではありません。\n"
                           "192.168.121.100 のように、0～255の数を4つ、ピリオドで区切って"
                           "入力してください。")
                            .arg(address_),
                        QStringLiteral("Error"));
        emit finished(OperationResult::refused(OperationKind::Connect, Refusal::BadName, address_));
        return;
    }
    connectInstrument();
}

bool Connection::isDottedAddress(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        // ASCII digits only; a leading zero could be read as octal elsewhere.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(u'0')))
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9') return false;
        if (part.toInt() > 255) return false;
    }
    return true;
}

void Connection::QuitClick()
{
    if (s_.flags.linkIdle) disconnectInstrument();
}

void Connection::connectInstrument()
{
    QTcpSocket& socket = s_.socket();
    if (s_.flags.connected) {
        if (peerAddress() == address_) {
            // Identified anew: what it lists is asked for again.
            emit connectionChanged();
            s_.setStatus(tr("接続完了"));
            s_.setConnectStatus(QStringLiteral("Connected"));
            end(OperationResult::refused(OperationKind::Connect, Refusal::OtherOperation));
            setState(State::Identifying);
            s_.install(ReplyHandler::onIdentityReply);
            s_.send("*IDN?\n");
            return;
        }
        disconnectInstrument();
    }
    // A connect under way gives way to this one.
    end(OperationResult::refused(OperationKind::Connect, Refusal::OtherOperation));
    setState(State::Connecting);
    emit connectionChanged();
    s_.abortLink();
    s_.Timer1.start();
    s_.setStatus(tr("接続中"));
    // A dotted address only: never a host-name lookup.
    const QHostAddress host(address_);
    if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol) {
        QMetaObject::invokeMethod(
            this, [this] { failed(tr("接続失敗 Error")); }, Qt::QueuedConnection);
        return;
    }
    if (s_.socketless()) {
        // The socketless link's connect succeeds once the caller opens it.
        pendingAddress_ = address_;
        return;
    }
    socket.connectToHost(host, Session::port);
}

void Connection::disconnectInstrument()
{
    const bool wasConnected = s_.flags.connected;
    s_.abortLink();
    s_.flags.connected = false;
    s_.setStatus(tr("切断"));
    s_.setConnectStatus(QStringLiteral("Non Connect"));
    forgetIdentity();
    setConnectedAddress(QString());
    // What waited for a reply over this connection ends as on a lost link.
    // A run that connects elsewhere goes on with its next line.
    if (wasConnected && !s_.flags.stepsRunning) emit s_.linkLost();
    end(OperationResult::linkLost(OperationKind::Connect, tr("切断")));
    emit connectionChanged();
}

void Connection::ClientSocket1Connected()
{
    // The pauses inside a split command only mean something if every piece
    // leaves at once.
    if (!s_.socketless()) s_.socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s_.flags.connected = true;
    s_.flags.linkIdle = true;
    s_.keptCount = 0;
    s_.expectIdentityTail(false);
    s_.install(ReplyHandler::ignoreReply);
    s_.Timer1.stop();
    s_.setStatus(tr("接続完了"));
    s_.setConnectStatus(QStringLiteral("Connected"));
    setConnectedAddress(s_.socketless() ? pendingAddress_ : s_.socket().peerAddress().toString());
    setState(State::Identifying);
    s_.install(ReplyHandler::onIdentityReply);
    s_.send("*IDN?\n");
}

void Connection::ClientSocket1Error(QAbstractSocket::SocketError)
{
    // The instrument closing the connection counts as a failure too: an
    // operation waiting for its reply must learn that none will come.
    failed(tr("接続失敗 Error"));
}

void Connection::failed(const QString& status)
{
    const bool wasConnected = s_.flags.connected;
    s_.abortLink();
    s_.flags.connected = false;
    s_.Timer1.stop();
    s_.setStatus(status);
    forgetIdentity();
    setConnectedAddress(QString());
    if (wasConnected) {
        s_.setConnectStatus(QStringLiteral("Non Connect"));
        emit s_.linkLost();
    }
    end(OperationResult::linkLost(OperationKind::Connect, status));
    emit connectionChanged();
}

void Connection::connectTimeOut()
{
    s_.setStatus(tr("接続失敗 Time Up"));
    s_.abortLink();
    s_.flags.connected = false;
    s_.Timer1.stop();
    forgetIdentity();
    setConnectedAddress(QString());
    end(OperationResult::timedOut(OperationKind::Connect, tr("接続失敗 Time Up")));
    emit connectionChanged();
}

void Connection::setConnectedAddress(const QString& address)
{
    if (address == connectedAddress_) return;
    connectedAddress_ = address;
    emit connectedAddressChanged(address);
}

// The labels name an instrument only while its connection is open.
void Connection::forgetIdentity()
{
    if (model_ == placeholderModel && serialNo_ == placeholderSerialNo &&
        version_ == placeholderVersion)
        return;
    model_ = placeholderModel;
    serialNo_ = placeholderSerialNo;
    version_ = placeholderVersion;
    emit identityChanged();
}

void Connection::onIdentityReply()
{
    if (s_.keptCount + s_.receivedCount < Identity::minimumLength) {
        s_.keptCount += s_.receivedCount;
        return;
    }
    const int total = s_.keptCount + s_.receivedCount;
    const QByteArrayView reply(s_.replyBuffer.data(), total);
    s_.expectIdentityTail(!reply.contains('\n'));
    const Identity id = Identity::parse(reply);
    model_ = id.model;
    serialNo_ = id.serialNo;
    version_ = id.version;
    emit identityChanged();
    s_.keptCount = 0;
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    if (Identity::isOldFirmware(version_)) s_.flags.oldFirmware = true;
    s_.flags.stepReady = true;
    end(OperationResult::done(OperationKind::Connect));
}

} // namespace rz::link
