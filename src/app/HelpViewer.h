#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace rz::app
{

// The help file shown as it is: a window of its own, read only.
class HelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the text and brings the window to the front.
    void showText(const QString& text);

    QPlainTextEdit* HelpText;
};

} // namespace rz::app
