// The capture page as the operator uses it: boxes, radio buttons and number
// fields bound to the capture controls both ways, and the folder chooser.
#include "capture/CapturePanel.h"
#include "capture/FolderList.h"
#include "core/Core.h"
#include "ScriptedOperator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using rz::capture::CaptureControls;
using rz::capture::CapturePanel;
using rz::capture::FolderList;

namespace
{

// A page bound to a core that is not connected.
struct Page {
    // Members are initialised in declaration order, so op must stay above core, which is built
    // with a reference to it; the tests read op afterwards to count beeps and folder dialogs and
    // to queue folder answers.
    ScriptedOperator op;
    rz::core::Core core{op};
    CapturePanel panel;

    Page()
    {
        // The panel is tied to the core's capture controls, the capture and the session's operator
        // before it is shown. show() is needed because isVisible() is false for any widget whose
        // window has not been shown, and the tests check visibility.
        panel.bind(core.captureControls(), core.capture(), &core.session().op());
        panel.show();
    }
    // Shortcut to the controls the panel is bound to, so tests can set values from code or read
    // what a click changed.
    CaptureControls& controls() { return core.captureControls(); }
};

// The spin box's own line edit, the field that actually receives keys and holds the text the tests
// compare.
QLineEdit* editOf(QSpinBox* spin)
{
    return spin->findChild<QLineEdit*>();
}

// Replaces the field's text by typing, key by key.
void typeInto(QSpinBox* spin, const QString& keys)
{
    // Selecting everything first makes the typed keys replace the old value instead of being
    // inserted beside it.
    editOf(spin)->selectAll();
    QTest::keyClicks(spin, keys);
}

// The full paths each row keeps under Qt::UserRole, in row order; tests compare these rather than
// the shown text.
QStringList shownPaths(const QListWidget* list)
{
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths << list->item(i)->data(Qt::UserRole).toString();
    return paths;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QTest feeds to the
// slot of the same name.
class CapturePanelTest : public QObject
{
    Q_OBJECT
private slots:
    void clicksRunTheRules();
    void programChangesShow();
    void typing_data();
    void typing();
    void patternAsTyped_data();
    void patternAsTyped();
    void folderEntries();
    void folderListFollowsSelectionAndScripts();
    void driveChangeRefusedDuringARun();
    void folderButton_data();
    void folderButton();
};

// Clicking the save and auto boxes and the numbering radios changes both the controls and which
// widgets are shown or enabled.
void CapturePanelTest::clicksRunTheRules()
{
    Page p;
    CapturePanel& w = p.panel;
    // As designed until the first click.
    QVERIFY(w.PageNum->isVisible() && w.nonAutoEdit->isVisible());
    QVERIFY(!w.RadioManNum->isEnabled() && !w.SpinFileNum->isEnabled());

    // With saving on, numbering can be chosen, but the picture count stays hidden until auto is
    // also checked.
    QTest::mouseClick(w.saveCheck, Qt::LeftButton);
    QVERIFY(p.controls().saveChecked());
    QVERIFY(w.RadioAutoNum->isEnabled() && w.RadioManNum->isEnabled());
    QVERIFY(w.PageNum->isHidden() && w.nonAutoEdit->isVisible());
    QVERIFY(w.StaticText7->isHidden());

    QTest::mouseClick(w.autoCheck, Qt::LeftButton);
    QVERIFY(p.controls().autoChecked());
    QVERIFY(w.PageNum->isVisible() && w.PageNum->isEnabled() && w.nonAutoEdit->isHidden());

    w.RadioManNum->click();
    QVERIFY(p.controls().manualNumbering());
    QVERIFY(w.SpinFileNum->isEnabled() && w.StaticText5->isEnabled());
    w.PageNum->setValue(4);
    w.SpinFileNum->setValue(12);
    QCOMPARE(p.controls().pageNum(), 4);
    // Start 12 and 4 pictures give a first name of D12.bmp and a last of D15.bmp, since 12 + 4 - 1
    // = 15.
    QCOMPARE(w.StaticText5->text(), QStringLiteral("D12.bmp"));
    QCOMPARE(w.StaticText7->text(), QStringLiteral("～D15.bmp"));

    QTest::mouseClick(w.autoCheck, Qt::LeftButton);
    // Unchecking auto puts the picture count back to 1 even though 4 was set before.
    QCOMPARE(w.PageNum->value(), 1); // continuous off: one picture
    QTest::mouseClick(w.saveCheck, Qt::LeftButton);
    QVERIFY(!w.SpinFileNum->isEnabled() && !w.RadioManNum->isEnabled());
}

// Values set from code reach the widgets even when the same sequence disables them afterwards, so
// the box stays checked while greyed out.
void CapturePanelTest::programChangesShow()
{
    Page p;
    // What a DISP -S line of a script does.
    CaptureControls& c = p.controls();
    c.setSaveCheckEnabled(true);
    c.setSaveChecked(true);
    c.setPageNumEnabled(true);
    c.setPageNum(1);
    c.setPageNumEnabled(false);
    c.setSaveCheckEnabled(false);
    QVERIFY(p.panel.saveCheck->isChecked());
    QVERIFY(!p.panel.saveCheck->isEnabled());
    QVERIFY(!p.panel.PageNum->isEnabled());
    c.setSpinFileNum(42);
    QCOMPARE(p.panel.SpinFileNum->value(), 42);
}

// startNumber picks the start-number field when true and the picture-count field when false; text
// is what the field must show after the keys. The rows show an upper limit of 9999980 and at most
// seven digits for the start number, and an upper limit of 20 for the count.
void CapturePanelTest::typing_data()
{
    QTest::addColumn<bool>("startNumber");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters refused") << true << "1a2b3"
                                     << "123";
    QTest::newRow("above the maximum comes back") << true << "9999999"
                                                  << "9999980";
    QTest::newRow("an eighth digit is refused") << true << "12345678"
                                                << "1234567";
    QTest::newRow("leading zeros go") << true << "007"
                                      << "7";
    QTest::newRow("count above 20") << false << "25"
                                    << "20";
    QTest::newRow("count: minus refused") << false << "-3"
                                          << "3";
}

void CapturePanelTest::typing()
{
    QFETCH(bool, startNumber);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    Page p;
    // Save, auto and manual numbering are switched on so that both fields are enabled and take
    // keys.
    p.controls().setSaveChecked(true);
    p.controls().setAutoChecked(true);
    p.controls().setManualNumbering(true);
    QSpinBox* spin = startNumber ? p.panel.SpinFileNum : p.panel.PageNum;
    typeInto(spin, keys);
    QCOMPARE(editOf(spin)->text(), text);
    // The value shown must also be the value the controls hold, for example 123 after typing
    // 1a2b3.
    const int value = text.toInt();
    QCOMPARE(startNumber ? p.controls().spinFileNum() : p.controls().pageNum(), value);
    // Backspace is always taken; an emptied field shows its minimum.
    editOf(spin)->end(false);
    for (qsizetype i = 0; i < text.size(); ++i)
        QTest::keyClick(spin, Qt::Key_Backspace);
    QCOMPARE(editOf(spin)->text(), QString::number(spin->minimum()));
}

// keys are typed over the whole field, shown is the text before Enter, pattern is what the
// controls hold after Enter, and beeps is how often the operator was beeped at.
void CapturePanelTest::patternAsTyped_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");   // the field after the last key
    QTest::addColumn<QString>("pattern"); // the controls' after Enter
    QTest::addColumn<int>("beeps");
    QTest::newRow("fields kept") << "{model}_{n}"
                                 << "{model}_{n}"
                                 << "{model}_{n}" << 0;
    QTest::newRow("a slash is not taken") << "a/b{n}"
                                          << "ab{n}"
                                          << "ab{n}" << 1;
    QTest::newRow("a backslash and a colon") << "C:\\x"
                                             << "Cx"
                                             << "Cx" << 2;
    // A leading dot is accepted while typing but refused on Enter, which brings back D{n} with one
    // beep.
    QTest::newRow("a leading dot is refused at the end") << ".{n}"
                                                         << ".{n}"
                                                         << "D{n}" << 1;
    QTest::newRow("a blank at the end likewise") << "{n} "
                                                 << "{n} "
                                                 << "D{n}" << 1;
}

// Characters no file name may hold never reach the field; a pattern whose
// whole cannot name a file is refused on Enter and the last good one shown.
void CapturePanelTest::patternAsTyped()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, pattern);
    QFETCH(int, beeps);
    Page p;
    p.controls().setSaveChecked(true);
    p.controls().setAutoChecked(true);
    QLineEdit* field = p.panel.NamePattern;
    QVERIFY(field->isEnabled());
    // D{n} is the pattern at start, and so the last good one that a refused entry falls back to.
    QCOMPARE(field->text(), QStringLiteral("D{n}"));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, keys);
    QCOMPARE(field->text(), shown);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(p.controls().namePattern(), pattern);
    QCOMPARE(field->text(), pattern);
    QCOMPARE(p.op.count(QStringLiteral("beep")), beeps);
}

// entries(here, root) lists root, then each folder down to here, then here's own subfolders,
// sorted as A, b, c. The deeper folder below c is not listed.
void CapturePanelTest::folderEntries()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* sub : {"shots/b", "shots/A", "shots/c/deeper", "other"})
        QVERIFY(QDir(root).mkpath(QString::fromLatin1(sub)));
    const QString here = root + QStringLiteral("/shots");
    const QList<FolderList::Entry> e = FolderList::entries(here, root);
    QStringList paths;
    for (const auto& entry : e)
        paths << entry.path;
    QCOMPARE(paths, (QStringList{root, here, here + "/A", here + "/b", here + "/c"}));
    QCOMPARE(e[1].name, QStringLiteral("shots"));
    // Folders on the way to here are marked open; a subfolder that was only listed is not.
    QVERIFY(e[1].open && !e[2].open);
    QCOMPARE(e[1].depth, 1);
    // Depth counts from root: root is 0, shots is 1, and its subfolders are 2.
    QCOMPARE(e[4].depth, 2);

    const QStringList drives = FolderList::drives();
    QVERIFY(drives.contains(QStringLiteral("/")));
    for (const QString& d : drives)
        QVERIFY(QFileInfo(d).isDir());
    // Both "/" and root contain here, and root, the deeper of the two, is returned; with "/" alone
    // the answer is "/".
    QCOMPARE(FolderList::driveOf(here, {QStringLiteral("/"), root}), root);
    QCOMPARE(FolderList::driveOf(here, {QStringLiteral("/")}), QStringLiteral("/"));
}

void CapturePanelTest::folderListFollowsSelectionAndScripts()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shots/inner")));
    const QString shots = dir.path() + QStringLiteral("/shots");
    Page p;
    QListWidget* list = p.panel.DirectoryList;
    // A script's DISP -S makes its folder the current one.
    p.controls().setFolder(shots);
    QVERIFY(shownPaths(list).contains(shots + QStringLiteral("/inner")));
    QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), shots);

    // Selecting an item makes it the save folder; the list stays.
    const int inner = static_cast<int>(shownPaths(list).indexOf(shots + QStringLiteral("/inner")));
    list->setCurrentRow(inner);
    QCOMPARE(p.controls().folder(), shots + QStringLiteral("/inner"));
    // inner is the only subfolder of shots and so the last row; a count of inner + 1 shows that
    // selecting it added or removed no rows.
    QCOMPARE(list->count(), inner + 1);
    // Opening it lists its own folders below it.
    emit list->itemActivated(list->item(inner));
    QCOMPARE(shownPaths(list).constLast(), shots + QStringLiteral("/inner"));
    QCOMPARE(p.controls().folder(), shots + QStringLiteral("/inner"));
}

void CapturePanelTest::driveChangeRefusedDuringARun()
{
    Page p;
    QComboBox* drives = p.panel.DriveComboBox1;
    QTemporaryDir dir;
    p.controls().setFolder(dir.path());
    const QString before = drives->currentText();
    // Takes the next drive (wrapping round) when "/" is current, otherwise the "/" entry.
    const int other = drives->findData(QStringLiteral("/")) == drives->currentIndex()
                          ? (drives->currentIndex() + 1) % drives->count()
                          : drives->findData(QStringLiteral("/"));
    // With a single drive, (i + 1) % 1 gives i again, so there is nothing to switch to.
    if (other == drives->currentIndex()) QSKIP("only one drive on this machine");

    // While steps are running, the change handler puts back the old drive and keeps the folder.
    p.core.session().flags.stepsRunning = true;
    drives->setCurrentIndex(other);
    p.panel.DriveComboBox1Change();
    QCOMPARE(drives->currentText(), before);
    QCOMPARE(p.controls().folder(), dir.path());

    p.core.session().flags.stepsRunning = false;
    drives->setCurrentIndex(other);
    p.panel.DriveComboBox1Change();
    const QString drive = drives->itemData(other).toString();
    // Once allowed, the folder becomes the drive's cleaned path and the first row is current.
    QCOMPARE(p.controls().folder(), QDir::cleanPath(drive));
    QCOMPARE(p.panel.DirectoryList->currentRow(), 0);
}

// answer is queued on the operator as the folder the dialog returns; moves says whether the
// capture folder should end on a/b.
void CapturePanelTest::folderButton_data()
{
    QTest::addColumn<QString>("answer"); // relative to the temporary folder; "" cancels
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("moves");

    QTest::newRow("a folder inside") << QStringLiteral("a/b") << false << true;
    QTest::newRow("with a trailing separator") << QStringLiteral("a/b/") << false << true;
    QTest::newRow("cancelled") << QString() << false << false;
    // gone is never created, so picking it leaves the folder where it was.
    QTest::newRow("gone meanwhile") << QStringLiteral("gone") << false << false;
    QTest::newRow("during a run") << QStringLiteral("a/b") << true << false;
}

// "…" opens the folder dialog at the current folder; the list and the
// capture folder follow what it picks.
void CapturePanelTest::folderButton()
{
    QFETCH(QString, answer);
    QFETCH(bool, running);
    QFETCH(bool, moves);

    Page p;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    p.controls().setFolder(dir.path());
    // Remembered so that rows which do not move can check that the list's current row is
    // unchanged.
    const QString start = p.panel.DirectoryList->currentItem()->data(Qt::UserRole).toString();
    // For the cancelled row nothing is queued.
    if (!answer.isEmpty()) p.op.folderAnswers.enqueue(dir.filePath(answer));
    p.core.session().flags.stepsRunning = running;

    QVERIFY(p.panel.FolderBtn->isVisible());
    p.panel.FolderBtn->click();

    // During a run the button asks nothing; otherwise the dialog is asked once, starting at the
    // current folder.
    QCOMPARE(p.op.count(QStringLiteral("folder")), running ? 0 : 1);
    if (!running) QCOMPARE(p.op.asked.last().text, dir.path());
    // The row with a trailing separator must end on the same a/b path as the one without it.
    const QString expected = moves ? dir.filePath(QStringLiteral("a/b")) : dir.path();
    QCOMPARE(p.controls().folder(), expected);
    QCOMPARE(p.panel.DirectoryList->currentItem()->data(Qt::UserRole).toString(),
             moves ? expected : start);
    // The folders inside the one picked are listed below it.
    if (moves) QVERIFY(p.panel.DirectoryList->currentRow() == p.panel.DirectoryList->count() - 1);
}

// QTEST_MAIN supplies main(), which runs every slot; the .moc include is needed because a Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(CapturePanelTest)
#include "tst_capturepanel.moc"
