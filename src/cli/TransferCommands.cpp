// kxctl's commands that copy setup files between the PC and the instrument:
// get, put, and rename (a copy taken, deleted and written back).
#include "cli/CommandTable.h"
#include "cli/FetchWatch.h"
#include "cli/InstrumentDriver.h"
#include "cli/LocalChecks.h"
#include "core/Core.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/Transfer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace rz::cli
{

namespace
{
const QString kSetSuffix = QStringLiteral(".set");
// The size of one setup file; put compares each local file against it.
constexpr int kSetupFileSize = setupfiles::Transfer::setupFileSize;
} // namespace

// Copies one entry to a local file or to standard output. The local checks (plain name, writable
// folder, existing target) all come before connecting, so a bad target costs no connection.
int getCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(1);
    if (d.args().size() < 1 || d.args().size() > 2)
        return d.console().fail(UsageError,
                                QStringLiteral("get wants [internal|card] NAME [FILE|-]"));
    const QString base = setupfiles::baseName(d.args()[0]);
    // Only a second argument of exactly "-" selects standard output; the local target checks then
    // do not run.
    const bool toStdout = d.args().size() == 2 && d.args()[1] == QLatin1String("-");
    // Without FILE (or with a folder) the instrument's name becomes the
    // local one, and then only as a plain name in that folder: a listed
    // "../x" or "/etc/x" must not lead the copy elsewhere.
    const QString local = setupfiles::pcFileName(base + kSetSuffix);
    QString target = d.args().size() == 2 ? d.args()[1] : local;
    if (!toStdout) {
        // The local name comes from the instrument's name when FILE is missing or is a folder.
        // Only then must pcFileName's result be a plain name.
        const bool fromName = d.args().size() == 1 || QFileInfo(target).isDir();
        if (fromName && !setupfiles::plainLocalName(local))
            return d.console().fail(
                UsageError, QStringLiteral("%1 is no plain file name for a local copy; give "
                                           "FILE to say where it goes")
                                .arg(base + kSetSuffix));
        // A folder as FILE, such as backup, gets the local name joined to it.
        if (QFileInfo(target).isDir()) target = QDir(target).filePath(local);
        // The folder that will hold the target must be writable; absolutePath resolves a relative
        // target against the working directory.
        if (!writableFolder(QFileInfo(target).absolutePath()))
            return d.console().fail(LocalFailed,
                                    QStringLiteral("%1: cannot write there").arg(target));
        // An existing target stops the command without --force, before any connection.
        if (!d.line().force && localFileExists(target))
            return d.console().fail(
                LocalFailed, QStringLiteral("%1 already exists; --force replaces it").arg(target));
    }
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    // Whether downloads are possible is known only from the listing, so this check follows
    // connectAndList.
    if (!d.core().listing().downloadEnabled()) {
        d.closeLink();
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("this instrument (older command set) cannot send a "
                                               "setup file to the PC"));
    }
    const int row = d.findEntry(base);
    if (row < 0) {
        d.closeLink();
        return d.console().fail(InstrumentFailed, QStringLiteral("%1: no such file in the %2 store")
                                                      .arg(base + kSetSuffix, d.storeName()));
    }
    // The download goes straight to its target, which it replaces only
    // once the file is whole; standard output gets a copy in the scratch
    // folder.
    const QString copy = QDir(d.scratch()).filePath(QStringLiteral("get.set"));
    const QString destination = toStdout ? copy : target;
    const QString entry = d.core().listing().entries().value(row);
    setupfiles::Transfer& transfer = d.core().transfer();
    // The watch follows the session and the transfer during the download. Its progress text goes
    // into link-failure messages, and its cause into the message for a failed download.
    const FetchWatch watch(d.core().session(), transfer);
    const auto result = d.await(&transfer, &setupfiles::Transfer::downloadFinished,
                                [&] { transfer.download(entry, destination); });
    using Outcome = link::OperationResult::Outcome;
    // LinkLost and TimedOut are handled like a missing result: they are reported as link failures
    // before the link closes.
    if (!result || result->outcome == Outcome::LinkLost || result->outcome == Outcome::TimedOut)
        return d.linkFailure(QStringLiteral("fetching ") + base + kSetSuffix + watch.progress());
    d.closeLink();
    if (result->outcome == Outcome::Refused) {
        // A refusal for the local file means the destination could not be written, so it is a
        // local failure, not the instrument's.
        if (result->refusal == link::Refusal::LocalFile)
            return d.console().fail(LocalFailed,
                                    QStringLiteral("%1: cannot write there").arg(destination));
        return d.console().fail(InstrumentFailed, QStringLiteral("the download was refused"));
    }
    if (!result->ok()) {
        // The watch's cause is used when it has one, otherwise the result's detail. A file that
        // arrived whole but still failed is blamed on the local side.
        const QString why = watch.cause(-1);
        return d.console().fail(
            watch.arrivedWhole() ? LocalFailed : InstrumentFailed,
            QStringLiteral("%1: %2").arg(base + kSetSuffix, why.isEmpty() ? result->detail : why));
    }
    // For standard output the scratch copy is read back and written out through the console.
    if (toStdout) {
        QFile in(copy);
        if (!in.open(QIODevice::ReadOnly))
            return d.console().fail(
                LocalFailed, QStringLiteral("%1: cannot read: %2").arg(copy, in.errorString()));
        d.console().out(in.readAll());
    }
    return Success;
}

// Checks every file locally first: readable, a valid name, no repeated name unless --force, and
// the setup file's size unless --force. Then it checks the listing for names already there, and
// only then drops all files into one upload queue.
int putCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(1);
    if (d.args().isEmpty())
        return d.console().fail(UsageError,
                                QStringLiteral("put wants [internal|card] [--force] FILE..."));
    const bool force = d.line().force;
    QStringList names;
    for (const QString& path : std::as_const(d.args())) {
        QString why;
        if (!readableFile(path, &why))
            return d.console().fail(UsageError, QStringLiteral("%1: %2").arg(path, why));
        // The same rule as the window's drop: the name is the file name up
        // to its first ".", and it goes only whole.
        const QString name = setupfiles::fileSetupName(path);
        const setupfiles::SetupNameFault fault = setupfiles::setupNameFault(name);
        if (fault != setupfiles::SetupNameFault::None)
            return d.console().fail(UsageError, nameProblem(path, name, fault));
        // With --force, repeated names all go in argument order, so a.set and a.old.set both name
        // a and the last one stays.
        if (names.contains(name) && !force)
            return d.console().fail(UsageError,
                                    QStringLiteral("%1: a file named %2 is already among the files "
                                                   "to put; --force sends both, the last one stays")
                                        .arg(path, name + kSetSuffix));
        names << name;
        const qint64 size = QFileInfo(path).size();
        // An exact size passes silently. Any other size needs --force, and then a warning says
        // whether the file is padded or cut.
        if (size == kSetupFileSize) continue;
        if (!force)
            return d.console().fail(UsageError,
                                    QStringLiteral("%1: %2 bytes, not a setup file (%3 bytes); "
                                                   "--force sends it anyway")
                                        .arg(path)
                                        .arg(size)
                                        .arg(kSetupFileSize));
        if (size < kSetupFileSize)
            d.console().warn(QStringLiteral("%1: %2 bytes; zeros fill it up to %3")
                                 .arg(path)
                                 .arg(size)
                                 .arg(kSetupFileSize));
        else
            d.console().warn(QStringLiteral("%1: %2 bytes; only the first %3 are sent")
                                 .arg(path)
                                 .arg(size)
                                 .arg(kSetupFileSize));
    }
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    // Nothing listed is replaced unless asked for; then nothing at all goes.
    if (!force) {
        // One name already listed stops the whole put without --force, before any file goes.
        for (const QString& name : std::as_const(names)) {
            if (d.findEntry(name) < 0) continue;
            d.closeLink();
            return d.console().fail(InstrumentFailed,
                                    QStringLiteral("%1 already exists in the %2 store; --force "
                                                   "replaces it")
                                        .arg(name + kSetSuffix, d.storeName()));
        }
    }
    // The window's questions (replace, not a setup file's size): --force is
    // the Yes.
    d.op().yesNoAnswer = force;
    // Progress counts the listings taken since the send started. Each upload's exchange includes a
    // listing, so done() gives the number of files handled.
    const int before = d.listings();
    const int count = static_cast<int>(d.args().size());
    const auto done = [&] { return d.listings() - before; };
    // A refusal is any beep, more shown messages than questions asked, or any question at all
    // without --force. With --force, questions were answered Yes and do not count.
    const auto refused = [&] {
        return d.op().beeps > 0 || d.op().shown.size() > d.op().questions ||
               (!force && d.op().questions > 0);
    };
    // The files go as files dropped on the list: one exchange, listing
    // included, after the other.
    setupfiles::UploadQueue& queue = d.core().transfer().uploadQueue();
    const auto result = d.await(
        &queue, &setupfiles::UploadQueue::finished, [&] { d.core().dropFiles(d.args()); },
        InstrumentDriver::Wait().forReplies(count).onBytes(
            [&] { d.console().progress(QStringLiteral("put: %1/%2").arg(done()).arg(count)); }));
    d.console().endProgress();
    using Outcome = link::OperationResult::Outcome;
    if (!result || result->outcome == Outcome::LinkLost || result->outcome == Outcome::TimedOut)
        return d.linkFailure(QStringLiteral("sending files"));
    d.closeLink();
    // The message counts files by listings taken, which can be fewer than count after a refusal.
    if (refused() || !result->ok())
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("the instrument took %1 of %2 files").arg(done()).arg(count));
    // names[i] matches args()[i] because names got one entry per argument, in order. Each name
    // must be listed afterwards.
    for (int i = 0; i < names.size(); ++i) {
        if (d.findEntry(names[i]) < 0)
            return d.console().fail(InstrumentFailed,
                                    QStringLiteral("%1 is not listed after sending %2")
                                        .arg(names[i] + kSetSuffix, d.args()[i]));
    }
    return Success;
}

// Works in two waits. Rename1Click starts fetching the old file, and the first loop ends once the
// state leaves Fetching or a result arrives. renameEntered then sends the new name, and the second
// await waits for it to finish. The keep connection records the first finished result during the
// first wait.
int renameCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(2);
    if (d.args().size() != 2)
        return d.console().fail(UsageError, QStringLiteral("rename wants [internal|card] OLD NEW"));
    // The old name is reduced by baseName; the new name goes through typedSetupName and the name
    // rules before any connection.
    const QString oldName = setupfiles::baseName(d.args()[0]) + kSetSuffix;
    const QString newBase = setupfiles::typedSetupName(d.args()[1]);
    const setupfiles::SetupNameFault fault = setupfiles::setupNameFault(newBase);
    if (fault != setupfiles::SetupNameFault::None)
        return d.console().fail(UsageError, nameProblem(d.args()[1], newBase, fault));
    const QString newName = newBase + kSetSuffix;
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    if ((status = d.refuseOlderCommandSet(QStringLiteral("cannot delete, so it cannot rename"))))
        return status;
    const int row = d.findEntry(oldName);
    if (row < 0) {
        d.closeLink();
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("%1: no such file in the %2 store").arg(oldName, d.storeName()));
    }
    // A new name that is already listed is refused before anything moves.
    if (d.findEntry(newName) >= 0) {
        d.closeLink();
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("%1 already exists in the %2 store").arg(newName, d.storeName()));
    }
    // The rename works on the selected row, so the row found for the old name is selected first.
    d.core().listing().setSelectedRow(row);
    setupfiles::Rename& renaming = d.core().transfer().rename();
    using Outcome = link::OperationResult::Outcome;
    std::optional<link::OperationResult> result;
    // Only the first finished result is kept, so a later emission cannot overwrite an early
    // refusal. The connection is cut on every way out of the first wait.
    const auto keep = QObject::connect(&renaming, &setupfiles::Rename::finished, &d,
                                       [&](const link::OperationResult& r) {
                                           if (!result) result = r;
                                       });
    bool shown = false;
    {
        // The file arrives while the operator would be typing the new name.
        QEventLoop loop;
        QObject::connect(&renaming, &setupfiles::Rename::stateChanged, &loop, &QEventLoop::quit);
        QObject::connect(&renaming, &setupfiles::Rename::finished, &loop, &QEventLoop::quit);
        const bool arrived = d.waitForEnd(
            loop, [&] { return result || renaming.state() != setupfiles::Rename::State::Fetching; },
            [&] { shown = renaming.Rename1Click(); }, {});
        // No dialog shown, or a refusal during the fetch: the link is closed and the rename
        // reported as refused.
        if (!shown || (result && result->outcome == Outcome::Refused)) {
            QObject::disconnect(keep);
            d.closeLink();
            return d.console().fail(InstrumentFailed, QStringLiteral("the rename was refused"));
        }
        // The wait ran out, or the operation finished before the name step: the fetch counts as a
        // link failure.
        if (!arrived || result) {
            QObject::disconnect(keep);
            return d.linkFailure(QStringLiteral("fetching ") + oldName);
        }
    }
    // Cut before the second await, which assigns result on its own.
    QObject::disconnect(keep);
    result =
        d.await(&renaming, &setupfiles::Rename::finished, [&] { renaming.renameEntered(newName); });
    // Messages or beeps in the second step count as a refusal, reported with the old file
    // unchanged.
    if (!d.op().shown.isEmpty() || d.op().beeps > 0 ||
        (result && result->outcome == Outcome::Refused)) {
        d.closeLink();
        return d.console().fail(InstrumentFailed, QStringLiteral("the rename was refused; %1 is "
                                                                 "unchanged on the instrument")
                                                      .arg(oldName));
    }
    // After a lost link the renamed file may exist only in the scratch folder, so the folder is
    // kept while it holds setup files.
    if (!result || result->outcome == Outcome::LinkLost || result->outcome == Outcome::TimedOut) {
        const int st = d.linkFailure(QStringLiteral("renaming ") + oldName);
        if (d.scratchHoldsSetupFiles())
            d.keepScratch(QStringLiteral("the renamed file may exist only as a local copy"));
        return st;
    }
    d.closeLink();
    // Success needs an ok result, the new name listed and the old one gone. Otherwise the scratch
    // copy is always kept.
    if (!result->ok() || d.findEntry(newName) < 0 || d.findEntry(oldName) >= 0) {
        d.keepScratch(QStringLiteral("the listing does not show the rename; a copy of the file "
                                     "is kept"));
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("%1 is not listed as %2 after the rename").arg(oldName, newName));
    }
    return Success;
}

} // namespace rz::cli
