#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace rz::panel
{
struct ChannelSettings;
struct PanelSettings;
} // namespace rz::panel

namespace rz::widgets
{
class DropDownCombo;
class TCSpinEdit_F;
} // namespace rz::widgets

namespace rz::panel
{

// The vertical controls of one channel (Panel1-Panel4): V/div, offset,
// coupling, and on CH1 and CH2 the input, GND and ADD or INV. Each change
// goes into the window's record at once, the offset when the V/div changes
// and at SET. What joins the channels to the trigger (the source's V/div and
// offset bound the level) is the window's: it hears vdivChanged and
// offsetEdited.
class ChannelPanel : public QFrame
{
    Q_OBJECT
public:
    // `channel` 0-3 for CH1-CH4; `record` is the window's and outlives the
    // section.
    ChannelPanel(int channel, PanelSettings& record, QWidget* parent);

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

    // The channel's part of a record in the controls, nothing stored: the
    // input, the V/div (1V for 5V and 2V on 50 ohm; no selection for a code
    // the list cannot show), the offset, coupling, on/off, GND, ADD or INV
    // and the probe marks.
    void show(const PanelSettings& settings);
    // The controls into a record: a V/div without a selection keeps the code
    // and the offset count.
    void store(PanelSettings& settings) const;

    // The controls enabled or not, and the record's on flag with them.
    void setOn(bool on);
    // The offset edit's value into the window's record (at SET).
    void storeOffset();

    void VDIV_CnChange();
    void VDIV_CnDropDown();
    void DC_CnClick();
    void AC_CnClick();
    void Cupl1M_CnClick();
    void Cupl50_CnClick();
    void GND_CnClick();
    void ADD_INVClick(); // ADDClick on CH1, INVClick on CH2

signals:
    // The V/div code was stored (the offset shown and stored with it).
    void vdivChanged();
    // The offset text changed other than by the section showing a value.
    void offsetEdited();

private:
    void connectControls();
    ChannelSettings& ch() const;
    void showOn(bool on);
    void showOffset(const ChannelSettings& ch);
    void storeOffset(ChannelSettings& ch) const;
    // The input's buttons and the two V/div items it names (CH1, CH2).
    void showInput50(bool fiftyOhm);
    void setInput50(bool fiftyOhm);

    int channel_;
    PanelSettings& record_;
    bool on_ = false;
    bool updating_ = false; // showing a value, not the user's change
};

} // namespace rz::panel
