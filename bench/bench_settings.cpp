// Reading and writing back settings files of growing size, each with the
// script history full (AutoNum=1000): ms for the start-up's read and for
// the close-down's write. The time should grow with the file, not with its
// square. Prints figures; asserts nothing.

#include "core/FormSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rezarudo.INI"));
    std::printf("%10s %10s %12s %12s\n", "lines", "kB", "read ms", "write ms");
    for (const int lines : {1000, 10000, 100000}) {
        QByteArray text = "[Other]\r\n";
        for (int i = 0; i < lines; ++i)
            text += "Key" + QByteArray::number(i) + "=some value of the user's\r\n";
        text += "[Form]\r\nAutoNum=1000\r\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            return 1;
        file.close();

        QElapsedTimer t;
        t.start();
        const rz::core::FormSettings settings = rz::core::FormSettings::load(path);
        const double readMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        if (!settings.save(path)) return 1;
        const double writeMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("%10d %10lld %12.1f %12.1f\n", lines,
                    static_cast<long long>(text.size() / 1024), readMs, writeMs);
        std::fflush(stdout);
    }
    return 0;
}
