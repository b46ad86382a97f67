// Conversions of the front-panel window between the panel file's counts and
// the volts and millivolts it shows, and the list positions of its codes.
#include "panel/PanelConversions.h"
#include "panel/PanelLists.h"
#include "values/SpinValueText.h"

#include <QTest>

using namespace rz::panel;

namespace
{

// When vdivScale has no scale for a code, a default VdivScale is used so the conversion tests can
// still run; codesWithoutScale checks those codes directly.
VdivScale scaleOf(int code)
{
    const auto scale = vdivScale(code);
    return scale ? *scale : VdivScale{};
}

} // namespace

class TestPanelConversions : public QObject
{
    Q_OBJECT
private slots:
    void offsetShown_data();
    void offsetShown();
    void offsetStored_data();
    void offsetStored();
    void levelLimits_data();
    void levelLimits();
    void levelShown_data();
    void levelShown();
    void levelRetypedAt500mV_data();
    void levelRetypedAt500mV();
    void levelStored_data();
    void levelStored();
    void scaleOfEachCode_data();
    void scaleOfEachCode();
    void codesWithoutScale();
    void vdivLists_data();
    void vdivLists();
    void vdivChoices_data();
    void vdivChoices();
    void listPositions();
    void probeMarks();
};

void TestPanelConversions::offsetShown_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("unit");
    QTest::newRow("5V, 40") << 0 << 40 << 2.0 << "V";
    // At code 3 a count of 40 shows 0.2 V, so each count is 5 mV, still shown in volts.
    QTest::newRow("500mV keeps the count") << 3 << 40 << 0.2 << "V";
    QTest::newRow("50mV in mV") << 6 << 40 << 20.0 << "mV";
    QTest::newRow("5mV, -2000") << 9 << -2000 << -100.0 << "mV";
    // The count goes in as qint16, so every row must fit 16 bits; 10000 counts at 1V show 100 V,
    // 0.01 V a count.
    QTest::newRow("1V, 10000") << 2 << 10000 << 100.0 << "V";
}

void TestPanelConversions::offsetShown()
{
    QFETCH(int, code);
    QFETCH(int, count);
    QFETCH(double, shown);
    QFETCH(QString, unit);
    QCOMPARE(rz::panel::offsetShown(scaleOf(code), qint16(count)), shown);
    QCOMPARE(offsetUnit(code), unit);
}

void TestPanelConversions::offsetStored_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("shown");
    QTest::addColumn<int>("count");
    QTest::newRow("5V, 2 V") << 0 << 2.0 << 40;
    // At 5V one count is 0.05 V and the count is held to ±2000, so anything past ±100 V stores as
    // the limit.
    QTest::newRow("-150 V at 5V clamps") << 0 << -150.0 << -2000;
    QTest::newRow("-100 V at 5V is the limit") << 0 << -100.0 << -2000;
    QTest::newRow("150 V at 5V clamps") << 0 << 150.0 << 2000;
    // Ties round to even: 0.125 / 0.05 is 2.5 and stores 2, 0.175 / 0.05 is 3.5 and stores 4, and
    // -2.5 stores -2.
    QTest::newRow("half to even, down") << 0 << 0.125 << 2;
    QTest::newRow("half to even, up") << 0 << 0.175 << 4;
    QTest::newRow("negative half to even") << 0 << -0.125 << -2;
    // At 1V one count is 0.01 V, so 0.037 V is 3.7 counts and rounds to 4.
    QTest::newRow("nearest") << 2 << 0.037 << 4;
    QTest::newRow("mV: 20 mV at 50mV") << 6 << 20.0 << 40;
    QTest::newRow("mV: -4.95 at 5mV") << 9 << -4.95 << -99;
    QTest::newRow("1V limit") << 2 << -100.0 << -10000;
}

void TestPanelConversions::offsetStored()
{
    QFETCH(int, code);
    QFETCH(double, shown);
    QFETCH(int, count);
    QCOMPARE(int(offsetCount(scaleOf(code), shown)), count);
}

void TestPanelConversions::levelLimits_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("sourceOffset");
    QTest::addColumn<double>("minMv");
    QTest::addColumn<double>("maxMv");
    // The range is ±8 divisions in mV, moved by minus the source offset: at 1V an offset of 1 V
    // gives -9000 to 7000.
    QTest::newRow("1V, offset 0") << 2 << 0.0 << -8000.0 << 8000.0;
    QTest::newRow("1V, offset 1 V") << 2 << 1.0 << -9000.0 << 7000.0;
    QTest::newRow("5V, offset -2 V") << 0 << -2.0 << -38000.0 << 42000.0;
    // At 50mV the offset is given in mV, so 20 shifts the ±400 mV range to -420 to 380.
    QTest::newRow("50mV, offset 20 mV") << 6 << 20.0 << -420.0 << 380.0;
    QTest::newRow("5mV, offset 0") << 9 << 0.0 << -40.0 << 40.0;
}

void TestPanelConversions::levelLimits()
{
    QFETCH(int, code);
    QFETCH(double, sourceOffset);
    QFETCH(double, minMv);
    QFETCH(double, maxMv);
    const LevelRange mv = levelLimitsMv(scaleOf(code), sourceOffset);
    QCOMPARE(mv.min, minMv);
    QCOMPARE(mv.max, maxMv);
    // With the last argument true, the same range comes back in volts, each limit divided by 1000.
    const LevelRange v = rz::panel::levelLimits(scaleOf(code), sourceOffset, true);
    QCOMPARE(v.min, minMv / 1000);
    QCOMPARE(v.max, maxMv / 1000);
}

void TestPanelConversions::levelShown_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("volts");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    // 5000 counts at 1V is 2 V, so 2500 counts make one division, the rule scaleOfEachCode asserts
    // for every code.
    QTest::newRow("5000 at 1V is 2 V") << 2 << 5000 << 2.0 << true << 0.01 << 3;
    QTest::newRow("1000 at 5V is 2 V") << 0 << 1000 << 2.0 << true << 0.05 << 2;
    QTest::newRow("small at 5V still volts") << 0 << 10 << 0.0 << true << 0.05 << 2;
    QTest::newRow("2V always volts") << 1 << 125 << 0.1 << true << 0.02 << 2;
    QTest::newRow("1000 mV stays mV") << 2 << 2500 << 1000.0 << false << 10.0 << 3;
    // 2499 counts at 1V are 999.6 mV, and the value is cut toward zero to a whole 10 mV step,
    // giving 990; the negative row mirrors it.
    QTest::newRow("cut to a whole step") << 2 << 2499 << 990.0 << false << 10.0 << 3;
    QTest::newRow("cut toward zero") << 2 << -2499 << -990.0 << false << 10.0 << 3;
    // 30000 counts are 12 divisions at 1V, held to the +8 division limit of the range passed in.
    QTest::newRow("clamped to +8 div") << 2 << 30000 << 8.0 << true << 0.01 << 3;
    // At 500mV, 5 counts make 1 mV, so -60 counts are -12 mV, cut to -10 on the 5 mV step.
    QTest::newRow("500mV, -12 mV cut to -10") << 3 << -60 << -10.0 << false << 5.0 << 3;
    QTest::newRow("200mV in volts keeps its step") << 4 << 18750 << 1.5 << true << 0.002 << 3;
    QTest::newRow("100mV, 700 mV") << 5 << 17500 << 700.0 << false << 1.0 << 1;
    // At 5mV, 500 counts make 1 mV, so 1234 counts are 2.468 mV, cut to 2.45 on the 0.05 mV step.
    QTest::newRow("5mV") << 9 << 1234 << 2.45 << false << 0.05 << 2;
}

void TestPanelConversions::levelShown()
{
    QFETCH(int, code);
    QFETCH(int, count);
    QFETCH(double, value);
    QFETCH(bool, volts);
    QFETCH(double, step);
    QFETCH(int, decimals);
    const VdivScale scale = scaleOf(code);
    // The limits are taken with a source offset of 0, so clamping here is to ±8 divisions.
    const LevelView view = levelView(code, scale, count, levelLimitsMv(scale, 0));
    QCOMPARE(view.volts, volts);
    QCOMPARE(view.value, value);
    QCOMPARE(view.step, step);
    // Volts must still show every step: 1.234 V may not read 1.2 V.
    QCOMPARE(view.decimals, decimals);
}

void TestPanelConversions::levelRetypedAt500mV_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("typed");
    QTest::addColumn<bool>("typedInVolts");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("volts");
    QTest::addColumn<double>("step");
    // At code 3, a typed value up to 1000 mV in magnitude shows in mV and anything beyond shows in
    // volts; exactly 1 V or 1000 mV keeps the unit it was typed in.
    QTest::newRow("0.5 V becomes mV") << 3 << 0.5 << true << 500.0 << false << 5.0;
    QTest::newRow("-0.995 V becomes mV") << 3 << -0.995 << true << -995.0 << false << 5.0;
    QTest::newRow("1 V stays volts") << 3 << 1.0 << true << 1.0 << true << 0.005;
    QTest::newRow("1500 mV becomes volts") << 3 << 1500.0 << false << 1.5 << true << 0.005;
    QTest::newRow("-1005 mV becomes volts") << 3 << -1005.0 << false << -1.005 << true << 0.005;
    QTest::newRow("1000 mV stays mV") << 3 << 1000.0 << false << 1000.0 << false << 5.0;
    // At other codes the typed unit stays, even for 1500 mV at 1V.
    QTest::newRow("other codes keep their unit") << 2 << 1500.0 << false << 1500.0 << false << 10.0;
    QTest::newRow("other codes keep volts") << 2 << 0.5 << true << 0.5 << true << 0.01;
}

void TestPanelConversions::levelRetypedAt500mV()
{
    QFETCH(int, code);
    QFETCH(double, typed);
    QFETCH(bool, typedInVolts);
    QFETCH(double, value);
    QFETCH(bool, volts);
    QFETCH(double, step);
    const LevelView view = levelRetyped(code, scaleOf(code), typed, typedInVolts);
    QCOMPARE(view.value, value);
    QCOMPARE(view.volts, volts);
    // The up/down step follows the unit, or a step in volts would add 5 V.
    QCOMPARE(view.step, step);
}

void TestPanelConversions::levelStored_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("volts");
    QTest::addColumn<int>("count");
    QTest::newRow("1.5 V at 1V") << 2 << 1.5 << true << 3750;
    // Counts are value times the level factor, cut toward zero: -4.9 mV at 500mV is -24.5 and
    // stores -24.
    QTest::newRow("-4.9 mV at 500mV truncates") << 3 << -4.9 << false << -24;
    QTest::newRow("4.9 mV at 500mV truncates") << 3 << 4.9 << false << 24;
    QTest::newRow("0.3 V at 5V is whole") << 0 << 0.3 << true << 150;
    QTest::newRow("-8 V at 1V") << 2 << -8.0 << true << -20000;
    // 0.35 mV at 5mV times 500 counts per mV gives 175; 0.3 V at 5V is 300 mV times 0.5, exactly
    // 150.
    QTest::newRow("0.35 mV at 5mV") << 9 << 0.35 << false << 175;
}

void TestPanelConversions::levelStored()
{
    QFETCH(int, code);
    QFETCH(double, value);
    QFETCH(bool, volts);
    QFETCH(int, count);
    QCOMPARE(int(levelCount(scaleOf(code), value, volts)), count);
}

void TestPanelConversions::scaleOfEachCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("vdivMv");
    // These are the V/div in mV for codes 0 to 9, from 5V down to 5mV.
    const double vdivs[] = {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5};
    for (int code = 0; code < 10; ++code)
        QTest::newRow(qPrintable(QStringLiteral("code %1").arg(code))) << code << vdivs[code];
}

void TestPanelConversions::scaleOfEachCode()
{
    QFETCH(int, code);
    QFETCH(double, vdivMv);
    const VdivScale scale = scaleOf(code);
    // The table follows fixed rules, so a mistyped cell shows: 2500 level
    // counts and 100 offset counts per division at every V/div.
    QCOMPARE(scale.levelFactor * vdivMv, 2500.0);
    // One division is 100 offset counts; the step is in mV when offsetInMillivolts is set, else in
    // volts and multiplied by 1000, so 0.05 V × 100 × 1000 = 5000 at code 0.
    QCOMPARE(scale.offsetStep * 100 * (scale.offsetInMillivolts ? 1 : 1000), vdivMv);
    // 100 level steps make one division at every code, so 1 V/div has a 10 mV step.
    QCOMPARE(scale.levelStep * 100, vdivMv);
    // At 5V, 100 V divided by 0.05 V gives the 2000-count limit that the offsetStored rows hit.
    QCOMPARE(double(scale.offsetCountLimit), scale.offsetMax / scale.offsetStep);

    // A SET without touching the level must send back what was fetched, as
    // long as the count stands on a whole step: the text shown holds every
    // digit of the step, in volts as in millivolts.
    const int stepCounts = int(std::lround(scale.levelStep * scale.levelFactor));
    const QLocale c = QLocale::c();
    // ±800 steps are the ±8 division edges, 0 is the centre, and the others lie on both sides of
    // the 400-step mark.
    for (int steps : {-800, -401, -7, 0, 3, 399, 401, 800}) {
        const qint32 count = steps * stepCounts;
        const LevelView view = levelView(code, scale, count, levelLimitsMv(scale, 0));
        // Formatting with the view's decimals in the C locale and parsing back must give the same
        // count, so no digit of a step is lost in the text.
        const QString text = rz::values::formatSpinValue(view.value, view.decimals, c);
        const auto shown = rz::values::parseSpinValue(text, c);
        QVERIFY(shown);
        QCOMPARE(levelCount(scale, *shown, view.volts), count);
    }
}

void TestPanelConversions::codesWithoutScale()
{
    for (int code : {-1, 10, 15}) {
        // Codes outside 0 to 9 have no scale and an empty offset unit.
        QVERIFY(!vdivScale(code));
        QCOMPARE(offsetUnit(code), QString());
    }
}

void TestPanelConversions::vdivLists_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("fiftyOhm");
    QTest::addColumn<QStringList>("items");
    const QStringList full{"5V",    "2V",   "1V",   "500mV", "200mV",
                           "100mV", "50mV", "20mV", "10mV",  "5mV"};
    QStringList fifty = full;
    // At 50 ohm the 5V and 2V entries read NONE, while the list keeps ten positions.
    fifty[0] = fifty[1] = "NONE";
    QTest::newRow("CH1 1M") << 0 << false << full;
    QTest::newRow("CH1 50") << 0 << true << fifty;
    QTest::newRow("CH2 50") << 1 << true << fifty;
    // CH3 and CH4 offer only two entries, whatever the input setting.
    QTest::newRow("CH3") << 2 << false << QStringList{"500mV", "100mV"};
    QTest::newRow("CH4") << 3 << false << QStringList{"500mV", "100mV"};
}

void TestPanelConversions::vdivLists()
{
    QFETCH(int, channel);
    QFETCH(bool, fiftyOhm);
    QFETCH(QStringList, items);
    QCOMPARE(vdivItems(channel, fiftyOhm), items);
}

void TestPanelConversions::vdivChoices_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("fiftyOhm");
    QTest::addColumn<int>("shownAt");
    QTest::addColumn<int>("code");
    QTest::newRow("CH1 5V") << 0 << 0 << false << 0 << 0;
    // Picking a NONE entry at 50 ohm, at either position 0 or 1, moves the choice to position 2
    // with code 2.
    QTest::newRow("CH1 NONE at 50 is 1V") << 0 << 0 << true << 2 << 2;
    QTest::newRow("CH2 second NONE is 1V") << 1 << 1 << true << 2 << 2;
    QTest::newRow("CH1 50mV at 50") << 0 << 6 << true << 6 << 6;
    // No selection stays -1 for both position and code.
    QTest::newRow("CH1 no selection") << 0 << -1 << true << -1 << -1;
    // On CH3 and CH4 the two positions stand for codes 3 and 5, the inverse of vdivPosition below.
    QTest::newRow("CH3 500mV") << 2 << 0 << false << 0 << 3;
    QTest::newRow("CH4 100mV") << 3 << 1 << false << 1 << 5;
}

void TestPanelConversions::vdivChoices()
{
    QFETCH(int, channel);
    QFETCH(int, position);
    QFETCH(bool, fiftyOhm);
    QFETCH(int, shownAt);
    QFETCH(int, code);
    const VdivChoice choice = vdivChoice(channel, position, fiftyOhm);
    QCOMPARE(choice.position, shownAt);
    QCOMPARE(choice.code, code);
}

void TestPanelConversions::listPositions()
{
    // CH3 and CH4 show "500mV" for 3 and "100mV" for every other code.
    QCOMPARE(vdivPosition(2, 3), 0);
    QCOMPARE(vdivPosition(2, 5), 1);
    QCOMPARE(vdivPosition(3, 0), 1);
    QCOMPARE(vdivPosition(3, 12), 1);
    QCOMPARE(vdivPosition(0, 9), 9);
    // On CH1, code 10 has no list position.
    QCOMPARE(vdivPosition(0, 10), -1);
    // Time-base codes 1 to n map to positions 0 to n-1; code 0, and any code above the count
    // passed in, give -1.
    QCOMPARE(tdivPosition(0, 24), -1);
    QCOMPARE(tdivPosition(1, 24), 0);
    QCOMPARE(tdivPosition(24, 24), 23);
    QCOMPARE(tdivPosition(25, 24), -1);
    QCOMPARE(tdivPosition(25, 25), 24);
    QCOMPARE(tdivItems(false).size(), 24);
    QCOMPARE(tdivItems(false).first(), QStringLiteral("200ms"));
    QCOMPARE(tdivItems(false).last(), QStringLiteral("5ns"));
    // The list asked for with true ends at 2ns, matching position 24 for code 25 when 25 codes are
    // allowed.
    QCOMPARE(tdivItems(true).last(), QStringLiteral("2ns"));
}

void TestPanelConversions::probeMarks()
{
    QCOMPARE(probeMark(3), QStringLiteral("x10"));
    QCOMPARE(probeMark(7), QStringLiteral("x100"));
    // Codes 3 and 7 have marks, while 0 and 15 show a single space rather than an empty string.
    QCOMPARE(probeMark(0), QStringLiteral(" "));
    QCOMPARE(probeMark(15), QStringLiteral(" "));
}

QTEST_GUILESS_MAIN(TestPanelConversions)
#include "tst_panelconversions.moc"
