/*
 * Builds the fixed header labels for model, serial, version, connection state and status on a
 * panel, and keeps them, along with the window title, in step with the session and connection.
 * bind must be called before any show method, because they use the window and connection it
 * stores. It copies the current texts at once and then follows the change signals.
 */
#include "app/HeaderLabels.h"

#include "link/Connection.h"
#include "link/Session.h"
#include "widgets/DesignFont.h"

#include <QLabel>

namespace rz::app
{

namespace
{

// Places a label at a fixed pixel rectangle on the panel, matching the designed layout rather than
// using a layout manager.
QLabel* label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

} // namespace

HeaderLabels::HeaderLabels(QWidget* panel) : QObject(panel)
{
    StaticText3 = label(tr("機種　　　　　："), panel, QRect(8, 4, 100, 18));
    // These placeholder texts are also the values that showTitle treats as meaning the instrument
    // has not identified itself yet.
    Model = label(QStringLiteral("Model"), panel, QRect(110, 4, 160, 18));
    Model->setObjectName(QStringLiteral("Model"));
    StaticText1 = label(tr("シリアルNo.　："), panel, QRect(8, 22, 100, 18));
    serialNo = label(QStringLiteral("serialNo"), panel, QRect(110, 22, 160, 18));
    serialNo->setObjectName(QStringLiteral("serialNo"));
    StaticText2 = label(tr("バージョン　　："), panel, QRect(8, 40, 100, 18));
    Version = label(QStringLiteral("Version"), panel, QRect(110, 40, 160, 18));
    Version->setObjectName(QStringLiteral("Version"));

    ConnectStatus = label(QStringLiteral("    "), panel, QRect(292, 4, 100, 18));
    ConnectStatus->setObjectName(QStringLiteral("ConnectStatus"));
    ConnectStatus->setFont(widgets::designFont(12, true));
    ConnectAddress = label(QString(), panel, QRect(396, 4, 189, 18));
    ConnectAddress->setObjectName(QStringLiteral("ConnectAddress"));
    ConnectAddress->setAccessibleName(tr("接続先"));
    Status = label(QString(), panel, QRect(292, 24, 293, 18));
    Status->setObjectName(QStringLiteral("Status"));
}

void HeaderLabels::bind(QWidget* window, link::Session& session, link::Connection& connection)
{
    window_ = window;
    connection_ = &connection;
    Status->setText(session.status());
    ConnectStatus->setText(session.connectStatus());
    // The status labels are connected straight to QLabel::setText; identity and address changes go
    // through this object so the title is redrawn too.
    connect(&session, &link::Session::statusChanged, Status, &QLabel::setText);
    connect(&session, &link::Session::connectStatusChanged, ConnectStatus, &QLabel::setText);
    connect(&connection, &link::Connection::identityChanged, this, &HeaderLabels::showIdentity);
    connect(&connection, &link::Connection::connectedAddressChanged, this,
            &HeaderLabels::showConnectedAddress);
    showIdentity();
    showConnectedAddress(connection.connectedAddress());
}

void HeaderLabels::showIdentity()
{
    Model->setText(connection_->model());
    serialNo->setText(connection_->serialNo());
    Version->setText(connection_->version());
    showTitle();
}

void HeaderLabels::showConnectedAddress(const QString& address)
{
    ConnectAddress->setText(address);
    showTitle();
}

void HeaderLabels::showTitle()
{
    const QString name = QString::fromLatin1(title);
    const QString address = connection_->connectedAddress();
    // With no connected address, the title is just the program's name.
    if (address.isEmpty()) {
        window_->setWindowTitle(name);
        return;
    }
    // Until the instrument has said who it is, only where the link goes.
    const QString model = connection_->model();
    const QString serial = connection_->serialNo();
    if (model == QLatin1String("Model") && serial == QLatin1String("serialNo")) {
        window_->setWindowTitle(name + QStringLiteral(" — ") + address);
        return;
    }
    window_->setWindowTitle(
        QStringLiteral("%1 — %2 %3 (%4)").arg(name, model, serial, address).simplified());
}

} // namespace rz::app
