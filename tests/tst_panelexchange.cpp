// The front-panel window against the simulated instrument: the menu's
// "PanelControl" fetches and fills it, "SET" uploads and recalls, and the
// instrument's next screen shows the change.
#include "app/StartUp.h"
#include "ChooseInList.h"
#include "panel/ChannelPanel.h"
#include "panel/PanelFile.h"
#include "panel/TPanelControl.h"
#include "SimCore.h"
#include "TestFiles.h"
#include "widgets/DropDownCombo.h"
#include "widgets/TCSpinEdit_F.h"

#include <PanelRecord.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using kxsim::PanelRecord;
using kxsim::Store;
using rz::panel::TPanelControl;

namespace
{

// Looks for the exact upload command in the simulator's log. Callers clear the log first, so only
// commands after that point count.
bool uploadedPanel(const kxsim::SimHost& sim)
{
    return sim.commands().contains(":SRAM:STUP:NAME PANELSET;SET 204");
}

// A core on the simulator with the panel window over it.
struct PanelOnSim {
    // t is declared before w, so the window can take t.core's exchange and operator.
    SimCore t;
    TPanelControl w{t.core->panelExchange(), t.core->session().op()};

    explicit PanelOnSim(const char* address, kxsim::SimOptions options = {})
        : t(QString::fromLatin1(address), options)
    {
    }
    rz::panel::PanelExchange& exchange() { return t.core->panelExchange(); }
    // Waits up to 15 s for the session's step sequence to finish.
    bool sequenceDone()
    {
        return waitFor([&] { return !t.session().flags.stepsRunning; }, 15000);
    }
    // Connected, fetched, and the window up.
    bool fetched()
    {
        if (!t.started() || !t.connectAndIdentify()) return false;
        if (!exchange().panel1Click()) return false;
        return waitFor([&] { return w.isVisible(); }, 15000) && sequenceDone();
    }
};

} // namespace

class TestPanelExchange : public QObject
{
    Q_OBJECT
private slots:
    void menuFetchesAndSetChangesTheInstrument();
    void setRefused_data();
    void setRefused();
    void fetchRefused_data();
    void fetchRefused();
    void rereadShowsTheInstrumentsNewState();
    void closedDuringSendBackStaysClosed();
};

// Runs the full StartUp with its own SimHost at a fixed address and port, not SimCore. The menu's
// PanelControl fetches into the window; SET uploads the edited record, recalls it, and changes the
// simulated screen, all without a dialog.
void TestPanelExchange::menuFetchesAndSetChangesTheInstrument()
{
    auto sim = std::make_unique<kxsim::SimHost>([] {
        kxsim::SimOptions o;
        o.address = QHostAddress(QStringLiteral("127.0.0.120"));
        o.port = 5198;
        return o;
    }());
    QVERIFY(sim->start());
    ScriptedOperator op;
    QTemporaryDir dir;
    // Program folder and settings file sit in the temporary folder, and every dialog goes to the
    // scripted operator.
    rz::app::TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::StartUp startUp(options);
    rz::core::Core& core = startUp.Form1().core();
    TPanelControl& w = startUp.PanelControl();

    PanelRecord fetched; // CH1 1V DC, CH2 500mV AC, 1ms
    fetched.setChannel(1, true, 2, true, false, 40);
    sim->setPanelRecord(fetched.bytes());
    // Snapshot taken so the screen change after SET can be shown.
    const QByteArray screenBefore = sim->screenBitmap();

    core.connection().setAddress(QStringLiteral("127.0.0.120"));
    core.connection().ConnectClick();
    // Connected alone is not enough: identification is over when steps are ready and replies are
    // ignored again.
    QVERIFY(waitFor([&] {
        return core.session().flags.connected && core.session().flags.stepReady &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    }));

    startUp.Form1().panel1->trigger();
    QVERIFY(waitFor([&] { return w.isVisible(); }, 15000));
    // The fetch leaves the instrument's record byte for byte in the work file.
    QCOMPARE(readFile(core.panelExchange().panelWorkFile()), fetched.bytes());
    QCOMPARE(w.Panel[0]->VDIV->currentText(), QStringLiteral("1V"));
    QCOMPARE(w.Panel[0]->Offset->text(), QStringLiteral("0.400"));
    QCOMPARE(w.Panel[1]->VDIV->currentText(), QStringLiteral("500mV"));
    QVERIFY(w.Panel[1]->AC->isChecked());
    QVERIFY(!w.channelShown(2));
    QCOMPARE(w.TDIV_A->currentText(), QStringLiteral("1ms"));
    // The fetch's steps must finish before SET, or SET would be refused (see setRefused's "fetch
    // running" row).
    QVERIFY(waitFor([&] { return !core.session().flags.stepsRunning; }));

    choose(w.Panel[0]->VDIV, 3); // 500mV
    // Time/Div A code 0 has no list item, so list index 10 is code 11, as setTdivA(11) below
    // expects; V/div index 3 is code 3.
    choose(w.TDIV_A, 10);        // 100us
    sim->clearLog();
    QTest::mouseClick(w.SETUP, Qt::LeftButton);
    // SETUP starts the steps at once, before the click returns.
    QVERIFY(core.session().flags.stepsRunning);
    QVERIFY(waitFor([&] { return !core.session().flags.stepsRunning; }, 15000));

    // The expected record is the fetched one with only the two edited fields changed.
    PanelRecord expected(fetched.bytes());
    expected.setChannel(1, true, 3, true, false, 40);
    expected.setTdivA(11);
    QCOMPARE(sim->file(Store::Internal, "PANELSET"), expected.bytes());
    QCOMPARE(sim->panelRecord(), expected.bytes());
    QVERIFY(sim->screenBitmap() != screenBefore);
    QVERIFY(sim->commands().contains(":SRAM:STUP:NAME PANELSET;RCL"));
    // The window was brought forward, not read again.
    QVERIFY(w.isVisible());
    QCOMPARE(w.Panel[0]->VDIV->currentText(), QStringLiteral("500mV"));
    QCOMPARE(op.asked.size(), 0);
}

// Each row gets its own loopback address and a state word that setRefused brings about before
// SETUP is clicked.
void TestPanelExchange::setRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("state");
    QTest::newRow("not connected") << QStringLiteral("127.0.0.121") << QStringLiteral("down");
    QTest::newRow("receive handled") << QStringLiteral("127.0.0.122") << QStringLiteral("receive");
    QTest::newRow("fetch running") << QStringLiteral("127.0.0.123") << QStringLiteral("fetch");
    QTest::newRow("script running") << QStringLiteral("127.0.0.124") << QStringLiteral("script");
    QTest::newRow("continuous capture")
        << QStringLiteral("127.0.0.125") << QStringLiteral("capture");
}

// Every refused SET beeps once and uploads nothing. The fetched CH1 V/div code is 2, and index 0
// is chosen, so a code of 2 afterwards shows nothing reached the instrument.
void TestPanelExchange::setRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, state);
    PanelOnSim p(qPrintable(address));
    QVERIFY(p.fetched());
    choose(p.w.Panel[0]->VDIV, 0);
    p.t.sim->clearLog();
    auto& flags = p.t.session().flags;
    if (state == QLatin1String("down")) {
        p.t.core->connection().disconnectInstrument();
        QVERIFY(!flags.connected);
    } else if (state == QLatin1String("receive")) {
        // As inside a reply handler that waits for the operator.
        flags.linkIdle = false;
    } else if (state == QLatin1String("fetch")) {
        QVERIFY(p.exchange().panel1Click());
    } else if (state == QLatin1String("script")) {
        // A one-line script keeps the runner busy, so stepsRunning is set while SETUP is clicked.
        const QString script = p.t.folder() + QStringLiteral("wait.txt");
        QVERIFY(writeFile(script, "SAVE -I S0000077.set\r\n"));
        p.t.core->setAutoFileText(script);
        p.t.core->runner().AutoRunClick();
        QVERIFY(flags.stepsRunning);
    } else {
        // Continuous capture without saving keeps capture from being idle.
        p.t.core->captureControls().setSaveChecked(false);
        p.t.core->captureControls().setAutoChecked(true);
        p.t.core->capture().CDSPClick();
        QVERIFY(!p.t.core->capture().idle());
    }
    // The beep is the only sign of a refusal, so it is counted from just before the click.
    const int beeps = p.t.op.count(QStringLiteral("beep"));
    QTest::mouseClick(p.w.SETUP, Qt::LeftButton);
    QCOMPARE(p.t.op.count(QStringLiteral("beep")), beeps + 1);

    // The blocking states are undone before the waits, so the session can settle; capture has to
    // be stopped and seen idle.
    flags.linkIdle = true;
    if (state == QLatin1String("capture")) {
        p.t.core->capture().StopClick();
        QVERIFY(waitFor([&] { return p.t.core->capture().idle(); }, 15000));
    }
    QVERIFY(p.sequenceDone());
    QVERIFY(p.t.waitIdle());
    QVERIFY(!uploadedPanel(*p.t.sim));
    QCOMPARE(PanelRecord(p.t.sim->panelRecord()).vdiv(1), 2);
}

// Rows differ in whether the link is up and in the firmware string the simulator reports.
void TestPanelExchange::fetchRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("connect");
    QTest::newRow("not connected")
        << QStringLiteral("127.0.0.126") << QStringLiteral("1.20") << false;
    QTest::newRow("older command set")
        << QStringLiteral("127.0.0.127") << QStringLiteral("1.10") << true;
}

// A refused fetch returns false at once. It starts no steps, sends no command, shows no window and
// asks nothing.
void TestPanelExchange::fetchRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, firmware);
    QFETCH(bool, connect);
    kxsim::SimOptions o;
    o.firmware = firmware.toLatin1();
    PanelOnSim p(qPrintable(address), o);
    QVERIFY(p.t.started());
    if (connect) QVERIFY(p.t.connectAndIdentify());
    p.t.sim->clearLog();
    QVERIFY(!p.exchange().panel1Click());
    QVERIFY(!p.t.session().flags.stepsRunning);
    QTest::qWait(50); // nothing may arrive; there is no signal for nothing
    QVERIFY(p.t.sim->commands().isEmpty());
    QVERIFY(!p.w.isVisible());
    QCOMPARE(p.t.op.asked.size(), 0);
}

// The simulator's record is changed behind the window's back. REREAD hides the window and removes
// the work file at once, then a fresh fetch shows it again through showPanelWindow with the new
// values.
void TestPanelExchange::rereadShowsTheInstrumentsNewState()
{
    PanelOnSim p("127.0.0.128");
    QVERIFY(p.fetched());
    QCOMPARE(p.w.Panel[0]->VDIV->currentText(), QStringLiteral("1V"));
    PanelRecord changed(p.t.sim->panelRecord());
    changed.setChannel(1, true, 0, false);
    p.t.sim->setPanelRecord(changed.bytes());

    // The spy is made before the click, so the signal cannot be missed.
    QSignalSpy shown(&p.exchange(), &rz::panel::PanelExchange::showPanelWindow);
    QTest::mouseClick(p.w.REREAD, Qt::LeftButton);
    QVERIFY(!p.w.isVisible());
    QVERIFY(!QFile::exists(p.exchange().panelWorkFile()));
    QVERIFY(shown.wait(15000));
    QVERIFY(p.w.isVisible());
    QCOMPARE(p.w.Panel[0]->VDIV->currentText(), QStringLiteral("5V"));
    QVERIFY(p.w.Panel[0]->AC->isChecked());
    QVERIFY(p.sequenceDone());
}

// Cancel during a SET's steps does not stop the send: CH2 reaches code 9. The window stays hidden
// afterwards and no dialog is raised.
void TestPanelExchange::closedDuringSendBackStaysClosed()
{
    PanelOnSim p("127.0.0.129");
    QVERIFY(p.fetched());
    choose(p.w.Panel[1]->VDIV, 9); // CH2 to 5mV
    QTest::mouseClick(p.w.SETUP, Qt::LeftButton);
    QVERIFY(p.t.session().flags.stepsRunning);
    QTest::mouseClick(p.w.Cancel, Qt::LeftButton);
    QVERIFY(p.sequenceDone());
    QCOMPARE(PanelRecord(p.t.sim->panelRecord()).vdiv(2), 9);
    QVERIFY(!p.w.isVisible());
    QCOMPARE(p.t.op.asked.size(), 0); // no "UnitError" for a window nobody asked for
}

QTEST_MAIN(TestPanelExchange)
#include "tst_panelexchange.moc"
