#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QObject;
class QSlider;
class QToolButton;
class QWidget;

// The front-panel window's controls as it places them: fixed geometry, the
// object names the window's handlers and tests look up.
namespace rz::panel
{

QLabel* label(const QString& text, QWidget* parent, const QRect& geometry, bool bold = false);
QComboBox* list(const QString& name, const QStringList& items, QWidget* parent,
                const QRect& geometry);
// A list position from the record; one the list does not have leaves no
// selection (and no change event runs).
void setListPosition(QComboBox* box, int position);
// A button that stays down when pressed.
QToolButton* speedButton(const QString& name, const QString& text, QWidget* parent,
                         const QRect& geometry);
// Two speed buttons of which at most one is down.
void group(QToolButton* first, QToolButton* second);
// Runs handler each time the button goes down, or (onToggle) changes state,
// however that happens: a click, the keyboard, or an assistive tool's toggle
// action, which emits no clicked(). Not while *quiet is set: the window is
// setting the buttons from its record.
void onDown(QToolButton* button, QObject* context, const bool* quiet,
            std::function<void()> handler);
void onToggle(QToolButton* button, QObject* context, const bool* quiet,
              std::function<void()> handler);
QSlider* trackBar(const QString& name, int maximum, int lineStep, QWidget* parent,
                  const QRect& geometry);
QFrame* frame(const QString& name, QWidget* parent, const QRect& geometry);

} // namespace rz::panel
