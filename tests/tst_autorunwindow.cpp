// The run controls of the main window: start, lock, log window, stop.
#include "app/StartUp.h"
#include "autorun/TAutoRunForm.h"
#include "capture/TImageForm.h"
#include "capture/ViewerList.h"
#include "ScriptedOperator.h"
#include "SimCore.h"
#include "TestFiles.h"
#include "widgets/DropDownCombo.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using rz::app::TForm1;

// Both slots build the whole application with a ScriptedOperator and a temporary program folder,
// then drive it through its widgets.
class AutoRunWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void runLocksLogsAndStops();
    void shortcutsFollowTheirMenuItems_data();
    void shortcutsFollowTheirMenuItems();
};

void AutoRunWindowTest::runLocksLogsAndStops()
{
    // The simulator stays silent on :CDSP?, so the run parks on its DISP line and the locked state
    // can be inspected.
    kxsim::SimOptions so;
    so.address = QHostAddress(QStringLiteral("127.0.0.95"));
    so.silentCommand = ":CDSP?"; // the DISP line waits for ever
    kxsim::SimHost sim(so);
    QVERIFY(sim.start());
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    TForm1& form = startUp.Form1();
    auto& core = form.core();
    const QString script = dir.filePath(QStringLiteral("run.txt"));
    QVERIFY(writeFile(script, "CONNECT 127.0.0.95\r\nDISP -X\r\n"));
    core.setAutoFileText(script);

    form.AutoButton->click();
    // Once the capture query has arrived, the run is waiting on DISP, with CONNECT already done.
    QVERIFY(waitFor([&] { return sim.commands().contains(":CDSP?"); }));
    auto& log = startUp.AutoRunForm();
    QVERIFY(log.isVisible());
    // The log window's text is its heading line followed by the runner's log entries.
    QCOMPARE(log.Auto_Log->toPlainText(), QStringLiteral("Auto_Log\nAutoRun Start\nCONNECT\nCDSP"));
    // During the run every menu, the address box and the script box are disabled, and the address
    // box shows what CONNECT set.
    for (QMenu* menu : {form.File1, form.N1, form.Tool1, form.Help1})
        QVERIFY(!menu->menuAction()->isEnabled());
    QVERIFY(!form.Address->isEnabled());
    QVERIFY(!form.AutoFile->isEnabled());
    QCOMPARE(form.Address->currentText(), QStringLiteral("127.0.0.95"));
    // A second start while running is ignored.
    form.AutoRun->trigger();
    QCOMPARE(log.Auto_Log->toPlainText().count(QStringLiteral("AutoRun Start")), 1);

    // Stopping hides the log window, enables everything again and keeps the script's path in the
    // script list.
    form.ToolStop->click();
    QCOMPARE(core.session().status(), QStringLiteral("自動実行　停止"));
    QVERIFY(!log.isVisible());
    for (QMenu* menu : {form.File1, form.N1, form.Tool1, form.Help1})
        QVERIFY(menu->menuAction()->isEnabled());
    QVERIFY(form.Address->isEnabled());
    QVERIFY(form.AutoFile->isEnabled());
    QVERIFY(core.autoFileItems().stringList().contains(script));
}

// Each key must trigger the menu item with the given caption. Save and Close additionally need an
// open viewer.
void AutoRunWindowTest::shortcutsFollowTheirMenuItems_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("needsViewer");
    QTest::newRow("Ctrl+O") << QKeyCombination(Qt::ControlModifier, Qt::Key_O) << "開く" << false;
    QTest::newRow("Ctrl+S") << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << "保存" << true;
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W) << "閉じる" << true;
    QTest::newRow("Ctrl+Q") << QKeyCombination(Qt::ControlModifier, Qt::Key_Q) << "終了" << false;
    QTest::newRow("F1") << QKeyCombination(Qt::NoModifier, Qt::Key_F1) << "ヘルプ" << false;
}

void AutoRunWindowTest::shortcutsFollowTheirMenuItems()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, caption);
    QFETCH(bool, needsViewer);
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    TForm1& form = startUp.Form1();
    auto& core = form.core();
    // The File and Help menus are searched by caption; if two items matched, the last would win.
    QAction* item = nullptr;
    for (QMenu* menu : {form.File1, form.Help1})
        for (QAction* a : menu->actions())
            if (a->text() == caption) item = a;
    QVERIFY(item); // the caption is the designed one
    QSignalSpy triggered(item, &QAction::triggered);
    // A key goes to the active window, so each press first activates its window and waits until it
    // is active.
    const auto press = [&](QWidget* window) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, key.key(), key.keyboardModifiers());
    };

    if (needsViewer) {
        // Disabled while no viewer is open: the key does nothing either.
        press(&form);
        QCOMPARE(triggered.count(), 0);
        // Showing the image form opens a viewer, and the viewer list must count it before the item
        // is enabled.
        startUp.ImageForm().show();
        QVERIFY(waitFor([&] { return form.viewers().openViewerCount() == 1; }));
    }

    // A script run locks the menu, and with it the key.
    const QString script = dir.filePath(QStringLiteral("wait.txt"));
    QVERIFY(writeFile(script, "DISP -X\r\n")); // not connected: waits for its time-out
    core.setAutoFileText(script);
    // A 60 s step time-out keeps the unconnected DISP line waiting for the whole check.
    core.session().Timer2.setInterval(60000);
    form.AutoButton->click();
    QVERIFY(core.runner().locked());
    press(&form);
    QCOMPARE(triggered.count(), 0);

    // Unlocked, the key works; for a viewer's items also from the viewer.
    form.ToolStop->click();
    // For viewer items the key is pressed in the image form, and it must still trigger the main
    // window's action.
    press(needsViewer ? static_cast<QWidget*>(&startUp.ImageForm()) : &form);
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(AutoRunWindowTest)
#include "tst_autorunwindow.moc"
