/*
 * Sets up the application object: it loads the widget resources, ties the windows to the desktop
 * entry, and sets a window icon at 48 and 256 pixels. It also wraps every event delivery, so an
 * exception thrown from any handler is shown in a message box and the program exits with status 1.
 */
#include "app/Application.h"

#include "widgets/Resources.h"

#include <QIcon>
#include <QMessageBox>

#include <exception>

namespace rz::app
{

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    widgets::initResources();
    // Ties the windows to the installed desktop entry (and its icon).
    setDesktopFileName(QStringLiteral("io.github.rezarudo.REZarudo"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/app-48.png"));
    icon.addFile(QStringLiteral(":/images/app-256.png"));
    setWindowIcon(icon);
}

// Catches whatever a handler throws, whether a std::exception (its text shown in the local 8-bit
// encoding) or anything else. Asking exit(1) only flags the event loop to stop, so false is still
// returned for this event and the loop ends once control gets back to it.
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
