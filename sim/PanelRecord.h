#pragma once

#include <QByteArray>

namespace kxsim
{

// The instrument's 204-byte panel record: the few fields the screen shows,
// read and written in place (16-bit words are big-endian).
class PanelRecord
{
public:
    static constexpr qsizetype Size = 204;

    PanelRecord();                                 // the power-on panel
    explicit PanelRecord(const QByteArray& bytes); // cut or zero-filled to 204 bytes

    QByteArray bytes() const { return m_bytes; }

    QByteArray tag() const;
    int offset(int channel) const; // channels 1..4
    int vdiv(int channel) const;
    bool grounded(int channel) const;
    bool dcCoupled(int channel) const;
    bool isOn(int channel) const;
    int tdivA() const;
    int tdivB() const;

    void setTag(const QByteArray& tag);
    void setChannel(int channel, bool on, int vdiv, bool dc, bool gnd = false, int offset = 0);
    void setTdivA(int code);
    void setTdivB(int code);

private:
    quint16 word(qsizetype at) const;
    void setWord(qsizetype at, quint16 value);
    void setBits(qsizetype at, int high, int width, quint16 value);
    quint16 bits(qsizetype at, int high, int width) const;
    static qsizetype block(int channel);

    QByteArray m_bytes;
};

} // namespace kxsim
