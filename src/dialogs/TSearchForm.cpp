/*
 * Builds the search window around an InstrumentSearch it owns. The range edit feeds the search's
 * text, and the search's signals drive the progress bar, the status label and which buttons are
 * enabled. The results table shows the search's own model. Adding a row hands its address to the
 * shared AddressBook, so the entry appears in the address dialog's list at once. Closing by any
 * route cancels a search still running.
 */
#include "dialogs/TSearchForm.h"

#include "dialogs/AddressBook.h"
#include "widgets/DesignFont.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace rz::dialogs
{

TSearchForm::TSearchForm(AddressBook& book, link::Operator& op, QWidget* parent)
    : QDialog(parent), book_(book), search_(op)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(tr("計測器の検索"));
    setFont(widgets::designFont());
    resize(460, 320);

    RangeLabel = new QLabel(tr("検索範囲"), this);
    RangeLabel->setObjectName(QStringLiteral("RangeLabel"));
    RangeEdit = new QLineEdit(this);
    RangeEdit->setObjectName(QStringLiteral("RangeEdit"));
    RangeEdit->setToolTip(tr("A.B.C.D/NN または A.B.C.D-E.F.G.H、空白で区切る"));
    RangeLabel->setBuddy(RangeEdit);
    StartBtn = new QPushButton(tr("開始"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StartBtn->setDefault(true);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // A range of 0 to 1 shows an empty bar; a 0 to 0 range would make QProgressBar show a busy
    // indicator.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    FoundView = new QTableView(this);
    FoundView->setObjectName(QStringLiteral("FoundView"));
    FoundView->setModel(&search_.found());
    FoundView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FoundView->setSelectionMode(QAbstractItemView::SingleSelection);
    FoundView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FoundView->verticalHeader()->hide();
    FoundView->horizontalHeader()->setStretchLastSection(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    AddBtn = new QPushButton(tr("追加"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    // Only StartBtn takes Enter; the other buttons are kept from becoming the default when they
    // get focus.
    AddBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(tr("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    CloseBtn = new QPushButton(tr("閉じる"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(RangeLabel);
    top->addWidget(RangeEdit, 1);
    top->addWidget(StartBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StatusLabel, 1);
    buttons->addWidget(AddBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ProgressBar);
    layout->addWidget(FoundView, 1);
    layout->addLayout(buttons);

    // textEdited fires only for the operator's typing, so text the search sets below is not sent
    // back to it.
    connect(RangeEdit, &QLineEdit::textEdited, &search_,
            &discovery::InstrumentSearch::setRangesText);
    connect(&search_, &discovery::InstrumentSearch::rangesTextChanged, RangeEdit,
            [this](const QString& text) {
                // Skipped when equal, so the cursor does not jump while the operator types.
                if (RangeEdit->text() != text) RangeEdit->setText(text);
            });
    connect(&search_, &discovery::InstrumentSearch::progressChanged, this,
            [this](int decided, int total) {
                // Kept to at least 1 so that an empty search, with total 0, does not turn the bar
                // into a busy indicator; for example, 5 of 20 decided shows a quarter.
                ProgressBar->setRange(0, qMax(1, total));
                ProgressBar->setValue(decided);
            });
    connect(&search_, &discovery::InstrumentSearch::statusChanged, StatusLabel, &QLabel::setText);
    connect(&search_, &discovery::InstrumentSearch::runningChanged, this,
            &TSearchForm::showRunning);
    connect(StartBtn, &QPushButton::clicked, &search_, &discovery::InstrumentSearch::StartClick);
    connect(CancelBtn, &QPushButton::clicked, &search_, &discovery::InstrumentSearch::CancelClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TSearchForm::reject);
    connect(AddBtn, &QPushButton::clicked, this, &TSearchForm::AddBtnClick);
    connect(FoundView, &QAbstractItemView::doubleClicked, this, &TSearchForm::AddBtnClick);
    // Adding needs a selected row; a reset of the results disables the button as well.
    connect(FoundView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { AddBtn->setEnabled(selectedRow() >= 0); });
    connect(&search_.found(), &QAbstractItemModel::modelReset, this,
            [this] { AddBtn->setEnabled(false); });
    // Starts in the idle state: range editable, start on, cancel off.
    showRunning(false);
}

void TSearchForm::reject()
{
    // The search is cancelled before the window closes, so none keeps running behind it.
    search_.CancelClick();
    QDialog::reject();
}

void TSearchForm::AddBtnClick()
{
    // The double-click and the button share this path; with no selection, the row passed is -1.
    book_.addFound(search_.found().addressAt(selectedRow()));
}

void TSearchForm::showRunning(bool running)
{
    RangeEdit->setReadOnly(running);
    StartBtn->setEnabled(!running);
    CancelBtn->setEnabled(running);
    AddBtn->setEnabled(selectedRow() >= 0);
}

int TSearchForm::selectedRow() const
{
    const QModelIndexList rows = FoundView->selectionModel()->selectedRows();
    // Single selection allows at most one row, so the first is the one picked; -1 means none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace rz::dialogs
