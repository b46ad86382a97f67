#pragma once

#include "core/DialogFolders.h"
#include "link/Operator.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace rz::setupfiles
{
class TSaveNewDlg;
}

namespace rz::app
{

// The operator at the screen: the system's beep, standard message boxes and
// file dialogs, and the Save-New dialog.
class WidgetOperator : public link::Operator
{
public:
    // Dialogs are shown over `window`.
    explicit WidgetOperator(QWidget* window = nullptr);

    void setSaveNewDlg(setupfiles::TSaveNewDlg* dialog);
    // Where each file dialog starts, and what it learns from the choice.
    void setDialogFolders(core::DialogFolders* folders) { folders_ = folders; }
    // The names listed now: Save-New proposes the next free "S0000001" name.
    void setListedSetupNames(std::function<QStringList()> listed) { listed_ = std::move(listed); }

    void beep() override;
    void message(const QString& text, const QString& caption) override;
    bool askYesNo(const QString& text, const QString& caption,
                  DefaultButton defaultButton = DefaultButton::Yes) override;
    QString chooseSaveFile(const QString& proposedName, const QString& defaultSuffix,
                           const QString& filter) override;
    QString chooseOpenFile(const QString& filter) override;
    QStringList chooseOpenFiles(const QString& filter) override;
    QString askSetupName(const QString& hint, const QString& prefix) override;
    QString chooseFolder(const QString& current) override;

    // "Bitmaps|*.bmp|All|*.*" (pairs of description and patterns, "|" between)
    // in the file dialog's form "Bitmaps (*.bmp);;All (*.*)".
    static QString nameFilters(const QString& filter);

private:
    QString startFolder(core::DialogFolders::Kind kind) const;

    QPointer<QWidget> window_;
    QPointer<setupfiles::TSaveNewDlg> saveNewDlg_;
    std::function<QStringList()> listed_;
    core::DialogFolders* folders_ = nullptr;
};

} // namespace rz::app
