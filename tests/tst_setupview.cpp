// The contents window: "内容表示" in the file list's pop-up menu fetches the
// selected file and shows its settings; ファイル → 開く and drops show setup
// files from the PC, two of them side by side with their differences.
#include "app/StartUp.h"
#include "capture/ViewerList.h"
#include "panel/PanelFile.h"
#include "panel/PanelReadout.h"
#include "panel/SetupSheet.h"
#include "panel/TSetupView.h"
#include "setupfiles/SetupFilesPanel.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

using kxsim::Store;
using rz::panel::PanelSettings;
using rz::panel::TSetupView;
using rz::setupfiles::StoreListing;

namespace
{

// Every test's simulator binds to this loopback address, and the core's connection is pointed at
// the same address.
const QString kAddress = QStringLiteral("127.0.0.172");

// The program's windows on a scripted operator, beside a simulator.
struct Program {
    // The temporary folder serves as the program folder and holds the settings file and the
    // scratch subfolder. It is removed together with the Program.
    QTemporaryDir dir;
    ScriptedOperator op;
    // The options are built by a lambda that is called at once, so the simulator gets its address
    // on construction. It is only started by connectAndList.
    kxsim::SimHost sim{[] {
        kxsim::SimOptions o;
        o.address = QHostAddress(kAddress);
        return o;
    }()};
    // startUp is declared last, so it is destroyed before the operator, simulator and folder that
    // its options point at.
    std::unique_ptr<rz::app::StartUp> startUp;

    Program()
    {
        rz::app::TForm1::Options options;
        options.programFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
        options.op = &op;
        startUp = std::make_unique<rz::app::StartUp>(options);
        core().connection().setAddress(kAddress);
    }

    rz::core::Core& core() { return startUp->Form1().core(); }
    TSetupView& view() { return startUp->SetupView(); }
    QAction* contentsItem() { return startUp->Form1().ListPanel->Contents1; }

    // Starts the simulator and clicks Connect. It then waits until the session is connected and
    // ready for steps, with its reply handler back at ignoreReply, meaning nothing is pending.
    // Next it lists the given store, which is StoreListing::Card or Internal, and waits until that
    // reply is handled. It returns false at the first step that fails.
    bool connectAndList(int node)
    {
        if (!sim.start()) return false;
        auto& s = core().session();
        core().connection().ConnectClick();
        if (!waitFor([&] {
                return s.flags.connected && s.flags.stepReady &&
                       s.replyHandler() == rz::link::ReplyHandler::ignoreReply;
            }))
            return false;
        core().listing().selectNode(node);
        return waitFor([&] { return s.replyHandler() == rz::link::ReplyHandler::ignoreReply; });
    }
    bool select(const QString& entry)
    {
        const int row = int(core().listing().entries().indexOf(entry));
        core().listing().setSelectedRow(row);
        return row >= 0;
    }
    // Files left in the scratch folder. A contents fetch must leave none, whether it succeeds or
    // fails.
    QStringList scratchFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("scratch"))).entryList(QDir::Files);
    }

    // Every row the table shows, label first, then the cells of file
    // `file` (0 or 1) joined by " | ".
    QStringList shownRows(int file = 0) { return rowsOf(view(), file); }

    // Column 0 holds the label. File 0 uses columns 1 to 4 and file 1 uses columns 5 to 8 (first =
    // 1 + file*4). A row whose first cell spans more than one column is read as a single cell, as
    // in "垂直: MODE AUTO …". Hidden rows are skipped, so with DiffOnly checked only the differing
    // rows come back.
    static QStringList rowsOf(TSetupView& v, int file = 0)
    {
        QStringList rows;
        QTableWidget* t = v.Settings;
        const int first = 1 + file * 4;
        for (int r = 0; r < t->rowCount(); ++r) {
            if (t->isRowHidden(r)) continue;
            const int cells = t->columnSpan(r, first) > 1 ? 1 : 4;
            QStringList texts;
            for (int c = first; c < first + cells; ++c)
                texts << t->item(r, c)->text();
            rows << t->item(r, 0)->text() + QStringLiteral(": ") +
                        texts.join(QStringLiteral(" | "));
        }
        return rows;
    }
};

// What the window is to show for a file: the tag, the channel rows and the
// compact rows the sheet lays out, in its order.
QStringList expectedRows(const QByteArray& file)
{
    // Builds the same strings from setupSheet's own rows, in their order, and leaves out the
    // Unshown kind. With a single file this matches shownRows exactly. Two files add a "ファイル" row,
    // which is why that comparison adds one.
    QStringList rows;
    for (const auto& r : rz::panel::setupSheet(QStringLiteral("x"), file, QLocale()).rows) {
        if (r.kind == rz::panel::SheetRow::Kind::Unshown) continue;
        QStringList texts;
        for (const auto& c : r.cells)
            texts << c.text;
        rows << r.label + QStringLiteral(": ") + texts.join(QStringLiteral(" | "));
    }
    return rows;
}

// Channel 1 gets the V/div code and offset 40, and the panel gets the mode. Offset 40 shows as
// 0.400 V at 1V (code 2) and as 0.200 V at 500mV (code 3), 0.005 V a count. The other channels
// keep code 0, which shows as 5V, or as a marked 100mV in channels 3 and 4.
QByteArray record(int vdiv, int mode)
{
    PanelSettings p;
    p.tag = "T";
    p.channels[0].vdiv = quint8(vdiv);
    p.channels[0].offset = 40;
    p.channels[0].on = 1;
    p.mode = quint8(mode);
    return rz::panel::encodePanel(p);
}

} // namespace

class SetupViewTest : public QObject
{
    Q_OBJECT

private slots:
    void contentsOfTheSelectedFile();
    void contentsRefused();
    void cutOffFetchShowsNothing();
    void fetchTakenOverShowsNothing();
    void openTwoFilesFromThePC();
    void openRefusesMoreThanTwo();
    void droppedFileIsShown();
    void shortFileIsNoted();
    void rowsOfRecords_data();
    void rowsOfRecords();
    void closesWithEscAndButton();
};

// A card file is fetched with exactly one command, naming it in the card store. The view must then
// show the sheet's rows, be read-only, hide DiffOnly for a single file, leave no scratch copy and
// ask the operator nothing.
void SetupViewTest::contentsOfTheSelectedFile()
{
    Program p;
    const QByteArray file = record(3, 2);
    p.sim.putFile(Store::Card, "S0000012", file);
    QVERIFY(p.connectAndList(StoreListing::Card));
    QVERIFY(p.select(QStringLiteral("S0000012.set")));
    p.sim.clearLog();
    p.contentsItem()->trigger();
    QVERIFY(waitFor([&] { return p.view().isVisible(); }));
    QCOMPARE(p.sim.commands(), QList<QByteArray>{":CARD:STUP:NAME S0000012;GET?"});
    QCOMPARE(p.view().windowTitle(), QStringLiteral("内容表示 - S0000012.set"));
    QCOMPARE(p.shownRows(), expectedRows(file));
    // The channels side by side; CH3 and CH4 have no place for 5V.
    QVERIFY(p.shownRows().contains(QStringLiteral("Volts/DIV: 500mV | 5V | ! 100mV | ! 100mV")));
    QVERIFY(p.shownRows().contains(
        QStringLiteral("垂直: MODE SINGLE/RESET   ALT/CHOP ALT   ADD OFF   INV OFF")));
    QCOMPARE(p.view().Settings->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!p.view().DiffOnly->isVisible());
    // The scratch copy is gone once shown; nothing else was written.
    QCOMPARE(p.scratchFiles(), QStringList());
    QCOMPARE(p.op.asked.size(), 0);
}

// Three refusals. The first comes before connecting: a beep. The second comes with nothing
// selected: a message. The third comes while steps are running: a second beep. stepsRunning is set
// just for the trigger, so the refusal must happen within the trigger. The 100 ms wait gives a
// queued command time to reach the log before the log is checked to be empty.
void SetupViewTest::contentsRefused()
{
    Program p;
    // Not connected: a beep, nothing else.
    p.contentsItem()->trigger();
    QCOMPARE(p.op.count(QStringLiteral("beep")), 1);
    QVERIFY(p.connectAndList(StoreListing::Internal));
    // Nothing selected.
    p.core().listing().setSelectedRow(-1);
    p.sim.clearLog();
    p.contentsItem()->trigger();
    QCOMPARE(p.op.texts(QStringLiteral("message")), QStringList{"Select any file."});
    // While a run is under way.
    QVERIFY(p.select(QStringLiteral("S0000001.set")));
    p.core().session().flags.stepsRunning = true;
    p.contentsItem()->trigger();
    p.core().session().flags.stepsRunning = false;
    QCOMPARE(p.op.count(QStringLiteral("beep")), 2);
    QTest::qWait(100);
    QCOMPARE(p.sim.commands(), QList<QByteArray>{});
    QVERIFY(!p.view().isVisible());
}

void SetupViewTest::cutOffFetchShowsNothing()
{
    Program p;
    QVERIFY(p.connectAndList(StoreListing::Internal));
    QVERIFY(p.select(QStringLiteral("S0000001.set")));
    // The simulator drops the link when the fetch arrives. After the disconnect, and 100 ms more,
    // the view must still be hidden, with no scratch file.
    p.sim.dropConnectionOn(";GET?");
    p.contentsItem()->trigger();
    QVERIFY(waitFor([&] { return !p.core().session().flags.connected; }));
    QTest::qWait(100);
    QVERIFY(!p.view().isVisible());
    QCOMPARE(p.scratchFiles(), QStringList());
}

void SetupViewTest::fetchTakenOverShowsNothing()
{
    Program p;
    QVERIFY(p.connectAndList(StoreListing::Internal));
    QVERIFY(p.select(QStringLiteral("S0000001.set")));
    kxsim::SimOptions o = p.sim.options();
    // A 300 ms reply delay keeps the file in flight while the refresh takes over. The 400 ms wait
    // is longer than that delay, so a late reply would have arrived. It must not open the view,
    // leave a scratch copy, or leave the transfer file open.
    o.replyDelayMs = 300;
    p.sim.setOptions(o);
    p.contentsItem()->trigger();
    // The refresh button while the file is on its way takes the link (once
    // the fetch's last piece has gone out; until then it is refused).
    QVERIFY(waitFor([&] { return !p.core().session().sequenceWaiting(); }));
    p.core().listing().UpdataButClick();
    QVERIFY(waitFor(
        [&] { return p.core().session().replyHandler() == rz::link::ReplyHandler::ignoreReply; }));
    QTest::qWait(400);
    QVERIFY(!p.view().isVisible());
    QCOMPARE(p.scratchFiles(), QStringList());
    QVERIFY(!p.core().session().transferFile.isOpen());
}

void SetupViewTest::openTwoFilesFromThePC()
{
    Program p;
    const QString a = p.dir.filePath(QStringLiteral("a.set"));
    const QString b = p.dir.filePath(QStringLiteral("b.SET"));
    QVERIFY(writeFile(a, record(2, 0)));
    QVERIFY(writeFile(b, record(3, 1)));
    // Both paths are queued as one multi-file answer to the open dialog. The upper-case ".SET"
    // extension must still be taken as a setup file.
    p.op.filesAnswers.enqueue({a, b});
    p.startUp->Form1().FileOpen->trigger();
    QCOMPARE(
        p.op.asked.first().caption,
        QStringLiteral("ビットマップファイル|*.bmp|SETUPファイル|*.set|すべてのファイル|*.*|"));
    QVERIFY(p.view().isVisible());
    QCOMPARE(p.view().windowTitle(), QStringLiteral("内容表示 - a.set / b.SET"));
    // Only what differs, side by side: the V/div, the offset it scales, the mode.
    QVERIFY(p.view().DiffOnly->isVisible());
    QVERIFY(p.view().DiffOnly->isChecked());
    QCOMPARE(p.view().differingLabels(), (QStringList{"Volts/DIV", "OFFSET", "垂直"}));
    QCOMPARE(p.shownRows(0),
             (QStringList{"ファイル: a.set", "Volts/DIV: 1V | 5V | ! 100mV | ! 100mV",
                          "OFFSET: 0.400 V | 0.000 V | 0.000 V | 0.000 V",
                          "垂直: MODE AUTO   ALT/CHOP ALT   ADD OFF   INV OFF"}));
    QCOMPARE(p.shownRows(1),
             (QStringList{"ファイル: b.SET", "Volts/DIV: 500mV | 5V | ! 100mV | ! 100mV",
                          "OFFSET: 0.200 V | 0.000 V | 0.000 V | 0.000 V",
                          "垂直: MODE NORMAL   ALT/CHOP ALT   ADD OFF   INV OFF"}));
    QVERIFY(p.view().Note->text().contains(QStringLiteral("設定の相違 3 件")));
    // Everything, with the differing rows still marked.
    p.view().DiffOnly->setChecked(false);
    // With DiffOnly cleared, every sheet row shows, plus the "ファイル" row that names each file.
    QCOMPARE(p.shownRows().size(), expectedRows(record(2, 0)).size() + 1);
    // No picture viewer was opened for setup files.
    QCOMPARE(p.startUp->Form1().viewers().openViewerCount(), 0);
}

// Three files are one too many: one message, and the view stays hidden.
void SetupViewTest::openRefusesMoreThanTwo()
{
    Program p;
    QStringList paths;
    for (const char* name : {"a.set", "b.set", "c.set"}) {
        paths << p.dir.filePath(QLatin1String(name));
        QVERIFY(writeFile(paths.last(), record(2, 0)));
    }
    p.op.filesAnswers.enqueue(paths);
    p.startUp->Form1().FileOpen->trigger();
    QCOMPARE(p.op.texts(QStringLiteral("message")).size(), 1);
    QVERIFY(!p.view().isVisible());
}

void SetupViewTest::droppedFileIsShown()
{
    Program p;
    const QString a = p.dir.filePath(QStringLiteral("dropped.set"));
    QVERIFY(writeFile(a, record(5, 2)));
    p.view().show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a)});
    // A drag of a .set file must be accepted, and the drop must show it with the sheet's rows.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&p.view(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&p.view(), &drop);
    QCOMPARE(p.view().windowTitle(), QStringLiteral("内容表示 - dropped.set"));
    QCOMPARE(p.shownRows(), expectedRows(record(5, 2)));

    // Anything but setup files is not taken.
    QMimeData picture;
    picture.setUrls({QUrl::fromLocalFile(p.dir.filePath(QStringLiteral("D0.bmp")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &picture, Qt::LeftButton,
                            Qt::NoModifier);
    // The flag is cleared before sending, so the check sees only what the view decides for a .bmp.
    refused.setAccepted(false);
    QApplication::sendEvent(&p.view(), &refused);
    QVERIFY(!refused.isAccepted());
}

void SetupViewTest::shortFileIsNoted()
{
    Program p;
    const QString a = p.dir.filePath(QStringLiteral("short.set"));
    // A 100-byte file is still shown, with a size note. Code 4 reads as 200mV. A path that does
    // not exist makes openFiles return false and shows a message.
    QVERIFY(writeFile(a, record(4, 1).left(100)));
    QVERIFY(p.view().openFiles({a}));
    QVERIFY(p.view().SizeNote->text().contains(QStringLiteral("short.set: 100 バイト")));
    QVERIFY(!p.view().SizeNote->isHidden());
    QVERIFY(p.shownRows().contains(QStringLiteral("Volts/DIV: 200mV | 5V | ! 100mV | ! 100mV")));
    // A file that cannot be read is said so.
    QVERIFY(!p.view().openFiles({p.dir.filePath(QStringLiteral("missing.set"))}));
    QCOMPARE(p.op.texts(QStringLiteral("message")), QStringList{"ファイルが開けません"});
}

void SetupViewTest::rowsOfRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("sizeNote");
    // Sets every channel to code 5 (100mV), which has a place in all four channels, then applies
    // the row's change. Only the changed values can be marked.
    const auto channels = [](auto change) {
        PanelSettings p;
        p.tag = "T";
        for (auto& ch : p.channels)
            ch.vdiv = 5; // 100mV: a place in every channel's list
        change(p);
        return rz::panel::encodePanel(p);
    };
    const QStringList vdivs{"5V",    "2V",   "1V",   "500mV", "200mV",
                            "100mV", "50mV", "20mV", "10mV",  "5mV"};
    // Channels 1 and 2 show every code from vdivs. Channels 3 and 4 have places only for 500mV
    // (code 3) and 100mV (code 5), and show a marked 100mV otherwise. Code 0, for example, gives
    // "Volts/DIV: 5V | 5V | ! 100mV | ! 100mV".
    for (int code = 0; code < 10; ++code) {
        const QString at34 = code == 3 ? "500mV" : code == 5 ? "100mV" : "! 100mV";
        QTest::addRow("V/div code %d", code) << channels([code](PanelSettings& p) {
            for (auto& ch : p.channels)
                ch.vdiv = quint8(code);
        }) << QStringLiteral("Volts/DIV: %1 | %1 | %2 | %2").arg(vdivs[code], at34)
                                             << QString();
    }
    QTest::newRow("V/div code without a place")
        << channels([](PanelSettings& p) { p.channels[1].vdiv = 12; })
        << "Volts/DIV: 100mV | ! (code 12) | 100mV | 100mV" << QString();
    QTest::newRow("5V at 50 ohm shows 1V") << channels([](PanelSettings& p) {
        p.channels[0].vdiv = 0;
        p.channels[0].input50 = 1;
    }) << "Volts/DIV: ! 1V | 100mV | 100mV | 100mV"
                                           << QString();
    QTest::newRow("input") << channels([](PanelSettings& p) { p.channels[1].input50 = 1; })
                           << "1MΩ/50Ω: 1MΩ | 50Ω | - | -" << QString();
    QTest::newRow("couplings") << channels([](PanelSettings& p) {
        p.channels[0].dc = 1;
        p.channels[1].dc = 0;
        p.channels[2].dc = 1;
        p.channels[0].gnd = 1;
        p.channels[1].gnd = 1;
    }) << "DC/AC: DC GND | AC GND | DC | AC"
                               << QString();
    // At 0.005 V a count, ±2000 counts is exactly ±10 V and is shown plainly. ±2001 goes past the
    // limit and is shown clamped and marked.
    QTest::newRow("offset at its limits") << channels([](PanelSettings& p) {
        for (auto& ch : p.channels)
            ch.vdiv = 3; // 500mV: 0.005 V a count, +-10 V
        p.channels[0].offset = 2000;
        p.channels[1].offset = 2001;
        p.channels[2].offset = -2000;
        p.channels[3].offset = -2001;
    }) << "OFFSET: 10.000 V | ! 10.000 V | -10.000 V | ! -10.000 V"
                                          << QString();
    QTest::newRow("mode without a place")
        << channels([](PanelSettings& p) { p.mode = 3; })
        << "垂直: MODE ! (code 3)   ALT/CHOP ALT   ADD OFF   INV OFF" << QString();
    QTest::newRow("intensity beyond its bar") << channels([](PanelSettings& p) {
        // 4096 is past the bar's 4095, so it is shown as a marked 4095.
        p.aIntensity = 4096;
        p.bIntensity = 4095;
    }) << "表示: A Inten ! 4095   B Inten 4095   Readout 0   Focus 0   Persistense 0"
                                              << QString();
    QTest::newRow("short file") << channels([](PanelSettings&) {}).left(100)
                                << "Volts/DIV: 100mV | 100mV | 100mV | 100mV"
                                << "short.set: 100 バイト（足りない部分は 0 として表示）";
    // 209 bytes, five more than the 204 read. The note says the excess is not read.
    QTest::newRow("long file") << channels([](PanelSettings&) {}) + QByteArray(5, '\0')
                               << "Volts/DIV: 100mV | 100mV | 100mV | 100mV"
                               << "short.set: 204 バイトを超える部分は読みません";
}

void SetupViewTest::rowsOfRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, row);
    QFETCH(QString, sizeNote);
    TSetupView view;
    // A view of its own, filled straight from the bytes with no link. Filtering by the label
    // prefix must leave exactly the expected row.
    view.showFile(QStringLiteral("short.set"), file);
    const QString label = row.section(QStringLiteral(": "), 0, 0) + QStringLiteral(": ");
    const QStringList rows = Program::rowsOf(view).filter(label);
    QCOMPARE(rows, QStringList{row});
    QCOMPARE(view.SizeNote->text(), sizeNote);
    // A marked value is also coloured, and only then.
    const int r = int(Program::rowsOf(view).indexOf(row));
    bool coloured = false;
    for (int c = 1; c <= 4; ++c)
        if (QTableWidgetItem* item = view.Settings->item(r, c))
            coloured = coloured || item->foreground().color() == QColor(190, 0, 0);
    QCOMPARE(coloured, row.contains(QStringLiteral("! ")));
}

void SetupViewTest::closesWithEscAndButton()
{
    TSetupView view;
    view.showFile(QStringLiteral("a.set"), record(2, 0));
    view.show();
    // Waits until the window is exposed and active, so the Escape key reaches it. QTRY_VERIFY then
    // polls until the view hides. Shown again, the view must also hide from its close button.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    QTest::keyClick(view.Settings, Qt::Key_Escape);
    QTRY_VERIFY(!view.isVisible());
    view.show();
    QVERIFY(view.isVisible());
    view.CloseBtn->click();
    QVERIFY(!view.isVisible());
}

// Runs the tests on a QApplication, because the tests create widgets.
QTEST_MAIN(SetupViewTest)
#include "tst_setupview.moc"
