#include "capture/PictureFiles.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace rz::capture
{

bool createNew(const QString& path)
{
    // O_EXCL: of two programs saving into one folder, exactly one gets it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool moveWhole(const QString& part, const QString& target)
{
    // On one file system the rename replaces the target in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) ==
        0)
        return true;
    QFile from(part);
    QSaveFile to(target);
    bool ok = from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly);
    while (ok && !from.atEnd()) {
        const QByteArray block = from.read(64 * 1024);
        ok = !block.isEmpty() && to.write(block) == block.size();
    }
    ok = ok && to.commit();
    from.close();
    QFile::remove(part);
    return ok;
}

bool writeWhole(const QString& target, const QByteArray& bytes)
{
    QSaveFile to(target);
    return to.open(QIODevice::WriteOnly) && to.write(bytes) == bytes.size() && to.commit();
}

bool canWrite(const QString& path)
{
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.cancelWriting();
    return true;
}

} // namespace rz::capture
