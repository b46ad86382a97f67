#pragma once

#include "panel/PanelConversions.h"
#include "panel/PanelSettings.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QMimeData;
class QPushButton;
class QSlider;
class QToolButton;

namespace rz::link
{
class Operator;
struct OperationResult;
} // namespace rz::link
namespace rz::widgets
{
class TCSpinEdit_F;
}

namespace rz::panel
{

class ChannelPanel;
class DisplayPanel;
class ModePanel;
class PanelExchange;
class TimeTriggerPanel;

// "PanelControl": the instrument's front panel, modeless. It shows the panel
// file fetched by the exchange and sends its record back. Its sections show
// the record and store each change into it at once (offsets, trigger level
// and intensities at SET); the window keeps the record and the rules that
// join the sections. Channels are numbered 0-3 for CH1-CH4.
class TPanelControl : public QWidget
{
    Q_OBJECT
public:
    // Shows what the exchange fetches and sends the record back through it;
    // the operator hears when the fetched file cannot be read.
    TPanelControl(PanelExchange& exchange, link::Operator& op, QWidget* parent = nullptr);

    static constexpr int kChannelCount = 4;

    const PanelSettings& settings() const { return settings_; }
    bool channelShown(int channel) const { return channelShown_[channel]; }
    int sourceVdivCode() const { return sourceVdivCode_; }

    // A panel sequence has run to its end: a hidden window is shown and reads
    // the work file; an open one is only brought to the front.
    void showPanelWindow();

    // The designed names of the controls, for tests and assistive tools.
    // CH1-CH4 are the window's; the sections own the rest and handle them.
    std::array<QPushButton*, kChannelCount> CH;
    std::array<ChannelPanel*, kChannelCount> Panel;
    QToolButton* ADD;
    QToolButton* INV;

    QComboBox* Mode;
    QComboBox* SweepMode;
    QToolButton* ALT;
    QToolButton* CHOP;
    QComboBox* BWL;

    QToolButton* Select_A;
    QToolButton* Select_B;
    QComboBox* TDIV_A;
    QComboBox* TDIV_B;
    QComboBox* TrigsourceA;
    QComboBox* TrigCuplA;
    QComboBox* TrigCuplTV;
    QComboBox* TrigModeA;
    widgets::TCSpinEdit_F* TrigLevelA;
    QLabel* TLevelLabel;
    QLabel* Tr_Lx10;
    QToolButton* SlopeP;
    QToolButton* SlopeM;

    QSlider* A_inten;
    QSlider* B_inten;
    QSlider* Readout;
    QSlider* Focus;
    QSlider* Scale;

    QPushButton* SETUP;
    QPushButton* Cancel;
    QPushButton* REREAD;

    void FormShow();
    void fillControls();

    // The rules that join the sections: a channel's on/off button sits
    // above its section, and the trigger source's V/div and offset set the
    // level's scale and limits.
    void CHnClick(int channel);
    void setChannelState(int channel, bool on);
    void Offset_CnChange(int channel);
    void TrigsourceAChange();
    void TrigLevelAChange();

    void SETUPClick();
    void CancelClick();
    void REREADClick();

    // A setup file, or a picture that keeps a setup, dropped on the window:
    // the operator is asked first (No by default) and only a Yes sends its
    // record as it is. Once the send has run the window shows that record,
    // as after SET it shows what it sent.
    void dropFile(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildChannels();
    void buildModePanel();
    void buildTriggerPanel();
    void buildDisplayPanel();
    void buildButtons();
    void connectControls();

    // Trigger level edit -> record.
    void storeLevel();
    void setChannelFont(int channel, bool on);
    void showLevel(const LevelView& view);
    void applyLevelLimits();
    bool levelInVolts() const;
    void levelTextChanged();
    void levelEditFinished();
    void recordSent(const link::OperationResult& result);
    static QString droppedFile(const QMimeData* data);

    PanelExchange& exchange_;
    ModePanel* mode_ = nullptr;
    TimeTriggerPanel* timeTrigger_ = nullptr;
    DisplayPanel* display_ = nullptr;
    link::Operator& op_;
    PanelSettings settings_;
    std::array<bool, kChannelCount> channelShown_{};
    int sourceVdivCode_ = 0;
    LevelRange levelLimitsMv_;
    // The window is setting its own controls: their change events are not
    // the user's.
    bool updating_ = false;
    // The level was typed and the unit rule waits for the edit to finish.
    bool levelTyped_ = false;
    // A dropped record on its way to the instrument, shown once it is there.
    QByteArray sending_;
};

} // namespace rz::panel
