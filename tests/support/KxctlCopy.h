#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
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

struct KxctlRun {
    int status = -1; // -1: it did not end within a minute, or crashed
    QByteArray out;
    QByteArray err;
};

// The private kxctl on the instrument at `address`, run in `folder`.
inline KxctlRun runPrivateKxctl(const QString& address, const QString& folder,
                                const QStringList& args)
{
    QProcess p;
    p.setProgram(privateKxctl());
    p.setArguments(QStringList{QStringLiteral("--address"), address} + args);
    p.setWorkingDirectory(folder);
    p.start();
    KxctlRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Whether only the identification and listings reached the instrument.
inline bool onlyLooked(const QList<QByteArray>& commands)
{
    for (const QByteArray& c : commands)
        if (c != "*IDN?" && !c.endsWith("LST?")) return false;
    return true;
}
