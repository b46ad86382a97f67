#pragma once

#include "panel/PanelLayout.h"

#include <QtGlobal>

#include <array>

namespace rz::panel
{

// Vertical settings of one channel as the panel file holds them.
struct ChannelSettings {
    qint16 offset = 0;  // position in 1/100 division steps
    quint8 vdiv = 0;    // 4 bits: 0 = 5V ... 9 = 5mV
    quint8 gnd = 0;     // 1 bit: input grounded
    quint8 dc = 0;      // 1 bit: 1 = DC, 0 = AC coupling
    quint8 on = 0;      // 1 bit: channel displayed
    quint8 probe = 0;   // 4 bits: 3 = x10, 7 = x100, else x1
    quint8 input50 = 0; // 1 bit: 1 = 50 ohm, 0 = 1 Mohm
    quint8 bwl = 0;     // 2 bits: 0 OFF, 1 200M, 2 20M

    // Fields the program does not edit, in the order of layout::kChannelCarried.
    std::array<quint32, layout::kChannelCarried.size()> carried{};

    bool operator==(const ChannelSettings&) const = default;
};

} // namespace rz::panel
