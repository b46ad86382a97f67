#pragma once

#include "core/Core.h"
#include "link/Operator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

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

// A field of this process's /proc/self/status in KiB ("VmRSS:" now, "VmHWM:"
// the peak, "RssAnon:", "RssFile:"); -1 where /proc has none.
inline long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').at(0).toLong();
    return -1;
}

// Connects the core to the address it holds and waits until the
// identification is in and the link idle; false on time-out.
inline bool connectCore(rz::core::Core& core)
{
    auto& s = core.session();
    s.flags.stepReady = false;
    core.connection().ConnectClick();
    return waitUntil(
        [&] {
            return s.flags.connected && s.flags.stepReady &&
                   s.replyHandler() == rz::link::ReplyHandler::ignoreReply;
        },
        5000);
}
