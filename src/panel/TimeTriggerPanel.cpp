/*
 * Builds the time base and trigger section at fixed positions and keeps the window's PanelSettings
 * record in step with it. Each user change runs a handler that writes that control's value into
 * record_ at once. show() loads a record into the controls by setting list positions and calling
 * the same handlers, so it writes record_ as well, while store() copies the controls into any
 * record. The A/B selection decides which controls are enabled, and the trigger mode decides which
 * of the two coupling lists stands in the shared place.
 */
#include "panel/TimeTriggerPanel.h"

#include "panel/PanelConversions.h"
#include "panel/PanelLists.h"
#include "panel/PanelSettings.h"
#include "panel/PanelWidgets.h"
#include "widgets/TCSpinEdit_F.h"

#include <QComboBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

namespace rz::panel
{

namespace
{

constexpr int kTvMode = 1; // "TV" in TrigModeA

// A list's position into a field, kept when the list has no selection.
void storePosition(const QComboBox* box, quint8& field, int offset = 0)
{
    // A negative index (no selection) leaves the field unchanged. The offset shifts the stored
    // value: with offset 1, list position 4 is stored as 5.
    if (box->currentIndex() >= 0) field = quint8(box->currentIndex() + offset);
}

} // namespace

TimeTriggerPanel::TimeTriggerPanel(PanelSettings& record, QWidget* parent)
    : QFrame(parent), record_(record)
{
    setObjectName(QStringLiteral("TimePanel"));
    setFrameShape(QFrame::StyledPanel);
    Select_A =
        speedButton(QStringLiteral("Select_A"), QStringLiteral("A"), this, QRect(6, 6, 40, 24));
    Select_B =
        speedButton(QStringLiteral("Select_B"), QStringLiteral("B"), this, QRect(48, 6, 40, 24));
    group(Select_A, Select_B);
    Select_A->setChecked(true);
    label(QStringLiteral("Time/Div"), this, QRect(110, 10, 80, 16));
    TDIV_A = list(QStringLiteral("TDIV_A"), tdivItems(false), this, QRect(6, 36, 100, 24));
    TDIV_B = list(QStringLiteral("TDIV_B"), tdivItems(true), this, QRect(110, 36, 100, 24));
    // Stays disabled until B is selected; showSelectA enables one of the Time/Div lists at a time.
    TDIV_B->setEnabled(false);
    // One label stands over both lists, and the TV list shares COUPL's place.
    TDIV_A->setAccessibleName(QStringLiteral("Time/Div A"));
    TDIV_B->setAccessibleName(QStringLiteral("Time/Div B"));

    label(QStringLiteral("TRIG MODE"), this, QRect(6, 70, 100, 16));
    TrigModeA = list(QStringLiteral("TrigModeA"), trigModeItems(), this, QRect(6, 86, 100, 24));
    label(QStringLiteral("SOURCE"), this, QRect(110, 70, 80, 16));
    TrigsourceA =
        list(QStringLiteral("TrigsourceA"), trigSourceItems(), this, QRect(110, 86, 90, 24));
    label(QStringLiteral("COUPL"), this, QRect(206, 70, 80, 16));
    TrigCuplA =
        list(QStringLiteral("TrigCuplA"), trigCouplingItems(), this, QRect(206, 86, 90, 24));
    // Placed on TrigCuplA's geometry and started hidden and disabled; showTvMode swaps the two
    // lists.
    TrigCuplTV = list(QStringLiteral("TrigCuplTV"), tvCouplingItems(), this, TrigCuplA->geometry());
    TrigCuplTV->setEnabled(false);
    TrigCuplTV->setAccessibleName(QStringLiteral("COUPL TV"));
    TrigCuplTV->hide();

    label(QStringLiteral("TRIG LEVEL"), this, QRect(6, 120, 100, 16));
    TrigLevelA = new widgets::TCSpinEdit_F(this);
    TrigLevelA->setObjectName(QStringLiteral("TrigLevelA"));
    TrigLevelA->setGeometry(6, 136, 110, 24);
    TLevelLabel = label(QStringLiteral("mV"), this, QRect(120, 140, 26, 16));
    TLevelLabel->setObjectName(QStringLiteral("TLevelLabel"));
    Tr_Lx10 = label(QString(), this, QRect(148, 140, 40, 16), true);
    Tr_Lx10->setObjectName(QStringLiteral("Tr_Lx10"));
    SlopeP =
        speedButton(QStringLiteral("SlopeP"), QStringLiteral("＋"), this, QRect(206, 136, 40, 24));
    SlopeM =
        speedButton(QStringLiteral("SlopeM"), QStringLiteral("－"), this, QRect(250, 136, 40, 24));
    group(SlopeP, SlopeM);

    onDown(Select_A, this, &updating_, [this] { Select_AClick(); });
    onDown(Select_B, this, &updating_, [this] { Select_BClick(); });
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so show() has to
    // call the handlers it needs itself.
    connect(TDIV_A, &QComboBox::activated, this, &TimeTriggerPanel::TDIV_AChange);
    connect(TDIV_B, &QComboBox::activated, this, &TimeTriggerPanel::TDIV_BChange);
    connect(TrigModeA, &QComboBox::activated, this, &TimeTriggerPanel::TrigModeAChange);
    connect(TrigCuplA, &QComboBox::activated, this, &TimeTriggerPanel::TrigCuplAChange);
    connect(TrigCuplTV, &QComboBox::activated, this, &TimeTriggerPanel::TrigCuplTVChange);
    onDown(SlopeM, this, &updating_, [this] { SlopeMClick(); });
    onDown(SlopeP, this, &updating_, [this] { SlopePClick(); });
}

void TimeTriggerPanel::show(const PanelSettings& settings)
{
    // updating_ stays true until show returns, then goes back to its earlier value.
    QScopedValueRollback<bool> guard(updating_, true);
    setListPosition(TrigCuplA, settings.trigCoupling);
    setListPosition(TrigCuplTV, settings.tvCoupling);
    setListPosition(TrigModeA, settings.trigMode);
    setListPosition(TrigsourceA, settings.trigSource);
    // Called directly because setting the list's position emits no activated. It writes trigMode
    // into record_ and picks the coupling list for the mode.
    TrigModeAChange();
    // After the mode: in TV mode the slope is the TV slope as well.
    settings.slopeMinus == 1 ? SlopeMClick() : SlopePClick();
    settings.selectB == 1 ? Select_BClick() : Select_AClick();
    // The stored field is turned into a list position with the list's item count.
    setListPosition(TDIV_A, tdivPosition(settings.tdivA, TDIV_A->count()));
    setListPosition(TDIV_B, tdivPosition(settings.tdivB, TDIV_B->count()));
}

void TimeTriggerPanel::store(PanelSettings& settings) const
{
    settings.selectB = Select_B->isChecked() ? 1 : 0;
    // Time/Div positions go back with offset 1, the same shift their change handlers use.
    storePosition(TDIV_A, settings.tdivA, 1);
    storePosition(TDIV_B, settings.tdivB, 1);
    storePosition(TrigModeA, settings.trigMode);
    storePosition(TrigsourceA, settings.trigSource);
    storePosition(TrigCuplA, settings.trigCoupling);
    storePosition(TrigCuplTV, settings.tvCoupling);
    settings.slopeMinus = SlopeM->isChecked() ? 1 : 0;
}

// Enables the A controls and records selectB 0; Select_BClick records 1.
void TimeTriggerPanel::Select_AClick()
{
    showSelectA(true);
    record_.selectB = 0;
}

void TimeTriggerPanel::Select_BClick()
{
    showSelectA(false);
    record_.selectB = 1;
}

void TimeTriggerPanel::TDIV_AChange()
{
    storePosition(TDIV_A, record_.tdivA, 1);
}

void TimeTriggerPanel::TDIV_BChange()
{
    storePosition(TDIV_B, record_.tdivB, 1);
}

void TimeTriggerPanel::TrigModeAChange()
{
    storePosition(TrigModeA, record_.trigMode);
    // Index kTvMode (1) shows the TV coupling list in the coupling list's place; any other mode
    // shows the normal list.
    showTvMode(TrigModeA->currentIndex() == kTvMode);
}

void TimeTriggerPanel::TrigCuplAChange()
{
    storePosition(TrigCuplA, record_.trigCoupling);
}

void TimeTriggerPanel::TrigCuplTVChange()
{
    storePosition(TrigCuplTV, record_.tvCoupling);
}

void TimeTriggerPanel::SlopeMClick()
{
    setSlopeMinus(true);
}

void TimeTriggerPanel::SlopePClick()
{
    setSlopeMinus(false);
}

void TimeTriggerPanel::setSlopeMinus(bool minus)
{
    (minus ? SlopeM : SlopeP)->setChecked(true);
    record_.slopeMinus = minus ? 1 : 0;
    // tvSlopeMinus changes only in TV mode. For example, TV mode with minus sets both fields to 1,
    // while any other mode leaves tvSlopeMinus as it was.
    if (TrigModeA->currentIndex() == kTvMode) record_.tvSlopeMinus = minus ? 1 : 0;
}

void TimeTriggerPanel::showSelectA(bool a)
{
    (a ? Select_A : Select_B)->setChecked(true);
    // Selecting A enables these A-only controls, and selecting B disables them; TDIV_B follows the
    // opposite state.
    for (QWidget* w : std::initializer_list<QWidget*>{TDIV_A, TrigModeA, TrigsourceA, TrigCuplA,
                                                      TrigLevelA, SlopeM, SlopeP})
        w->setEnabled(a);
    TDIV_B->setEnabled(!a);
}

void TimeTriggerPanel::showTvMode(bool tv)
{
    // Hiding alone is not enough: each list is also disabled while its place belongs to the other
    // list.
    TrigCuplA->setEnabled(!tv);
    TrigCuplA->setVisible(!tv);
    TrigCuplTV->setEnabled(tv);
    TrigCuplTV->setVisible(tv);
}

bool TimeTriggerPanel::levelInVolts() const
{
    // The unit label is the only record of the unit, so showLevel must set it before anything
    // reads it.
    return TLevelLabel->text() == QLatin1String("V");
}

void TimeTriggerPanel::applyLevelLimits(const LevelRange& limitsMv)
{
    // Limits come in millivolts and are divided by 1000 when volts are shown: -2000..2000 mV
    // becomes -2..2 V.
    const double unit = levelInVolts() ? 1000 : 1;
    TrigLevelA->SetMinValue_F(limitsMv.min / unit);
    TrigLevelA->SetMaxValue_F(limitsMv.max / unit);
}

void TimeTriggerPanel::showLevel(const LevelView& view, const LevelRange& limitsMv)
{
    // Set before applyLevelLimits, which picks its divisor from this label.
    TLevelLabel->setText(view.volts ? QStringLiteral("V") : QStringLiteral("mV"));
    applyLevelLimits(limitsMv);
    TrigLevelA->SetSense(view.decimals);
    TrigLevelA->SetIncrement(view.step);
    TrigLevelA->SetValue_F(view.value);
}

} // namespace rz::panel
