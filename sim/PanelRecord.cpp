/*
 * The panel record is kept as a fixed 204-byte array whose fields are read and written in place as
 * big-endian 16-bit words and bit fields within them. Each channel owns a 16-byte block from byte
 * 4. The block's first word is the signed offset, and its control word at +6 holds the vdiv,
 * ground, DC and on bits. The time-base codes sit in the top five bits of the words at 124 and
 * 128.
 */
#include "PanelRecord.h"

namespace kxsim
{

namespace
{
// Bit positions count from the most significant bit, 15, so bits 9 down to 6 form the four-bit
// vdiv code.
constexpr qsizetype ChannelControl = 6; // vdiv 9-6, gnd 5, dc 4, on 3
constexpr qsizetype TdivAWord = 124;
constexpr qsizetype TdivBWord = 128;
} // namespace

// The record starts as all zero bytes, and only the fields the screen shows are then set.
PanelRecord::PanelRecord() : m_bytes(Size, '\0')
{
    setTag("KX01");
    setChannel(1, true, 2, true);  // 1V DC
    setChannel(2, true, 3, false); // 500mV AC
    setChannel(3, false, 3, true);
    setChannel(4, false, 5, true);
    setTdivA(8);              // 1ms
    setTdivB(11);             // 100us
    setBits(100, 11, 2, 1);   // sweep mode A
    setWord(140, 2048);       // A intensity
    setWord(142, 2048);       // B intensity
    m_bytes[144] = char(128); // read-out
    m_bytes[145] = char(128); // focus
    m_bytes[146] = char(64);  // scale
}

// left(Size) cuts a longer input and the line below pads a shorter one with zeros, so every offset
// the accessors use lies inside the array.
PanelRecord::PanelRecord(const QByteArray& bytes) : m_bytes(bytes.left(Size))
{
    if (m_bytes.size() < Size) m_bytes.append(Size - m_bytes.size(), '\0');
}

QByteArray PanelRecord::tag() const
{
    const QByteArray raw = m_bytes.left(4);
    const qsizetype nul = raw.indexOf('\0');
    // The tag ends at its first zero byte; a four-character tag has none and comes back whole.
    return nul < 0 ? raw : raw.left(nul);
}

int PanelRecord::offset(int channel) const
{
    // The qint16 cast reads the word as two's complement: 0xFFE7 gives -25.
    return qint16(word(block(channel)));
}

int PanelRecord::vdiv(int channel) const
{
    return bits(block(channel) + ChannelControl, 9, 4);
}

bool PanelRecord::grounded(int channel) const
{
    return bits(block(channel) + ChannelControl, 5, 1);
}

bool PanelRecord::dcCoupled(int channel) const
{
    return bits(block(channel) + ChannelControl, 4, 1);
}

bool PanelRecord::isOn(int channel) const
{
    return bits(block(channel) + ChannelControl, 3, 1);
}

int PanelRecord::tdivA() const
{
    return bits(TdivAWord, 15, 5);
}

int PanelRecord::tdivB() const
{
    return bits(TdivBWord, 15, 5);
}

void PanelRecord::setTag(const QByteArray& tag)
{
    // A tag longer than four bytes is cut; a shorter one is zero-filled.
    for (int i = 0; i < 4; ++i)
        m_bytes[i] = i < tag.size() ? tag[i] : '\0';
}

void PanelRecord::setChannel(int channel, bool on, int vdiv, bool dc, bool gnd, int offset)
{
    const qsizetype at = block(channel);
    // The offset is stored as two's complement, so values outside -32768..32767 wrap.
    setWord(at, quint16(qint16(offset)));
    setBits(at + ChannelControl, 9, 4, quint16(vdiv));
    setBits(at + ChannelControl, 5, 1, gnd);
    setBits(at + ChannelControl, 4, 1, dc);
    setBits(at + ChannelControl, 3, 1, on);
}

void PanelRecord::setTdivA(int code)
{
    setBits(TdivAWord, 15, 5, quint16(code));
}

void PanelRecord::setTdivB(int code)
{
    setBits(TdivBWord, 15, 5, quint16(code));
}

quint16 PanelRecord::word(qsizetype at) const
{
    return quint16((quint8(m_bytes[at]) << 8) | quint8(m_bytes[at + 1]));
}

void PanelRecord::setWord(qsizetype at, quint16 value)
{
    m_bytes[at] = char(value >> 8);
    m_bytes[at + 1] = char(value & 0xFF);
}

quint16 PanelRecord::bits(qsizetype at, int high, int width) const
{
    const int low = high - width + 1;
    // bits(at, 9, 4) gives low 6, shifts the word right by 6 and masks it with 0xF.
    return quint16((word(at) >> low) & ((1u << width) - 1));
}

void PanelRecord::setBits(qsizetype at, int high, int width, quint16 value)
{
    const int low = high - width + 1;
    // For high 15 and width 5, low is 11 and the mask is 0xF800. The value is masked as well, so a
    // code wider than its field loses its high bits and leaves the neighbouring bits alone.
    const quint16 mask = quint16(((1u << width) - 1) << low);
    setWord(at, quint16((word(at) & ~mask) | ((value << low) & mask)));
}

qsizetype PanelRecord::block(int channel)
{
    // Channels outside 1..4 are clamped, so 0 reads channel 1 and 9 reads channel 4; the blocks
    // start at 4, 20, 36 and 52.
    return 4 + 16 * (qBound(1, channel, 4) - 1);
}

} // namespace kxsim
