/*
 * Free helpers that create the front-panel window's controls at fixed geometry under a parent and
 * give them the object names they are looked up by. They also wire checkable tool buttons to
 * handlers that stay silent while a shared quiet flag is set. Each widget is owned by its Qt
 * parent; callers keep only the returned pointer.
 */
#include "panel/PanelWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace rz::panel
{

QLabel* label(const QString& text, QWidget* parent, const QRect& geometry, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QComboBox* list(const QString& name, const QStringList& items, QWidget* parent,
                const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setGeometry(geometry);
    return box;
}

void setListPosition(QComboBox* box, int position)
{
    // A position at or past count() becomes -1, which clears the selection. For example, position
    // 3 in a list of 3 items leaves nothing selected.
    box->setCurrentIndex(position < box->count() ? position : -1);
}

QToolButton* speedButton(const QString& name, const QString& text, QWidget* parent,
                         const QRect& geometry)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    b->setGeometry(geometry);
    return b;
}

void group(QToolButton* first, QToolButton* second)
{
    // The group is parented to the first button's parent, so it lives as long as the panel holding
    // both buttons.
    auto* g = new QButtonGroup(first->parent());
    g->setExclusive(true);
    g->addButton(first);
    g->addButton(second);
}

void onDown(QToolButton* button, QObject* context, const bool* quiet, std::function<void()> handler)
{
    // quiet is read at each emission, not at connect time, so the flag must outlive the
    // connection; the connection ends when context is destroyed.
    QObject::connect(button, &QToolButton::toggled, context,
                     [quiet, handler = std::move(handler)](bool down) {
                         // Only the down edge, toggled(true), runs the handler; a release is
                         // ignored.
                         if (down && !*quiet) handler();
                     });
}

void onToggle(QToolButton* button, QObject* context, const bool* quiet,
              std::function<void()> handler)
{
    // Unlike onDown, the lambda ignores the new state and runs on both edges.
    QObject::connect(button, &QToolButton::toggled, context, [quiet, handler = std::move(handler)] {
        if (!*quiet) handler();
    });
}

QSlider* trackBar(const QString& name, int maximum, int lineStep, QWidget* parent,
                  const QRect& geometry)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    // The range always starts at 0; lineStep is the step taken by an arrow key.
    s->setRange(0, maximum);
    s->setSingleStep(lineStep);
    s->setGeometry(geometry);
    return s;
}

QFrame* frame(const QString& name, QWidget* parent, const QRect& geometry)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setGeometry(geometry);
    return f;
}

} // namespace rz::panel
