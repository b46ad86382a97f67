#pragma once

namespace rz::cli
{

// Ctrl+C, SIGTERM and a closed terminal (SIGHUP) while a command holds a
// scratch folder: the handler only takes note, the command ends at its next
// round of waiting and tidies up, and the signal then ends the program as
// it would have without us. A second signal ends it at once.
class Interrupts
{
public:
    // Idempotent.
    static void install();
    static bool pending();
    // Becomes readable when a signal has come, so that a wait can end on
    // it without looking again and again; -1 when there is none.
    static int wakeDescriptor();
    // Ends the program by the signal that came; returns when none came.
    static void endIfPending();
};

} // namespace rz::cli
