// backup, restore and the diff of backup folders: kxctl's side of the
// whole-instrument backups.

#include "cli/BackupCommands.h"

#include "cli/InstrumentCommands.h"
#include "cli/Interrupts.h"
#include "cli/OfflineCommands.h"
#include "core/Core.h"
#include "panel/PanelReadout.h"
#include "setupfiles/BackupManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace rz::cli
{

using link::OperationResult;
using setupfiles::BackupFile;
using setupfiles::BackupManifest;

namespace
{

// Beyond the panel exchange's step time-out (Timer2).
constexpr int kBackupSilenceMs = 30000;
// The deadline counts replies: two listings and a fetch or upload for each
// of up to a full card's files, and the panel lines.
constexpr int kBackupReplies = 4 + 2 * 65536;

QByteArray readFile(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    // A setup file is 204 bytes; a larger one is compared by its start.
    return *ok ? f.read(1 << 16) : QByteArray();
}

QString key(const BackupFile& f)
{
    return f.store + QLatin1Char('/') + f.name;
}

// One file in both: nothing when the same; else its settings, a to b.
bool compareFile(const QString& dirA, const BackupFile& a, const QString& dirB, const BackupFile& b,
                 const QString& name, Console& console, int* status)
{
    if (a.sha256 == b.sha256 && a.size == b.size) return false;
    bool okA = false;
    bool okB = false;
    const QByteArray bytesA = readFile(QDir(dirA).filePath(a.file), &okA);
    const QByteArray bytesB = readFile(QDir(dirB).filePath(b.file), &okB);
    if (!okA || !okB) {
        *status = console.fail(UsageError,
                               QStringLiteral("cannot read %1")
                                   .arg(QDir(okA ? dirB : dirA).filePath(okA ? b.file : a.file)));
        return true;
    }
    console.out(QStringLiteral("differs: ") + name);
    for (const QString& line : differenceLines(panel::comparePanels(bytesA, bytesB)))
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
    if (ma.hasPanel() && mb.hasPanel()) {
        differ |= compareFile(a, ma.panel, b, mb.panel, panelName, console, &status);
        if (status != Success) return status;
    } else if (ma.hasPanel() != mb.hasPanel()) {
        console.out(
            QStringLiteral("only in %1: %2").arg(ma.hasPanel() ? labelA : labelB, panelName));
        differ = true;
    }
    return differ ? InstrumentFailed : Success;
}

int InstrumentCommands::eachAddress()
{
    int worst = Success;
    for (const QString& address : line_.addresses) {
        CommandLine one = line_;
        one.address = address;
        one.addresses = {address};
        int status = Success;
        {
            InstrumentCommands command(one, console_);
            status = command.run();
        }
        console_.note(status == Success ? QStringLiteral("%1: %2 done").arg(address, line_.command)
                                        : QStringLiteral("%1: %2 failed (exit status %3)")
                                              .arg(address, line_.command)
                                              .arg(status));
        worst = qMax(worst, status);
        Interrupts::endIfPending();
    }
    return worst;
}

int InstrumentCommands::runBackup(const QString& parent, bool withPanel, QString* folder)
{
    setupfiles::Backup& backup = core_->backup();
    std::optional<OperationResult> result;
    const bool ended = waitForResult(
        [&](QObject& scope, const std::function<void()>& finish) {
            connect(&backup, &setupfiles::Backup::finished, &scope,
                    [&result, finish](const OperationResult& r) {
                        if (!result) result = r;
                        finish();
                    });
            backup.start(parent, withPanel);
        },
        kBackupSilenceMs, kBackupReplies);
    if (!ended || !result || result->outcome == OperationResult::Outcome::LinkLost)
        return linkFailure(QStringLiteral("backing up"));
    if (result->ok()) {
        *folder = backup.folder();
        return Success;
    }
    closeLink();
    if (result->outcome == OperationResult::Outcome::Refused &&
        result->refusal == link::Refusal::LocalFile)
        return console_.fail(LocalFailed, result->detail);
    const QString why = result->detail.isEmpty() ? link::outcomeText(*result) : result->detail;
    return console_.fail(InstrumentFailed, QStringLiteral("backup of %1: %2").arg(address_, why));
}

int InstrumentCommands::backup()
{
    if (line_.addresses.size() > 1) return eachAddress();
    if (args_.size() > 1)
        return console_.fail(UsageError, QStringLiteral("backup takes at most one folder"));
    const QString parent = args_.value(0, QStringLiteral("."));
    if (!QFileInfo(parent).isDir())
        return console_.fail(LocalFailed, QStringLiteral("%1 is no folder").arg(parent));
    int status = Success;
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument())) return status;
    QString folder;
    if ((status = runBackup(parent, line_.panel, &folder))) return status;
    closeLink();
    const BackupManifest& m = core_->backup().manifest();
    console_.out(QDir::toNativeSeparators(folder));
    console_.note(
        QStringLiteral("%1: %2 setup files%3")
            .arg(address_)
            .arg(m.files.size())
            .arg(m.hasPanel() ? QStringLiteral(" and the front-panel record") : QString()));
    return Success;
}

int InstrumentCommands::restore()
{
    if (line_.addresses.size() > 1) return eachAddress();
    if (args_.size() != 1)
        return console_.fail(UsageError, QStringLiteral("restore wants one backup folder"));
    const QString dir = args_[0];
    if (!isBackupFolder(dir))
        return console_.fail(UsageError, QStringLiteral("%1 is no backup folder (no %2 in it)")
                                             .arg(dir, BackupManifest::fileName()));
    int status = Success;
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument())) return status;
    // A name already listed is replaced only when the command line says so.
    op_.yesNoAnswer = line_.force;
    const int toNode = line_.toStore.isEmpty() ? 0 : setupfiles::storeNode(line_.toStore);
    setupfiles::Restore& restore = core_->restore();
    std::optional<OperationResult> result;
    const bool ended = waitForResult(
        [&](QObject& scope, const std::function<void()>& finish) {
            connect(&restore, &setupfiles::Restore::finished, &scope,
                    [&result, finish](const OperationResult& r) {
                        if (!result) result = r;
                        finish();
                    });
            restore.start(dir, toNode, line_.panel);
        },
        kBackupSilenceMs, kBackupReplies);
    if (!ended || !result || result->outcome == OperationResult::Outcome::LinkLost) {
        // Nothing is deleted: each file is as it was or as in the backup.
        const QStringList sent = restore.sent();
        if (result && !result->detail.isEmpty())
            console_.warn(result->detail);
        else if (!sent.isEmpty())
            console_.warn(QStringLiteral("sent before the failure (the last perhaps not "
                                         "taken): ") +
                          sent.join(QStringLiteral(", ")));
        return linkFailure(QStringLiteral("restoring"));
    }
    closeLink();
    if (result->ok()) {
        console_.note(QStringLiteral("%1: restored from %2").arg(address_, dir));
        return Success;
    }
    if (result->outcome == OperationResult::Outcome::Refused) {
        switch (result->refusal) {
        case link::Refusal::Declined:
            return console_.fail(UsageError,
                                 QStringLiteral("%1 lists these already; --force replaces them: %2")
                                     .arg(address_, restore.replaced().join(QStringLiteral(", "))));
        case link::Refusal::LocalFile:
        case link::Refusal::BadName:
            return console_.fail(
                UsageError, QStringLiteral("%1: %2; nothing was sent").arg(dir, result->detail));
        default:
            break;
        }
    }
    const QString why = result->detail.isEmpty() ? link::outcomeText(*result) : result->detail;
    return console_.fail(InstrumentFailed, QStringLiteral("restore to %1: %2").arg(address_, why));
}

int InstrumentCommands::diffInstrument()
{
    if (args_.size() != 1)
        return console_.fail(UsageError, QStringLiteral("diff wants two backup folders, or one "
                                                        "and --address"));
    const QString dir = args_[0];
    BackupManifest m;
    QString error;
    if (!BackupManifest::read(dir, &m, &error)) return console_.fail(UsageError, error);
    int status = Success;
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument())) return status;
    // The instrument's side: a backup of its own in this run's scratch
    // folder, gone with it.
    QString folder;
    if ((status = runBackup(scratch_, m.hasPanel(), &folder))) return status;
    closeLink();
    return compareBackups(dir, folder, dir, address_, console_);
}

} // namespace rz::cli
