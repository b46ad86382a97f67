#pragma once

#include <QStringList>

// Which list position of the front-panel window stands for which code of the
// panel file. Channels are numbered 0-3 (CH1-CH4); position -1 is a list
// without a selection.
namespace rz::panel
{

// CH1 and CH2 have the full V/div list and the 1 MOhm / 50 Ohm input.
constexpr bool hasInputSelector(int channel)
{
    return channel == 0 || channel == 1;
}

// The V/div items of a channel; at 50 Ohm the 5V and 2V places read "NONE".
QStringList vdivItems(int channel, bool fiftyOhm = false);

// The list position a V/div code is shown at: the code itself on CH1 and CH2
// (-1 for a code without a place), and on CH3 and CH4 "500mV" for 3 and
// "100mV" for any other code.
int vdivPosition(int channel, int code);

struct VdivChoice {
    int position; // where the list is to stand
    int code;     // the V/div code chosen; -1 without a selection
};

// The code a list position chooses. At 50 Ohm the 5V and 2V places are not
// available: they choose "1V". CH3 and CH4 have 2 x position + 3.
VdivChoice vdivChoice(int channel, int position, bool fiftyOhm);

// Time/div items of the A (24) and B (25, down to "2ns") time bases.
QStringList tdivItems(bool timeBaseB);

// Items of the window's other lists, in list order: the position is the
// code the file holds.
QStringList modeItems();         // MODE
QStringList sweepModeItems();    // SWEEP MODE
QStringList bwlItems();          // BWL
QStringList trigSourceItems();   // SOURCE
QStringList trigCouplingItems(); // COUPL
QStringList tvCouplingItems();   // COUPL while the trigger mode is TV
QStringList trigModeItems();     // TRIG MODE

// A code of the file as a position in a list of `count` items.
constexpr int listPosition(int code, int count)
{
    return code >= 0 && code < count ? code : -1;
}

// The time/div fields hold the list position + 1; 0 is no position.
constexpr int tdivPosition(int tdiv, int count)
{
    return listPosition(tdiv - 1, count);
}

} // namespace rz::panel
