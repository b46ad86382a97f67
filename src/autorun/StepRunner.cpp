#include "autorun/StepRunner.h"

#include "capture/CaptureControls.h"
#include "capture/CaptureSeries.h"
#include "link/Connection.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QFileInfo>

namespace rz::autorun
{

namespace
{
const QString stopQuestionRecall = QStringLiteral("Can't find the recall file. Stop?");
const QString stopQuestionGet = QStringLiteral("Can't find getfile.Stop?");
const QString stopQuestionFolder = QStringLiteral("Can't find save directory. Stop?");
} // namespace

StepRunner::StepRunner(const Parts& parts, QObject* parent) : QObject(parent), p_(parts)
{
    auto& s = p_.session;
    s.setStepRunner([this] { run(); });
    connect(&s.Timer2, &QTimer::timeout, this, &StepRunner::Timer2Timer);
    // No reply is coming over a link that is gone; waiting would only hold
    // the window locked.
    connect(&s, &link::Session::linkLost, this, [this] {
        if (p_.session.flags.stepsRunning) stopRun();
    });
    connect(&p_.transfer, &setupfiles::Transfer::downloadWritten, this,
            [this](const QString& target) {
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

void StepRunner::AutoRunClick()
{
    auto& s = p_.session;
    if (s.flags.stepsRunning) return;
    // A capture series owns the link until its last picture, a sort until
    // its files are back, a command until its last piece: the run's replies
    // would be theirs.
    // A rename still being typed gives way below.
    const link::Refusal why = s.mayStart(link::OperationKind::Script);
    const bool renameTyping = s.owner() == link::OperationKind::Rename &&
                              p_.transfer.rename().state() <= setupfiles::Rename::State::Typing;
    if (why != link::Refusal::None && why != link::Refusal::NotConnected && !renameTyping) {
        s.op().beep();
        return;
    }
    emit logShown();
    appendLog(QStringLiteral("AutoRun Start"));
    recordScriptHistory();
    scriptFile_.close();
    scriptFile_.setFileName(p_.scriptBox.text());
    if (!scriptFile_.open(QIODevice::ReadOnly)) {
        s.op().message(tr("自動実行のファイルが開けません"), QString());
        return;
    }
    variables_.clear();
    lineNumber_ = 0;
    // A rename still being typed would share the transfer with the run.
    p_.transfer.abandonRename();
    s.flags.stepsRunning = true;
    s.flags.stepReady = true;
    setLocked(true);
    auto& controls = p_.controls;
    controls.setAutoCheckEnabled(false);
    controls.setSaveCheckEnabled(false);
    controls.setPageNumEnabled(false);
    p_.listing.setPopupAttached(false);
    run();
}

void StepRunner::startInternalSequence(const QStringList& lines)
{
    auto& s = p_.session;
    internalLines_ = lines;
    internalSequence_ = true;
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
    if (path.isEmpty()) return;
    recordScriptHistory();
    p_.scriptBox.setText(path);
}

void StepRunner::ToolStopClick()
{
    stopRun();
    p_.session.setStatus(tr("自動実行　停止"));
}

void StepRunner::Timer2Timer()
{
    stopRun();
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
    if (!s.flags.stepResumed && !nextLine()) return;
    command();
}

bool StepRunner::getLineFailed()
{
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
    if (internalSequence_) {
        if (internalLineIndex_ >= internalLines_.size()) {
            endOfInternalSequence();
            return false;
        }
        // Internal lines carry the program's folder and run whole, however long.
        line_ = internalLines_[internalLineIndex_++].toUtf8();
        return true;
    }
    for (;;) {
        ++lineNumber_;
        char buffer[FieldSize::line + 1] = {};
        const qint64 n = scriptFile_.readLine(buffer, sizeof buffer);
        if (n <= 0) {
            endOfScript();
            return false;
        }
        line_ = QByteArray(buffer, n);
        const char first = line_[0];
        if (first == '%') {
            defineVariable();
            if (!p_.session.flags.stepsRunning) return false;
            continue;
        }
        if (first == ' ' || first == '\r' || first == '\n' || first == '/') continue;
        return true;
    }
}

void StepRunner::defineVariable()
{
    const Piece name = copyUntil(line_, Until::Equals);
    QByteArray value;
    if (name.count < line_.size() && line_[name.count] == '=')
        value = copyUntil(from(line_, name.count + 1), Until::LineFeed).text;
    const bool fits = variables_.count() < FieldSize::variables &&
                      name.text.size() <= FieldSize::varName && value.size() <= FieldSize::varValue;
    if (!fits) {
        // Nothing is stored that does not fit the table.
        if (reportScriptError(QStringLiteral("%VALUE"))) stopRun();
        return;
    }
    if (value.isEmpty() && reportScriptError(QStringLiteral("%VALUE"))) {
        stopRun();
        return;
    }
    variables_.define(name.text, value);
}

StepRunner::Arg StepRunner::readArgument(QByteArrayView source, Until kind, int capacity)
{
    const Piece piece = copyUntil(source, kind);
    const QByteArray trimmed = trimmedArgument(piece.text);
    const QByteArray value = variables_.valueOf(trimmed);
    Arg arg{value.isNull() ? trimmed : value, piece.count, false};
    // Script lines keep to the runner's field sizes; internal lines are ours.
    arg.tooLong = !internalSequence_ && arg.text.size() > capacity;
    return arg;
}

bool StepRunner::reportScriptError(const QString& word)
{
    auto& s = p_.session;
    s.Timer2.stop();
    const QString text =
        QStringLiteral("ERROR ") + word + QStringLiteral("  line:") + QString::number(lineNumber_);
    appendLog(text);
    return s.op().askYesNo(text, QString());
}

bool StepRunner::ask(const QString& question)
{
    auto& s = p_.session;
    s.Timer2.stop();
    return s.op().askYesNo(question, QString());
}

void StepRunner::stopOrSkip(bool stop)
{
    if (stop)
        stopRun();
    else
        p_.session.resynchronise();
}

bool StepRunner::inFileList(const QByteArray& name) const
{
    const QStringList entries = p_.listing.entries();
    const QString n = QString::fromLatin1(name);
    return entries.contains(n) || entries.contains(n + QStringLiteral(".set"));
}

void StepRunner::command()
{
    word_ = copyUntil(line_, Until::Space).text;
    if (word_ == "CONNECT") {
        connectLine();
        return;
    }
    if (word_ == "DISP") {
        dispLine();
        return;
    }
    if (!storeOption()) return;
    p_.session.flags.stepResumed = false;
    if (word_ == "RECALL")
        recallLine();
    else if (word_ == "SAVE")
        saveLine();
    else if (word_ == "SET")
        setLine();
    else if (word_ == "GET")
        getLine();
    else
        unknownLine();
}

bool StepRunner::storeOption()
{
    auto& f = p_.session.flags;
    if (f.stepResumed) return true;
    f.stepResumed = true;
    // The line as a text: up to its first zero byte.
    QByteArrayView text(line_);
    if (const qsizetype zero = line_.indexOf('\0'); zero >= 0) text = text.first(zero);
    const qsizetype dash = text.indexOf('-');
    const char letter = dash >= 0 && dash + 1 < text.size() ? text[dash + 1] : '\0';
    if (letter != 'I' && letter != 'C') {
        const bool stop = reportScriptError(QStringLiteral("RECALL"));
        f.stepResumed = false;
        stopOrSkip(stop);
        return false;
    }
    auto& listing = p_.listing;
    const int node =
        letter == 'I' ? setupfiles::StoreListing::Internal : setupfiles::StoreListing::Card;
    if (listing.selectedNode() == node) return true;
    // The listing's completion runs this line again with the store in place.
    listing.setSelectedNode(node);
    listing.requestListing();
    return false;
}

void StepRunner::connectLine()
{
    auto& s = p_.session;
    s.setStatus(QStringLiteral("CONNECT"));
    appendLog(QStringLiteral("CONNECT"));
    const Arg address = readArgument(from(line_, 8), Until::LineFeed, FieldSize::word);
    if (address.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("CONNECT")));
        return;
    }
    if (address.count == 0 && reportScriptError(QStringLiteral("CONNECT"))) {
        stopRun();
        return;
    }
    p_.connection.setAddress(QString::fromLatin1(address.text));
    p_.connection.connectInstrument();
}

void StepRunner::dispLine()
{
    auto& s = p_.session;
    auto& controls = p_.controls;
    appendLog(QStringLiteral("CDSP"));
    const QByteArray option = copyUntil(from(line_, 5), Until::Space).text;
    controls.setAutoCheckEnabled(true);
    controls.setAutoChecked(false);
    controls.setAutoCheckEnabled(false);
    if (option == "-S") {
        controls.setSaveCheckEnabled(true);
        controls.setSaveChecked(true);
        controls.setPageNumEnabled(true);
        controls.setPageNum(1);
        controls.setPageNumEnabled(false);
        controls.setSaveCheckEnabled(false);
        controls.setPageNum(1);
        const Arg folder = readArgument(from(line_, 8), Until::LineFeed, FieldSize::path);
        const QString path = QString::fromUtf8(folder.text);
        if (folder.tooLong || path.isEmpty() || !QFileInfo(path).isDir()) {
            stopOrSkip(ask(stopQuestionFolder));
            return;
        }
        controls.setFolder(path);
    } else {
        controls.setSaveChecked(false);
    }
    s.keptCount = 0;
    p_.capture.captureStep();
}

void StepRunner::recallLine()
{
    appendLog(QStringLiteral("RECALL"));
    const Arg argument = readArgument(from(line_, 10), Until::LineFeed, FieldSize::word);
    if (argument.count == 0 || argument.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("RECALL")));
        return;
    }
    const Arg name = readArgument(argument.text, Until::Dot, FieldSize::word);
    if (name.tooLong || !inFileList(name.text)) {
        stopOrSkip(ask(stopQuestionRecall));
        return;
    }
    p_.setupOps.recallByName(QString::fromLatin1(name.text));
}

void StepRunner::saveLine()
{
    appendLog(QStringLiteral("SAVE"));
    const Arg argument = readArgument(from(line_, 8), Until::LineFeed, FieldSize::word);
    const Arg name = readArgument(argument.text, Until::Dot, FieldSize::word);
    if (argument.count == 0 || argument.tooLong || name.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("SAVE")));
        return;
    }
    const QString n = QString::fromLatin1(name.text);
    if (p_.session.flags.oldFirmware)
        p_.setupOps.saveByNumber(n);
    else
        p_.setupOps.saveByName(n);
}

void StepRunner::setLine()
{
    appendLog(QStringLiteral("SET"));
    const Arg path = readArgument(from(line_, 7), Until::LineFeed, FieldSize::path);
    if (path.count == 0 || path.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("SET")));
        return;
    }
    const QString local = QString::fromUtf8(path.text);
    // The name sent is the file's name up to its first "."; one the
    // instrument would get cut, or any other name the rule refuses, sends
    // nothing.
    if (setupfiles::setupNameFault(setupfiles::fileSetupName(local)) !=
        setupfiles::SetupNameFault::None) {
        stopOrSkip(reportScriptError(QStringLiteral("SET")));
        return;
    }
    if (p_.transfer.uploadFile(local)) stopOrSkip(reportScriptError(QStringLiteral("SET")));
}

void StepRunner::getLine()
{
    appendLog(QStringLiteral("GET"));
    const Arg source = readArgument(from(line_, 7), Until::Comma, FieldSize::word);
    if (source.count == 0 || source.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("GET")));
        return;
    }
    const Arg name = readArgument(source.text, Until::Dot, FieldSize::word);
    if (name.tooLong || !inFileList(name.text)) {
        stopOrSkip(ask(stopQuestionGet));
        return;
    }
    const Arg path =
        readArgument(from(line_, 7 + source.count + 1), Until::LineFeed, FieldSize::path);
    const QString target = QString::fromUtf8(path.text);
    if (path.tooLong || target.isEmpty()) {
        stopOrSkip(reportScriptError(QStringLiteral("GET")));
        return;
    }
    // A refusal (a beep) leaves the local file untouched; the line then runs
    // into its time-out as any refused operation does.
    const auto start = p_.transfer.downloadTo(QString::fromLatin1(name.text), target,
                                              setupfiles::Transfer::setupFileSize);
    if (start == setupfiles::Transfer::DownloadStart::CannotWrite)
        stopOrSkip(reportScriptError(QStringLiteral("GET")));
    if (start != setupfiles::Transfer::DownloadStart::Started) return;
    getTarget_ = target;
    getWritten_ = false;
}

void StepRunner::unknownLine()
{
    p_.session.setStatus(QStringLiteral("No Find"));
    appendLog(QStringLiteral("Command not find."));
    stopOrSkip(reportScriptError(QString()));
}

void StepRunner::unlock(bool pageNum)
{
    setLocked(false);
    auto& controls = p_.controls;
    controls.setAutoCheckEnabled(true);
    controls.setSaveCheckEnabled(true);
    if (pageNum) controls.setPageNumEnabled(true);
    p_.listing.setPopupAttached(true);
}

void StepRunner::stopRun()
{
    auto& s = p_.session;
    s.Timer2.stop();
    // A GET given up on must not write its file when the rest of the block
    // comes after all.
    if (!getTarget_.isEmpty()) p_.transfer.abandonDownload();
    getTarget_.clear();
    s.setStatus(tr("実行ERROR:　line ") + QString::number(lineNumber_));
    s.flags.stepsRunning = false;
    s.flags.stepResumed = false;
    const bool internal = std::exchange(internalSequence_, false);
    internalLineIndex_ = 0;
    scriptFile_.close();
    emit logHidden();
    unlock(false);
    if (internal) emit internalSequenceStopped();
}

void StepRunner::endOfScript()
{
    auto& s = p_.session;
    s.setStatus(tr("実行終了"));
    s.Timer2.stop();
    s.flags.stepsRunning = false;
    unlock(true);
    scriptFile_.close();
    emit logHidden();
}

void StepRunner::endOfInternalSequence()
{
    p_.session.Timer2.stop();
    emit internalSequenceFinished();
    internalSequence_ = false;
    internalLineIndex_ = 0;
    p_.session.flags.stepsRunning = false;
}

} // namespace rz::autorun
