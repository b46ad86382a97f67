#include "panel/ChannelPanel.h"

#include "panel/ChannelSettings.h"
#include "panel/PanelConversions.h"
#include "panel/PanelLists.h"
#include "panel/PanelWidgets.h"
#include "widgets/Cspinedit_f.h"
#include "widgets/DropDownCombo.h"

#include <QLabel>
#include <QToolButton>

namespace rz::panel
{

ChannelPanel::ChannelPanel(int channel, QWidget* parent) : QFrame(parent), channel_(channel)
{
    const QString n = QString::number(channel + 1);
    setObjectName(QStringLiteral("Panel") + n);
    setFrameShape(QFrame::StyledPanel);

    label(QStringLiteral("Volts/DIV"), this, QRect(6, 4, 80, 16));
    VDIV = new widgets::DropDownCombo(this);
    VDIV->setObjectName(QStringLiteral("VDIV_C") + n);
    VDIV->addItems(vdivItems(channel));
    VDIV->setGeometry(6, 22, 84, 24);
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

    if (!hasInputSelector(channel)) return;
    Cupl1M = speedButton(QStringLiteral("Cupl1M_C") + n, QStringLiteral("1MΩ"), this,
                         QRect(6, 132, 40, 24));
    Cupl50 = speedButton(QStringLiteral("Cupl50_C") + n, QStringLiteral("50Ω"), this,
                         QRect(48, 132, 40, 24));
    group(Cupl1M, Cupl50);
    Cupl1M->setChecked(true);
    GND = speedButton(QStringLiteral("GND_C") + n, QStringLiteral("GND"), this,
                      QRect(120, 102, 46, 24));
    const QString extra = channel == 0 ? QStringLiteral("ADD") : QStringLiteral("INV");
    addOrInv = speedButton(extra, extra, this, QRect(120, 132, 46, 24));
}

QList<QWidget*> ChannelPanel::switchedControls() const
{
    QList<QWidget*> controls{VDIV, Offset};
    if (Cupl1M) controls << Cupl1M << Cupl50;
    controls << DC << AC;
    if (addOrInv) controls << addOrInv << GND;
    return controls;
}

void ChannelPanel::showOffset(const ChannelSettings& ch)
{
    const auto scale = vdivScale(ch.vdiv);
    Unit->setText(offsetUnit(ch.vdiv));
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
    if (const auto scale = vdivScale(ch.vdiv))
        ch.offset = offsetCount(*scale, Offset->GetValue_F());
}

void ChannelPanel::showInput50(bool fiftyOhm)
{
    const QStringList items = vdivItems(channel_, fiftyOhm);
    for (int i = 0; i < 2; ++i)
        VDIV->setItemText(i, items[i]);
    (fiftyOhm ? Cupl50 : Cupl1M)->setChecked(true);
}

} // namespace rz::panel
