/*
 * Emits droppingDown before the list opens, so listeners refresh it first.
 */
#include "widgets/DropDownCombo.h"

namespace rz::widgets
{

void DropDownCombo::showPopup()
{
    emit droppingDown();
    QComboBox::showPopup();
}

} // namespace rz::widgets
