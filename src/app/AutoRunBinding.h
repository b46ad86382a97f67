#pragma once

#include <QObject>

namespace rz::autorun
{
class TAutoRunForm;
}

namespace rz::app
{

class TForm1;

// Hands the main window's run controls to the step runner and shows what it
// reports: the log window, and the lock of menus and address boxes while a
// script runs.
class AutoRunBinding : public QObject
{
    Q_OBJECT
public:
    AutoRunBinding(TForm1& form, autorun::TAutoRunForm& log);

private:
    void setLocked(bool locked);

    TForm1& form_;
    autorun::TAutoRunForm& log_;
};

} // namespace rz::app
