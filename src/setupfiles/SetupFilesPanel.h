#pragma once

#include <QWidget>

class QAction;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStringListModel;
class QTreeWidget;
class QTreeWidgetItem;

namespace rz::setupfiles
{

class SplitterBar;

// The page of setup files: the store tree on the left, a splitter, the file
// list of the selected store on the right with its buttons above it, and
// the list's pop-up menu.
class SetupFilesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SetupFilesPanel(QStringListModel& files, QWidget* parent = nullptr);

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
    QAction* Set_Recall;
    QMenu* Save2;
    QAction* OverWrite;
    QAction* New;

    // Height of the row of buttons above the file list.
    static constexpr int buttonRowHeight = 26;

    // Width of the store tree; the splitter and the file list follow it.
    void setKXListWidth(int width);

signals:
    // The splitter was dragged and the controls placed anew.
    void KXSplitterMoved();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTree();
    void buildPopupMenu();
    void alignControls();
    void splitterDragged(int x);
};

} // namespace rz::setupfiles
