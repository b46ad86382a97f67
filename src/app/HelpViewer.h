#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace rz::app
{

// The help file shown as it is: a window of its own, read only. Esc closes
// it; Ctrl+F opens a find box that finds the text typed, Enter the next.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the text and brings the window to the front.
    void showText(const QString& text);

    // Finds the next place of `text` after the cursor, from the top again
    // at the end. False when the file does not hold it.
    bool findNext(const QString& text);

    QPlainTextEdit* HelpText;
    QLineEdit* FindEdit;
};

} // namespace rz::app
