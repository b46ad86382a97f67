#pragma once

#include <QFrame>

class QComboBox;
class QToolButton;

namespace rz::panel
{

struct PanelSettings;

// The vertical mode and sweep section of the front panel ("ModePanel"):
// MODE, SWEEP MODE, ALT/CHOP and the bandwidth limit. Each change goes into
// the window's record at once.
class ModePanel : public QFrame
{
    Q_OBJECT
public:
    // `record` is the window's; it outlives the section.
    ModePanel(PanelSettings& record, QWidget* parent = nullptr);

    QComboBox* Mode;
    QComboBox* SweepMode;
    QToolButton* ALT;
    QToolButton* CHOP;
    QComboBox* BWL;

    // The record's mode, sweep, ALT/CHOP and channel 1's bandwidth limit in
    // the controls; a value the lists cannot show leaves no selection.
    void show(const PanelSettings& settings);
    // The controls into a record; a list without a selection keeps its field.
    // The bandwidth limit goes into all four channel blocks.
    void store(PanelSettings& settings) const;

    void ModeChange();
    void SweepModeChange();
    void ALTClick();
    void CHOPClick();
    void BWLChange();

private:
    PanelSettings& record_;
    bool updating_ = false; // showing the record, not the user's change
};

} // namespace rz::panel
