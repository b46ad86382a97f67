#include "panel/PanelExchange.h"

#include "autorun/StepRunner.h"
#include "link/Session.h"
#include "panel/PanelFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace rz::panel
{

PanelExchange::PanelExchange(link::Session& session, autorun::StepRunner& runner, QObject* parent)
    : QObject(parent), s_(session), runner_(runner),
      programPath_(QCoreApplication::applicationFilePath())
{
    connect(&runner_, &autorun::StepRunner::internalSequenceFinished, this,
            &PanelExchange::showPanelWindow);
}

QString PanelExchange::panelWorkFile() const
{
    const QString name = QFileInfo(programPath_).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return s_.scratch.file((dot > 0 ? name.left(dot) : name) + QStringLiteral(".set"));
}

QString PanelExchange::panelSendFile() const
{
    return s_.scratch.file(QStringLiteral("PANELSET.set"));
}

QStringList PanelExchange::fetchLines() const
{
    // The blank before each line feed is trimmed off with the argument, so
    // the path stays whole however the runner reads the line end.
    return {QStringLiteral("SAVE -I PANELSET.set\n"),
            QStringLiteral("GET -I PANELSET.set,") + panelWorkFile() + QStringLiteral(" \n")};
}

QStringList PanelExchange::sendLines() const
{
    return {QStringLiteral("SET -I ") + panelSendFile() + QStringLiteral(" \n"),
            QStringLiteral("RECALL -I PANELSET.set \n")};
}

bool PanelExchange::mayStart() const
{
    const auto& f = s_.flags;
    // A sort owns the link as a capture series does.
    return !f.oldFirmware && f.connected && f.linkIdle && f.captureIdle &&
           s_.owner() != link::OperationKind::Sort && !f.stepsRunning;
}

bool PanelExchange::panel1Click()
{
    // A sequence already running (a send-back under way) is never interrupted.
    if (!mayStart()) return false;
    fetchStartedLast_ = true;
    runner_.startInternalSequence(fetchLines());
    return true;
}

bool PanelExchange::sendBack(const PanelSettings& settings)
{
    const QString sendFile = panelSendFile();
    if (sendFile.isEmpty() || !writePanelFile(settings, QFileInfo(sendFile).path())) return false;
    // An upload in the middle of a capture series or a run would take over
    // replies meant for them.
    if (!mayStart()) {
        s_.op().beep();
        return false;
    }
    fetchStartedLast_ = false;
    runner_.startInternalSequence(sendLines());
    return true;
}

bool PanelExchange::readWorkFile(PanelSettings& settings) const
{
    QFile file(panelWorkFile());
    if (!file.open(QIODevice::ReadOnly)) return false;
    readPanelFile(file, settings);
    return true;
}

void PanelExchange::windowClosed()
{
    QFile::remove(panelSendFile());
    QFile::remove(panelWorkFile());
}

} // namespace rz::panel
