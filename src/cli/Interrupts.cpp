/*
 * Records SIGINT, SIGTERM and SIGHUP in a flag and writes one byte to a non-blocking pipe, so a
 * waiting event loop can wake on its read end. endIfPending later re-raises the recorded signal
 * with its default action. install must run first; until then pending is false and wakeDescriptor
 * gives -1.
 */
#include "cli/Interrupts.h"

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace rz::cli
{

namespace
{

volatile std::sig_atomic_t caught = 0;
bool installed = false;
int wakePipe[2] = {-1, -1};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int sig)
{
    if (caught) {
        // Asked twice: no more tidying.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    caught = sig;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        // The pipe is non-blocking, so a full pipe drops the byte instead of stalling the handler;
        // the flag alone still records the signal.
        [[maybe_unused]] const auto n = write(wakePipe[1], &byte, 1);
    }
}

} // namespace

void Interrupts::install()
{
    if (installed) return;
    installed = true;
    if (pipe(wakePipe) == 0) {
        for (const int fd : wakePipe)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    } else {
        // Without a pipe, wakeDescriptor gives -1 and the handler writes nothing.
        wakePipe[0] = wakePipe[1] = -1;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupted resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (const int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

bool Interrupts::pending()
{
    return caught != 0;
}

int Interrupts::wakeDescriptor()
{
    return wakePipe[0];
}

void Interrupts::endIfPending()
{
    const int sig = caught;
    if (!sig) return;
    // Restoring the default action first makes the raise end the program.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    // Blocked or ignored by whoever started us: the usual status instead.
    _exit(128 + sig);
}

} // namespace rz::cli
