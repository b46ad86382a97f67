#include "FuzzSupport.h"

#include "link/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Files the program replaces whole are forced to the disk before the rename;
// a fuzz target's files need not survive a power cut, and waiting for the
// disk at every input would leave little time for the inputs.
extern "C" int fdatasync(int)
{
    return 0;
}

namespace
{
void quiet(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(text));
        abort();
    }
}
} // namespace

void fuzzStart()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // The plain event loop is quicker than glib's and behaves the same here.
    qputenv("QT_NO_GLIB", "1");
    qInstallMessageHandler(quiet);
    // The pauses between the pieces of a command give a real instrument
    // time to take them in; here they would only slow every input down.
    rz::link::Session::pauseFactor = 0;
    new QCoreApplication(argc, argv);
}

QString fuzzFolder()
{
    // In memory where the system offers it: a disk makes every file
    // replaced wait for it.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                 ? QStringLiteral("/dev/shm/rezarudo-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/rezarudo-fuzz-XXXXXX"));
    return dir.path() + QLatin1Char('/');
}

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
