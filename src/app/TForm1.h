#pragma once

#include "app/MainMenus.h"
#include "core/Core.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace rz::capture
{
class CapturePanel;
class TImageForm;
class ViewerList;
} // namespace rz::capture
namespace rz::dialogs
{
class TSetAddress;
class TVersionBox;
} // namespace rz::dialogs
namespace rz::panel
{
class TSetupView;
}
namespace rz::setupfiles
{
class SetupFilesPanel;
}

namespace rz::widgets
{
class ComboTextBinding;
class DropDownCombo;
} // namespace rz::widgets

namespace rz::app
{

class BackupBinding;
class HeaderLabels;
class HelpViewer;
class TTrafficLog;
class WidgetOperator;

// Where the main window keeps its files and who answers its questions.
struct FormOptions {
    QString programFolder;        // empty: the executable's folder
    QString settingsPath;         // empty: the executable's path with ".INI"
    link::Operator* op = nullptr; // empty: real dialogs over the window
};

// The main window: tool bar, identification and status labels, the two
// pages, menus (MainMenus: the items by their designed names) and status bar. It owns the core,
// shows its state and hands it every event; the decisions are the core's.
class TForm1 : public QMainWindow, public MainMenus
{
    Q_OBJECT
public:
    using Options = FormOptions;

    // Size of the area below the menu bar, status bar included.
    static constexpr int designWidth = 609;
    static constexpr int designHeight = 572;

    explicit TForm1(const Options& options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    core::Core& core() { return *core_; }
    // Null when the window was given an operator of its own.
    WidgetOperator* widgetOperator() { return ownOperator_.get(); }
    void setVersionBox(dialogs::TVersionBox* box) { versionBox_ = box; }
    void setAddressDialog(dialogs::TSetAddress* dialog) { addressDialog_ = dialog; }
    // The capture viewer: shows every captured picture; one of the viewers.
    void setImageForm(capture::TImageForm* form);
    // The window that shows the contents of setup files: fetched with
    // "内容表示", or opened from the PC with "開く".
    void setSetupView(panel::TSetupView* view);
    // The viewers the File menu saves and closes.
    capture::ViewerList& viewers() { return *viewers_; }

    // The help window; null until help was first shown.
    HelpViewer* helpViewer() const { return helpViewer_.get(); }
    // The traffic log window; null until first opened.
    TTrafficLog* trafficLog() const { return trafficLog_.get(); }

    // ファイル → バックアップ… and 復元….
    BackupBinding* backups() const { return backups_; }

    // The labels above the pages.
    HeaderLabels* header() const { return header_; }
    // The area the layout rules measure: between menu bar and status bar.
    QWidget* client() const { return client_; }

    QToolBar* ToolBar1;
    widgets::DropDownCombo* Address;
    QToolButton* ConnectBtn;
    widgets::DropDownCombo* AutoFile;
    QToolButton* AutoButton;
    QToolButton* ToolStop;

    QWidget* KXPanel;
    QLabel* Model;
    QLabel* serialNo;
    QLabel* Version;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* ConnectStatus;
    // The address the link is open to; empty while not connected.
    QLabel* ConnectAddress;
    QLabel* Status;

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "SETUPファイル"
    QWidget* TabSheet2; // "Display取得"
    setupfiles::SetupFilesPanel* ListPanel;
    capture::CapturePanel* DispPanel;

    QStatusBar* StatusBar1;
    // Shown while work that takes seconds goes on: a sort, an upload
    // queue, a capture series, a slow picture.
    QProgressBar* ProgressBar1;

    void FormCreate();
    void FormResize();
    bool PageControl1Changing() const;
    void PageControl1Change();
    // Any mouse press on the window and its panels ends a rename unapplied
    // (the setup-file page hears its own presses).
    void FormMouseDown();
    void Help2Click();
    void File1Click();
    void FileOpenClick();
    void FileSaveClick();
    void Close1Click();
    void About1Click();
    void SetClick();
    void AddressDropDown();
    void TrafficLog1Click();
    // The language chosen is kept in the settings file for the next start.
    void LanguageClick(const QString& language);

    // A drop at this point of the window (window coordinates) lands on the
    // file list: strictly inside its rectangle, with nothing over it.
    bool dropLandsOnFileList(const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildToolBar();
    void buildLabels();
    void buildPages();
    void bindCore();
    void watchMousePresses();
    void pageChanged(int index);
    bool wouldChangePage(const QObject* watched, QEvent* event) const;
    void showProgress();

    std::unique_ptr<WidgetOperator> ownOperator_;
    std::unique_ptr<core::Core> core_;
    std::unique_ptr<capture::ViewerList> viewers_;
    std::unique_ptr<HelpViewer> helpViewer_;
    std::unique_ptr<TTrafficLog> trafficLog_;
    QWidget* client_ = nullptr;
    HeaderLabels* header_ = nullptr;
    BackupBinding* backups_ = nullptr;
    widgets::ComboTextBinding* addressBinding_ = nullptr;
    widgets::ComboTextBinding* autoFileBinding_ = nullptr;
    dialogs::TVersionBox* versionBox_ = nullptr;
    dialogs::TSetAddress* addressDialog_ = nullptr;
    panel::TSetupView* setupView_ = nullptr;
    int shownPage_ = 1;
    bool closedDown_ = false;
    bool destroying_ = false;
};

} // namespace rz::app
