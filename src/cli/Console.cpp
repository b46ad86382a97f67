#include "cli/Console.h"

#include <cstdio>

#include <unistd.h>

namespace rz::cli
{

Console::Console() : errIsTerminal_(isatty(fileno(stderr)) == 1) {}

void Console::out(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void Console::err(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int Console::fail(int status, const QString& message)
{
    endProgress();
    // One line, whatever the message carries.
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err((QStringLiteral("kxctl: ") + line + QLatin1Char('\n')).toUtf8());
    return status;
}

void Console::warn(const QString& message)
{
    endProgress();
    err((QStringLiteral("kxctl: warning: ") + message + QLatin1Char('\n')).toUtf8());
}

void Console::note(const QString& message)
{
    endProgress();
    err((QStringLiteral("kxctl: ") + message + QLatin1Char('\n')).toUtf8());
}

void Console::trace(const QString& line)
{
    endProgress();
    err((line + QLatin1Char('\n')).toUtf8());
}

void Console::progress(const QString& text)
{
    if (!errIsTerminal_) return;
    // Back to the start of the line, the text, then clear what is left.
    err(("\r" + text + "\x1b[K").toUtf8());
    progressShown_ = true;
}

void Console::endProgress()
{
    if (!progressShown_) return;
    progressShown_ = false;
    err("\n");
}

} // namespace rz::cli
