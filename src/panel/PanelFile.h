#pragma once

#include "panel/PanelSettings.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace rz::panel
{

// Packs the record into the 204-byte panel file image.
QByteArray encodePanel(const PanelSettings& settings);

// Unpacks a panel file image. Missing bytes of a short image read as zero,
// bytes beyond 204 are ignored.
PanelSettings decodePanel(const QByteArray& image);

// Reads 204 bytes from an open device into `settings` and returns how many
// the device delivered; a short file leaves the rest of the record zero.
qint64 readPanelFile(QIODevice& file, PanelSettings& settings);

// Writes PANELSET.set into `folder`, creating or truncating it. Returns false
// when the file cannot be created or not all of it could be written.
bool writePanelFile(const PanelSettings& settings, const QString& folder);

} // namespace rz::panel
