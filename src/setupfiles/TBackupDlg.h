#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rz::link
{
class Operator;
}

namespace rz::setupfiles
{

// "バックアップ" and "復元": where a backup goes (or which backup comes
// back), whether the front-panel record goes with it, and for a restore
// the store. Opened window-modal with open(); accepted() starts the work.
// The folder keeps the last choice of each kind.
class TBackupDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Backup, Restore };

    explicit TBackupDlg(link::Operator& op, QWidget* parent = nullptr);

    // Shows the dialog for a backup into a new folder inside `parent`.
    void askBackup(const QString& parent);
    // Shows the dialog for a restore of the backup folder `folder` onto the
    // instrument named `target` (model, serial and address).
    void askRestore(const QString& folder, const QString& target);

    Mode mode() const { return mode_; }
    QString folder() const;
    bool withPanel() const;
    // StoreListing::Internal or Card for every file; 0 for each file's own.
    int toNode() const;

    QLabel* FolderLabel;
    QLineEdit* Folder;
    QPushButton* Browse; // "参照…"
    QCheckBox* PanelCheck;
    QLabel* ToStoreLabel;
    QComboBox* ToStore; // "元のストア", "Internal", "Card"
    // For a restore: the instrument written to.
    QLabel* Target;
    // For a restore: what the backup holds, or why the folder is none.
    QLabel* Info;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void BrowseClick();
    // Follows the folder typed or chosen: a restore may start only from a
    // folder with a readable manifest, and offers its panel record only
    // when it has one.
    void folderChanged();

    link::Operator& op_;
    Mode mode_ = Mode::Backup;
};

} // namespace rz::setupfiles
