/*
 * Builds one channel's controls at fixed positions. The input, GND and ADD or INV buttons exist
 * only when hasInputSelector holds for the channel, and stay null otherwise. show() fills the
 * controls from a record while updating_ is set, so that their change handlers write nothing back.
 * The click handlers write straight into the window's record through ch(). A V/div list position
 * and the 50 ohm state become a code through vdivChoice, and a negative code leaves the record's
 * V/div and offset alone. The offset is held in the record as a count and converted to and from
 * the edit with the scale of the current V/div code.
 */
#include "panel/ChannelPanel.h"

#include "panel/ChannelSettings.h"
#include "panel/PanelConversions.h"
#include "panel/PanelLists.h"
#include "panel/PanelSettings.h"
#include "panel/PanelWidgets.h"
#include "widgets/DropDownCombo.h"
#include "widgets/TCSpinEdit_F.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

namespace rz::panel
{

ChannelPanel::ChannelPanel(int channel, PanelSettings& record, QWidget* parent)
    : QFrame(parent), channel_(channel), record_(record)
{
    // Names carry the 1-based number, so channel 0 gives "Panel1", "VDIV_C1" and "C1_Vx10".
    const QString n = QString::number(channel + 1);
    setObjectName(QStringLiteral("Panel") + n);
    setFrameShape(QFrame::StyledPanel);

    label(QStringLiteral("Volts/DIV"), this, QRect(6, 4, 80, 16));
    VDIV = new widgets::DropDownCombo(this);
    VDIV->setObjectName(QStringLiteral("VDIV_C") + n);
    VDIV->addItems(vdivItems(channel));
    VDIV->setGeometry(6, 22, 84, 24);
    // The switched controls start disabled until show() or setOn() turns the channel on.
    VDIV->setEnabled(false);
    label(QStringLiteral("/DIV"), this, QRect(94, 26, 32, 16));
    Vx10 = label(QString(), this, QRect(128, 26, 40, 16), true);
    Vx10->setObjectName(QStringLiteral("C%1_Vx10").arg(n));

    label(QStringLiteral("OFFSET"), this, QRect(6, 52, 80, 16));
    Offset = new widgets::TCSpinEdit_F(this);
    Offset->setObjectName(QStringLiteral("Offset_C") + n);
    Offset->setGeometry(6, 70, 96, 24);
    Offset->SetSense(3);
    Offset->setEnabled(false);
    Unit = label(QStringLiteral("V"), this, QRect(106, 74, 24, 16));
    Unit->setObjectName(QStringLiteral("Unit_C") + n);
    offx10 = label(QString(), this, QRect(132, 74, 36, 16), true);
    offx10->setObjectName(QStringLiteral("C%1_offx10").arg(n));

    DC = speedButton(QStringLiteral("DC_C") + n, QStringLiteral("DC"), this, QRect(6, 102, 40, 24));
    AC =
        speedButton(QStringLiteral("AC_C") + n, QStringLiteral("AC"), this, QRect(48, 102, 40, 24));
    group(DC, AC);
    DC->setChecked(true);

    if (hasInputSelector(channel)) {
        Cupl1M = speedButton(QStringLiteral("Cupl1M_C") + n, QStringLiteral("1MΩ"), this,
                             QRect(6, 132, 40, 24));
        Cupl50 = speedButton(QStringLiteral("Cupl50_C") + n, QStringLiteral("50Ω"), this,
                             QRect(48, 132, 40, 24));
        group(Cupl1M, Cupl50);
        Cupl1M->setChecked(true);
        GND = speedButton(QStringLiteral("GND_C") + n, QStringLiteral("GND"), this,
                          QRect(120, 102, 46, 24));
        const QString extra = channel == 0 ? QStringLiteral("ADD") : QStringLiteral("INV");
        // This button is named after its caption alone, with no channel suffix.
        addOrInv = speedButton(extra, extra, this, QRect(120, 132, 46, 24));
    }
    connectControls();
}

void ChannelPanel::connectControls()
{
    connect(VDIV, &QComboBox::activated, this, &ChannelPanel::VDIV_CnChange);
    connect(VDIV, &widgets::DropDownCombo::droppingDown, this, &ChannelPanel::VDIV_CnDropDown);
    connect(Offset, &widgets::TCSpinEdit_F::changed, this, [this] {
        // Values put into the edit by the section itself are not reported as edits.
        if (!updating_) emit offsetEdited();
    });
    onDown(DC, this, &updating_, [this] { DC_CnClick(); });
    onDown(AC, this, &updating_, [this] { AC_CnClick(); });
    // The remaining buttons are null on channels without an input selector.
    if (!hasInputSelector(channel_)) return;
    onDown(Cupl1M, this, &updating_, [this] { Cupl1M_CnClick(); });
    onDown(Cupl50, this, &updating_, [this] { Cupl50_CnClick(); });
    onToggle(GND, this, &updating_, [this] { GND_CnClick(); });
    onToggle(addOrInv, this, &updating_, [this] { ADD_INVClick(); });
}

QList<QWidget*> ChannelPanel::switchedControls() const
{
    QList<QWidget*> controls{VDIV, Offset};
    // The null checks keep the missing buttons of CH3 and CH4 out of the list.
    if (Cupl1M) controls << Cupl1M << Cupl50;
    controls << DC << AC;
    if (addOrInv) controls << addOrInv << GND;
    return controls;
}

ChannelSettings& ChannelPanel::ch() const
{
    return record_.channels[channel_];
}

void ChannelPanel::show(const PanelSettings& settings)
{
    // The flag stays set for the whole method and goes back to its old value on return.
    QScopedValueRollback<bool> guard(updating_, true);
    const ChannelSettings& shown = settings.channels[channel_];
    const bool fiftyOhm = hasInputSelector(channel_) && shown.input50 == 1;
    // The two renamed items are in place before the position is chosen.
    if (hasInputSelector(channel_)) showInput50(fiftyOhm);
    const VdivChoice choice = vdivChoice(channel_, vdivPosition(channel_, shown.vdiv), fiftyOhm);
    VDIV->setCurrentIndex(choice.position);
    // The offset is shown with the scale of the code the list settled on, for example the 1V scale
    // when 5V is selected on 50 ohm, while the record itself is left untouched.
    ChannelSettings atList = shown;
    if (choice.code >= 0) atList.vdiv = quint8(choice.code);
    showOffset(atList);
    (shown.dc == 1 ? DC : AC)->setChecked(true);
    if (hasInputSelector(channel_)) {
        addOrInv->setChecked((channel_ == 0 ? settings.add : settings.inv) == 1);
        GND->setChecked(shown.gnd == 1);
    }
    showOn(shown.on == 1);
    const QString mark = probeMark(shown.probe);
    Vx10->setText(mark);
    offx10->setText(mark);
}

void ChannelPanel::store(PanelSettings& settings) const
{
    ChannelSettings& out = settings.channels[channel_];
    // Cupl50 is null on channels without a selector, which then count as 1 Mohm.
    const bool fiftyOhm = Cupl50 && Cupl50->isChecked();
    const VdivChoice choice = vdivChoice(channel_, VDIV->currentIndex(), fiftyOhm);
    if (choice.code >= 0) out.vdiv = quint8(choice.code);
    storeOffset(out);
    out.dc = DC->isChecked() ? 1 : 0;
    out.on = on_ ? 1 : 0;
    // GND, the input and ADD or INV exist only on selector channels.
    if (!hasInputSelector(channel_)) return;
    out.input50 = fiftyOhm ? 1 : 0;
    out.gnd = GND->isChecked() ? 1 : 0;
    (channel_ == 0 ? settings.add : settings.inv) = addOrInv->isChecked() ? 1 : 0;
}

void ChannelPanel::showOn(bool on)
{
    // on_ is what store() writes as the on flag.
    on_ = on;
    for (QWidget* w : switchedControls())
        w->setEnabled(on);
}

void ChannelPanel::setOn(bool on)
{
    showOn(on);
    ch().on = on ? 1 : 0;
}

void ChannelPanel::showOffset(const ChannelSettings& ch)
{
    // This guard is needed because VDIV_CnChange calls here outside show().
    QScopedValueRollback<bool> guard(updating_, true);
    const auto scale = vdivScale(ch.vdiv);
    Unit->setText(offsetUnit(ch.vdiv));
    // A code with no scale leaves the offset with an empty range and no value.
    if (!scale) {
        Offset->SetIncrement(0);
        Offset->SetMinValue_F(0);
        Offset->SetMaxValue_F(0);
        Offset->clear();
        return;
    }
    Offset->SetIncrement(scale->offsetStep);
    Offset->SetSense(3);
    Offset->SetMaxValue_F(scale->offsetMax);
    Offset->SetMinValue_F(-scale->offsetMax);
    Offset->SetValue_F(offsetShown(*scale, ch.offset));
}

void ChannelPanel::storeOffset(ChannelSettings& ch) const
{
    // Without a scale, the count in the record stays as it was.
    if (const auto scale = vdivScale(ch.vdiv))
        ch.offset = offsetCount(*scale, Offset->GetValue_F());
}

void ChannelPanel::storeOffset()
{
    storeOffset(ch());
}

void ChannelPanel::showInput50(bool fiftyOhm)
{
    const QStringList items = vdivItems(channel_, fiftyOhm);
    // Only the first two items depend on the input, so the rest of the list is kept.
    for (int i = 0; i < 2; ++i)
        VDIV->setItemText(i, items[i]);
    (fiftyOhm ? Cupl50 : Cupl1M)->setChecked(true);
}

void ChannelPanel::setInput50(bool fiftyOhm)
{
    showInput50(fiftyOhm);
    ch().input50 = fiftyOhm ? 1 : 0;
}

void ChannelPanel::VDIV_CnChange()
{
    const bool fiftyOhm = Cupl50 && Cupl50->isChecked();
    const VdivChoice choice = vdivChoice(channel_, VDIV->currentIndex(), fiftyOhm);
    // The list may land on another position than the one clicked; the control is moved to match.
    if (choice.position != VDIV->currentIndex()) VDIV->setCurrentIndex(choice.position);
    // Without a selection the file's code and count are kept as they are.
    if (choice.code < 0) return;
    ch().vdiv = quint8(choice.code);
    // The stored count is shown under the new scale and then read back, so the record holds the
    // count as the edit now has it.
    showOffset(ch());
    storeOffset(ch());
    emit vdivChanged();
}

void ChannelPanel::VDIV_CnDropDown()
{
    // What was typed since the last store survives the V/div change.
    storeOffset(ch());
}

void ChannelPanel::DC_CnClick()
{
    ch().dc = 1;
    DC->setChecked(true);
}

void ChannelPanel::AC_CnClick()
{
    ch().dc = 0;
    AC->setChecked(true);
}

void ChannelPanel::Cupl1M_CnClick()
{
    setInput50(false);
}

void ChannelPanel::Cupl50_CnClick()
{
    setInput50(true);
    // 5V and 2V are gone: the list moves to 1V, and the record and the
    // offset scale move with it.
    const int position = VDIV->currentIndex();
    if (position >= 0 && position < 2) {
        // The typed offset is stored under the old scale before VDIV_CnChange moves the list and
        // the scale.
        storeOffset(ch());
        VDIV_CnChange();
    }
}

void ChannelPanel::GND_CnClick()
{
    ch().gnd = GND->isChecked() ? 1 : 0;
}

void ChannelPanel::ADD_INVClick()
{
    (channel_ == 0 ? record_.add : record_.inv) = addOrInv->isChecked() ? 1 : 0;
}

} // namespace rz::panel
