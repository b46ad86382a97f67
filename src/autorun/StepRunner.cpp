/*
 * Drives an auto-run script or a list of internal lines, one line per call to run(). Each call
 * restarts the Timer2 step time-out and reads the next runnable line, defining % variables and
 * skipping blank, space and slash lines on the way. It then hands the line to command(). The
 * session's stepsRunning flag marks a run under way, and the session's step-runner callback calls
 * run() again once a line's operation completes. Every end goes through stopRun, endOfScript or
 * endOfInternalSequence, which clear the flags. A script run releases the link and emits finished
 * only from stopRun or endOfScript, and only once.
 */
#include "autorun/StepRunner.h"

#include "capture/CaptureControls.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

namespace rz::autorun
{

StepRunner::StepRunner(const Parts& parts, QObject* parent) : QObject(parent), p_(parts)
{
    auto& s = p_.session;
    // The session calls this to go on with the next line once the current line's operation has
    // completed.
    s.setStepRunner([this] { run(); });
    // Timer2 expiring stops the run as timed out, naming the line reached.
    connect(&s.Timer2, &QTimer::timeout, this, &StepRunner::Timer2Timer);
    // No reply is coming over a link that is gone; waiting would only hold
    // the window locked.
    connect(&s, &link::Session::linkLost, this, [this] {
        if (p_.session.flags.stepsRunning)
            stopRun(link::OperationResult::linkLost(link::OperationKind::Script,
                                                    QStringLiteral("line %1").arg(lineNumber_)));
    });
    connect(&p_.transfer, &setupfiles::Transfer::downloadWritten, this,
            [this](const QString& target) {
                // Only a write of the current GET target counts; getLineFailed reads this flag at
                // the next call to run.
                if (target == getTarget_) getWritten_ = true;
            });
    // A bad block ends the GET line at once, as an error.
    connect(&p_.transfer, &setupfiles::Transfer::downloadFailed, this, [this] {
        if (!getTarget_.isEmpty() && p_.session.flags.stepsRunning)
            p_.session.flags.stepReady = true;
    });
}

void StepRunner::appendLog(const QString& line)
{
    log_.append(line);
    emit logAppended(line);
}

void StepRunner::recordScriptHistory()
{
    const QString text = p_.scriptBox.text();
    auto& items = p_.scriptBox.items();
    // An empty box adds nothing, and neither does a path already in the list, so the history holds
    // each path once.
    if (text.isEmpty() || items.stringList().contains(text)) return;
    const int row = items.rowCount();
    items.insertRows(row, 1);
    items.setData(items.index(row), text);
}

void StepRunner::setLocked(bool locked)
{
    locked_ = locked;
    emit lockedChanged(locked);
}

void StepRunner::setState(State state)
{
    // Setting the same state again emits nothing.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void StepRunner::refuse(link::Refusal why)
{
    emit finished(link::OperationResult::refused(link::OperationKind::Script, why));
}

void StepRunner::runScript(const QString& path)
{
    auto& s = p_.session;
    if (s.flags.stepsRunning) return refuse(link::Refusal::OtherOperation);
    // A capture series owns the link until its last picture, a sort until
    // its files are back, a command until its last piece: the run's replies
    // would be theirs.
    // A rename still being typed gives way below.
    const link::Refusal why = s.mayStart(link::OperationKind::Script);
    // Rename states are compared by their order, so every state up to and including Typing counts
    // as still being typed.
    const bool renameTyping = s.owner() == link::OperationKind::Rename &&
                              p_.transfer.rename().state() <= setupfiles::Rename::State::Typing;
    // NotConnected does not refuse the run. Any other refusal does, unless the link's owner is
    // only a rename still being typed.
    if (why != link::Refusal::None && why != link::Refusal::NotConnected && !renameTyping) {
        s.op().beep();
        return refuse(why);
    }
    emit logShown();
    appendLog(QStringLiteral("AutoRun Start"));
    recordScriptHistory();
    // Closing first lets the one QFile be reused after an earlier run.
    scriptFile_.close();
    scriptFile_.setFileName(path);
    if (!scriptFile_.open(QIODevice::ReadOnly)) {
        s.op().message(tr("自動実行のファイルが開けません"), QString());
        return refuse(link::Refusal::LocalFile);
    }
    // Each run starts with no variables, at line zero, with no recorded error.
    variables_.clear();
    lineNumber_ = 0;
    lastError_.clear();
    // A rename still being typed would share the transfer with the run.
    p_.transfer.abandonRename();
    // Its own recalls, saves, GETs and pictures run under it.
    s.take(link::OperationKind::Script);
    s.flags.stepsRunning = true;
    s.flags.stepReady = true;
    setState(State::Script);
    setLocked(true);
    auto& controls = p_.controls;
    // These capture controls stay disabled for the whole run and are re-enabled by unlock.
    controls.setAutoCheckEnabled(false);
    controls.setSaveCheckEnabled(false);
    controls.setPageNumEnabled(false);
    p_.listing.setPopupAttached(false);
    // The first line runs at once; later lines run when the session calls run again.
    run();
}

void StepRunner::startInternalSequence(const QStringList& lines)
{
    auto& s = p_.session;
    // Unlike a script run, there is no log window, lock, file or link hold. internalLineIndex_ is
    // left at the zero to which stopRun or endOfInternalSequence last reset it.
    internalLines_ = lines;
    setState(State::Internal);
    variables_.clear();
    lineNumber_ = 0;
    p_.transfer.abandonRename();
    s.flags.stepsRunning = true;
    s.flags.stepReady = true;
    run();
}

void StepRunner::SetautoRunClick()
{
    const QString path =
        p_.session.op().chooseOpenFile(tr("Text file|*.txt|すべてのファイル|*.*|"));
    // An empty choice leaves the script box unchanged.
    if (path.isEmpty()) return;
    // The box's previous text goes into the history before it is replaced.
    recordScriptHistory();
    p_.scriptBox.setText(path);
}

void StepRunner::ToolStopClick()
{
    // Declined, with the line reached, so that finished tells an operator stop from an error or a
    // time-out.
    stopRun(link::OperationResult::refused(link::OperationKind::Script, link::Refusal::Declined,
                                           QStringLiteral("stopped at line %1").arg(lineNumber_)));
    p_.session.setStatus(tr("自動実行　停止"));
}

void StepRunner::Timer2Timer()
{
    stopRun(link::OperationResult::timedOut(link::OperationKind::Script,
                                            QStringLiteral("line %1").arg(lineNumber_)));
}

void StepRunner::run()
{
    auto& s = p_.session;
    s.flags.stepReady = false;
    s.Timer2.stop();
    if (getLineFailed()) return;
    // A fresh time-out for each line, and again for the rest of a line
    // that first switched the store.
    s.Timer2.start();
    // A resumed line is not read again: command() goes on with line_ as it stands, and no second
    // lineStarted is emitted.
    if (!s.flags.stepResumed) {
        if (!nextLine()) return;
        emit lineStarted(lineNumber_);
    }
    command();
}

bool StepRunner::getLineFailed()
{
    // The target is cleared before the check, so each GET line is checked only once.
    if (getTarget_.isEmpty()) return false;
    getTarget_.clear();
    if (getWritten_) return false;
    // An empty, short or malformed block: nothing was written, and the run
    // must not end as if it had been.
    stopOrSkip(reportScriptError(QStringLiteral("GET")));
    return true;
}

bool StepRunner::nextLine()
{
    if (state_ == State::Internal) {
        if (internalLineIndex_ >= internalLines_.size()) {
            endOfInternalSequence();
            return false;
        }
        // Internal lines carry the program's folder and run whole, however long.
        line_ = internalLines_[internalLineIndex_++].toUtf8();
        return true;
    }
    for (;;) {
        // The line number is counted before the read, so it counts every physical line, including
        // variable and skipped lines. After a three-line file it stands at 4.
        ++lineNumber_;
        // readLine stores at most 99 bytes plus the end zero, so a 150-character line is taken as
        // its first 99 bytes and the rest comes back as the next line.
        char buffer[FieldSize::line + 1] = {};
        const qint64 n = scriptFile_.readLine(buffer, sizeof buffer);
        // No bytes, or a read error, ends the script as done.
        if (n <= 0) {
            endOfScript();
            return false;
        }
        line_ = QByteArray(buffer, n);
        const char first = line_[0];
        // Variable lines never reach command(); a Yes to one of their errors has already stopped
        // the run.
        if (first == '%') {
            defineVariable();
            if (!p_.session.flags.stepsRunning) return false;
            continue;
        }
        // An empty line (CR or LF first), a line starting with a space and a line starting with
        // '/' are all passed over.
        if (first == ' ' || first == '\r' || first == '\n' || first == '/') continue;
        return true;
    }
}

void StepRunner::defineVariable()
{
    // The name runs up to '='. For "%A=5\r\n" the name is "%A" with count 2, and the value is "5",
    // without the CR LF.
    const Piece name = copyUntil(line_, Until::Equals);
    QByteArray value;
    // Without an '=', the value stays empty and is reported below.
    if (name.count < line_.size() && line_[name.count] == '=')
        value = copyUntil(from(line_, name.count + 1), Until::LineFeed).text;
    // These are the same limits ScriptVariables::define applies; checking them here lets an
    // oversized entry be reported as an error line.
    const bool fits = variables_.count() < FieldSize::variables &&
                      name.text.size() <= FieldSize::varName && value.size() <= FieldSize::varValue;
    if (!fits) {
        // Nothing is stored that does not fit the table.
        if (reportScriptError(QStringLiteral("%VALUE"))) stopRun();
        return;
    }
    // An empty value, as in "%A=" or a line with no '=', is an error. On No it is still stored, as
    // empty.
    if (value.isEmpty() && reportScriptError(QStringLiteral("%VALUE"))) {
        stopRun();
        return;
    }
    variables_.define(name.text, value);
}

bool StepRunner::reportScriptError(const QString& word)
{
    auto& s = p_.session;
    // The time-out is held off while the operator answers; the next call to run restarts it.
    s.Timer2.stop();
    const QString text =
        QStringLiteral("ERROR ") + word + QStringLiteral("  line:") + QString::number(lineNumber_);
    appendLog(text);
    lastError_ = text;
    return s.op().askYesNo(text, QString());
}

bool StepRunner::ask(const QString& question)
{
    auto& s = p_.session;
    s.Timer2.stop();
    // The question is recorded as the error, so that a stop by Yes reports it as the result.
    lastError_ = question + QStringLiteral("  line:") + QString::number(lineNumber_);
    return s.op().askYesNo(question, QString());
}

void StepRunner::stopOrSkip(bool stop)
{
    if (stop)
        stopRun();
    else
        p_.session.resynchronise();
}

void StepRunner::unlock(bool pageNum)
{
    setLocked(false);
    auto& controls = p_.controls;
    controls.setAutoCheckEnabled(true);
    controls.setSaveCheckEnabled(true);
    // Only a normal end passes true, so a stopped run leaves the page count disabled.
    if (pageNum) controls.setPageNumEnabled(true);
    p_.listing.setPopupAttached(true);
}

void StepRunner::stopRun()
{
    stopRun(link::OperationResult::instrumentError(link::OperationKind::Script, lastError_));
}

void StepRunner::stopRun(const link::OperationResult& why)
{
    auto& s = p_.session;
    s.Timer2.stop();
    // A GET given up on must not write its file when the rest of the block
    // comes after all.
    if (!getTarget_.isEmpty()) p_.transfer.abandonDownload();
    getTarget_.clear();
    s.setStatus(tr("実行ERROR:　line ") + QString::number(lineNumber_));
    // Read before clearing, so finished is emitted only for a script that was still running, and a
    // second stop emits nothing.
    const bool running = s.flags.stepsRunning;
    s.flags.stepsRunning = false;
    s.flags.stepResumed = false;
    const State was = state_;
    setState(State::Idle);
    // Reset so that the next internal sequence starts at its first line.
    internalLineIndex_ = 0;
    scriptFile_.close();
    emit logHidden();
    unlock(false);
    if (was == State::Internal) emit internalSequenceStopped();
    if (was == State::Script && running) {
        s.release(link::OperationKind::Script);
        emit finished(why);
    }
}

void StepRunner::endOfScript()
{
    auto& s = p_.session;
    s.setStatus(tr("実行終了"));
    s.Timer2.stop();
    s.flags.stepsRunning = false;
    setState(State::Idle);
    // Unlike a stop, this re-enables the page count as well.
    unlock(true);
    scriptFile_.close();
    emit logHidden();
    s.release(link::OperationKind::Script);
    emit finished(link::OperationResult::done(link::OperationKind::Script));
}

void StepRunner::endOfInternalSequence()
{
    p_.session.Timer2.stop();
    setState(State::Idle);
    emit internalSequenceFinished();
    // Back to the first line for the next internal sequence.
    internalLineIndex_ = 0;
    p_.session.flags.stepsRunning = false;
}

} // namespace rz::autorun
