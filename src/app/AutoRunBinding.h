#pragma once

#include <QObject>

namespace rz::app
{
class TForm1;
}

namespace rz::autorun
{

class TAutoRunForm;

// Hands the main window's run controls to the step runner and shows what it
// reports: the log window, and the lock of menus and address boxes while a
// script runs.
class AutoRunBinding : public QObject
{
    Q_OBJECT
public:
    AutoRunBinding(app::TForm1& form, TAutoRunForm& log);

private:
    void setLocked(bool locked);

    app::TForm1& form_;
    TAutoRunForm& log_;
};

} // namespace rz::autorun
