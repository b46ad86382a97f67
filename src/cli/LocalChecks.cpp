/*
 * Checks local paths: each function answers a yes/no question about a path. readableFile and
 * nameProblem also give the reason in words.
 */
#include "cli/LocalChecks.h"

#include <QFile>
#include <QFileInfo>

namespace rz::cli
{

bool readableFile(const QString& path, QString* why)
{
    const QFileInfo info(path);
    // A folder is tested first so it gets its own reason rather than a read error.
    if (info.isDir()) {
        *why = QStringLiteral("is a folder, not a file");
        return false;
    }
    // Opened only to prove it can be read; the file closes when f leaves scope.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read: ") + f.errorString();
        return false;
    }
    return true;
}

bool localFileExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a link to nothing, so isSymLink counts that case
    // too.
    return info.exists() || info.isSymLink();
}

bool writableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString nameProblem(const QString& given, const QString& name, setupfiles::SetupNameFault fault)
{
    using setupfiles::SetupNameFault;
    QString why;
    // Any fault other than Empty or TooLong takes the character message.
    if (fault == SetupNameFault::Empty)
        why = QStringLiteral("there is no name");
    else if (fault == SetupNameFault::TooLong)
        why = QStringLiteral("%1 is longer and would be cut").arg(name);
    else
        why = QStringLiteral("%1 holds a blank, a control character, \".\", \"/\" or \"\\\"")
                  .arg(name);
    return QStringLiteral("%1: a setup name is 1 to 8 characters (letters, digits, signs); %2")
        .arg(given, why);
}

} // namespace rz::cli
