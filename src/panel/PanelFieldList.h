#pragma once

#include "panel/PanelLayout.h"

#include <QtGlobal>

#include <cstddef>

// The fields of the panel record with their places in the file, in record
// order, and the bit access both the codec and the field-by-field readers
// use. A visitor gets the field's name in the record (null for the fields
// the program does not edit), its place and the member that holds it.
namespace rz::panel::fields
{

using layout::BitField;
using layout::byte;
using layout::dword;
using layout::word;

inline quint32 getBits(const uchar* image, BitField field)
{
    quint32 value = 0;
    for (int i = 0; i < field.width; ++i) {
        const int bit = field.start + i;
        value = (value << 1) | ((image[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

inline void putBits(uchar* image, BitField field, quint32 value)
{
    for (int i = 0; i < field.width; ++i) {
        const int bit = field.start + field.width - 1 - i;
        const auto mask = uchar(0x80u >> (bit % 8));
        if ((value >> i) & 1u)
            image[bit / 8] |= mask;
        else
            image[bit / 8] &= uchar(~mask);
    }
}

// The named fields of a channel block, positions relative to the block.
template <class Channel, class Visit> void visitNamedChannel(Channel& c, Visit&& visit)
{
    visit("offset", word(0, 15, 16), c.offset);
    visit("vdiv", word(6, 9, 4), c.vdiv);
    visit("gnd", word(6, 5, 1), c.gnd);
    visit("dc", word(6, 4, 1), c.dc);
    visit("on", word(6, 3, 1), c.on);
    visit("probe", word(8, 15, 4), c.probe);
    visit("input50", word(8, 11, 1), c.input50);
    visit("bwl", word(8, 10, 2), c.bwl);
}

template <class Channel, class Visit> void visitChannel(Channel& c, Visit&& visit)
{
    visitNamedChannel(c, visit);
    for (std::size_t i = 0; i < c.carried.size(); ++i)
        visit(nullptr, layout::kChannelCarried[i], c.carried[i]);
}

template <class Panel, class Visit> void visitNamedGlobal(Panel& p, Visit&& visit)
{
    visit("inv", word(68, 15, 1), p.inv);
    visit("add", word(68, 14, 1), p.add);
    visit("chop", word(68, 13, 1), p.chop);
    visit("trigSource", word(72, 15, 3), p.trigSource);
    visit("trigCoupling", word(72, 12, 2), p.trigCoupling);
    visit("slopeMinus", word(72, 10, 1), p.slopeMinus);
    visit("trigLevel", dword(76), p.trigLevel);
    visit("trigMode", word(96, 13, 2), p.trigMode);
    visit("tvCoupling", word(96, 10, 4), p.tvCoupling);
    visit("tvSlopeMinus", word(96, 6, 1), p.tvSlopeMinus);
    visit("selectB", word(100, 15, 1), p.selectB);
    visit("sweepMode", word(100, 11, 2), p.sweepMode);
    visit("mode", word(108, 15, 2), p.mode);
    visit("tdivA", word(124, 15, 5), p.tdivA);
    visit("tdivB", word(128, 15, 5), p.tdivB);
    visit("aIntensity", word(140, 15, 16), p.aIntensity);
    visit("bIntensity", word(142, 15, 16), p.bIntensity);
    visit("readout", byte(144, 7, 8), p.readout);
    visit("focus", byte(145, 7, 8), p.focus);
    visit("scale", byte(146, 7, 8), p.scale);
}

template <class Panel, class Visit> void visitGlobal(Panel& p, Visit&& visit)
{
    visitNamedGlobal(p, visit);
    for (std::size_t i = 0; i < p.carried.size(); ++i)
        visit(nullptr, layout::kGlobalCarried[i], p.carried[i]);
}

// Every field of the record; channel fields get their block's channel
// (0-3), global ones -1.
template <class Panel, class Visit> void visitFields(Panel& p, Visit&& visit)
{
    for (int n = 0; n < layout::kChannelCount; ++n) {
        const int base = layout::kChannelStart + n * layout::kChannelSize;
        visitChannel(p.channels[n], [&](const char* name, BitField f, auto& member) {
            visit(n, name, f.shifted(base), member);
        });
    }
    visitGlobal(p, [&](const char* name, BitField f, auto& member) { visit(-1, name, f, member); });
}

} // namespace rz::panel::fields
