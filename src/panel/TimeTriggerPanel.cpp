#include "panel/TimeTriggerPanel.h"

#include "panel/PanelConversions.h"
#include "panel/PanelLists.h"
#include "panel/PanelWidgets.h"
#include "widgets/Cspinedit_f.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace rz::panel
{

TimeTriggerPanel::TimeTriggerPanel(QWidget* parent) : QFrame(parent)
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
}

void TimeTriggerPanel::showSelectA(bool a)
{
    (a ? Select_A : Select_B)->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{TDIV_A, TrigModeA, TrigsourceA, TrigCuplA,
                                                      TrigLevelA, SlopeM, SlopeP})
        w->setEnabled(a);
    TDIV_B->setEnabled(!a);
}

void TimeTriggerPanel::showTvMode(bool tv)
{
    TrigCuplA->setEnabled(!tv);
    TrigCuplA->setVisible(!tv);
    TrigCuplTV->setEnabled(tv);
    TrigCuplTV->setVisible(tv);
}

bool TimeTriggerPanel::levelInVolts() const
{
    return TLevelLabel->text() == QLatin1String("V");
}

void TimeTriggerPanel::applyLevelLimits(const LevelRange& limitsMv)
{
    const double unit = levelInVolts() ? 1000 : 1;
    TrigLevelA->SetMinValue_F(limitsMv.min / unit);
    TrigLevelA->SetMaxValue_F(limitsMv.max / unit);
}

void TimeTriggerPanel::showLevel(const LevelView& view, const LevelRange& limitsMv)
{
    TLevelLabel->setText(view.volts ? QStringLiteral("V") : QStringLiteral("mV"));
    applyLevelLimits(limitsMv);
    TrigLevelA->SetSense(view.decimals);
    TrigLevelA->SetIncrement(view.step);
    TrigLevelA->SetValue_F(view.value);
}

} // namespace rz::panel
