#pragma once

#include <QDialog>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace rz::dialogs
{

// "IPアドレス設定": edits the list of instrument addresses and picks one.
class TSetAddress : public QDialog
{
    Q_OBJECT
public:
    explicit TSetAddress(QWidget* parent = nullptr);

    QFrame* Bevel1;
    QLabel* StaticText1;
    QListWidget* ListBox1;
    QLineEdit* Edit1;
    QPushButton* Add;
    QPushButton* SetupBotton;
    QPushButton* CancelBtn;
    QMenu* PopupMenu_add;
    QAction* Delete1;
};

} // namespace rz::dialogs
