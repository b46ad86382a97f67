/*
 * A spin box whose text is only ever digits and which settles every edit on a value at once.
 * keyPressEvent asks CaptureControls::acceptKey about each typed character before the base class
 * sees it. textEdited then rewrites the text as the plain decimal of the normalised value and sets
 * that value.
 */
#include "capture/CaptureSpinEdit.h"

#include "capture/CaptureControls.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace rz::capture
{

CaptureSpinEdit::CaptureSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    // textEdited fires only for the user's edits, not for setText, so the rewrite in the handler
    // does not call it again.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CaptureSpinEdit::textEdited);
}

// Any run of digits may stand in the field for a moment; the change handler
// brings it within the limits.
QValidator::State CaptureSpinEdit::validate(QString& input, int&) const
{
    for (const QChar c : input)
        if (!c.isDigit()) return QValidator::Invalid;
    return QValidator::Acceptable;
}

int CaptureSpinEdit::valueFromText(const QString& text) const
{
    return CaptureControls::normalisedValue(text, minimum(), maximum());
}

void CaptureSpinEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    QChar key;
    // Backspace is passed to acceptKey as character 8. Keys with no printable text, such as
    // arrows, go to the base class unchecked.
    if (event->key() == Qt::Key_Backspace)
        key = QChar(8);
    else if (!text.isEmpty() && text.front().isPrint())
        key = text.front();
    if (!key.isNull()) {
        // An empty field is first filled with the minimum, so acceptKey always judges the key
        // against a number.
        if (lineEdit()->text().isEmpty()) lineEdit()->setText(QString::number(minimum()));
        if (!CaptureControls::acceptKey(lineEdit()->text(), key)) {
            // Accepting the event without passing it on drops the refused key.
            event->accept();
            return;
        }
    }
    QSpinBox::keyPressEvent(event);
}

void CaptureSpinEdit::textEdited(const QString& text)
{
    const int value = valueFromText(text);
    const QString plain = QString::number(value);
    if (text != plain) lineEdit()->setText(plain);
    setValue(value);
}

} // namespace rz::capture
