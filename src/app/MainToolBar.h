#pragma once

#include <QToolBar>

class QToolButton;

namespace rz::widgets
{
class DropDownCombo;
}

namespace rz::app
{

// The main window's tool bar (ToolBar1): the address box and 接続, then the
// auto-run file box with 実行 and 停止. The window binds them to the core.
class MainToolBar : public QToolBar
{
    Q_OBJECT
public:
    static constexpr int barHeight = 29;

    // Placed along the top of `client`, `width` wide.
    MainToolBar(QWidget* client, int width);

    widgets::DropDownCombo* Address;
    QToolButton* ConnectBtn;
    widgets::DropDownCombo* AutoFile;
    QToolButton* AutoButton;
    QToolButton* ToolStop;

private:
    widgets::DropDownCombo* editableCombo(const QString& name, int width);
    QToolButton* toolButton(const QString& name, const QString& image, const QString& what);
};

} // namespace rz::app
