#pragma once

#include "cli/CommandLine.h"
#include "cli/Console.h"

#include <QString>

namespace rz::cli
{

// A folder a backup made: it holds a manifest.
bool isBackupFolder(const QString& path);
// diff with a single backup folder: the other side is the instrument.
bool backupDiffAgainstInstrument(const CommandLine& line);
// diff DIR DIR: two backup folders compared offline.
int diffBackupsCommand(const CommandLine& line, Console& console);
// Prints the files only in one of two backups and, for each file that
// differs, its settings from `a` to `b`. Success when none differ,
// InstrumentFailed when some do, UsageError when a folder is no backup or
// one of its files cannot be read.
int compareBackups(const QString& a, const QString& b, const QString& labelA, const QString& labelB,
                   Console& console);

} // namespace rz::cli
