#include "setupfiles/BackupContents.h"

#include "setupfiles/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz::setupfiles
{

BackupContents::Entry BackupContents::check(const QString& folder, const BackupFile& f)
{
    const QDir dir(folder);
    BackupContents::Entry e;
    e.file = f;
    const QString path = dir.filePath(f.file);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        e.state = BackupContents::State::Missing;
        return e;
    }
    QFile file(path);
    // Only a plain file (a pipe or a device would hold the window in its
    // read), and one that a link does not take out of the folder.
    const bool inside = info.canonicalFilePath().startsWith(dir.canonicalPath() + QLatin1Char('/'));
    if (!info.isFile() || !inside || !file.open(QIODevice::ReadOnly)) {
        e.state = BackupContents::State::Unreadable;
        return e;
    }
    // No setup file is longer than a block; one byte more shows a longer one.
    e.bytes = file.read(Transfer::maxBlockLength + 1);
    e.state = e.bytes.size() == f.size && sha256Hex(e.bytes) == f.sha256
                  ? BackupContents::State::Intact
                  : BackupContents::State::Changed;
    return e;
}

bool BackupContents::read(const QString& folder, BackupContents* out, QString* error)
{
    BackupContents c;
    if (!BackupManifest::read(folder, &c.manifest, error)) return false;
    c.folder = folder;
    for (const BackupFile& f : std::as_const(c.manifest.files))
        c.entries << check(folder, f);
    if (c.manifest.hasPanel()) c.entries << check(folder, c.manifest.panel);
    *out = c;
    return true;
}

} // namespace rz::setupfiles
