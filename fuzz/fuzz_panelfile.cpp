// The setup-file record: any bytes of any length read as a record, the
// record written reads back as the same record, every bit the program does
// not own comes back as it was, the front-panel window's conversions take
// whatever a file holds, and every named field reads and writes in place.
#include "FuzzSupport.h"
#include "panel/PanelConversions.h"
#include "panel/PanelFields.h"
#include "panel/PanelFile.h"
#include "panel/PanelJson.h"
#include "panel/PanelLists.h"
#include "panel/PanelReadout.h"

#include <QBuffer>
#include <QFile>

#include <cstdlib>
#include <cstring>

using namespace rz::panel;

namespace
{

void check(bool ok, const char* what)
{
    if (ok) return;
    fprintf(stderr, "panel file: %s\n", what);
    abort();
}

// The file as written back: the bits written as zero and the tag bytes after
// its first zero cleared, everything else as read.
QByteArray expectedImage(const QByteArray& input)
{
    QByteArray image = input.left(layout::kFileSize);
    image.append(layout::kFileSize - image.size(), '\0');
    bool zero = false;
    for (int i = 0; i < layout::kTagSize; ++i) {
        zero = zero || image[i] == '\0';
        if (zero) image[i] = '\0';
    }
    image[97] = static_cast<char>(image[97] & ~0x40); // TV slope: the record's, read as 0
    image[133] = static_cast<char>(image[133] & ~0x01);
    image[137] = static_cast<char>(image[137] & ~0x3f);
    return image;
}

void conversions(const PanelSettings& p)
{
    for (int c = 0; c < layout::kChannelCount; ++c) {
        const ChannelSettings& ch = p.channels[c];
        (void)vdivPosition(c, ch.vdiv);
        (void)vdivChoice(c, vdivPosition(c, ch.vdiv), ch.input50);
        (void)probeMark(ch.probe);
        (void)offsetUnit(ch.vdiv);
        const auto scale = vdivScale(ch.vdiv);
        if (!scale) continue;
        const double shown = offsetShown(*scale, ch.offset);
        const qint16 count = offsetCount(*scale, shown);
        check(qAbs(int(count)) <= scale->offsetCountLimit, "offset beyond its limit");
        if (qAbs(int(ch.offset)) <= scale->offsetCountLimit)
            check(count == ch.offset, "offset does not survive the window");
    }
    const int source = p.trigSource;
    if (source < layout::kChannelCount) {
        const ChannelSettings& ch = p.channels[source];
        if (const auto scale = vdivScale(ch.vdiv)) {
            const double offset = offsetShown(*scale, ch.offset);
            const LevelRange limits = levelLimitsMv(*scale, offset);
            const LevelView view = levelView(ch.vdiv, *scale, p.trigLevel, limits);
            const LevelView retyped = levelRetyped(ch.vdiv, *scale, view.value, view.volts);
            (void)levelCount(*scale, retyped.value, retyped.volts);
            (void)levelLimits(*scale, offset, view.volts);
        }
    }
    (void)tdivPosition(p.tdivA, 24);
    (void)tdivPosition(p.tdivB, 25);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStart();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Read as the window reads the fetched file.
    QBuffer device;
    device.setData(input);
    device.open(QIODevice::ReadOnly);
    PanelSettings record;
    const qint64 got = readPanelFile(device, record);
    check(got == qMin<qint64>(input.size(), layout::kFileSize), "read count");

    const QByteArray image = encodePanel(record);
    check(image.size() == layout::kFileSize, "image size");
    check(image == expectedImage(input), "a carried bit changed");
    check(decodePanel(image) == record, "written record reads back different");

    // Through the file the send-back uploads.
    static const QString folder = fuzzFolder();
    check(writePanelFile(record, folder), "cannot write the panel file");
    QFile file(folder + QLatin1String(layout::kPanelFileName));
    check(file.open(QIODevice::ReadOnly), "cannot read the panel file");
    PanelSettings again;
    readPanelFile(file, again);
    check(again == record, "file reads back different");

    conversions(record);

    // Any record the window may hold, values out of range included: written
    // and read again it stays put.
    PanelSettings any = record;
    // A tag is text: it ends at its first zero byte.
    any.tag = input.left(8);
    if (const qsizetype zero = any.tag.indexOf('\0'); zero >= 0) any.tag.truncate(zero);
    if (input.size() >= 8) {
        std::memcpy(&any.trigLevel, input.constData(), sizeof any.trigLevel);
        any.tdivA = static_cast<quint8>(input[4]);
        any.channels[0].vdiv = static_cast<quint8>(input[5]);
        any.channels[1].offset = static_cast<qint16>(input[6] << 8 | quint8(input[7]));
    }
    const QByteArray once = encodePanel(any);
    check(encodePanel(decodePanel(once)) == once, "writing is not stable");

    // Field by field, as the setup-file viewer and kxctl read files.
    const QByteArray fileImage = panelImage(input);
    QByteArray copy = fileImage;
    for (const PanelField& field : panelFields()) {
        const qint64 value = fieldValue(fileImage, field);
        check(value >= field.minimum() && value <= field.maximum(), "field value out of range");
        setFieldValue(copy, field, value);
    }
    check(copy == fileImage, "writing a field's own value changed the file");
    (void)otherBytesDiffering(fileImage, image);
    return 0;
}
