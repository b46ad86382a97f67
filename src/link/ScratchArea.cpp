/*
 * Keeps the absolute path of the program's scratch folder and hands out file paths and unique
 * per-operation subfolders inside it, creating the folder when needed.
 */
#include "link/ScratchArea.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace rz::link
{

void ScratchArea::setFolder(const QString& folder)
{
    folder_ = QDir(folder).absolutePath();
    if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

bool ScratchArea::ensure() const
{
    return !folder_.isEmpty() && QDir().mkpath(folder_);
}

QString ScratchArea::file(const QString& name) const
{
    return ensure() ? folder_ + name : QString();
}

QString ScratchArea::makeOperationFolder(const QString& tag) const
{
    if (!ensure()) return {};
    QTemporaryDir dir(folder_ + tag + QStringLiteral("-XXXXXX"));
    if (!dir.isValid()) return {};
    // The folder is kept after the QTemporaryDir object goes out of scope; removeOperationFiles
    // clears it later.
    dir.setAutoRemove(false);
    return dir.path() + QLatin1Char('/');
}

void ScratchArea::removeOperationFiles(const QString& operationFolder, const QStringList& files)
{
    for (const QString& f : files)
        QFile::remove(f);
    // rmdir fails on a folder that still holds anything, so unlisted files keep it in place.
    if (!operationFolder.isEmpty()) QDir().rmdir(operationFolder);
}

} // namespace rz::link
