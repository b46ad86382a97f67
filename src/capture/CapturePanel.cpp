#include "capture/CapturePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace rz::capture
{

namespace
{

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

    CDSP = new QPushButton(QStringLiteral("取得"), this);
    CDSP->setObjectName(QStringLiteral("CDSP"));
    CDSP->setGeometry(8, 92, 104, 28);
    Stop = new QPushButton(QStringLiteral("ストップ"), this);
    Stop->setObjectName(QStringLiteral("Stop"));
    Stop->setGeometry(120, 92, 104, 28);

    buildFolderGroup();
}

void CapturePanel::buildCountGroup()
{
    RadioGroup2 = new QGroupBox(QStringLiteral("取得方法"), this);
    RadioGroup2->setGeometry(8, 4, 216, 80);
    autoCheck = new QCheckBox(QStringLiteral("連続"), RadioGroup2);
    autoCheck->setObjectName(QStringLiteral("autoCheck"));
    autoCheck->setGeometry(12, 22, 80, 20);
    saveCheck = new QCheckBox(QStringLiteral("保存"), RadioGroup2);
    saveCheck->setObjectName(QStringLiteral("saveCheck"));
    saveCheck->setGeometry(12, 50, 80, 20);

    PageNum = new QSpinBox(RadioGroup2);
    PageNum->setObjectName(QStringLiteral("PageNum"));
    PageNum->setRange(1, 20);
    PageNum->setValue(1);
    PageNum->setEnabled(false);
    PageNum->setGeometry(104, 34, 64, 24);
    nonAutoEdit = new QLineEdit(QStringLiteral("1"), RadioGroup2);
    nonAutoEdit->setObjectName(QStringLiteral("nonAutoEdit"));
    nonAutoEdit->setReadOnly(true);
    nonAutoEdit->setGeometry(PageNum->geometry());
    nonAutoEdit->raise();
    StaticText6 = label(QStringLiteral("枚"), RadioGroup2, QRect(174, 37, 24, 18));
}

void CapturePanel::buildNumberGroup()
{
    RadioGroup1 = new QGroupBox(QStringLiteral("保存ファイル名"), this);
    RadioGroup1->setGeometry(232, 4, 353, 116);
    RadioAutoNum = new QRadioButton(QStringLiteral("自動的に番号を設定する。"), RadioGroup1);
    RadioAutoNum->setObjectName(QStringLiteral("RadioAutoNum"));
    RadioAutoNum->setGeometry(12, 20, 300, 20);
    RadioAutoNum->setChecked(true);
    RadioAutoNum->setEnabled(false);
    RadioManNum = new QRadioButton(QStringLiteral("手動で番号を設定する。"), RadioGroup1);
    RadioManNum->setObjectName(QStringLiteral("RadioManNum"));
    RadioManNum->setGeometry(12, 42, 300, 20);
    RadioManNum->setEnabled(false);

    StaticText4 = label(QStringLiteral("開始番号"), RadioGroup1, QRect(30, 68, 70, 18), false);
    SpinFileNum = new QSpinBox(RadioGroup1);
    SpinFileNum->setObjectName(QStringLiteral("SpinFileNum"));
    SpinFileNum->setRange(0, 9999980);
    SpinFileNum->setValue(1);
    SpinFileNum->setEnabled(false);
    SpinFileNum->setGeometry(104, 65, 100, 24);
    StaticText3 = label(QStringLiteral("ファイル名:"), RadioGroup1, QRect(30, 92, 70, 18), false);
    StaticText5 = label(QStringLiteral("D*.bmp"), RadioGroup1, QRect(104, 92, 100, 18), false);
    StaticText7 = label(QStringLiteral("～D*.bmp"), RadioGroup1, QRect(208, 92, 130, 18), false);
}

void CapturePanel::buildFolderGroup()
{
    RadioGroup3 = new QGroupBox(QStringLiteral("保存ディレクトリ"), this);
    RadioGroup3->setGeometry(8, 122, 577, 170);
    DriveComboBox1 = new QComboBox(RadioGroup3);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(10, 20, 180, 24);
    for (const QFileInfo& drive : QDir::drives())
        DriveComboBox1->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()));
    DirectoryList = new QListWidget(RadioGroup3);
    DirectoryList->setObjectName(QStringLiteral("DirectoryList"));
    DirectoryList->setGeometry(198, 20, 369, 140);
    // The frame grows and shrinks with the folder list.
    DirectoryList->installEventFilter(this);
}

bool CapturePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DirectoryList && event->type() == QEvent::Resize)
        RadioGroup3->resize(RadioGroup3->width(), DirectoryList->y() + DirectoryList->height() + 8);
    return QWidget::eventFilter(watched, event);
}

} // namespace rz::capture
