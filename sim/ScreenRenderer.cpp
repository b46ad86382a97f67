/*
 * A panel record is drawn into an 800x480 grid of palette indices, which is packed as an
 * uncompressed 8-bit bitmap file. render draws the graticule, then the trace of each channel that
 * is on, then the tag and the read-out. Later drawing overwrites earlier pixels, so text covers
 * traces and traces cover the grid. Each trace is a sine wave from a fixed table per channel,
 * scaled by the record's volts/div and time/div codes and shifted by its offset. The text helpers
 * share the drawing's code tables.
 */
#include "ScreenRenderer.h"

#include "BitmapFont.h"

#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace kxsim
{

namespace
{

// Indexed by the four-bit vdiv code; codes 10..15 fit the field but have no entry. VdivVolts keeps
// the same order.
constexpr std::array<const char*, 10> VdivNames = {"5V",    "2V",   "1V",   "500mV", "200mV",
                                                   "100mV", "50mV", "20mV", "10mV",  "5mV"};
constexpr std::array<double, 10> VdivVolts = {5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005};
// Indexed by the time-base code minus one, so code 0 and codes above 24 have no entry; TdivSeconds
// keeps the same order.
constexpr std::array<const char*, 24> TdivNames = {
    "200ms", "100ms", "50ms",  "20ms",  "10ms", "5ms",  "2ms",  "1ms",
    "500us", "200us", "100us", "50us",  "20us", "10us", "5us",  "2us",
    "1us",   "500ns", "200ns", "100ns", "50ns", "20ns", "10ns", "5ns"};
constexpr std::array<double, 24> TdivSeconds = {
    200e-3, 100e-3, 50e-3, 20e-3, 10e-3, 5e-3,   2e-3,   1e-3,   500e-6, 200e-6, 100e-6, 50e-6,
    20e-6,  10e-6,  5e-6,  2e-6,  1e-6,  500e-9, 200e-9, 100e-9, 50e-9,  20e-9,  10e-9,  5e-9};

// Graticule: 10 x 8 divisions.
constexpr int DivPx = 50;
// The graticule spans x 150..650 and y 30..430, with its centre line at y 230.
constexpr int GridLeft = 150;
constexpr int GridTop = 30;
constexpr int GridWidth = 10 * DivPx;
constexpr int GridHeight = 8 * DivPx;
constexpr int GridCentreY = GridTop + GridHeight / 2;
// 25 offset steps move a trace by one 50-pixel division.
constexpr int OffsetStepsPerDiv = 25;
constexpr int TextLeft = 16;

// What each probe sees: peak volts, DC level in volts, frequency in Hz.
struct Signal {
    double peak;
    double dc;
    double hertz;
};
// Indexed by channel minus one.
constexpr std::array<Signal, 4> Signals = {Signal{2.0, 0.5, 1e3}, Signal{1.0, 0.25, 2e3},
                                           Signal{0.5, 0.1, 500}, Signal{0.2, 0.05, 5e3}};

class Canvas
{
public:
    Canvas() : m_pixels(std::size_t(ScreenRenderer::Width) * ScreenRenderer::Height, 0) {}

    void set(int x, int y, quint8 c)
    {
        // Pixels off the canvas are dropped, so callers may draw partly outside it.
        if (x < 0 || y < 0 || x >= ScreenRenderer::Width || y >= ScreenRenderer::Height) return;
        m_pixels[std::size_t(y) * ScreenRenderer::Width + x] = c;
    }
    void vline(int x, int y0, int y1, quint8 c)
    {
        // Endpoints may come in either order; drawTrace relies on this when a trace falls.
        if (y0 > y1) std::swap(y0, y1);
        for (int y = y0; y <= y1; ++y)
            set(x, y, c);
    }
    void hline(int x0, int x1, int y, quint8 c)
    {
        for (int x = x0; x <= x1; ++x)
            set(x, y, c);
    }
    // Text at scale 2: 10 x 14 pixels per glyph, 12 pixels apart.
    void text(int x, int y, const QString& s, quint8 c)
    {
        for (QChar ch : s) {
            // Characters outside Latin-1 become 0 before the glyph lookup.
            const BitmapFont::Glyph& g = BitmapFont::glyph(ch.toLatin1());
            // Bit 4 is the leftmost column, so 0x10 >> col tests column col; each set bit fills a
            // 2x2 block, walked by d%2 and d/2.
            for (int row = 0; row < BitmapFont::Height; ++row)
                for (int col = 0; col < BitmapFont::Width; ++col)
                    if (g[row] & (0x10 >> col))
                        for (int d = 0; d < 4; ++d)
                            set(x + 2 * col + d % 2, y + 2 * row + d / 2, c);
            // A 12-pixel advance leaves 2 blank pixels after each 10-pixel glyph.
            x += 12;
        }
    }
    const std::vector<quint8>& pixels() const { return m_pixels; }

private:
    std::vector<quint8> m_pixels;
};

void drawGraticule(Canvas& cv)
{
    const int right = GridLeft + GridWidth;
    const int bottom = GridTop + GridHeight;
    // Inner division lines are dotted every 5 pixels in the dim colour; the border and the centre
    // ticks are drawn after them in the brighter one.
    for (int i = 1; i < 10; ++i)
        for (int y = GridTop; y <= bottom; y += 5)
            cv.set(GridLeft + i * DivPx, y, ScreenRenderer::GridDim);
    for (int j = 1; j < 8; ++j)
        for (int x = GridLeft; x <= right; x += 5)
            cv.set(x, GridTop + j * DivPx, ScreenRenderer::GridDim);
    cv.hline(GridLeft, right, GridTop, ScreenRenderer::Grid);
    cv.hline(GridLeft, right, bottom, ScreenRenderer::Grid);
    cv.vline(GridLeft, GridTop, bottom, ScreenRenderer::Grid);
    cv.vline(right, GridTop, bottom, ScreenRenderer::Grid);
    // Centre axes with minor ticks every fifth of a division.
    const int cx = GridLeft + GridWidth / 2;
    // Ticks come every 10 pixels (DivPx/5) and are 7 pixels long.
    for (int x = GridLeft; x <= right; x += DivPx / 5)
        cv.vline(x, GridCentreY - 3, GridCentreY + 3, ScreenRenderer::Grid);
    for (int y = GridTop; y <= bottom; y += DivPx / 5)
        cv.hline(cx - 3, cx + 3, y, ScreenRenderer::Grid);
}

void drawTrace(Canvas& cv, const PanelRecord& rec, int channel)
{
    const quint8 colour = quint8(ScreenRenderer::Ch1 + channel - 1);
    const Signal& sig = Signals[channel - 1];
    const int code = rec.vdiv(channel);
    // Codes outside the tables fall back to 1 V/div and 1 ms/div, so a record holding any bytes
    // still draws.
    const double vdiv = code >= 0 && code < 10 ? VdivVolts[code] : 1.0;
    const int tcode = rec.tdivA();
    const double tdiv = tcode >= 1 && tcode <= 24 ? TdivSeconds[tcode - 1] : 1e-3;
    // An offset of 50 gives zeroDiv 2, putting the trace's zero at y 130.
    const double zeroDiv = double(rec.offset(channel)) / OffsetStepsPerDiv;
    const auto toY = [](double divs) {
        const double y = GridCentreY - divs * DivPx;
        // Clamping to the graticule flattens a trace at the edge instead of leaving the grid.
        return int(std::lround(std::clamp(y, double(GridTop), double(GridTop + GridHeight))));
    };

    // Channel marker at the trace's zero level, left of the graticule, side by side.
    cv.text(GridLeft - 64 + 12 * channel, toY(zeroDiv) - 7, QString::number(channel), colour);

    int lastY = -1;
    // One sample per pixel column, 501 in all. x/DivPx is divisions and times tdiv gives seconds,
    // so channel 1 (1 kHz) at 1 ms/div shows one period per division.
    for (int x = 0; x <= GridWidth; ++x) {
        double volts = 0;
        // A grounded channel draws a flat line at its zero level whatever its coupling.
        if (!rec.grounded(channel)) {
            const double t = double(x) / DivPx * tdiv;
            volts = sig.peak * std::sin(2 * std::numbers::pi * sig.hertz * t);
            // AC coupling drops only the DC term.
            if (rec.dcCoupled(channel)) volts += sig.dc;
        }
        const int y = toY(zeroDiv + volts / vdiv);
        // The first column has no earlier point; after it, a vertical span joins consecutive
        // samples so steep slopes stay connected.
        if (lastY < 0) lastY = y;
        cv.vline(GridLeft + x, lastY, y, colour);
        lastY = y;
    }
}

void put16(QByteArray& b, qsizetype at, quint16 v)
{
    // Bitmap header fields are little-endian, unlike the panel record's big-endian words.
    qToLittleEndian(v, b.data() + at);
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

QByteArray pack(const Canvas& cv)
{
    QByteArray b(ScreenRenderer::BitmapSize, '\0');
    const quint32 pixelBytes = quint32(ScreenRenderer::Width) * ScreenRenderer::Height;
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, quint32(ScreenRenderer::BitmapSize));
    put32(b, 10, quint32(ScreenRenderer::HeaderSize));
    put32(b, 14, 40);
    put32(b, 18, ScreenRenderer::Width);
    // Because the height is positive, pack writes the last canvas row first.
    put32(b, 22, ScreenRenderer::Height); // positive: rows bottom-up
    put16(b, 26, 1);
    // 8 bits per pixel; the compression field at 30 is 0, the uncompressed form.
    put16(b, 28, 8);
    put32(b, 30, 0);
    put32(b, 34, pixelBytes);
    put32(b, 38, 2835);
    put32(b, 42, 2835);
    put32(b, 46, 256);
    put32(b, 50, 256);

    // Palette entries are blue, green, red, 0; unused entries form a grey ramp.
    const std::array<std::array<quint8, 3>, 8> named = {{{0, 0, 0},
                                                         {160, 160, 160},
                                                         {80, 80, 80},
                                                         {255, 255, 0},
                                                         {0, 255, 255},
                                                         {255, 0, 255},
                                                         {0, 255, 0},
                                                         {255, 255, 255}}};
    for (int i = 0; i < 256; ++i) {
        const qsizetype at = 54 + 4 * i;
        // Palette index equals the Colour enum value, 0 Black to 7 Text. named lists red, green,
        // blue and is written as blue, green, red; indices 8..255 are greys of their own value.
        const quint8 r = i < 8 ? named[i][0] : quint8(i);
        const quint8 g = i < 8 ? named[i][1] : quint8(i);
        const quint8 bl = i < 8 ? named[i][2] : quint8(i);
        b[at] = char(bl);
        b[at + 1] = char(g);
        b[at + 2] = char(r);
    }

    const std::vector<quint8>& px = cv.pixels();
    char* out = b.data() + ScreenRenderer::HeaderSize;
    // An 800-byte row is already a multiple of four, so rows need no padding.
    for (int row = 0; row < ScreenRenderer::Height; ++row) {
        const quint8* src =
            px.data() + std::size_t(ScreenRenderer::Height - 1 - row) * ScreenRenderer::Width;
        std::copy(src, src + ScreenRenderer::Width, out + qsizetype(row) * ScreenRenderer::Width);
    }
    return b;
}

} // namespace

QByteArray ScreenRenderer::render(const PanelRecord& record)
{
    Canvas cv;
    drawGraticule(cv);
    for (int ch = 1; ch <= 4; ++ch)
        if (record.isOn(ch)) drawTrace(cv, record, ch);
    // The tag goes at the top, and the read-out 20 pixels below the grid at y 450.
    cv.text(TextLeft, 8, QString::fromLatin1(record.tag()), Text);
    cv.text(TextLeft, GridTop + GridHeight + 20, readout(record), Text);
    return pack(cv);
}

QString ScreenRenderer::readout(const PanelRecord& record)
{
    QStringList parts;
    for (int ch = 1; ch <= 4; ++ch) {
        if (!record.isOn(ch)) continue;
        // Ground wins over the DC bit.
        const QString coupling = record.grounded(ch) ? "GND" : record.dcCoupled(ch) ? "DC" : "AC";
        parts << QStringLiteral("CH%1 %2 %3").arg(ch).arg(vdivText(record.vdiv(ch)), coupling);
    }
    // Time base A is always added, so the read-out is never empty, even with every channel off.
    parts << QStringLiteral("A ") + tdivText(record.tdivA());
    return parts.join(QStringLiteral("  "));
}

QString ScreenRenderer::vdivText(int code)
{
    return code >= 0 && code < 10 ? QString::fromLatin1(VdivNames[code]) : QStringLiteral("?");
}

QString ScreenRenderer::tdivText(int code)
{
    return code >= 1 && code <= 24 ? QString::fromLatin1(TdivNames[code - 1]) : QStringLiteral("?");
}

} // namespace kxsim
