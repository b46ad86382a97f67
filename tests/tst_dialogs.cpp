// The address dialog (its decisions in the address book, its controls, its
// keys, and how the main window opens it and grows the address list) and the
// About box (texts, sizes, the link to the project's page).
#include "app/TForm1.h"
#include "core/Core.h"
#include "dialogs/AddressBook.h"
#include "dialogs/TSetAddress.h"
#include "dialogs/TVersionBox.h"
#include "ScriptedOperator.h"
#include "widgets/DropDownCombo.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using rz::app::TForm1;
using rz::dialogs::AddressBook;

namespace
{

// The single text the address book shows when it refuses an add, whether the field is empty or
// already listed; addressBook checks every question it asked against this text and the caption
// Error.
const QString cannotAdd = QStringLiteral("IPアドレスの追加ができません。");

// A core with an address list and an address box text, and the address
// book the dialog would use.
struct Book {
    // Members are built in declaration order, so op exists before core and book take it by
    // reference, and it is destroyed after both of them.
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::core::Core core{op};
    AddressBook book{op};

    // Points the core's program folder at the temporary directory, then seeds the address list and
    // the address box text that the book opens on.
    Book(const QStringList& items, const QString& text)
    {
        core.setProgramFolder(dir.path());
        core.addressItems().setStringList(items);
        core.connection().setAddress(text);
    }
    // "設定" in the menu; `user` is what happens while the dialog is up.
    bool SetClick(const std::function<void()>& user)
    {
        // The book reads the link flags, works on the core's list model and reads and sets the
        // connection's address. The callback stands in for the time the dialog is up, so no widget
        // is shown; addressBook requires the returned value to be true.
        return book.SetClick(core.session().flags, core.addressItems(), core.connection(), user);
    }
    QStringList items() { return core.addressItems().stringList(); }
    QString address() { return core.connection().address(); }
};

// One operator action in the dialog, written "select 2", "type 127.0.10.5",
// "add", "delete", "set" or "cancel".
void act(AddressBook& book, const QString& action)
{
    const QString verb = action.section(QLatin1Char(' '), 0, 0);
    const QString arg = action.section(QLatin1Char(' '), 1);
    // Each verb calls the book directly rather than a widget, so these rows test the book's
    // decisions and not the dialog's controls.
    if (verb == QLatin1String("select"))
        book.setSelectedRow(arg.toInt());
    else if (verb == QLatin1String("type"))
        book.setNewAddress(arg);
    else if (verb == QLatin1String("add"))
        book.AddClick();
    else if (verb == QLatin1String("delete"))
        book.Delete1Click();
    else if (verb == QLatin1String("set"))
        book.SetupBottonClick();
    else if (verb == QLatin1String("cancel"))
        book.CancelBtnClick();
    else
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
}

// A main window with a scripted operator, its side files in a folder of its
// own, and an address dialog.
struct Window {
    // op and dir come first so they are destroyed last; form and dialog are both built with op and
    // keep using it until they go.
    ScriptedOperator op;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<rz::dialogs::TSetAddress> dialog;

    // Both the program folder and the settings file are inside dir, which QTemporaryDir removes
    // when the Window is destroyed.
    Window(const QStringList& items, const QString& text)
    {
        TForm1::Options options;
        options.programFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
        options.op = &op;
        form = std::make_unique<TForm1>(options);
        // The dialog gets the same operator as the form, so its messages and questions are counted
        // in w.op.
        dialog = std::make_unique<rz::dialogs::TSetAddress>(op);
        form->setAddressDialog(dialog.get());
        // The list and the address are set after the form is built, so they replace any list or
        // address the form set up on its own.
        form->core().addressItems().setStringList(items);
        form->core().connection().setAddress(text);
    }
    // Lets a test write w->Set or w->Address for the form's members, while w.items() and
    // w.address() reach this struct's helpers.
    TForm1* operator->() { return form.get(); }
    QStringList items() { return form->core().addressItems().stringList(); }
    QString address() { return form->core().connection().address(); }
    // Returned by reference, so a test can set linkIdle on the live session the form and the
    // dialog consult.
    rz::link::LinkFlags& flags() { return form->core().session().flags; }
};

// Acts on the next modal dialog once it is up and active; given up when
// `context` goes.
void whenModal(QObject* context, std::function<void(QWidget*)> act)
{
    // The zero timer fires inside the nested event loop that exec() runs while trigger() blocks.
    // If no modal widget is active yet, the function re-arms itself for a later pass instead of
    // acting on the wrong window.
    QTimer::singleShot(0, context, [context, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && QTest::qWaitForWindowActive(w))
            act(w);
        else
            whenModal(context, act);
    });
}

// Texts of the widget's rows in row order, read from the widget and not from the model, so a test
// sees what the dialog actually shows.
QStringList listBoxTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Row of the first selected item, or -1 when nothing is selected; this matches the -1 the book
// reports for no selection.
int listBoxSelection(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// Item views take mouse events on their viewport, so the click goes to the centre of the item's
// rectangle in viewport coordinates.
void clickEntry(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// Requires exact pixel equality between the frame's centre and the centre of the available area on
// the widget's own screen.
bool centredOnScreen(const QWidget& w)
{
    return w.frameGeometry().center() == w.screen()->availableGeometry().center();
}

} // namespace

// Each slot is a test or its data table. The public slot receives web addresses that
// QDesktopServices routes to this object.
class DialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void addressBook_data();
    void addressBook();
    void setRefusedWhileReceiving();
    void dropDownGrowsTheList_data();
    void dropDownGrowsTheList();
    void addressDialogControls();
    void addressDialogKeys_data();
    void addressDialogKeys();
    void addressDialogEditing();
    void deleteButton_data();
    void deleteButton();
    void aboutTexts_data();
    void aboutTexts();
    void aboutLayout();
    void aboutLink_data();
    void aboutLink();

public slots:
    // A slot, because QDesktopServices::setUrlHandler invokes the handler by method name through
    // the meta-object with a QUrl argument.
    void openWebPage(const QUrl& url) { webOpened_ << url; }

private:
    // Collects every address handed to openWebPage; aboutLink clears it before each row.
    QList<QUrl> webOpened_;
};

// Each row gives the list and the address box text on opening, the operator's actions, the row
// expected selected at opening (-1 for none), and the list, address, refusal count and field text
// afterwards.
void DialogsTest::addressBook_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("selectedOnOpen");
    QTest::addColumn<QStringList>("itemsAfter");
    QTest::addColumn<QString>("addressAfter");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("fieldAfter");

    const QString a = QStringLiteral("127.0.10.1");
    const QString b = QStringLiteral("127.0.10.2");
    const QString c = QStringLiteral("127.0.10.3");
    const QString typed = QStringLiteral("127.0.10.9");
    // v6 and V6 spell one address in lower and in upper case letters, so the rows can tell
    // case-blind matching from exact comparison.
    const QString v6 = QStringLiteral("::ffff:7f00:a1");
    const QString V6 = QStringLiteral("::FFFF:7F00:A1");

    QTest::newRow("address not in the list, cancelled")
        << QStringList{a, b} << typed << QStringList{"cancel"} << -1 << QStringList{a, b} << typed
        << 0 << QString();
    QTest::newRow("address not in the list, set with nothing selected")
        << QStringList{a, b} << typed << QStringList{"set"} << -1 << QStringList{a, b} << typed << 0
        << QString();
    QTest::newRow("an entry picked and set")
        << QStringList{a, b, c} << a << QStringList{"select 2", "set"} << 0 << QStringList{a, b, c}
        << c << 0 << QString();
    // Items {a, V6, v6} opened on v6: the selection lands on row 1 (V6), the first entry equal
    // apart from letter case, not on the exact match at row 2, and set then makes the address V6.
    QTest::newRow("the open selection finds the entry whatever its letter case")
        << QStringList{a, V6, v6} << v6 << QStringList{"set"} << 1 << QStringList{a, V6, v6} << V6
        << 0 << QString();
    // The first add succeeds and empties the field. The second is refused as a duplicate, giving
    // one error and leaving the typed text in the field.
    QTest::newRow("adding twice") << QStringList{a} << a
                                  << QStringList{"type 127.0.121.101", "add", "type 127.0.121.101",
                                                 "add", "cancel"}
                                  << 0 << QStringList{a, QStringLiteral("127.0.121.101")} << a << 1
                                  << QStringLiteral("127.0.121.101");
    QTest::newRow("an entry already in the list")
        << QStringList{a, b} << b << QStringList{"type 127.0.10.1", "add", "set"} << 1
        << QStringList{a, b} << b << 1 << QStringLiteral("127.0.10.1");
    // V6 is accepted beside v6 with no error, because adding compares letter case exactly, unlike
    // the selection on opening.
    QTest::newRow("letter case counts when adding")
        << QStringList{v6} << v6 << QStringList{"type ::FFFF:7F00:A1", "add", "cancel"} << 0
        << QStringList{v6, V6} << v6 << 0 << QString();
    QTest::newRow("nothing typed") << QStringList{a} << a << QStringList{"add", "set"} << 0
                                   << QStringList{a} << a << 1 << QString();
    QTest::newRow("the added entry is selected")
        << QStringList{a} << a << QStringList{"type 127.0.10.7", "add", "set"} << 0
        << QStringList{a, QStringLiteral("127.0.10.7")} << QStringLiteral("127.0.10.7") << 0
        << QString();
    // Items {a, b, c} opened on b select row 1; deleting it leaves {a, c}, and even after cancel
    // the address is a.
    QTest::newRow("deleting the current entry when not first, then cancel")
        << QStringList{a, b, c} << b << QStringList{"delete", "cancel"} << 1 << QStringList{a, c}
        << a << 0 << QString();
    // Here the deleted entry is a itself; the list becomes {b} and the address stays a after
    // cancel.
    QTest::newRow("deleting the current first entry, then cancel")
        << QStringList{a, b} << a << QStringList{"delete", "cancel"} << 0 << QStringList{b} << a
        << 0 << QString();
    // Row 0 is deleted twice, removing a and then b; cancel does not restore them, and c remains
    // as both list and address.
    QTest::newRow("deletions stand after cancel")
        << QStringList{a, b, c} << c
        << QStringList{"select 0", "delete", "select 0", "delete", "cancel"} << 2 << QStringList{c}
        << c << 0 << QString();
    // Deleting b at row 1 leaves {a, c} with row 0 selected, so set gives address a, not the c the
    // dialog opened on.
    QTest::newRow("after a deletion the first entry is selected")
        << QStringList{a, b, c} << c << QStringList{"select 1", "delete", "set"} << 2
        << QStringList{a, c} << a << 0 << QString();
    QTest::newRow("delete with nothing selected")
        << QStringList{a, b} << typed << QStringList{"delete", "cancel"} << -1 << QStringList{a, b}
        << typed << 0 << QString();
    // With the list emptied there is nothing to set, and the address keeps a.
    QTest::newRow("the last entry deleted, then set")
        << QStringList{a} << a << QStringList{"delete", "set"} << 0 << QStringList{} << a << 0
        << QString();
}

void DialogsTest::addressBook()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(QStringList, actions);
    QFETCH(int, selectedOnOpen);
    QFETCH(QStringList, itemsAfter);
    QFETCH(QString, addressAfter);
    QFETCH(int, errors);
    QFETCH(QString, fieldAfter);

    Book b(items, text);
    // -2 differs from every value the book can report, including -1, so a callback that never ran
    // fails the comparison.
    int selected = -2;
    QVERIFY(b.SetClick([&] {
        // Read before any action, so it records the selection the book made on opening.
        selected = b.book.selectedRow();
        for (const QString& action : actions)
            act(b.book, action);
    }));
    QCOMPARE(selected, selectedOnOpen);
    QCOMPARE(b.items(), itemsAfter);
    QCOMPARE(b.address(), addressAfter);
    QCOMPARE(b.op.count(QStringLiteral("message")), errors);
    // Every question asked, of any kind, must be the refusal text with the Error caption.
    for (const ScriptedOperator::Asked& asked : b.op.asked) {
        QCOMPARE(asked.text, cannotAdd);
        QCOMPARE(asked.caption, QStringLiteral("Error"));
    }
    // A refused address stays in the field; an added one leaves it empty.
    QCOMPARE(b.book.newAddress(), fieldAfter);
}

void DialogsTest::setRefusedWhileReceiving()
{
    Window w({QStringLiteral("127.0.10.1")}, QStringLiteral("127.0.10.2"));
    // A false linkIdle stands for a receive still being handled, during which the menu item must
    // not open the dialog.
    w.flags().linkIdle = false;
    bool shown = false;
    // If a modal does appear, the zero timer closes it, so a wrong exec() records shown instead of
    // hanging the test.
    QTimer probe;
    probe.setSingleShot(true);
    connect(&probe, &QTimer::timeout, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    probe.start(0);
    w->Set->trigger();
    // Stopped so the probe cannot fire during the second half, where the dialog is meant to open.
    probe.stop();
    QVERIFY(!shown);
    QVERIFY(!w.dialog->isVisible());
    QCOMPARE(w.items(), QStringList{QStringLiteral("127.0.10.1")});
    QCOMPARE(w.address(), QStringLiteral("127.0.10.2"));

    // Once the receive is over the menu item opens the dialog.
    w.flags().linkIdle = true;
    // The context is the form, so the pending check is dropped if the form goes before a modal
    // appears.
    whenModal(w.form.get(), [&](QWidget* modal) {
        shown = modal == w.dialog.get();
        w.dialog->CancelBtn->click();
    });
    w->Set->trigger();
    QVERIFY(shown);
}

void DialogsTest::dropDownGrowsTheList_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("linkIdle");
    QTest::addColumn<QStringList>("itemsAfter");

    const QString a = QStringLiteral("127.0.10.1");
    QTest::newRow("a typed address joins once")
        << QStringList{a} << QStringLiteral("127.0.10.5") << true
        << QStringList{a, QStringLiteral("127.0.10.5")};
    QTest::newRow("an address already listed")
        << QStringList{a, QStringLiteral("127.0.10.5")} << QStringLiteral("127.0.10.5") << true
        << QStringList{a, QStringLiteral("127.0.10.5")};
    // Adding through the drop-down also compares letter case exactly, so V6 joins beside v6.
    QTest::newRow("letter case counts")
        << QStringList{QStringLiteral("::ffff:7f00:a1")} << QStringLiteral("::FFFF:7F00:A1") << true
        << QStringList{QStringLiteral("::ffff:7f00:a1"), QStringLiteral("::FFFF:7F00:A1")};
    QTest::newRow("an empty box") << QStringList{a} << QString() << true << QStringList{a};
    // While a receive is handled, opening the drop-down leaves the list as it was.
    QTest::newRow("a receive being handled")
        << QStringList{a} << QStringLiteral("127.0.10.5") << false << QStringList{a};
}

void DialogsTest::dropDownGrowsTheList()
{
    QFETCH(QStringList, items);
    QFETCH(QString, typed);
    QFETCH(bool, linkIdle);
    QFETCH(QStringList, itemsAfter);

    Window w(items, QStringLiteral("127.0.10.1"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // The box is cleared and then typed into key by key; the address check on the next line shows
    // that the connection follows the edit text.
    w->Address->lineEdit()->clear();
    QTest::keyClicks(w->Address->lineEdit(), typed);
    QCOMPARE(w.address(), typed);
    w.flags().linkIdle = linkIdle;
    // Opening and closing twice checks that the second opening does not add the same address
    // again.
    for (int opened = 0; opened < 2; ++opened) {
        w->Address->showPopup();
        w->Address->hidePopup();
    }
    QCOMPARE(w.items(), itemsAfter);
    // The combo's own row count must agree with the model, so the widget shows the list it was
    // given.
    QCOMPARE(w->Address->count(), itemsAfter.size());
    // The typed text stays in the box as the list grows.
    QCOMPARE(w->Address->currentText(), typed);
    QCOMPARE(w.address(), typed);
}

void DialogsTest::addressDialogControls()
{
    ScriptedOperator op;
    rz::dialogs::TSetAddress d(op);
    QCOMPARE(d.windowTitle(), QStringLiteral("IPアドレス設定"));
    QCOMPARE(d.size(), QSize(270, 193));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.StaticText1->text(), QStringLiteral("IPアドレス"));
    QCOMPARE(d.Add->text(), QStringLiteral("追加"));
    QCOMPARE(d.SetupBotton->text(), QStringLiteral("設定"));
    QCOMPARE(d.CancelBtn->text(), QStringLiteral("キャンセル"));
    // Only 設定 is a default button, so Enter in the list or in the field accepts the dialog, as
    // addressDialogKeys checks.
    QVERIFY(d.SetupBotton->isDefault());
    QVERIFY(!d.Add->isDefault() && !d.Add->autoDefault());
    QVERIFY(!d.CancelBtn->isDefault() && !d.CancelBtn->autoDefault());
    // The pop-up menu holds exactly one action, the same Delete1 that addressDialogEditing
    // triggers.
    QCOMPARE(d.PopupMenu_add->actions(), QList<QAction*>{d.Delete1});
    QCOMPARE(d.Delete1->text(), QStringLiteral("削除"));
    QCOMPARE(d.DeleteBtn->text(), QStringLiteral("削除"));
    QVERIFY(!d.DeleteBtn->isDefault() && !d.DeleteBtn->autoDefault());
    QVERIFY(d.Bevel1->geometry().contains(d.DeleteBtn->geometry()));
    QVERIFY(!d.DeleteBtn->geometry().intersects(d.ListBox1->geometry()));
    // With this policy a right click on the list emits customContextMenuRequested instead of Qt's
    // default menu.
    QCOMPARE(d.ListBox1->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(d.Edit1->text().isEmpty());
    // Each pointer is cast to QWidget* so the braced list has a single element type.
    for (QWidget* control :
         {static_cast<QWidget*>(d.StaticText1), static_cast<QWidget*>(d.ListBox1),
          static_cast<QWidget*>(d.Edit1), static_cast<QWidget*>(d.Add),
          static_cast<QWidget*>(d.SetupBotton), static_cast<QWidget*>(d.CancelBtn)})
        QVERIFY2(d.rect().contains(control->geometry()), qPrintable(control->objectName()));
    QVERIFY(d.Bevel1->geometry().contains(d.ListBox1->geometry()));
    QVERIFY(d.Bevel1->geometry().contains(d.Add->geometry()));

    // Opened from the main window: the list, the entry the box shows
    // (letter case aside), and the dialog in the middle of the screen, even
    // when it was moved the last time.
    Window w({QStringLiteral("127.0.10.1"), QStringLiteral("::ffff:7f00:a1")},
             QStringLiteral("::FFFF:7F00:A1"));
    // Moved to the corner before the first showing, and again inside the callback, so both
    // showings must recentre the dialog themselves.
    w.dialog->move(0, 0);
    QStringList shownTexts;
    int shownSelection = -2;
    bool centred = false;
    whenModal(w.form.get(), [&](QWidget*) {
        shownTexts = listBoxTexts(w.dialog->ListBox1);
        shownSelection = listBoxSelection(w.dialog->ListBox1);
        centred = centredOnScreen(*w.dialog);
        w.dialog->move(0, 0);
        w.dialog->CancelBtn->click();
    });
    w->Set->trigger();
    QCOMPARE(shownTexts, w.items());
    // The box shows the upper-case form and the list holds the lower-case one at row 1, so the
    // selection at row 1 shows matching that ignores letter case.
    QCOMPARE(shownSelection, 1);
    QVERIFY(centred);
    centred = false;
    whenModal(w.form.get(), [&](QWidget*) {
        centred = centredOnScreen(*w.dialog);
        w.dialog->CancelBtn->click();
    });
    w->Set->trigger();
    QVERIFY(centred);
}

void DialogsTest::addressDialogKeys_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("addressAfter");

    // result is compared with QDialog::result(), so these are the values exec() ends with.
    const int ok = QDialog::Accepted;
    const int cancel = QDialog::Rejected;
    const QString b = QStringLiteral("127.0.10.2");
    const QString typed = QStringLiteral("127.0.10.9");
    QTest::newRow("設定 clicked") << QStringLiteral("set") << 1 << ok << b;
    QTest::newRow("Enter in the list") << QStringLiteral("enter list") << 1 << ok << b;
    QTest::newRow("Enter in the new address field") << QStringLiteral("enter edit") << 1 << ok << b;
    // With nothing clicked, Enter still accepts the dialog, but no entry is chosen and the typed
    // address stays.
    QTest::newRow("Enter with the list focused but nothing picked")
        << QStringLiteral("enter list") << -1 << ok << typed;
    QTest::newRow("キャンセル clicked") << QStringLiteral("cancel") << 1 << cancel << typed;
    QTest::newRow("Escape") << QStringLiteral("escape") << 1 << cancel << typed;
    QTest::newRow("close box") << QStringLiteral("close") << 1 << cancel << typed;
}

// Every way out of the dialog, opened from the menu on an address that is
// not in the list.
void DialogsTest::addressDialogKeys()
{
    QFETCH(QString, way);
    QFETCH(int, pick);
    QFETCH(int, result);
    QFETCH(QString, addressAfter);

    const QStringList items{QStringLiteral("127.0.10.1"), QStringLiteral("127.0.10.2")};
    Window w(items, QStringLiteral("127.0.10.9"));
    // A result left over from an earlier showing must not leak into this one.
    w.dialog->book().open(items, QStringLiteral("127.0.10.1"));
    w.dialog->book().setSelectedRow(0);
    w.dialog->book().SetupBottonClick();

    rz::dialogs::TSetAddress& d = *w.dialog;
    whenModal(w.form.get(), [&](QWidget*) {
        // The entry is clicked before the key or button, so the Enter rows choose row 1 through a
        // real selection.
        if (pick >= 0) clickEntry(d.ListBox1, pick);
        if (way == QLatin1String("set")) {
            d.SetupBotton->click();
        } else if (way == QLatin1String("enter list")) {
            d.ListBox1->setFocus();
            QTest::keyClick(d.ListBox1, Qt::Key_Return);
        } else if (way == QLatin1String("enter edit")) {
            d.Edit1->setFocus();
            QTest::keyClick(d.Edit1, Qt::Key_Return);
        } else if (way == QLatin1String("cancel")) {
            d.CancelBtn->click();
        } else if (way == QLatin1String("escape")) {
            d.ListBox1->setFocus();
            QTest::keyClick(d.ListBox1, Qt::Key_Escape);
        } else if (way == QLatin1String("close")) {
            // The close box rejects the dialog like キャンセル and Escape.
            d.close();
        }
    });
    w->Set->trigger();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), result);
    QCOMPARE(w.address(), addressAfter);
    QCOMPARE(w->Address->currentText(), addressAfter);
    // No way out of the dialog changes the list, because these rows never add or delete.
    QCOMPARE(w.items(), items);
}

// Adding, refusing and deleting through the controls, then "設定".
void DialogsTest::deleteButton_data()
{
    QTest::addColumn<QString>("shown"); // the address box's text when opened
    QTest::addColumn<int>("click");     // entry clicked before 削除; -1: none
    QTest::addColumn<QStringList>("left");

    const QString a = QStringLiteral("127.0.10.1");
    const QString b = QStringLiteral("127.0.10.2");
    const QString c = QStringLiteral("127.0.10.3");
    // Opened on b, the entry at row 1 is already selected, so 削除 removes it with no click and
    // leaves {a, c}.
    QTest::newRow("the entry shown") << b << -1 << QStringList{a, c};
    QTest::newRow("another entry clicked") << b << 2 << QStringList{a, b};
    QTest::newRow("nothing selected: nothing to delete")
        << QStringLiteral("127.0.10.9") << -1 << QStringList{a, b, c};
}

// The visible 削除 deletes the selected entry, as the pop-up menu's does;
// with nothing selected it cannot be pressed.
void DialogsTest::deleteButton()
{
    QFETCH(QString, shown);
    QFETCH(int, click);
    QFETCH(QStringList, left);
    Window w(
        {QStringLiteral("127.0.10.1"), QStringLiteral("127.0.10.2"), QStringLiteral("127.0.10.3")},
        shown);
    rz::dialogs::TSetAddress& d = *w.dialog;
    bool enabled = false;
    whenModal(w.form.get(), [&](QWidget*) {
        if (click >= 0) clickEntry(d.ListBox1, click);
        enabled = d.DeleteBtn->isEnabled();
        // A click on a disabled button emits nothing, so in the last row the list stays whole.
        QTest::mouseClick(d.DeleteBtn, Qt::LeftButton);
        d.CancelBtn->click();
    });
    w->Set->trigger();
    // Three entries go in, so the button was enabled exactly when one came out: two entries left
    // means enabled, three means disabled.
    QCOMPARE(enabled, left.size() < 3);
    QCOMPARE(w.items(), left);
}

void DialogsTest::addressDialogEditing()
{
    const QString a = QStringLiteral("127.0.10.1");
    const QString b = QStringLiteral("127.0.10.2");
    const QString added = QStringLiteral("127.0.10.7");
    Window w({a, b}, b);
    rz::dialogs::TSetAddress& d = *w.dialog;
    QStringList afterAdd, afterRefusal, afterDelete;
    int selectedAfterAdd = -2, selectedAfterDelete = -2;
    QString editAfterAdd, editAfterRefusal;
    whenModal(w.form.get(), [&](QWidget*) {
        // After the add, the list is {a, b, added} with row 2 selected and the field empty.
        QTest::keyClicks(d.Edit1, added);
        QTest::mouseClick(d.Add, Qt::LeftButton);
        afterAdd = listBoxTexts(d.ListBox1);
        selectedAfterAdd = listBoxSelection(d.ListBox1);
        editAfterAdd = d.Edit1->text();

        // a is already listed, so this add is refused: the list stays, a stays in the field, and
        // the one message is the refusal text.
        QTest::keyClicks(d.Edit1, a);
        QTest::mouseClick(d.Add, Qt::LeftButton);
        afterRefusal = listBoxTexts(d.ListBox1);
        editAfterRefusal = d.Edit1->text();

        // Row 1 is b; deleting it leaves {a, added} with row 0 selected. The second click then
        // picks added at row 1, and 設定 sets it.
        clickEntry(d.ListBox1, 1);
        d.Delete1->trigger();
        afterDelete = listBoxTexts(d.ListBox1);
        selectedAfterDelete = listBoxSelection(d.ListBox1);
        clickEntry(d.ListBox1, 1);
        d.SetupBotton->click();
    });
    w->Set->trigger();
    QCOMPARE(afterAdd, (QStringList{a, b, added}));
    QCOMPARE(selectedAfterAdd, 2);
    QCOMPARE(editAfterAdd, QString());
    QCOMPARE(afterRefusal, afterAdd);
    QCOMPARE(editAfterRefusal, a);
    QCOMPARE(w.op.texts(QStringLiteral("message")), QStringList{cannotAdd});
    // The last question asked is the refusal, shown with the Error caption.
    QCOMPARE(w.op.asked.constLast().caption, QStringLiteral("Error"));
    QCOMPARE(afterDelete, (QStringList{a, added}));
    QCOMPARE(selectedAfterDelete, 0);
    QCOMPARE(w.items(), (QStringList{a, added}));
    QCOMPARE(w.address(), added);
    QCOMPARE(w->Address->currentText(), added);
}

void DialogsTest::aboutTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");

    // A pixel size of 0 in a row means its font size is not checked, as the test's if shows.
    QTest::newRow("maker") << QStringLiteral("ProductName") << QStringLiteral("KORVAN") << 19;
    QTest::newRow("title") << QStringLiteral("StaticText1")
                           << QStringLiteral("REZarudo KXシリーズ リモートコントローラ") << 19;
    QTest::newRow("version") << QStringLiteral("Version") << QStringLiteral("Version  1.4.5") << 15;
    QTest::newRow("date") << QStringLiteral("Comments") << QStringLiteral("Date 2005.7.25") << 0;
    QTest::newRow("web page") << QStringLiteral("StaticText2")
                              << QStringLiteral("https://rezarudo.example.org/") << 0;
}

void DialogsTest::aboutTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    rz::dialogs::TVersionBox box;
    // Found by object name among Panel1's descendants, so each label must belong to the panel and
    // not directly to the box.
    auto* label = box.Panel1->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    if (pixelSize) QCOMPARE(label->font().pixelSize(), pixelSize);
    // Shown whole, inside the panel.
    QVERIFY(label->sizeHint().width() <= label->width());
    QVERIFY(label->sizeHint().height() <= label->height());
    QVERIFY(box.Panel1->contentsRect().contains(label->geometry()));
}

void DialogsTest::aboutLayout()
{
    rz::dialogs::TVersionBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.size(), QSize(434, 338)); // the design's 434 x 224 and the file places
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.Panel1->frameShape(), QFrame::Box);
    QCOMPARE(box.Panel1->frameShadow(), QFrame::Raised);
    QVERIFY(box.Comments->wordWrap());

    QCOMPARE(box.Image1->size(), QSize(257, 65));
    QCOMPARE(box.Image1->alignment(), Qt::AlignCenter);
    const QPixmap logo = box.Image1->pixmap();
    QCOMPARE(logo.size(), QSize(256, 47));
    // The logo has no alpha channel, so it is drawn with no transparent parts.
    QVERIFY(!logo.hasAlphaChannel());

    QCOMPARE(box.OKButton->text(), QStringLiteral("OK"));
    QVERIFY(box.OKButton->isDefault());
    QVERIFY(box.rect().contains(box.OKButton->geometry()));
    // The OK button lies inside the box and clear of the panel.
    QVERIFY(!box.Panel1->geometry().intersects(box.OKButton->geometry()));

    // Shown in the middle of the screen, even after being moved; Enter is OK.
    box.move(0, 0);
    bool centred = false;
    // The box is its own context, and the check confirms the active modal is this box and not some
    // other window.
    whenModal(&box, [&](QWidget* modal) {
        centred = centredOnScreen(box) && modal == &box;
        QTest::keyClick(&box, Qt::Key_Return);
    });
    // Return reaches the default OK button, so exec() returns Accepted.
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(centred);
}

void DialogsTest::aboutLink_data()
{
    QTest::addColumn<bool>("injected");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("opened");

    // A right click opens nothing, and in the third row, with no opener set, the desktop route is
    // taken.
    QTest::newRow("left click") << true << Qt::LeftButton << 1;
    QTest::newRow("right click") << true << Qt::RightButton << 0;
    QTest::newRow("left click, through the desktop") << false << Qt::LeftButton << 1;
}

void DialogsTest::aboutLink()
{
    QFETCH(bool, injected);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, opened);

    rz::dialogs::TVersionBox box;
    QCOMPARE(box.StaticText2->cursor().shape(), Qt::PointingHandCursor);
    // Cleared because the member outlives each row, and earlier clicks must not count.
    webOpened_.clear();
    QList<QUrl> injectedOpened;
    // Either way nothing leaves the test: the desktop hands web addresses
    // to this test's handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openWebPage");
    // Sets an opener that collects into a local list; the row with no opener shows the box falling
    // back to QDesktopServices.
    if (injected) box.setUrlOpener([&](const QUrl& url) { injectedOpened << url; });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.StaticText2, button);
    // Unset before any comparison, so a failing QCOMPARE cannot leave this object registered as
    // the handler.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    const QList<QUrl>& used = injected ? injectedOpened : webOpened_;
    const QList<QUrl>& unused = injected ? webOpened_ : injectedOpened;
    QCOMPARE(used.size(), opened);
    // Exactly one route is used: with an opener set, the desktop handler receives nothing, and the
    // other way round.
    QCOMPARE(unused.size(), 0);
    if (opened) QCOMPARE(used.constFirst(), QUrl(QStringLiteral("https://rezarudo.example.org/")));
    // A click on the link leaves the box open.
    QVERIFY(box.isVisible());
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
