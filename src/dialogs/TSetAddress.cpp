#include "dialogs/TSetAddress.h"

#include "app/DesignFont.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace rz::dialogs
{

TSetAddress::TSetAddress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetAddress"));
    setWindowTitle(QStringLiteral("IPアドレス設定"));
    setFont(app::designFont());
    setFixedSize(270, 193);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 254, 140);
    StaticText1 = new QLabel(QStringLiteral("IPアドレス"), this);
    StaticText1->setGeometry(16, 14, 120, 18);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(16, 34, 238, 76);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 116, 160, 24);
    Add = new QPushButton(QStringLiteral("追加"), this);
    Add->setObjectName(QStringLiteral("Add"));
    Add->setGeometry(184, 116, 70, 24);
    Add->setAutoDefault(false);

    SetupBotton = new QPushButton(QStringLiteral("設定"), this);
    SetupBotton->setObjectName(QStringLiteral("SetupBotton"));
    SetupBotton->setGeometry(48, 157, 80, 26);
    SetupBotton->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(142, 157, 80, 26);
    CancelBtn->setAutoDefault(false);

    PopupMenu_add = new QMenu(this);
    Delete1 = PopupMenu_add->addAction(QStringLiteral("削除"));
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu_add->popup(ListBox1->viewport()->mapToGlobal(pos));
    });
}

} // namespace rz::dialogs
