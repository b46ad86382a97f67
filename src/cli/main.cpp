// kxctl: the KX oscilloscope from the command line, and setup files read,
// compared and written offline. Built on the core library alone.

#include "cli/BackupCommands.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/DiscoverCommand.h"
#include "cli/InstrumentDriver.h"
#include "cli/Interrupts.h"
#include "cli/OfflineCommands.h"
#include "cli/Usage.h"

#include <QCoreApplication>

using namespace rz::cli;

namespace
{

int runCommand(const CommandLine& line, Console& console)
{
    if (line.help) {
        const QString text = commandUsage(line.command);
        if (!line.command.isEmpty() && text.isEmpty())
            return console.fail(UsageError, QStringLiteral("unknown command %1").arg(line.command));
        console.out((text.isEmpty() ? usage() : text).toUtf8());
        return Success;
    }
    // An option that is wrong before the command word stops the reading
    // there; what was wrong is the news, not the missing command.
    if (line.command.isEmpty() && !line.error.isEmpty())
        return console.fail(UsageError, line.error);
    if (line.command.isEmpty())
        return console.fail(UsageError, QStringLiteral("no command; kxctl --help lists them"));
    if (!commandNames().contains(line.command))
        return console.fail(
            UsageError,
            QStringLiteral("unknown command %1; kxctl --help lists them").arg(line.command));
    if (!line.error.isEmpty()) return console.fail(UsageError, line.error);

    if (line.command == QLatin1String("decode")) return decodeCommand(line, console);
    if (line.command == QLatin1String("diff") && !backupDiffAgainstInstrument(line))
        return isBackupFolder(line.args.value(0)) ? diffBackupsCommand(line, console)
                                                  : diffCommand(line, console);
    if (line.command == QLatin1String("encode")) return encodeCommand(line, console);
    if (line.command == QLatin1String("discover")) return discoverCommand(line, console);
    int status = Success;
    {
        InstrumentDriver driver(line, console);
        status = driver.run();
    }
    // A signal that came while the command ended is honoured now that its
    // scratch folder is gone.
    Interrupts::endIfPending();
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kxctl"));
    Console console;

    const int status = runCommand(CommandLine::parse(app.arguments().mid(1)), console);
    // Output that never arrived is no success.
    if (!console.outError().isEmpty() && status == Success)
        return console.fail(
            LocalFailed,
            QStringLiteral("cannot write to standard output: %1").arg(console.outError()));
    return status;
}
