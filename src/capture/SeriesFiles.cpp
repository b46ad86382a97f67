/*
 * Works out the paths of numbered pictures in a series and finds runs of free numbers by checking
 * the disk. A free name is then claimed by creating its file, and a kept series is summed up as
 * one line. convertToPng turns a finished bitmap part into its PNG target.
 */
#include "capture/SeriesFiles.h"

#include "capture/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz::capture
{

QString numberedPicturePath(const QString& folder, qint64 number, const QString& suffix,
                            const QString& pattern, const PictureNameFields& fields)
{
    QString path = folder.isEmpty() ? QDir::currentPath() : folder;
    // Adds the separator once, so a folder given with or without a trailing slash gives the same
    // path.
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path + PictureNamePattern::render(pattern, number, fields) + suffix;
}

int freeNumberBase(const QString& folder, int pageCount, const QString& suffix,
                   const QString& pattern, const PictureNameFields& fields)
{
    int base = 0;
    // Restarts past each taken file. Example, pageCount 3 with 0 and 2 taken: 0 is taken, so base
    // 1; 1 is free and 2 is taken, so base 1 + 1 + 1 = 3; 3, 4 and 5 are free, giving 3.
    for (int i = 0; i < pageCount;) {
        if (QFileInfo::exists(numberedPicturePath(folder, base + i, suffix, pattern, fields))) {
            base += i + 1;
            i = 0;
        } else {
            ++i;
        }
    }
    return base;
}

qint64 numbersUntilFreeRun(const QString& folder, qint64 start, int pageCount,
                           const QString& suffix, const QString& pattern,
                           const PictureNameFields& fields)
{
    qint64 k = 0;
    int run = 0;
    // Example, pageCount 2 from 0 with only 1 taken: 0 free (run 1), 1 taken (run 0), 2 and 3
    // free, so k ends at 4.
    while (run < pageCount) {
        if (QFileInfo::exists(numberedPicturePath(folder, start + k, suffix, pattern, fields)))
            run = 0;
        else
            ++run;
        ++k;
    }
    return k;
}

QStringList existingPictures(qint64 start, int pages, const std::function<QString(qint64)>& nameFor)
{
    QStringList existing;
    for (int i = 0; i < pages; ++i)
        if (QFileInfo::exists(nameFor(start + i))) existing << nameFor(start + i);
    return existing;
}

QString reserveFreeName(qint64* number, const std::function<QString(qint64)>& nameFor)
{
    for (QString name = nameFor(*number);; name = nameFor(++*number)) {
        if (createNew(name)) return name;
        const QFileInfo taken(name);
        // A create that failed on a name not there, not even as a dangling link, was not a taken
        // name, so the search stops instead of counting on forever.
        if (!taken.exists() && !taken.isSymLink()) return {}; // the folder refuses
    }
}

QString keptPicturesText(const QStringList& saved)
{
    if (saved.isEmpty()) return {};
    QStringList names;
    for (const QString& path : saved)
        names << QFileInfo(path).fileName();
    return QDir::toNativeSeparators(QFileInfo(saved[0]).path()) + QStringLiteral(": ") +
           names.join(QStringLiteral(", "));
}

bool convertToPng(const QString& part, const QString& target,
                  const std::function<QByteArray(const QByteArray&)>& encode,
                  const std::function<QByteArray(const QByteArray&)>& describe)
{
    QFile from(part);
    const QByteArray bitmap = from.open(QIODevice::ReadOnly) ? from.readAll() : QByteArray();
    from.close();
    // The part is removed before encoding, so it is gone even when the conversion fails.
    QFile::remove(part);
    const QByteArray png = bitmap.isEmpty() || !encode ? QByteArray() : describe(encode(bitmap));
    // Written whole beside the target and then put in its place, like a bitmap.
    return !png.isEmpty() && writeWhole(target, png);
}

} // namespace rz::capture
