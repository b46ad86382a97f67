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
struct PanelSettings;

// The time base and trigger section of the front panel ("TimePanel"): the
// A/B selection with the two Time/Div lists, then trigger mode, source,
// coupling, level and slope. Its own controls go into the window's record at
// each change; the source and the level follow the channels, so the window
// handles those two.
class TimeTriggerPanel : public QFrame
{
    Q_OBJECT
public:
    // `record` is the window's; it outlives the section.
    TimeTriggerPanel(PanelSettings& record, QWidget* parent = nullptr);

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

    // The record's time bases, trigger mode, source, couplings, slope and
    // A/B selection in the controls; a value a list cannot show leaves no
    // selection. The level is the window's (it depends on the source channel).
    void show(const PanelSettings& settings);
    // The controls into a record; a list without a selection keeps its field.
    void store(PanelSettings& settings) const;

    void Select_AClick();
    void Select_BClick();
    void TDIV_AChange();
    void TDIV_BChange();
    void TrigModeAChange();
    void TrigCuplAChange();
    void TrigCuplTVChange();
    void SlopeMClick();
    void SlopePClick();

    // Whether the level is shown in volts (else millivolts).
    bool levelInVolts() const;
    // The level edit's bounds, given in millivolts, in the unit shown.
    void applyLevelLimits(const LevelRange& limitsMv);
    // The level in its unit, places and step, within the bounds.
    void showLevel(const LevelView& view, const LevelRange& limitsMv);

private:
    // A or B selected: the A-only controls follow.
    void showSelectA(bool a);
    // The TV coupling list takes the coupling list's place in TV mode.
    void showTvMode(bool tv);
    void setSlopeMinus(bool minus);

    PanelSettings& record_;
    bool updating_ = false; // showing the record, not the user's change
};

} // namespace rz::panel
