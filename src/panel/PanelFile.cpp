#include "panel/PanelFile.h"

#include "panel/PanelFieldList.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace rz::panel
{

using fields::BitField;
using fields::getBits;
using fields::putBits;
using fields::visitFields;

QByteArray encodePanel(const PanelSettings& settings)
{
    QByteArray image(layout::kFileSize, '\0');
    auto* data = reinterpret_cast<uchar*>(image.data());

    std::memcpy(data, settings.tag.constData(),
                std::min<qsizetype>(settings.tag.size(), layout::kTagSize));
    // Masking keeps out-of-range values (e.g. a list position of -1) to the field's width.
    visitFields(settings, [&](int, const char*, BitField f, auto member) {
        putBits(data, f, quint32(member));
    });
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
    visitFields(settings, [&](int, const char*, BitField f, auto& member) {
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
