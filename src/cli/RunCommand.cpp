// kxctl's identify, run (a script) and panel commands.
#include "cli/CommandTable.h"
#include "cli/InstrumentDriver.h"
#include "cli/LocalChecks.h"
#include "cli/OfflineCommands.h"
#include "core/Core.h"
#include "link/Identity.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/Transfer.h"

#include <QFile>
#include <QFileInfo>

namespace rz::cli
{

namespace
{
constexpr int kSetupFileSize = setupfiles::Transfer::setupFileSize;
constexpr int kScriptSilenceMs = 30000; // beyond a step's time-out (Timer2)
} // namespace

int identifyCommand(InstrumentDriver& d)
{
    int status = Success;
    if (!d.args().isEmpty())
        return d.console().fail(UsageError, QStringLiteral("identify takes no arguments"));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectInstrument())) return status;
    d.closeLink();
    // The rule the search applies: whatever else answers on the port is no
    // instrument.
    if (!link::Identity::looksLikeIdentification(d.identityReply()))
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("%1 answers on port %2, but not with an "
                                               "identification: not identified")
                                    .arg(d.address())
                                    .arg(link::Session::port));
    const link::Connection& c = d.core().connection();
    d.console().out(QStringLiteral("model: ") + c.model().trimmed());
    d.console().out(QStringLiteral("serial: ") + c.serialNo().trimmed());
    d.console().out(QStringLiteral("firmware: ") + c.version().trimmed());
    return Success;
}

int runCommand(InstrumentDriver& d)
{
    int status = Success;
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("run wants one script"));
    const QString script = d.args()[0];
    QString why;
    if (!readableFile(script, &why))
        return d.console().fail(UsageError, QStringLiteral("%1: %2").arg(script, why));
    // A script may connect by itself; an address given connects before it.
    if (!d.takeAddress(false, &status)) return status;
    if (!d.address().isEmpty()) {
        if ((status = d.connectInstrument())) return status;
    } else if (!d.prepare()) {
        return d.scratchFailure();
    }
    autorun::StepRunner& runner = d.core().runner();
    QObject scope;
    QObject::connect(&runner, &autorun::StepRunner::logAppended, &scope,
                     [&d](const QString& line) { d.console().out(line); });
    // Each line has the silence and the deadline to itself.
    QObject::connect(&runner, &autorun::StepRunner::lineStarted, &scope, [&d] { d.rearmWait(); });
    // Nobody is there to answer: a question stops the script.
    d.op().yesNoAnswer = true;
    d.op().onShown = [&d](const QString& text) {
        d.console().note(text + QStringLiteral(" (answered yes)"));
    };
    // A run ends by itself (at its end, or stopped by a question, its step
    // time-out or the link); the link failing is the script's business.
    d.forgetLinkFailures();
    const QString path = QFileInfo(script).absoluteFilePath();
    const auto result = d.await(
        &runner, &autorun::StepRunner::finished, [&] { runner.runScript(path); },
        InstrumentDriver::Wait().silence(kScriptSilenceMs).linkFailureIsTheOperations());
    const int at = runner.lineNumber();
    if (!d.overrun().isEmpty())
        return d.failAfterConnect(InstrumentFailed,
                                  d.overrun() + QStringLiteral(" at line %1").arg(at));
    if (!result) {
        // Bytes that keep coming keep a line going only up to its deadline.
        runner.ToolStopClick();
        return d.failAfterConnect(
            InstrumentFailed, d.silent()
                                  ? QStringLiteral("the script made no progress at line %1").arg(at)
                                  : QStringLiteral("line %1 of the script did not end within %2 s")
                                        .arg(at)
                                        .arg(double(d.deadlineMs()) / 1000.0));
    }
    d.closeLink();
    // A CONNECT line whose connection failed outright.
    if (d.connectFailed())
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("the script stopped at line %1: cannot connect to %2: %3")
                .arg(at)
                .arg(d.core().connection().address(),
                     InstrumentDriver::socketErrorText(d.socketError())));
    if (!result->ok())
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("the script stopped at line %1").arg(at));
    return Success;
}

int panelCommand(InstrumentDriver& d)
{
    int status = Success;
    if (!d.args().isEmpty())
        return d.console().fail(UsageError, QStringLiteral("panel takes no arguments"));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectForPanel())) return status;
    panel::PanelExchange& exchange = d.core().panelExchange();
    bool fetched = false;
    QObject scope;
    QObject::connect(&exchange, &panel::PanelExchange::showPanelWindow, &scope,
                     [&] { fetched = true; });
    // A question inside the fetch (the file not found) stops it.
    d.op().yesNoAnswer = true;
    const auto result =
        d.await(&exchange, &panel::PanelExchange::finished, [&] { exchange.fetchPanel(); });
    if (result && result->outcome == link::OperationResult::Outcome::Refused)
        return d.failAfterConnect(InstrumentFailed, QStringLiteral("the panel fetch was refused"));
    if (!result) return d.linkFailure(QStringLiteral("fetching the panel settings"));
    d.closeLink();
    QFile work(exchange.panelWorkFile());
    const QByteArray bytes = work.open(QIODevice::ReadOnly) ? work.readAll() : QByteArray();
    work.close();
    exchange.windowClosed();
    if (!fetched || bytes.size() != kSetupFileSize)
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("the instrument did not send its panel settings%1")
                .arg(d.op().shown.isEmpty()
                         ? QString()
                         : QStringLiteral(" (") + d.op().shown.last() + QLatin1Char(')')));
    printPanel(bytes, d.line().json, d.console());
    return Success;
}

} // namespace rz::cli
