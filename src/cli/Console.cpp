#include "cli/Console.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace rz::cli
{

QString terminalText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 ||
                             QChar::category(c) == QChar::Other_Format;
        if (!control)
            shown += QString::fromUcs4(&c, 1);
        else if (c < 0x100)
            shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return shown;
}

Console::Console() : errIsTerminal_(isatty(fileno(stderr)) == 1) {}

bool Console::out(const QByteArray& bytes)
{
    // A full disk, a closed pipe or a closed descriptor shows in the write
    // or at the latest in the flush; the first reason is the one told.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    const bool ok = written == size_t(bytes.size()) && std::fflush(stdout) == 0;
    if (!ok && outError_.isEmpty())
        outError_ =
            errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("write error");
    return ok && outError_.isEmpty();
}

void Console::err(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void Console::errLine(const QString& prefix, const QString& message)
{
    endProgress();
    // One line, whatever the message carries.
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err((prefix + terminalText(line) + QLatin1Char('\n')).toUtf8());
}

int Console::fail(int status, const QString& message)
{
    errLine(QStringLiteral("kxctl: "), message);
    return status;
}

void Console::warn(const QString& message)
{
    errLine(QStringLiteral("kxctl: warning: "), message);
}

void Console::note(const QString& message)
{
    errLine(QStringLiteral("kxctl: "), message);
}

void Console::trace(const QString& line)
{
    errLine(QString(), line);
}

void Console::progress(const QString& text)
{
    if (!errIsTerminal_) return;
    // Back to the start of the line, the text, then clear what is left.
    err(("\r" + terminalText(text) + "\x1b[K").toUtf8());
    progressShown_ = true;
}

void Console::endProgress()
{
    if (!progressShown_) return;
    progressShown_ = false;
    err("\n");
}

} // namespace rz::cli
