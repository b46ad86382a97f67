// The setup-file page through its widgets against the simulator: the store
// tree, the file list's pop-up menu in both command sets, the Save-New
// dialog, the in-place rename, paste from the clipboard and the sort button.
#include "app/WidgetOperator.h"
#include "setupfiles/SetupFilesPanel.h"
#include "setupfiles/TSaveNewDlg.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

using kxsim::Store;
using rz::setupfiles::SetupFilesPanel;
using rz::setupfiles::StoreListing;
using rz::setupfiles::TSaveNewDlg;

namespace
{

// Builds simulator options that differ from the defaults only in the firmware string. The tests
// use "1.10" for the older command set, which sets the session's oldFirmware flag (checked in
// menuEnabling), and "1.30" for the newer one.
kxsim::SimOptions firmware(const QByteArray& version)
{
    kxsim::SimOptions o;
    o.firmware = version;
    return o;
}

// What the platform delivers for a double-click: press, release, double
// click, release.
void doubleClick(QWidget* widget, const QPoint& pos)
{
    // The single click comes first so that the widget sees an ordinary press and release before
    // the double-click. The release after mouseDClick closes the second press, so no button is
    // left held for the next event.
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// A scripted operator whose Save-New question is the real dialog.
class DialogOperator : public ScriptedOperator
{
public:
    // The operator owns the dialog, so it outlives each question. saveNewDialog relies on this
    // when it checks that the dialog keeps its last text for the next time.
    TSaveNewDlg dialog;
    rz::app::WidgetOperator widgets{nullptr};

    // The widget operator is pointed at the member dialog here. From then on, every name question
    // it answers goes through that one dialog object.
    DialogOperator() { widgets.setSaveNewDlg(&dialog); }
    QString askSetupName(const QString& hint, const QString& prefix) override
    {
        // The base call still runs so that the scripted operator's record of questions stays
        // complete; its answer is discarded and the dialog's answer is returned instead.
        ScriptedOperator::askSetupName(hint, prefix);
        return widgets.askSetupName(hint, prefix);
    }
};

// The page bound to a core connected to its own simulator, shown offscreen.
struct Page {
    // Declared before panel, so it is built first. The panel's constructor already reads the
    // core's file-list model, which would not exist if the order were reversed.
    SimCore t;
    SetupFilesPanel panel;
    // Every status text the session emits, in order. Tests search it for the status an action
    // should have shown.
    QStringList statuses;

    Page(const QString& address, const kxsim::SimOptions& options = {})
        : t(address, options), panel(t.core->listing().fileList())
    {
        // The panel receives the core's listing, setup operations, transfer, sorter and contents.
        // buttonsStandOverTheList builds a panel without this call to test layout alone.
        panel.bind({t.core->listing(), t.core->setupOps(), t.core->transfer(), t.core->sorter(),
                    t.core->contents()});
        // A fixed size and a shown window give rows and tree items real rectangles. The mouse
        // helpers below click at the centres of those rectangles, and the menu checks rely on
        // isVisible.
        panel.resize(480, 320);
        panel.show();
        // The panel is the connection's context, so the connection ends with the panel. The lambda
        // keeps this, so the Page must stay at its address while it lives.
        QObject::connect(&t.session(), &rz::link::Session::statusChanged, &panel,
                         [this](const QString& s) { statuses << s; });
    }

    // True only when the simulator has started and the core has connected and identified the
    // instrument. Every test checks this before it drives any widget.
    bool start() { return t.started() && t.connectAndIdentify(); }

    // The root opens with a double-click, as the tree's own.
    void openRoot()
    {
        // A double-click on an open root closes it again, as treeAndMenuAtStart shows, so the
        // helper acts only while the root is closed.
        if (panel.rootNode->isExpanded()) return;
        QTreeWidget* tree = panel.KXList;
        // The item's rectangle is in viewport coordinates, so the events go to the viewport, not
        // to the tree widget itself.
        doubleClick(tree->viewport(), tree->visualItemRect(panel.rootNode).center());
    }

    void clickNode(QTreeWidgetItem* item)
    {
        // Store nodes are children of the root and have no visible rectangle until it is open, so
        // the root is opened first.
        openRoot();
        QTreeWidget* tree = panel.KXList;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    }

    // Clicks a store node and waits for its listing.
    bool list(int node)
    {
        // The listing is ready only when three things hold: the link is idle, the core's selected
        // node is the one clicked, and entries arrived. A store with no files would make this
        // return false.
        clickNode(panel.itemOf(node));
        return t.waitIdle() && t.core->listing().selectedNode() == node &&
               waitFor([&] { return !t.core->listing().entries().isEmpty(); });
    }

    void clickRow(int row)
    {
        // visualRect gives the row's rectangle in viewport coordinates, which is where mouse
        // events for a list view belong.
        QListView* view = panel.FileList;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }

    // A right-click on the file list; true when the pop-up menu opened.
    bool openPopup()
    {
        QListView* view = panel.FileList;
        const QModelIndex current = view->currentIndex();
        // The event goes where a right-click on the current row would land. Without a current
        // index it falls back to a point near the viewport's top-left corner.
        const QPoint pos = current.isValid() ? view->visualRect(current).center() : QPoint(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
        // The menu is still open when sendEvent returns, so the panel must show it without a
        // blocking loop of its own. The visibility result depends on that.
        QApplication::sendEvent(view->viewport(), &event);
        return panel.PopupMenu1->isVisible();
    }

    // Chooses an item of the pop-up menu with the mouse, through "Save" for
    // its sub-items. A disabled item is clicked all the same.
    void choose(QAction* action)
    {
        // If the menu does not open, nothing is chosen. The caller's later checks on sent commands
        // then fail instead of this helper.
        if (!openPopup()) return;
        QMenu* menu = panel.PopupMenu1;
        // OverWrite and New sit in the Save2 sub-menu. They are reached by clicking the Save
        // entry, which opens that sub-menu beside the main one.
        if (action == panel.OverWrite || action == panel.New) {
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(panel.Save2->menuAction()).center());
            // The helper waits up to one second for the sub-menu. If it never appears, the main
            // menu is closed so the next openPopup starts from a clean state.
            if (!QTest::qWaitFor([&] { return panel.Save2->isVisible(); }, 1000)) {
                menu->hide();
                return;
            }
            menu = panel.Save2;
        }
        // A click on a disabled action does nothing. This is how the "disabled" data rows expect
        // an empty command log.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        // Both menus are hidden in case the chosen action left them open, so the next openPopup
        // starts from closed menus.
        panel.Save2->hide();
        panel.PopupMenu1->hide();
    }

    // Everything sent up to now has arrived once a refresh's listing is
    // there; returns the commands before it.
    QList<QByteArray> commandsSoFar()
    {
        // The sentinel strings take the place of the command list, so a failing QCOMPARE shows
        // which stage went wrong.
        if (!t.waitIdle()) return {"(busy)"};
        // The log length is counted before the refresh so the helper can tell whether the refresh
        // put anything new in the log.
        const int before = static_cast<int>(t.sim->commands().size());
        QTest::mouseClick(panel.UpdataBut, Qt::LeftButton);
        if (!t.waitIdle()) return {"(no listing)"};
        QList<QByteArray> commands = t.sim->commands();
        // A refresh refused by the core leaves the log as long as before, and that case is
        // reported rather than mistaken for success.
        if (commands.size() <= before) return {"(refresh not sent)"};
        // Only the refresh's own listing query is removed. For example, a log of [DEL, LST?, LST?]
        // becomes [DEL, LST?], keeping any listing the action itself requested.
        commands.removeLast();
        return commands;
    }
};

// Runs steps one after the other from the event loop, 50 ms apart; each step
// plans the next before it acts, so that a step which opens a modal dialog
// is followed inside that dialog's loop.
void runSteps(const QList<std::function<void()>>& steps, int i = 0)
{
    // Steps past the end schedule nothing, and the recursion stops there.
    if (i >= steps.size()) return;
    // The list is captured by value, so every pending timer holds its own copy even after the
    // caller's list is gone.
    QTimer::singleShot(50, [steps, i] {
        // The next step is scheduled before this one runs. If step i opens a modal dialog and
        // blocks, step i+1 still fires 50 ms later inside that dialog's loop.
        runSteps(steps, i + 1);
        steps[i]();
    });
}

QMessageBox* openMessageBox()
{
    // The first visible message box among top-level windows is returned. The function returns
    // nullptr when none is open, so callers must check for it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

} // namespace

class SetupFilesPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void treeAndMenuAtStart();
    void menuEnabling_data();
    void menuEnabling();
    void rightClickAwayFromRows();
    void popupReachesInstrument_data();
    void popupReachesInstrument();
    void saveNewDialog_data();
    void saveNewDialog();
    void renameThroughEditField();
    void renameAbandonedByHiding();
    void pressOnThePageEndsRename_data();
    void pressOnThePageEndsRename();
    void buttonsStandOverTheList();
    void renameRefusedUnderOlderSet();
    void pasteTwoFiles_data();
    void pasteTwoFiles();
    void refusedTreeSelectionSnapsBack_data();
    void refusedTreeSelectionSnapsBack();
    void sortButtonPressedTwice();
    void keysDriveTheMenuPaths_data();
    void keysDriveTheMenuPaths();
    void keysOpenMenuAndRenameField_data();
    void keysOpenMenuAndRenameField();
};

void SetupFilesPanelTest::treeAndMenuAtStart()
{
    // Each test talks to its own simulator at the address given here.
    Page p(QStringLiteral("127.0.0.140"));
    QVERIFY(p.start());
    SetupFilesPanel& ui = p.panel;
    QCOMPARE(ui.rootNode->text(0), QStringLiteral("KX"));
    QCOMPARE(ui.internalNode->text(0), QStringLiteral("Internal"));
    QCOMPARE(ui.cardNode->text(0), QStringLiteral("Card"));
    QVERIFY(!ui.rootNode->isExpanded());
    QVERIFY(!ui.KXList->rootIsDecorated());
    // The tree shows 19×19 icons with no root decoration; the icon checks below take pixmaps at
    // this same size.
    QCOMPARE(ui.KXList->iconSize(), QSize(19, 19));

    // The selected node shows image 1, the others image 0.
    QVERIFY(p.list(StoreListing::Card));
    // Listing a store also opened the root, because clickNode calls openRoot first.
    QVERIFY(ui.rootNode->isExpanded());
    const QImage selected = ui.cardNode->icon(0).pixmap(19, 19).toImage();
    const QImage plain = ui.internalNode->icon(0).pixmap(19, 19).toImage();
    QCOMPARE(selected.size(), QSize(19, 19));
    QVERIFY(selected != plain);
    // The root shares the unselected image, so only the selected store node differs.
    QCOMPARE(ui.rootNode->icon(0).pixmap(19, 19).toImage(), plain);

    // A double-click on the root closes it and empties the list; nothing
    // goes to the instrument for the root.
    p.t.sim->clearLog();
    doubleClick(ui.KXList->viewport(), ui.KXList->visualItemRect(ui.rootNode).center());
    QVERIFY(!ui.rootNode->isExpanded());
    QCOMPARE(p.t.core->listing().selectedNode(), int(StoreListing::Root));
    QCOMPARE(ui.FileList->model()->rowCount(), 0);
    // The wait gives any stray command time to reach the simulator before the empty log is
    // asserted.
    QTest::qWait(100);
    QCOMPARE(p.t.sim->commands(), QList<QByteArray>{});

    // The top-level menu items, in order. "Save" is the entry that opens the Save2 sub-menu.
    const QStringList items{"PCへ保存", "貼り付け", "削除",    "名前の変更",
                            "Recall",   "Save",     "内容表示"};
    QStringList shown;
    for (QAction* a : ui.PopupMenu1->actions())
        shown << a->text();
    QCOMPARE(shown, items);
    // Save2 holds exactly two actions, OverWrite and New, checked by text below.
    QCOMPARE(ui.Save2->actions().size(), 2);
    QCOMPARE(ui.OverWrite->text(), QStringLiteral("OverWrite"));
    QCOMPARE(ui.New->text(), QStringLiteral("New"));
}

// Under "1.10", Recall and Save are enabled only when the internal store was listed last. Swapping
// the order checks that the state follows the latest listing, not the first. Under "1.30", both
// are always enabled.
void SetupFilesPanelTest::menuEnabling_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("then");
    QTest::addColumn<bool>("enabled");
    const int in = StoreListing::Internal;
    const int card = StoreListing::Card;
    QTest::newRow("older, card after internal") << QByteArray("1.10") << in << card << false;
    QTest::newRow("older, internal after card") << QByteArray("1.10") << card << in << true;
    QTest::newRow("newer, card after internal") << QByteArray("1.30") << in << card << true;
    QTest::newRow("newer, internal after card") << QByteArray("1.30") << card << in << true;
}

void SetupFilesPanelTest::menuEnabling()
{
    QFETCH(QByteArray, version);
    QFETCH(int, first);
    QFETCH(int, then);
    QFETCH(bool, enabled);
    Page p(QStringLiteral("127.0.0.141"), firmware(version));
    QVERIFY(p.start());
    QCOMPARE(p.t.session().flags.oldFirmware, version == "1.10");
    QVERIFY(p.list(first));
    QVERIFY(p.list(then));
    // A row is selected first, because the row-dependent items are off without one, as
    // rightClickAwayFromRows shows.
    p.clickRow(0);
    QCOMPARE(p.panel.Set_Recall->isEnabled(), enabled);
    QCOMPARE(p.panel.Save2->menuAction()->isEnabled(), enabled);
    // The other items do not depend on the store; delete, rename, the copy
    // to the PC and the contents need the newer command set.
    QVERIFY(p.panel.Paste1->isEnabled());
    // Delete, rename, copy-to-PC and contents depend on the firmware rather than the store, so
    // each must be enabled exactly when the version is not "1.10".
    for (QAction* a : {p.panel.Delete1, p.panel.Rename1, p.panel.PC1, p.panel.Contents1})
        QCOMPARE(a->isEnabled(), version != "1.10");
}

// A right-click away from any row leaves no row the menu could act on: the
// selection goes, and only what needs no row is offered.
void SetupFilesPanelTest::rightClickAwayFromRows()
{
    Page p(QStringLiteral("127.0.0.144"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    p.clickRow(1);
    QCOMPARE(p.t.core->listing().selectedRow(), 1);

    QListView* view = p.panel.FileList;
    // The point is five pixels above the viewport's bottom edge. The next line confirms that no
    // row lies there.
    const QPoint empty(5, view->viewport()->height() - 5);
    QVERIFY(!view->indexAt(empty).isValid());
    QContextMenuEvent away(QContextMenuEvent::Mouse, empty, view->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(view->viewport(), &away);
    QVERIFY(p.panel.PopupMenu1->isVisible());
    // The right-click away from rows cleared the core's selected row as well as the view's
    // selection.
    QCOMPARE(p.t.core->listing().selectedRow(), -1);
    QVERIFY(view->selectionModel()->selectedRows().isEmpty());
    for (QAction* a :
         {p.panel.PC1, p.panel.Delete1, p.panel.Rename1, p.panel.Set_Recall, p.panel.OverWrite})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QVERIFY(p.panel.Paste1->isEnabled());
    QVERIFY(p.panel.New->isEnabled());
    p.panel.PopupMenu1->hide();

    // On a row, the menu acts on that row.
    const QPoint onRow = view->visualRect(view->model()->index(2, 0)).center();
    QContextMenuEvent there(QContextMenuEvent::Mouse, onRow, view->viewport()->mapToGlobal(onRow));
    QApplication::sendEvent(view->viewport(), &there);
    QCOMPARE(p.t.core->listing().selectedRow(), 2);
    QVERIFY(p.panel.Delete1->isEnabled());
    p.panel.PopupMenu1->hide();
}

void SetupFilesPanelTest::popupReachesInstrument_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("node");
    // row is the entry clicked before the menu opens; -1 means no row is clicked, which is what
    // New needs.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("item");
    // typed is the answer given to the name question; it is only used by the New rows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("present"); // on the instrument afterwards
    QTest::addColumn<QByteArray>("absent");

    using L = QList<QByteArray>;
    const QByteArray nu("1.30");
    const QByteArray old("1.10");
    const int in = StoreListing::Internal;
    const int card = StoreListing::Card;
    // A single NUL byte. Save names are padded with NULs to nine bytes; for example, "S0000002" is
    // 8 bytes plus 1.
    const QByteArray nul(1, '\0');

    QTest::newRow("newer recall, card")
        << nu << card << 0 << "Recall" << QString() << L{":CARD:STUP:NAME S0000010;RCL"}
        << "S0000010 RECALL" << QByteArray() << QByteArray();
    QTest::newRow("newer overwrite, internal")
        << nu << in << 1 << "OverWrite" << QString()
        << L{":SRAM:STUP:NAME S0000002" + nul + ";SAV", ":SRAM:STUP:LST?"} << "S0000002.set SAVE"
        << QByteArray("S0000002") << QByteArray();
    QTest::newRow("newer new, card")
        << nu << card << -1 << "New"
        << "ABC" << L{":CARD:STUP:NAME ABC" + QByteArray(6, '\0') + ";SAV", ":CARD:STUP:LST?"}
        << "ABC SAVE" << QByteArray("ABC") << QByteArray();
    QTest::newRow("newer delete, card")
        << nu << card << 1 << "削除" << QString()
        << L{":CARD:STUP:NAME S0000011.set;DEL", ":CARD:STUP:LST?"} << "S0000011.set 削除"
        << QByteArray() << QByteArray("S0000011");
    QTest::newRow("newer save to PC, internal")
        << nu << in << 2 << "PCへ保存" << QString() << L{":SRAM:STUP:NAME S0000003;GET?"}
        << QString() << QByteArray() << QByteArray();

    QTest::newRow("older recall, internal")
        << old << in << 0 << "Recall" << QString() << L{"*RCL 0000001"} << "S0000001 RECALL"
        << QByteArray() << QByteArray();
    QTest::newRow("older recall, card: disabled")
        << old << card << 0 << "Recall" << QString() << L{} << QString() << QByteArray()
        << QByteArray();
    QTest::newRow("older overwrite, internal")
        << old << in << 2 << "OverWrite" << QString() << L{"*SAV 0000003", ":SRAM:STUP:LST?"}
        << "S0000003 SAVE" << QByteArray("S0000003") << QByteArray();
    QTest::newRow("older overwrite, card: disabled")
        << old << card << 0 << "OverWrite" << QString() << L{} << QString() << QByteArray()
        << QByteArray();
    QTest::newRow("older new, internal")
        << old << in << -1 << "New"
        << "1234567" << L{"*SAV 1234567", ":SRAM:STUP:LST?"} << "S1234567 SAVE"
        << QByteArray("S1234567") << QByteArray();
    // On the older set, the delete sends nothing and the file stays.
    QTest::newRow("older delete: nothing") << old << in << 0 << "削除" << QString() << L{}
                                           << QString() << QByteArray("S0000001") << QByteArray();
    // The older command set has no download by name.
    QTest::newRow("older save to PC, card: disabled")
        << old << card << 1 << "PCへ保存" << QString() << L{} << QString() << QByteArray()
        << QByteArray();
}

void SetupFilesPanelTest::popupReachesInstrument()
{
    QFETCH(QByteArray, version);
    QFETCH(int, node);
    QFETCH(int, row);
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, status);
    QFETCH(QByteArray, present);
    QFETCH(QByteArray, absent);

    Page p(QStringLiteral("127.0.0.143"), firmware(version));
    QVERIFY(p.start());
    QVERIFY(p.list(node));
    if (row >= 0) {
        p.clickRow(row);
        QCOMPARE(p.t.core->listing().selectedRow(), row);
    }
    // The tree node is mapped to the simulator's store, so file checks look in the right place.
    const Store store = node == StoreListing::Card ? Store::Card : Store::Internal;
    // The entry text is taken before the action, because a delete or overwrite relists the store.
    const QString entry = row >= 0 ? p.t.core->listing().entries().at(row) : QString();
    const QString localCopy = p.t.folder() + QStringLiteral("copy.set");
    // Answers are queued before the action. Only the question that actually arises consumes its
    // answer; the rest stay unused.
    p.t.op.fileAnswers.enqueue(localCopy);
    p.t.op.nameAnswers.enqueue(typed);
    p.t.op.yesNoAnswers.enqueue(true); // the delete's question

    QAction* action = nullptr;
    // The item is found by its text, so the data's item column must match an action's text
    // exactly.
    for (QAction* a :
         {p.panel.PC1, p.panel.Delete1, p.panel.Set_Recall, p.panel.OverWrite, p.panel.New})
        if (a->text() == item) action = a;
    QVERIFY(action);
    p.t.sim->clearLog();
    p.statuses.clear();
    p.choose(action);
    QCOMPARE(p.commandsSoFar(), commands);
    if (!status.isEmpty()) QVERIFY2(p.statuses.contains(status), qPrintable(p.statuses.join('|')));
    if (!present.isEmpty()) QVERIFY(!p.t.sim->file(store, present).isEmpty());
    if (!absent.isEmpty()) QVERIFY(p.t.sim->file(store, absent).isEmpty());
    // A file is written only by copy-to-PC rows that sent a fetch. The disabled older-set row must
    // leave no local copy.
    const bool fetched = item == QStringLiteral("PCへ保存") && !commands.isEmpty();
    QCOMPARE(QFile::exists(localCopy), fetched);
    if (fetched) {
        QCOMPARE(p.t.op.asked.first().kind, QStringLiteral("save"));
        QCOMPARE(p.t.op.asked.first().text, entry);
        // The local copy must equal the instrument file named by the entry's first eight
        // characters; for example, "S0000003.set" gives "S0000003".
        QCOMPARE(readFile(localCopy), p.t.sim->file(store, entry.left(8).toLatin1()));
    }
    // None of the paths may show an error message.
    QCOMPARE(p.t.op.count(QStringLiteral("message")), 0);
}

void SetupFilesPanelTest::saveNewDialog_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("close"); // enter, ok, cancel, escape, closebox
    // fixed is typed after the "too long" box is accepted. The value "cancel" instead cancels the
    // dialog at that point.
    QTest::addColumn<QString>("fixed"); // typed after "too long" was shown
    QTest::addColumn<QList<QByteArray>>("commands");

    using L = QList<QByteArray>;
    const QByteArray nu("1.30");
    const QByteArray pad5(5, '\0');
    QTest::newRow("enter is OK") << nu << "ABC"
                                 << "enter" << QString()
                                 << L{":SRAM:STUP:NAME ABC" + pad5 + QByteArray(1, '\0') + ";SAV",
                                      ":SRAM:STUP:LST?"};
    QTest::newRow("OK button, eight characters")
        << nu << "ABCDEFGH"
        << "ok" << QString()
        << L{":SRAM:STUP:NAME ABCDEFGH" + QByteArray(1, '\0') + ";SAV", ":SRAM:STUP:LST?"};
    // "ABCDEFGHI" has nine characters, one over the limit. The box appears, the dialog stays open,
    // and "ABCDEFG" is saved padded with two NULs to nine bytes.
    QTest::newRow("too long stays open, then shortened")
        << nu << "ABCDEFGHI"
        << "enter"
        << "ABCDEFG"
        << L{":SRAM:STUP:NAME ABCDEFG" + QByteArray(2, '\0') + ";SAV", ":SRAM:STUP:LST?"};
    // After the box, cancel sends nothing at all.
    QTest::newRow("too long, then cancel") << nu << "ABCDEFGHI"
                                           << "ok"
                                           << "cancel" << L{};
    QTest::newRow("cancel button") << nu << "ABC"
                                   << "cancel" << QString() << L{};
    QTest::newRow("escape") << nu << "ABC"
                            << "escape" << QString() << L{};
    QTest::newRow("close box") << nu << "ABC"
                               << "closebox" << QString() << L{};
    QTest::newRow("older set, number")
        << QByteArray("1.10") << "1234567"
        << "enter" << QString() << L{"*SAV 1234567", ":SRAM:STUP:LST?"};
}

void SetupFilesPanelTest::saveNewDialog()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, typed);
    QFETCH(QString, close);
    QFETCH(QString, fixed);
    QFETCH(QList<QByteArray>, commands);

    // The core asks the real dialog.
    auto op = std::make_unique<DialogOperator>();
    kxsim::SimOptions o = firmware(version);
    o.address = QHostAddress(QStringLiteral("127.0.0.144"));
    kxsim::SimHost sim(o);
    QVERIFY(sim.start());
    // A temporary folder serves as the program folder, so this test writes nothing outside it.
    QTemporaryDir dir;
    rz::core::Core core(*op);
    core.setProgramFolder(dir.path());
    core.connection().setAddress(o.address.toString());
    core.connection().ConnectClick();
    // Connected with the reply handler back to ignoreReply means identification has finished and
    // the link is free.
    QVERIFY(waitFor([&] {
        return core.session().flags.connected &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    }));
    SetupFilesPanel panel(core.listing().fileList());
    panel.bind({core.listing(), core.setupOps(), core.transfer(), core.sorter(), core.contents()});
    panel.show();
    // The node is selected through the core rather than the tree, so no mouse traffic happens
    // before the dialog.
    core.listing().selectNode(StoreListing::Internal);
    // The simulator's internal store starts with three files.
    QVERIFY(waitFor([&] { return core.listing().entries().size() == 3; }));
    sim.clearLog();

    TSaveNewDlg& dlg = op->dialog;
    // Maps the close column to what the operator does; any other value, meaning the close box,
    // closes the dialog window.
    const auto press = [&dlg](const QString& how) {
        if (how == QLatin1String("enter"))
            QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        else if (how == QLatin1String("ok"))
            QTest::mouseClick(dlg.SetBtn, Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
        else
            dlg.close();
    };

    bool shown = false;
    QString hint, prefix, boxText, textUnderBox;
    bool openUnderBox = false;
    // The first step runs inside the dialog's modal loop. It reads the hint and prefix while the
    // dialog is open, replaces the text, and closes the dialog the chosen way.
    QList<std::function<void()>> steps{[&] {
        shown = dlg.isVisible();
        hint = dlg.Label2->text();
        prefix = dlg.StaticText1->text();
        dlg.Edit1->selectAll();
        QTest::keyClicks(dlg.Edit1, typed);
        press(close);
    }};
    if (!fixed.isEmpty()) {
        steps << [&] {
            // If no box is open, the step does nothing and the checks on boxText below fail.
            QMessageBox* box = openMessageBox();
            if (!box) return;
            boxText = box->text();
            openUnderBox = dlg.isVisible();
            textUnderBox = dlg.Edit1->text();
            box->accept();
        };
        steps << [&] {
            if (fixed == QLatin1String("cancel")) {
                press(fixed);
                return;
            }
            dlg.Edit1->selectAll();
            QTest::keyClicks(dlg.Edit1, fixed);
            press(QStringLiteral("enter"));
        };
    }
    runSteps(steps);
    // trigger returns only after the dialog has closed, which is why runSteps is scheduled first.
    panel.New->trigger();

    QVERIFY(shown);
    QVERIFY(!dlg.isVisible());
    if (version == "1.10") {
        // On the older set, the dialog shows the seven-digit hint with the fixed prefix "S". The
        // newer set shows its own hint and a blank prefix.
        QCOMPARE(hint, QStringLiteral("(７桁のファイルＮｏ.)"));
        QCOMPARE(prefix, QStringLiteral("S"));
    } else {
        QCOMPARE(hint, QStringLiteral("(拡張子を除いて８文字)"));
        QCOMPARE(prefix, QStringLiteral(" "));
    }
    if (!fixed.isEmpty()) {
        QCOMPARE(boxText, QStringLiteral("Filename is too long."));
        // While the box was open, the dialog stayed open underneath it with the rejected text
        // untouched.
        QVERIFY(openUnderBox);
        QCOMPARE(textUnderBox, typed);
    }
    // A refresh's listing tells that everything sent before it has arrived;
    // it is refused while the save still waits for its last piece.
    QVERIFY(waitFor([&] {
        return core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply &&
               !core.session().sequenceWaiting();
    }));
    // The refresh is requested through the core, without the page's button.
    core.listing().UpdataButClick();
    QVERIFY(sim.waitForReceived(":SRAM:STUP:LST?\n"));
    QVERIFY(waitFor(
        [&] { return core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply; }));
    QList<QByteArray> sent = sim.commands();
    QVERIFY(!sent.isEmpty());
    // The listing query just requested is removed, leaving only what the save sent.
    sent.removeLast();
    QCOMPARE(sent, commands);
    // The dialog keeps the last text for the next time.
    QCOMPARE(dlg.Edit1->text(),
             fixed.isEmpty() || fixed == QLatin1String("cancel") ? typed : fixed);
}

void SetupFilesPanelTest::renameThroughEditField()
{
    Page p(QStringLiteral("127.0.0.145"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    const QByteArray original = p.t.sim->file(Store::Internal, "S0000002");
    p.clickRow(1);
    // Choosing rename shows the edit field filled with the row's full name.
    p.choose(p.panel.Rename1);
    QLineEdit* edit = p.panel.renameEdit;
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("S0000002.set"));
    // Over the entry: one pixel above its top, as wide as the list.
    const QRect entry = p.panel.FileList->visualRect(p.panel.FileList->model()->index(1, 0));
    const QPoint entryTop = p.panel.FileList->viewport()->mapTo(&p.panel, entry.topLeft());
    // The field lies over the row: at the list's left edge, one pixel above the row's top mapped
    // into panel coordinates, as wide as the list and 18 pixels high.
    QCOMPARE(edit->geometry(),
             QRect(p.panel.FileList->x(), entryTop.y() - 1, p.panel.FileList->width(), 18));
    // The log is cleared only once the link is idle, so traffic from opening the rename is not
    // counted.
    QVERIFY(p.t.waitIdle());

    p.t.sim->clearLog();
    edit->selectAll();
    // The whole old text is selected, so the typed name replaces it rather than being appended.
    QTest::keyClicks(edit, QStringLiteral("S0000009.set"));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(edit->isHidden());
    QVERIFY(waitFor([&] { return p.t.core->listing().entries().contains("S0000009.set"); }));
    QVERIFY(p.t.waitIdle());
    // The rename is a delete of the old name, an upload of 204 bytes under the new name, and a
    // listing. No fetch appears after the log was cleared, so the contents were obtained before
    // Return was pressed.
    QCOMPARE(p.t.sim->commands(),
             (QList<QByteArray>{":SRAM:STUP:NAME S0000002.set;DEL",
                                ":SRAM:STUP:NAME S0000009;SET 204", original, ":SRAM:STUP:LST?"}));
    QCOMPARE(p.t.sim->file(Store::Internal, "S0000009"), original);
    QVERIFY(p.t.sim->file(Store::Internal, "S0000002").isEmpty());
    QVERIFY(!p.t.core->listing().entries().contains("S0000002.set"));
    QVERIFY(!p.t.core->transfer().rename().inProgress());
    // The rename leaves no local file named after the new name in the program folder.
    QVERIFY(!QFile::exists(p.t.folder() + QStringLiteral("S0000009.set")));
}

void SetupFilesPanelTest::renameAbandonedByHiding()
{
    Page p(QStringLiteral("127.0.0.146"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    p.clickRow(0);
    p.choose(p.panel.Rename1);
    QVERIFY(p.panel.renameEdit->isVisible());
    QVERIFY(p.t.core->transfer().rename().inProgress());
    QVERIFY(p.t.waitIdle());
    p.t.sim->clearLog();

    // Hidden by a mouse press elsewhere: the typed name is never applied.
    p.panel.renameEdit->setText(QStringLiteral("S0000009.set"));
    // Hiding the field ends the rename at once. This is what a mouse press elsewhere does, as
    // pressOnThePageEndsRename shows.
    p.panel.renameEdit->hide();
    QVERIFY(!p.t.core->transfer().rename().inProgress());
    // A late key handler after hiding must not commit the typed name.
    p.panel.renameEditKeyDown();
    QCOMPARE(p.commandsSoFar(), QList<QByteArray>{});
    QVERIFY(p.t.core->listing().entries().contains("S0000001.set"));
    QVERIFY(p.t.sim->file(Store::Internal, "S0000009").isEmpty());

    // Hiding the page does not abandon a rename under way.
    p.clickRow(0);
    p.choose(p.panel.Rename1);
    QVERIFY(p.t.core->transfer().rename().inProgress());
    // Only the field's own hiding abandons a rename; hiding the whole page does not.
    p.panel.hide();
    QVERIFY(p.t.core->transfer().rename().inProgress());
}

void SetupFilesPanelTest::pressOnThePageEndsRename_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("tree") << "tree";
    QTest::newRow("file list") << "list";
    QTest::newRow("page beside the buttons") << "page";
}

// The page ends its own rename field, without a main window around it.
void SetupFilesPanelTest::pressOnThePageEndsRename()
{
    QFETCH(QString, where);
    Page p(QStringLiteral("127.0.92.1"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    p.clickRow(0);
    p.choose(p.panel.Rename1);
    QVERIFY(p.panel.renameEdit->isVisible());
    QVERIFY(p.t.core->transfer().rename().inProgress());

    QWidget* target = p.panel.KXList->viewport();
    // By default the press lands two pixels in from the tree viewport's bottom-left corner, away
    // from any item.
    QPoint at(2, target->height() - 2);
    if (where == QLatin1String("list")) {
        target = p.panel.FileList->viewport();
        at = QPoint(2, target->height() - 2);
    } else if (where == QLatin1String("page")) {
        target = &p.panel;
        // Eight pixels right of the refresh button, near the top, is bare page. The next line
        // verifies that no child widget is there.
        at = QPoint(p.panel.UpdataBut->geometry().right() + 8, 4);
        QVERIFY(!p.panel.childAt(at));
    }
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    // The press alone ends the rename, before its release arrives.
    QVERIFY(p.panel.renameEdit->isHidden());
    QVERIFY(!p.t.core->transfer().rename().inProgress());
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Sort and 更新 stand side by side over the file list's left edge, however
// the page and its tree are sized.
void SetupFilesPanelTest::buttonsStandOverTheList()
{
    // An empty model is enough here, since only the layout is checked.
    QStringListModel files;
    SetupFilesPanel page(files);
    // Two page sizes times three tree widths give six layouts, and the buttons must line up in
    // each of them.
    for (const QSize size : {QSize(480, 320), QSize(900, 200)}) {
        page.resize(size);
        for (int tree : {60, 150, 300}) {
            page.setKXListWidth(tree);
            QCOMPARE(page.SortBut->x(), page.FileList->x());
            QCOMPARE(page.UpdataBut->x(), page.FileList->x() + page.SortBut->width());
        }
    }
}

void SetupFilesPanelTest::renameRefusedUnderOlderSet()
{
    // The older set cannot delete: a rename would leave the old file too.
    Page p(QStringLiteral("127.0.0.147"), firmware("1.10"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    p.clickRow(0);
    p.t.sim->clearLog();
    // The item is not offered; the core refuses it all the same.
    QVERIFY(!p.panel.Rename1->isEnabled());
    // The disabled item ignores the click, so the one beep checked below comes from the direct
    // slot call.
    p.choose(p.panel.Rename1);
    // Called directly, the slot reaches the core, which refuses the rename and beeps.
    p.panel.Rename1Click();
    QVERIFY(p.panel.renameEdit->isHidden());
    QVERIFY(!p.t.core->transfer().rename().inProgress());
    QCOMPARE(p.t.op.count(QStringLiteral("beep")), 1);
    QCOMPARE(p.commandsSoFar(), QList<QByteArray>{});
}

void SetupFilesPanelTest::pasteTwoFiles_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("newer set") << QByteArray("1.30");
    QTest::newRow("older set") << QByteArray("1.10");
}

void SetupFilesPanelTest::pasteTwoFiles()
{
    QFETCH(QByteArray, version);
    Page p(QStringLiteral("127.0.0.148"), firmware(version));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Card));
    // A holds 204 bytes, a full setup. B holds only 100 bytes, which leads to a question before it
    // is sent.
    const QByteArray a(204, 'a');
    const QByteArray b(100, 'b');
    const QString pathA = p.t.folder() + QStringLiteral("S0000031.set");
    const QString pathB = p.t.folder() + QStringLiteral("NEXT.set");
    QVERIFY(writeFile(pathA, a));
    QVERIFY(writeFile(pathB, b));

    // A clipboard without files does nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("S0000031.set"));
    p.t.sim->clearLog();
    p.choose(p.panel.Paste1);
    QCOMPARE(p.commandsSoFar(), QList<QByteArray>{});

    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(pathA), QUrl::fromLocalFile(pathB)});
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
    // NEXT.set is 100 bytes: sent once the operator says Yes.
    p.t.op.yesNoAnswers.enqueue(true);
    p.t.sim->clearLog();
    p.choose(p.panel.Paste1);
    // The pasted name is padded on the left to eight characters: "NEXT" gets four spaces.
    QVERIFY(waitFor([&] { return p.t.core->listing().entries().contains("    NEXT.set"); }));
    QVERIFY(p.t.waitIdle());
    // 100 bytes plus 104 NULs make 204, so the short file is sent at full length.
    const QByteArray bPadded = b + QByteArray(104, '\0');
    // Each file is sent with its own name and contents, followed by its own listing, in clipboard
    // order. Both command sets use the same commands here.
    QCOMPARE(p.t.sim->commands(),
             (QList<QByteArray>{":CARD:STUP:NAME S0000031;SET 204", a, ":CARD:STUP:LST?",
                                ":CARD:STUP:NAME     NEXT;SET 204", bPadded, ":CARD:STUP:LST?"}));
    QCOMPARE(p.t.sim->file(Store::Card, "S0000031"), a);
}

void SetupFilesPanelTest::refusedTreeSelectionSnapsBack_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("sort");
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<bool>("changes");
    QTest::newRow("script running") << true << false << false << false;
    QTest::newRow("sort under way") << false << true << false << false;
    QTest::newRow("runner switching the store") << true << false << true << true;
}

void SetupFilesPanelTest::refusedTreeSelectionSnapsBack()
{
    QFETCH(bool, running);
    QFETCH(bool, sort);
    QFETCH(bool, resumed);
    QFETCH(bool, changes);
    Page p(QStringLiteral("127.0.0.149"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    const QStringList before = p.t.core->listing().entries();
    auto& f = p.t.session().flags;
    // The flags are set directly, without a real run. take claims the link for a sort.
    f.stepsRunning = running;
    if (sort) p.t.session().take(rz::link::OperationKind::Sort);
    f.stepResumed = resumed;
    p.t.sim->clearLog();

    p.clickNode(p.panel.cardNode);
    // Only a resumed run may switch the store; otherwise the tree snaps back to the internal node.
    const int expected = changes ? StoreListing::Card : StoreListing::Internal;
    QCOMPARE(p.t.core->listing().selectedNode(), expected);
    QCOMPARE(p.panel.KXList->currentItem(), p.panel.itemOf(expected));
    QCOMPARE(p.panel.KXList->selectedItems(), QList<QTreeWidgetItem*>{p.panel.itemOf(expected)});
    const int other = changes ? StoreListing::Internal : StoreListing::Card;
    // Whichever node ends up selected must carry the selected image, and the other the plain one.
    QVERIFY(p.panel.itemOf(expected)->icon(0).pixmap(19, 19).toImage() !=
            p.panel.itemOf(other)->icon(0).pixmap(19, 19).toImage());
    // No listing while a run or a sort has the link, whichever node shows.
    QCOMPARE(p.t.core->listing().entries(), before);
    // Run and sort are cleared before commandsSoFar, because its refresh would be refused
    // otherwise.
    f.stepsRunning = false;
    p.t.session().release(rz::link::OperationKind::Sort);
    f.stepResumed = false;
    QCOMPARE(p.commandsSoFar(), QList<QByteArray>{});
}

void SetupFilesPanelTest::sortButtonPressedTwice()
{
    Page p(QStringLiteral("127.0.0.150"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    // S0000001 is replaced with 204 bytes of '1', then the list is refreshed. The test can then
    // check that sorting keeps these contents.
    p.t.sim->removeFile(Store::Internal, "S0000001");
    p.t.sim->putFile(Store::Internal, "S0000001", QByteArray(204, '1'));
    QTest::mouseClick(p.panel.UpdataBut, Qt::LeftButton);
    QVERIFY(p.t.waitIdle());
    p.t.sim->clearLog();

    QTest::mouseClick(p.panel.SortBut, Qt::LeftButton);
    // The second press comes while the first file is being fetched.
    QVERIFY(p.t.sim->waitForReceived(";GET?\n"));
    QTest::mouseClick(p.panel.SortBut, Qt::LeftButton);
    // While the sort holds the link, the right-click opens no menu.
    QVERIFY(!p.openPopup());
    // The sort may take up to 15 seconds to report that it has finished.
    QVERIFY(waitFor([&] { return p.t.session().status() == QStringLiteral("Sort 完了"); }, 15000));
    QVERIFY(p.openPopup());
    p.panel.PopupMenu1->hide();

    int fetches = 0;
    for (const QByteArray& c : p.t.sim->commands())
        fetches += c.endsWith(";GET?");
    // Three fetches, one per file, show that the second press started no second sort.
    QCOMPARE(fetches, 3);
    QCOMPARE(p.panel.FileList->model()->rowCount(), 3);
    QCOMPARE(p.t.sim->file(Store::Internal, "S0000001"), QByteArray(204, '1'));
}

// Each key goes the way of its menu item or button, refused where the mouse
// would be: the instrument's log says what reached it.
void SetupFilesPanelTest::keysDriveTheMenuPaths_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("onTree");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");        // selected first with the arrow keys; -1 none
    // refuse is "detached" when a sort or run has taken the menu, or "running" when steps are
    // running.
    QTest::addColumn<QString>("refuse"); // "", "detached" (a sort or run has the menu), "running"
    QTest::addColumn<QList<QByteArray>>("commands");

    using L = QList<QByteArray>;
    const QByteArray nu("1.30");
    const QByteArray old("1.10");
    QTest::newRow("Delete") << nu << false << int(Qt::Key_Delete) << 1 << QString()
                            << L{":CARD:STUP:NAME S0000011.set;DEL", ":CARD:STUP:LST?"};
    QTest::newRow("Delete, no row") << nu << false << int(Qt::Key_Delete) << -1 << QString() << L{};
    QTest::newRow("Delete, menu taken")
        << nu << false << int(Qt::Key_Delete) << 1 << QStringLiteral("detached") << L{};
    QTest::newRow("Delete, older set")
        << old << false << int(Qt::Key_Delete) << 1 << QString() << L{};
    QTest::newRow("F5 on the list")
        << nu << false << int(Qt::Key_F5) << 0 << QString() << L{":CARD:STUP:LST?"};
    QTest::newRow("F5 on the tree")
        << nu << true << int(Qt::Key_F5) << -1 << QString() << L{":CARD:STUP:LST?"};
    QTest::newRow("F5 during a run")
        << nu << false << int(Qt::Key_F5) << 0 << QStringLiteral("running") << L{};
    QTest::newRow("Enter on the tree")
        << nu << true << int(Qt::Key_Return) << -1 << QString() << L{":CARD:STUP:LST?"};
    QTest::newRow("Enter on the tree during a run")
        << nu << true << int(Qt::Key_Return) << -1 << QStringLiteral("running") << L{};
    QTest::newRow("Up on the tree lists the other store")
        << nu << true << int(Qt::Key_Up) << -1 << QString() << L{":SRAM:STUP:LST?"};
    QTest::newRow("Up on the tree during a run")
        << nu << true << int(Qt::Key_Up) << -1 << QStringLiteral("running") << L{};
}

void SetupFilesPanelTest::keysDriveTheMenuPaths()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, onTree);
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(QString, refuse);
    QFETCH(QList<QByteArray>, commands);

    Page p(QStringLiteral("127.0.1.1"), firmware(version));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Card));
    QListView* list = p.panel.FileList;
    list->setFocus();
    if (row >= 0) {
        // End then Home puts the current row at 0 through the keys. Down is then pressed row
        // times; for example, row 1 is End, Home, Down.
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Home);
    }
    for (int i = 0; i < row; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    // When row is -1, no key was pressed and no row is selected.
    QCOMPARE(p.t.core->listing().selectedRow(), row);
    p.t.op.yesNoAnswers.enqueue(true); // the delete's question
    auto& f = p.t.session().flags;
    // Detaching the popup is how the listing marks the menu as taken.
    if (refuse == QLatin1String("detached")) p.t.core->listing().setPopupAttached(false);
    if (refuse == QLatin1String("running")) f.stepsRunning = true;
    p.t.sim->clearLog();

    QWidget* target = onTree ? static_cast<QWidget*>(p.panel.KXList) : list;
    QTest::keyClick(target, Qt::Key(key));
    // The run flag is cleared before the refresh in commandsSoFar, which it would otherwise block.
    f.stepsRunning = false;
    QCOMPARE(p.commandsSoFar(), commands);
    QCOMPARE(p.t.op.count(QStringLiteral("message")), 0);
    // The popup is reattached so the listing is left in its normal state.
    p.t.core->listing().setPopupAttached(true);
}

void SetupFilesPanelTest::keysOpenMenuAndRenameField_data()
{
    QTest::addColumn<QString>("keys"); // "menu key", "Shift+F10" or "F2"
    QTest::addColumn<bool>("detached");
    // Each key is tried both with the menu free and with the menu taken, giving six rows.
    for (const char* k : {"menu key", "Shift+F10", "F2"}) {
        QTest::newRow(k) << QString::fromLatin1(k) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, menu taken").arg(QLatin1String(k))))
            << QString::fromLatin1(k) << true;
    }
}

void SetupFilesPanelTest::keysOpenMenuAndRenameField()
{
    QFETCH(QString, keys);
    QFETCH(bool, detached);
    Page p(QStringLiteral("127.0.1.1"));
    QVERIFY(p.start());
    QVERIFY(p.list(StoreListing::Internal));
    QListView* list = p.panel.FileList;
    list->setFocus();
    // End, Home, Down selects row 1 using the keys alone.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(p.t.core->listing().selectedRow(), 1);
    p.t.core->listing().setPopupAttached(!detached);

    if (keys == QLatin1String("menu key")) {
        // What the platform makes of the menu key: a keyboard context-menu
        // event for the widget with the focus.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                list->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(list, &event);
    } else if (keys == QLatin1String("Shift+F10")) {
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    } else {
        QTest::keyClick(list, Qt::Key_F2);
    }
    const bool menu = keys != QLatin1String("F2");
    // The menu key and Shift+F10 open the menu, and F2 opens the rename field; a taken menu blocks
    // all three.
    QCOMPARE(p.panel.PopupMenu1->isVisible(), menu && !detached);
    QCOMPARE(p.panel.renameEdit->isVisible(), !menu && !detached);
    // The menu acts on the row chosen with the keys, wherever the event was.
    QCOMPARE(p.t.core->listing().selectedRow(), 1);
    if (!menu && !detached) {
        QCOMPARE(p.panel.renameEdit->text(), p.t.core->listing().entries().at(1));
        // The field takes focus, unless the application has no focused widget at all.
        QVERIFY(p.panel.renameEdit->hasFocus() || !QApplication::focusWidget());
    }
    // The popup is hidden and reattached in every row, whether or not the menu opened.
    p.panel.PopupMenu1->hide();
    p.t.core->listing().setPopupAttached(true);
}

// QTEST_MAIN supplies the application object that the widgets and clipboard need, then runs every
// private slot as a test.
QTEST_MAIN(SetupFilesPanelTest)
#include "tst_setupfilespanel.moc"
