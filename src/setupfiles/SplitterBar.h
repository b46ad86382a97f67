#pragma once

#include <QWidget>

namespace rz::setupfiles
{

// A thin bar that resizes the control on its left: dragging it asks for a
// new left edge; the owner decides the limits and places the controls.
class SplitterBar : public QWidget
{
    Q_OBJECT
public:
    explicit SplitterBar(QWidget* parent = nullptr);

    // Neither the control on the left nor the space on the right of the bar
    // may become narrower than this.
    int minSize() const { return minSize_; }
    void setMinSize(int size) { minSize_ = size; }

signals:
    // The bar is dragged; x is the wanted left edge in the parent.
    void dragged(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int grab_ = 0;
    int minSize_ = 30;
};

} // namespace rz::setupfiles
