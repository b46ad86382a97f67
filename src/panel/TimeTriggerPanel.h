#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QToolButton;

namespace rz::widgets
{
class TCSpinEdit_F;
}

namespace rz::panel
{

struct LevelRange;
struct LevelView;

// The time base and trigger section of the front panel ("TimePanel"): the
// A/B selection with the two Time/Div lists, then trigger mode, source,
// coupling, level and slope.
class TimeTriggerPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TimeTriggerPanel(QWidget* parent = nullptr);

    QToolButton* Select_A;
    QToolButton* Select_B;
    QComboBox* TDIV_A;
    QComboBox* TDIV_B;
    QComboBox* TrigsourceA;
    QComboBox* TrigCuplA;
    QComboBox* TrigCuplTV; // in TrigCuplA's place while the trigger mode is TV
    QComboBox* TrigModeA;
    widgets::TCSpinEdit_F* TrigLevelA;
    QLabel* TLevelLabel;
    QLabel* Tr_Lx10;
    QToolButton* SlopeP;
    QToolButton* SlopeM;

    // A or B selected: the A-only controls follow.
    void showSelectA(bool a);
    // The TV coupling list takes the coupling list's place in TV mode.
    void showTvMode(bool tv);
    // Whether the level is shown in volts (else millivolts).
    bool levelInVolts() const;
    // The level edit's bounds, given in millivolts, in the unit shown.
    void applyLevelLimits(const LevelRange& limitsMv);
    // The level in its unit, places and step, within the bounds.
    void showLevel(const LevelView& view, const LevelRange& limitsMv);
};

} // namespace rz::panel
