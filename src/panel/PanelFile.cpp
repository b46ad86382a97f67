#include "panel/PanelFile.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace rz::panel
{

using layout::BitField;
using layout::byte;
using layout::dword;
using layout::word;

namespace
{

quint32 getBits(const uchar* image, BitField field)
{
    quint32 value = 0;
    for (int i = 0; i < field.width; ++i) {
        const int bit = field.start + i;
        value = (value << 1) | ((image[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

void putBits(uchar* image, BitField field, quint32 value)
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
template <class Channel, class Visit> void visitChannel(Channel& c, Visit&& visit)
{
    visit(word(0, 15, 16), c.offset);
    visit(word(6, 9, 4), c.vdiv);
    visit(word(6, 5, 1), c.gnd);
    visit(word(6, 4, 1), c.dc);
    visit(word(6, 3, 1), c.on);
    visit(word(8, 15, 4), c.probe);
    visit(word(8, 11, 1), c.input50);
    visit(word(8, 10, 2), c.bwl);
    for (std::size_t i = 0; i < c.carried.size(); ++i)
        visit(layout::kChannelCarried[i], c.carried[i]);
}

template <class Panel, class Visit> void visitGlobal(Panel& p, Visit&& visit)
{
    visit(word(68, 15, 1), p.inv);
    visit(word(68, 14, 1), p.add);
    visit(word(68, 13, 1), p.chop);
    visit(word(72, 15, 3), p.trigSource);
    visit(word(72, 12, 2), p.trigCoupling);
    visit(word(72, 10, 1), p.slopeMinus);
    visit(dword(76), p.trigLevel);
    visit(word(96, 13, 2), p.trigMode);
    visit(word(96, 10, 4), p.tvCoupling);
    visit(word(96, 6, 1), p.tvSlopeMinus);
    visit(word(100, 15, 1), p.selectB);
    visit(word(100, 11, 2), p.sweepMode);
    visit(word(108, 15, 2), p.mode);
    visit(word(124, 15, 5), p.tdivA);
    visit(word(128, 15, 5), p.tdivB);
    visit(word(140, 15, 16), p.aIntensity);
    visit(word(142, 15, 16), p.bIntensity);
    visit(byte(144, 7, 8), p.readout);
    visit(byte(145, 7, 8), p.focus);
    visit(byte(146, 7, 8), p.scale);
    for (std::size_t i = 0; i < p.carried.size(); ++i)
        visit(layout::kGlobalCarried[i], p.carried[i]);
}

template <class Panel, class Visit> void visitFields(Panel& p, Visit&& visit)
{
    for (int n = 0; n < layout::kChannelCount; ++n) {
        const int base = layout::kChannelStart + n * layout::kChannelSize;
        visitChannel(p.channels[n],
                     [&](BitField f, auto& member) { visit(f.shifted(base), member); });
    }
    visitGlobal(p, visit);
}

} // namespace

QByteArray encodePanel(const PanelSettings& settings)
{
    QByteArray image(layout::kFileSize, '\0');
    auto* data = reinterpret_cast<uchar*>(image.data());

    std::memcpy(data, settings.tag.constData(),
                std::min<qsizetype>(settings.tag.size(), layout::kTagSize));
    // Masking keeps out-of-range values (e.g. a list position of -1) to the field's width.
    visitFields(settings, [&](BitField f, auto member) { putBits(data, f, quint32(member)); });
    std::copy(settings.tail.begin(), settings.tail.end(), data + layout::kTailStart);
    return image;
}

PanelSettings decodePanel(const QByteArray& bytes)
{
    QByteArray image = bytes.left(layout::kFileSize);
    image.append(layout::kFileSize - image.size(), '\0');
    const auto* data = reinterpret_cast<const uchar*>(image.constData());

    PanelSettings settings;
    const char* tag = image.constData();
    settings.tag = QByteArray(tag, std::find(tag, tag + layout::kTagSize, '\0') - tag);
    visitFields(settings, [&](BitField f, auto& member) {
        // Narrowing to the member's type turns the top bit of a full-width
        // signed field into its sign.
        member = static_cast<std::remove_reference_t<decltype(member)>>(getBits(data, f));
    });
    // The instrument's TV slope bit is not trusted; the window sets it.
    settings.tvSlopeMinus = 0;
    std::copy_n(data + layout::kTailStart, layout::kTailSize, settings.tail.begin());
    return settings;
}

qint64 readPanelFile(QIODevice& file, PanelSettings& settings)
{
    const QByteArray image = file.read(layout::kFileSize);
    settings = decodePanel(image);
    return image.size();
}

bool writePanelFile(const PanelSettings& settings, const QString& folder)
{
    QFile file(QDir(folder).filePath(QString::fromLatin1(layout::kPanelFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray image = encodePanel(settings);
    // A half-written file must not be sent to the instrument.
    return file.write(image) == image.size() && file.flush();
}

} // namespace rz::panel
