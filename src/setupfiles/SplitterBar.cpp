/*
 * A left press notes where on the bar it was grabbed, and each later move with that button held
 * emits the bar's new left edge in parent coordinates.
 */
#include "setupfiles/SplitterBar.h"

#include <QMouseEvent>

namespace rz::setupfiles
{

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
}

void SplitterBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    grab_ = qRound(event->position().x());
    event->accept();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    // For example, a bar grabbed at x 3 with the pointer at parent x 203 emits dragged(200).
    emit dragged(mapToParent(event->position().toPoint()).x() - grab_);
    event->accept();
}

} // namespace rz::setupfiles
