/*
 * Drives the backup and restore menu items. Each click first asks the session whether the
 * operation may start, and beeps if not. Otherwise it opens the one shared dialog, which is
 * created lazily and reused for both modes. On accept, the dialog's mode picks backupInto or
 * restoreFrom, which set an "asked" flag and start the core operation. When the operation's
 * finished signal arrives, a summary is shown only if that flag was set, which ties each summary
 * to a menu request.
 */
#include "app/BackupBinding.h"

#include "app/TForm1.h"
#include "setupfiles/BackupSummary.h"
#include "setupfiles/TBackupDlg.h"

#include <QAction>
#include <QDir>

namespace rz::app
{

using link::OperationKind;
using link::OperationResult;

BackupBinding::BackupBinding(TForm1& form) : QObject(&form), form_(form)
{
    connect(form.Backup1, &QAction::triggered, this, &BackupBinding::Backup1Click);
    connect(form.Restore1, &QAction::triggered, this, &BackupBinding::Restore1Click);
    core::Core& core = form.core();
    connect(&core.backup(), &setupfiles::Backup::finished, this, &BackupBinding::backupEnded);
    connect(&core.restore(), &setupfiles::Restore::finished, this, &BackupBinding::restoreEnded);
}

bool BackupBinding::mayStart(OperationKind kind)
{
    // Any refusal other than None counts as refused; the beep goes through the session's operator,
    // and no dialog opens.
    if (form_.core().session().mayStart(kind) == link::Refusal::None) return true;
    form_.core().session().op().beep();
    return false;
}

setupfiles::TBackupDlg& BackupBinding::ensureDialog()
{
    // Created once and parented to the form, which therefore deletes it. The accepted connection
    // is made only here, so one acceptance runs dialogAccepted once, not once per click.
    if (!dialog_) {
        dialog_ = new setupfiles::TBackupDlg(form_.core().session().op(), &form_);
        connect(dialog_, &QDialog::accepted, this, &BackupBinding::dialogAccepted);
    }
    return *dialog_;
}

void BackupBinding::Backup1Click()
{
    if (!mayStart(OperationKind::Backup)) return;
    ensureDialog().askBackup(backupParent());
}

void BackupBinding::Restore1Click()
{
    if (!mayStart(OperationKind::Restore)) return;
    // The backup just made is the likeliest to come back.
    QString folder = restoreFolder_;
    if (folder.isEmpty()) folder = form_.core().backup().folder();
    if (folder.isEmpty()) folder = backupParent();
    const link::Connection& c = form_.core().connection();
    // Recorded when the dialog opens and later passed as onlyTo, so the restore targets the
    // instrument shown in the dialog's caption, not whichever is connected on accept.
    restoreAddress_ = c.connectedAddress();
    ensureDialog().askRestore(
        folder, QStringLiteral("%1 %2 (%3)")
                    .arg(c.model().trimmed(), c.serialNo().trimmed(), restoreAddress_));
}

void BackupBinding::dialogAccepted()
{
    const setupfiles::TBackupDlg& d = *dialog_;
    if (d.mode() == setupfiles::TBackupDlg::Mode::Backup)
        return backupInto(d.folder(), d.withPanel());
    // Connected elsewhere meanwhile: the restore refuses, naming the one shown.
    restoreFrom(d.folder(), d.toNode(), d.withPanel(), restoreAddress_);
}

QString BackupBinding::backupParent() const
{
    core::Core& core = form_.core();
    QString parent = core.dialogFolders().backupFolder();
    // The first time: where pictures go is a folder the operator already knows.
    if (parent.isEmpty()) parent = core.captureControls().folder();
    return parent.isEmpty() ? QDir::homePath() : parent;
}

void BackupBinding::backupInto(const QString& parent, bool withPanel)
{
    form_.core().dialogFolders().setBackupFolder(parent);
    // The flag is set before start, so a finished signal emitted during start itself is still
    // summed up.
    backupAsked_ = true;
    form_.core().backup().start(parent, withPanel);
}

void BackupBinding::restoreFrom(const QString& folder, int toNode, bool withPanel,
                                const QString& onlyTo)
{
    restoreFolder_ = folder;
    restoreAsked_ = true;
    restorePanel_ = withPanel;
    form_.core().restore().start(folder, toNode, withPanel, onlyTo);
}

void BackupBinding::backupEnded(const OperationResult& result)
{
    // The exchange clears the flag on each finish, so one menu request gives at most one summary,
    // and a backup started by any other caller gives none.
    if (!std::exchange(backupAsked_, false)) return;
    const setupfiles::Backup& backup = form_.core().backup();
    // Only a backup that succeeded becomes the next restore proposal.
    if (result.ok()) restoreFolder_ = backup.folder();
    const QString text =
        setupfiles::BackupSummary::ofBackup(result, backup.folder(), backup.manifest());
    // An empty summary means there is nothing to report, and no message box is shown.
    if (!text.isEmpty()) form_.core().session().op().message(text, tr("バックアップ"));
}

void BackupBinding::restoreEnded(const OperationResult& result)
{
    if (!std::exchange(restoreAsked_, false)) return;
    const setupfiles::Restore& restore = form_.core().restore();
    const QString text = setupfiles::BackupSummary::ofRestore(
        result, restoreFolder_, restore.sent(), restore.replaced(), restorePanel_);
    if (!text.isEmpty()) form_.core().session().op().message(text, tr("復元"));
}

} // namespace rz::app
