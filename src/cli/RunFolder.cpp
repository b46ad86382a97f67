/*
 * Gives each run its own folder in the scratch area and removes the folders of earlier runs whose
 * process has ended. make calls removeStale only when the area folder exists, then asks the area
 * for a folder named from this process's id and hostTag. removeStale reads each kxctl-* name back
 * into a pid and a host. It skips folders of other machines, of this process and of live
 * processes, symbolic links, and folders with setup files under sort-* or rename-* subfolders.
 * Both sides use hostTag, so the names written and the names matched agree.
 */
#include "cli/RunFolder.h"

#include "link/ScratchArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>

#include <signal.h>

namespace rz::cli
{

QString RunFolder::hostTag()
{
    QString host = QSysInfo::machineHostName();
    // Any character other than an ASCII letter, digit, dot or hyphen becomes an underscore, so "my
    // host/é" gives "my_host__".
    for (QChar& c : host)
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f)
            if (c != QLatin1Char('.') && c != QLatin1Char('-')) c = QLatin1Char('_');
    // An empty host name falls back to localhost, so the folder name always has a host part.
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

bool RunFolder::processExists(qint64 pid)
{
    // A pid of zero or below is never taken as live: kill would address a process group with it.
    if (pid <= 0) return false;
    // EPERM: it exists, it is someone else's.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool RunFolder::holdsOnlyCopies(const QString& folder)
{
    const QDir dir(folder);
    // Only subfolders named sort-* or rename-* are searched, hidden ones included.
    for (const QString& sub : dir.entryList({QStringLiteral("sort-*"), QStringLiteral("rename-*")},
                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QDirIterator it(dir.filePath(sub), {QStringLiteral("*.set")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        // One .set file at any depth beneath them is enough to keep the whole folder.
        if (it.hasNext()) return true;
    }
    return false;
}

void RunFolder::removeStale(const QString& areaFolder)
{
    static const QRegularExpression pattern(
        QStringLiteral("^kxctl-([0-9]{1,10})@(.+)-[A-Za-z0-9]{6}$"));
    const QDir area(areaFolder);
    const QString host = hostTag();
    for (const QString& name :
         area.entryList({QStringLiteral("kxctl-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = pattern.match(name);
        // A pid from another machine says nothing about processes here, so its folders are left
        // alone.
        if (!m.hasMatch() || m.captured(2) != host) continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid == QCoreApplication::applicationPid() || processExists(pid)) continue;
        const QString path = area.filePath(name);
        // A link would lead the removal elsewhere.
        if (QFileInfo(path).isSymLink() || holdsOnlyCopies(path)) continue;
        QDir(path).removeRecursively();
    }
}

QString RunFolder::make(const link::ScratchArea& area)
{
    if (!area.folder().isEmpty() && QFileInfo(area.folder()).isDir()) removeStale(area.folder());
    return area.makeOperationFolder(
        QStringLiteral("kxctl-%1@%2").arg(QCoreApplication::applicationPid()).arg(hostTag()));
}

} // namespace rz::cli
