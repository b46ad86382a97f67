#pragma once

#include <QFrame>

class QSlider;

namespace rz::panel
{

struct PanelSettings;

// The display section of the front panel ("DisplayPanel"): the two beam
// intensities, read-out, focus and scale illumination.
class DisplayPanel : public QFrame
{
    Q_OBJECT
public:
    explicit DisplayPanel(QWidget* parent = nullptr);

    QSlider* A_inten;
    QSlider* B_inten;
    QSlider* Readout;
    QSlider* Focus;
    QSlider* Scale;

    // The record's intensities, read-out, focus and scale in the sliders.
    void show(const PanelSettings& settings);
    // The sliders into the record.
    void store(PanelSettings& settings) const;
};

} // namespace rz::panel
