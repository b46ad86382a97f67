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
            &PanelExchange::sequenceFinished);
    // A stopped sequence hides the (absent) log window; that is its end.
    connect(&runner_, &autorun::StepRunner::logHidden, this, &PanelExchange::sequenceStopped);
}

void PanelExchange::sequenceFinished()
{
    if (!fetchingRecord_) {
        emit showPanelWindow();
        return;
    }
    fetchingRecord_ = false;
    QFile work(panelWorkFile());
    const QByteArray record = work.open(QIODevice::ReadOnly) ? work.read(205) : QByteArray();
    work.close();
    QFile::remove(panelWorkFile());
    emit recordFetched(record.size() == 204 ? record : QByteArray());
}

void PanelExchange::sequenceStopped()
{
    if (!fetchingRecord_) return;
    fetchingRecord_ = false;
    QFile::remove(panelWorkFile());
    emit recordFetched({});
}

bool PanelExchange::fetchRecord()
{
    if (!mayStart()) return false;
    fetchingRecord_ = true;
    runner_.startInternalSequence(fetchLines());
    return true;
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
    return !f.oldFirmware && f.connected && f.linkIdle && f.captureIdle && f.sortPhase == 0 &&
           !f.stepsRunning;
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

bool PanelExchange::sendRecord(const QByteArray& record)
{
    const QString sendFile = panelSendFile();
    if (record.size() != 204 || sendFile.isEmpty()) return false;
    if (!mayStart()) {
        s_.op().beep();
        return false;
    }
    QFile file(sendFile);
    // A half-written file must not be sent to the instrument.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(record) != record.size() || !file.flush())
        return false;
    file.close();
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
