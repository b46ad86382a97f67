// The front panel's sections on their own: each shows a record in its
// controls and stores its controls into a record. A field that one of the
// two forgets comes back at its blank value.
#include "panel/ChannelPanel.h"
#include "panel/ModePanel.h"
#include "panel/PanelSettings.h"
#include "panel/TimeTriggerPanel.h"

#include <QTest>
#include <QWidget>

using rz::panel::ChannelSettings;
using rz::panel::PanelSettings;

// Registers PanelSettings as a Qt meta-type, which lets QTest::addColumn<PanelSettings> and QFETCH
// pass whole records between the _data functions and the tests.
Q_DECLARE_METATYPE(PanelSettings)

namespace
{

// A record whose every field differs from the blank one the store starts from.
PanelSettings channel(int c, quint8 vdiv, qint16 offset, quint8 dc, quint8 fiftyOhm, quint8 gnd,
                      quint8 on)
{
    PanelSettings p;
    ChannelSettings& ch = p.channels[c];
    ch.vdiv = vdiv;
    ch.offset = offset;
    ch.dc = dc;
    ch.input50 = fiftyOhm;
    ch.gnd = gnd;
    ch.on = on;
    // Both ADD and INV are set on every row, so each test can check which section owns them: only
    // CH1's section may store add and only CH2's may store inv. Every other section must leave
    // them at 0.
    p.add = 1;
    p.inv = 1;
    return p;
}

} // namespace

class TestPanelSections : public QObject
{
    Q_OBJECT
private slots:
    void channelShowThenStore_data();
    void channelShowThenStore();
    void modeShowThenStore_data();
    void modeShowThenStore();
    void timeTriggerShowThenStore_data();
    void timeTriggerShowThenStore();
};

void TestPanelSections::channelShowThenStore_data()
{
    QTest::addColumn<int>("c");
    QTest::addColumn<PanelSettings>("panel");
    // Each row's first value is the channel index and must match the index passed to channel(),
    // because the test reads panel.channels[c]. The remaining arguments follow channel()'s order:
    // vdiv, offset, dc, fiftyOhm, gnd, on.
    QTest::newRow("CH1 50 ohm 500mV AC GND ADD") << 0 << channel(0, 3, 40, 0, 1, 1, 1);
    QTest::newRow("CH1 1M 5V DC") << 0 << channel(0, 0, -1500, 1, 0, 0, 1);
    QTest::newRow("CH2 50 ohm 10mV DC INV") << 1 << channel(1, 8, -123, 1, 1, 1, 0);
    QTest::newRow("CH3 100mV off") << 2 << channel(2, 5, 77, 1, 0, 0, 0);
    QTest::newRow("CH4 500mV AC") << 3 << channel(3, 3, -200, 0, 0, 0, 1);
}

void TestPanelSections::channelShowThenStore()
{
    QFETCH(int, c);
    QFETCH(PanelSettings, panel);
    QWidget window;
    // The section gets its own copy of the record. Comparing that copy with panel at the end shows
    // that show() wrote nothing into it.
    PanelSettings record = panel;
    rz::panel::ChannelPanel section(c, record, &window);
    section.show(panel);

    // out starts blank. A field that store() skips therefore stays at its default and fails the
    // comparison, unless the expected value is itself 0.
    PanelSettings out;
    section.store(out);
    const ChannelSettings& want = panel.channels[c];
    const ChannelSettings& got = out.channels[c];
    QCOMPARE(got.vdiv, want.vdiv);
    QCOMPARE(got.offset, want.offset);
    QCOMPARE(got.dc, want.dc);
    QCOMPARE(got.on, want.on);
    const bool inputs = c < 2; // 50 ohm, GND, ADD and INV are on CH1 and CH2 only
    QCOMPARE(got.input50, inputs ? want.input50 : quint8(0));
    QCOMPARE(got.gnd, inputs ? want.gnd : quint8(0));
    // With c = 0 the stored inv must be 0 even though panel.inv is 1, and with c = 1 the stored
    // add must be 0. This shows that each section writes only its own toggle.
    QCOMPARE(out.add, c == 0 ? panel.add : quint8(0));
    QCOMPARE(out.inv, c == 1 ? panel.inv : quint8(0));
    // Showing stores nothing: the window runs the V/div rule itself.
    QVERIFY(record == panel);
}

void TestPanelSections::modeShowThenStore_data()
{
    QTest::addColumn<PanelSettings>("panel");
    // The second row reassigns every field the first row set, so neither row inherits a value. bwl
    // is set the same in all four channels because the test compares each stored channel with
    // channel 0.
    PanelSettings p;
    p.mode = 2;
    p.sweepMode = 3;
    p.chop = 1;
    for (ChannelSettings& ch : p.channels)
        ch.bwl = 2;
    QTest::newRow("SINGLE/RESET ALT CHOP 20M") << p;
    p.mode = 1;
    p.sweepMode = 1;
    p.chop = 0;
    for (ChannelSettings& ch : p.channels)
        ch.bwl = 1;
    QTest::newRow("NORMAL A ALT 200M") << p;
}

void TestPanelSections::modeShowThenStore()
{
    QFETCH(PanelSettings, panel);
    QWidget window;
    PanelSettings record = panel;
    rz::panel::ModePanel section(record, &window);
    section.show(panel);
    PanelSettings out;
    out.chop = panel.chop ? 0 : 1; // a store that leaves ALT/CHOP out shows
    section.store(out);
    QCOMPARE(out.mode, panel.mode);
    QCOMPARE(out.sweepMode, panel.sweepMode);
    QCOMPARE(out.chop, panel.chop);
    // The mode section has to write bwl into every channel block, not only the first. A block it
    // skipped would keep its blank value and fail here.
    for (const ChannelSettings& ch : out.channels)
        QCOMPARE(ch.bwl, panel.channels[0].bwl);
}

void TestPanelSections::timeTriggerShowThenStore_data()
{
    QTest::addColumn<PanelSettings>("panel");
    PanelSettings p;
    // The second row reassigns every field set here, so the two rows share nothing but the
    // untouched fields.
    p.selectB = 1;
    p.tdivA = 5;
    p.tdivB = 25; // "2ns", B only
    p.trigMode = 2;
    p.trigSource = 3;
    p.trigCoupling = 3;
    p.tvCoupling = 9;
    p.slopeMinus = 1;
    QTest::newRow("B 2ns EVENT CH4 LF_R FLD8 minus") << p;
    p.selectB = 0;
    p.tdivA = 24;
    p.tdivB = 1;
    p.trigMode = 1;
    p.trigSource = 2;
    p.trigCoupling = 1;
    p.tvCoupling = 4;
    p.slopeMinus = 0;
    QTest::newRow("A 5ns TV CH3 DC FLD3 plus") << p;
}

void TestPanelSections::timeTriggerShowThenStore()
{
    QFETCH(PanelSettings, panel);
    QWidget window;
    PanelSettings record = panel;
    rz::panel::TimeTriggerPanel section(record, &window);
    section.show(panel);
    PanelSettings out;
    // selectB and slopeMinus are pre-set to the opposite of the expected value. Otherwise the
    // second row's 0 would already match the blank record and hide a store that skips them.
    out.selectB = panel.selectB ? 0 : 1;
    out.slopeMinus = panel.slopeMinus ? 0 : 1;
    section.store(out);
    QCOMPARE(out.selectB, panel.selectB);
    QCOMPARE(out.tdivA, panel.tdivA);
    QCOMPARE(out.tdivB, panel.tdivB);
    QCOMPARE(out.trigMode, panel.trigMode);
    QCOMPARE(out.trigSource, panel.trigSource);
    QCOMPARE(out.trigCoupling, panel.trigCoupling);
    QCOMPARE(out.tvCoupling, panel.tvCoupling);
    QCOMPARE(out.slopeMinus, panel.slopeMinus);
}

QTEST_MAIN(TestPanelSections)
#include "tst_panelsections.moc"
