#pragma once

#include "discovery/InstrumentSearch.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace rz::dialogs
{

class AddressBook;

// "計測器の検索": the ranges to search, a progress bar, the instruments as
// they are found; "追加" (or a double-click) puts the chosen address into
// the address dialog's list. The search and its list are the core's.
class TSearchForm : public QDialog
{
    Q_OBJECT
public:
    TSearchForm(AddressBook& book, link::Operator& op, QWidget* parent = nullptr);

    discovery::InstrumentSearch& search() { return search_; }

    QLabel* RangeLabel;
    QLineEdit* RangeEdit;
    QPushButton* StartBtn;
    QProgressBar* ProgressBar;
    QTableView* FoundView;
    QLabel* StatusLabel;
    QPushButton* AddBtn;
    QPushButton* CancelBtn;
    QPushButton* CloseBtn;

    // Escape and the close box: the search stops with the window.
    void reject() override;

private:
    void AddBtnClick();
    void showRunning(bool running);
    int selectedRow() const;

    AddressBook& book_;
    discovery::InstrumentSearch search_;
};

} // namespace rz::dialogs
