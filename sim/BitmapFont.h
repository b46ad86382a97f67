#pragma once

#include <array>
#include <cstdint>

namespace kxsim
{

// A 5x7 pixel font for the screen's read-out: digits, capitals, the few small
// letters of the unit names and some punctuation.
class BitmapFont
{
public:
    static constexpr int Width = 5;
    static constexpr int Height = 7;
    using Glyph = std::array<std::uint8_t, Height>; // one row per byte, bit 4 = leftmost

    // The glyph for `c`; small letters without a glyph fall back to capitals,
    // anything else unknown to a hollow box.
    static const Glyph& glyph(char c);
};

} // namespace kxsim
