#pragma once

#include "link/Operation.h"

#include <QObject>

namespace rz::setupfiles
{
class TBackupDlg;
}

namespace rz::app
{

class TForm1;

// ファイル → "バックアップ…" and "復元…": the dialog that asks where and
// what, the operation started with its answers, and the summary at the
// end. The progress bar follows the operations as it follows the others.
class BackupBinding : public QObject
{
    Q_OBJECT
public:
    explicit BackupBinding(TForm1& form);

    // Null until first asked.
    setupfiles::TBackupDlg* dialog() const { return dialog_; }

    void Backup1Click();
    void Restore1Click();
    // What the dialog's answers start.
    void backupInto(const QString& parent, bool withPanel);
    void restoreFrom(const QString& folder, int toNode, bool withPanel, const QString& onlyTo = {});

private:
    // Refused at once, as the other instrument operations are, with a beep
    // and no dialog.
    bool mayStart(link::OperationKind kind);
    setupfiles::TBackupDlg& ensureDialog();
    void dialogAccepted();
    void backupEnded(const link::OperationResult& result);
    void restoreEnded(const link::OperationResult& result);

    TForm1& form_;
    setupfiles::TBackupDlg* dialog_ = nullptr;
    // Where a backup is proposed: where the last one was made (kept in the
    // settings file), else the capture folder.
    QString backupParent() const;
    // The last backup restored in this run.
    QString restoreFolder_;
    // The instrument the restore dialog named: a restore goes nowhere else.
    QString restoreAddress_;
    // Only what the menu started is summed up.
    bool backupAsked_ = false;
    bool restoreAsked_ = false;
    bool restorePanel_ = false;
};

} // namespace rz::app
