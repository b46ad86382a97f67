#include "setupfiles/SetupFilesPanel.h"

#include "app/Resources.h"
#include "setupfiles/SplitterBar.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QTreeWidget>

namespace rz::setupfiles
{

namespace
{
constexpr int splitterWidth = 3;
}

SetupFilesPanel::SetupFilesPanel(QStringListModel& files, QWidget* parent) : QWidget(parent)
{
    app::initResources();
    setObjectName(QStringLiteral("ListPanel"));
    setAutoFillBackground(true);

    KXList = new QTreeWidget(this);
    KXList->setObjectName(QStringLiteral("KXList"));
    buildTree();

    KXSplitter = new SplitterBar(this);
    KXSplitter->setObjectName(QStringLiteral("KXSplitter"));
    connect(KXSplitter, &SplitterBar::dragged, this, &SetupFilesPanel::splitterDragged);

    FileList = new QListView(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setModel(&files);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setUniformItemSizes(true);

    SortBut = new QPushButton(QStringLiteral("Sort"), this);
    SortBut->setObjectName(QStringLiteral("SortBut"));
    SortBut->setGeometry(0, 0, 75, buttonRowHeight - 1);
    UpdataBut = new QPushButton(QStringLiteral("更新"), this);
    UpdataBut->setObjectName(QStringLiteral("UpdataBut"));
    UpdataBut->setGeometry(75, 0, 75, buttonRowHeight - 1);

    renameEdit = new QLineEdit(this);
    renameEdit->setObjectName(QStringLiteral("renameEdit"));
    renameEdit->hide();

    buildPopupMenu();
    setKXListWidth(150);
}

void SetupFilesPanel::buildTree()
{
    QIcon nodeIcon;
    nodeIcon.addPixmap(QPixmap(QStringLiteral(":/images/node.png")), QIcon::Normal);
    nodeIcon.addPixmap(QPixmap(QStringLiteral(":/images/node_selected.png")), QIcon::Selected);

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
    for (QTreeWidgetItem* node : {rootNode, internalNode, cardNode})
        node->setIcon(0, nodeIcon);
    rootNode->setExpanded(false);
}

void SetupFilesPanel::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PC1 = PopupMenu1->addAction(QStringLiteral("PCへ保存"));
    Paste1 = PopupMenu1->addAction(QStringLiteral("貼り付け"));
    Delete1 = PopupMenu1->addAction(QStringLiteral("削除"));
    Rename1 = PopupMenu1->addAction(QStringLiteral("名前の変更"));
    Set_Recall = PopupMenu1->addAction(QStringLiteral("Recall"));
    Save2 = PopupMenu1->addMenu(QStringLiteral("Save"));
    OverWrite = Save2->addAction(QStringLiteral("OverWrite"));
    New = Save2->addAction(QStringLiteral("New"));

    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(FileList->viewport()->mapToGlobal(pos));
    });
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
// pixel to its right; the file list fills the rest below the buttons.
void SetupFilesPanel::alignControls()
{
    KXList->setGeometry(0, 0, KXList->width(), height());
    const int splitterLeft = KXList->x() + KXList->width() + 1;
    KXSplitter->setGeometry(splitterLeft, 0, splitterWidth, height());
    const int listLeft = splitterLeft + splitterWidth;
    FileList->setGeometry(listLeft, buttonRowHeight, qMax(0, width() - listLeft),
                          qMax(0, height() - buttonRowHeight));
}

void SetupFilesPanel::splitterDragged(int x)
{
    const int minSize = KXSplitter->minSize();
    const int widest = width() - 1 - splitterWidth - minSize;
    int wanted = x - 1 - KXList->x();
    if (wanted > widest) wanted = widest;
    if (wanted < minSize) wanted = minSize;
    if (wanted == KXList->width()) return;
    setKXListWidth(wanted);
    emit KXSplitterMoved();
}

} // namespace rz::setupfiles
