// The contents window: "内容表示" in the file list's pop-up menu fetches the
// selected file and shows its settings; ファイル → 開く and drops show setup
// files from the PC, two of them side by side with their differences.
#include "app/StartUp.h"
#include "capture/ViewerList.h"
#include "panel/PanelFile.h"
#include "panel/PanelReadout.h"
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
#include <QTableWidget>
#include <QTest>
#include <QUrl>

using kxsim::Store;
using rz::panel::PanelSettings;
using rz::panel::TSetupView;
using rz::setupfiles::StoreListing;

namespace
{

const QString kAddress = QStringLiteral("127.0.0.172");

// The program's windows on a scripted operator, beside a simulator.
struct Program {
    QTemporaryDir dir;
    ScriptedOperator op;
    kxsim::SimHost sim{[] {
        kxsim::SimOptions o;
        o.address = QHostAddress(kAddress);
        return o;
    }()};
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

    rz::app::Core& core() { return startUp->Form1().core(); }
    TSetupView& view() { return startUp->SetupView(); }
    QAction* contentsItem() { return startUp->Form1().ListPanel->Contents1; }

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
    QStringList scratchFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("scratch"))).entryList(QDir::Files);
    }

    // Column `column` of every row the table shows, label first.
    QStringList shownRows(int column = 1)
    {
        QStringList rows;
        QTableWidget* t = view().Settings;
        for (int r = 0; r < t->rowCount(); ++r)
            if (!t->isRowHidden(r))
                rows << t->item(r, 0)->text() + QStringLiteral(": ") + t->item(r, column)->text();
        return rows;
    }
};

// What the window is to show for a file: the tag and every setting the
// front-panel window shows, in its order.
QStringList expectedRows(const QByteArray& file)
{
    QStringList rows;
    for (const auto& r : rz::panel::readPanelFields(file, QLocale()))
        if (!r.field)
            rows << QStringLiteral("tag: ") + r.text();
        else if (!r.label.isEmpty())
            rows << r.label + QStringLiteral(": ") + r.text();
    return rows;
}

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
};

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
    QVERIFY(p.shownRows().contains(QStringLiteral("CH1 Volts/DIV: 500mV")));
    QVERIFY(p.shownRows().contains(QStringLiteral("MODE: SINGLE/RESET")));
    QCOMPARE(p.view().Settings->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!p.view().DiffOnly->isVisible());
    // The scratch copy is gone once shown; nothing else was written.
    QCOMPARE(p.scratchFiles(), QStringList());
    QCOMPARE(p.op.asked.size(), 0);
}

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
    QCOMPARE(p.view().differingLabels(), (QStringList{"CH1 Volts/DIV", "CH1 OFFSET", "MODE"}));
    QCOMPARE(p.shownRows(1),
             (QStringList{"CH1 Volts/DIV: 1V", "CH1 OFFSET: 0.400 V", "MODE: AUTO"}));
    QCOMPARE(p.shownRows(2),
             (QStringList{"CH1 Volts/DIV: 500mV", "CH1 OFFSET: 0.200 V", "MODE: NORMAL"}));
    QVERIFY(p.view().Note->text().contains(QStringLiteral("設定の相違 3 件")));
    // Everything, with the differing rows still marked.
    p.view().DiffOnly->setChecked(false);
    QCOMPARE(p.shownRows().size(), expectedRows(record(2, 0)).size());
    // No picture viewer was opened for setup files.
    QCOMPARE(p.startUp->Form1().viewers().openViewerCount(), 0);
}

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
    refused.setAccepted(false);
    QApplication::sendEvent(&p.view(), &refused);
    QVERIFY(!refused.isAccepted());
}

void SetupViewTest::shortFileIsNoted()
{
    Program p;
    const QString a = p.dir.filePath(QStringLiteral("short.set"));
    QVERIFY(writeFile(a, record(4, 1).left(100)));
    QVERIFY(p.view().openFiles({a}));
    QVERIFY(p.view().Note->text().contains(QStringLiteral("short.set: 100 バイト")));
    QVERIFY(p.shownRows().contains(QStringLiteral("CH1 Volts/DIV: 200mV")));
    // A file that cannot be read is said so.
    QVERIFY(!p.view().openFiles({p.dir.filePath(QStringLiteral("missing.set"))}));
    QCOMPARE(p.op.texts(QStringLiteral("message")), QStringList{"ファイルが開けません"});
}

QTEST_MAIN(SetupViewTest)
#include "tst_setupview.moc"
