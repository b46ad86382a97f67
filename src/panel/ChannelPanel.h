#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace rz::panel
{
struct ChannelSettings;
}

namespace rz::widgets
{
class DropDownCombo;
class TCSpinEdit_F;
} // namespace rz::widgets

namespace rz::panel
{

// The vertical controls of one channel (Panel1-Panel4): V/div, offset,
// coupling, and on CH1 and CH2 the input, GND and ADD or INV. It holds the
// controls and shows a channel's settings in them; the front-panel window
// handles their events.
class ChannelPanel : public QFrame
{
    Q_OBJECT
public:
    // `channel` 0-3 for CH1-CH4.
    ChannelPanel(int channel, QWidget* parent);

    int channel() const { return channel_; }

    widgets::DropDownCombo* VDIV;    // VDIV_Cn
    widgets::TCSpinEdit_F* Offset;   // Offset_Cn
    QLabel* Unit;                    // Unit_Cn
    QLabel* Vx10;                    // Cn_Vx10
    QLabel* offx10;                  // Cn_offx10
    QToolButton* DC;                 // DC_Cn
    QToolButton* AC;                 // AC_Cn
    QToolButton* Cupl1M = nullptr;   // CH1, CH2 only
    QToolButton* Cupl50 = nullptr;   // CH1, CH2 only
    QToolButton* GND = nullptr;      // CH1, CH2 only
    QToolButton* addOrInv = nullptr; // ADD on CH1, INV on CH2

    // The controls that follow the channel's on/off state.
    QList<QWidget*> switchedControls() const;

    // The offset edit set up for the channel's V/div and showing its stored
    // count; blank when the V/div has no scale.
    void showOffset(const ChannelSettings& ch);
    // The offset edit's value into the record, when the V/div has a scale.
    void storeOffset(ChannelSettings& ch) const;
    // The input's buttons and the two V/div items it names (CH1, CH2).
    void showInput50(bool fiftyOhm);

private:
    int channel_;
};

} // namespace rz::panel
