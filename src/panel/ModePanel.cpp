#include "panel/ModePanel.h"

#include "panel/PanelLists.h"
#include "panel/PanelWidgets.h"

#include <QComboBox>
#include <QToolButton>

namespace rz::panel
{

ModePanel::ModePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ModePanel"));
    setFrameShape(QFrame::StyledPanel);
    label(QStringLiteral("MODE"), this, QRect(6, 4, 100, 16));
    Mode = list(QStringLiteral("Mode"), modeItems(), this, QRect(6, 20, 156, 24));
    label(QStringLiteral("SWEEP MODE"), this, QRect(6, 52, 100, 16));
    SweepMode = list(QStringLiteral("SweepMode"), sweepModeItems(), this, QRect(6, 68, 156, 24));
    ALT = speedButton(QStringLiteral("ALT"), QStringLiteral("ALT"), this, QRect(6, 104, 60, 24));
    CHOP =
        speedButton(QStringLiteral("CHOP"), QStringLiteral("CHOP"), this, QRect(70, 104, 60, 24));
    group(ALT, CHOP);
    ALT->setChecked(true);
    label(QStringLiteral("BWL"), this, QRect(6, 140, 100, 16));
    BWL = list(QStringLiteral("BWL"), bwlItems(), this, QRect(6, 156, 90, 24));
}

} // namespace rz::panel
