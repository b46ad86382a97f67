#pragma once

#include <QWidget>

namespace rz::panel
{

// "PanelControl": the instrument's front panel, modeless.
class TPanelControl : public QWidget
{
    Q_OBJECT
public:
    explicit TPanelControl(QWidget* parent = nullptr);
};

} // namespace rz::panel
