#pragma once

#include <QScreen>
#include <QWidget>

namespace rz::widgets
{

// Places a window in the middle of its screen's work area, frame included.
inline void centreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace rz::widgets
