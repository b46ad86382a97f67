#pragma once

#include <array>
#include <cstddef>

// Byte and bit layout of the instrument's 204-byte panel file.
//
// Words and longs are big-endian and bit fields are numbered from the top bit
// down, so the whole file reads as one stream of bits, most significant first.
// A field is a start position in that stream and a width, which also covers
// the few fields that run on from one word or byte into the next.
namespace rz::panel::layout
{

constexpr int kFileSize = 204;
constexpr int kTagSize = 4;
constexpr int kChannelCount = 4;
constexpr int kChannelStart = 4;
constexpr int kChannelSize = 16;
constexpr int kTailStart = 192;
constexpr int kTailSize = 12;
constexpr char kPanelFileName[] = "PANELSET.set";

struct BitField {
    int start; // bit position in the stream, 0 = top bit of byte 0
    int width;

    constexpr BitField shifted(int bytes) const { return {start + 8 * bytes, width}; }
};

// Field of a 16-bit word at byte `at` whose top bit is bit `high` (15..0).
constexpr BitField word(int at, int high, int width)
{
    return {8 * at + 15 - high, width};
}
// Field of the single byte `at` whose top bit is bit `high` (7..0).
constexpr BitField byte(int at, int high, int width)
{
    return {8 * at + 7 - high, width};
}
constexpr BitField dword(int at)
{
    return {8 * at, 32};
}

// Fields the program does not edit but must write back as they were read,
// one line per word or byte. Channel positions are relative to the block.
// Bit 0 of 132-133 and bits 5-0 of 136-137 are left out: they are written as 0.
// clang-format off
inline constexpr std::array kChannelCarried{
    word(2, 15, 16),
    word(4, 15, 1), word(4, 14, 14),
    word(4, 0, 6), // bit 0 of word 4 and bits 15-11 of word 6
    word(6, 10, 1), word(6, 2, 3),
    word(8, 8, 9),
    word(10, 15, 16),
    dword(12), // bytes 12-15, kept whole
};

inline constexpr std::array kGlobalCarried{
    word(68, 12, 13),
    word(70, 15, 16),
    word(72, 9, 10),
    word(74, 15, 16),
    word(80, 15, 3), word(80, 12, 2), word(80, 10, 1), word(80, 9, 10),
    word(82, 15, 16),
    dword(84),
    word(88, 15, 16), word(90, 15, 16), word(92, 15, 16), word(94, 15, 16),
    word(96, 15, 2), word(96, 11, 1), word(96, 5, 2), word(96, 3, 4),
    word(98, 15, 16),
    word(100, 14, 1), word(100, 13, 1), word(100, 12, 1), word(100, 9, 2), word(100, 7, 8),
    word(102, 15, 16), word(104, 15, 16), word(106, 15, 16),
    word(108, 13, 1), word(108, 12, 1), word(108, 11, 4), word(108, 7, 8),
    word(110, 15, 16),
    dword(112),
    dword(116),
    byte(120, 7, 8), byte(121, 7, 8),
    word(122, 15, 16),
    word(124, 10, 9), word(124, 1, 2),
    word(126, 15, 16),
    word(128, 10, 9), word(128, 1, 2),
    word(130, 15, 16),
    word(132, 15, 2), word(132, 13, 1), word(132, 12, 1), word(132, 11, 1), word(132, 10, 1),
    word(132, 9, 9),
    byte(134, 7, 8), byte(135, 7, 8),
    word(136, 15, 10),
    word(138, 15, 4), word(138, 11, 12),
    byte(147, 7, 8),
    word(148, 15, 4), word(148, 11, 4), word(148, 7, 8),
    word(150, 15, 4), word(150, 11, 4), word(150, 7, 4), word(150, 3, 4),
    word(152, 15, 4), word(152, 11, 4), word(152, 7, 2), word(152, 5, 4), word(152, 1, 2),
    byte(154, 7, 8), byte(155, 7, 8),
    word(156, 15, 1), word(156, 14, 3), word(156, 11, 3), word(156, 8, 1), word(156, 7, 3),
    word(156, 4, 1), word(156, 3, 1), word(156, 2, 1), word(156, 1, 1), word(156, 0, 1),
    word(158, 15, 16),
    dword(160),
    word(164, 15, 2), word(164, 13, 1), word(164, 12, 3), word(164, 9, 1), word(164, 8, 1),
    word(164, 7, 8),
    word(166, 15, 16),
    byte(168, 7, 8), byte(169, 7, 8),
    word(170, 15, 16),
    byte(172, 7, 8), byte(173, 7, 8),
    word(174, 15, 16),
    byte(176, 7, 8), byte(177, 7, 8),
    word(178, 15, 16),
    byte(180, 7, 8),
    byte(181, 7, 1), byte(181, 6, 2), byte(181, 4, 5),
    byte(182, 7, 8), byte(183, 7, 8), byte(184, 7, 8),
    byte(185, 7, 4),
    byte(185, 3, 5), // runs on into bit 7 of byte 186
    byte(186, 6, 5),
    byte(186, 1, 6), // runs on into bits 7-4 of byte 187
    byte(187, 3, 4),
    byte(188, 7, 6),
    byte(188, 1, 10), // runs on into all of byte 189
    word(190, 15, 16),
};
// clang-format on

} // namespace rz::panel::layout
