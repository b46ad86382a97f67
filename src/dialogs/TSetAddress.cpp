/*
 * Builds the address dialog with fixed geometry and only mirrors the AddressBook it owns. The
 * book's signals refill the list widget, its selection and the edit box, while the widgets'
 * signals and clicks are passed to the book's handlers. The confirm button records the choice in
 * the book before accepting; every other close goes through reject, which cancels. The search
 * window is made on first use, shares the same book, and opens with ranges prepared from the
 * interface source and the current address.
 */
#include "dialogs/TSetAddress.h"

#include "dialogs/TSearchForm.h"
#include "widgets/CentreOnScreen.h"
#include "widgets/DesignFont.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace rz::dialogs
{

TSetAddress::TSetAddress(link::Operator& op, QWidget* parent) : QDialog(parent), op_(op), book_(op)
{
    setObjectName(QStringLiteral("SetAddress"));
    setWindowTitle(tr("IPアドレス設定"));
    setFont(widgets::designFont());
    setFixedSize(270, 193);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 254, 140);
    StaticText1 = new QLabel(tr("IPアドレス"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(16, 14, 120, 18);
    SearchBtn = new QPushButton(tr("検索"), this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->setGeometry(184, 11, 70, 21);
    // Only the confirm button is default, so Enter in the edit box confirms rather than searching,
    // adding or deleting.
    SearchBtn->setAutoDefault(false);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(16, 34, 160, 76);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    DeleteBtn = new QPushButton(tr("削除"), this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    DeleteBtn->setGeometry(184, 86, 70, 24);
    DeleteBtn->setAutoDefault(false);
    // Enabled only while an entry is selected; showSelection and ListBox1Selected keep it so.
    DeleteBtn->setEnabled(false);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(tr("IPアドレス"));
    Edit1->setGeometry(16, 116, 160, 24);
    Add = new QPushButton(tr("追加"), this);
    Add->setObjectName(QStringLiteral("Add"));
    Add->setGeometry(184, 116, 70, 24);
    Add->setAutoDefault(false);

    SetupBotton = new QPushButton(tr("設定"), this);
    SetupBotton->setObjectName(QStringLiteral("SetupBotton"));
    SetupBotton->setGeometry(48, 157, 80, 26);
    SetupBotton->setDefault(true);
    CancelBtn = new QPushButton(tr("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(142, 157, 80, 26);
    CancelBtn->setAutoDefault(false);

    PopupMenu_add = new QMenu(this);
    PopupMenu_add->setObjectName(QStringLiteral("PopupMenu_add"));
    Delete1 = PopupMenu_add->addAction(tr("削除"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The request gives viewport coordinates, so the menu is placed by mapping from the
        // viewport, not from the list widget.
        PopupMenu_add->popup(ListBox1->viewport()->mapToGlobal(pos));
    });

    connect(&book_, &AddressBook::entriesChanged, this, &TSetAddress::showEntries);
    connect(&book_, &AddressBook::selectedRowChanged, this, &TSetAddress::showSelection);
    connect(&book_, &AddressBook::newAddressChanged, Edit1, [this](const QString& text) {
        // Set only when different, so the book's echo of the operator's own typing does not reset
        // the cursor; setNewAddress ignores equal text, which ends the loop.
        if (Edit1->text() != text) Edit1->setText(text);
    });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TSetAddress::ListBox1Selected);
    connect(Edit1, &QLineEdit::textChanged, &book_, &AddressBook::setNewAddress);
    connect(Add, &QPushButton::clicked, &book_, &AddressBook::AddClick);
    connect(Delete1, &QAction::triggered, &book_, &AddressBook::Delete1Click);
    connect(DeleteBtn, &QPushButton::clicked, &book_, &AddressBook::Delete1Click);
    connect(SetupBotton, &QPushButton::clicked, this, [this] {
        // The choice is recorded before accept, so SetClick finds it once showModal returns.
        book_.SetupBottonClick();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &TSetAddress::reject);
    connect(SearchBtn, &QPushButton::clicked, this, &TSetAddress::SearchBtnClick);
}

// The search window opens with the default ranges, to be edited before the
// search starts; it stays modal to this dialog.
void TSetAddress::SearchBtnClick()
{
    // Made once and parented to this dialog, so later searches reuse the same window and its found
    // list.
    if (!searchForm_) searchForm_ = new TSearchForm(book_, op_, this);
    discovery::InstrumentSearch& search = searchForm_->search();
    // The connected instrument and the ranges are set before the window opens; open() makes it
    // modal to this dialog and returns at once.
    search.setConnected(book_.connectedInstrument());
    search.prepare(interfaces_(), book_.currentAddress());
    searchForm_->open();
}

void TSetAddress::reject()
{
    // A search window still open is closed, and its search stopped, together with this one.
    if (searchForm_) searchForm_->reject();
    book_.CancelBtnClick();
    QDialog::reject();
}

void TSetAddress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred each time it is shown, after the base class has shown it.
    widgets::centreOnScreen(*this);
}

void TSetAddress::showEntries()
{
    // Blocked so that clearing and refilling do not emit itemSelectionChanged, which would push
    // noRow into the book and lose its selection.
    const QSignalBlocker blocker(ListBox1);
    ListBox1->clear();
    ListBox1->addItems(book_.entries());
    showSelection(book_.selectedRow());
}

void TSetAddress::showSelection(int row)
{
    const QSignalBlocker blocker(ListBox1);
    if (row == AddressBook::noRow) {
        ListBox1->clearSelection();
        // Clearing the current row as well removes the focus frame, which would otherwise stay on
        // an old entry.
        ListBox1->setCurrentRow(-1);
    } else {
        ListBox1->setCurrentRow(row);
    }
    DeleteBtn->setEnabled(row != AddressBook::noRow);
}

// Only a selected entry counts; the focus frame alone picks nothing.
void TSetAddress::ListBox1Selected()
{
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    // For example, clicking the third entry gives row 2, and a click that deselects gives noRow.
    book_.setSelectedRow(selected.isEmpty() ? AddressBook::noRow : ListBox1->row(selected.first()));
    DeleteBtn->setEnabled(!selected.isEmpty());
}

} // namespace rz::dialogs
