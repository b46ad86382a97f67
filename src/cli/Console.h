#pragma once

#include <QByteArray>
#include <QString>

namespace rz::cli
{

// Exit statuses of kxctl.
enum Status {
    Success = 0,
    InstrumentFailed = 1, // the instrument or the link failed; also "files differ"
    UsageError = 2,       // bad command line, unreadable or unwritable local file
};

// Standard output for results, standard error for errors, warnings,
// progress and the trace. Errors are one line each, "kxctl: ...".
class Console
{
public:
    Console();

    void out(const QByteArray& bytes);
    void out(const QString& line) { out((line + QLatin1Char('\n')).toUtf8()); }
    // Prints the error and returns its status, so that a command can end
    // with `return console.fail(...)`.
    int fail(int status, const QString& message);
    void warn(const QString& message);
    // "kxctl: ..." on standard error, neither an error nor a warning.
    void note(const QString& message);
    // A line of the link trace.
    void trace(const QString& line);
    // Progress shows only on a terminal; each call replaces the line
    // before, endProgress finishes it.
    void progress(const QString& text);
    void endProgress();
    bool errIsTerminal() const { return errIsTerminal_; }

private:
    void err(const QByteArray& bytes);

    bool errIsTerminal_ = false;
    bool progressShown_ = false;
};

} // namespace rz::cli
