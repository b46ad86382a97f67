// The search window of the address dialog, driven as the operator does it:
// 接続 → 設定, "検索", ranges edited, "開始", "追加" or a double-click,
// "キャンセル". Simulators and listeners in 127.0.51.0/24; the default
// ranges come from no interface at all, so only the tool bar's /24 shows.
#include "AnswerPeer.h"
#include "ScriptedOperator.h"
#include "SimCore.h"

#include "app/TForm1.h"
#include "core/Core.h"
#include "dialogs/TSearchForm.h"
#include "dialogs/TSetAddress.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using rz::app::TForm1;
using rz::dialogs::TSearchForm;
using rz::dialogs::TSetAddress;

namespace
{

// Address of the instrument the main window connects to. The search must find it without opening
// another connection to it.
const QString Own = QStringLiteral("127.0.51.5"); // the main window's instrument

// Builds simulator options for one address, with the serial and firmware that the found-view row
// must then show.
kxsim::SimOptions instrument(const QString& address, const char* serial, const char* firmware)
{
    kxsim::SimOptions o;
    o.address = QHostAddress(address);
    o.serial = serial;
    o.firmware = firmware;
    return o;
}

// A main window with a scripted operator and its address dialog, connected
// to the instrument at `Own`.
struct Window {
    // The scripted operator answers every question the window asks. It is declared first so it is
    // destroyed after the form and dialog that use it.
    ScriptedOperator op;
    // Program folder and settings file live in a temporary directory, removed with the Window.
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    // As the later member, the dialog is destroyed before the form it was handed to.
    std::unique_ptr<TSetAddress> dialog;

    Window()
    {
        TForm1::Options options;
        options.programFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
        options.op = &op;
        form = std::make_unique<TForm1>(options);
        dialog = std::make_unique<TSetAddress>(op);
        // The dialog sees no network interfaces at all.
        dialog->setInterfaceSource([] { return QList<rz::discovery::InterfaceAddress>{}; });
        form->setAddressDialog(dialog.get());
        // The address list starts with Own alone, and the connection targets it, though nothing
        // connects yet.
        form->core().addressItems().setStringList({Own});
        form->core().connection().setAddress(Own);
    }
    rz::link::LinkFlags& flags() { return form->core().session().flags; }
    QStringList items() { return form->core().addressItems().stringList(); }

    // 接続 → 設定; `user` acts while the dialog is up and must close it.
    // False when the dialog did not come up or stayed open.
    bool openAddressDialog(const std::function<void()>& user)
    {
        bool came = false;
        // The zero-delay timer fires from inside the modal loop that trigger starts, so user acts
        // while the dialog is up.
        QTimer::singleShot(0, dialog.get(), [&] {
            came = QTest::qWaitForWindowExposed(dialog.get());
            user();
            if (dialog->isVisible()) dialog->reject(); // a failed step ends here
        });
        // The trigger opens the dialog modally and returns only after the dialog has closed.
        form->Set->trigger();
        // True only when the dialog was exposed and user (or the fallback reject) closed it.
        return came && !dialog->isVisible();
    }
};

// Scans column 0 for the address and returns its row, or -1 when absent. rowTexts then reads
// invalid indexes as empty strings, so the comparison fails visibly.
int rowOf(const QTableView* view, const QString& address)
{
    const QAbstractItemModel* m = view->model();
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, 0).data().toString() == address) return row;
    return -1;
}

QStringList rowTexts(const QTableView* view, int row)
{
    QStringList texts;
    for (int col = 0; col < view->model()->columnCount(); ++col)
        texts << view->model()->index(row, col).data().toString();
    return texts;
}

// A single click selects the row. With twice, a double-click follows on the same cell centre.
void clickRow(QTableView* view, int row, bool twice)
{
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    if (twice) QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList listBoxTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

class SearchWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void searchAndAdd();
    void cancelStopsTheSearch();
    void refusedRangesStartNothing_data();
    void refusedRangesStartNothing();
};

void SearchWindowTest::searchAndAdd()
{
    // Four simulators with distinct serials and firmwares, so every found row can be told apart.
    kxsim::SimHost own(instrument(Own, "50000", "1.30"));
    kxsim::SimHost a(instrument(QStringLiteral("127.0.51.10"), "50001", "1.30"));
    kxsim::SimHost b(instrument(QStringLiteral("127.0.51.11"), "50002", "1.10"));
    kxsim::SimHost c(instrument(QStringLiteral("127.0.51.12"), "50003", "2.00"));
    QVERIFY2(own.start() && a.start() && b.start() && c.start(),
             "a simulator cannot listen on 127.0.51.5, .10, .11 or .12");
    // silent accepts connections and never answers; junk answers with text that is not an
    // identification. Both should still be listed.
    AnswerPeer silent(QStringLiteral("127.0.51.20"));
    AnswerPeer junk(QStringLiteral("127.0.51.21"), "HTTP/1.0 400 Bad Request\r\n\r\n");
    QVERIFY(silent.listening() && junk.listening());

    Window w;
    // The window connects to Own before the search, so the test can show the search leaves that
    // link alone.
    w.form->core().connection().ConnectClick();
    QTRY_VERIFY(w.flags().connected && w.flags().linkIdle);
    QTRY_COMPARE(w.form->core().connection().serialNo(), QStringLiteral("50000"));
    // The log is cleared after the identification, so received() afterwards holds only what the
    // search sent.
    own.clearLog();

    bool done = false;
    QVERIFY(w.openAddressDialog([&] {
        TSetAddress* d = w.dialog.get();
        QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
        TSearchForm* f = d->searchForm();
        QVERIFY(f);
        QTRY_VERIFY(f->isVisible());
        // The tool bar's /24, editable before the search.
        QCOMPARE(f->RangeEdit->text(), QStringLiteral("127.0.51.0/24"));
        QVERIFY(!f->RangeEdit->isReadOnly());
        f->RangeEdit->selectAll();
        // The typed range replaces the selected /24 with 100 addresses, .1 to .100.
        QTest::keyClicks(f->RangeEdit, QStringLiteral("127.0.51.1-127.0.51.100"));
        QCOMPARE(f->search().rangesText(), QStringLiteral("127.0.51.1-127.0.51.100"));

        // Once started, the range is read-only and Start is disabled until the search ends.
        QTest::mouseClick(f->StartBtn, Qt::LeftButton);
        QVERIFY(f->RangeEdit->isReadOnly());
        QVERIFY(!f->StartBtn->isEnabled());
        // The wait allows twice the discovery's worst case for 100 addresses, plus 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(!f->search().running(),
                                 int(f->search().discovery().worstCaseMs(100)) * 2 + 5000);
        QVERIFY(!f->RangeEdit->isReadOnly());
        // Four identified instruments are counted: Own, .10, .11 and .12. The progress bar's 99 is
        // the 100 addresses minus the connected Own, which is not queried.
        QCOMPARE(f->StatusLabel->text(), QStringLiteral("検索終了 4台"));
        QCOMPARE(f->ProgressBar->maximum(), 99); // the connected one is not asked
        QCOMPARE(f->ProgressBar->value(), 99);

        // Six rows: the four instruments plus the two peers that answer but are not identified.
        QCOMPARE(f->FoundView->model()->rowCount(), 6);
        QCOMPARE(rowTexts(f->FoundView, rowOf(f->FoundView, Own)),
                 (QStringList{Own, "KX-4104", "50000", "1.30"}));
        QCOMPARE(rowTexts(f->FoundView, rowOf(f->FoundView, "127.0.51.10")),
                 (QStringList{"127.0.51.10", "KX-4104", "50001", "1.30"}));
        QCOMPARE(rowTexts(f->FoundView, rowOf(f->FoundView, "127.0.51.11")),
                 (QStringList{"127.0.51.11", "KX-4104", "50002", "1.10"}));
        QCOMPARE(rowTexts(f->FoundView, rowOf(f->FoundView, "127.0.51.12")),
                 (QStringList{"127.0.51.12", "KX-4104", "50003", "2.00"}));
        for (const char* other : {"127.0.51.20", "127.0.51.21"})
            QCOMPARE(rowTexts(f->FoundView, rowOf(f->FoundView, other)),
                     (QStringList{other, "answers on 5198, not identified", "", ""}));

        // "追加" with a row chosen, twice: the address joins the list once.
        QVERIFY(!f->AddBtn->isEnabled());
        // Add stays disabled until a row is chosen; the single click enables it.
        clickRow(f->FoundView, rowOf(f->FoundView, "127.0.51.11"), false);
        QVERIFY(f->AddBtn->isEnabled());
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        // The second click on Add leaves the list unchanged, because the address is already there.
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        QCOMPARE(listBoxTexts(d->ListBox1), (QStringList{Own, "127.0.51.11"}));
        // A double-click adds and selects.
        clickRow(f->FoundView, rowOf(f->FoundView, "127.0.51.12"), true);
        QCOMPARE(listBoxTexts(d->ListBox1), (QStringList{Own, "127.0.51.11", "127.0.51.12"}));
        QCOMPARE(d->ListBox1->currentRow(), 2);

        QTest::mouseClick(f->CloseBtn, Qt::LeftButton);
        QVERIFY(!f->isVisible());
        // Setting .12 while connected to Own asks once. The operator's default No keeps the link
        // on Own, as checked below.
        QTest::mouseClick(d->SetupBotton, Qt::LeftButton);
        done = true;
    }));
    QVERIFY(done);
    QCOMPARE(w.items(), (QStringList{Own, "127.0.51.11", "127.0.51.12"}));
    // Set while connected elsewhere: asked first, and No (the default) keeps
    // the link and the address connected.
    QCOMPARE(w.op.texts(QStringLiteral("yesno")).size(), 1);
    QVERIFY(w.op.texts(QStringLiteral("yesno")).constFirst().contains("127.0.51.12"));
    QCOMPARE(w.form->core().connection().address(), Own);

    // The program's own connection was never touched: one connection, and
    // nothing sent on it meanwhile.
    QVERIFY(w.flags().connected);
    QCOMPARE(own.connectionCount(), 1);
    QVERIFY(own.isConnected());
    QCOMPARE(own.received(), QByteArray());
    // Each of the other simulators received exactly one identification query and nothing else.
    for (kxsim::SimHost* s : {&a, &b, &c})
        QCOMPARE(s->received(), QByteArray("*IDN?\n"));
    // The silent peer's connection gets closed once the search is over.
    QTRY_COMPARE(silent.open(), 0);
}

void SearchWindowTest::cancelStopsTheSearch()
{
    AnswerPeer p1(QStringLiteral("127.0.51.101"));
    AnswerPeer p2(QStringLiteral("127.0.51.102"));
    AnswerPeer p3(QStringLiteral("127.0.51.103"));
    QVERIFY(p1.listening() && p2.listening() && p3.listening());
    Window w;
    bool done = false;
    QVERIFY(w.openAddressDialog([&] {
        TSetAddress* d = w.dialog.get();
        QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
        TSearchForm* f = d->searchForm();
        QVERIFY(f);
        // Two connections in flight and a 10-minute time-out stall the search with p1 and p2 held
        // open. No slot frees, so p3 is never reached.
        f->search().discovery().setInFlight(2);
        f->search().discovery().setTimeoutMs(600000);
        f->RangeEdit->selectAll();
        QTest::keyClicks(f->RangeEdit, QStringLiteral("127.0.51.101-127.0.51.110"));
        QVERIFY(!f->CancelBtn->isEnabled());
        QTest::mouseClick(f->StartBtn, Qt::LeftButton);
        QTRY_COMPARE(p1.open() + p2.open(), 2);
        QVERIFY(f->CancelBtn->isEnabled());

        QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
        // Cancel stops the search at once: running, open connections and status are checked
        // without waiting.
        QVERIFY(!f->search().running());
        QCOMPARE(f->search().discovery().openConnections(), 0);
        // The status reports a stopped search that found no instruments.
        QCOMPARE(f->StatusLabel->text(), QStringLiteral("検索中止 0台"));
        QVERIFY(f->StartBtn->isEnabled());
        QVERIFY(!f->RangeEdit->isReadOnly());
        QTRY_COMPARE(p1.open() + p2.open(), 0);
        // p3 was never connected, since cancelling freed no slot for the search to move on.
        QCOMPARE(p3.accepted(), 0);

        // Closing the window mid-search stops it too.
        QTest::mouseClick(f->StartBtn, Qt::LeftButton);
        QTRY_COMPARE(p1.open() + p2.open(), 2);
        // Closing the search window while p1 and p2 are held open stops the search and drops both
        // connections.
        QTest::mouseClick(f->CloseBtn, Qt::LeftButton);
        QCOMPARE(f->search().discovery().openConnections(), 0);
        QTRY_COMPARE(p1.open() + p2.open(), 0);
        // Cancel closes the address dialog, so openAddressDialog sees it closed.
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
        done = true;
    }));
    QVERIFY(done);
    QCOMPARE(p3.accepted(), 0);
}

void SearchWindowTest::refusedRangesStartNothing_data()
{
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("message");
    // The window says it in Japanese; tst_language checks the English.
    QTest::newRow("too many") << "127.0.51.0/19"
                              << "検索するアドレスが 8190 個あります。一度に 4096 個まで";
    QTest::newRow("malformed") << "127.0.51.0/24x"
                               << "範囲「127.0.51.0/24x」が読めません";
    QTest::newRow("empty") << ""
                           << "検索する範囲がありません";
}

void SearchWindowTest::refusedRangesStartNothing()
{
    QFETCH(QString, ranges);
    QFETCH(QString, message);
    Window w;
    bool done = false;
    QVERIFY(w.openAddressDialog([&] {
        TSetAddress* d = w.dialog.get();
        QTest::mouseClick(d->SearchBtn, Qt::LeftButton);
        TSearchForm* f = d->searchForm();
        QVERIFY(f);
        f->RangeEdit->selectAll();
        // Select-all plus Delete empties the field, so the empty row types nothing and leaves no
        // range.
        QTest::keyClick(f->RangeEdit, Qt::Key_Delete);
        QTest::keyClicks(f->RangeEdit, ranges);
        QTest::mouseClick(f->StartBtn, Qt::LeftButton);
        QVERIFY(!f->search().running());
        // A refused range queues nothing: the total stays 0 and the search never runs.
        QCOMPARE(f->search().total(), 0);
        // Exactly one message is shown, under the caption Error, and its text starts with the
        // row's message.
        QCOMPARE(w.op.count("message"), 1);
        QVERIFY2(w.op.asked.last().text.startsWith(message), qPrintable(w.op.asked.last().text));
        QCOMPARE(w.op.asked.last().caption, QStringLiteral("Error"));
        QVERIFY(f->StartBtn->isEnabled());
        QTest::mouseClick(f->CloseBtn, Qt::LeftButton);
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
        done = true;
    }));
    QVERIFY(done);
}

QTEST_MAIN(SearchWindowTest)
#include "tst_searchwindow.moc"
