#pragma once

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
// the PC, and setup files dropped on it.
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
    // Files on the PC: one is shown, two are compared. False when one cannot
    // be read; the operator is told.
    bool openFiles(const QStringList& paths);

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
    void fill();
    void applyFilter();
    static QStringList droppedSetupFiles(const QMimeData* data);

    link::Operator* op_ = nullptr;
    QStringList names_;
    QList<QByteArray> files_;
};

} // namespace rz::panel
