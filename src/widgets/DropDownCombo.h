#pragma once

#include <QComboBox>

namespace rz::widgets
{

// A combo box that announces that its list is about to drop down, so that
// the list can be brought up to date first.
class DropDownCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void droppingDown();
};

} // namespace rz::widgets
