#pragma once

#include "capture/PictureNamePattern.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace rz::capture
{

// The files of a capture series on disk: where each numbered picture goes,
// which numbers are free, and what a series that ended early kept.

// Full path of a numbered picture: `pattern` rendered with `number` and
// `fields`, then `suffix`; no folder means the current one.
QString numberedPicturePath(const QString& folder, qint64 number, const QString& suffix,
                            const QString& pattern, const PictureNameFields& fields);
// Lowest n >= 0 whose pictures n ... n + pageCount - 1 are all absent.
int freeNumberBase(const QString& folder, int pageCount, const QString& suffix,
                   const QString& pattern, const PictureNameFields& fields);
// Numbers examined from `start` until `pageCount` free ones in a row were
// found; more than pageCount means a file would be overwritten.
qint64 numbersUntilFreeRun(const QString& folder, qint64 start, int pageCount,
                           const QString& suffix, const QString& pattern,
                           const PictureNameFields& fields);
// The pictures `nameFor(start)` ... `nameFor(start + pages - 1)` there are.
QStringList existingPictures(qint64 start, int pages,
                             const std::function<QString(qint64)>& nameFor);
// Creates an empty file under the first of `nameFor(number)`,
// `nameFor(number + 1)`, ... that nothing has yet, leaving `number` at it:
// that name is then ours. Empty when the folder refuses.
QString reserveFreeName(qint64* number, const std::function<QString(qint64)>& nameFor);
// "folder: D0.bmp, D1.bmp" for the pictures a series saved; empty for none.
QString keptPicturesText(const QStringList& saved);
// The whole bitmap in `part` becomes the PNG `target` (through `encode`,
// then `describe` adds its text), written whole; `part` is gone afterwards.
bool convertToPng(const QString& part, const QString& target,
                  const std::function<QByteArray(const QByteArray&)>& encode,
                  const std::function<QByteArray(const QByteArray&)>& describe);

} // namespace rz::capture
