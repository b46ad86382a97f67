#include "panel/PanelConversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace rz::panel
{

namespace
{

// clang-format off
constexpr std::array<VdivScale, 10> kScales{{
    //  step    mV     max   limit  factor  step  decimals
    {0.05,  false, 100,  2000,  0.5,   50,   2}, // 5V
    {0.02,  false, 100,  5000,  1.25,  20,   2}, // 2V
    {0.01,  false, 100,  10000, 2.5,   10,   3}, // 1V
    {0.005, false, 10,   2000,  5,     5,    3}, // 500mV
    {0.002, false, 10,   5000,  12.5,  2,    0}, // 200mV
    {0.001, false, 10,   10000, 25,    1,    1}, // 100mV
    {0.5,   true,  1000, 2000,  50,    0.5,  1}, // 50mV
    {0.2,   true,  1000, 5000,  125,   0.2,  1}, // 20mV
    {0.1,   true,  1000, 10000, 250,   0.1,  2}, // 10mV
    {0.05,  true,  100,  2000,  500,   0.05, 2}, // 5mV
}};
// clang-format on

constexpr double kLevelSpanCounts = 20000; // +-8 divisions
constexpr double kVoltThresholdMv = 1000;
constexpr int kFiveHundredMillivolts = 3; // the one code whose level unit follows typing

// Quotients such as 0.3 / 0.1 land a hair below the whole number they stand
// for; a count that is whole up to this much is taken as whole.
constexpr double kWhole = 1e-6;

double truncateTowardZero(double x)
{
    const double nearest = std::round(x);
    return std::fabs(x - nearest) < kWhole ? nearest : std::trunc(x);
}

double roundHalfToEven(double x)
{
    const double below = std::floor(x);
    if (std::fabs(x - below - 0.5) < kWhole) return std::fmod(below, 2) == 0 ? below : below + 1;
    return std::round(x);
}

template <class Int> Int saturate(double x)
{
    return Int(std::clamp(x, double(std::numeric_limits<Int>::min()),
                          double(std::numeric_limits<Int>::max())));
}

// Digits after the decimal point that a step in volts needs, up to mV.
int voltDecimals(const VdivScale& scale)
{
    int digits = 0;
    for (double step = scale.levelStep / 1000; digits < 3; ++digits, step *= 10)
        if (std::fabs(step - std::round(step)) < kWhole) break;
    return std::max(scale.levelDecimals, digits);
}

LevelView inUnit(const VdivScale& scale, double value, bool volts)
{
    if (volts) return {value, scale.levelStep / 1000, voltDecimals(scale), true};
    return {value, scale.levelStep, scale.levelDecimals, false};
}

} // namespace

std::optional<VdivScale> vdivScale(int code)
{
    if (code < 0 || code >= int(kScales.size())) return std::nullopt;
    return kScales[code];
}

QString offsetUnit(int code)
{
    const auto scale = vdivScale(code);
    if (!scale) return {};
    return scale->offsetInMillivolts ? QStringLiteral("mV") : QStringLiteral("V");
}

double offsetShown(const VdivScale& scale, qint16 count)
{
    return scale.offsetStep * count;
}

qint16 offsetCount(const VdivScale& scale, double shown)
{
    // A value typed beyond the upper limit and never left (no focus change)
    // is bounded here as well.
    const double q = std::clamp(shown / scale.offsetStep, -double(scale.offsetCountLimit),
                                double(scale.offsetCountLimit));
    return saturate<qint16>(roundHalfToEven(q));
}

LevelRange levelLimitsMv(const VdivScale& scale, double sourceOffsetShown)
{
    const double offsetMv = scale.offsetInMillivolts ? sourceOffsetShown : sourceOffsetShown * 1000;
    const double span = kLevelSpanCounts / scale.levelFactor;
    return {-span - offsetMv, span - offsetMv};
}

LevelRange levelLimits(const VdivScale& scale, double sourceOffsetShown, bool volts)
{
    LevelRange r = levelLimitsMv(scale, sourceOffsetShown);
    if (volts) r = {r.min / 1000, r.max / 1000};
    return r;
}

LevelView levelView(int code, const VdivScale& scale, qint32 count, LevelRange limitsMv)
{
    double mv = std::clamp(count / scale.levelFactor, limitsMv.min, limitsMv.max);
    mv = truncateTowardZero(mv / scale.levelStep) * scale.levelStep;
    const bool volts = std::fabs(mv) > kVoltThresholdMv || code == 0 || code == 1;
    return inUnit(scale, volts ? mv / 1000 : mv, volts);
}

LevelView levelRetyped(int code, const VdivScale& scale, double value, bool volts)
{
    if (code != kFiveHundredMillivolts) return inUnit(scale, value, volts);
    if (volts && value > -1 && value < 1) {
        value *= 1000;
        volts = false;
    }
    if (std::fabs(value) > kVoltThresholdMv) {
        value /= 1000;
        volts = true;
    }
    return inUnit(scale, value, volts);
}

qint32 levelCount(const VdivScale& scale, double value, bool volts)
{
    const double mv = volts ? value * 1000 : value;
    return saturate<qint32>(truncateTowardZero(mv * scale.levelFactor));
}

QString probeMark(int probe)
{
    if (probe == 3) return QStringLiteral("x10");
    if (probe == 7) return QStringLiteral("x100");
    return QStringLiteral(" ");
}

} // namespace rz::panel
