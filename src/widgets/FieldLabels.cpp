/*
 * Gives unnamed input fields a name through a nearby label. labelFields walks every field of a
 * window and skips those already named, by accessible name or by a readable buddy label. It makes
 * the nearest free, readable sibling label before each remaining field, within nearby pixels, that
 * field's buddy.
 */
#include "widgets/FieldLabels.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <climits>

namespace rz::widgets
{

namespace
{

// The furthest a label may stand from its field, in pixels.
constexpr int nearby = 60;

QLabel* buddyOf(const QWidget* field)
{
    const QWidget* parent = field->parentWidget();
    if (!parent) return nullptr;
    for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == field) return label;
    return nullptr;
}

bool readable(const QLabel* label)
{
    // A blank label or a picture label cannot name a field.
    return !label->text().trimmed().isEmpty() && label->pixmap().isNull();
}

// How far the label stands before the field: left on an overlapping row,
// or above an overlapping column; INT_MAX when it does neither.
int distanceBefore(const QRect& label, const QRect& field)
{
    const bool sameRow = label.top() < field.bottom() && field.top() < label.bottom();
    // Two pixels of overlap are tolerated: a label ending at x 101 before a field starting at x
    // 100 still counts, at distance -1.
    if (sameRow && label.right() <= field.left() + 2) return field.left() - label.right();
    const bool sameColumn = label.left() < field.right() && field.left() < label.right();
    if (sameColumn && label.bottom() <= field.top() + 2) return field.top() - label.bottom();
    return INT_MAX;
}

} // namespace

bool isField(const QWidget* widget)
{
    if (qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget))
        return true;
    // A line edit inside a spin box or combo box is that widget's editor, not a field of its own.
    if (!qobject_cast<const QLineEdit*>(widget)) return false;
    const QWidget* parent = widget->parentWidget();
    return !qobject_cast<const QAbstractSpinBox*>(parent) &&
           !qobject_cast<const QComboBox*>(parent);
}

bool fieldHasName(const QWidget* field)
{
    if (!field->accessibleName().trimmed().isEmpty()) return true;
    const QLabel* label = buddyOf(field);
    return label && readable(label);
}

void labelFields(QWidget* window)
{
    for (QWidget* field : window->findChildren<QWidget*>()) {
        if (!isField(field) || fieldHasName(field) || !field->parentWidget()) continue;
        QLabel* best = nullptr;
        // Starting one past nearby means a label exactly 60 pixels away still qualifies, while
        // INT_MAX never does.
        int bestDistance = nearby + 1;
        const auto labels =
            field->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (QLabel* label : labels) {
            // Labels that already have a buddy are skipped, including ones assigned earlier in
            // this walk, so this pass gives each label at most one field.
            if (!readable(label) || label->buddy()) continue;
            const int d = distanceBefore(label->geometry(), field->geometry());
            if (d < bestDistance) {
                best = label;
                bestDistance = d;
            }
        }
        if (best) best->setBuddy(field);
    }
}

} // namespace rz::widgets
