/*
 * Builds the capture page's widgets at fixed positions, then `bind` ties them to a CaptureControls
 * and a CaptureSeries. Each widget change goes to a controls setter. The controls' `changed`
 * signal calls `showControls`, which writes the whole state back with the feeding widgets' signals
 * blocked, so nothing loops. The folder list is kept in step with the controls' folder through
 * `listFolder`, and `showing_` keeps its repopulation from reporting folder changes. Signal-driven
 * handlers only run after `bind`, since every connection is made there.
 */
#include "capture/CapturePanel.h"

#include "capture/CaptureControls.h"
#include "capture/CaptureSeries.h"
#include "capture/CaptureSpinEdit.h"
#include "capture/FolderList.h"
#include "capture/PictureNamePattern.h"
#include "link/Operator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>

namespace rz::capture
{

namespace
{

// Creates a child label at a fixed geometry; the parent widget owns it, and it starts enabled
// unless told otherwise.
QLabel* label(const QString& text, QWidget* parent, const QRect& geometry, bool enabled = true)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setEnabled(enabled);
    return l;
}

} // namespace

CapturePanel::CapturePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DispPanel"));
    // It lies over the setup-file page at start, so it must hide what is below.
    setAutoFillBackground(true);
    buildCountGroup();
    buildNumberGroup();

    CDSP = new QPushButton(tr("取得"), this);
    CDSP->setObjectName(QStringLiteral("CDSP"));
    CDSP->setGeometry(8, 92, 104, 28);
    Stop = new QPushButton(tr("ストップ"), this);
    Stop->setObjectName(QStringLiteral("Stop"));
    Stop->setGeometry(120, 92, 104, 28);

    buildFolderGroup();
}

void CapturePanel::buildCountGroup()
{
    RadioGroup2 = new QGroupBox(tr("取得方法"), this);
    RadioGroup2->setGeometry(8, 4, 216, 80);
    autoCheck = new QCheckBox(tr("連続"), RadioGroup2);
    autoCheck->setObjectName(QStringLiteral("autoCheck"));
    autoCheck->setGeometry(12, 22, 80, 20);
    saveCheck = new QCheckBox(tr("保存"), RadioGroup2);
    saveCheck->setObjectName(QStringLiteral("saveCheck"));
    saveCheck->setGeometry(12, 50, 80, 20);

    PageNum = new CaptureSpinEdit(RadioGroup2);
    PageNum->setObjectName(QStringLiteral("PageNum"));
    PageNum->setAccessibleName(tr("取得枚数"));
    // These limits repeat `pageNumMinimum` and `pageNumMaximum` of CaptureControls; changing one
    // pair without the other lets the field and the state disagree.
    PageNum->setRange(1, 20);
    PageNum->setValue(1);
    PageNum->setEnabled(false);
    PageNum->setGeometry(104, 34, 64, 24);
    // A read-only field showing "1" is laid exactly over PageNum and raised above it, so it hides
    // the spin box until `showControls` applies the visibility flags.
    nonAutoEdit = new QLineEdit(QStringLiteral("1"), RadioGroup2);
    nonAutoEdit->setObjectName(QStringLiteral("nonAutoEdit"));
    nonAutoEdit->setAccessibleName(tr("取得枚数"));
    nonAutoEdit->setReadOnly(true);
    nonAutoEdit->setGeometry(PageNum->geometry());
    nonAutoEdit->raise();
    StaticText6 = label(tr("枚"), RadioGroup2, QRect(174, 37, 24, 18));
}

void CapturePanel::buildNumberGroup()
{
    RadioGroup1 = new QGroupBox(tr("保存ファイル名"), this);
    RadioGroup1->setGeometry(232, 4, 353, 116);
    RadioAutoNum = new QRadioButton(tr("自動的に番号を設定する。"), RadioGroup1);
    RadioAutoNum->setObjectName(QStringLiteral("RadioAutoNum"));
    RadioAutoNum->setGeometry(12, 20, 300, 20);
    RadioAutoNum->setChecked(true);
    RadioAutoNum->setEnabled(false);
    RadioManNum = new QRadioButton(tr("手動で番号を設定する。"), RadioGroup1);
    RadioManNum->setObjectName(QStringLiteral("RadioManNum"));
    RadioManNum->setGeometry(12, 42, 300, 20);
    RadioManNum->setEnabled(false);

    StaticText4 = label(tr("開始番号"), RadioGroup1, QRect(30, 68, 70, 18), false);
    SpinFileNum = new CaptureSpinEdit(RadioGroup1);
    SpinFileNum->setObjectName(QStringLiteral("SpinFileNum"));
    // These limits repeat `spinFileNumMinimum` and `spinFileNumMaximum` of CaptureControls.
    SpinFileNum->setRange(0, 9999980);
    SpinFileNum->setValue(1);
    SpinFileNum->setEnabled(false);
    SpinFileNum->setGeometry(104, 65, 100, 24);
    StaticText3 = label(tr("ファイル名:"), RadioGroup1, QRect(30, 92, 70, 18), false);
    // The starting texts equal the controls' initial label texts; `showControls` overwrites them
    // from the state anyway.
    StaticText5 = label(QStringLiteral("D*.bmp"), RadioGroup1, QRect(104, 92, 100, 18), false);
    StaticText7 = label(QStringLiteral("～D*.bmp"), RadioGroup1, QRect(208, 92, 130, 18), false);
    FormatLabel = label(tr("形式"), RadioGroup1, QRect(212, 68, 48, 18), false);
    PictureFormat = new QComboBox(RadioGroup1);
    PictureFormat->setObjectName(QStringLiteral("PictureFormat"));
    PictureFormat->addItem(QStringLiteral("BMP"));
    PictureFormat->addItem(QStringLiteral("PNG"));
    PictureFormat->setGeometry(262, 65, 70, 24);
    PictureFormat->setEnabled(false);
    FormatLabel->setBuddy(PictureFormat);
    buildNameControls();
}

void CapturePanel::buildNameControls()
{
    // The radio buttons are narrowed from 300 to 190 pixels so that the name label and field
    // placed at x 204 sit beside them rather than under them.
    RadioAutoNum->resize(190, 20);
    RadioManNum->resize(190, 20);
    NameLabel = label(tr("名前"), RadioGroup1, QRect(204, 22, 32, 18), false);
    NamePattern = new QLineEdit(PictureNamePattern::defaultPattern(), RadioGroup1);
    NamePattern->setObjectName(QStringLiteral("NamePattern"));
    NamePattern->setToolTip(tr("{n} 番号, {date} 日付, {time} 時刻, {model} 機種, {serial} "
                               "シリアル番号, {address} アドレス"));
    NamePattern->setMaxLength(PictureNamePattern::maxLength);
    NamePattern->setGeometry(238, 19, 106, 24);
    NamePattern->setEnabled(false);
    // `typedPattern_` is the last text accepted by `namePatternEdited`, the one an edit with a
    // refused character falls back to.
    typedPattern_ = NamePattern->text();
    NameLabel->setBuddy(NamePattern);
    setupCheck = new QCheckBox(tr("設定を保存"), RadioGroup1);
    setupCheck->setObjectName(QStringLiteral("setupCheck"));
    setupCheck->setToolTip(tr("PNGの画像に取得時のパネル設定を入れる"));
    setupCheck->setGeometry(204, 44, 140, 20);
    setupCheck->setEnabled(false);
}

// Every edit checks the whole text. A refused character restores the last accepted text and puts
// the cursor one place back, where the typed character went. For example, typing at position 3
// leaves the cursor at 4, and it is restored to 3; `qMax` keeps it at 0 or above. `setText` does
// not emit `textEdited`, so the restore does not call this again.
void CapturePanel::namePatternEdited(const QString& text)
{
    for (QChar c : text)
        if (!PictureNamePattern::allowedCharacter(c)) {
            const int at = NamePattern->cursorPosition() - 1;
            NamePattern->setText(typedPattern_);
            NamePattern->setCursorPosition(qMax(0, at));
            if (op_) op_->beep();
            return;
        }
    typedPattern_ = text;
}

// Does nothing before `bind` or when the text equals the kept pattern. When the controls refuse
// the text, both the field and `typedPattern_` return to the pattern they kept.
void CapturePanel::namePatternFinished()
{
    if (!controls_ || NamePattern->text() == controls_->namePattern()) return;
    if (!controls_->setNamePattern(NamePattern->text())) {
        if (op_) op_->beep();
        NamePattern->setText(controls_->namePattern());
        typedPattern_ = controls_->namePattern();
    }
}

void CapturePanel::buildFolderGroup()
{
    RadioGroup3 = new QGroupBox(tr("保存ディレクトリ"), this);
    RadioGroup3->setGeometry(8, 122, 577, 170);
    DriveComboBox1 = new QComboBox(RadioGroup3);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setAccessibleName(tr("ドライブ"));
    DriveComboBox1->setGeometry(10, 20, 180, 24);
    for (const QString& drive : FolderList::drives())
        DriveComboBox1->addItem(QDir::toNativeSeparators(drive), drive);
    DirectoryList = new QListWidget(RadioGroup3);
    DirectoryList->setObjectName(QStringLiteral("DirectoryList"));
    DirectoryList->setGeometry(198, 20, 369, 140);
    FolderBtn = new QPushButton(QStringLiteral("…"), RadioGroup3);
    FolderBtn->setObjectName(QStringLiteral("FolderBtn"));
    FolderBtn->setAccessibleName(tr("フォルダの選択"));
    FolderBtn->setToolTip(tr("フォルダの選択"));
    FolderBtn->setGeometry(158, 50, 32, 24);
    // The frame grows and shrinks with the folder list.
    DirectoryList->installEventFilter(this);
}

// Calling `bind` twice connects every signal twice. A null `op` leaves the folder button disabled,
// and `FolderBtnClick` also returns early without it.
void CapturePanel::bind(CaptureControls& controls, CaptureSeries& series, link::Operator* op)
{
    controls_ = &controls;
    series_ = &series;
    op_ = op;
    FolderBtn->setEnabled(op != nullptr);
    connect(FolderBtn, &QPushButton::clicked, this, &CapturePanel::FolderBtnClick);
    connect(&controls, &CaptureControls::changed, this, &CapturePanel::showControls);

    connect(autoCheck, &QCheckBox::toggled, &controls, &CaptureControls::setAutoChecked);
    connect(saveCheck, &QCheckBox::toggled, &controls, &CaptureControls::setSaveChecked);
    connect(RadioManNum, &QRadioButton::toggled, &controls, &CaptureControls::setManualNumbering);
    // Index 1 is "PNG" and anything else is "BMP", following the order in which `buildNumberGroup`
    // added the items.
    connect(PictureFormat, &QComboBox::currentIndexChanged, &controls, [&controls](int index) {
        controls.setPictureFormat(index == 1 ? CaptureControls::PictureFormat::Png
                                             : CaptureControls::PictureFormat::Bmp);
    });
    connect(NamePattern, &QLineEdit::textEdited, this, &CapturePanel::namePatternEdited);
    connect(NamePattern, &QLineEdit::editingFinished, this, &CapturePanel::namePatternFinished);
    connect(setupCheck, &QCheckBox::toggled, &controls, &CaptureControls::setWithSetup);
    connect(PageNum, &QSpinBox::valueChanged, &controls, &CaptureControls::setPageNum);
    connect(SpinFileNum, &QSpinBox::valueChanged, &controls, &CaptureControls::setSpinFileNum);
    connect(CDSP, &QPushButton::clicked, &series, &CaptureSeries::CDSPClick);
    connect(Stop, &QPushButton::clicked, &series, &CaptureSeries::StopClick);

    connect(DriveComboBox1, &QComboBox::activated, this, &CapturePanel::DriveComboBox1Change);
    // Selecting a row only sets the folder and leaves the list as it is. Changes raised while
    // `listFolder` refills the list (`showing_`) or that leave no row selected are ignored.
    connect(DirectoryList, &QListWidget::currentRowChanged, this, [this] {
        if (!showing_ && !selectedFolder().isEmpty()) controls_->setFolder(selectedFolder());
    });
    // Activating a row relists the folders around that entry's path, then makes it the controls'
    // folder.
    connect(DirectoryList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString path = item->data(Qt::UserRole).toString();
        listFolder(path);
        controls_->setFolder(path);
    });
    // Lists the folder already held by the controls and shows the full state before any change
    // arrives.
    listFolder(controls.folder());
    showControls();
}

// Only the widgets whose signals feed the controls are blocked. `NamePattern` needs no blocker
// because `setText` emits no `textEdited`, and the folder list is guarded by `showing_` inside
// `listFolder`.
void CapturePanel::showControls()
{
    const CaptureControls& c = *controls_;
    const QSignalBlocker b1(autoCheck), b2(saveCheck), b3(RadioAutoNum), b4(RadioManNum),
        b5(PageNum), b6(SpinFileNum), b7(PictureFormat), b8(setupCheck);
    autoCheck->setChecked(c.autoChecked());
    autoCheck->setEnabled(c.autoCheckEnabled());
    saveCheck->setChecked(c.saveChecked());
    saveCheck->setEnabled(c.saveCheckEnabled());
    if (PageNum->value() != c.pageNum()) PageNum->setValue(c.pageNum());
    PageNum->setEnabled(c.pageNumEnabled());
    PageNum->setVisible(c.pageNumVisible());
    nonAutoEdit->setEnabled(c.nonAutoEditEnabled());
    nonAutoEdit->setVisible(c.nonAutoEditVisible());
    RadioManNum->setChecked(c.manualNumbering());
    RadioAutoNum->setChecked(!c.manualNumbering());
    RadioAutoNum->setEnabled(c.radioAutoEnabled());
    RadioManNum->setEnabled(c.radioManEnabled());
    // The format belongs to the numbered pictures: chosen while saving.
    PictureFormat->setCurrentIndex(c.pictureFormat() == CaptureControls::PictureFormat::Png ? 1
                                                                                            : 0);
    // The format box, the name field and their labels are enabled together with the
    // automatic-numbering radio button.
    PictureFormat->setEnabled(c.radioAutoEnabled());
    FormatLabel->setEnabled(c.radioAutoEnabled());
    // A field that has focus is not overwritten, so a pattern still being typed survives state
    // changes made meanwhile.
    if (!NamePattern->hasFocus() && NamePattern->text() != c.namePattern()) {
        NamePattern->setText(c.namePattern());
        typedPattern_ = c.namePattern();
    }
    NamePattern->setEnabled(c.radioAutoEnabled());
    NameLabel->setEnabled(c.radioAutoEnabled());
    setupCheck->setChecked(c.withSetup());
    // Only a PNG picture can keep the record.
    setupCheck->setEnabled(c.radioAutoEnabled() &&
                           c.pictureFormat() == CaptureControls::PictureFormat::Png);
    if (SpinFileNum->value() != c.spinFileNum()) SpinFileNum->setValue(c.spinFileNum());
    SpinFileNum->setEnabled(c.spinFileNumEnabled());
    StaticText3->setEnabled(c.staticText3Enabled());
    StaticText4->setEnabled(c.staticText4Enabled());
    StaticText5->setEnabled(c.staticText5Enabled());
    StaticText5->setText(c.staticText5());
    StaticText7->setEnabled(c.staticText7Enabled());
    StaticText7->setVisible(c.staticText7Visible());
    StaticText7->setText(c.staticText7());
    // A folder set by a script becomes the list's current folder.
    if (QDir::cleanPath(c.folder()) != selectedFolder()) listFolder(c.folder());
}

// The choice is undone when no series is bound, when the series forbids a drive change, or when
// the item has no drive. Undoing it returns the selector to `listedDrive_` with signals blocked;
// if no drive was listed yet, `findData` gives -1 and the selector shows nothing.
void CapturePanel::DriveComboBox1Change()
{
    const QString drive = DriveComboBox1->currentData().toString();
    if (!series_ || !series_->mayChangeDrive() || drive.isEmpty()) {
        // The list stays where it is; so does the selector.
        const QSignalBlocker blocker(DriveComboBox1);
        DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(listedDrive_));
        return;
    }
    listFolder(drive);
    // The folder becomes whatever `listFolder` selected: the last open entry, or the first row.
    controls_->setFolder(selectedFolder());
}

// `mayChangeDrive` is asked again after the dialog returns, so a series started while the dialog
// was open still keeps its folder.
void CapturePanel::FolderBtnClick()
{
    // Not while a series saves into the folder listed, as with the drives.
    if (!op_ || !series_ || !series_->mayChangeDrive()) return;
    const QString chosen = op_->chooseFolder(controls_->folder());
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir() || !series_->mayChangeDrive()) return;
    // The folder is stored absolute and cleaned, matching the `cleanPath` comparison in
    // `showControls`.
    const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    listFolder(folder);
    controls_->setFolder(folder);
}

// `showing_` is true for the whole rebuild, so the row changes it causes never reach the controls;
// each caller sets the folder itself afterwards. A drive missing from the selector, for instance
// one that was not among the drives at construction, is added first.
void CapturePanel::listFolder(const QString& current)
{
    const QStringList drives = FolderList::drives();
    const QString drive = FolderList::driveOf(current, drives);
    if (drive.isEmpty()) return;
    showing_ = true;
    listedDrive_ = drive;
    {
        const QSignalBlocker blocker(DriveComboBox1);
        if (DriveComboBox1->findData(drive) < 0)
            DriveComboBox1->addItem(QDir::toNativeSeparators(drive), drive);
        DriveComboBox1->setCurrentIndex(DriveComboBox1->findData(drive));
    }
    DirectoryList->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int selected = 0;
    const QList<FolderList::Entry> entries = FolderList::entries(current, drive);
    for (const FolderList::Entry& e : entries) {
        // Each depth level indents the name by two spaces, so an entry at depth 2 starts with four
        // spaces; the open icon marks the entries on the way to the current folder.
        auto* item = new QListWidgetItem(e.open ? open : closed,
                                         QString(e.depth * 2, QLatin1Char(' ')) + e.name);
        item->setData(Qt::UserRole, e.path);
        DirectoryList->addItem(item);
        if (e.open) selected = DirectoryList->count() - 1;
    }
    // With no open entry the first row is selected. With no entries, the list has no current item
    // and `selectedFolder` returns an empty string.
    DirectoryList->setCurrentRow(selected);
    showing_ = false;
}

// Returns the path stored under `Qt::UserRole`, not the indented text shown, or an empty string
// when no row is current.
QString CapturePanel::selectedFolder() const
{
    const QListWidgetItem* item = DirectoryList->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Keeps the frame's bottom 8 pixels below the list's bottom whenever the list is resized. The base
// class result is returned, so the resize event still reaches the list.
bool CapturePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DirectoryList && event->type() == QEvent::Resize)
        RadioGroup3->resize(RadioGroup3->width(), DirectoryList->y() + DirectoryList->height() + 8);
    return QWidget::eventFilter(watched, event);
}

} // namespace rz::capture
