// kxctl's picture commands: capture, and put-setup (the panel record a
// picture keeps, sent back).
#include "cli/CommandTable.h"
#include "cli/InstrumentDriver.h"
#include "cli/LocalChecks.h"
#include "cli/OfflineCommands.h"
#include "core/Core.h"
#include "setupfiles/SetupFileNames.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QImage>

namespace rz::cli
{

namespace
{
} // namespace

int captureCommand(InstrumentDriver& d)
{
    int status = Success;
    if (!d.args().isEmpty())
        return d.console().fail(UsageError, QStringLiteral("capture takes no arguments"));
    const QString folder =
        QDir::cleanPath(d.line().output.isEmpty() ? QStringLiteral(".") : d.line().output);
    if (!writableFolder(folder))
        return d.console().fail(LocalFailed,
                                QStringLiteral("%1: not a folder that can be written").arg(folder));
    const bool png = d.line().format == QLatin1String("png");
    const int count = d.line().count;
    if (d.line().withSetup && !png)
        return d.console().fail(UsageError,
                                QStringLiteral("--with-setup keeps the setup in PNG pictures; give "
                                               "--format png"));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectInstrument())) return status;
    if (d.line().withSetup && (status = d.refuseOlderCommandSet(
                                   QStringLiteral("has no panel exchange for --with-setup"))))
        return status;

    // The capture page: saving, automatic numbering, "連続" for a series.
    capture::CaptureControls& c = d.core().captureControls();
    c.setSaveChecked(true);
    c.setManualNumbering(false);
    c.setAutoChecked(count > 1);
    c.setPageNum(count);
    // The series names and writes the pictures itself, the way the window
    // saves them: each under a number no file had, beside the window's or
    // another run's pictures in the same folder.
    c.setPictureFormat(png ? capture::CaptureControls::PictureFormat::Png
                           : capture::CaptureControls::PictureFormat::Bmp);
    c.setFolder(folder);
    if (!d.line().namePattern.isEmpty()) c.setNamePattern(d.line().namePattern);
    c.setWithSetup(d.line().withSetup);
    // A question inside the setup fetch (the file not found) stops it.
    d.op().yesNoAnswer = true;
    d.core().capture().setPngEncoder([](const QByteArray& bitmap) {
        const QImage image = QImage::fromData(bitmap, "BMP");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return QByteArray();
        return bytes;
    });
    QStringList pictures;
    // The connection lives as long as the list it fills.
    QObject scope;
    QObject::connect(&d.core().capture(), &capture::CaptureSeries::pictureCompleted, &scope,
                     [&](const QString& path) { pictures << path; });
    link::Session& s = d.core().session();
    QObject::connect(&d.core().capture(), &capture::CaptureSeries::pictureCompleted, &scope, [&] {
        d.console().progress(QStringLiteral("capture: %1/%2").arg(pictures.size()).arg(count));
    });
    capture::CaptureSeries& series = d.core().capture();
    const auto result = d.await(
        &series, &capture::CaptureSeries::finished, [&] { series.capture(); },
        InstrumentDriver::Wait().forReplies(count));
    d.console().endProgress();
    // A series the link cut ends with fewer pictures, however it says so.
    const bool ok = result && result->outcome != link::OperationResult::Outcome::LinkLost &&
                    s.replyHandler() == link::ReplyHandler::ignoreReply &&
                    !(pictures.size() < count && d.linkBroke());
    for (const QString& p : std::as_const(pictures))
        d.console().out(p);
    if (!ok) return d.linkFailure(QStringLiteral("capturing"));
    d.closeLink();
    if (pictures.size() < count)
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("%1 of %2 pictures arrived%3")
                .arg(pictures.size())
                .arg(count)
                .arg(d.line().withSetup && pictures.isEmpty()
                         ? QStringLiteral(" (the panel settings could not be fetched)")
                         : QString()));
    return Success;
}

int putSetupCommand(InstrumentDriver& d)
{
    int status = Success;
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("put-setup wants one picture"));
    QByteArray record;
    QString error;
    if (!pictureSetup(d.args()[0], &record, &error)) return d.console().fail(UsageError, error);
    // The window asks first; here --force is the answer.
    if (!d.line().force)
        return d.console().fail(UsageError,
                                QStringLiteral("put-setup sets the instrument to the settings %1 "
                                               "keeps (through PANELSET.set in its internal "
                                               "store); --force does it")
                                    .arg(d.args()[0]));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectForPanel())) return status;
    panel::PanelExchange& exchange = d.core().panelExchange();
    bool sent = false;
    QObject scope;
    QObject::connect(&exchange, &panel::PanelExchange::showPanelWindow, &scope,
                     [&] { sent = true; });
    // A question inside the send-back (the file not found) stops it.
    d.op().yesNoAnswer = true;
    // A send-back that does not start may say so without a result.
    bool started = true;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&exchange, &panel::PanelExchange::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    const bool waited = d.waitForEnd(
        loop, [&] { return ended || !started; }, [&] { started = exchange.sendRecord(record); },
        {});
    if (!started)
        return d.failAfterConnect(InstrumentFailed, QStringLiteral("the send-back was refused"));
    if (!waited) return d.linkFailure(QStringLiteral("sending the panel settings"));
    d.closeLink();
    exchange.windowClosed();
    if (!sent)
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("the instrument did not take the settings%1")
                .arg(d.op().shown.isEmpty()
                         ? QString()
                         : QStringLiteral(" (") + d.op().shown.last() + QLatin1Char(')')));
    return Success;
}

} // namespace rz::cli
