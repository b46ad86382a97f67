#include "app/HelpViewer.h"

#include "widgets/DesignFont.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(HelpText);
}

void HelpViewer::showText(const QString& text)
{
    HelpText->setPlainText(text);
    show();
    raise();
    activateWindow();
}

} // namespace rz::app
