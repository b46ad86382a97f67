#pragma once

#include <QObject>

class QLabel;
class QWidget;

namespace rz::link
{
class Connection;
class Session;
} // namespace rz::link

namespace rz::app
{

// The labels above the pages: the instrument's identification, the state of
// the connection, the address it is open to and the status text. The
// window's title names the instrument and that address too ("REZarudo —
// KX-4104 10001 (192.168.121.100)"), so that a typed or chosen address is
// never taken for the one the commands go to.
class HeaderLabels : public QObject
{
    Q_OBJECT
public:
    static constexpr auto title = "REZarudo";

    // Builds the labels on `panel`.
    explicit HeaderLabels(QWidget* panel);
    // Keeps the labels and `window`'s title in step with the link.
    void bind(QWidget* window, link::Session& session, link::Connection& connection);

    QLabel* StaticText3; // "機種" [model], the caption of Model
    QLabel* Model;
    QLabel* serialNo;
    QLabel* Version;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* ConnectStatus;
    // The address of the instrument connected; empty while none is.
    QLabel* ConnectAddress;
    QLabel* Status;

private:
    void showIdentity();
    void showConnectedAddress(const QString& address);
    void showTitle();

    QWidget* window_ = nullptr;
    link::Connection* connection_ = nullptr;
};

} // namespace rz::app
