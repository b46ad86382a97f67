// The main window and the start-up: restored state, bindings to the core,
// layout rules, page switching, rename abandoning, dropped files, help,
// About, close-down, the real operator's dialogs.
#include "app/HelpViewer.h"
#include "app/StartUp.h"
#include "app/TForm1.h"
#include "app/WidgetOperator.h"
#include "autorun/TAutoRunForm.h"
#include "capture/CapturePanel.h"
#include "capture/TImageForm.h"
#include "core/DialogFolders.h"
#include "core/IniFile.h"
#include "dialogs/TSetAddress.h"
#include "dialogs/TVersionBox.h"
#include "link/Identity.h"
#include "panel/TPanelControl.h"
#include "ScriptedOperator.h"
#include "setupfiles/SetupFilesPanel.h"
#include "setupfiles/SplitterBar.h"
#include "setupfiles/TSaveNewDlg.h"
#include "TestFiles.h"
#include "widgets/DropDownCombo.h"
#include "widgets/FieldLabels.h"

#include <SimHost.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

using kxsim::Store;
using rz::app::TForm1;
using rz::setupfiles::StoreListing;

namespace
{

// A main window with a scripted operator and its side files in a folder of
// its own; the settings and history files are written before it starts.
struct Window {
    // Declared before the form, so the form is destroyed first, while the operator it was given
    // still exists.
    ScriptedOperator op;
    // Holds the settings, history, help and dropped files. Declared before the form, so the folder
    // is removed only after the form is gone.
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    // With the defaults nothing is written. The settings file is skipped when empty, but the
    // history file is skipped only when null, so an empty non-null array still writes an empty
    // history file.
    explicit Window(const QByteArray& ini = {}, const QByteArray& history = {})
    {
        if (!ini.isEmpty()) writeFile(iniPath(), ini);
        if (!history.isNull()) writeFile(dir.filePath(QStringLiteral("RIViz.bak")), history);
        // The options are filled in and the form is built only after both side files exist, so its
        // constructor reads them.
        TForm1::Options options;
        options.programFolder = dir.path();
        options.settingsPath = iniPath();
        options.op = &op;
        form = std::make_unique<TForm1>(options);
    }
    QString iniPath() const { return dir.filePath(QStringLiteral("rezarudo.INI")); }
    // Lets a test write w->Address instead of w.form->Address.
    TForm1* operator->() { return form.get(); }
    rz::link::Session& session() { return form->core().session(); }
    // Returns the exposure wait's result so callers can QVERIFY it. Geometry and visibility checks
    // need the window really mapped.
    bool show()
    {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
};

// Answers the next modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> act)
{
    // A zero timer fires once the caller has entered the dialog's own event loop. If no modal
    // widget is up yet, it re-arms through another timer rather than recursing on the stack. It
    // must be set up before the blocking call that opens the dialog.
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
        else
            whenModal(act);
    });
}

// Sends a drag-enter and then a drop with the same URLs to one widget. Whether the enter was
// accepted is reported separately, and the drop is sent either way.
void sendDrop(QWidget* target, const QPoint& pos, const QList<QUrl>& urls, bool* enterAccepted)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    *enterAccepted = enter.isAccepted();
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// A simulated instrument on its own loopback address.
std::unique_ptr<kxsim::SimHost> startSim(const char* address)
{
    // The port is the same for every simulator, so each test gives its own loopback address to
    // keep two simulators from clashing.
    kxsim::SimOptions options;
    options.address = QHostAddress(QString::fromLatin1(address));
    options.port = 5198;
    auto sim = std::make_unique<kxsim::SimHost>(options);
    // A failed start returns null, which the caller's QVERIFY turns into a failure instead of a
    // crash later.
    if (!sim->start()) sim.reset();
    return sim;
}

// The setup names the simulator was asked to store, in order.
QList<QByteArray> uploadedNames(const kxsim::SimHost& sim)
{
    QList<QByteArray> names;
    // Only commands ending in ";SET 204" count. From each one, the eight bytes starting at offset
    // 16 are taken as the name.
    for (const QByteArray& c : sim.commands())
        if (c.endsWith(";SET 204")) names << c.mid(16, 8);
    return names;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void firstRun();
    void restoredFromTheSettings_data();
    void restoredFromTheSettings();
    void closeDownWritesWhatTheWindowShows();
    void windowAndPageAsLeft();
    void addressFollowsTheConnection();
    void listChangesKeepTheBoxTexts();
    void identificationAndConnectionMenus();
    void layoutAtCreation();
    void layoutAfterResize_data();
    void layoutAfterResize();
    void splitterDrag_data();
    void splitterDrag();
    void pageSwitching_data();
    void pageSwitching();
    void pressesAbandonARename_data();
    void pressesAbandonARename();
    void drops_data();
    void drops();
    void help_data();
    void help();
    void shippedHelpFile();
    void aboutIsModal();
    void startUpShowsOnlyTheMainWindow();
    void fieldsAndImageButtonsAreNamed();
    void aboutBoxNamesTheSideFiles();
    void shellWindows_data();
    void shellWindows();
    void nameFilters_data();
    void nameFilters();
    void operatorDialogs();
    void fileDialogsStartWhereTheirKindWasLast_data();
    void fileDialogsStartWhereTheirKindWasLast();
};

// No settings and no history file, so every value shown comes from the built-in defaults.
void MainWindowTest::firstRun()
{
    Window w;
    QVERIFY(w.show());
    // With no Top or Left key, the window opens at 100,100.
    QCOMPARE(w->pos(), QPoint(100, 100));
    QCOMPARE(w->windowTitle(), QStringLiteral("REZarudo"));
    // The client area matches the design size, with the status bar's height counted into the
    // designed height.
    QCOMPARE(w->client()->width(), TForm1::designWidth);
    QCOMPARE(w->client()->height() + w->StatusBar1->height(), TForm1::designHeight);

    // The default address appears as text while the history list stays empty, so the text is not
    // one of the items.
    QCOMPARE(w->Address->currentText(), QStringLiteral("192.168.121.100"));
    QCOMPARE(w->Address->count(), 0);
    QCOMPARE(w->AutoFile->currentText(), QStringLiteral("test.txt"));
    QCOMPARE(w->AutoFile->count(), 0);
    // The settings' default, not the spin edit's designed 1.
    QCOMPARE(w->DispPanel->SpinFileNum->value(), 0);

    QCOMPARE(w->Model->text(), QStringLiteral("Model"));
    QCOMPARE(w->serialNo->text(), QStringLiteral("serialNo"));
    QCOMPARE(w->Version->text(), QStringLiteral("Version"));
    QCOMPARE(w->ConnectStatus->text(), QStringLiteral("    "));
    // The blank status text is still set bold, ready for a later "Connected" or "Non Connect".
    QVERIFY(w->ConnectStatus->font().bold());
    QVERIFY(!w->FileSave->isEnabled());
    QVERIFY(!w->Close1->isEnabled());

    // "Display取得" is up, both panels are shown, the capture panel on top.
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    QVERIFY(w->ListPanel->isVisible());
    QVERIFY(w->DispPanel->isVisible());
    // Probes the middle of the capture panel and expects the widget found there to be that panel
    // or one of its children, so nothing from the list panel covers it.
    const QPoint overlap = w->DispPanel->geometry().center();
    QWidget* top = w->KXPanel->childAt(overlap);
    QVERIFY(top == w->DispPanel || w->DispPanel->isAncestorOf(top));
    // The store tree starts collapsed under a root with two children, and no rename is in
    // progress.
    QVERIFY(w->ListPanel->rootNode->childCount() == 2 && !w->ListPanel->rootNode->isExpanded());
    QVERIFY(w->ListPanel->renameEdit->isHidden());
}

// Each row gives settings and history bytes and the values the started window must then show.
void MainWindowTest::restoredFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("history");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<int>("manNum");

    // Left is written in hex: 0x82 is 130, so with Top=140 the window opens at 130,140. CRLF line
    // endings are read the same as the LF endings of the other rows.
    QTest::newRow("all keys")
        << QByteArray("[Form]\r\nTop=140\r\nLeft=0x82\r\nText=127.0.0.41\r\nAutoNum=2\r\n"
                      "Auto0=a.txt\r\nAuto1=b.txt\r\nManNum=77\r\n")
        << QByteArray("127.0.0.41\r\n127.1.1.1\r\n") << QPoint(130, 140)
        << QStringLiteral("127.0.0.41")
        << QStringList{QStringLiteral("127.0.0.41"), QStringLiteral("127.1.1.1")}
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << 77;
    // AutoNum=1 without an Auto0 key yields one empty script item. An address absent from the
    // history still becomes the box's text.
    QTest::newRow("address not in the list, no history")
        << QByteArray("[Form]\nText=127.9.9.9\nAutoNum=1\n") << QByteArray() << QPoint(100, 100)
        << QStringLiteral("127.9.9.9") << QStringList{} << QStringList{QString()} << 0;
    // The stored number is larger than the spin edit allows, so the value shown is the clamped
    // one, not the stored one.
    QTest::newRow("start number above the spin edit's maximum")
        << QByteArray("[Form]\nManNum=99999999\n") << QByteArray() << QPoint(100, 100)
        << QStringLiteral("192.168.121.100") << QStringList{} << QStringList{} << 9999980;
}

void MainWindowTest::restoredFromTheSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, history);
    QFETCH(QPoint, pos);
    QFETCH(QString, address);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, scripts);
    QFETCH(int, manNum);

    // An empty history becomes a null array, so no history file is written at all.
    Window w(ini, history.isEmpty() ? QByteArray() : history);
    QVERIFY(w.show());
    QCOMPARE(w->pos(), pos);
    QCOMPARE(w->Address->currentText(), address);
    // The restored text reaches the connection as well as the box.
    QCOMPARE(w.form->core().connection().address(), address);
    QStringList shown;
    for (int i = 0; i < w->Address->count(); ++i)
        shown << w->Address->itemText(i);
    QCOMPARE(shown, addresses);
    shown.clear();
    for (int i = 0; i < w->AutoFile->count(); ++i)
        shown << w->AutoFile->itemText(i);
    QCOMPARE(shown, scripts);
    // Even with script items listed, the box text stays at its default, because it is not taken
    // from the list.
    QCOMPARE(w->AutoFile->currentText(), QStringLiteral("test.txt"));
    QCOMPARE(w->DispPanel->SpinFileNum->value(), manNum);
}

void MainWindowTest::closeDownWritesWhatTheWindowShows()
{
    Window w("[Form]\nAutoNum=1\nAuto0=a.txt\n");
    QVERIFY(w.show());
    // A scratch file in the session's folder that closing down must delete.
    const QString bmp = w.form->core().session().scratch.file(QStringLiteral("bmpfile.bmp"));
    QVERIFY(writeFile(bmp, "x"));

    w->move(33, 44);
    // Moving a shown window can take effect only after the window system answers, hence the
    // polling compare.
    QTRY_COMPARE(w->pos(), QPoint(33, 44));
    w->DispPanel->SpinFileNum->setValue(12);
    // Cleared first so the typed characters are the whole address.
    w->Address->lineEdit()->clear();
    QTest::keyClicks(w->Address->lineEdit(), QStringLiteral("127.0.0.42"));
    // The lists are changed through the core's models, so the settings written at exit must follow
    // the models, not the items the boxes held at start.
    w.form->core().addressItems().setStringList({QStringLiteral("127.0.10.1")});
    w.form->core().autoFileItems().setStringList(
        {QStringLiteral("a.txt"), QStringLiteral("b.txt")});

    // Exit closes the window, deletes the scratch file, and writes the position, address, start
    // number and script list to the settings file and the address list to the history file.
    w->Exit1->trigger();
    QVERIFY(!w->isVisible());
    QVERIFY(!QFile::exists(bmp));
    const rz::core::IniFile ini(w.iniPath());
    const QString form = QStringLiteral("Form");
    QCOMPARE(ini.readInteger(form, QStringLiteral("Top"), -1), 44);
    QCOMPARE(ini.readInteger(form, QStringLiteral("Left"), -1), 33);
    QCOMPARE(ini.readString(form, QStringLiteral("Text"), {}), QStringLiteral("127.0.0.42"));
    QCOMPARE(ini.readInteger(form, QStringLiteral("ManNum"), -1), 12);
    // Two scripts are now listed, so AutoNum is 2 even though the settings it started from said 1.
    QCOMPARE(ini.readInteger(form, QStringLiteral("AutoNum"), -1), 2);
    QCOMPARE(ini.readString(form, QStringLiteral("Auto1"), {}), QStringLiteral("b.txt"));
    // The history holds one address per line with CRLF endings.
    QCOMPARE(readFile(w.dir.filePath(QStringLiteral("RIViz.bak"))), QByteArray("127.0.10.1\r\n"));
}

// Size, capture page and script box are there again at the next start,
// shown by the window's own controls.
void MainWindowTest::windowAndPageAsLeft()
{
    // Declared outside the block so the capture folder outlives the first window and is still
    // there for the second.
    QTemporaryDir folder;
    QByteArray ini;
    {
        Window w;
        QVERIFY(w.show());
        w->resize(700, 640);
        QTRY_COMPARE(w->size(), QSize(700, 640));
        // Clicking toggles both boxes from their unchecked defaults, so the next start must show
        // them checked.
        w->DispPanel->saveCheck->click();
        w->DispPanel->autoCheck->click();
        w->DispPanel->PageNum->setValue(9);
        // Index 1 of the format box is the one the second window must show as "PNG".
        w->DispPanel->PictureFormat->setCurrentIndex(1);
        w.form->core().captureControls().setFolder(folder.path());
        w->AutoFile->lineEdit()->clear();
        QTest::keyClicks(w->AutoFile->lineEdit(), QStringLiteral("daily.txt"));
        w->Exit1->trigger();
        ini = readFile(w.iniPath());
    }
    // The second window gets the saved bytes written into its own new folder, so only the settings
    // file carries state across.
    Window next(ini);
    QVERIFY(next.show());
    QCOMPARE(next->size(), QSize(700, 640));
    QVERIFY(next->DispPanel->saveCheck->isChecked());
    QVERIFY(next->DispPanel->autoCheck->isChecked());
    QCOMPARE(next->DispPanel->PageNum->value(), 9);
    // The page count must come back enabled as well as set, not only hold its value.
    QVERIFY(next->DispPanel->PageNum->isEnabled());
    QCOMPARE(next->DispPanel->PictureFormat->currentText(), QStringLiteral("PNG"));
    QCOMPARE(next->DispPanel->DirectoryList->currentItem()->data(Qt::UserRole).toString(),
             folder.path());
    QCOMPARE(next->AutoFile->currentText(), QStringLiteral("daily.txt"));
}

void MainWindowTest::addressFollowsTheConnection()
{
    Window w;
    rz::link::Connection& connection = w.form->core().connection();
    // Select-all and then typing replaces the whole text rather than appending to it.
    w->Address->lineEdit()->selectAll();
    QTest::keyClicks(w->Address->lineEdit(), QStringLiteral("127.0.0.45"));
    QCOMPARE(connection.address(), QStringLiteral("127.0.0.45"));

    // A script's CONNECT line puts its address into the box.
    connection.setAddress(QStringLiteral("127.0.0.46"));
    QCOMPARE(w->Address->currentText(), QStringLiteral("127.0.0.46"));

    // Picking from the list is typing it.
    w.form->core().addressItems().setStringList(
        {QStringLiteral("127.0.10.1"), QStringLiteral("127.0.10.2")});
    w->Address->setCurrentIndex(1);
    QCOMPARE(connection.address(), QStringLiteral("127.0.10.2"));

    // The script box is bound both ways to the core's script text, the same as the address box is
    // to the connection.
    w.form->core().setAutoFileText(QStringLiteral("run.txt"));
    QCOMPARE(w->AutoFile->currentText(), QStringLiteral("run.txt"));
    w->AutoFile->lineEdit()->selectAll();
    QTest::keyClicks(w->AutoFile->lineEdit(), QStringLiteral("other.txt"));
    QCOMPARE(w.form->core().autoFileText(), QStringLiteral("other.txt"));
}

// A combo box would take an item as its text when its list is replaced,
// grows from empty, or has the shown item edited or removed.
void MainWindowTest::listChangesKeepTheBoxTexts()
{
    // The spies count every address or script-text change, so any text a combo box takes on by
    // itself shows up as a count.
    Window w;
    rz::link::Connection& connection = w.form->core().connection();
    QStringListModel& addresses = w.form->core().addressItems();
    QStringListModel& scripts = w.form->core().autoFileItems();
    QSignalSpy addressChanges(&connection, &rz::link::Connection::addressChanged);
    QSignalSpy scriptChanges(&w.form->core(), &rz::core::Core::autoFileTextChanged);

    // Growing the list from empty is the first case in which a combo box would select the new
    // item.
    addresses.insertRows(0, 1);
    addresses.setData(addresses.index(0), QStringLiteral("127.0.10.1"));
    addresses.setStringList({QStringLiteral("127.0.10.7"), QStringLiteral("127.0.10.8")});
    // Picking the first item is the one change expected here. The spy is cleared after it, so the
    // later count covers only the list edits.
    w->Address->setCurrentIndex(0);
    QCOMPARE(connection.address(), QStringLiteral("127.0.10.7"));
    addressChanges.clear();
    // Editing, then removing, the shown item and replacing the whole list must all leave the typed
    // address alone.
    addresses.setData(addresses.index(0), QStringLiteral("127.0.10.9"));
    addresses.removeRows(0, 1);
    addresses.setStringList({QStringLiteral("127.0.10.3")});
    QCOMPARE(w->Address->currentText(), QStringLiteral("127.0.10.7"));
    QCOMPARE(connection.address(), QStringLiteral("127.0.10.7"));
    QCOMPARE(addressChanges.count(), 0);

    // The script list is replaced, emptied and grown from empty. Through all of it the box keeps
    // its default text and the core sees no change.
    scripts.setStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    scripts.removeRows(0, 2);
    scripts.insertRows(0, 1);
    QCOMPARE(w->AutoFile->currentText(), QStringLiteral("test.txt"));
    QCOMPARE(w.form->core().autoFileText(), QStringLiteral("test.txt"));
    QCOMPARE(scriptChanges.count(), 0);
}

void MainWindowTest::identificationAndConnectionMenus()
{
    // The simulator must be running before the window connects. A failed start stops the test
    // here.
    const auto sim = startSim("127.0.0.44");
    QVERIFY(sim);
    Window w;
    w.form->core().connection().setAddress(QStringLiteral("127.0.0.44"));
    // The expected model, serial number and version come from parsing the simulator's own
    // identification reply.
    const rz::link::Identity id = rz::link::Identity::parse(sim->identification());

    // Connecting finishes asynchronously, so the first check polls until the identity arrives.
    w->ConnectBtn->click();
    QTRY_COMPARE(w->Model->text(), id.model);
    QCOMPARE(w->serialNo->text(), id.serialNo);
    QCOMPARE(w->Version->text(), id.version);
    QCOMPARE(w->ConnectStatus->text(), QStringLiteral("Connected"));
    QCOMPARE(w->Status->text(), QStringLiteral("接続完了"));

    // Quit disconnects at once, so the labels and the connected flag are checked without waiting.
    w->Quit->trigger();
    QCOMPARE(w->Status->text(), QStringLiteral("切断"));
    QCOMPARE(w->ConnectStatus->text(), QStringLiteral("Non Connect"));
    QVERIFY(!w.session().flags.connected);
    // No connection, no instrument named.
    QCOMPARE(w->Model->text(), QStringLiteral("Model"));
    QCOMPARE(w->serialNo->text(), QStringLiteral("serialNo"));
    QCOMPARE(w->Version->text(), QStringLiteral("Version"));

    // The Connect menu reconnects to the same simulator. Its connection count reaching 2 shows
    // that a new connection was made, not the old one kept.
    w->Connect->trigger();
    QTRY_VERIFY(w.session().flags.connected);
    QTRY_COMPARE(w->ConnectStatus->text(), QStringLiteral("Connected"));
    QTRY_COMPARE(sim->connectionCount(), 2);
}

// Checked without showing the window, so these sizes come from the layout done at construction.
void MainWindowTest::layoutAtCreation()
{
    Window w;
    auto* list = w->ListPanel;
    QCOMPARE(w->KXPanel->x(), 8);
    // Eight-pixel margins on both sides of the client area.
    QCOMPARE(w->KXPanel->width(), w->client()->width() - 2 * w->KXPanel->x());
    // The tree takes a third of the list panel and the splitter's minimum is a quarter. For a
    // panel 600 wide that is a 200-pixel tree and a 150-pixel minimum, by integer division.
    QCOMPARE(list->KXList->width(), list->width() / 3);
    QCOMPARE(list->KXList->x(), 0);
    // A one-pixel gap sits between the tree's right edge and the splitter.
    QCOMPARE(list->KXSplitter->x(), list->KXList->x() + list->KXList->width() + 1);
    QCOMPARE(list->KXSplitter->minSize(), list->width() / 4);
    // The sort and update buttons sit side by side, starting at the file list's left edge.
    QCOMPARE(list->SortBut->x(), list->FileList->x());
    QCOMPARE(list->UpdataBut->x(), list->FileList->x() + list->SortBut->width());
}

void MainWindowTest::layoutAfterResize_data()
{
    QTest::addColumn<QSize>("size");
    // The designed client size, then sizes that grow, narrow and flatten it.
    QTest::newRow("designed") << QSize(609, 572);
    QTest::newRow("larger") << QSize(900, 760);
    QTest::newRow("narrow and tall") << QSize(420, 800);
    QTest::newRow("wide and low") << QSize(1000, 400);
}

void MainWindowTest::layoutAfterResize()
{
    QFETCH(QSize, size);
    Window w;
    QVERIFY(w.show());
    auto* list = w->ListPanel;
    const int treeWidth = list->KXList->width();
    // Whatever the window's height is beyond its client area. Adding it back makes the client area
    // come out at exactly the row's size.
    const int chrome = w->height() - w->client()->height();
    w->resize(size.width(), size.height() + chrome);
    // A resize of a shown window may apply only later, so this polls until the client has the
    // size.
    QTRY_COMPARE(w->client()->size(), QSize(size.width(), size.height()));

    const QWidget* client = w->client();
    QCOMPARE(w->ToolBar1->width(), client->width());
    // The same eight-pixel margin on each side as at creation.
    QCOMPARE(w->KXPanel->width(), client->width() - 16);
    QCOMPARE(w->KXPanel->height(), client->height() - w->KXPanel->y());
    // The page control and both panels each fill the width of their container and its height below
    // their own top.
    for (QWidget* panel :
         {static_cast<QWidget*>(w->PageControl1), static_cast<QWidget*>(w->ListPanel),
          static_cast<QWidget*>(w->DispPanel)}) {
        QCOMPARE(panel->width(), w->KXPanel->width());
        QCOMPARE(panel->height(), w->KXPanel->height() - panel->y());
    }
    // The folder list grows and shrinks with the capture panel, always 150 pixels less than its
    // height.
    QCOMPARE(w->DispPanel->DirectoryList->height(), w->DispPanel->height() - 150);
    // Its frame holds the whole folder list.
    QVERIFY(w->DispPanel->RadioGroup3->geometry().bottom() >=
            w->DispPanel->DirectoryList->mapTo(w->DispPanel, QPoint(0, 0)).y() +
                w->DispPanel->DirectoryList->height());

    // The tree keeps its width; the file list takes the rest.
    QCOMPARE(list->KXList->width(), treeWidth);
    QCOMPARE(list->KXList->height(), list->height());
    QCOMPARE(list->KXSplitter->x(), list->KXList->width() + 1);
    QCOMPARE(list->FileList->x(), list->KXSplitter->x() + list->KXSplitter->width());
    QCOMPARE(list->FileList->x() + list->FileList->width(), list->width());
    QCOMPARE(list->SortBut->x(), list->FileList->x());
    QCOMPARE(list->UpdataBut->x(), list->FileList->x() + list->SortBut->width());
    // The buttons stay above the file list, not over it.
    QVERIFY(list->SortBut->y() + list->SortBut->height() <= list->FileList->y());
}

// Small moves follow the mouse exactly. Large ones are stopped by the minimum size on either side.
void MainWindowTest::splitterDrag_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<QString>("expect"); // "moved", "min", "max"
    QTest::newRow("left a little") << -40 << "moved";
    QTest::newRow("right a little") << 60 << "moved";
    QTest::newRow("far left") << -1000 << "min";
    QTest::newRow("far right") << 1000 << "max";
}

void MainWindowTest::splitterDrag()
{
    QFETCH(int, dx);
    QFETCH(QString, expect);
    Window w;
    // The list page is made current before showing, so the splitter is visible and receives the
    // mouse.
    w->PageControl1->setCurrentIndex(0);
    QVERIFY(w.show());
    auto* list = w->ListPanel;
    auto* bar = list->KXSplitter;
    const int before = list->KXList->width();
    const int minSize = bar->minSize();

    // Grabs the bar near its left edge. The global position is derived from the same point so both
    // coordinates of each event agree.
    const QPoint grab(1, 20);
    QMouseEvent press(QEvent::MouseButtonPress, grab, bar->mapToGlobal(grab), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    const QPoint to = grab + QPoint(dx, 0);
    // Only a press and a move are sent, with the left button held during the move. The width must
    // already follow the move, before any release.
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);

    // A free move adds dx. The far-left case stops at the minimum. The far-right case leaves the
    // file list exactly the minimum: for a panel 600 wide, a bar 4 wide and a minimum of 150, the
    // tree ends 600-1-4-150 = 445 wide.
    int expected = before + dx;
    if (expect == QLatin1String("min")) expected = minSize;
    if (expect == QLatin1String("max")) expected = list->width() - 1 - bar->width() - minSize;
    QCOMPARE(list->KXList->width(), expected);
    // The file list is never squeezed below the minimum, whichever way the bar moves.
    QVERIFY(list->FileList->width() >= minSize);
    QCOMPARE(bar->x(), list->KXList->width() + 1);
    QCOMPARE(list->FileList->x(), bar->x() + bar->width());
    // The buttons follow the file list.
    QCOMPARE(list->SortBut->x(), list->FileList->x());
    QCOMPARE(list->UpdataBut->x(), list->FileList->x() + list->SortBut->width());
}

void MainWindowTest::pageSwitching_data()
{
    // Each row marks one kind of work as running. Switching pages is allowed only when none is.
    QTest::addColumn<bool>("captureIdle");
    QTest::addColumn<bool>("sort");
    QTest::addColumn<bool>("stepsRunning");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("nothing running") << true << false << false << true;
    QTest::newRow("capture series") << false << false << false << false;
    QTest::newRow("sort under way") << true << true << false << false;
    QTest::newRow("script run") << true << false << true << false;
}

void MainWindowTest::pageSwitching()
{
    QFETCH(bool, captureIdle);
    QFETCH(bool, sort);
    QFETCH(bool, stepsRunning);
    QFETCH(bool, allowed);
    Window w;
    QVERIFY(w.show());
    auto& flags = w.session().flags;
    // Taking an operation kind on the session marks it busy until it is released below.
    if (!captureIdle) w.session().take(rz::link::OperationKind::Capture);
    if (sort) w.session().take(rz::link::OperationKind::Sort);
    flags.stepsRunning = stepsRunning;
    // The tab bar itself is clicked, so the refusal is tested on the path a user's click takes.
    QTabBar* tabs = w->PageControl1->tabBar();
    QSignalSpy changes(w->PageControl1, &QTabWidget::currentChanged);

    // Page 0 shows only the list panel, and page 1 only the capture panel.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    if (allowed) {
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QVERIFY(w->ListPanel->isVisible());
        QVERIFY(!w->DispPanel->isVisible());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w->PageControl1->currentIndex(), 1);
        QVERIFY(!w->ListPanel->isVisible());
        QVERIFY(w->DispPanel->isVisible());
        return;
    }
    // On refusal the page control and its tab bar both stay on the capture page. No change signal
    // is sent, and both panels stay shown as they were at start.
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
    QCOMPARE(changes.count(), 0);
    QVERIFY(w->DispPanel->isVisible());
    QVERIFY(w->ListPanel->isVisible());

    // Refusal lasts only as long as the work does.
    w.session().release(rz::link::OperationKind::Capture);
    w.session().release(rz::link::OperationKind::Sort);
    flags.stepsRunning = false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(w->PageControl1->currentIndex(), 0);
    QVERIFY(!w->DispPanel->isVisible());
}

void MainWindowTest::pressesAbandonARename_data()
{
    QTest::addColumn<QString>("target");
    for (const char* t : {"window", "KXPanel", "PageControl1", "tabs", "first page", "ListPanel",
                          "ToolBar1", "FileList", "KXList", "Status label"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void MainWindowTest::pressesAbandonARename()
{
    QFETCH(QString, target);
    Window w;
    w->PageControl1->setCurrentIndex(0);
    QVERIFY(w.show());
    // For the two item views the press goes to their viewports, which are the widgets that receive
    // the mouse.
    const QHash<QString, QWidget*> targets{
        {QStringLiteral("window"), w.form.get()},
        {QStringLiteral("KXPanel"), w->KXPanel},
        {QStringLiteral("PageControl1"), w->PageControl1},
        {QStringLiteral("tabs"), w->PageControl1->tabBar()},
        {QStringLiteral("first page"), w->TabSheet1},
        {QStringLiteral("ListPanel"), w->ListPanel},
        {QStringLiteral("ToolBar1"), w->ToolBar1},
        {QStringLiteral("FileList"), w->ListPanel->FileList->viewport()},
        {QStringLiteral("KXList"), w->ListPanel->KXList->viewport()},
        {QStringLiteral("Status label"), w->Status}};
    QWidget* widget = targets.value(target);
    QVERIFY(widget);

    // The rename edit is shown directly, which stands for a rename begun by the user.
    w->ListPanel->renameEdit->show();
    QVERIFY(w->ListPanel->renameEdit->isVisible());
    // The press alone must hide the edit. The release follows only to complete the click.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(w->ListPanel->renameEdit->isHidden());
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(2, 2));
}

void MainWindowTest::drops_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("handedOn");

    QTest::newRow("inside the file list") << "inside" << true;
    QTest::newRow("on its left edge") << "left edge" << false;
    QTest::newRow("on its bottom edge") << "bottom edge" << false;
    QTest::newRow("on the store tree") << "tree" << false;
    QTest::newRow("list hidden under the capture page") << "hidden" << false;
}

void MainWindowTest::drops()
{
    QFETCH(QString, where);
    QFETCH(bool, handedOn);
    const auto sim = startSim("127.0.0.43");
    QVERIFY(sim);
    Window w;
    w.form->core().connection().setAddress(QStringLiteral("127.0.0.43"));
    // For the hidden row, the capture page stays current, so the file list exists but cannot be
    // seen.
    if (where != QLatin1String("hidden")) w->PageControl1->setCurrentIndex(0);
    QVERIFY(w.show());
    w->ConnectBtn->click();
    // The drop needs a live connection and no reply being awaited, both before and after the
    // internal store is listed. Otherwise the upload could overlap the listing's own traffic.
    QTRY_VERIFY(w.session().flags.connected && w->ConnectStatus->text() == "Connected");
    QTRY_COMPARE(w.session().replyHandler(), rz::link::ReplyHandler::ignoreReply);
    w.form->core().listing().selectNode(StoreListing::Internal);
    QTRY_COMPARE(w.session().replyHandler(), rz::link::ReplyHandler::ignoreReply);

    // Two files for the drop under test and a third used only to prove afterwards that the first
    // drop sent nothing.
    const QString a = w.dir.filePath(QStringLiteral("S0000031.set"));
    const QString b = w.dir.filePath(QStringLiteral("S0000032.set"));
    const QString marker = w.dir.filePath(QStringLiteral("S0000039.set"));
    QVERIFY(writeFile(a, setupBytes(1)) && writeFile(b, setupBytes(2)) &&
            writeFile(marker, setupBytes(9)));
    // The log is emptied so uploadedNames sees only what the drops cause.
    sim->clearLog();

    QListView* list = w->ListPanel->FileList;
    QPoint at = list->rect().center();
    // Points on the list's own edge count as outside it. The bottom edge uses the height itself,
    // one past the last row of pixels the list covers.
    if (where == QLatin1String("left edge")) at.setX(0);
    if (where == QLatin1String("bottom edge")) at.setY(list->height());
    // The drop is sent to the main window, so the point is mapped from list coordinates into its
    // coordinates.
    QPoint pos = list->mapTo(w.form.get(), at);
    if (where == QLatin1String("tree"))
        pos = w->ListPanel->KXList->mapTo(w.form.get(), w->ListPanel->KXList->rect().center());

    bool accepted = false;
    sendDrop(w.form.get(), pos, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}, &accepted);
    // The window accepts the drag wherever it enters. What the drop later does depends only on
    // where it lands.
    QVERIFY(accepted);

    if (handedOn) {
        // The files are stored in drop order, and the second one's bytes arrive unchanged.
        QTRY_COMPARE(uploadedNames(*sim), (QList<QByteArray>{"S0000031", "S0000032"}));
        QTRY_COMPARE(sim->file(Store::Internal, "S0000032"), setupBytes(2));
        return;
    }
    // A drop that lands on the list after it shows that the first one, handled
    // before it, handed nothing on.
    if (where == QLatin1String("hidden")) {
        w->PageControl1->setCurrentIndex(0);
        QVERIFY(list->isVisible());
    }
    sendDrop(w.form.get(), list->mapTo(w.form.get(), list->rect().center()),
             {QUrl::fromLocalFile(marker)}, &accepted);
    // Once the marker has arrived, the log holds it alone, so the first drop uploaded nothing and
    // the operator heard no beep.
    QTRY_COMPARE(sim->file(Store::Internal, "S0000039"), setupBytes(9));
    QCOMPARE(uploadedNames(*sim), QList<QByteArray>{"S0000039"});
    QCOMPARE(w.op.count(QStringLiteral("beep")), 0);
}

void MainWindowTest::help_data()
{
    QTest::addColumn<QString>("file"); // "text", "missing" or "folder" (cannot be read)
    QTest::addColumn<bool>("linkIdle");
    QTest::addColumn<QString>("message");
    QTest::newRow("shown") << "text" << true << "";
    QTest::newRow("receive being handled") << "text" << false << "";
    QTest::newRow("missing") << "missing" << true << "ヘルプファイルがありません";
    QTest::newRow("cannot be read") << "folder" << true << "ヘルプファイルが開けません";
}

void MainWindowTest::help()
{
    QFETCH(QString, file);
    QFETCH(bool, linkIdle);
    QFETCH(QString, message);
    Window w;
    // The help file is looked up in the program folder.
    const QString path = w.dir.filePath(QStringLiteral("DARir.HLP"));
    const QByteArray text = "REZarudo ヘルプ\n\nCONNECT アドレス\n";
    if (file == QLatin1String("text")) QVERIFY(writeFile(path, text));
    // A folder of that name exists but cannot be read as a file, which gives the second error
    // text.
    if (file == QLatin1String("folder")) QVERIFY(QDir().mkdir(path));
    // With the link busy, the help request is dropped without a message and without a viewer.
    w.session().flags.linkIdle = linkIdle;
    w->Help2->trigger();
    if (!message.isEmpty()) {
        // The message is the error text, a newline, then the full path of the help file.
        QCOMPARE(w.op.texts(QStringLiteral("message")), QStringList{message + "\n" + path});
        QCOMPARE(w.op.asked.first().caption, QStringLiteral("ヘルプ"));
        QVERIFY(!w->helpViewer());
        return;
    }
    QCOMPARE(w.op.asked.size(), 0);
    if (!linkIdle) {
        QVERIFY(!w->helpViewer());
        return;
    }
    rz::app::HelpViewer* viewer = w->helpViewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->HelpText->toPlainText(), QString::fromUtf8(text));
    // The viewer shows the file's text as UTF-8 and does not let it be edited.
    QVERIFY(viewer->HelpText->isReadOnly());
    // Asked again, the same window shows the file as it is now.
    QVERIFY(writeFile(path, "REZarudo"));
    w->Help2->trigger();
    QCOMPARE(w->helpViewer(), viewer);
    QCOMPARE(viewer->HelpText->toPlainText(), QStringLiteral("REZarudo"));
}

void MainWindowTest::shippedHelpFile()
{
    // The file beside the built program: UTF-8 text that names every script
    // command and the side files.
    const QString path = QStringLiteral(RZ_BINARY_DIR "/DARir.HLP");
    const QByteArray bytes = readFile(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Any invalid UTF-8 sequence sets the decoder's error flag, so a file in another encoding
    // fails here.
    QVERIFY(!utf8.hasError());
    for (const char* word :
         {"CONNECT アドレス", "RECALL -I 名前", "SAVE -C 名前", "SET -I パス", "GET -C 名前,パス",
          "DISP -S フォルダ", "%名前=値", "99 文字", "10 秒", "Yes", "rezarudo.INI", "RIViz.bak",
          "PANELSET.set", "stocfile.set", "bmpfile.bmp", "F1", "Ctrl+Q"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
}

void MainWindowTest::aboutIsModal()
{
    Window w;
    rz::dialogs::TVersionBox box;
    // The window is given this box for About.
    w->setVersionBox(&box);
    QVERIFY(w.show());
    QWidget* shown = nullptr;
    // Set up before the trigger, because a modal box blocks the trigger until the box is answered.
    whenModal([&](QWidget* modal) {
        shown = modal;
        box.OKButton->click();
    });
    w->About1->trigger();
    QCOMPARE(shown, &box);
    // The box returned Accepted and is closed once its OK button is clicked.
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
}

void MainWindowTest::startUpShowsOnlyTheMainWindow()
{
    // Its own folder and operator, since StartUp builds every window itself.
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    // Starting up also sets the application name.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("RE_Zarudo"));
    QVERIFY(QTest::qWaitForWindowExposed(&startUp.Form1()));
    // Every other window is created but stays hidden, and closing it does not quit the
    // application.
    for (QWidget* window : startUp.windows()) {
        const bool main = window == &startUp.Form1();
        QCOMPARE(window->isVisible(), main);
        // Only closing the main window ends the program.
        QCOMPARE(window->testAttribute(Qt::WA_QuitOnClose), main);
    }
    // Eight windows in all, the main one included.
    QCOMPARE(startUp.windows().size(), 8);
}

// What an assistive tool reads for each field and image-only button of
// every window: a name, never nothing.
void MainWindowTest::fieldsAndImageButtonsAreNamed()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    QStringList nameless;
    int fields = 0;
    for (QWidget* window : startUp.windows()) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // Qt's own parts (the menu bar's overflow button) speak for themselves.
            if (w->objectName().startsWith(QLatin1String("qt_"))) continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            // A widget with no accessible interface counts as having an empty name.
            const QString name = face ? face->text(QAccessible::Name) : QString();
            // Window, widget and class are listed on one line, so a failure message names each
            // widget without a name.
            const QString where = window->objectName() + QLatin1Char('/') + w->objectName() +
                                  QLatin1Char(' ') +
                                  QString::fromLatin1(w->metaObject()->className());
            if (rz::widgets::isField(w)) {
                ++fields;
                // A field must both pass the widgets' own name check and give assistive tools a
                // non-blank name.
                if (!rz::widgets::fieldHasName(w) || name.trimmed().isEmpty()) nameless << where;
            }
            auto* b = qobject_cast<QToolButton*>(w);
            // A tool button showing only an icon needs both a tooltip and an accessible name.
            if (b && b->text().isEmpty() && !b->icon().isNull() &&
                (b->toolTip().isEmpty() || name.isEmpty()))
                nameless << where;
        }
    }
    // Guards against the loop passing simply because it found no fields.
    QVERIFY(fields > 10);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
    QCOMPARE(startUp.Form1().ConnectBtn->toolTip(), QStringLiteral("接続"));
    QCOMPARE(startUp.Form1().AutoButton->accessibleName(), QStringLiteral("実行"));
    QCOMPARE(startUp.Form1().ToolStop->accessibleName(), QStringLiteral("停止"));
}

// The About box lists the places the started program really uses.
void MainWindowTest::aboutBoxNamesTheSideFiles()
{
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("own.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    // The About box is entry 6 of the start-up's windows.
    auto* box = qobject_cast<rz::dialogs::TVersionBox*>(startUp.windows().at(6));
    QVERIFY(box);
    const QStringList lines = box->FileLocations->toPlainText().split(QLatin1Char('\n'));
    // Every location is inside the program folder, written with a trailing slash. The settings
    // line uses the file name actually given, not the usual one.
    const QString folder = dir.path() + QLatin1Char('/');
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("ファイルの場所 (プログラムのフォルダ)"),
                        QStringLiteral("設定ファイル: ") + folder + QStringLiteral("own.INI"),
                        QStringLiteral("アドレス履歴: ") + folder + QStringLiteral("RIViz.bak"),
                        QStringLiteral("ヘルプ: ") + folder + QStringLiteral("DARir.HLP"),
                        QStringLiteral("作業用フォルダ: ") + folder,
                        QStringLiteral("一時ファイル: ") + folder + QStringLiteral("scratch/"),
                    }));
    QVERIFY(box->FileLocations->isReadOnly());
    // All six lines are seen without scrolling.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // A vertical scroll bar maximum of 0 means the box shows every line without scrolling.
    QCOMPARE(box->FileLocations->verticalScrollBar()->maximum(), 0);
}

void MainWindowTest::shellWindows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");

    QTest::newRow("viewer") << 1 << QStringLiteral("Display") << QSize(812, 517);
    QTest::newRow("Save-New") << 2 << QStringLiteral("Save-New") << QSize(314, 165);
    QTest::newRow("address dialog") << 3 << QStringLiteral("IPアドレス設定") << QSize(270, 193);
    QTest::newRow("auto-run log") << 4 << QStringLiteral("AutoRun_Log") << QSize(428, 304);
    QTest::newRow("front panel") << 5 << QStringLiteral("PanelControl") << QSize(724, 454);
    QTest::newRow("About box") << 6 << QStringLiteral("バージョン情報") << QSize(434, 338);
    QTest::newRow("setup file contents") << 7 << QStringLiteral("内容表示") << QSize(640, 420);
}

void MainWindowTest::shellWindows()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    QWidget* window = startUp.windows().at(index);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->size(), size);
    // Each entry is a window of its own, not a child of the main window.
    QVERIFY(window->isWindow());
    // The auto-run log starts with its designed text.
    QCOMPARE(startUp.AutoRunForm().Auto_Log->toPlainText(), QStringLiteral("Auto_Log"));
}

void MainWindowTest::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("dialog");

    // Pairs become "description (pattern)" and a trailing bar adds no empty filter.
    // "Setup|*.set;*.SET" becomes "Setup (*.set *.SET)", the semicolon turned into a space.
    QTest::newRow("bitmaps and all, trailing bar")
        << QStringLiteral("ビットマップファイル|*.bmp|すべてのファイル|*.*|")
        << QStringLiteral("ビットマップファイル (*.bmp);;すべてのファイル (*.*)");
    QTest::newRow("two patterns") << QStringLiteral("Setup|*.set;*.SET")
                                  << QStringLiteral("Setup (*.set *.SET)");
    // No filter gives no dialog filter.
    QTest::newRow("none") << QString() << QString();
}

void MainWindowTest::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QString, dialog);
    QCOMPARE(rz::app::WidgetOperator::nameFilters(filter), dialog);
}

// The real operator: captions and texts reach the boxes unchanged, the
// answers come back, and the Save-New dialog returns what was typed.
void MainWindowTest::operatorDialogs()
{
    // The operator that opens real message boxes and dialogs. Each answer is queued with whenModal
    // before the blocking call.
    rz::app::WidgetOperator op;
    QString caption, text;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // A Yes click makes askYesNo return true, and the caption and text are passed through as
    // given.
    QVERIFY(op.askYesNo(QStringLiteral("既存のファイルに上書きしますか。"),
                        QStringLiteral("REZarudo")));
    QCOMPARE(caption, QStringLiteral("REZarudo"));
    QCOMPARE(text, QStringLiteral("既存のファイルに上書きしますか。"));

    whenModal([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    // An empty caption is accepted, and No gives false.
    QVERIFY(!op.askYesNo(QStringLiteral("?"), QString()));

    // The plain message offers exactly one button, Ok.
    QList<QMessageBox::StandardButton> buttons;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        for (QAbstractButton* b : box->buttons())
            buttons << box->standardButton(b);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    op.message(QStringLiteral("Select any file."), QString());
    QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(text, QStringLiteral("Select any file."));

    // With no Save-New dialog set, askSetupName returns an empty name without showing anything.
    QCOMPARE(op.askSetupName(QStringLiteral("hint"), QStringLiteral("S")), QString());
    rz::setupfiles::TSaveNewDlg dialog;
    op.setSaveNewDlg(&dialog);
    // The dialog is filled and confirmed as soon as it is up. Whatever the edit holds is returned
    // as the name.
    whenModal([&](QWidget*) {
        dialog.Edit1->setText(QStringLiteral("1234567"));
        dialog.SetBtn->click();
    });
    QCOMPARE(op.askSetupName(QStringLiteral("(７桁のファイルＮｏ.)"), QStringLiteral("S")),
             QStringLiteral("1234567"));
    // The hint goes into one label and the prefix into the other before the dialog is shown.
    QCOMPARE(dialog.Label2->text(), QStringLiteral("(７桁のファイルＮｏ.)"));
    QCOMPARE(dialog.StaticText1->text(), QStringLiteral("S"));
}

void MainWindowTest::fileDialogsStartWhereTheirKindWasLast_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("filter");
    // Each row names the folder a save dialog of that kind must open in.
    QTest::addColumn<QString>("startsIn"); // "capture", "setup" or "text"

    // Setup rows are told apart by suffix alone, with no filter given.
    QTest::newRow("setup file to the PC")
        << QStringLiteral("set") << QString() << QStringLiteral("setup");
    QTest::newRow("picture saved")
        << QStringLiteral("bmp") << QStringLiteral("Bitmaps|*.bmp|PNG|*.png|All|*.*")
        << QStringLiteral("capture");
    // With no suffix, a picture filter still makes it a picture dialog, opening in the capture
    // folder.
    QTest::newRow("picture of the viewer")
        << QString() << QStringLiteral("Bitmaps|*.bmp|PNG|*.png|All|*.*")
        << QStringLiteral("capture");
    QTest::newRow("traffic log") << QStringLiteral("txt") << QStringLiteral("Text|*.txt")
                                 << QStringLiteral("text");
}

// A save dialog opens in the folder its kind of file was last chosen in
// (pictures: the capture folder), and what is chosen there is remembered
// for setup files and texts, never for pictures.
void MainWindowTest::fileDialogsStartWhereTheirKindWasLast()
{
    QFETCH(QString, suffix);
    QFETCH(QString, filter);
    QFETCH(QString, startsIn);
    QTemporaryDir capture, setup, text, elsewhere;
    rz::core::DialogFolders folders;
    // The picture folder is given as a function, so it is asked for when the dialog opens, not
    // stored.
    folders.setPictureFolder([&] { return capture.path(); });
    folders.setSetupFolder(setup.path());
    folders.setTextFolder(text.path());
    rz::app::WidgetOperator op;
    op.setDialogFolders(&folders);

    const QString start = startsIn == QLatin1String("capture") ? capture.path()
                          : startsIn == QLatin1String("setup") ? setup.path()
                                                               : text.path();
    QString shownFolder;
    // The chosen file lies in a fourth folder, so any folder remembered afterwards can be told
    // apart from the starting ones. A missing suffix becomes bmp.
    const QString chosen = elsewhere.filePath(QStringLiteral("x.") +
                                              (suffix.isEmpty() ? QStringLiteral("bmp") : suffix));
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The folder the dialog opened in is recorded before a file is selected in another one.
        shownFolder = dialog->directory().absolutePath();
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    // The returned path is the one selected in the dialog, suffix included.
    QCOMPARE(op.chooseSaveFile(QStringLiteral("x"), suffix, filter), chosen);
    QCOMPARE(shownFolder, start);
    // Only the folder of the row's own kind moves to where the file was chosen. The other stays as
    // set.
    QCOMPARE(folders.setupFolder(),
             startsIn == QLatin1String("setup") ? elsewhere.path() : setup.path());
    QCOMPARE(folders.textFolder(),
             startsIn == QLatin1String("text") ? elsewhere.path() : text.path());
    // Picture saves never change the picture folder, which still comes from the capture function.
    QCOMPARE(folders.folderFor(rz::core::DialogFolders::Kind::Picture), capture.path());
}

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
