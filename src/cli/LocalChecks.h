#pragma once

#include "setupfiles/SetupFileNames.h"

#include <QString>

namespace rz::cli
{

// Whether a local file can be read whole, with the reason when not.
bool readableFile(const QString& path, QString* why);
// Anything at the path, a link that leads nowhere included.
bool localFileExists(const QString& path);
bool writableFolder(const QString& path);
// Why `given` (a name, or a file whose name is taken) is no name a setup
// file may be sent under: the core's rule, in words.
QString nameProblem(const QString& given, const QString& name, setupfiles::SetupNameFault fault);

} // namespace rz::cli
