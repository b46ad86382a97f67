#pragma once

#include "link/Session.h"

#include <QObject>
#include <QString>

namespace rz::link
{

// Opens and closes the connection, identifies the instrument and keeps what
// the identification labels and the connection texts show.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(Session& session, QObject* parent = nullptr);

    // Text of the address box: the instrument's dotted IPv4 address.
    QString address() const { return address_; }
    void setAddress(const QString& address);

    // The address of the open connection as dotted text; empty when none.
    QString peerAddress() const;
    // The address the link was opened to, kept from the connect event until
    // the link is closed or lost: what the window names as connected.
    QString connectedAddress() const { return connectedAddress_; }

    enum class State {
        Idle,
        Connecting,  // the socket is being opened
        Identifying, // "*IDN?" sent
    };
    Q_ENUM(State)
    State state() const { return state_; }

    QString model() const { return model_; }
    QString serialNo() const { return serialNo_; }
    QString version() const { return version_; }

    // Tool button and menu item "接続": only while idle and no run is active,
    // and only to a dotted address; any other text is refused with a
    // message before the link is touched.
    void ConnectClick();
    // Four decimal numbers 0-255 between dots, nothing around them: what the
    // link may be opened to without a name lookup.
    static bool isDottedAddress(const QString& text);
    // Whether "接続" would act now.
    bool mayConnect() const;
    // Menu item "切断": only while no receive is being handled.
    void QuitClick();

    void connectInstrument();
    void disconnectInstrument();

    // Handler for the identification reply; also the acknowledgement of a
    // resynchronise.
    void onIdentityReply();

signals:
    void addressChanged(const QString& address);
    void identityChanged();
    void connectedAddressChanged(const QString& address);
    // The link was opened anew, asked to identify itself again, closed or
    // lost: nothing learnt over it before is known to be the instrument's
    // now. Emitted after the link state says so.
    void connectionChanged();
    void stateChanged(rz::link::Connection::State state);
    // Once per "接続" (also when refused at once): identified, or why not.
    void finished(const rz::link::OperationResult& result);

private:
    void setState(State state);
    // The connect under way ends with this result.
    void end(const OperationResult& result);
    void ClientSocket1Connected();
    void ClientSocket1Error(QAbstractSocket::SocketError error);
    void connectTimeOut();
    void failed(const QString& status);
    // Back to the designed captions "Model", "serialNo", "Version".
    void forgetIdentity();
    void setConnectedAddress(const QString& address);

    Session& s_;
    State state_ = State::Idle;
    QString address_;
    QString connectedAddress_;
    // The address a socketless connect goes to.
    QString pendingAddress_;
    QString model_ = QStringLiteral("Model");
    QString serialNo_ = QStringLiteral("serialNo");
    QString version_ = QStringLiteral("Version");
};

} // namespace rz::link
