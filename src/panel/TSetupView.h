#pragma once

#include "setupfiles/BackupContents.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QMimeData;
class QTableWidget;

namespace rz::link
{
class Operator;
}

namespace rz::panel
{

// "内容表示": the settings a setup file holds, read-only, in the terms of the
// front-panel window: the channels side by side, then a row each for the
// vertical mode, time base, trigger and display; values the window cannot
// show marked. Two files side by side with the rows that differ standing
// out. Esc or "閉じる" closes it. Shows files fetched from the instrument, files opened from
// the PC, setup files and setup-carrying PNG pictures dropped on it, and
// the files of a backup folder (chosen or dropped), listed above the table.
class TSetupView : public QWidget
{
    Q_OBJECT
public:
    explicit TSetupView(QWidget* parent = nullptr);

    // Who hears of a file that cannot be read.
    void setOperator(link::Operator* op) { op_ = op; }

    void showFile(const QString& name, const QByteArray& bytes);
    void showPair(const QString& nameA, const QByteArray& bytesA, const QString& nameB,
                  const QByteArray& bytesB);
    // A file fetched from the instrument.
    void showFetched(const QString& entry, const QByteArray& bytes);
    // Files on the PC (setup files, PNG pictures that keep a setup): one is
    // shown, two are compared. False when one cannot be read or a picture
    // keeps no record; the operator is told and nothing changes.
    bool openFiles(const QStringList& paths);
    // A backup folder: its files listed in Contents, the first shown. False
    // when the folder is no backup; the operator is told why and nothing
    // changes.
    bool openBackup(const QString& folder);
    // "バックアップを開く…": the folder dialog, then openBackup.
    void OpenBackupClick();

    // The open backup's files, one row each: store, name as listed, and
    // whether the bytes are the manifest's. One row chosen is shown, two
    // are compared. Hidden while no backup is open.
    QTableWidget* Contents;
    // Over the list: the instrument the backup is of, and when.
    QLabel* BackupNote;
    QPushButton* OpenBackup;

    // A row per setting: its label, then CH1-CH4 of each file (a row of
    // one value spans them). With two files the first row names them.
    QTableWidget* Settings;
    // With two files: only the rows that differ.
    QCheckBox* DiffOnly;
    // At the top: files not 204 bytes long.
    QLabel* SizeNote;
    // How many settings differ; bytes that differ outside the settings.
    QLabel* Note;
    QPushButton* CloseBtn;

    // The rows that differ, in the table's order (with two files).
    QStringList differingLabels() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What a drop brings: one backup folder, or one or two files.
    struct Dropped {
        QString folder;
        QStringList files;
        bool isEmpty() const { return folder.isEmpty() && files.isEmpty(); }
    };

    void showNamed(const QStringList& names, const QList<QByteArray>& files);
    void fill();
    void clearSheet(const QString& title);
    void applyFilter();
    void fillContents();
    void contentsChosen();
    void closeBackup();
    QString storeLabel(const setupfiles::BackupContents::Entry& entry) const;
    QString entryName(const setupfiles::BackupContents::Entry& entry) const;
    static Dropped dropped(const QMimeData* data);

    link::Operator* op_ = nullptr;
    QStringList names_;
    QList<QByteArray> files_;
    setupfiles::BackupContents backup_;
    // Where the folder dialog starts: beside the backup opened last.
    QString lastBackup_;
};

} // namespace rz::panel
