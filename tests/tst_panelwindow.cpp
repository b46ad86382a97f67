// The front-panel window on its own: filling from a panel file, what each
// control stores into the record, and the file SET writes.
#include "ChooseInList.h"
#include "core/Core.h"
#include "panel/ChannelPanel.h"
#include "panel/PanelFile.h"
#include "panel/TPanelControl.h"
#include "ScriptedOperator.h"
#include "TestFiles.h"
#include "widgets/DropDownCombo.h"
#include "widgets/TCSpinEdit_F.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using rz::panel::PanelSettings;
using rz::panel::TPanelControl;
using rz::widgets::TCSpinEdit_F;

// Lets PanelSettings travel as a QTest data column, which valuesWithoutPlaceAreKept uses.
Q_DECLARE_METATYPE(rz::panel::PanelSettings)

namespace
{

// A panel as an instrument might keep it: all four channels on, CH1 at 1V.
PanelSettings basePanel()
{
    PanelSettings p;
    p.tag = "KX01";
    // Per-channel V/div codes. In the tests below, CH1's code 2 shows as 1V, CH2's code 3 as
    // 500mV, and CH3's 3 and CH4's 5 as the 500mV and 100mV entries of their two-entry lists.
    const int vdivs[4] = {2, 3, 3, 5};
    for (int c = 0; c < 4; ++c) {
        p.channels[c].vdiv = quint8(vdivs[c]);
        p.channels[c].dc = 1;
        p.channels[c].on = 1;
    }
    p.tdivA = 8;
    p.tdivB = 11;
    p.sweepMode = 1;
    // Each value lies inside the slider ranges that captionsAndStartState checks (A_inten up to
    // 4095, Scale up to 255), so filling cannot clamp them.
    p.aIntensity = 2048;
    p.bIntensity = 1024;
    p.readout = 128;
    p.focus = 100;
    p.scale = 64;
    return p;
}

// Text typed into a spin edit, then focus moves on.
void type(TCSpinEdit_F* edit, const QString& text)
{
    // Selecting all and deleting first makes the typed text replace the old text rather than
    // extend it. The FocusOut event is sent by hand because the tests read the stored value and
    // the recomputed limits right after typing.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

// Members are built in declaration order. op exists before core, which takes it, and core exists
// before w, which takes core's panel exchange and session operator. The work and send files land
// in the temporary dir set as program folder, and that dir is removed with the fixture.
struct PanelWindow {
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::core::Core core{op};
    TPanelControl w{core.panelExchange(), core.session().op()};

    PanelWindow() { core.setProgramFolder(dir.path()); }

    QString workFile() { return core.panelExchange().panelWorkFile(); }
    QString sendFile() { return core.panelExchange().panelSendFile(); }
    // Returns the section for channel c, 0 for CH1 through 3 for CH4.
    rz::panel::ChannelPanel& ch(int c) { return *w.Panel[c]; }

    // The window shown on a freshly fetched panel file.
    bool open(const PanelSettings& p)
    {
        // The window reads the work file when it is shown, so the file is written first. A visible
        // window is closed and shown again so that it refills from the new file.
        if (!writeFile(workFile(), rz::panel::encodePanel(p))) return false;
        if (w.isVisible()) w.close();
        w.show();
        return w.isVisible();
    }
    // SET pressed; the record as written into PANELSET.set.
    PanelSettings set()
    {
        // Returns whatever the send file holds after the click, decoded. Comparing it with the
        // record shows what SET actually wrote.
        w.SETUP->click();
        return rz::panel::decodePanel(readFile(sendFile()));
    }
};

} // namespace

class TestPanelWindow : public QObject
{
    Q_OBJECT
private slots:
    void captionsAndStartState();
    void fillSetsEveryControl();
    void untouchedPanelIsSentBackAsFetched();
    void offsetFollowsVdiv_data();
    void offsetFollowsVdiv();
    void typedOffsetSurvivesVdivChange();
    void fiftyOhmInput();
    void fiftyOhmFromFile();
    void ch3AndCh4Codes_data();
    void ch3AndCh4Codes();
    void levelShown_data();
    void levelShown();
    void levelLimitsFollowSourceOffset();
    void levelUnitFollowsTypingAt500mV();
    void stored_data();
    void stored();
    void channelOnOff();
    void couplingAndToggles();
    void twoStateButtonsReachTheRecord_data();
    void twoStateButtonsReachTheRecord();
    void tvTrigger();
    void timeBaseSelection();
    void bandwidthLimitInAllBlocks();
    void valuesWithoutPlaceAreKept_data();
    void valuesWithoutPlaceAreKept();
    void refetchReleasesAdd();
    void missingWorkFile();
    void closingDeletesFilesAndKeepsState();
    void setWithoutLinkBeepsAndSendsNothing();
};

void TestPanelWindow::captionsAndStartState()
{
    // No file is opened here, so these are the controls as the window is built.
    PanelWindow t;
    TPanelControl& w = t.w;
    QCOMPARE(w.windowTitle(), QStringLiteral("PanelControl"));
    QCOMPARE(w.size(), QSize(724, 454));
    QCOMPARE(w.SETUP->text(), QStringLiteral("SET"));
    QCOMPARE(w.Cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(w.REREAD->text(), QStringLiteral("REREAD"));
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(w.CH[c]->text(), QStringLiteral("CH%1").arg(c + 1));
        // Before any file is loaded, every channel has V/div and offset disabled, DC coupling, the
        // unit V and an empty x10 label.
        QVERIFY(!t.ch(c).VDIV->isEnabled());
        QVERIFY(!t.ch(c).Offset->isEnabled());
        QCOMPARE(t.ch(c).Unit->text(), QStringLiteral("V"));
        QVERIFY(t.ch(c).DC->isChecked());
        QCOMPARE(t.ch(c).Vx10->text(), QString());
    }
    QCOMPARE(t.ch(0).Cupl50->text(), QStringLiteral("50Ω"));
    QVERIFY(t.ch(1).Cupl1M->isChecked());
    QCOMPARE(w.ADD->text(), QStringLiteral("ADD"));
    QCOMPARE(w.INV->text(), QStringLiteral("INV"));
    QVERIFY(w.ALT->isChecked());
    QVERIFY(w.Select_A->isChecked());
    QVERIFY(!w.TDIV_B->isEnabled());
    QVERIFY(!w.TrigCuplTV->isEnabled());
    QCOMPARE(w.TLevelLabel->text(), QStringLiteral("mV"));
    // TDIV_A has 24 entries, while TDIV_B has a 25th entry "2ns" at index 24. timeBaseSelection
    // shows that a list index is the stored code minus one, so that entry is tdivB 25.
    QCOMPARE(w.TDIV_A->count(), 24);
    QCOMPARE(w.TDIV_B->itemText(24), QStringLiteral("2ns"));
    QCOMPARE(w.TrigCuplTV->itemText(9), QStringLiteral("FLD8"));
    QCOMPARE(w.Mode->itemText(2), QStringLiteral("SINGLE/RESET"));
    QCOMPARE(w.SweepMode->itemText(0), QStringLiteral("X-Y"));
    QCOMPARE(w.SlopeP->text(), QStringLiteral("＋"));
    QCOMPARE(w.SlopeM->text(), QStringLiteral("－"));
    QCOMPARE(w.A_inten->maximum(), 4095);
    QCOMPARE(w.A_inten->singleStep(), 16);
    QCOMPARE(w.Scale->maximum(), 255);
    QCOMPARE(w.Scale->singleStep(), 4);
}

void TestPanelWindow::fillSetsEveryControl()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    // The probe codes drive the x10 labels checked below: CH1's 3 shows "x10" on both labels, and
    // CH3's 7 shows "x100" on its offset label.
    p.channels[0].input50 = 1;
    p.channels[0].gnd = 1;
    p.channels[0].probe = 3;
    p.channels[1].dc = 0;
    p.channels[1].on = 0;
    p.channels[2].probe = 7;
    p.inv = 1;
    p.chop = 1;
    p.trigSource = 1;
    p.trigCoupling = 2;
    p.slopeMinus = 1;
    p.trigMode = 2;
    p.tvCoupling = 4;
    p.selectB = 1;
    p.sweepMode = 3;
    p.mode = 1;
    p.tdivA = 24;
    p.tdivB = 25;
    for (auto& ch : p.channels)
        ch.bwl = 2;
    QVERIFY(t.open(p));
    TPanelControl& w = t.w;

    QVERIFY(t.ch(0).Cupl50->isChecked());
    // With 50 ohm on, CH1's list begins with "NONE" places, yet code 2 still shows as 1V.
    QCOMPARE(t.ch(0).VDIV->itemText(0), QStringLiteral("NONE"));
    QCOMPARE(t.ch(0).VDIV->currentText(), QStringLiteral("1V"));
    QVERIFY(t.ch(0).GND->isChecked());
    QVERIFY(!w.ADD->isChecked());
    QCOMPARE(t.ch(0).Vx10->text(), QStringLiteral("x10"));
    QCOMPARE(t.ch(0).offx10->text(), QStringLiteral("x10"));
    // After a fill, a channel without a probe code shows a single space, not the empty text of the
    // start state.
    QCOMPARE(t.ch(1).Vx10->text(), QStringLiteral(" "));
    QCOMPARE(t.ch(2).offx10->text(), QStringLiteral("x100"));
    QVERIFY(t.ch(1).AC->isChecked());
    QVERIFY(w.INV->isChecked());
    // CH2 is off in the file, so it is not shown and its V/div is disabled, while CH1 is on and
    // enabled.
    QVERIFY(!w.channelShown(1));
    QVERIFY(!t.ch(1).VDIV->isEnabled());
    QVERIFY(w.channelShown(0));
    QVERIFY(t.ch(0).VDIV->isEnabled());
    QVERIFY(w.CHOP->isChecked());
    QCOMPARE(w.TrigsourceA->currentText(), QStringLiteral("CH2"));
    // trigSource 1 selects CH2, so sourceVdivCode() returns CH2's code 3 rather than CH1's 2.
    QCOMPARE(w.sourceVdivCode(), 3);
    QCOMPARE(w.TrigCuplA->currentText(), QStringLiteral("HF_R"));
    QCOMPARE(w.TrigCuplTV->currentText(), QStringLiteral("FLD3"));
    QCOMPARE(w.TrigModeA->currentText(), QStringLiteral("EVENT"));
    QVERIFY(w.SlopeM->isChecked());
    // selectB 1 enables TDIV_B and disables TDIV_A and the trigger level. TDIV_A still shows its
    // code 24, "5ns".
    QVERIFY(w.Select_B->isChecked());
    QVERIFY(w.TDIV_B->isEnabled());
    QVERIFY(!w.TDIV_A->isEnabled());
    QVERIFY(!w.TrigLevelA->isEnabled());
    QCOMPARE(w.TDIV_A->currentText(), QStringLiteral("5ns"));
    QCOMPARE(w.TDIV_B->currentText(), QStringLiteral("2ns"));
    QCOMPARE(w.Mode->currentText(), QStringLiteral("NORMAL"));
    QCOMPARE(w.SweepMode->currentText(), QStringLiteral("ALT"));
    // bwl 2 shows as "20M" here, while modeShowThenStore names bwl 1 "200M".
    QCOMPARE(w.BWL->currentText(), QStringLiteral("20M"));
    QCOMPARE(w.A_inten->value(), 2048);
    QCOMPARE(w.B_inten->value(), 1024);
    QCOMPARE(w.Readout->value(), 128);
    QCOMPARE(w.Focus->value(), 100);
    QCOMPARE(w.Scale->value(), 64);
    // Buttons of shown channels are 12-point bold, and those of hidden channels are 9-point plain.
    QCOMPARE(w.CH[0]->font().pointSize(), 12);
    QVERIFY(w.CH[0]->font().bold());
    QCOMPARE(w.CH[1]->font().pointSize(), 9);
    QVERIFY(!w.CH[1]->font().bold());
}

void TestPanelWindow::untouchedPanelIsSentBackAsFetched()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    // Offsets and a trigger level that are not converted, plus carried and tail values that no
    // control shows, must all come back unchanged. The whole-record QCOMPARE relies on
    // PanelSettings equality.
    p.channels[0].offset = -37;
    p.channels[1].offset = 1999;
    p.channels[3].offset = 250;
    p.trigSource = 3;
    p.trigLevel = 1250; // 50 mV at 100mV
    p.carried[3] = 0x1234;
    p.tail[5] = 0x5a;
    QVERIFY(t.open(p));
    QCOMPARE(t.set(), p);
}

void TestPanelWindow::offsetFollowsVdiv_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("maximum");
    // Offsets count 100 per division and are limited to +-20 divisions. For example, 40 counts at
    // 500mV is 0.4 div = 0.200 V with a limit of 10 V, and at 50mV it is 20 mV with a limit of
    // 1000 mV.
    QTest::newRow("5V") << 0 << "2.000"
                        << "V" << 100.0;
    QTest::newRow("500mV") << 3 << "0.200"
                           << "V" << 10.0;
    QTest::newRow("50mV") << 6 << "20.000"
                          << "mV" << 1000.0;
    QTest::newRow("5mV") << 9 << "2.000"
                         << "mV" << 100.0;
}

void TestPanelWindow::offsetFollowsVdiv()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(double, maximum);
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].vdiv = 0;
    p.channels[0].offset = 40;
    QVERIFY(t.open(p));
    QCOMPARE(t.ch(0).Offset->text(), QStringLiteral("2.000"));
    // Changing V/div changes only the text shown for the offset. The record keeps 40 counts and
    // only vdiv takes the new position, which here equals the code.
    choose(t.ch(0).VDIV, position);
    QCOMPARE(t.ch(0).Offset->text(), text);
    QCOMPARE(t.ch(0).Unit->text(), unit);
    QCOMPARE(t.ch(0).Offset->MaxValue_F(), maximum);
    QCOMPARE(t.ch(0).Offset->MinValue_F(), -maximum);
    QCOMPARE(int(t.w.settings().channels[0].vdiv), position);
    QCOMPARE(int(t.w.settings().channels[0].offset), 40);
}

void TestPanelWindow::typedOffsetSurvivesVdivChange()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel())); // CH1 at 1V, offset 0
    // At 1V, 1.5 V is 1.5 divisions, or 150 counts. At 5V those same counts read 7.500 V.
    type(t.ch(0).Offset, QStringLiteral("1.5"));
    t.ch(0).VDIV->showPopup(); // the list opens: what was typed is stored
    t.ch(0).VDIV->hidePopup();
    choose(t.ch(0).VDIV, 0); // 5V
    QCOMPARE(int(t.w.settings().channels[0].offset), 150);
    QCOMPARE(t.ch(0).Offset->text(), QStringLiteral("7.500"));
}

void TestPanelWindow::fiftyOhmInput()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].vdiv = 0;
    p.channels[0].offset = 40;
    QVERIFY(t.open(p));
    // Turning on 50 ohm at 5V turns the first two places into "NONE" and moves the list, the
    // record and the offset scale to 1V. The 40 counts then read 0.400 V.
    QTest::mouseClick(t.ch(0).Cupl50, Qt::LeftButton);
    QCOMPARE(t.ch(0).VDIV->itemText(0), QStringLiteral("NONE"));
    QCOMPARE(t.ch(0).VDIV->itemText(1), QStringLiteral("NONE"));
    QCOMPARE(t.ch(0).VDIV->currentText(), QStringLiteral("1V"));
    // The record and the offset scale move to 1V with the list.
    QCOMPARE(int(t.w.settings().channels[0].vdiv), 2);
    QCOMPARE(int(t.w.settings().channels[0].input50), 1);
    QCOMPARE(t.ch(0).Offset->text(), QStringLiteral("0.400"));

    // A "NONE" place cannot be chosen, so the list lands on index 2 and the record stays at code
    // 2.
    choose(t.ch(0).VDIV, 1); // a "NONE" place
    QCOMPARE(t.ch(0).VDIV->currentIndex(), 2);
    QCOMPARE(int(t.w.settings().channels[0].vdiv), 2);

    // 1M brings back the 5V and 2V places, so position 1 stores code 1. Through all of this the
    // offset stays 40 counts.
    QTest::mouseClick(t.ch(0).Cupl1M, Qt::LeftButton);
    QCOMPARE(t.ch(0).VDIV->itemText(0), QStringLiteral("5V"));
    QCOMPARE(t.ch(0).VDIV->itemText(1), QStringLiteral("2V"));
    QCOMPARE(int(t.w.settings().channels[0].input50), 0);
    choose(t.ch(0).VDIV, 1);
    QCOMPARE(int(t.w.settings().channels[0].vdiv), 1);

    const PanelSettings sent = t.set();
    QCOMPARE(int(sent.channels[0].vdiv), 1);
    QCOMPARE(int(sent.channels[0].input50), 0);
    QCOMPARE(int(sent.channels[0].offset), 40);
}

void TestPanelWindow::fiftyOhmFromFile()
{
    // A file at 5V with 50 Ohm cannot be shown: it comes up at 1V.
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[1].vdiv = 0;
    p.channels[1].input50 = 1;
    QVERIFY(t.open(p));
    QCOMPARE(t.ch(1).VDIV->currentText(), QStringLiteral("1V"));
    QCOMPARE(int(t.set().channels[1].vdiv), 2);
}

void TestPanelWindow::ch3AndCh4Codes_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    // CH3 and CH4 have only two entries, 500mV (code 3) and 100mV (code 5). Any other code shows
    // as 100mV and is stored back as 5.
    QTest::newRow("CH3 500mV") << 2 << 3 << "500mV" << 3;
    QTest::newRow("CH3 100mV") << 2 << 5 << "100mV" << 5;
    QTest::newRow("CH3 other code") << 2 << 0 << "100mV" << 5;
    QTest::newRow("CH4 500mV") << 3 << 3 << "500mV" << 3;
    QTest::newRow("CH4 code 12") << 3 << 12 << "100mV" << 5;
}

void TestPanelWindow::ch3AndCh4Codes()
{
    QFETCH(int, channel);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[channel].vdiv = quint8(code);
    QVERIFY(t.open(p));
    QCOMPARE(t.ch(channel).VDIV->count(), 2);
    QCOMPARE(t.ch(channel).VDIV->currentText(), shown);
    QCOMPARE(int(t.set().channels[channel].vdiv), stored);

    // With two entries, 1 minus the current index picks the other one.
    choose(t.ch(channel).VDIV, 1 - t.ch(channel).VDIV->currentIndex());
    QCOMPARE(int(t.set().channels[channel].vdiv), stored == 3 ? 5 : 3);
}

void TestPanelWindow::levelShown_data()
{
    QTest::addColumn<int>("vdiv");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("limit"); // +- in the unit shown
    QTest::addColumn<double>("step");
    // The trigger level counts 2500 per division within +-8 divisions. For example, 5000 counts at
    // 1V is 2 div = 2.000 V, and 1234 counts at 5mV is 2.468 mV, which shows as 2.45.
    QTest::newRow("1V, 5000 counts") << 2 << 5000 << "2.000"
                                     << "V" << 8.0 << 0.01;
    // At 1V, 2000 counts is 0.8 V, which shows in mV. The limit and step then follow in mV as
    // well: 8000 and 10.
    QTest::newRow("1V, 2000 counts") << 2 << 2000 << "800.000"
                                     << "mV" << 8000.0 << 10.0;
    QTest::newRow("5V, 1000 counts") << 0 << 1000 << "2.00"
                                     << "V" << 40.0 << 0.05;
    QTest::newRow("5V, 10 counts") << 0 << 10 << "0.00"
                                   << "V" << 40.0 << 0.05;
    // -24 counts at 500mV is -4.8 mV. The expected text cuts it to 0.000 rather than rounding to
    // -5, whereas -25 counts is exactly -5 mV.
    QTest::newRow("500mV, -24 counts") << 3 << -24 << "0.000"
                                       << "mV" << 4000.0 << 5.0;
    QTest::newRow("500mV, -25 counts") << 3 << -25 << "-5.000"
                                       << "mV" << 4000.0 << 5.0;
    QTest::newRow("5mV, 1234 counts") << 9 << 1234 << "2.45"
                                      << "mV" << 40.0 << 0.05;
    // 25000 counts is 10 divisions, which is shown clamped to the 8-division limit.
    QTest::newRow("beyond +8 div") << 2 << 25000 << "8.000"
                                   << "V" << 8.0 << 0.01;
}

void TestPanelWindow::levelShown()
{
    QFETCH(int, vdiv);
    QFETCH(int, count);
    QFETCH(QString, text);
    QFETCH(QString, unit);
    QFETCH(double, limit);
    QFETCH(double, step);
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].vdiv = quint8(vdiv);
    p.trigLevel = count;
    QVERIFY(t.open(p));
    TPanelControl& w = t.w;
    QCOMPARE(w.TrigLevelA->text(), text);
    QCOMPARE(w.TLevelLabel->text(), unit);
    QCOMPARE(w.TrigLevelA->MaxValue_F(), limit);
    QCOMPARE(w.TrigLevelA->MinValue_F(), -limit);
    QCOMPARE(w.TrigLevelA->Incremant_F(), step);
}

void TestPanelWindow::levelLimitsFollowSourceOffset()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel())); // source CH1 at 1V, offset 0
    TPanelControl& w = t.w;
    QCOMPARE(w.TrigLevelA->MaxValue_F(), 8000.0);
    // The level range moves against the source's offset. With 1 V of offset at 1V, +-8 div becomes
    // -9..+7 div, which is -9000..7000 mV.
    type(t.ch(0).Offset, QStringLiteral("1"));
    QCOMPARE(w.TrigLevelA->MaxValue_F(), 7000.0);
    QCOMPARE(w.TrigLevelA->MinValue_F(), -9000.0);
    // Another channel's offset has no say.
    type(t.ch(1).Offset, QStringLiteral("2"));
    QCOMPARE(w.TrigLevelA->MaxValue_F(), 7000.0);
    // CH2 carries 2 V of offset at 500mV, which is 4 div. The range becomes -12..+4 div, which is
    // -6000..2000 mV.
    choose(w.TrigsourceA, 1); // CH2 at 500mV, offset 2 V
    QCOMPARE(w.sourceVdivCode(), 3);
    QCOMPARE(w.TrigLevelA->MaxValue_F(), 2000.0);
    QCOMPARE(w.TrigLevelA->MinValue_F(), -6000.0);
    QCOMPARE(int(w.settings().trigSource), 1);
}

void TestPanelWindow::levelUnitFollowsTypingAt500mV()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    p.trigSource = 1; // CH2 at 500mV
    p.trigLevel = 2500;
    QVERIFY(t.open(p));
    TPanelControl& w = t.w;
    // 2500 counts at 500mV is 1 div, or 500 mV.
    QCOMPARE(w.TrigLevelA->text(), QStringLiteral("500.000"));
    // A typed value of 1 V or more switches the unit to V, and the step is then 5 mV written in
    // volts. A value below 1 V switches back to mV.
    type(w.TrigLevelA, QStringLiteral("1500"));
    QCOMPARE(w.TLevelLabel->text(), QStringLiteral("V"));
    QCOMPARE(w.TrigLevelA->text(), QStringLiteral("1.500"));
    w.TrigLevelA->UpClick(); // a step in volts now, not 5 V
    QCOMPARE(w.TrigLevelA->text(), QStringLiteral("1.505"));
    type(w.TrigLevelA, QStringLiteral("0.25"));
    QCOMPARE(w.TLevelLabel->text(), QStringLiteral("mV"));
    QCOMPARE(w.TrigLevelA->text(), QStringLiteral("250.000"));
    w.TrigLevelA->DownClick();
    QCOMPARE(w.TrigLevelA->text(), QStringLiteral("245.000"));
    // 245 mV is 0.49 div at 500mV, which gives 0.49 × 2500 = 1225 counts.
    QCOMPARE(int(t.set().trigLevel), 1225);
}

void TestPanelWindow::stored_data()
{
    QTest::addColumn<int>("vdiv");
    QTest::addColumn<int>("fetchedLevel");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("trigLevel");
    QTest::addColumn<int>("offsetCount");
    // 1.5 V at 1V is 1.5 div × 2500 = 3750 level counts, and 0.25 V is 0.25 div × 100 = 25 offset
    // counts.
    QTest::newRow("1.5 V at 1V") << 2 << 5000 << "1.5"
                                 << "0.25" << 3750 << 25;
    // -4.9 mV at 500mV is -24.5 counts, stored as -24. -0.3 V is -0.6 div, or -60 counts.
    QTest::newRow("-4.9 mV at 500mV") << 3 << 0 << "-4.9"
                                      << "-0.3" << -24 << -60;
    // -100 V of offset moves the level range up to 60..140 V.
    QTest::newRow("-150 V offset at 5V") << 0 << 0 << "70"
                                         << "-150" << 35000 << -2000;
    // 2 V lies below the shifted range, so it is raised to 60 V: 12 div, or 30000 counts.
    QTest::newRow("level clamped by offset") << 0 << 0 << "2"
                                             << "-150" << 30000 << -2000;
    // -12.3 mV at 50mV is -0.246 div = -615 counts. 20.25 mV is 0.405 div, stored as 40 offset
    // counts.
    QTest::newRow("50mV in mV") << 6 << 0 << "-12.3"
                                << "20.25" << -615 << 40;
    // An empty offset and a level typed as a lone "-" are both stored as 0.
    QTest::newRow("empty offset") << 2 << 0 << "0"
                                  << "" << 0 << 0;
    QTest::newRow("level typed as -") << 2 << 5000 << "-"
                                      << "0" << 0 << 0;
}

void TestPanelWindow::stored()
{
    QFETCH(int, vdiv);
    QFETCH(int, fetchedLevel);
    QFETCH(QString, level);
    QFETCH(QString, offset);
    QFETCH(int, trigLevel);
    QFETCH(int, offsetCount);
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].vdiv = quint8(vdiv);
    p.channels[0].offset = 11;
    p.trigLevel = fetchedLevel;
    QVERIFY(t.open(p));
    type(t.ch(0).Offset, offset);
    type(t.w.TrigLevelA, level);
    const PanelSettings sent = t.set();
    QCOMPARE(int(sent.trigLevel), trigLevel);
    QCOMPARE(int(sent.channels[0].offset), offsetCount);
    // The level that SET wrote must also be the one left in the window's own record.
    QCOMPARE(sent.trigLevel, t.w.settings().trigLevel);
}

void TestPanelWindow::channelOnOff()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].on = 0;
    p.channels[3].on = 0;
    QVERIFY(t.open(p));
    TPanelControl& w = t.w;
    // With CH1 off, its controls and ADD are disabled, and CH4's are disabled too.
    QVERIFY(!t.ch(0).Cupl50->isEnabled());
    QVERIFY(!w.ADD->isEnabled());
    QVERIFY(!t.ch(3).AC->isEnabled());
    // Clicking a channel button turns the channel on. It re-enables its controls and ADD and makes
    // the button 12-point again. The second click below turns CH3 off.
    QTest::mouseClick(w.CH[0], Qt::LeftButton);
    QVERIFY(w.channelShown(0));
    for (QWidget* c : std::initializer_list<QWidget*>{t.ch(0).VDIV, t.ch(0).Offset, t.ch(0).Cupl1M,
                                                      t.ch(0).Cupl50, t.ch(0).DC, t.ch(0).AC, w.ADD,
                                                      t.ch(0).GND})
        QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(w.CH[0]->font().pointSize(), 12);
    QTest::mouseClick(w.CH[2], Qt::LeftButton);
    QVERIFY(!t.ch(2).Offset->isEnabled());
    QCOMPARE(w.CH[2]->font().pointSize(), 9);
    const PanelSettings sent = t.set();
    QCOMPARE(int(sent.channels[0].on), 1);
    QCOMPARE(int(sent.channels[2].on), 0);
    QCOMPARE(int(sent.channels[3].on), 0);
}

void TestPanelWindow::couplingAndToggles()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    TPanelControl& w = t.w;
    QTest::mouseClick(t.ch(2).AC, Qt::LeftButton);
    QTest::mouseClick(t.ch(1).GND, Qt::LeftButton);
    // INV is clicked twice and so ends at 0, and clicking GND on CH2 must not touch CH1's gnd.
    QTest::mouseClick(w.ADD, Qt::LeftButton);
    QTest::mouseClick(w.INV, Qt::LeftButton);
    QTest::mouseClick(w.INV, Qt::LeftButton);
    QTest::mouseClick(w.CHOP, Qt::LeftButton);
    choose(w.Mode, 2);
    choose(w.SweepMode, 0);
    w.A_inten->setValue(4095);
    w.B_inten->setValue(16);
    w.Readout->setValue(0);
    w.Focus->setValue(255);
    w.Scale->setValue(4);
    QVERIFY(t.ch(1).GND->isChecked());
    PanelSettings sent = t.set();
    QCOMPARE(int(sent.channels[2].dc), 0);
    QCOMPARE(int(sent.channels[1].gnd), 1);
    QCOMPARE(int(sent.channels[0].gnd), 0);
    QCOMPARE(int(sent.add), 1);
    QCOMPARE(int(sent.inv), 0);
    QCOMPARE(int(sent.chop), 1);
    QCOMPARE(int(sent.mode), 2);
    QCOMPARE(int(sent.sweepMode), 0);
    QCOMPARE(int(sent.aIntensity), 4095);
    QCOMPARE(int(sent.bIntensity), 16);
    QCOMPARE(int(sent.readout), 0);
    QCOMPARE(int(sent.focus), 255);
    QCOMPARE(int(sent.scale), 4);

    // Clicking DC and ALT puts back what AC and CHOP changed, and the next SET writes that back.
    QTest::mouseClick(t.ch(2).DC, Qt::LeftButton);
    QTest::mouseClick(w.ALT, Qt::LeftButton);
    sent = t.set();
    QCOMPARE(int(sent.channels[2].dc), 1);
    QCOMPARE(int(sent.chop), 0);
}

// The field of the record a two-state button sets.
static int fieldOf(const PanelSettings& p, const QString& name)
{
    if (name == QLatin1String("dc1")) return p.channels[0].dc;
    if (name == QLatin1String("dc4")) return p.channels[3].dc;
    if (name == QLatin1String("input50_2")) return p.channels[1].input50;
    if (name == QLatin1String("gnd1")) return p.channels[0].gnd;
    if (name == QLatin1String("gnd2")) return p.channels[1].gnd;
    if (name == QLatin1String("add")) return p.add;
    if (name == QLatin1String("inv")) return p.inv;
    if (name == QLatin1String("chop")) return p.chop;
    if (name == QLatin1String("selectB")) return p.selectB;
    if (name == QLatin1String("slopeMinus")) return p.slopeMinus;
    // An unknown name gives -1, which matches no expected value, so a misspelt field fails the
    // test rather than passing.
    return -1;
}

// A button put down (or toggled) without the mouse: through the accessibility
// interface's toggle action, or the space bar.
static void pressWithoutMouse(QToolButton* b, const QString& way)
{
    if (way == QLatin1String("key")) {
        QTest::keyClick(b, Qt::Key_Space);
        return;
    }
    // The QVERIFYs below only return from this helper, so the caller checks
    // QTest::currentTestFailed() itself.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
    QVERIFY(face && face->actionInterface());
    const QString action = QAccessibleActionInterface::toggleAction();
    QVERIFY(face->actionInterface()->actionNames().contains(action));
    const bool before = b->isChecked();
    face->actionInterface()->doAction(action);
    QVERIFY(b->isChecked() != before);
}

void TestPanelWindow::twoStateButtonsReachTheRecord_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("on");  // the button put down first
    QTest::addColumn<QString>("off"); // then this one (its partner, or itself again)
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("downValue");
    QTest::addColumn<int>("upValue");
    struct Row {
        const char *on, *off, *field;
        int down, up;
    };
    // Where off names the same button as on, the second press releases that button. Otherwise it
    // presses the partner, which must clear the field.
    const Row rows[] = {
        {"AC_C1", "DC_C1", "dc1", 0, 1},
        {"AC_C4", "DC_C4", "dc4", 0, 1},
        {"Cupl50_C2", "Cupl1M_C2", "input50_2", 1, 0},
        {"GND_C1", "GND_C1", "gnd1", 1, 0},
        {"GND_C2", "GND_C2", "gnd2", 1, 0},
        {"ADD", "ADD", "add", 1, 0},
        {"INV", "INV", "inv", 1, 0},
        {"CHOP", "ALT", "chop", 1, 0},
        {"Select_B", "Select_A", "selectB", 1, 0},
        {"SlopeM", "SlopeP", "slopeMinus", 1, 0},
    };
    // A two-state button offers the toggle action, not the press action.
    for (const char* way : {"toggle action", "key"})
        for (const Row& r : rows)
            QTest::newRow(
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(way), QLatin1String(r.on))))
                << QString::fromLatin1(way) << QString::fromLatin1(r.on)
                << QString::fromLatin1(r.off) << QString::fromLatin1(r.field) << r.down << r.up;
}

void TestPanelWindow::twoStateButtonsReachTheRecord()
{
    QFETCH(QString, way);
    QFETCH(QString, on);
    QFETCH(QString, off);
    QFETCH(QString, field);
    QFETCH(int, downValue);
    QFETCH(int, upValue);
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    auto* first = t.w.findChild<QToolButton*>(on);
    auto* second = t.w.findChild<QToolButton*>(off);
    QVERIFY(first && second);
    // The untouched basePanel must already send the up value, so the presses below are what change
    // the field.
    QCOMPARE(fieldOf(t.set(), field), upValue);

    pressWithoutMouse(first, way);
    // pressWithoutMouse's failure only ended that helper, so the test stops here.
    if (QTest::currentTestFailed()) return;
    QVERIFY(first->isChecked());
    QCOMPARE(fieldOf(t.w.settings(), field), downValue);
    QCOMPARE(fieldOf(t.set(), field), downValue);

    pressWithoutMouse(second, way);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(fieldOf(t.w.settings(), field), upValue);
    QCOMPARE(fieldOf(t.set(), field), upValue);
}

void TestPanelWindow::tvTrigger()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    TPanelControl& w = t.w;
    QVERIFY(w.TrigCuplA->isVisible());
    // Index 1 of the trigger mode is TV. It hides and disables the normal coupling list and brings
    // up the TV list in its place.
    choose(w.TrigModeA, 1);
    QVERIFY(!w.TrigCuplA->isVisible());
    QVERIFY(!w.TrigCuplA->isEnabled());
    QVERIFY(w.TrigCuplTV->isVisible());
    QVERIFY(w.TrigCuplTV->isEnabled());
    choose(w.TrigCuplTV, 1);
    QTest::mouseClick(w.SlopeM, Qt::LeftButton);
    PanelSettings sent = t.set();
    QCOMPARE(int(sent.trigMode), 1);
    QCOMPARE(int(sent.tvCoupling), 1);
    QCOMPARE(int(sent.slopeMinus), 1);
    // The raw bytes SET wrote are checked too, not only their decoded form.
    const QByteArray written = readFile(t.sendFile());
    QCOMPARE(written.size(), 204);
    QVERIFY(quint8(written.at(97)) & 0x40); // TV slope minus is written

    choose(w.TrigModeA, 0);
    QVERIFY(w.TrigCuplA->isVisible());
    QVERIFY(!w.TrigCuplTV->isVisible());
    choose(w.TrigCuplA, 3);
    QTest::mouseClick(w.SlopeP, Qt::LeftButton);
    sent = t.set();
    QCOMPARE(int(sent.trigMode), 0);
    QCOMPARE(int(sent.trigCoupling), 3);
    QCOMPARE(int(sent.slopeMinus), 0);
}

void TestPanelWindow::timeBaseSelection()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    TPanelControl& w = t.w;
    // basePanel's tdivA 8 shows as "1ms".
    QCOMPARE(w.TDIV_A->currentText(), QStringLiteral("1ms"));
    // Choosing B enables TDIV_B and disables A's time base and every A trigger control, the slope
    // buttons included.
    QTest::mouseClick(w.Select_B, Qt::LeftButton);
    QVERIFY(w.TDIV_B->isEnabled());
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.TDIV_A, w.TrigModeA, w.TrigsourceA, w.TrigCuplA, w.TrigLevelA, w.SlopeM, w.SlopeP})
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    // TDIV_B index 24 stores code 25, and below TDIV_A index 0 stores code 1.
    choose(w.TDIV_B, 24);
    PanelSettings sent = t.set();
    QCOMPARE(int(sent.selectB), 1);
    QCOMPARE(int(sent.tdivB), 25);
    QTest::mouseClick(w.Select_A, Qt::LeftButton);
    QVERIFY(w.TDIV_A->isEnabled());
    QVERIFY(w.TrigLevelA->isEnabled());
    QVERIFY(!w.TDIV_B->isEnabled());
    choose(w.TDIV_A, 0);
    sent = t.set();
    QCOMPARE(int(sent.selectB), 0);
    QCOMPARE(int(sent.tdivA), 1);
}

void TestPanelWindow::bandwidthLimitInAllBlocks()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].bwl = 1;
    p.channels[2].bwl = 2; // blocks that disagree are brought in line
    QVERIFY(t.open(p));
    // The disagreeing blocks show as 200M. After choosing index 2, every block is written as 2.
    QCOMPARE(t.w.BWL->currentText(), QStringLiteral("200M"));
    choose(t.w.BWL, 2);
    const PanelSettings sent = t.set();
    for (const auto& ch : sent.channels)
        QCOMPARE(int(ch.bwl), 2);
}

void TestPanelWindow::valuesWithoutPlaceAreKept_data()
{
    QTest::addColumn<PanelSettings>("panel");
    QTest::addColumn<QString>("list");
    PanelSettings p = basePanel();
    p.tdivA = 0;
    QTest::newRow("tdivA 0") << p << "TDIV_A";
    p = basePanel();
    p.tdivB = 31;
    QTest::newRow("tdivB 31") << p << "TDIV_B";
    // Each row starts again from basePanel, so only one field per row lies outside its list.
    for (int source : {4, 7}) {
        p = basePanel();
        p.trigSource = quint8(source);
        p.trigLevel = 1234; // no source, no conversion: kept
        QTest::newRow(qPrintable(QStringLiteral("trigSource %1").arg(source)))
            << p << "TrigsourceA";
    }
    p = basePanel();
    p.trigMode = 3;
    QTest::newRow("trigMode 3") << p << "TrigModeA";
    p = basePanel();
    p.mode = 3;
    QTest::newRow("mode 3") << p << "Mode";
    p = basePanel();
    p.tvCoupling = 12;
    QTest::newRow("tvCoupling 12") << p << "TrigCuplTV";
    p = basePanel();
    p.channels[0].vdiv = 11;
    p.channels[0].offset = 77;
    QTest::newRow("CH1 vdiv 11") << p << "VDIV_C1";
}

void TestPanelWindow::valuesWithoutPlaceAreKept()
{
    // A value the window has no place for is shown as no selection and goes
    // back as it came: the window must not rewrite what it cannot show.
    QFETCH(PanelSettings, panel);
    QFETCH(QString, list);
    PanelWindow t;
    QVERIFY(t.open(panel));
    // Each row names the list by its object name. currentIndex -1 means nothing is selected.
    auto* box = t.w.findChild<QComboBox*>(list);
    QVERIFY(box);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(t.set(), panel);
}

void TestPanelWindow::refetchReleasesAdd()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    // The clicks change the window but not the file. Reopening on the same file must show the
    // file's state, not the clicks.
    QTest::mouseClick(t.w.ADD, Qt::LeftButton);
    QTest::mouseClick(t.ch(0).GND, Qt::LeftButton);
    QVERIFY(t.w.ADD->isChecked());
    QTest::mouseClick(t.w.Cancel, Qt::LeftButton);
    QVERIFY(!t.w.isVisible());
    QVERIFY(t.open(basePanel()));
    QVERIFY(!t.w.ADD->isChecked());
    QVERIFY(!t.ch(0).GND->isChecked());
    QCOMPARE(int(t.set().add), 0);
}

void TestPanelWindow::missingWorkFile()
{
    PanelWindow t;
    PanelSettings p = basePanel();
    p.channels[0].vdiv = 5;
    QVERIFY(t.open(p));
    // Closing deletes the work file, so the second show finds none.
    t.w.close();
    QVERIFY(!QFile::exists(t.workFile()));
    t.w.show();
    // A missing file raises exactly one "UnitError" message with an empty caption, and the
    // controls keep what was last shown, code 5 as 100mV.
    QCOMPARE(t.op.count(QStringLiteral("message")), 1);
    QCOMPARE(t.op.asked.last().text, QStringLiteral("UnitError"));
    QCOMPARE(t.op.asked.last().caption, QString());
    QCOMPARE(t.ch(0).VDIV->currentText(), QStringLiteral("100mV"));
}

void TestPanelWindow::closingDeletesFilesAndKeepsState()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    // Position 5 at 1M is code 5, which shows as 100mV.
    choose(t.ch(0).VDIV, 5);
    t.set();
    QVERIFY(QFile::exists(t.sendFile()));
    QVERIFY(QFile::exists(t.workFile()));
    // Cancel deletes both the send file and the work file, but the window keeps its record and
    // controls.
    QTest::mouseClick(t.w.Cancel, Qt::LeftButton);
    QVERIFY(!QFile::exists(t.sendFile()));
    QVERIFY(!QFile::exists(t.workFile()));
    QCOMPARE(int(t.w.settings().channels[0].vdiv), 5);
    QCOMPARE(t.ch(0).VDIV->currentText(), QStringLiteral("100mV"));
    t.w.close(); // closing a closed window is no error
    QCOMPARE(t.op.count(QStringLiteral("message")), 0);
}

void TestPanelWindow::setWithoutLinkBeepsAndSendsNothing()
{
    PanelWindow t;
    QVERIFY(t.open(basePanel()));
    // The fixture has no link, so SET beeps once, starts no steps and leaves the window open.
    t.set();
    QCOMPARE(t.op.count(QStringLiteral("beep")), 1);
    QVERIFY(!t.core.session().flags.stepsRunning);
    QVERIFY(t.w.isVisible());
}

QTEST_MAIN(TestPanelWindow)
#include "tst_panelwindow.moc"
