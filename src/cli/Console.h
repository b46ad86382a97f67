#pragma once

#include <QByteArray>
#include <QString>

namespace rz::cli
{

// Exit statuses of kxctl.
enum Status {
    Success = 0,
    InstrumentFailed = 1, // the instrument or the link failed; also "files differ"
    UsageError = 2,       // bad command line, unreadable local file
    LocalFailed = 3,      // a local folder or file (standard output too) cannot be written
};

// Text for a terminal: control characters (C0, DEL, C1) and invisible
// format characters shown as \xNN or \uNNNN, so that bytes from an
// instrument can neither move the cursor, retitle nor clear the terminal.
QString terminalText(const QString& text);

// Standard output for results, standard error for errors, warnings,
// progress and the trace. Errors are one line each, "kxctl: ...". Lines of
// text go out through terminalText; byte blocks (a file, JSON) as they are.
class Console
{
public:
    Console();

    // False once a write to standard output has failed.
    bool out(const QByteArray& bytes);
    bool out(const QString& line) { return out((terminalText(line) + QLatin1Char('\n')).toUtf8()); }
    // Why standard output could not be written; empty while it could.
    QString outError() const { return outError_; }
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
    void errLine(const QString& prefix, const QString& message);

    bool errIsTerminal_ = false;
    bool progressShown_ = false;
    QString outError_;
};

} // namespace rz::cli
