// backup, restore and the diff of backup folders: kxctl's side of the
// whole-instrument backups.

#include "cli/BackupCommands.h"

#include "cli/CommandTable.h"
#include "cli/InstrumentDriver.h"
#include "cli/Interrupts.h"
#include "cli/OfflineCommands.h"
#include "core/Core.h"
#include "panel/PanelReadout.h"
#include "setupfiles/BackupContents.h"
#include "setupfiles/BackupManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace rz::cli
{

using link::OperationResult;
using setupfiles::BackupContents;
using setupfiles::BackupFile;
using setupfiles::BackupManifest;

namespace
{

// Beyond the panel exchange's step time-out (Timer2).
constexpr int kBackupSilenceMs = 30000;
// The deadline counts replies: two listings and a fetch or upload for each
// of up to a full card's files, and the panel lines.
constexpr int kBackupReplies = 4 + 2 * 65536;

// Files are matched across backups by store and name together, so the same name in two stores
// counts as two files.
QString key(const BackupFile& f)
{
    return f.store + QLatin1Char('/') + f.name;
}

// One file in both: nothing when the same; else its settings, a to b.
bool compareFile(const QString& dirA, const BackupFile& a, const QString& dirB, const BackupFile& b,
                 const QString& name, Console& console, int* status)
{
    // Equal hash and size is taken as the same file, and neither copy is read.
    if (a.sha256 == b.sha256 && a.size == b.size) return false;
    const BackupContents::Entry entryA = BackupContents::check(dirA, a);
    const BackupContents::Entry entryB = BackupContents::check(dirB, b);
    const auto readable = [](const BackupContents::Entry& e) {
        return e.state == BackupContents::State::Intact ||
               e.state == BackupContents::State::Changed;
    };
    const bool okA = readable(entryA);
    const bool okB = readable(entryB);
    // When A reads, B must be the unreadable one, so the message names B's file; otherwise A's.
    if (!okA || !okB) {
        *status = console.fail(UsageError,
                               QStringLiteral("cannot read %1")
                                   .arg(QDir(okA ? dirB : dirA).filePath(okA ? b.file : a.file)));
        // Counts as a difference, but the status the caller checks after each call ends the
        // comparison.
        return true;
    }
    console.out(QStringLiteral("differs: ") + name);
    for (const QString& line : differenceLines(panel::comparePanels(entryA.bytes, entryB.bytes)))
        console.out(QStringLiteral("  ") + line);
    return true;
}

} // namespace

bool isBackupFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir() &&
           QFileInfo::exists(QDir(path).filePath(BackupManifest::fileName()));
}

bool backupDiffAgainstInstrument(const CommandLine& line)
{
    // A single argument that is a backup folder means comparing that folder with the instrument,
    // not with a second folder.
    return line.args.size() == 1 && isBackupFolder(line.args[0]);
}

int diffBackupsCommand(const CommandLine& line, Console& console)
{
    if (line.args.size() != 2)
        return console.fail(UsageError, QStringLiteral("diff wants two backup folders, or one "
                                                       "and --address"));
    return compareBackups(line.args[0], line.args[1], line.args[0], line.args[1], console);
}

int compareBackups(const QString& a, const QString& b, const QString& labelA, const QString& labelB,
                   Console& console)
{
    BackupManifest ma;
    BackupManifest mb;
    QString error;
    if (!BackupManifest::read(a, &ma, &error) || !BackupManifest::read(b, &mb, &error))
        return console.fail(UsageError, error);
    // A key listed twice in b keeps the last entry.
    QMap<QString, BackupFile> inB;
    for (const BackupFile& f : mb.files)
        inB.insert(key(f), f);
    int status = Success;
    bool differ = false;
    for (const BackupFile& f : ma.files) {
        const auto other = inB.constFind(key(f));
        if (other == inB.constEnd()) {
            console.out(QStringLiteral("only in %1: %2").arg(labelA, key(f)));
            differ = true;
            continue;
        }
        differ |= compareFile(a, f, b, *other, key(f), console, &status);
        // Each matched file leaves the map, so what remains is only in b.
        inB.remove(key(f));
        if (status != Success) return status;
    }
    // In the order b listed them.
    for (const BackupFile& f : mb.files) {
        if (!inB.contains(key(f))) continue;
        console.out(QStringLiteral("only in %1: %2").arg(labelB, key(f)));
        differ = true;
    }
    const QString panelName = BackupManifest::panelFileName();
    // The panel record is compared only when both have one; present on just one side, it is
    // reported as only there.
    if (ma.hasPanel() && mb.hasPanel()) {
        differ |= compareFile(a, ma.panel, b, mb.panel, panelName, console, &status);
        if (status != Success) return status;
    } else if (ma.hasPanel() != mb.hasPanel()) {
        console.out(
            QStringLiteral("only in %1: %2").arg(ma.hasPanel() ? labelA : labelB, panelName));
        differ = true;
    }
    // Any difference gives a failing exit status, so scripts can tell equal backups by status
    // alone.
    return differ ? InstrumentFailed : Success;
}

// Runs the whole command once per address, each with a fresh driver for that address alone. The
// result is the highest status met, so one failure fails the run while the other addresses are
// still tried.
int eachAddress(InstrumentDriver& d)
{
    int worst = Success;
    for (const QString& address : d.line().addresses) {
        CommandLine one = d.line();
        one.address = address;
        one.addresses = {address};
        int status = Success;
        {
            InstrumentDriver driver(one, d.console());
            status = driver.run();
        }
        d.console().note(status == Success
                             ? QStringLiteral("%1: %2 done").arg(address, d.line().command)
                             : QStringLiteral("%1: %2 failed (exit status %3)")
                                   .arg(address, d.line().command)
                                   .arg(status));
        worst = qMax(worst, status);
        Interrupts::endIfPending();
    }
    return worst;
}

int runBackup(InstrumentDriver& d, const QString& parent, bool withPanel, QString* folder)
{
    setupfiles::Backup& backup = d.core().backup();
    const std::optional<OperationResult> result = d.await(
        &backup, &setupfiles::Backup::finished, [&] { backup.start(parent, withPanel); },
        InstrumentDriver::Wait().silence(kBackupSilenceMs).forReplies(kBackupReplies));
    // No result, or a lost link, is reported as a link failure and not as a refused backup.
    if (!result || result->outcome == OperationResult::Outcome::LinkLost)
        return d.linkFailure(QStringLiteral("backing up"));
    if (result->ok()) {
        *folder = backup.folder();
        return Success;
    }
    // Every other failure ends the link here before it is reported.
    d.closeLink();
    // A refusal over a local file is the computer's side, so it exits as a local failure.
    if (result->outcome == OperationResult::Outcome::Refused &&
        result->refusal == link::Refusal::LocalFile)
        return d.console().fail(LocalFailed, result->detail);
    const QString why = result->detail.isEmpty() ? link::outcomeText(*result) : result->detail;
    return d.console().fail(InstrumentFailed,
                            QStringLiteral("backup of %1: %2").arg(d.address(), why));
}

int backupCommand(InstrumentDriver& d)
{
    if (d.line().addresses.size() > 1) return eachAddress(d);
    if (d.args().size() > 1)
        return d.console().fail(UsageError, QStringLiteral("backup takes at most one folder"));
    // With no folder given, the backup goes under the current folder.
    const QString parent = d.args().value(0, QStringLiteral("."));
    if (!QFileInfo(parent).isDir())
        return d.console().fail(LocalFailed, QStringLiteral("%1 is no folder").arg(parent));
    int status = Success;
    // Each step returns its status and any nonzero status ends the command, so the link is made
    // only after the folder checks pass.
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectInstrument())) return status;
    QString folder;
    if ((status = runBackup(d, parent, d.line().panel, &folder))) return status;
    d.closeLink();
    const BackupManifest& m = d.core().backup().manifest();
    d.console().out(QDir::toNativeSeparators(folder));
    d.console().note(
        QStringLiteral("%1: %2 setup files%3")
            .arg(d.address())
            .arg(m.files.size())
            .arg(m.hasPanel() ? QStringLiteral(" and the front-panel record") : QString()));
    return Success;
}

int restoreCommand(InstrumentDriver& d)
{
    if (d.line().addresses.size() > 1) return eachAddress(d);
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("restore wants one backup folder"));
    const QString dir = d.args()[0];
    if (!isBackupFolder(dir))
        return d.console().fail(UsageError, QStringLiteral("%1 is no backup folder (no %2 in it)")
                                                .arg(dir, BackupManifest::fileName()));
    int status = Success;
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectInstrument())) return status;
    // A name already listed is replaced only when the command line says so.
    d.op().yesNoAnswer = d.line().force;
    // Zero when no target store is named on the command line; otherwise the node that store maps
    // to.
    const int toNode = d.line().toStore.isEmpty() ? 0 : setupfiles::storeNode(d.line().toStore);
    setupfiles::Restore& restore = d.core().restore();
    const std::optional<OperationResult> result = d.await(
        &restore, &setupfiles::Restore::finished,
        [&] { restore.start(dir, toNode, d.line().panel); },
        InstrumentDriver::Wait().silence(kBackupSilenceMs).forReplies(kBackupReplies));
    if (!result || result->outcome == OperationResult::Outcome::LinkLost) {
        // Nothing is deleted: each file is as it was or as in the backup.
        const QStringList sent = restore.sent();
        // A detail from the link comes first; otherwise the files sent so far are listed so the
        // instrument's state can be checked.
        if (result && !result->detail.isEmpty())
            d.console().warn(result->detail);
        else if (!sent.isEmpty())
            d.console().warn(QStringLiteral("sent before the failure (the last perhaps not "
                                            "taken): ") +
                             sent.join(QStringLiteral(", ")));
        return d.linkFailure(QStringLiteral("restoring"));
    }
    d.closeLink();
    if (result->ok()) {
        d.console().note(QStringLiteral("%1: restored from %2").arg(d.address(), dir));
        return Success;
    }
    if (result->outcome == OperationResult::Outcome::Refused) {
        switch (result->refusal) {
        // Declined means some names were listed already and --force was not given; the names are
        // listed.
        case link::Refusal::Declined:
            return d.console().fail(
                UsageError, QStringLiteral("%1 lists these already; --force replaces them: %2")
                                .arg(d.address(), restore.replaced().join(QStringLiteral(", "))));
        case link::Refusal::LocalFile:
        case link::Refusal::BadName:
            return d.console().fail(
                UsageError, QStringLiteral("%1: %2; nothing was sent").arg(dir, result->detail));
        default:
            break;
        }
    }
    const QString why = result->detail.isEmpty() ? link::outcomeText(*result) : result->detail;
    return d.console().fail(InstrumentFailed,
                            QStringLiteral("restore to %1: %2").arg(d.address(), why));
}

int diffInstrumentCommand(InstrumentDriver& d)
{
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("diff wants two backup folders, or one "
                                                           "and --address"));
    const QString dir = d.args()[0];
    BackupManifest m;
    QString error;
    // The folder's manifest is read before any connection, so a bad folder fails without reaching
    // the instrument.
    if (!BackupManifest::read(dir, &m, &error)) return d.console().fail(UsageError, error);
    int status = Success;
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectInstrument())) return status;
    // The instrument's side: a backup of its own in this run's scratch
    // folder, gone with it.
    QString folder;
    // The instrument's backup takes the front-panel record only when the folder has one, so the
    // panel is never reported as only on the instrument's side.
    if ((status = runBackup(d, d.scratch(), m.hasPanel(), &folder))) return status;
    d.closeLink();
    return compareBackups(dir, folder, dir, d.address(), d.console());
}

} // namespace rz::cli
