/*
 * Holds five labelled sliders for the display settings. Each is placed one row of 38 pixels below
 * the last: row 2, for example, has its label at y 86 and its slider at y 82. show() copies the
 * record's fields into the sliders, and store() copies the sliders back, narrowing each value to
 * the field's type. The slider named Scale carries the caption Persistense and holds the record's
 * scale field.
 */
#include "panel/DisplayPanel.h"

#include "panel/PanelSettings.h"
#include "panel/PanelWidgets.h"

#include <QSlider>

namespace rz::panel
{

DisplayPanel::DisplayPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("DisplayPanel"));
    setFrameShape(QFrame::StyledPanel);
    const auto bar = [this](const QString& name, const QString& caption, int maximum, int step,
                            int row) {
        label(caption, this, QRect(6, 10 + 38 * row, 70, 16));
        return trackBar(name, maximum, step, this, QRect(76, 6 + 38 * row, 90, 24));
    };
    // The two intensities reach 4095 and are stored as quint16; the other three reach 255 and are
    // stored as quint8.
    A_inten = bar(QStringLiteral("A_inten"), QStringLiteral("A Inten"), 4095, 16, 0);
    B_inten = bar(QStringLiteral("B_inten"), QStringLiteral("B Inten"), 4095, 16, 1);
    Readout = bar(QStringLiteral("Readout"), QStringLiteral("Readout"), 255, 4, 2);
    Focus = bar(QStringLiteral("Focus"), QStringLiteral("Focus"), 255, 4, 3);
    Scale = bar(QStringLiteral("Scale"), QStringLiteral("Persistense"), 255, 4, 4);
}

void DisplayPanel::show(const PanelSettings& settings)
{
    A_inten->setValue(settings.aIntensity);
    B_inten->setValue(settings.bIntensity);
    Readout->setValue(settings.readout);
    Focus->setValue(settings.focus);
    Scale->setValue(settings.scale);
}

void DisplayPanel::store(PanelSettings& settings) const
{
    settings.aIntensity = quint16(A_inten->value());
    settings.bIntensity = quint16(B_inten->value());
    settings.readout = quint8(Readout->value());
    settings.focus = quint8(Focus->value());
    settings.scale = quint8(Scale->value());
}

} // namespace rz::panel
