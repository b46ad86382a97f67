#include "app/MainToolBar.h"

#include "widgets/DropDownCombo.h"

#include <QLineEdit>
#include <QToolButton>

namespace rz::app
{

MainToolBar::MainToolBar(QWidget* client, int width) : QToolBar(client)
{
    setObjectName(QStringLiteral("ToolBar1"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setGeometry(0, 0, width, barHeight);

    Address = editableCombo(QStringLiteral("Address"), 140);
    Address->setAccessibleName(tr("アドレス"));
    ConnectBtn = toolButton(QStringLiteral("ConnectBtn"), QStringLiteral(":/images/connect.png"),
                            tr("接続"));
    addSeparator();
    AutoFile = editableCombo(QStringLiteral("AutoFile"), 180);
    AutoFile->setAccessibleName(tr("自動実行ファイル"));
    AutoButton = toolButton(QStringLiteral("AutoButton"), QStringLiteral(":/images/autorun.png"),
                            tr("実行"));
    ToolStop =
        toolButton(QStringLiteral("ToolStop"), QStringLiteral(":/images/stop.png"), tr("停止"));
}

// Items join the lists only by the rules of the lists' owners, never because
// Enter was pressed; typed text stays exactly as typed.
widgets::DropDownCombo* MainToolBar::editableCombo(const QString& name, int width)
{
    auto* box = new widgets::DropDownCombo(this);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setFixedWidth(width);
    // Files dropped here are the window's business, not text to insert.
    box->lineEdit()->setAcceptDrops(false);
    addWidget(box);
    return box;
}

// An image-only button says what it does to a pointer resting on it and to
// assistive tools.
QToolButton* MainToolBar::toolButton(const QString& name, const QString& image, const QString& what)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(QIcon(image));
    b->setToolTip(what);
    b->setAccessibleName(what);
    b->setAutoRaise(true);
    addWidget(b);
    return b;
}

} // namespace rz::app
