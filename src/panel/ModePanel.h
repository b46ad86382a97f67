#pragma once

#include <QFrame>

class QComboBox;
class QToolButton;

namespace rz::panel
{

// The vertical mode and sweep section of the front panel ("ModePanel"):
// MODE, SWEEP MODE, ALT/CHOP and the bandwidth limit.
class ModePanel : public QFrame
{
    Q_OBJECT
public:
    explicit ModePanel(QWidget* parent = nullptr);

    QComboBox* Mode;
    QComboBox* SweepMode;
    QToolButton* ALT;
    QToolButton* CHOP;
    QComboBox* BWL;
};

} // namespace rz::panel
