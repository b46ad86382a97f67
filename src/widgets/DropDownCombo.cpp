#include "widgets/DropDownCombo.h"

namespace rz::app
{

void DropDownCombo::showPopup()
{
    emit droppingDown();
    QComboBox::showPopup();
}

} // namespace rz::app
