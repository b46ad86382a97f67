#pragma once

#include "PanelRecord.h"

#include <QByteArray>
#include <QString>

namespace kxsim
{

// Draws the instrument's screen for a panel record and packs it as the
// 800x480, 8-bit, 256-colour bitmap file the instrument sends for ":CDSP?".
class ScreenRenderer
{
public:
    static constexpr int Width = 800;
    static constexpr int Height = 480;
    static constexpr qsizetype HeaderSize = 14 + 40 + 1024;
    static constexpr qsizetype BitmapSize = HeaderSize + qsizetype(Width) * Height; // 385078

    enum Colour : quint8 { Black, Grid, GridDim, Ch1, Ch2, Ch3, Ch4, Text };

    static QByteArray render(const PanelRecord& record);

    // The bottom line, e.g. "CH1 1V DC  CH2 500mV AC  A 1ms".
    static QString readout(const PanelRecord& record);
    static QString vdivText(int code); // "?" outside 0..9
    static QString tdivText(int code); // list position + 1; "?" outside 1..24
};

} // namespace kxsim
