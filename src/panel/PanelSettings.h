#pragma once

#include "panel/ChannelSettings.h"
#include "panel/PanelLayout.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace rz::panel
{

// The instrument's front-panel state as held in PANELSET.set. Members that
// the panel window edits have names; everything else is kept in `carried`
// and `tail` so that a file read and written again stays the same.
struct PanelSettings {
    QByteArray tag; // up to 4 bytes of text; zero-padded in the file

    std::array<ChannelSettings, layout::kChannelCount> channels{};

    quint8 inv = 0;  // 1 bit: CH2 inverted
    quint8 add = 0;  // 1 bit: CH1 + CH2
    quint8 chop = 0; // 1 bit: 1 = CHOP, 0 = ALT

    quint8 trigSource = 0;   // 3 bits: 0-3 = CH1-CH4
    quint8 trigCoupling = 0; // 2 bits: AC, DC, HF_R, LF_R
    quint8 slopeMinus = 0;   // 1 bit
    qint32 trigLevel = 0;    // level counts, 2500 per division

    quint8 trigMode = 0;     // 2 bits: EDGE, TV, EVENT
    quint8 tvCoupling = 0;   // 4 bits: TV-H, BOTH, FLD1-FLD8
    quint8 tvSlopeMinus = 0; // 1 bit: written, but always read as 0

    quint8 selectB = 0;   // 1 bit: time base being edited, 1 = B
    quint8 sweepMode = 0; // 2 bits: X-Y, A, B, ALT
    quint8 mode = 0;      // 2 bits: AUTO, NORMAL, SINGLE/RESET
    quint8 tdivA = 0;     // 5 bits: list position + 1, 0 = none
    quint8 tdivB = 0;     // 5 bits: list position + 1, 0 = none

    quint16 aIntensity = 0; // 0-4095
    quint16 bIntensity = 0; // 0-4095
    quint8 readout = 0;
    quint8 focus = 0;
    quint8 scale = 0;

    // Global fields the program does not edit, in the order of layout::kGlobalCarried.
    std::array<quint32, layout::kGlobalCarried.size()> carried{};
    std::array<quint8, layout::kTailSize> tail{}; // last 12 bytes, copied as they are

    bool operator==(const PanelSettings&) const = default;
};

} // namespace rz::panel
