#pragma once

#include "link/Operator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// What the benchmarks share: nobody at the screen, and waiting on the event
// loop for the program to get somewhere.

// Every question gets the same answer; no dialog is ever shown.
class SilentOperator : public rz::link::Operator
{
public:
    explicit SilentOperator(bool answerYes = false) : answerYes_(answerYes) {}
    void beep() override {}
    void message(const QString&, const QString&) override {}
    bool askYesNo(const QString&, const QString&, DefaultButton = DefaultButton::Yes) override
    {
        return answerYes_;
    }
    QString chooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseOpenFile(const QString&) override { return {}; }
    QString askSetupName(const QString&, const QString&) override { return {}; }

private:
    bool answerYes_;
};

// Runs the event loop until done() holds; false on time-out.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}
