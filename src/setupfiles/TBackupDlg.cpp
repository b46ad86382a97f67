/*
 * Builds one dialog that serves both backup and restore. askBackup and askRestore show or hide the
 * shared widgets for their mode, fill in the folder and call folderChanged before open.
 * folderChanged checks the folder on each edit and sets Info, the panel checkbox and OK. For a
 * restore, that means reading the backup manifest. After the dialog is accepted, folder, withPanel
 * and toNode give the caller the choices made.
 */
#include "setupfiles/TBackupDlg.h"

#include "link/Operator.h"
#include "setupfiles/BackupManifest.h"
#include "setupfiles/StoreListing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace rz::setupfiles
{

TBackupDlg::TBackupDlg(link::Operator& op, QWidget* parent) : QDialog(parent), op_(op)
{
    setObjectName(QStringLiteral("BackupDlg"));
    setWindowModality(Qt::WindowModal);
    FolderLabel = new QLabel(this);
    Folder = new QLineEdit(this);
    Folder->setObjectName(QStringLiteral("Folder"));
    Folder->setMinimumWidth(320);
    Browse = new QPushButton(tr("参照…"), this);
    PanelCheck = new QCheckBox(this);
    ToStoreLabel = new QLabel(tr("復元先"), this);
    ToStore = new QComboBox(this);
    // The item order sets the indexes that toNode maps: 0 is each file's own store, 1 is Internal,
    // 2 is Card.
    ToStore->addItems({tr("元のストア"), QStringLiteral("Internal"), QStringLiteral("Card")});
    Target = new QLabel(this);
    Info = new QLabel(this);
    Info->setWordWrap(true);
    OkBtn = new QPushButton(tr("実行"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("キャンセル"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(FolderLabel, 0, 0);
    grid->addWidget(Folder, 0, 1);
    grid->addWidget(Browse, 0, 2);
    grid->addWidget(ToStoreLabel, 1, 0);
    grid->addWidget(ToStore, 1, 1);
    grid->addWidget(PanelCheck, 2, 1, 1, 2);
    grid->addWidget(Target, 3, 0, 1, 3);
    grid->addWidget(Info, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 5, 0, 1, 3);

    connect(Browse, &QPushButton::clicked, this, &TBackupDlg::BrowseClick);
    connect(Folder, &QLineEdit::textChanged, this, &TBackupDlg::folderChanged);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TBackupDlg::askBackup(const QString& parent)
{
    mode_ = Mode::Backup;
    setWindowTitle(tr("バックアップ"));
    FolderLabel->setText(tr("保存先フォルダ"));
    PanelCheck->setText(tr("前面パネルの設定も保存する"));
    // A backup always offers the panel record. For a restore, folderChanged enables it only when
    // the manifest has one.
    PanelCheck->setEnabled(true);
    ToStoreLabel->hide();
    ToStore->hide();
    Target->hide();
    // Shown with native separators; folder() turns them back and trims spaces.
    Folder->setText(QDir::toNativeSeparators(parent));
    // Called directly so Info and OK match the prefilled folder before the dialog shows.
    folderChanged();
    open();
}

void TBackupDlg::askRestore(const QString& folder, const QString& target)
{
    mode_ = Mode::Restore;
    setWindowTitle(tr("復元"));
    FolderLabel->setText(tr("バックアップフォルダ"));
    PanelCheck->setText(tr("前面パネルの設定も戻す"));
    ToStoreLabel->show();
    ToStore->show();
    // Each restore starts from the files' own stores, whatever was chosen last time.
    ToStore->setCurrentIndex(0);
    Target->setText(tr("復元先の測定器: %1").arg(target));
    Target->show();
    Folder->setText(QDir::toNativeSeparators(folder));
    folderChanged();
    open();
}

QString TBackupDlg::folder() const
{
    return QDir::fromNativeSeparators(Folder->text().trimmed());
}

bool TBackupDlg::withPanel() const
{
    // A disabled checkbox counts as unchecked, even if its tick is still set.
    return PanelCheck->isEnabled() && PanelCheck->isChecked();
}

int TBackupDlg::toNode() const
{
    switch (ToStore->currentIndex()) {
    case 1:
        return StoreListing::Internal;
    case 2:
        return StoreListing::Card;
    default:
        // Index 0 and anything unexpected map to 0, meaning each file goes back to its own store.
        return 0;
    }
}

void TBackupDlg::BrowseClick()
{
    const QString chosen = op_.chooseFolder(folder());
    // An empty choice is a cancelled browse and leaves the typed folder as it was.
    if (!chosen.isEmpty()) Folder->setText(QDir::toNativeSeparators(chosen));
}

void TBackupDlg::folderChanged()
{
    const QString dir = folder();
    if (mode_ == Mode::Backup) {
        // A backup needs an existing folder. An empty field disables OK without a message.
        const bool ok = !dir.isEmpty() && QFileInfo(dir).isDir();
        Info->setText(ok || dir.isEmpty() ? QString() : tr("フォルダがありません。"));
        OkBtn->setEnabled(ok);
        return;
    }
    BackupManifest m;
    QString error;
    // A restore needs a manifest that reads. Otherwise the reader's error is shown under the
    // notice, and OK and the panel record are disabled.
    if (dir.isEmpty() || !BackupManifest::read(dir, &m, &error)) {
        Info->setText(dir.isEmpty() ? QString()
                                    : tr("バックアップフォルダではありません。\n") + error);
        PanelCheck->setEnabled(false);
        OkBtn->setEnabled(false);
        return;
    }
    int internal = 0;
    // Files whose store equals the Internal store's folder are counted as Internal, and all the
    // others as Card.
    for (const BackupFile& f : m.files)
        internal += f.store == storeFolder(StoreListing::Internal);
    Info->setText(tr("%1 %2  %3\nInternal: %4 個、Card: %5 個")
                      .arg(m.model, m.serial, m.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                      .arg(internal)
                      .arg(m.files.size() - internal));
    PanelCheck->setEnabled(m.hasPanel());
    // With no panel record the tick is also cleared, so it does not reappear checked later.
    if (!m.hasPanel()) PanelCheck->setChecked(false);
    OkBtn->setEnabled(true);
}

} // namespace rz::setupfiles
