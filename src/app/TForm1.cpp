/*
 * The main window. It builds the menus, the tool bar, the header labels and a two-page area inside
 * a client widget, owns the core and the viewer list, and binds their signals to the widgets. The
 * constructor's order matters: the operator, the core built on it, the viewers on the session's
 * operator; then the widgets at design size, FormCreate sizing the panels, the saved geometry, and
 * last the bindings. An event filter sends client resizes to FormResize and mouse presses to
 * FormMouseDown, and refuses input that would change the page while the core forbids it. Dropped
 * local files reach the core only when they land on the setup file list.
 */
#include "app/TForm1.h"

#include "app/BackupBinding.h"
#include "app/HeaderLabels.h"
#include "app/HelpViewer.h"
#include "app/MainToolBar.h"
#include "app/Translation.h"
#include "app/TTrafficLog.h"
#include "app/WidgetOperator.h"
#include "capture/CapturePanel.h"
#include "capture/PngFromBitmap.h"
#include "capture/TImageForm.h"
#include "capture/ViewerList.h"
#include "dialogs/TSetAddress.h"
#include "dialogs/TVersionBox.h"
#include "panel/TSetupView.h"
#include "setupfiles/SetupFilesPanel.h"
#include "setupfiles/SplitterBar.h"
#include "widgets/ComboTextBinding.h"
#include "widgets/DesignFont.h"
#include "widgets/DropDownCombo.h"
#include "widgets/Resources.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace rz::app
{

namespace
{

// FormResize's 16 is twice this margin, so the panel keeps the same gap on both sides that
// FormCreate gives it.
constexpr int kxPanelLeft = 8;
constexpr int kxPanelTop = 31;
// The tab widget's top inside KXPanel; both panels are placed just below its tab bar.
constexpr int pageControlTop = 60;
// The capture panel's directory list is kept this much shorter than the panel, never below zero
// height.
constexpr int directoryListMargin = 150;

// The local files of a drag, in the order given.
QStringList localFiles(const QMimeData* mime)
{
    QStringList paths;
    // A drag with no data or no URLs gives an empty list and is refused.
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

} // namespace

// The core uses *ownOperator_ only when no operator is passed in, so the window makes one only in
// that case.
TForm1::TForm1(const Options& options, QWidget* parent)
    : QMainWindow(parent),
      ownOperator_(options.op ? nullptr : std::make_unique<WidgetOperator>(this)),
      core_(std::make_unique<core::Core>(options.op ? *options.op : *ownOperator_)),
      viewers_(std::make_unique<capture::ViewerList>(core_->session().op()))
{
    // Called before buildToolBar, whose buttons take their icons from :/images paths.
    widgets::initResources();
    // Applied before loadSettings below reads the settings.
    if (!options.programFolder.isEmpty()) core_->setProgramFolder(options.programFolder);
    if (!options.settingsPath.isEmpty()) core_->setSettingsPath(options.settingsPath);
    // Only the operator this window made is given the core's dialog folders.
    if (ownOperator_) ownOperator_->setDialogFolders(&core_->dialogFolders());

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(HeaderLabels::title));
    setFont(widgets::designFont());

    buildMenus(menuBar(), this);
    client_ = new QWidget(this);
    setCentralWidget(client_);
    buildToolBar();
    // Placed below the tool bar, which is 29 high.
    KXPanel = new QWidget(client_);
    KXPanel->setObjectName(QStringLiteral("KXPanel"));
    KXPanel->move(kxPanelLeft, kxPanelTop);
    buildLabels();
    buildPages();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(160);
    ProgressBar1->setMaximumHeight(14);
    StatusBar1->addPermanentWidget(ProgressBar1);
    ProgressBar1->hide();

    // The menu bar's height is known only once laid out (a native one has none).
    resize(designWidth, menuBar()->sizeHint().height() + designHeight);
    layout()->activate();
    // Once laid out, the client and the status bar should fill designHeight; a difference is added
    // once. With a client of 470 and a status bar of 22 against 500, the window grows by 8.
    const int shortBy = designHeight - client_->height() - StatusBar1->height();
    if (shortBy != 0) {
        resize(width(), height() + shortBy);
        layout()->activate();
    }
    // Run after the sizes are settled, so the panels are sized from the final client.
    FormCreate();

    const core::FormSettings settings = core_->loadSettings();
    // The position is always applied; the size only when both sides are positive, otherwise the
    // design size stays.
    move(settings.left, settings.top);
    if (settings.width > 0 && settings.height > 0) resize(settings.width, settings.height);
    bindCore();
    watchMousePresses();
    setAcceptDrops(true);
    // From here every resize of the client reaches FormResize through eventFilter.
    client_->installEventFilter(this);
}

// The views go before the core that holds their models; while they go,
// their events are none of the window's business.
TForm1::~TForm1()
{
    // Set first so eventFilter ignores the events the dying children send; deleting client_ here
    // removes the views while core_, a member, still exists.
    destroying_ = true;
    delete client_;
}

void TForm1::buildToolBar()
{
    // A child of the client rather than added with addToolBar, so it sits at the client's top and
    // FormResize widens it.
    auto* bar = new MainToolBar(client_, designWidth);
    ToolBar1 = bar;
    Address = bar->Address;
    ConnectBtn = bar->ConnectBtn;
    AutoFile = bar->AutoFile;
    AutoButton = bar->AutoButton;
    ToolStop = bar->ToolStop;
}

void TForm1::buildLabels()
{
    header_ = new HeaderLabels(KXPanel);
    Model = header_->Model;
    serialNo = header_->serialNo;
    Version = header_->Version;
    StaticText1 = header_->StaticText1;
    StaticText2 = header_->StaticText2;
    ConnectStatus = header_->ConnectStatus;
    ConnectAddress = header_->ConnectAddress;
    Status = header_->Status;
}

void TForm1::buildPages()
{
    PageControl1 = new QTabWidget(KXPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet1, tr("SETUPファイル"));
    PageControl1->addTab(TabSheet2, tr("Display取得"));
    // The capture page is current at start; the signal is connected only after, so this does not
    // reach pageChanged.
    PageControl1->setCurrentIndex(1);
    PageControl1->move(0, pageControlTop);

    // Both panels lie over the pages, below the tabs; at start both are
    // shown, the capture panel on top.
    const int panelTop = pageControlTop + PageControl1->tabBar()->sizeHint().height() + 2;
    ListPanel = new setupfiles::SetupFilesPanel(core_->listing().fileList(), KXPanel);
    ListPanel->move(0, panelTop);
    // Made after ListPanel, so as the later sibling it lies on top of it.
    DispPanel = new capture::CapturePanel(KXPanel);
    DispPanel->move(0, panelTop);

    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::pageChanged);
}

void TForm1::bindCore()
{
    link::Session& session = core_->session();
    link::Connection& connection = core_->connection();

    header_->bind(this, session, connection);

    // The box's text comes from and goes to the connection's address through the two lambdas;
    // addressChanged puts later changes back in the box.
    addressBinding_ = new widgets::ComboTextBinding(
        *Address, core_->addressItems(), [&connection] { return connection.address(); },
        [&connection](const QString& text) { connection.setAddress(text); });
    connect(&connection, &link::Connection::addressChanged, addressBinding_,
            &widgets::ComboTextBinding::showText);
    autoFileBinding_ = new widgets::ComboTextBinding(
        *AutoFile, core_->autoFileItems(), [this] { return core_->autoFileText(); },
        [this](const QString& text) { core_->setAutoFileText(text); });
    connect(core_.get(), &core::Core::autoFileTextChanged, autoFileBinding_,
            &widgets::ComboTextBinding::showText);

    connect(ConnectBtn, &QToolButton::clicked, &connection, &link::Connection::ConnectClick);
    connect(Connect, &QAction::triggered, &connection, &link::Connection::ConnectClick);
    connect(Quit, &QAction::triggered, &connection, &link::Connection::QuitClick);
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    connect(&session.progress, &link::Progress::changed, this, &TForm1::showProgress);
    core_->capture().setPngEncoder(&capture::pngFromBitmap);

    capture::CaptureControls& controls = core_->captureControls();
    DispPanel->bind(controls, core_->capture(), &session.op());
    ListPanel->bind({core_->listing(), core_->setupOps(), core_->transfer(), core_->sorter(),
                     core_->contents()});
    connect(&controls, &capture::CaptureControls::changed, this,
            [this, &controls] { StatusBar1->showMessage(controls.statusBarText()); });
    // Run both when the menu opens and when the viewer count changes, so the keys of 保存 and 閉じる
    // follow the viewers even if the menu is never opened.
    connect(File1, &QMenu::aboutToShow, this, &TForm1::File1Click);
    connect(viewers_.get(), &capture::ViewerList::openViewerCountChanged, this,
            &TForm1::File1Click);
    connect(FileOpen, &QAction::triggered, this, &TForm1::FileOpenClick);
    connect(FileSave, &QAction::triggered, this, &TForm1::FileSaveClick);
    connect(Close1, &QAction::triggered, this, &TForm1::Close1Click);
    backups_ = new BackupBinding(*this);
    connect(Help2, &QAction::triggered, this, &TForm1::Help2Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(Set, &QAction::triggered, this, &TForm1::SetClick);
    connect(TrafficLog1, &QAction::triggered, this, &TForm1::TrafficLog1Click);
    (core::FormSettings::loadLanguage(core_->settingsPath()) == QLatin1String("en") ? LanguageEn
                                                                                    : LanguageJa)
        ->setChecked(true);
    connect(LanguageJa, &QAction::triggered, this, [this] { LanguageClick(QStringLiteral("ja")); });
    connect(LanguageEn, &QAction::triggered, this, [this] { LanguageClick(QStringLiteral("en")); });
    connect(Address, &widgets::DropDownCombo::droppingDown, this, &TForm1::AddressDropDown);
}

void TForm1::showProgress()
{
    const link::Progress& p = core_->session().progress;
    ProgressBar1->setMaximum(p.maximum());
    ProgressBar1->setValue(p.value());
    ProgressBar1->setVisible(p.visible());
}

// Presses on these reach eventFilter, and so FormMouseDown; the tab widget and its tab bar are
// also what wouldChangePage checks.
void TForm1::watchMousePresses()
{
    // The setup-file page watches its own.
    for (QWidget* w : {KXPanel, static_cast<QWidget*>(PageControl1),
                       static_cast<QWidget*>(PageControl1->tabBar()), TabSheet1,
                       static_cast<QWidget*>(ToolBar1)})
        w->installEventFilter(this);
}

void TForm1::FormCreate()
{
    // A client of 600 by 400 gives a panel of 584 by 369: 8 at each side, from 31 down.
    KXPanel->resize(client_->width() - 2 * KXPanel->x(), client_->height() - KXPanel->y());
    // Each fills the panel's width and runs from its own top to the panel's bottom.
    for (QWidget* w : {static_cast<QWidget*>(PageControl1), static_cast<QWidget*>(ListPanel),
                       static_cast<QWidget*>(DispPanel)})
        w->resize(KXPanel->width(), KXPanel->height() - w->y());
    // A list 600 wide gives a file list of 200 and a splitter minimum of 150.
    ListPanel->setKXListWidth(ListPanel->width() / 3);
    ListPanel->KXSplitter->setMinSize(ListPanel->width() / 4);
}

void TForm1::FormResize()
{
    // Not in a layout, so it is widened by hand.
    ToolBar1->resize(client_->width(), ToolBar1->height());
    KXPanel->resize(client_->width() - 16, client_->height() - KXPanel->y());
    for (QWidget* w : {static_cast<QWidget*>(PageControl1), static_cast<QWidget*>(ListPanel),
                       static_cast<QWidget*>(DispPanel)})
        w->resize(KXPanel->width(), KXPanel->height() - w->y());
    QListWidget* list = DispPanel->DirectoryList;
    list->resize(list->width(), qMax(0, DispPanel->height() - directoryListMargin));
}

bool TForm1::PageControl1Changing() const
{
    return core_->mayChangePage();
}

void TForm1::PageControl1Change()
{
    // Checked again, since this may be reached other than through pageChanged.
    if (!core_->mayChangePage()) return;
    // Page 0 shows the setup-file panel; any other, the capture panel.
    const bool setupPage = PageControl1->currentIndex() == 0;
    ListPanel->setVisible(setupPage);
    DispPanel->setVisible(!setupPage);
}

// Input that would change the page is refused beforehand (eventFilter); a
// change made any other way is undone.
void TForm1::pageChanged(int index)
{
    // A signal for the page already shown does nothing.
    if (index == shownPage_) return;
    if (!PageControl1Changing()) {
        // Keeps the undoing setCurrentIndex from coming back into pageChanged.
        const QSignalBlocker blocker(PageControl1);
        PageControl1->setCurrentIndex(shownPage_);
        return;
    }
    shownPage_ = index;
    PageControl1Change();
}

void TForm1::FormMouseDown()
{
    ListPanel->FormMouseDown();
}

// Our own viewer: a desktop seldom has a program for a .HLP file.
void TForm1::Help2Click()
{
    const std::optional<QString> text = core_->helpText(languageInUse());
    // Without a text nothing is shown.
    if (!text) return;
    // Made on first use and kept, so later calls reuse the same window.
    if (!helpViewer_) helpViewer_ = std::make_unique<HelpViewer>();
    helpViewer_->showText(*text);
}

void TForm1::setSetupView(panel::TSetupView* view)
{
    setupView_ = view;
    view->setOperator(&core_->session().op());
    connect(&core_->contents(), &setupfiles::ContentsFetch::contentsFetched, view,
            &panel::TSetupView::showFetched);
}

void TForm1::setImageForm(capture::TImageForm* form)
{
    viewers_->addViewer(form);
    connect(&core_->capture(), &capture::CaptureSeries::pictureCompleted, form,
            &capture::TImageForm::showPicture);
}

// "保存" and "閉じる" act on a viewer: enabled exactly while one is open.
void TForm1::File1Click()
{
    FileSave->setEnabled(viewers_->fileItemsEnabled());
    Close1->setEnabled(viewers_->fileItemsEnabled());
}

void TForm1::FileOpenClick()
{
    link::Operator& op = core_->session().op();
    const QStringList paths = op.chooseOpenFiles(
        tr("ビットマップファイル|*.bmp|SETUPファイル|*.set|すべてのファイル|*.*|"));
    // Setup files go to the contents window (two are compared there), all
    // other files to picture viewers.
    QStringList setupFiles;
    for (const QString& path : paths) {
        // Case does not matter: "A.SET" is a setup file.
        if (path.endsWith(QLatin1String(".set"), Qt::CaseInsensitive))
            setupFiles << path;
        else
            viewers_->openPicture(path);
    }
    // The pictures are already open by now, even when the setup files are refused below.
    if (setupFiles.isEmpty() || !setupView_) return;
    // Three or more setup files open none of them, only the message.
    if (setupFiles.size() > 2) {
        op.message(tr("比較できるSETUPファイルは2つまでです。"), QString());
        return;
    }
    setupView_->openFiles(setupFiles);
}

void TForm1::FileSaveClick()
{
    viewers_->FileSaveClick();
}

void TForm1::Close1Click()
{
    viewers_->Close1Click();
}

void TForm1::About1Click()
{
    // Nothing happens until setVersionBox has been called.
    if (versionBox_) versionBox_->exec();
}

void TForm1::TrafficLog1Click()
{
    // Made on first use and kept, then brought to the front.
    if (!trafficLog_) trafficLog_ = std::make_unique<TTrafficLog>(core_->session());
    trafficLog_->show();
    trafficLog_->raise();
    trafficLog_->activateWindow();
}

void TForm1::LanguageClick(const QString& language)
{
    link::Operator& op = core_->session().op();
    // Saved even when it is the language in use; the notice below only when it differs, since the
    // texts are chosen at start-up.
    if (!core::FormSettings::saveLanguage(core_->settingsPath(), language)) {
        op.message(tr("設定ファイルに書き込めません\n") + core_->settingsPath(), QString());
        return;
    }
    if (language != languageInUse())
        op.message(QStringLiteral("次回の起動から切り替わります。\n"
                                  "The language changes when the program starts next."),
                   QStringLiteral("Language / 言語"));
}

void TForm1::SetClick()
{
    // Nothing happens until setAddressDialog has been called.
    if (!addressDialog_) return;
    // The dialog's exec is passed in; the address book decides whether it runs.
    addressDialog_->book().SetClick(core_->session().flags, core_->addressItems(),
                                    core_->connection(), [this] { addressDialog_->exec(); });
}

void TForm1::AddressDropDown()
{
    dialogs::AddressBook::AddressDropDown(core_->session().flags, core_->addressItems(),
                                          core_->connection().address());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (destroying_) return false;
    // The else keeps a client resize from counting as a press; a press on any watched widget, or
    // on the client, runs FormMouseDown even when it is refused below.
    if (watched == client_ && event->type() == QEvent::Resize)
        FormResize();
    else if (event->type() == QEvent::MouseButtonPress)
        FormMouseDown();
    // Returning true swallows the event, so the tab bar never sees it.
    if ((watched == PageControl1 || watched == PageControl1->tabBar()) &&
        wouldChangePage(watched, event) && !PageControl1Changing())
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Input by which the tab bar or the tab widget itself would change the page.
bool TForm1::wouldChangePage(const QObject* watched, QEvent* event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const QTabBar* tabs = PageControl1->tabBar();
        if (watched != tabs) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // tabAt gives -1 off the tabs, which is no change; nor is a press on the current tab.
        const int index = tabs->tabAt(mouse->position().toPoint());
        return index >= 0 && index != tabs->currentIndex();
    }
    case QEvent::Wheel:
    case QEvent::KeyPress:
        // Every wheel turn or key press counts, whether or not it would move the page.
        return true;
    default:
        return false;
    }
}

void TForm1::mousePressEvent(QMouseEvent* event)
{
    FormMouseDown();
    QMainWindow::mousePressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // closedDown_ keeps closeDown to one run, however often a close event comes.
    if (!closedDown_) {
        closedDown_ = true;
        // Passes the top, the left, the file-number value and the size, in that order.
        core_->closeDown(y(), x(), core_->captureControls().spinFileNum(), size());
    }
    QMainWindow::closeEvent(event);
}

bool TForm1::dropLandsOnFileList(const QPoint& pos) const
{
    const QListView* list = ListPanel->FileList;
    // At start the capture panel covers the list: a drop there is no drop on it.
    const QWidget* hit = childAt(pos);
    // The widget actually under the point must be the list or inside it.
    if (!hit || !(hit == list || list->isAncestorOf(hit))) return false;
    const QPoint p = list->mapFrom(this, pos);
    // The strict tests leave out the list's edge lines: x 0 or its width is outside.
    return p.x() > 0 && p.x() < list->width() && p.y() > 0 && p.y() < list->height();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted anywhere in the window; whether the files land on the list is decided at the drop.
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) return;
    // Accepted before the place is checked, so a drop off the list is taken and does nothing.
    event->acceptProposedAction();
    if (!dropLandsOnFileList(event->position().toPoint())) return;
    // The uploads pause between their pieces; the drop itself ends first.
    QMetaObject::invokeMethod(
        this, [this, paths] { core_->dropFiles(paths); }, Qt::QueuedConnection);
}

} // namespace rz::app
