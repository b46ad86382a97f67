#include "panel/TPanelControl.h"

#include "app/DesignFont.h"

namespace rz::panel
{

TPanelControl::TPanelControl(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PanelControl"));
    setWindowTitle(QStringLiteral("PanelControl"));
    setFont(app::designFont());
    resize(724, 454);
}

} // namespace rz::panel
