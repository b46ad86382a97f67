/*
 * Works out drives and folder lists from cleaned absolute paths. drives() merges the mounted
 * volumes with QDir::drives(). driveOf picks the longest drive containing a path. entries() lists
 * the chain from that drive down to the current folder, then the folder's own subfolders one level
 * deeper.
 */
#include "capture/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace rz::capture
{

namespace
{

bool contains(const QString& folder, const QString& path)
{
    if (folder == path) return true;
    // Adding the separator keeps "/data" from containing "/database". A root such as "/" or "C:/"
    // already ends with one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

QStringList FolderList::drives()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        // A file mounted on its own is no drive.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots << volume.rootPath();
    for (const QFileInfo& root : QDir::drives())
        roots << root.absoluteFilePath();
    roots.removeDuplicates();
    roots.sort();
    return roots;
}

QString FolderList::driveOf(const QString& path, const QStringList& drives)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString best;
    for (const QString& d : drives)
        if (contains(QDir::cleanPath(d), clean) && d.size() > best.size()) best = d;
    return best;
}

QList<FolderList::Entry> FolderList::entries(const QString& current, const QString& drive)
{
    const QString root = QDir::cleanPath(drive);
    QString here = QDir::cleanPath(QDir(current).absolutePath());
    // A current folder that lies off the drive falls back to the drive's root.
    if (!contains(root, here)) here = root;

    QList<Entry> out;
    out.append({root, QDir::toNativeSeparators(root), 0, true});
    int depth = 0;
    if (here != root) {
        // Example: root "/mnt/usb" and here "/mnt/usb/a/b" give rest "a/b". That yields entries a
        // at depth 1 and b at depth 2, with b's subfolders at depth 3.
        const QString rest =
            here.mid(root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1);
        QString path = root;
        for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path = path.endsWith(QLatin1Char('/')) ? path + part : path + QLatin1Char('/') + part;
            out.append({path, part, ++depth, true});
        }
    }
    QDir dir(here);
    const QStringList subfolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subfolders)
        out.append({dir.filePath(name), name, depth + 1, false});
    return out;
}

} // namespace rz::capture
