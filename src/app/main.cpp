/*
 * Makes the application object outside the try, so it still exists when an exception is shown.
 * Builds the windows, ties signal handling to the main form and runs the event loop; any exception
 * that escapes is shown, and the process returns 1.
 */
#include "app/Application.h"
#include "app/CloseOnSignal.h"
#include "app/StartUp.h"

#include <exception>

int main(int argc, char** argv)
{
    rz::app::Application app(argc, argv);
    try {
        rz::app::StartUp startUp;
        rz::app::CloseOnSignal closeOnSignal(startUp.Form1());
        return app.exec();
    } catch (const std::exception& e) {
        rz::app::Application::showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        rz::app::Application::showException(QStringLiteral("Unknown exception"));
    }
    return 1;
}
