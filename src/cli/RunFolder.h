#pragma once

#include <QString>

namespace rz::link
{
class ScratchArea;
}

namespace rz::cli
{

// A run's own folder in the scratch area, "kxctl-PID@HOST-XXXXXX": the
// process and the machine in its name tell a later run whether its owner
// still exists.
class RunFolder
{
public:
    // Makes this run's folder in the area, after removing those of runs on
    // this machine that no longer exist; with a trailing separator, empty
    // when it cannot be made.
    static QString make(const link::ScratchArea& area);
    // Removes the folders of runs on this machine that no longer exist,
    // except those holding only copies. Nothing else in the area is
    // touched: the window's files, other runs' folders, links.
    static void removeStale(const QString& areaFolder);
    // Setup files an unfinished sort or rename left there: the instrument
    // may no longer have them, so the folder is kept.
    static bool holdsOnlyCopies(const QString& folder);
    static bool processExists(qint64 pid);
    // This machine's name as it goes into the folder name.
    static QString hostTag();
};

} // namespace rz::cli
