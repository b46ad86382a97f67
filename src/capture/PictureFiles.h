#pragma once

#include <QByteArray>
#include <QString>

namespace rz::capture
{

// How a picture reaches its file: only ever whole, and a numbered name is
// taken only when no file has it.

// Creates an empty file under `path`, only when nothing (not even a link)
// is there yet; false when the name is taken or the folder refuses.
bool createNew(const QString& path);
// Puts the whole file `part` in the place of `target` in one step; `part`
// is gone afterwards, whether or not that worked.
bool moveWhole(const QString& part, const QString& target);
// Writes `bytes` beside `target` and puts them in its place in one step.
bool writeWhole(const QString& target, const QByteArray& bytes);
// Whether a file could be written under this name, without touching it.
bool canWrite(const QString& path);

} // namespace rz::capture
