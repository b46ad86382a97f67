#pragma once

class QWidget;

namespace rz::widgets
{

// Gives every edit, spin box, list box and text box in `window` that has no
// accessible name the label that stands before it (left on its row, or
// just above) as its buddy, so assistive tools read that label as its name.
// Fields without such a label keep what their window set.
void labelFields(QWidget* window);

// Whether the field has a name an assistive tool can read: its own, or its
// buddy label's text.
bool fieldHasName(const QWidget* field);
// Edits, spin boxes, list boxes and text boxes, not the edits inside them.
bool isField(const QWidget* widget);

} // namespace rz::widgets
