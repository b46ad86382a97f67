/*
 * Runs the panel file's fetch and send-back as internal sequences on the step runner, holding the
 * session's Panel operation from start until the runner reports the end. start asks the session
 * whether the link may take it, takes it, sets the state and hands over the lines; the runner's
 * finished or stopped signal leads to end, which releases the link and emits finished. Two flags
 * route a sequence's outcome: fetchingRecord_ sends a fetched record to recordFetched instead of
 * showing the window, and sendingRecord_ adds recordSent after finished.
 */
#include "panel/PanelExchange.h"

#include "autorun/StepRunner.h"
#include "link/Session.h"
#include "panel/PanelFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace rz::panel
{

PanelExchange::PanelExchange(link::Session& session, autorun::StepRunner& runner, QObject* parent)
    : QObject(parent), s_(session), runner_(runner),
      programPath_(QCoreApplication::applicationFilePath())
{
    connect(&runner_, &autorun::StepRunner::internalSequenceFinished, this,
            &PanelExchange::sequenceFinished);
    connect(&runner_, &autorun::StepRunner::internalSequenceStopped, this,
            &PanelExchange::sequenceStopped);
}

void PanelExchange::setState(State state)
{
    // stateChanged goes out only on a real change.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

bool PanelExchange::start(State state, const QStringList& lines)
{
    const link::Refusal why = s_.mayStart(link::OperationKind::Panel);
    if (why != link::Refusal::None) {
        emit finished(link::OperationResult::refused(link::OperationKind::Panel, why));
        return false;
    }
    fetchStartedLast_ = state == State::Fetching;
    s_.take(link::OperationKind::Panel);
    setState(state);
    runner_.startInternalSequence(lines);
    return true;
}

void PanelExchange::end(const link::OperationResult& result)
{
    // A second end for the same sequence, or one while idle, does nothing.
    if (state_ == State::Idle) return;
    setState(State::Idle);
    s_.release(link::OperationKind::Panel);
    emit finished(result);
    // The flag is cleared as it is read, so recordSent follows at most one end.
    if (std::exchange(sendingRecord_, false)) emit recordSent(result);
}

void PanelExchange::sequenceFinished()
{
    end(link::OperationResult::done(link::OperationKind::Panel));
    // Any sequence not started by fetchRecord, a send-back included, ends in showing the window.
    if (!std::exchange(fetchingRecord_, false)) {
        emit showPanelWindow();
        return;
    }
    QFile work(panelWorkFile());
    // Reading up to 205 bytes exposes an over-long file: a 204-byte file passes whole, while a
    // 300-byte one yields 205 bytes and is handed on as empty, as is a file that will not open.
    const QByteArray record = work.open(QIODevice::ReadOnly) ? work.read(205) : QByteArray();
    work.close();
    QFile::remove(panelWorkFile());
    emit recordFetched(record.size() == 204 ? record : QByteArray());
}

void PanelExchange::sequenceStopped()
{
    using link::OperationResult;
    // The runner's status names the line that failed.
    end(s_.flags.connected
            ? OperationResult::instrumentError(link::OperationKind::Panel, s_.status())
            : OperationResult::linkLost(link::OperationKind::Panel));
    // Only a record fetch reports its stop, with an empty record.
    if (!std::exchange(fetchingRecord_, false)) return;
    QFile::remove(panelWorkFile());
    emit recordFetched({});
}

bool PanelExchange::fetchRecord()
{
    fetchingRecord_ = true;
    // The flag is up before the sequence starts and drops again when start refuses, so the return
    // value is whether it started.
    if (!start(State::Fetching, fetchLines())) fetchingRecord_ = false;
    return fetchingRecord_;
}

QString PanelExchange::panelWorkFile() const
{
    const QString name = QFileInfo(programPath_).fileName();
    // A dot at position 0 is not taken as an extension: "scope.exe" gives "scope.set", while ".x"
    // gives ".x.set".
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

bool PanelExchange::fetchPanel()
{
    // A sequence already running (a send-back under way) is never interrupted.
    return start(State::Fetching, fetchLines());
}

bool PanelExchange::sendBack(const PanelSettings& settings)
{
    const QString sendFile = panelSendFile();
    // An empty scratch path or a failed write refuses with LocalFile naming the file, before the
    // link is asked.
    if (sendFile.isEmpty() || !writePanelFile(settings, QFileInfo(sendFile).path())) {
        emit finished(link::OperationResult::refused(link::OperationKind::Panel,
                                                     link::Refusal::LocalFile, sendFile));
        return false;
    }
    // An upload in the middle of a capture series or a run would take over
    // replies meant for them.
    if (!start(State::Sending, sendLines())) {
        // start has already emitted the refusal; the beep comes on top.
        s_.op().beep();
        return false;
    }
    return true;
}

bool PanelExchange::sendRecord(const QByteArray& record)
{
    using link::OperationResult;
    const QString sendFile = panelSendFile();
    // A wrong size or an empty path returns false without any signal.
    if (record.size() != 204 || sendFile.isEmpty()) return false;
    // The link is asked before the file is written, so a refusal leaves the send file as it was.
    const link::Refusal why = s_.mayStart(link::OperationKind::Panel);
    if (why != link::Refusal::None) {
        s_.op().beep();
        emit finished(OperationResult::refused(link::OperationKind::Panel, why));
        return false;
    }
    QFile file(sendFile);
    // A half-written file must not be sent to the instrument.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(record) != record.size() || !file.flush()) {
        emit finished(OperationResult::refused(link::OperationKind::Panel, link::Refusal::LocalFile,
                                               sendFile));
        return false;
    }
    file.close();
    sendingRecord_ = start(State::Sending, sendLines());
    return sendingRecord_;
}

bool PanelExchange::readWorkFile(PanelSettings& settings) const
{
    QFile file(panelWorkFile());
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The result is true whenever the file opens, whatever its contents.
    readPanelFile(file, settings);
    return true;
}

void PanelExchange::windowClosed()
{
    QFile::remove(panelSendFile());
    QFile::remove(panelWorkFile());
}

} // namespace rz::panel
