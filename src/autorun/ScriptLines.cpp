/*
 * command() reads the line's first word and dispatches it. CONNECT and DISP run at once; every
 * other word first passes storeOption, which makes sure the listing shows the store named by the
 * line's "-I" or "-C" option. When the store must change, storeOption requests a new listing and
 * holds the line back until then. The handlers read their arguments with readArgument at fixed
 * offsets past their prefix. A bad argument brings a script error or a stop question, whose answer
 * goes to stopOrSkip.
 */
#include "autorun/StepRunner.h"

#include "capture/CaptureControls.h"
#include "capture/CaptureSeries.h"
#include "link/Connection.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QFileInfo>

// The script's line commands: each reads its arguments and starts the
// operation whose reply completes the line.

namespace rz::autorun
{

namespace
{
const QString stopQuestionRecall = QStringLiteral("Can't find the recall file. Stop?");
const QString stopQuestionGet = QStringLiteral("Can't find getfile.Stop?");
const QString stopQuestionFolder = QStringLiteral("Can't find save directory. Stop?");
} // namespace

// A name that valueOf knows is replaced by its value; a null result keeps the trimmed text itself.
// count stays the length of the raw piece read, not of the substituted text.
StepRunner::Arg StepRunner::readArgument(QByteArrayView source, Until kind, int capacity)
{
    const Piece piece = copyUntil(source, kind);
    const QByteArray trimmed = trimmedArgument(piece.text);
    const QByteArray value = variables_.valueOf(trimmed);
    Arg arg{value.isNull() ? trimmed : value, piece.count, false};
    // Script lines keep to the runner's field sizes; internal lines are ours.
    arg.tooLong = state_ != State::Internal && arg.text.size() > capacity;
    return arg;
}

bool StepRunner::inFileList(const QByteArray& name) const
{
    // A name matches an entry either exactly or with ".set" added: "ABC" matches "ABC" or
    // "ABC.set".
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
    // Cleared once the check has passed, so that the next line is checked afresh.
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
    // Set when this line already went through the check and was held back for a listing; the rerun
    // skips the check.
    if (f.stepResumed) return true;
    f.stepResumed = true;
    // The line as a text: up to its first zero byte.
    QByteArrayView text(line_);
    if (const qsizetype zero = line_.indexOf('\0'); zero >= 0) text = text.first(zero);
    // The first dash anywhere in the line counts. "SAVE -C X" gives dash 5 and letter 'C', so the
    // card store is used; a line with no dash, or with the dash as its last character, gives '\0'
    // and a script error.
    const qsizetype dash = text.indexOf('-');
    const char letter = dash >= 0 && dash + 1 < text.size() ? text[dash + 1] : '\0';
    if (letter != 'I' && letter != 'C') {
        const bool stop = reportScriptError(QStringLiteral("RECALL"));
        // Cleared after an error, so a retry of the line is checked again.
        f.stepResumed = false;
        stopOrSkip(stop);
        return false;
    }
    auto& listing = p_.listing;
    const int node =
        letter == 'I' ? setupfiles::StoreListing::Internal : setupfiles::StoreListing::Card;
    // Already on the right store: the line carries on now.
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
    // Offset 8 skips "CONNECT " (seven letters and a space); every handler's offset assumes single
    // spaces in its prefix.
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
    // The auto box is enabled just long enough to be unchecked, then left disabled; the save box
    // and page number below are set the same way.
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
        // Offset 8 skips "DISP -S ". The folder must be an existing directory; an over-long, empty
        // or missing path brings the folder question.
        const Arg folder = readArgument(from(line_, 8), Until::LineFeed, FieldSize::path);
        const QString path = QString::fromUtf8(folder.text);
        if (folder.tooLong || path.isEmpty() || !QFileInfo(path).isDir()) {
            stopOrSkip(ask(stopQuestionFolder));
            return;
        }
        controls.setFolder(path);
    } else {
        // Any option other than "-S", none included, captures without saving.
        controls.setSaveChecked(false);
    }
    s.keptCount = 0;
    p_.capture.captureStep();
}

void StepRunner::recallLine()
{
    appendLog(QStringLiteral("RECALL"));
    // Offset 10 skips "RECALL -I ". An empty or over-long argument is a script error, not the stop
    // question.
    const Arg argument = readArgument(from(line_, 10), Until::LineFeed, FieldSize::word);
    if (argument.count == 0 || argument.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("RECALL")));
        return;
    }
    // The name is the part before the first dot, "ABC.set" giving "ABC", and it is substituted
    // again if it is a variable.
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
    // Offset 8 skips "SAVE -I ". SAVE does not check the listing, since the name need not exist
    // yet.
    const Arg argument = readArgument(from(line_, 8), Until::LineFeed, FieldSize::word);
    const Arg name = readArgument(argument.text, Until::Dot, FieldSize::word);
    if (argument.count == 0 || argument.tooLong || name.tooLong) {
        stopOrSkip(reportScriptError(QStringLiteral("SAVE")));
        return;
    }
    const QString n = QString::fromLatin1(name.text);
    // Instruments flagged as old firmware are saved to by number, all others by name.
    if (p_.session.flags.oldFirmware)
        p_.setupOps.saveByNumber(n);
    else
        p_.setupOps.saveByName(n);
}

void StepRunner::setLine()
{
    appendLog(QStringLiteral("SET"));
    // Offset 7 skips "SET -I ".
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
    // A true result from uploadFile is treated as a failure and reported as a script error.
    if (p_.transfer.uploadFile(local)) stopOrSkip(reportScriptError(QStringLiteral("SET")));
}

void StepRunner::getLine()
{
    appendLog(QStringLiteral("GET"));
    // GET takes the instrument's file name up to the comma, then the local path after it.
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
    // Only CannotWrite is reported; any other result that did not start the download simply
    // returns.
    if (start == setupfiles::Transfer::DownloadStart::CannotWrite)
        stopOrSkip(reportScriptError(QStringLiteral("GET")));
    if (start != setupfiles::Transfer::DownloadStart::Started) return;
    // The target is kept for the download's completion, with getWritten_ starting false for this
    // transfer.
    getTarget_ = target;
    getWritten_ = false;
}

void StepRunner::unknownLine()
{
    // A word matching no command sets the status to "No Find" and is reported as a script error
    // with an empty command name.
    p_.session.setStatus(QStringLiteral("No Find"));
    appendLog(QStringLiteral("Command not find."));
    stopOrSkip(reportScriptError(QString()));
}

} // namespace rz::autorun
