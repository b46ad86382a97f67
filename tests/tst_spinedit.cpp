/*
 * Tests the spin edit widget and the free format and parse functions paired with it, using QtTest
 * data-driven rows. The format and parse functions are called directly. The widget tests build a
 * Fixture with limits, increment and sense. They then drive it through setters, key clicks, mouse
 * presses on the up and down buttons, and focus changes, reading text() back as the visible
 * result. Rows with limits of 0 and 0 are the ones named as having no limits. Tests that need real
 * key or focus events must get a true result from showAndFocus before they type anything.
 */
#include "values/SpinValueText.h"
#include "widgets/TCSpinEdit_F.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using rz::widgets::TCSpinEdit_F;

namespace
{

// An edit with limits, step and decimals, shown in a window with a second
// control that focus can move to.
struct Fixture {
    // Parent of both child widgets, so destroying the fixture also deletes the edit and the other
    // control.
    QWidget window;
    TCSpinEdit_F* edit;
    QLineEdit* other;

    // Limits are set before increment and sense, and the C locale is forced last, so every widget
    // test expects a point as the decimal separator unless it sets another locale itself.
    Fixture(double min, double max, double increment, int sense)
        : edit(new TCSpinEdit_F(&window)), other(new QLineEdit(&window))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->SetMinValue_F(min);
        edit->SetMaxValue_F(max);
        edit->SetIncrement(increment);
        edit->SetSense(sense);
        edit->setLocale(QLocale::c());
    }

    // Returns false if the window never becomes active or the edit never gets focus; callers wrap
    // it in QVERIFY so key clicks are not sent to an unfocused widget.
    bool showAndFocus()
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window)) return false;
        edit->setFocus();
        return QTest::qWaitFor([this] { return edit->hasFocus(); });
    }
};

// Each character is sent as its Latin-1 key, so control characters such as '\b' and '\r' arrive as
// key clicks rather than as inserted text.
void type(QWidget* widget, const QString& keys)
{
    for (QChar c : keys)
        QTest::keyClick(widget, c.toLatin1());
}

} // namespace

// QtTest runs each test slot once per row added by its matching _data slot, and fetches that row's
// columns by name.
class TestSpinEdit : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void parse_data();
    void parse();
    void setValueClamps_data();
    void setValueClamps();
    void getValueRepairsText_data();
    void getValueRepairsText();
    void leavingClampsOnlyOutOfRange_data();
    void leavingClampsOnlyOutOfRange();
    void stepsClampAtLimits_data();
    void stepsClampAtLimits();
    void readOnlyRefusesSteps();
    void senseAndIncrementDoNotReformat();
    void keyFilter_data();
    void keyFilter();
    void arrowKeysStep();
    void buttonClickStepsOnce();
    void heldButtonRepeats();
    void heightNeverBelowMinimum();
    void textStopsBeforeButtons();
};

void TestSpinEdit::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("sense");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    // The expected strings keep at most four significant digits and pad the rest with zeros:
    // 123.456 at sense 3 becomes 123.500, and 12345 at sense 0 becomes 12350 rather than exponent
    // notation.
    QTest::newRow("0.005 sense 3") << 0.005 << 3 << "C"
                                   << "0.005";
    QTest::newRow("12.345 sense 2 rounds up") << 12.345 << 2 << "C"
                                              << "12.35";
    QTest::newRow("-12.345 sense 2 away from zero") << -12.345 << 2 << "C"
                                                    << "-12.35";
    QTest::newRow("-12.5 sense 1") << -12.5 << 1 << "C"
                                   << "-12.5";
    QTest::newRow("10 padded") << 10.0 << 3 << "C"
                               << "10.000";
    QTest::newRow("digits past four shown as zeros") << 123.456 << 3 << "C"
                                                     << "123.500";
    QTest::newRow("four integer digits") << 2000.0 << 3 << "C"
                                         << "2000.000";
    QTest::newRow("five integer digits stay fixed") << 12345.0 << 0 << "C"
                                                    << "12350";
    // 9.9996 rounded to three decimals carries into a new integer digit, giving 10.000.
    QTest::newRow("carry into new digit") << 9.9996 << 3 << "C"
                                          << "10.000";
    // Rounding first to four significant digits (1.235) and then to two decimals would give 1.24;
    // one direct rounding gives 1.23.
    QTest::newRow("one rounding, not two") << 1.2345 << 2 << "C"
                                           << "1.23";
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and the formatter must not show that noise.
    QTest::newRow("float noise hidden") << 0.1 + 0.2 << 3 << "C"
                                        << "0.300";
    // The sum is about 10.003; under the four-digit rule the 3 falls in the fifth significant
    // place and is shown as 0.
    QTest::newRow("fifth digit shown as zero") << 9.998 + 0.005 << 3 << "C"
                                               << "10.000";
    // At sense 3 the value rounds to zero, and the expected text carries no minus sign; the next
    // two rows cover an exact half and negative zero.
    QTest::newRow("tiny negative has no sign") << -0.0004 << 3 << "C"
                                               << "0.000";
    QTest::newRow("half of last decimal") << 0.0005 << 3 << "C"
                                          << "0.001";
    QTest::newRow("negative zero") << -0.0 << 2 << "C"
                                   << "0.00";
    QTest::newRow("sense 0") << 7.5 << 0 << "C"
                             << "8";
    QTest::newRow("german separator") << 12.345 << 2 << "de_DE"
                                      << "12,35";
}

void TestSpinEdit::format()
{
    QFETCH(double, value);
    QFETCH(int, sense);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Only the free function is called, so no widget or locale state is involved apart from the
    // QLocale built from the row.
    QCOMPARE(rz::values::formatSpinValue(value, sense, QLocale(locale)), expected);
}

void TestSpinEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "12.5"
                           << "C" << true << 12.5;
    QTest::newRow("negative") << "-3"
                              << "C" << true << -3.0;
    QTest::newRow("plus sign") << "+7"
                               << "C" << true << 7.0;
    QTest::newRow("letters") << "abc"
                             << "C" << false << 0.0;
    QTest::newRow("two points") << "1.2.3"
                                << "C" << false << 0.0;
    // In the C locale a comma is a group separator, and the row expects it to be rejected rather
    // than skipped.
    QTest::newRow("group separator") << "1,000"
                                     << "C" << false << 0.0;
    // Infinity, and an exponent too large to fit a double, must both yield an empty result.
    QTest::newRow("infinity") << "inf"
                              << "C" << false << 0.0;
    QTest::newRow("overflow") << "1e999"
                              << "C" << false << 0.0;
    QTest::newRow("german comma") << "12,5"
                                  << "de_DE" << true << 12.5;
}

void TestSpinEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(bool, valid);
    QFETCH(double, value);

    // The result is optional-like; it is empty when the text is not a finite number in the given
    // locale.
    const auto parsed = rz::values::parseSpinValue(text, QLocale(locale));
    QCOMPARE(parsed.has_value(), valid);
    // The value is read only when one is present, because dereferencing an empty result is not
    // allowed.
    if (valid) QCOMPARE(*parsed, value);
}

void TestSpinEdit::setValueClamps_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("sense");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no limits, negative") << 0.0 << 0.0 << 1 << -12.5 << "-12.5";
    QTest::newRow("no limits, large") << 0.0 << 0.0 << 0 << 1e6 << "1000000";
    QTest::newRow("above upper") << -10.0 << 10.0 << 2 << 25.0 << "10.00";
    QTest::newRow("below lower") << -10.0 << 10.0 << 2 << -25.0 << "-10.00";
    QTest::newRow("inside") << -10.0 << 10.0 << 2 << 5.0 << "5.00";
    QTest::newRow("on a limit") << -10.0 << 10.0 << 0 << 10.0 << "10";
    // With limits 5..7, a value of 0 is raised to the lower limit and shown as 5.0.
    QTest::newRow("one-sided limits") << 5.0 << 7.0 << 1 << 0.0 << "5.0";
}

void TestSpinEdit::setValueClamps()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, sense);
    QFETCH(double, value);
    QFETCH(QString, shown);

    // The increment is fixed at 1 here because these rows exercise only clamping and formatting.
    Fixture f(min, max, 1, sense);
    f.edit->SetValue_F(value);
    QCOMPARE(f.edit->text(), shown);
    // The stored value must equal what CheckValue_F makes of the same input, which ties
    // SetValue_F's clamping to CheckValue_F.
    QCOMPARE(f.edit->CheckValue_F(value), f.edit->GetValue_F());
}

void TestSpinEdit::getValueRepairsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("textAfter");

    // Limits -10..10, sense 2.
    QTest::newRow("letters give the lower limit") << "abc" << -10.0 << "-10.00";
    // A lone minus sign or empty text reads as 0 and is rewritten to "0", not formatted with the
    // sense.
    QTest::newRow("lone minus") << "-" << 0.0 << "0";
    QTest::newRow("empty") << "" << 0.0 << "0";
    QTest::newRow("valid kept as typed") << "7.5" << 7.5 << "7.5";
    // GetValue_F does not clamp: 25 is returned and left as typed even though the upper limit is
    // 10.
    QTest::newRow("out of range not clamped") << "25" << 25.0 << "25";
}

void TestSpinEdit::getValueRepairsText()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, textAfter);

    Fixture f(-10, 10, 1, 2);
    f.edit->setText(text);
    // The spy is created after setText, so it counts only changes made inside GetValue_F.
    QSignalSpy changes(f.edit, &TCSpinEdit_F::changed);
    QCOMPARE(f.edit->GetValue_F(), value);
    QCOMPARE(f.edit->text(), textAfter);
    // A repaired text is announced like any other change.
    QCOMPARE(changes.count(), text == textAfter ? 0 : 1);
}

void TestSpinEdit::leavingClampsOnlyOutOfRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("textAfter");

    // Limits -10..10, sense 2.
    QTest::newRow("above limit") << "25"
                                 << "10.00";
    // Out-of-range text is replaced by the formatted limit when focus leaves: 25 becomes 10.00 and
    // -25 becomes -10.00.
    QTest::newRow("below limit") << "-25"
                                 << "-10.00";
    QTest::newRow("inside kept as typed") << "5"
                                          << "5";
    // In-range text is left exactly as typed, even with more decimals than the sense of 2.
    QTest::newRow("inside, odd decimals kept") << "3.14159"
                                               << "3.14159";
    QTest::newRow("lone minus") << "-"
                                << "0";
    QTest::newRow("empty") << ""
                           << "0";
    // Unparsable text falls back to the lower limit, the same as the letters row for GetValue_F.
    QTest::newRow("not a number") << "1.2.3"
                                  << "-10.00";
}

void TestSpinEdit::leavingClampsOnlyOutOfRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, textAfter);

    Fixture f(-10, 10, 1, 2);
    QVERIFY(f.showAndFocus());
    f.edit->selectAll();
    // Clears whatever text was there, so the edit ends up holding exactly the typed keys.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    type(f.edit, typed);
    // Confirms the key filter let every character through, so the comparison after focus moves
    // checks only the focus-out handling.
    QCOMPARE(f.edit->text(), typed);

    f.other->setFocus();
    // Focus moves through the event loop, so the check is retried until it succeeds.
    QTRY_VERIFY(f.other->hasFocus());
    QCOMPARE(f.edit->text(), textAfter);
}

void TestSpinEdit::stepsClampAtLimits_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("shown");

    // Limits -10..10, increment 0.005, sense 3.
    QTest::newRow("up to the limit, not past it") << 9.998 << true << "10.000";
    QTest::newRow("down to the limit") << -9.998 << false << "-10.000";
    QTest::newRow("up inside") << 0.0 << true << "0.005";
    QTest::newRow("down inside") << 0.0 << false << "-0.005";
    QTest::newRow("up at the limit stays") << 10.0 << true << "10.000";
}

void TestSpinEdit::stepsClampAtLimits()
{
    QFETCH(double, start);
    QFETCH(bool, up);
    QFETCH(QString, shown);

    Fixture f(-10, 10, 0.005, 3);
    // Each row starts from a value already clamped and formatted with sense 3, then takes one
    // step.
    f.edit->SetValue_F(start);
    if (up)
        f.edit->UpClick();
    else
        f.edit->DownClick();
    QCOMPARE(f.edit->text(), shown);
}

void TestSpinEdit::readOnlyRefusesSteps()
{
    Fixture f(-10, 10, 1, 1);
    f.edit->SetValue_F(2);
    // Read-only is set after the value, so the starting text is the "2.0" that the final check
    // expects.
    f.edit->setReadOnly(true);
    f.edit->UpClick();
    f.edit->DownClick();
    // A press and release on the button must be refused as well as the direct UpClick and
    // DownClick calls.
    QTest::mousePress(f.edit->upButton(), Qt::LeftButton);
    QTest::mouseRelease(f.edit->upButton(), Qt::LeftButton);
    QCOMPARE(f.edit->text(), QStringLiteral("2.0"));
}

void TestSpinEdit::senseAndIncrementDoNotReformat()
{
    Fixture f(0, 0, 1, 1);
    f.edit->SetValue_F(12.345);
    QCOMPARE(f.edit->text(), QStringLiteral("12.3"));

    // Changing the sense and increment leaves the current text "12.3" as it is; only the next
    // SetValue_F or step uses them.
    f.edit->SetSense(2);
    f.edit->SetIncrement(0.5);
    QCOMPARE(f.edit->text(), QStringLiteral("12.3"));

    f.edit->SetValue_F(12.345);
    QCOMPARE(f.edit->text(), QStringLiteral("12.35"));
    f.edit->UpClick();
    // 12.35 plus the new increment 0.5 gives 12.85, shown with the new sense of 2.
    QCOMPARE(f.edit->text(), QStringLiteral("12.85"));
}

void TestSpinEdit::keyFilter_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("editorEnabled");
    QTest::addColumn<QString>("text");

    QTest::newRow("number with sign and point") << "-3.25"
                                                << "C" << true << "-3.25";
    QTest::newRow("plus sign") << "+7"
                               << "C" << true << "+7";
    QTest::newRow("letters dropped") << "1a2x3"
                                     << "C" << true << "123";
    // Spaces and the exponent letter are dropped, so "1 e5" can never become scientific notation.
    QTest::newRow("space and exponent dropped") << "1 e5"
                                                << "C" << true << "15";
    QTest::newRow("backspace edits") << "12\b3"
                                     << "C" << true << "13";
    // Return is swallowed: it does not appear in the text, and the returnPressed count checked
    // later stays 0.
    QTest::newRow("enter dropped") << "4\r5"
                                   << "C" << true << "45";
    // In de_DE the comma is the decimal separator and the point is dropped, so "1.5,25" becomes
    // "15,25".
    QTest::newRow("german comma kept, point dropped") << "1.5,25"
                                                      << "de_DE" << true << "15,25";
    // With the editor disabled neither digits nor backspace change the text.
    QTest::newRow("editor disabled") << "12\b"
                                     << "C" << false << "";
}

void TestSpinEdit::keyFilter()
{
    QFETCH(QString, keys);
    QFETCH(QString, locale);
    QFETCH(bool, editorEnabled);
    QFETCH(QString, text);

    // Limits of 0 and 0 and sense 0 keep clamping and formatting from touching the typed text.
    Fixture f(0, 0, 1, 0);
    f.edit->setLocale(QLocale(locale));
    f.edit->SetEditorEnabled(editorEnabled);
    QVERIFY(f.showAndFocus());
    QSignalSpy returns(f.edit, &QLineEdit::returnPressed);
    type(f.edit, keys);
    QCOMPARE(f.edit->text(), text);
    QCOMPARE(returns.count(), 0);
}

void TestSpinEdit::arrowKeysStep()
{
    Fixture f(-1, 1, 0.25, 2);
    QVERIFY(f.showAndFocus());
    f.edit->SetValue_F(0);

    QTest::keyClick(f.edit, Qt::Key_Up);
    QCOMPARE(f.edit->text(), QStringLiteral("0.25"));
    // Six more steps of 0.25 from 0.25 would reach 1.75, but the upper limit holds the value at
    // 1.00.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(f.edit, Qt::Key_Up);
    QCOMPARE(f.edit->text(), QStringLiteral("1.00"));
    QTest::keyClick(f.edit, Qt::Key_Down);
    QCOMPARE(f.edit->text(), QStringLiteral("0.75"));

    // Works with the editor disabled too: only typing is blocked.
    f.edit->SetEditorEnabled(false);
    // Arrow-key steps still work with the editor disabled; 0.75 less 0.25 gives 0.50.
    QTest::keyClick(f.edit, Qt::Key_Down);
    QCOMPARE(f.edit->text(), QStringLiteral("0.50"));
}

void TestSpinEdit::buttonClickStepsOnce()
{
    Fixture f(0, 0, 0.5, 1);
    QVERIFY(f.showAndFocus());
    f.edit->SetValue_F(1);

    QTest::mouseClick(f.edit->upButton(), Qt::LeftButton);
    QCOMPARE(f.edit->text(), QStringLiteral("1.5"));
    // Two down clicks from 1.5 with increment 0.5 reach 0.5, which shows that each click steps
    // exactly once.
    QTest::mouseClick(f.edit->downButton(), Qt::LeftButton);
    QTest::mouseClick(f.edit->downButton(), Qt::LeftButton);
    QCOMPARE(f.edit->text(), QStringLiteral("0.5"));
    // The buttons never take the focus from the text.
    QVERIFY(f.edit->hasFocus());
}

void TestSpinEdit::heldButtonRepeats()
{
    Fixture f(0, 0, 1, 0);
    QVERIFY(f.showAndFocus());
    f.edit->SetValue_F(0);

    // Records when each changed signal arrives, measured from the moment just before the press.
    QElapsedTimer clock;
    QList<qint64> stepTimes;
    // The lambda holds references to locals, which stay valid because the edit is destroyed with
    // the fixture at the end of this function.
    connect(f.edit, &TCSpinEdit_F::changed, f.edit, [&] { stepTimes << clock.elapsed(); });
    clock.start();
    QTest::mousePress(f.edit->upButton(), Qt::LeftButton);
    // The first step is applied synchronously inside the press, before any timer runs.
    QCOMPARE(f.edit->text(), QStringLiteral("1")); // the first step comes at once
    // Waits until the held button has produced at least six steps, which gives five gaps to
    // measure.
    QTRY_VERIFY(stepTimes.size() >= 6);
    QTest::mouseRelease(f.edit->upButton(), Qt::LeftButton);

    const int steps = int(stepTimes.size());
    // Starting from 0 with increment 1, the text equals the number of changed signals, so no step
    // was lost and none was added at release.
    QCOMPARE(f.edit->text(), QString::number(steps)); // one increment per step, none at release
    QSignalSpy after(f.edit, &TCSpinEdit_F::changed);
    // No change may arrive within three repeat intervals after release, which shows the repeat
    // timer stopped.
    QVERIFY(!after.wait(3 * TCSpinEdit_F::kRepeatIntervalMs));

    // The first repeat waits clearly longer than the ones that follow it.
    const qint64 firstWait = stepTimes[1] - stepTimes[0];
    qint64 shortestRepeat = std::numeric_limits<qint64>::max();
    // The loop starts at index 2 so that only gaps between repeats are compared, not the initial
    // delay.
    for (int i = 2; i < steps; ++i)
        shortestRepeat = std::min(shortestRepeat, stepTimes[i] - stepTimes[i - 1]);
    QVERIFY2(firstWait > 2 * shortestRepeat,
             qPrintable(QStringLiteral("first %1 ms, shortest repeat %2 ms")
                            .arg(firstWait)
                            .arg(shortestRepeat)));

    // Holding the down button runs back the other way.
    QTest::mousePress(f.edit->downButton(), Qt::LeftButton);
    // No limits are set, so holding the down button carries the value below zero.
    QTRY_VERIFY(f.edit->text().toInt() < 0);
    QTest::mouseRelease(f.edit->downButton(), Qt::LeftButton);
}

void TestSpinEdit::heightNeverBelowMinimum()
{
    QWidget parent;
    auto* edit = new TCSpinEdit_F(&parent);
    // Without this the widget's own minimum height would stop the shrink, and the size handling
    // would not be tested.
    edit->setMinimumHeight(0); // let only the size handling stand in the way
    parent.resize(300, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Asking for a height of 4 must leave the edit at GetMinHeightF.
    edit->setGeometry(0, 0, 120, 4);
    QCOMPARE(edit->height(), edit->GetMinHeightF());

    QFont big = edit->font();
    big.setPointSize(big.pointSize() * 3);
    edit->setFont(big);
    edit->setGeometry(0, 0, 120, 4);
    QCOMPARE(edit->height(), edit->GetMinHeightF());
    // With a font three times the point size the minimum grows too, and stays above the font's
    // line height.
    QVERIFY(edit->GetMinHeightF() > QFontMetrics(big).height());
}

void TestSpinEdit::textStopsBeforeButtons()
{
    Fixture f(0, 0, 1, 0);
    QVERIFY(f.showAndFocus());
    // A narrow window and a long number force the text to scroll, so the cursor at the end lands
    // near the buttons.
    f.window.resize(160, 80);
    f.edit->setText(QStringLiteral("12345678901234567890123456789"));
    // Moves the cursor to the end without selecting, which is the position closest to the buttons.
    f.edit->end(false);
    f.edit->repaint(); // the line edit scrolls its text while painting

    const QRect up = f.edit->upButton()->geometry();
    const QRect down = f.edit->downButton()->geometry();
    // The buttons lie inside the edit, stacked at its right edge, with the down button below the
    // up button.
    QVERIFY(f.edit->rect().contains(up) && f.edit->rect().contains(down));
    QVERIFY(up.right() >= f.edit->width() - 4); // at the right edge
    QCOMPARE(down.left(), up.left());
    QVERIFY(down.top() >= up.bottom());

    // The reported rectangle is padded on both sides of the text cursor.
    const int cursorX = f.edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // The cursor centre must lie left of the buttons, so scrolled text never runs under them.
    QVERIFY2(cursorX < up.left(),
             qPrintable(QStringLiteral("cursor at %1, buttons at %2").arg(cursorX).arg(up.left())));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
