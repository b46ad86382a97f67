#pragma once

#include <QIcon>
#include <QWidget>

#include <array>

class QAction;
class QKeyEvent;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStringListModel;
class QTreeWidget;
class QTreeWidgetItem;

namespace rz::setupfiles
{

class ContentsFetch;
class SetupFileOps;
class Sorter;
class StoreListing;
class Transfer;

class SplitterBar;

// The page of setup files: the store tree on the left, a splitter, the file
// list of the selected store on the right with its buttons above it, and
// the list's pop-up menu. It shows the core's store, file selection and menu
// state and hands every event to the core, which decides.
class SetupFilesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SetupFilesPanel(QStringListModel& files, QWidget* parent = nullptr);
    ~SetupFilesPanel() override;

    // The core objects the page shows and forwards to.
    struct Parts {
        StoreListing& listing;
        SetupFileOps& ops;
        Transfer& transfer;
        Sorter& sorter;
        ContentsFetch& contents;
    };
    // Shows the core's state from now on and forwards the page's events.
    void bind(const Parts& parts);

    QTreeWidget* KXList;
    QTreeWidgetItem* rootNode;     // "KX"
    QTreeWidgetItem* internalNode; // "Internal"
    QTreeWidgetItem* cardNode;     // "Card"
    SplitterBar* KXSplitter;
    QListView* FileList;
    QPushButton* SortBut;
    QPushButton* UpdataBut;
    QLineEdit* renameEdit;

    QMenu* PopupMenu1;
    QAction* PC1;
    QAction* Paste1;
    QAction* Delete1;
    QAction* Rename1;
    QAction* Contents1;
    QAction* Set_Recall;
    QMenu* Save2;
    QAction* OverWrite;
    QAction* New;

    // Height of the row of buttons above the file list.
    static constexpr int buttonRowHeight = 26;

    // Width of the store tree; the splitter and the file list follow it.
    void setKXListWidth(int width);

    // The tree's item for a node of the store listing, and back.
    QTreeWidgetItem* itemOf(int node) const;
    int nodeOf(const QTreeWidgetItem* item) const;

    // "貼り付け": the clipboard's local files, in order, are uploaded.
    void Paste1Click();
    // "名前の変更": the edit field goes over the entry when the core starts.
    void Rename1Click();
    // Enter in the rename field.
    void renameEditKeyDown();
    // A mouse press anywhere on the page or around it (the main window
    // forwards its own) ends a rename unapplied.
    void FormMouseDown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree();
    void buildPopupMenu();
    // The tree, the splitter, the file list and the buttons above it.
    void alignControls();
    // The splitter dragged to x: the tree takes the width, within bounds.
    void KXSplitterMoved(int x);
    void KXListSelectionChanged();
    void FileListSelectionChanged();
    void showSelectedNode();
    void showNodeImages();
    void showSelectedRow();
    void showMenuState();
    void FileListContextMenu(const QPoint& pos);
    // The keyboard's ways to the same handlers as the mouse's.
    bool pageKeyPressed(QObject* watched, QKeyEvent* key);
    void keyboardMenu();
    void triggerFromKey(QAction* item);
    void renameEnded();

    StoreListing* listing_ = nullptr;
    Transfer* transfer_ = nullptr;
    // Image 0: a node not selected; image 1: the selected node.
    std::array<QIcon, 2> ImageList1;
    // Set while the page shows the core's state, so that the views' own
    // signals are not taken for the operator's choices.
    bool showing_ = false;
    // Set while the core itself ends a rename by hiding the field.
    bool hidingRename_ = false;
};

} // namespace rz::setupfiles
