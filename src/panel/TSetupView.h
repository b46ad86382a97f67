#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QMimeData;
class QTableWidget;

namespace rz::link
{
class Operator;
}

namespace rz::panel
{

// "内容表示": the settings a setup file holds, read-only, in the terms of the
// front-panel window; two files side by side with the settings that differ
// standing out. Shows files fetched from the instrument, files opened from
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

    // One row per setting: its label, then the value of each file.
    QTableWidget* Settings;
    // With two files: only the settings that differ.
    QCheckBox* DiffOnly;
    // Files not 204 bytes long; bytes that differ outside the settings.
    QLabel* Note;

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
