/*
 * Derives the list of named fields once, from the field visitor run over a default record, and
 * reads and writes those bit places directly in a file image. panelImage sizes the bytes first, so
 * the getters and setters can index any field. tagOf and setTag handle the leading tag, and
 * otherBytesDiffering masks out both the tag and the named fields to compare only the bits no
 * field names.
 */
#include "panel/PanelFields.h"

#include "panel/PanelFieldList.h"
#include "panel/PanelSettings.h"

#include <type_traits>

namespace rz::panel
{

qint64 PanelField::minimum() const
{
    // Two's-complement range by width: a signed 16-bit field spans -32768 to 32767, an unsigned
    // 4-bit one 0 to 15.
    return isSigned ? -(qint64(1) << (bits.width - 1)) : 0;
}

qint64 PanelField::maximum() const
{
    return isSigned ? (qint64(1) << (bits.width - 1)) - 1 : (qint64(1) << bits.width) - 1;
}

const QList<PanelField>& panelFields()
{
    // Built on the first call and kept; the visitor needs a record only for its members' types.
    static const QList<PanelField> list = [] {
        QList<PanelField> out;
        PanelSettings record;
        fields::visitFields(
            record, [&](int channel, const char* name, layout::BitField bits, auto& member) {
                if (!name) return;
                using Member = std::remove_reference_t<decltype(member)>;
                const QString m = QString::fromLatin1(name);
                const QString full =
                    channel < 0 ? m : QStringLiteral("channels[%1].%2").arg(channel).arg(m);
                // Signedness comes from the member's type, which fixes how fieldValue reads the
                // top bit.
                out.append({full, m, channel, bits, std::is_signed_v<Member>});
            });
        return out;
    }();
    return list;
}

const PanelField* findPanelField(const QString& name)
{
    for (const PanelField& f : panelFields())
        if (f.name == name) return &f;
    return nullptr;
}

QByteArray panelImage(const QByteArray& fileBytes)
{
    QByteArray image = fileBytes.left(layout::kFileSize);
    // With kFileSize 204, a 100-byte file gets 104 zero bytes appended; a longer file was already
    // cut above.
    image.append(layout::kFileSize - image.size(), '\0');
    return image;
}

qint64 fieldValue(const QByteArray& image, const PanelField& field)
{
    const quint32 bits =
        fields::getBits(reinterpret_cast<const uchar*>(image.constData()), field.bits);
    qint64 value = bits;
    // The top bit of a signed field is its sign.
    if (field.isSigned && (bits >> (field.bits.width - 1)) & 1u)
        value -= qint64(1) << field.bits.width;
    return value;
}

void setFieldValue(QByteArray& image, const PanelField& field, qint64 value)
{
    Q_ASSERT(value >= field.minimum() && value <= field.maximum());
    // The cast keeps two's complement, and putBits writes only the low width bits: -1 in a 16-bit
    // field goes in as 0xFFFF.
    fields::putBits(reinterpret_cast<uchar*>(image.data()), field.bits, quint32(value));
}

QByteArray tagOf(const QByteArray& image)
{
    const QByteArray head = image.left(layout::kTagSize);
    const qsizetype zero = head.indexOf('\0');
    // Without a zero byte, the tag is all kTagSize bytes.
    return zero < 0 ? head : head.left(zero);
}

void setTag(QByteArray& image, const QByteArray& tag)
{
    Q_ASSERT(tag.size() <= layout::kTagSize && !tag.contains('\0'));
    image.replace(0, tag.size(), tag);
    if (tag.size() < layout::kTagSize) image[tag.size()] = '\0';
}

QList<int> otherBytesDiffering(const QByteArray& a, const QByteArray& b)
{
    // Blank out what the named fields and the tag hold; what differs then
    // lies in bits no field names.
    const auto masked = [](QByteArray image) {
        image = panelImage(image);
        const QByteArray tag = tagOf(image);
        image.replace(0, tag.size(), QByteArray(tag.size(), '\0'));
        if (tag.size() < layout::kTagSize) image[tag.size()] = '\0';
        for (const PanelField& f : panelFields())
            fields::putBits(reinterpret_cast<uchar*>(image.data()), f.bits, 0);
        return image;
    };
    const QByteArray ma = masked(a);
    const QByteArray mb = masked(b);
    QList<int> out;
    for (int i = 0; i < layout::kFileSize; ++i)
        if (ma[i] != mb[i]) out.append(i);
    return out;
}

} // namespace rz::panel
