#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A copy of kxctl of the calling suite's own. kxctl keeps its run folders in
// the scratch area beside the program, so a suite that runs the build's kxctl
// while another counts the folders there would show up in that count.
inline QString privateKxctl()
{
    static QTemporaryDir dir;
    static const QString copy = [] {
        const QString path = dir.filePath(QStringLiteral("kxctl"));
        if (!QFile::copy(QStringLiteral(KXCTL_PATH), path)) return QString();
        QFile::setPermissions(path, QFile::permissions(QStringLiteral(KXCTL_PATH)));
        return path;
    }();
    return copy;
}
