#pragma once

#include "panel/PanelLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The named fields of the panel file one by one, read from and written into
// the 204-byte image itself. Unlike the record, this leaves every other bit
// of the image as it is, so a file can be shown, compared and edited field
// by field without losing what the program does not know.
namespace rz::panel
{

struct PanelField {
    QString name;   // as in the record: "channels[0].vdiv", "trigLevel"
    QString member; // the member alone: "vdiv", "trigLevel"
    int channel;    // 0-3 for a channel block, -1 for the global area
    layout::BitField bits;
    bool isSigned;

    qint64 minimum() const;
    qint64 maximum() const;
};

// Every named field except the tag, in record order: the four channel
// blocks, then the global area.
const QList<PanelField>& panelFields();
// The field of that name; null when there is none.
const PanelField* findPanelField(const QString& name);

// The image as the program reads a file: cut or zero-filled to 204 bytes.
QByteArray panelImage(const QByteArray& fileBytes);

qint64 fieldValue(const QByteArray& image, const PanelField& field);
// The value must lie within the field's range.
void setFieldValue(QByteArray& image, const PanelField& field, qint64 value);

// The tag: bytes 0-3 up to the first zero byte.
QByteArray tagOf(const QByteArray& image);
// Writes the tag (at most 4 bytes, no zero byte) and, when shorter, the zero
// that ends it; bytes after that zero stay as they are.
void setTag(QByteArray& image, const QByteArray& tag);

// Offsets of the bytes in which two images differ outside the named fields
// and the tag.
QList<int> otherBytesDiffering(const QByteArray& a, const QByteArray& b);

} // namespace rz::panel
