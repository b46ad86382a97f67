/*
 * Builds a window of its own holding a read-only, unwrapped, fixed-width text view with a find box
 * hidden below it, and searches that text. Ctrl+F shows and focuses the box. Each edit restarts
 * the search at the start of the current selection, and Enter moves on past it; both go through
 * findNext, which wraps to the top once. showText replaces the whole text and brings the window
 * forward.
 */
#include "app/HelpViewer.h"

#include "widgets/DesignFont.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace rz::app
{

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(tr("REZarudo ヘルプ"));
    setFont(widgets::designFont());
    // Closing the main window ends the program, help or no help.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(680, 600);

    HelpText = new QPlainTextEdit(this);
    HelpText->setObjectName(QStringLiteral("HelpText"));
    HelpText->setAccessibleName(tr("ヘルプ"));
    HelpText->setReadOnly(true);
    HelpText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The file lines up its examples and tables in columns.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    HelpText->setFont(fixed);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(tr("検索 (Enter で次へ)"));
    FindEdit->setAccessibleName(tr("検索"));
    FindEdit->setClearButtonEnabled(true);
    FindEdit->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(HelpText);
    layout->addWidget(FindEdit);

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        FindEdit->show();
        FindEdit->setFocus();
        FindEdit->selectAll();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Typing finds from where the text was found last; Enter goes on.
    connect(FindEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        QTextCursor c = HelpText->textCursor();
        // QPlainTextEdit::find starts after a selection, so collapsing it to its start lets the
        // longer text match the same place: "ab" found at 40, then typed on to "abc", finds "abc"
        // at 40 again rather than further on.
        c.setPosition(c.selectionStart());
        HelpText->setTextCursor(c);
        findNext(text);
    });
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] { findNext(FindEdit->text()); });
}

bool HelpViewer::findNext(const QString& text)
{
    // Empty text finds nothing and leaves the cursor where it is.
    if (text.isEmpty()) return false;
    if (HelpText->find(text)) return true;
    // Kept so that a search that fails even from the top leaves the last match selected rather
    // than the cursor at the top.
    const QTextCursor kept = HelpText->textCursor();
    HelpText->moveCursor(QTextCursor::Start);
    // The second pass also finds the current selection when it is the only place, so a lone match
    // still gives true.
    if (HelpText->find(text)) return true;
    HelpText->setTextCursor(kept);
    return false;
}

void HelpViewer::showText(const QString& text)
{
    HelpText->setPlainText(text);
    show();
    raise();
    activateWindow();
}

} // namespace rz::app
