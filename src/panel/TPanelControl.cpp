/*
 * Builds the front-panel window from four channel sections, a mode section, a time-base and
 * trigger section and a display section, and copies their control pointers into the window's named
 * members. All sections read and write the one PanelSettings record kept here. When the exchange
 * reports a finished fetch, the window shows itself, reads the work file into the record and fills
 * every control under the updating_ guard. SET stores the edits kept back until send time and
 * hands the record to the exchange. The window also handles the channel on/off buttons and the
 * trigger source, whose V/div and offset fix the level's scale and limits.
 */
#include "panel/TPanelControl.h"

#include "link/Operator.h"
#include "panel/ChannelPanel.h"
#include "panel/DisplayPanel.h"
#include "panel/ModePanel.h"
#include "panel/PanelExchange.h"
#include "panel/PanelFile.h"
#include "panel/SetupSource.h"
#include "panel/TimeTriggerPanel.h"
#include "values/SpinValueText.h"
#include "widgets/DesignFont.h"
#include "widgets/TCSpinEdit_F.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QUrl>

#include <utility>

namespace rz::panel
{

TPanelControl::TPanelControl(PanelExchange& exchange, link::Operator& op, QWidget* parent)
    : QWidget(parent, Qt::Window), exchange_(exchange), op_(op)
{
    setObjectName(QStringLiteral("PanelControl"));
    setWindowTitle(QStringLiteral("PanelControl"));
    setFont(widgets::designFont());
    resize(724, 454);
    setAcceptDrops(true);

    buildChannels();
    buildModePanel();
    buildTriggerPanel();
    buildDisplayPanel();
    buildButtons();
    connectControls();

    connect(&exchange_, &PanelExchange::showPanelWindow, this, &TPanelControl::showPanelWindow);
    connect(&exchange_, &PanelExchange::recordSent, this, &TPanelControl::recordSent);
}

// ---- building

void TPanelControl::buildChannels()
{
    for (int c = 0; c < kChannelCount; ++c) {
        // Columns are 178 px apart, so CH1-CH4 start at x 8, 186, 364 and 542; the trigger section
        // (186) and display section (542) below line up with CH2 and CH4.
        const int left = 8 + c * 178;
        CH[c] = new QPushButton(QStringLiteral("CH%1").arg(c + 1), this);
        // The object name is the caption, CH1-CH4, for lookup by tests and assistive tools.
        CH[c]->setObjectName(CH[c]->text());
        CH[c]->setGeometry(left, 4, 64, 26);
        // Each section gets settings_ itself, so its edits land straight in the window's record.
        Panel[c] = new ChannelPanel(c, settings_, this);
        Panel[c]->setGeometry(left, 32, 172, 166);
        // Every channel starts with the off look; fillControls sets the real state.
        setChannelFont(c, false);
    }
    // CH1's section carries the ADD button and CH2's the INV button; the window only keeps aliases
    // to them.
    ADD = Panel[0]->addOrInv;
    INV = Panel[1]->addOrInv;
}

void TPanelControl::buildModePanel()
{
    auto* p = new ModePanel(settings_, this);
    mode_ = p;
    p->setGeometry(8, 206, 172, 198);
    Mode = p->Mode;
    SweepMode = p->SweepMode;
    ALT = p->ALT;
    CHOP = p->CHOP;
    BWL = p->BWL;
}

void TPanelControl::buildTriggerPanel()
{
    auto* p = new TimeTriggerPanel(settings_, this);
    timeTrigger_ = p;
    p->setGeometry(186, 206, 350, 198);
    Select_A = p->Select_A;
    Select_B = p->Select_B;
    TDIV_A = p->TDIV_A;
    TDIV_B = p->TDIV_B;
    TrigsourceA = p->TrigsourceA;
    TrigCuplA = p->TrigCuplA;
    TrigCuplTV = p->TrigCuplTV;
    TrigModeA = p->TrigModeA;
    TrigLevelA = p->TrigLevelA;
    TLevelLabel = p->TLevelLabel;
    Tr_Lx10 = p->Tr_Lx10;
    SlopeP = p->SlopeP;
    SlopeM = p->SlopeM;
}

void TPanelControl::buildDisplayPanel()
{
    // Unlike the other sections, the display section is not built with the record; show() loads it
    // and store() writes it back at SET.
    auto* p = new DisplayPanel(this);
    display_ = p;
    p->setGeometry(542, 206, 172, 198);
    A_inten = p->A_inten;
    B_inten = p->B_inten;
    Readout = p->Readout;
    Focus = p->Focus;
    Scale = p->Scale;
}

void TPanelControl::buildButtons()
{
    const auto button = [this](const QString& name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(left, 414, 84, 30);
        return b;
    };
    // The three buttons sit at x 452, 540 and 628: 84 px wide with a 4 px gap.
    SETUP = button(QStringLiteral("SETUP"), QStringLiteral("SET"), 452);
    Cancel = button(QStringLiteral("Cancel"), QStringLiteral("Cancel"), 540);
    REREAD = button(QStringLiteral("REREAD"), QStringLiteral("REREAD"), 628);
}

void TPanelControl::connectControls()
{
    // The sections handle their own controls; what joins them is here.
    for (int c = 0; c < kChannelCount; ++c) {
        connect(CH[c], &QPushButton::clicked, this, [this, c] { CHnClick(c); });
        // Any channel's V/div change reruns the source rule, because the source channel's scale
        // may have changed.
        connect(Panel[c], &ChannelPanel::vdivChanged, this, &TPanelControl::TrigsourceAChange);
        connect(Panel[c], &ChannelPanel::offsetEdited, this, [this, c] {
            // Offsets set while the window fills itself are ignored; only the user's edits move
            // the level limits.
            if (!updating_) Offset_CnChange(c);
        });
    }
    // activated fires only on a user's choice, not on index changes made while filling.
    connect(TrigsourceA, &QComboBox::activated, this, &TPanelControl::TrigsourceAChange);
    connect(TrigLevelA, &widgets::TCSpinEdit_F::changed, this, &TPanelControl::levelTextChanged);
    // Typed text is held back until editingFinished; see levelTextChanged.
    connect(TrigLevelA, &QLineEdit::editingFinished, this, &TPanelControl::levelEditFinished);

    connect(SETUP, &QPushButton::clicked, this, &TPanelControl::SETUPClick);
    connect(Cancel, &QPushButton::clicked, this, &TPanelControl::CancelClick);
    connect(REREAD, &QPushButton::clicked, this, &TPanelControl::REREADClick);
}

// ---- showing and closing

void TPanelControl::showPanelWindow()
{
    if (!isVisible()) {
        // Closed during a send-back: its files are gone, there is nothing to show.
        if (!exchange_.fetchStartedLast()) return;
        show();
    }
    raise();
    activateWindow();
}

void TPanelControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored by the window system was never hidden.
    if (!event->spontaneous()) FormShow();
}

void TPanelControl::FormShow()
{
    // On a read failure the controls keep their earlier contents and the operator gets the
    // UnitError message.
    if (!exchange_.readWorkFile(settings_)) {
        op_.message(QStringLiteral("UnitError"), QString());
        return;
    }
    fillControls();
}

void TPanelControl::closeEvent(QCloseEvent* event)
{
    // Every close goes through here, including Cancel and REREAD, so the exchange always hears of
    // it.
    exchange_.windowClosed();
    QWidget::closeEvent(event);
}

void TPanelControl::CancelClick()
{
    close();
}

void TPanelControl::REREADClick()
{
    close();
    // Called after close(), so the exchange has already seen windowClosed.
    exchange_.panel1Click();
}

// ---- filling

void TPanelControl::fillControls()
{
    // updating_ stays true until return, so every change signal raised while filling counts as the
    // window's own.
    QScopedValueRollback<bool> guard(updating_, true);
    // The trigger lists first: each channel's V/div runs the source rule.
    timeTrigger_->show(settings_);
    for (int c = 0; c < kChannelCount; ++c) {
        Panel[c]->show(settings_);
        // Stores the V/div (50 ohm moves 5V and 2V to 1V) and the offset as
        // the list now has them.
        Panel[c]->VDIV_CnChange();
        // channelShown_ holds the button state; a value other than 1 in the file shows as off.
        channelShown_[c] = settings_.channels[c].on == 1;
        setChannelState(c, channelShown_[c]);
    }
    // Run again after all channels are filled, so the cached V/div and the limits come from the
    // filled source channel.
    TrigsourceAChange();
    // Applies the unit rule to the level text TrigsourceAChange just put in the edit.
    TrigLevelAChange();
    mode_->show(settings_);
    display_->show(settings_);
}

// ---- channels

void TPanelControl::CHnClick(int c)
{
    // Toggles only the window's copy; setChannelState passes the new state to the section and to
    // the button font.
    channelShown_[c] = !channelShown_[c];
    setChannelState(c, channelShown_[c]);
}

void TPanelControl::setChannelState(int c, bool on)
{
    Panel[c]->setOn(on);
    setChannelFont(c, on);
}

void TPanelControl::setChannelFont(int c, bool on)
{
    QFont f = CH[c]->font();
    // On: 12 pt bold; off: 9 pt regular.
    f.setPointSize(on ? 12 : 9);
    f.setBold(on);
    CH[c]->setFont(f);
}

void TPanelControl::Offset_CnChange(int c)
{
    // Only the trigger source's offset moves the level limits; offsets of other channels are
    // ignored here.
    if (TrigsourceA->currentIndex() != c) return;
    const auto scale = vdivScale(sourceVdivCode_);
    widgets::TCSpinEdit_F* edit = Panel[c]->Offset;
    // Read without rewriting the text: the user may be half-way through typing.
    const auto offset = values::parseSpinValue(edit->text(), edit->locale());
    // A V/div without a scale, or offset text that does not parse, leaves the limits as they were.
    if (!scale || !offset) return;
    levelLimitsMv_ = levelLimitsMv(*scale, *offset);
    applyLevelLimits();
}

void TPanelControl::TrigsourceAChange()
{
    // currentIndex is -1 when the list shows nothing.
    const int source = TrigsourceA->currentIndex();
    // A source the list cannot show (4-7 in the file) is left as it is.
    if (source >= 0) {
        const ChannelSettings& ch = settings_.channels[source];
        settings_.trigSource = quint8(source);
        // The source's V/div code is cached for Offset_CnChange and TrigLevelAChange.
        sourceVdivCode_ = ch.vdiv;
        if (const auto scale = vdivScale(sourceVdivCode_))
            levelLimitsMv_ = levelLimitsMv(*scale, Panel[source]->Offset->GetValue_F());
        Tr_Lx10->setText(probeMark(ch.probe));
    }
    // Without a source (4-7 in the file) or a scale for the source's V/div
    // the count has no meaning here: it is shown blank and kept as it is.
    const auto scale = source >= 0 ? vdivScale(sourceVdivCode_) : std::nullopt;
    if (!scale) {
        QScopedValueRollback<bool> guard(updating_, true);
        // The edit is cleared under the guard, so its change signal does not reach
        // levelTextChanged as user input.
        TrigLevelA->clear();
        TLevelLabel->clear();
        return;
    }
    // The stored count is shown within the new limits; settings_.trigLevel itself is not changed
    // here.
    showLevel(levelView(sourceVdivCode_, *scale, settings_.trigLevel, levelLimitsMv_));
}

bool TPanelControl::levelInVolts() const
{
    return timeTrigger_->levelInVolts();
}

void TPanelControl::applyLevelLimits()
{
    timeTrigger_->applyLevelLimits(levelLimitsMv_);
}

void TPanelControl::showLevel(const LevelView& view)
{
    QScopedValueRollback<bool> guard(updating_, true);
    timeTrigger_->showLevel(view, levelLimitsMv_);
}

void TPanelControl::TrigLevelAChange()
{
    const auto scale = vdivScale(sourceVdivCode_);
    const auto value = values::parseSpinValue(TrigLevelA->text(), TrigLevelA->locale());
    // With no scale or no parsable text, the text is left as it is for the user to finish.
    if (!scale || !value) return;
    const bool volts = levelInVolts();
    const LevelView view = levelRetyped(sourceVdivCode_, *scale, *value, volts);
    // The edit is rewritten only when the rule changes the unit or the value, so an entry the rule
    // accepts as it is stays untouched.
    if (view.volts != volts || view.value != *value) showLevel(view);
}

void TPanelControl::levelTextChanged()
{
    // Signals caused by the window's own filling are dropped.
    if (updating_) return;
    // Typing goes on undisturbed; the unit follows when the edit is done.
    // Steps of the up/down buttons set the text and apply at once.
    if (TrigLevelA->isModified()) {
        levelTyped_ = true;
        return;
    }
    TrigLevelAChange();
}

void TPanelControl::levelEditFinished()
{
    // editingFinished also fires on focus loss after no typing; those calls are ignored.
    if (!levelTyped_) return;
    levelTyped_ = false;
    TrigLevelAChange();
}

void TPanelControl::storeLevel()
{
    // With no source shown, the record's level count is kept as it was.
    if (TrigsourceA->currentIndex() < 0) return;
    if (const auto scale = vdivScale(sourceVdivCode_))
        settings_.trigLevel = levelCount(*scale, TrigLevelA->GetValue_F(), levelInVolts());
}

// ---- SET

void TPanelControl::SETUPClick()
{
    // The level, offsets and intensities are stored only here, so they must be written before
    // sendBack or the record would go out with old values.
    storeLevel();
    for (ChannelPanel* p : Panel)
        p->storeOffset();
    display_->store(settings_);
    exchange_.sendBack(settings_);
}

// ---- dropped files

void TPanelControl::dropFile(const QString& path)
{
    const SetupSource source = SetupSource::read(path);
    // record() is empty for an unreadable file or a record that is not exactly the setup file's
    // size; sendFault says which.
    const QByteArray record = source.record();
    if (record.isEmpty()) {
        op_.message(source.sendFault(), QStringLiteral("PanelControl"));
        return;
    }
    if (!op_.askYesNo(source.sendQuestion(), QStringLiteral("PanelControl"),
                      link::Operator::DefaultButton::No))
        return;
    // Refused with a beep when the link cannot take it.
    if (exchange_.sendRecord(record)) sending_ = record;
}

void TPanelControl::recordSent(const link::OperationResult& result)
{
    // Another sender's record (a restore's) is not this window's to show.
    const QByteArray record = std::exchange(sending_, {});
    // sending_ is cleared above whatever the outcome, so a failed send leaves the record as it
    // was, and a later result finds nothing to show.
    if (record.isEmpty() || !result.ok()) return;
    // The instrument recalled exactly these bytes.
    settings_ = decodePanel(record);
    // The controls are refilled from the decoded bytes, so the window shows what the instrument
    // recalled.
    fillControls();
}

QString TPanelControl::droppedFile(const QMimeData* data)
{
    // Exactly one URL is accepted; a drag carrying several files is refused.
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().first();
    // A remote URL or a file that is neither a .png nor a .set file gives an empty path.
    if (!url.isLocalFile() || !SetupSource::isCandidate(url.toLocalFile())) return {};
    return url.toLocalFile();
}

void TPanelControl::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TPanelControl::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // The question waits for the operator; the drop itself ends first.
    QMetaObject::invokeMethod(
        this, [this, path] { dropFile(path); }, Qt::QueuedConnection);
}

} // namespace rz::panel
