#include "app/Application.h"

#include <QMessageBox>

#include <exception>

namespace rz::app
{

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown exception"));
    }
    exit(1);
    return false;
}

void Application::showException(const QString& text)
{
    QMessageBox::critical(nullptr, applicationName(), text);
}

} // namespace rz::app
