#pragma once

#include <QApplication>

namespace rz::app
{

// The application object: an exception escaping an event handler is shown
// in a message box and ends the program.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    static void showException(const QString& text);
};

} // namespace rz::app
