/*
 * Answers the operator's questions with Qt's standard widgets, each dialog parented to the window
 * given at construction. Because that window is held as a QPointer, its deletion leaves the
 * dialogs without a parent instead of dangling. The file dialogs consult an optional
 * DialogFolders: it gives the start folder for the kind derived from the suffix and filter, and
 * the chosen path is reported back to it. askSetupName fills the Save-New dialog with the hint,
 * the prefix and a proposed name taken from the listed-names callback, then returns the name only
 * when the dialog is accepted.
 */
#include "app/WidgetOperator.h"

#include "setupfiles/NextSetupName.h"
#include "setupfiles/TSaveNewDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace rz::app
{

WidgetOperator::WidgetOperator(QWidget* window) : window_(window) {}

void WidgetOperator::setSaveNewDlg(setupfiles::TSaveNewDlg* dialog)
{
    saveNewDlg_ = dialog;
}

void WidgetOperator::beep()
{
    QApplication::beep();
}

void WidgetOperator::message(const QString& text, const QString& caption)
{
    // A message box with no icon and only OK; exec blocks until the box is dismissed.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, window_);
    box.exec();
}

bool WidgetOperator::askYesNo(const QString& text, const QString& caption,
                              DefaultButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    window_);
    // Any value other than No makes Yes the default button.
    box.setDefaultButton(defaultButton == DefaultButton::No ? QMessageBox::No : QMessageBox::Yes);
    // Every answer but Yes, closing the box included, counts as no.
    return box.exec() == QMessageBox::Yes;
}

QString WidgetOperator::chooseSaveFile(const QString& proposedName, const QString& defaultSuffix,
                                       const QString& filter)
{
    QFileDialog dialog(window_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With no filter, setNameFilter is not called and the dialog lists every file.
    if (!filter.isEmpty()) dialog.setNameFilter(nameFilters(filter));
    // Without a default suffix the path is taken exactly as typed.
    dialog.setDefaultSuffix(defaultSuffix);
    // The kind is worked out once, then used both for the start folder and for recording the
    // choice.
    const core::DialogFolders::Kind kind = core::DialogFolders::kindOf(defaultSuffix, filter);
    const QString folder = startFolder(kind);
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    dialog.selectFile(proposedName);
    // A cancel or an empty selection returns an empty string, and folders_ is not told.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().constFirst();
    // Only the first selected path is reported and returned.
    if (folders_) folders_->chosen(kind, path);
    return path;
}

QString WidgetOperator::chooseOpenFile(const QString& filter)
{
    // An open has no default suffix, so the kind depends on the filter alone.
    const core::DialogFolders::Kind kind = core::DialogFolders::kindOf(QString(), filter);
    const QString path =
        QFileDialog::getOpenFileName(window_, QString(), startFolder(kind), nameFilters(filter));
    if (folders_) folders_->chosen(kind, path);
    return path;
}

QStringList WidgetOperator::chooseOpenFiles(const QString& filter)
{
    const core::DialogFolders::Kind kind = core::DialogFolders::kindOf(QString(), filter);
    const QStringList paths =
        QFileDialog::getOpenFileNames(window_, QString(), startFolder(kind), nameFilters(filter));
    // Of several files, only the first is reported, and only when at least one was chosen.
    if (folders_ && !paths.isEmpty()) folders_->chosen(kind, paths.constFirst());
    return paths;
}

QString WidgetOperator::chooseFolder(const QString& current)
{
    // Starts at `current`; the static dialog returns an empty string when cancelled.
    return QFileDialog::getExistingDirectory(window_, QString(), current);
}

QString WidgetOperator::startFolder(core::DialogFolders::Kind kind) const
{
    // Without a DialogFolders this is empty, and chooseSaveFile then skips setDirectory.
    return folders_ ? folders_->folderFor(kind) : QString();
}

QString WidgetOperator::askSetupName(const QString& hint, const QString& prefix)
{
    // With no dialog set, the result is an empty name, the same as a cancelled save.
    if (!saveNewDlg_) return {};
    saveNewDlg_->Label2->setText(hint);
    saveNewDlg_->StaticText1->setText(prefix);
    // The older command set takes the seven digits after the shown "S".
    const QString proposal = listed_ ? setupfiles::nextSetupName(listed_()) : QString();
    // With no callback, or no free name found, propose is not called.
    if (!proposal.isEmpty())
        saveNewDlg_->propose(prefix == QLatin1String("S") ? proposal.mid(1) : proposal);
    // Closed any way but OK: the save is abandoned.
    if (saveNewDlg_->exec() != QDialog::Accepted) return {};
    return saveNewDlg_->fileName();
}

QString WidgetOperator::nameFilters(const QString& filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in pairs, and an odd trailing description has no pattern, so it is dropped.
    // For example, "Bitmaps|*.bmp;*.dib|All|*.*" gives "Bitmaps (*.bmp *.dib);;All (*.*)". An
    // empty filter gives a single empty part, so no pairs and an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace rz::app
