#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace rz::link
{
class Operator;
}

namespace rz::capture
{

class CaptureControls;
class CaptureSeries;

// The display-capture page: how many pictures, whether and under which
// numbers they are saved, the save folder, and the capture and stop buttons.
// It shows the capture controls' state and hands every change to them.
class CapturePanel : public QWidget
{
    Q_OBJECT
public:
    explicit CapturePanel(QWidget* parent = nullptr);

    // Shows the controls' state from now on and forwards the page's events;
    // `op` answers the folder button.
    void bind(CaptureControls& controls, CaptureSeries& series, link::Operator* op = nullptr);

    // The drive selector's choice: the folder list moves to that drive.
    void DriveComboBox1Change();
    // "…": the desktop's folder dialog; the list moves to the folder chosen.
    void FolderBtnClick();

    QGroupBox* RadioGroup2; // "取得方法"
    QCheckBox* autoCheck;
    QCheckBox* saveCheck;
    QSpinBox* PageNum;
    QLineEdit* nonAutoEdit; // stands over PageNum while continuous is off
    QLabel* StaticText6;

    QGroupBox* RadioGroup1; // "保存ファイル名"
    QRadioButton* RadioAutoNum;
    QRadioButton* RadioManNum;
    QLabel* StaticText4;
    QSpinBox* SpinFileNum;
    QLabel* StaticText3;
    QLabel* StaticText5;
    QLabel* StaticText7;
    QLabel* FormatLabel;
    QComboBox* PictureFormat; // BMP or PNG for numbered pictures
    QLabel* NameLabel;
    QLineEdit* NamePattern; // what saved pictures are named after, D{n} as designed
    QCheckBox* setupCheck;  // PNG pictures keep the front-panel record

    QGroupBox* RadioGroup3; // "保存ディレクトリ"
    QComboBox* DriveComboBox1;
    QListWidget* DirectoryList;
    QPushButton* FolderBtn; // "…"

    QPushButton* CDSP;
    QPushButton* Stop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCountGroup();
    void buildNumberGroup();
    void buildFolderGroup();
    void buildNameControls();
    // A character no file name may have is refused as it is typed; a pattern
    // that names no file is refused when the field is left.
    void namePatternEdited(const QString& text);
    void namePatternFinished();
    void showControls();
    // Lists the folders for a current folder and selects it.
    void listFolder(const QString& current);
    QString selectedFolder() const;

    CaptureControls* controls_ = nullptr;
    CaptureSeries* series_ = nullptr;
    link::Operator* op_ = nullptr;
    QString listedDrive_;
    QString typedPattern_;
    bool showing_ = false;
};

} // namespace rz::capture
