// The run controls of the main window: start, lock, log window, stop.
#include "app/DropDownCombo.h"
#include "app/StartUp.h"
#include "autorun/TAutoRunForm.h"
#include "ScriptedOperator.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using rz::app::TForm1;

class AutoRunWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void runLocksLogsAndStops();
};

void AutoRunWindowTest::runLocksLogsAndStops()
{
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
    QVERIFY(waitFor([&] { return sim.commands().contains(":CDSP?"); }));
    auto& log = startUp.AutoRunForm();
    QVERIFY(log.isVisible());
    QCOMPARE(log.Auto_Log->toPlainText(), QStringLiteral("Auto_Log\nAutoRun Start\nCONNECT\nCDSP"));
    for (QMenu* menu : {form.File1, form.N1, form.Tool1, form.Help1})
        QVERIFY(!menu->menuAction()->isEnabled());
    QVERIFY(!form.Address->isEnabled());
    QVERIFY(!form.AutoFile->isEnabled());
    QCOMPARE(form.Address->currentText(), QStringLiteral("127.0.0.95"));
    // A second start while running is ignored.
    form.AutoRun->trigger();
    QCOMPARE(log.Auto_Log->toPlainText().count(QStringLiteral("AutoRun Start")), 1);

    form.ToolStop->click();
    QCOMPARE(core.session().status(), QStringLiteral("自動実行　停止"));
    QVERIFY(!log.isVisible());
    for (QMenu* menu : {form.File1, form.N1, form.Tool1, form.Help1})
        QVERIFY(menu->menuAction()->isEnabled());
    QVERIFY(form.Address->isEnabled());
    QVERIFY(form.AutoFile->isEnabled());
    QVERIFY(core.autoFileItems().stringList().contains(script));
}

QTEST_MAIN(AutoRunWindowTest)
#include "tst_autorunwindow.moc"
