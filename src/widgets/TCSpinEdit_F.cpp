/*
 * Turns a line edit into a numeric spin control whose value lives only in its text. Steps from the
 * two auto-repeating buttons and the Up/Down keys read the text with GetValue_F, add or subtract
 * m_increment, and write the result back through SetValue_F, which clamps it and formats it to
 * m_sense decimals. Other keys pass through acceptsKey before the base editor sees them, and
 * losing focus clamps the typed value through CMExitF. Resizes and font or style changes reapply
 * the minimum height, then WMSizeF places the buttons and SetEditRectF keeps the text clear of
 * them.
 */
#include "widgets/TCSpinEdit_F.h"

#include "values/SpinValueText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace rz::widgets
{

namespace
{

constexpr int kBorderHeight = 1; // thin window border, as the minimum height counts it

QToolButton* makeStepButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // Without focus, a press on a button leaves keyboard focus in the edit, so stepping does not
    // trigger the focus-out clamp.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(TCSpinEdit_F::kRepeatDelayMs);
    button->setAutoRepeatInterval(TCSpinEdit_F::kRepeatIntervalMs);
    return button;
}

} // namespace

TCSpinEdit_F::TCSpinEdit_F(QWidget* parent)
    : QLineEdit(parent), m_upButton(makeStepButton(this, Qt::UpArrow)),
      m_downButton(makeStepButton(this, Qt::DownArrow))
{
    // A step happens on press and on every repeat; the click at release
    // must not add another one.
    connect(m_upButton, &QToolButton::pressed, this, &TCSpinEdit_F::UpClick);
    connect(m_downButton, &QToolButton::pressed, this, &TCSpinEdit_F::DownClick);
    connect(this, &QLineEdit::textChanged, this, &TCSpinEdit_F::changed);
    // The minimum height is set here because the button pair is split in half and must fit the
    // font; changeEvent sets it again later.
    setMinimumHeight(GetMinHeightF());
}

void TCSpinEdit_F::SetIncrement(double value)
{
    m_increment = value;
}

void TCSpinEdit_F::SetSense(int digits)
{
    m_sense = digits;
}

double TCSpinEdit_F::GetValue_F()
{
    // Reading can rewrite the text and so emit changed: a text of "-" becomes "0" and reads as 0.
    if (text().isEmpty() || text() == QLatin1String("-")) setText(QStringLiteral("0"));
    if (const auto value = values::parseSpinValue(text(), locale())) return *value;
    // Unparsable text is replaced by the formatted lower limit. A text that parses is returned as
    // is, so with limits 5..10 a text of "20" reads as 20.
    setText(values::formatSpinValue(m_minValue, m_sense, locale()));
    return m_minValue;
}

void TCSpinEdit_F::SetValue_F(double value)
{
    const double shown = CheckValue_F(value);
    // If clamping yields NaN or infinity, the text is left alone and changed is not emitted.
    if (!std::isfinite(shown)) return; // nothing sensible to show; keep the text
    setText(values::formatSpinValue(shown, m_sense, locale()));
}

double TCSpinEdit_F::CheckValue_F(double value) const
{
    return values::clampSpinValue(value, m_minValue, m_maxValue);
}

void TCSpinEdit_F::UpClick()
{
    // A read-only edit beeps instead of stepping, and this holds for both the buttons and the
    // arrow keys.
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    // The step starts from the unclamped text and only SetValue_F clamps it. With limits 0..10, an
    // increment of 3 and a text of 9, the sum is 12 and the edit shows 10.
    SetValue_F(GetValue_F() + m_increment);
}

void TCSpinEdit_F::DownClick()
{
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    SetValue_F(GetValue_F() - m_increment);
}

void TCSpinEdit_F::CMExitF()
{
    // With limits 0..10, a text of 12.5 is rewritten as 10, while a text of 7.50 stays exactly as
    // typed.
    const double value = GetValue_F();
    // A value inside the limits keeps the text exactly as typed.
    if (CheckValue_F(value) != value) SetValue_F(value);
}

bool TCSpinEdit_F::acceptsKey(const QKeyEvent* event) const
{
    // Return and Enter are refused, so keyPressEvent beeps and accepts them and the base editor
    // never handles them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return false;
    const QString typed = event->text();
    for (QChar c : typed) {
        if (!values::isSpinEditChar(c, locale())) return false;
        // With the editor disabled, characters that isSpinEditChar allows still pass only when
        // they are below 0x20 and are not backspace.
        if (!m_editorEnabled && (c.unicode() >= 0x20 || c == u'\b')) return false;
    }
    // Deleting and clipboard edits are refused by key or shortcut, whatever text the event
    // carries.
    if (!m_editorEnabled &&
        (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
         event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)))
        return false;
    return true;
}

void TCSpinEdit_F::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys step the value instead of moving the cursor, and accepting the event keeps it
    // from going any further.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        if (event->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        event->accept();
        return;
    }
    if (!acceptsKey(event)) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCSpinEdit_F::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // When focus comes back from a popup such as the context menu, the existing selection is kept.
    if (m_autoSelect && event->reason() != Qt::PopupFocusReason) selectAll();
}

void TCSpinEdit_F::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu or another application taking over is not leaving the control.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        CMExitF();
}

int TCSpinEdit_F::GetMinHeightF() const
{
    const int own = QFontMetrics(font()).height();
    const int system = QFontMetrics(QApplication::font()).height();
    // Integer division applies. An own font height of 16 with a system font height of 14 gives 16
    // + 3 + 4 + 2 = 25.
    return own + std::min(system, own) / 4 + 4 * kBorderHeight + 2;
}

QSize TCSpinEdit_F::minimumSizeHint() const
{
    QSize hint = QLineEdit::minimumSizeHint();
    hint.setHeight(std::max(hint.height(), GetMinHeightF()));
    return hint;
}

void TCSpinEdit_F::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    WMSizeF();
}

void TCSpinEdit_F::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        setMinimumHeight(GetMinHeightF());
        WMSizeF();
    }
}

void TCSpinEdit_F::WMSizeF()
{
    const int minHeight = GetMinHeightF();
    if (height() < minHeight) {
        // Returning here avoids placing the buttons for the old, too small height.
        resize(width(), minHeight); // comes back here with the new size
        return;
    }
    QRect pair;
    if (hasFrame()) {
        // Inside the frame, one pixel clear of its right and bottom edges.
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        // With a width of 100, a frame of 2 and a height of 25, the pair is at x 82, y 2, 15 wide
        // and 20 high.
        pair = QRect(width() - kButtonWidth - frame - 1, frame, kButtonWidth,
                     height() - 2 * frame - 1);
    } else {
        pair = QRect(width() - kButtonWidth, 0, kButtonWidth, height());
    }
    // An odd height gives the extra pixel to the down button: a height of 21 splits into 10 for up
    // and 11 for down.
    const int upHeight = pair.height() / 2;
    m_upButton->setGeometry(pair.x(), pair.y(), pair.width(), upHeight);
    m_downButton->setGeometry(pair.x(), pair.y() + upHeight, pair.width(),
                              pair.height() - upHeight);
    SetEditRectF();
}

void TCSpinEdit_F::SetEditRectF()
{
    // Text stops short of the buttons.
    const QMargins margins(0, 0, kButtonWidth + 2, 0);
    // The margins are written only when they differ, since this runs on every resize.
    if (textMargins() != margins) setTextMargins(margins);
}

} // namespace rz::widgets
