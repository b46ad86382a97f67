#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Conversions between the panel file's integer counts and the volts and
// millivolts the front-panel window shows, by V/div code (0 = 5V ... 9 = 5mV).
// Codes outside 0-9 can come from a file; they have no scale, and the window
// then keeps the record's counts as they are.
namespace rz::panel
{

struct VdivScale {
    double offsetStep;       // shown units per offset count (1/100 division)
    bool offsetInMillivolts; // the offset is shown in mV, else in V
    double offsetMax;        // limit of the shown offset, both signs
    int offsetCountLimit;    // lowest stored offset is minus this
    double levelFactor;      // level counts per mV (2500 per division)
    double levelStep;        // level step in mV
    int levelDecimals;       // decimals of the level shown in mV
};

std::optional<VdivScale> vdivScale(int code);

// "V" or "mV"; empty for a code without a scale.
QString offsetUnit(int code);

// The offset count as the window shows it.
double offsetShown(const VdivScale& scale, qint16 count);
// A shown offset as the count to store: clamped to +-the count limit, rounded
// half to even.
qint16 offsetCount(const VdivScale& scale, double shown);

struct LevelRange {
    double min = 0;
    double max = 0;
};

// Limits of the trigger level in mV: +-8 divisions less the source channel's
// offset (shown in that channel's own unit, converted to mV here).
LevelRange levelLimitsMv(const VdivScale& scale, double sourceOffsetShown);
// The same limits in the unit the level is shown in.
LevelRange levelLimits(const VdivScale& scale, double sourceOffsetShown, bool volts);

// How the trigger level edit shows a value.
struct LevelView {
    double value; // in V when `volts`, else in mV
    double step;  // the up/down step, same unit
    int decimals; // digits after the decimal point
    bool volts;   // unit label "V", else "mV"
};

// The level count as shown: clamped to the limits, cut to a whole step
// towards zero, and in volts beyond +-1000 mV or at 5V and 2V.
LevelView levelView(int code, const VdivScale& scale, qint32 count, LevelRange limitsMv);
// After the level text changed: at 500mV the unit follows the value, so that
// +-1 V and more show in volts and less in millivolts. Other codes keep theirs.
LevelView levelRetyped(int code, const VdivScale& scale, double value, bool volts);
// The shown level as the count to store, truncated toward zero.
qint32 levelCount(const VdivScale& scale, double value, bool volts);

// Probe factor mark: "x10", "x100" or a single space.
QString probeMark(int probe);

} // namespace rz::panel
