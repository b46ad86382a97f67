#include "setupfiles/SetupFilesPanel.h"

#include "setupfiles/ContentsFetch.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/SplitterBar.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"
#include "widgets/Resources.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStringListModel>
#include <QTreeWidget>
#include <QUrl>

namespace rz::setupfiles
{

namespace
{
constexpr int splitterWidth = 3;
constexpr int renameEditHeight = 18;

// One image for every state of the item, so the view does not tint it.
QIcon nodeImage(const QString& path)
{
    const QPixmap pixmap(path);
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// The store tree has no expand buttons and no connecting lines, whatever
// the style would draw.
class StoreTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};
} // namespace

SetupFilesPanel::SetupFilesPanel(QStringListModel& files, QWidget* parent) : QWidget(parent)
{
    widgets::initResources();
    setObjectName(QStringLiteral("ListPanel"));
    setAutoFillBackground(true);

    KXList = new StoreTree(this);
    KXList->setObjectName(QStringLiteral("KXList"));
    buildTree();

    KXSplitter = new SplitterBar(this);
    KXSplitter->setObjectName(QStringLiteral("KXSplitter"));
    connect(KXSplitter, &SplitterBar::dragged, this, &SetupFilesPanel::KXSplitterMoved);

    FileList = new QListView(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(&files);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setUniformItemSizes(true);

    SortBut = new QPushButton(QStringLiteral("Sort"), this);
    SortBut->setObjectName(QStringLiteral("SortBut"));
    SortBut->setGeometry(0, 0, 75, buttonRowHeight - 1);
    UpdataBut = new QPushButton(tr("更新"), this);
    UpdataBut->setObjectName(QStringLiteral("UpdataBut"));
    UpdataBut->setGeometry(75, 0, 75, buttonRowHeight - 1);

    renameEdit = new QLineEdit(this);
    renameEdit->setObjectName(QStringLiteral("renameEdit"));
    renameEdit->setAccessibleName(tr("名前の変更"));
    renameEdit->hide();

    buildPopupMenu();
    setKXListWidth(150);

    KXList->installEventFilter(this);
    FileList->installEventFilter(this);
    KXList->viewport()->installEventFilter(this);
    FileList->viewport()->installEventFilter(this);
}

SetupFilesPanel::~SetupFilesPanel()
{
    // The field goes with the panel; its hiding then abandons nothing.
    renameEdit->removeEventFilter(this);
    KXList->removeEventFilter(this);
    FileList->removeEventFilter(this);
    listing_ = nullptr;
    transfer_ = nullptr;
}

void SetupFilesPanel::buildTree()
{
    ImageList1 = {nodeImage(QStringLiteral(":/images/node.png")),
                  nodeImage(QStringLiteral(":/images/node_selected.png"))};

    KXList->setHeaderHidden(true);
    KXList->setColumnCount(1);
    KXList->setRootIsDecorated(false);
    KXList->setIndentation(22);
    KXList->setIconSize(QSize(19, 19));
    KXList->setSelectionMode(QAbstractItemView::SingleSelection);
    KXList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    rootNode = new QTreeWidgetItem(KXList, {QStringLiteral("KX")});
    internalNode = new QTreeWidgetItem(rootNode, {QStringLiteral("Internal")});
    cardNode = new QTreeWidgetItem(rootNode, {QStringLiteral("Card")});
    rootNode->setExpanded(false);
    showNodeImages();
}

void SetupFilesPanel::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PC1 = PopupMenu1->addAction(tr("PCへ保存"));
    Paste1 = PopupMenu1->addAction(tr("貼り付け"));
    Delete1 = PopupMenu1->addAction(tr("削除"));
    Rename1 = PopupMenu1->addAction(tr("名前の変更"));
    Set_Recall = PopupMenu1->addAction(QStringLiteral("Recall"));
    Save2 = PopupMenu1->addMenu(QStringLiteral("Save"));
    OverWrite = Save2->addAction(QStringLiteral("OverWrite"));
    New = Save2->addAction(QStringLiteral("New"));
    Contents1 = PopupMenu1->addAction(tr("内容表示"));

    // Attached or not: the list asks for a menu only while it has one.
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileList, &QWidget::customContextMenuRequested, this,
            &SetupFilesPanel::FileListContextMenu);
}

void SetupFilesPanel::bind(const Parts& parts)
{
    listing_ = &parts.listing;
    transfer_ = &parts.transfer;
    StoreListing& listing = parts.listing;
    SetupFileOps& ops = parts.ops;
    Transfer& transfer = parts.transfer;

    connect(KXList, &QTreeWidget::itemSelectionChanged, this,
            &SetupFilesPanel::KXListSelectionChanged);
    connect(KXList, &QTreeWidget::itemDoubleClicked, &listing, &StoreListing::KXListDblClick);
    connect(&listing, &StoreListing::selectedNodeChanged, this, &SetupFilesPanel::showSelectedNode);

    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SetupFilesPanel::FileListSelectionChanged);
    connect(&listing, &StoreListing::selectedRowChanged, this, &SetupFilesPanel::showSelectedRow);
    connect(&listing, &StoreListing::selectedRowChanged, this, &SetupFilesPanel::showMenuState);
    // A list replaced whole loses the view's selection, not the core's.
    connect(&listing.fileList(), &QAbstractItemModel::modelReset, this,
            &SetupFilesPanel::showSelectedRow);

    connect(SortBut, &QPushButton::clicked, &parts.sorter, &Sorter::SortButClick);
    connect(UpdataBut, &QPushButton::clicked, &listing, &StoreListing::UpdataButClick);

    connect(&listing, &StoreListing::menuStateChanged, this, &SetupFilesPanel::showMenuState);
    connect(PC1, &QAction::triggered, &transfer, &Transfer::PC1Click);
    connect(Paste1, &QAction::triggered, this, &SetupFilesPanel::Paste1Click);
    connect(Delete1, &QAction::triggered, &ops, &SetupFileOps::Delete1Click);
    connect(Rename1, &QAction::triggered, this, &SetupFilesPanel::Rename1Click);
    connect(Set_Recall, &QAction::triggered, &ops, &SetupFileOps::Set_RecallClick);
    connect(OverWrite, &QAction::triggered, &ops, &SetupFileOps::OverWriteClick);
    connect(New, &QAction::triggered, &ops, &SetupFileOps::NewClick);
    connect(Contents1, &QAction::triggered, &parts.contents, &ContentsFetch::ContentsClick);

    connect(renameEdit, &QLineEdit::returnPressed, this, &SetupFilesPanel::renameEditKeyDown);
    connect(&transfer, &Transfer::renameEnded, this, &SetupFilesPanel::renameEnded);
    renameEdit->installEventFilter(this);

    showSelectedNode();
    showSelectedRow();
    showMenuState();
}

QTreeWidgetItem* SetupFilesPanel::itemOf(int node) const
{
    switch (node) {
    case StoreListing::Root:
        return rootNode;
    case StoreListing::Internal:
        return internalNode;
    case StoreListing::Card:
        return cardNode;
    default:
        return nullptr;
    }
}

int SetupFilesPanel::nodeOf(const QTreeWidgetItem* item) const
{
    if (item == rootNode) return StoreListing::Root;
    if (item == internalNode) return StoreListing::Internal;
    if (item == cardNode) return StoreListing::Card;
    return StoreListing::NoNode;
}

// The operator picked a node: the core may refuse, and then the tree goes
// back to the node the core keeps.
void SetupFilesPanel::KXListSelectionChanged()
{
    if (!listing_ || showing_) return;
    const QList<QTreeWidgetItem*> selected = KXList->selectedItems();
    const int node = selected.isEmpty() ? StoreListing::NoNode : nodeOf(selected.first());
    if (node == StoreListing::NoNode || !listing_->selectNode(node)) showSelectedNode();
}

void SetupFilesPanel::showSelectedNode()
{
    if (!listing_) return;
    QTreeWidgetItem* item = itemOf(listing_->selectedNode());
    showing_ = true;
    if (item) {
        // A store chosen by a script shows even while the root is closed.
        if (item->parent()) item->parent()->setExpanded(true);
        KXList->setCurrentItem(item);
    } else {
        KXList->clearSelection();
    }
    showing_ = false;
    showNodeImages();
}

void SetupFilesPanel::showNodeImages()
{
    const int node = listing_ ? listing_->selectedNode() : StoreListing::NoNode;
    for (QTreeWidgetItem* item : {rootNode, internalNode, cardNode})
        item->setIcon(0, ImageList1[nodeOf(item) == node ? 1 : 0]);
}

void SetupFilesPanel::FileListSelectionChanged()
{
    if (!listing_ || showing_) return;
    const QModelIndexList rows = FileList->selectionModel()->selectedRows();
    listing_->setSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
}

void SetupFilesPanel::showSelectedRow()
{
    if (!listing_) return;
    const int row = listing_->selectedRow();
    QItemSelectionModel* selection = FileList->selectionModel();
    showing_ = true;
    if (row < 0)
        selection->clear();
    else
        selection->setCurrentIndex(FileList->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect);
    showing_ = false;
}

// The menu acts on the row under the pointer; away from any row nothing is
// selected, so the items that act on a row are not offered.
void SetupFilesPanel::FileListContextMenu(const QPoint& pos)
{
    if (listing_) listing_->setSelectedRow(FileList->indexAt(pos).row());
    PopupMenu1->popup(FileList->viewport()->mapToGlobal(pos));
}

// The menu key (delivered as a keyboard context-menu event) or Shift+F10:
// the pop-up menu for the selected row, beside it. Refused, like the mouse's
// right click, while a sort or a run has taken the menu away.
void SetupFilesPanel::keyboardMenu()
{
    if (!listing_ || !listing_->popupAttached()) return;
    const QModelIndex current = FileList->model()->index(listing_->selectedRow(), 0);
    const QRect row = FileList->visualRect(current);
    const QPoint at = current.isValid() ? row.bottomLeft() : QPoint(0, 0);
    PopupMenu1->popup(FileList->viewport()->mapToGlobal(at));
}

// A key for a menu item does what the item does, and only when the mouse
// could choose it: the menu attached and the item enabled.
void SetupFilesPanel::triggerFromKey(QAction* item)
{
    if (listing_ && listing_->popupAttached() && item->isEnabled()) item->trigger();
}

bool SetupFilesPanel::pageKeyPressed(QObject* watched, QKeyEvent* key)
{
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (key->key() == Qt::Key_F5 && plain) {
        if (UpdataBut->isEnabled()) UpdataBut->click();
        return true;
    }
    if (watched == KXList && plain &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (listing_) listing_->KXListDblClick();
        return true;
    }
    if (watched != FileList) return false;
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
        keyboardMenu();
        return true;
    }
    if (key->key() == Qt::Key_F2 && plain) {
        triggerFromKey(Rename1);
        return true;
    }
    if (key->key() == Qt::Key_Delete && plain) {
        triggerFromKey(Delete1);
        return true;
    }
    return false;
}

void SetupFilesPanel::showMenuState()
{
    const StoreListing& listing = *listing_;
    const bool row = listing.selectedRow() >= 0;
    OverWrite->setEnabled(row);
    // The older command set has no download by name.
    PC1->setEnabled(row && listing.downloadEnabled());
    Contents1->setEnabled(listing.downloadEnabled());
    // The older command set cannot delete, and so cannot rename or sort.
    for (QAction* deleting : {Delete1, Rename1})
        deleting->setEnabled(row && listing.deleteEnabled());
    SortBut->setEnabled(listing.deleteEnabled());
    Set_Recall->setEnabled(listing.recallEnabled() && row);
    Save2->menuAction()->setEnabled(listing.saveEnabled());
    FileList->setContextMenuPolicy(listing.popupAttached() ? Qt::CustomContextMenu
                                                           : Qt::PreventContextMenu);
}

void SetupFilesPanel::Paste1Click()
{
    if (!listing_) return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasUrls()) return;
    QStringList paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (!paths.isEmpty()) transfer_->uploadFiles(paths);
}

void SetupFilesPanel::Rename1Click()
{
    if (!listing_ || !transfer_->Rename1Click()) return;
    const StoreListing& listing = *listing_;
    const int row = transfer_->renameIndex();
    // Over the entry as the list shows it: one pixel above its top, as wide
    // as the list.
    const QRect entry = FileList->visualRect(FileList->model()->index(row, 0));
    const int top = FileList->viewport()->mapTo(this, entry.topLeft()).y() - 1;
    renameEdit->setGeometry(FileList->x(), top, FileList->width(), renameEditHeight);
    renameEdit->setText(listing.entries().value(row));
    renameEdit->show();
    renameEdit->raise();
    renameEdit->setFocus();
}

void SetupFilesPanel::renameEditKeyDown()
{
    if (listing_) transfer_->renameEntered(renameEdit->text());
}

void SetupFilesPanel::renameEnded()
{
    hidingRename_ = true;
    renameEdit->hide();
    hidingRename_ = false;
}

// Keys of the tree and the list go to the handlers of the mouse's ways.
// A press on either ends a rename before the view takes it. The rename
// field hidden by anything but the core (a mouse press elsewhere): the
// rename is abandoned.
bool SetupFilesPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == KXList->viewport() || watched == FileList->viewport()))
        FormMouseDown();
    if ((watched == KXList || watched == FileList) && event->type() == QEvent::KeyPress &&
        pageKeyPressed(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == FileList && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        keyboardMenu();
        return true;
    }
    if (watched == renameEdit && event->type() == QEvent::Hide && listing_ && !hidingRename_ &&
        renameEdit->isHidden())
        transfer_->renameAbandoned();
    return QWidget::eventFilter(watched, event);
}

void SetupFilesPanel::FormMouseDown()
{
    renameEdit->hide();
}

void SetupFilesPanel::mousePressEvent(QMouseEvent* event)
{
    FormMouseDown();
    QWidget::mousePressEvent(event);
}

void SetupFilesPanel::setKXListWidth(int width)
{
    KXList->resize(qMax(0, width), KXList->height());
    alignControls();
}

void SetupFilesPanel::resizeEvent(QResizeEvent*)
{
    alignControls();
}

// The tree keeps its width along the left edge; the splitter stands one
// pixel to its right; the file list fills the rest below the buttons, which
// stand side by side over its left edge.
void SetupFilesPanel::alignControls()
{
    KXList->setGeometry(0, 0, KXList->width(), height());
    const int splitterLeft = KXList->x() + KXList->width() + 1;
    KXSplitter->setGeometry(splitterLeft, 0, splitterWidth, height());
    const int listLeft = splitterLeft + splitterWidth;
    FileList->setGeometry(listLeft, buttonRowHeight, qMax(0, width() - listLeft),
                          qMax(0, height() - buttonRowHeight));
    SortBut->move(listLeft, SortBut->y());
    UpdataBut->move(listLeft + SortBut->width(), UpdataBut->y());
}

void SetupFilesPanel::KXSplitterMoved(int x)
{
    const int minSize = KXSplitter->minSize();
    const int widest = width() - 1 - splitterWidth - minSize;
    int wanted = x - 1 - KXList->x();
    if (wanted > widest) wanted = widest;
    if (wanted < minSize) wanted = minSize;
    if (wanted == KXList->width()) return;
    setKXListWidth(wanted);
}

} // namespace rz::setupfiles
