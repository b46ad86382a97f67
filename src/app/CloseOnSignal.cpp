/*
 * Turns SIGINT and SIGTERM into a normal window close. The signal handler only writes one byte to
 * a non-blocking pipe; a socket notifier on the read end wakes the event loop, which drains the
 * pipe and closes the window. The pipe ends live in file-scope statics, so only one instance can
 * work at a time. The destructor puts the default handlers back and closes the pipe.
 */
#include "app/CloseOnSignal.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rz::app
{

namespace
{

// The handler may only write to a pipe; the event loop does the rest.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

CloseOnSignal::CloseOnSignal(QWidget& window) : window_(window)
{
    // If the pipe cannot be made, no handlers are installed and notifier_ stays null, which also
    // makes the destructor do nothing.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignal::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal()
{
    if (!notifier_) return;
    // Default handlers go back before the pipe closes, so a late signal is not written to a closed
    // or reused descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void CloseOnSignal::readSignal()
{
    char bytes[16];
    // Reads until the non-blocking pipe is empty, so several signals that arrive before the loop
    // wakes still close the window once.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    window_.close();
}

} // namespace rz::app
