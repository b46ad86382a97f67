#include "cli/Interrupts.h"

#include <csignal>

#include <unistd.h>

namespace rz::cli
{

namespace
{

volatile std::sig_atomic_t caught = 0;
bool installed = false;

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
}

} // namespace

void Interrupts::install()
{
    if (installed) return;
    installed = true;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

bool Interrupts::pending()
{
    return caught != 0;
}

void Interrupts::endIfPending()
{
    const int sig = caught;
    if (!sig) return;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    // Blocked or ignored by whoever started us: the usual status instead.
    _exit(128 + sig);
}

} // namespace rz::cli
