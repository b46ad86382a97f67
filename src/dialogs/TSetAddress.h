#pragma once

#include "dialogs/AddressBook.h"
#include "discovery/DefaultRanges.h"

#include <QDialog>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace rz::dialogs
{

class TSearchForm;

// "IPアドレス設定": edits the list of instrument addresses and picks one.
// The decisions are the address book's; the dialog shows it and passes the
// operator's clicks on.
class TSetAddress : public QDialog
{
    Q_OBJECT
public:
    explicit TSetAddress(link::Operator& op, QWidget* parent = nullptr);

    AddressBook& book() { return book_; }
    // The search window, made at the first "検索".
    TSearchForm* searchForm() const { return searchForm_; }
    // Where the search's default ranges come from: the machine's interfaces.
    void setInterfaceSource(std::function<QList<discovery::InterfaceAddress>()> source)
    {
        interfaces_ = std::move(source);
    }

    QFrame* Bevel1;
    QLabel* StaticText1;
    QListWidget* ListBox1;
    // The pop-up menu's "削除" where it is seen: deletes the selected entry.
    QPushButton* DeleteBtn;
    QLineEdit* Edit1;
    QPushButton* Add;
    QPushButton* SearchBtn;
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
    void SearchBtnClick();

    link::Operator& op_;
    AddressBook book_;
    TSearchForm* searchForm_ = nullptr;
    std::function<QList<discovery::InterfaceAddress>()> interfaces_ = discovery::systemInterfaces;
};

} // namespace rz::dialogs
