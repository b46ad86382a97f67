#include "capture/PngFromBitmap.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace rz::capture
{

QByteArray pngFromBitmap(const QByteArray& bitmap)
{
    const QImage image = QImage::fromData(bitmap, "BMP");
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An 8-bit picture stays an 8-bit palette picture: nothing is lost.
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return png;
}

} // namespace rz::capture
