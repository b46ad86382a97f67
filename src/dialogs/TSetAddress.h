#pragma once

#include "dialogs/AddressBook.h"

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
// The decisions are the address book's; the dialog shows it and passes the
// operator's clicks on.
class TSetAddress : public QDialog
{
    Q_OBJECT
public:
    explicit TSetAddress(link::Operator& op, QWidget* parent = nullptr);

    AddressBook& book() { return book_; }

    QFrame* Bevel1;
    QLabel* StaticText1;
    QListWidget* ListBox1;
    QLineEdit* Edit1;
    QPushButton* Add;
    QPushButton* SetupBotton;
    QPushButton* CancelBtn;
    QMenu* PopupMenu_add;
    QAction* Delete1;

    // Escape, "キャンセル" and the close box all end here.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showEntries();
    void showSelection(int row);
    void ListBox1Selected();

    AddressBook book_;
};

} // namespace rz::dialogs
