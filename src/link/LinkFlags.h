#pragma once

namespace rz::link
{

// The link and sequencing flags shared by every operation on the link.
struct LinkFlags {
    bool connected = false;
    bool linkIdle = true;      // no receive event is being handled
    bool stepsRunning = false; // a script or panel exchange runs
    bool stepReady = false;    // the current step's reply has completed
    bool stepResumed = false;  // the runner repeats a line after a store switch
    bool oldFirmware = false;  // instrument version below 1.2; never cleared
};

} // namespace rz::link
