/*
 * Holds the script name, and signals only when the text really changes.
 */
#include "autorun/ScriptBox.h"

namespace rz::autorun
{

void ScriptBox::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    emit textChanged(text);
}

} // namespace rz::autorun
