#pragma once

#include <QByteArray>

namespace rz::capture
{

// The same picture as PNG: every pixel, and a palette picture's colours as
// its palette. Empty when the bytes are no bitmap the decoder reads.
QByteArray pngFromBitmap(const QByteArray& bitmap);

} // namespace rz::capture
