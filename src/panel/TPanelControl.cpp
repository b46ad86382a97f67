#include "panel/TPanelControl.h"

#include "link/Operator.h"
#include "panel/ChannelPanel.h"
#include "panel/DisplayPanel.h"
#include "panel/ModePanel.h"
#include "panel/PanelExchange.h"
#include "panel/PanelLists.h"
#include "panel/PanelWidgets.h"
#include "panel/TimeTriggerPanel.h"
#include "widgets/Cspinedit_f.h"
#include "widgets/DesignFont.h"
#include "widgets/DropDownCombo.h"
#include "widgets/SpinValueText.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QToolButton>

namespace rz::panel
{

namespace
{

constexpr int kTvMode = 1; // "TV" in TrigModeA

void setPosition(QComboBox* box, int position)
{
    box->setCurrentIndex(position < box->count() ? position : -1);
}

} // namespace

TPanelControl::TPanelControl(PanelExchange& exchange, link::Operator& op, QWidget* parent)
    : QWidget(parent, Qt::Window), exchange_(exchange), op_(op)
{
    setObjectName(QStringLiteral("PanelControl"));
    setWindowTitle(QStringLiteral("PanelControl"));
    setFont(widgets::designFont());
    resize(724, 454);

    buildChannels();
    buildModePanel();
    buildTriggerPanel();
    buildDisplayPanel();
    buildButtons();
    connectControls();

    connect(&exchange_, &PanelExchange::showPanelWindow, this, &TPanelControl::showPanelWindow);
}

// ---- building

void TPanelControl::buildChannels()
{
    for (int c = 0; c < kChannelCount; ++c) {
        const int left = 8 + c * 178;
        CH[c] = new QPushButton(QStringLiteral("CH%1").arg(c + 1), this);
        CH[c]->setObjectName(CH[c]->text());
        CH[c]->setGeometry(left, 4, 64, 26);
        Panel[c] = new ChannelPanel(c, this);
        Panel[c]->setGeometry(left, 32, 172, 166);
        setChannelFont(c, false);
    }
    ADD = Panel[0]->addOrInv;
    INV = Panel[1]->addOrInv;
}

void TPanelControl::buildModePanel()
{
    auto* p = new ModePanel(this);
    p->setGeometry(8, 206, 172, 198);
    Mode = p->Mode;
    SweepMode = p->SweepMode;
    ALT = p->ALT;
    CHOP = p->CHOP;
    BWL = p->BWL;
}

void TPanelControl::buildTriggerPanel()
{
    auto* p = new TimeTriggerPanel(this);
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
    SETUP = button(QStringLiteral("SETUP"), QStringLiteral("SET"), 452);
    Cancel = button(QStringLiteral("Cancel"), QStringLiteral("Cancel"), 540);
    REREAD = button(QStringLiteral("REREAD"), QStringLiteral("REREAD"), 628);
}

void TPanelControl::connectChannel(int c)
{
    ChannelPanel* p = Panel[c];
    connect(CH[c], &QPushButton::clicked, this, [this, c] { CHnClick(c); });
    connect(p->VDIV, &QComboBox::activated, this, [this, c] { VDIV_CnChange(c); });
    connect(p->VDIV, &widgets::DropDownCombo::droppingDown, this,
            [this, c] { VDIV_CnDropDown(c); });
    connect(p->Offset, &widgets::TCSpinEdit_F::changed, this, [this, c] {
        if (!updating_) Offset_CnChange(c);
    });
    onDown(p->DC, this, &updating_, [this, c] { DC_CnClick(c); });
    onDown(p->AC, this, &updating_, [this, c] { AC_CnClick(c); });
    if (!hasInputSelector(c)) return;
    onDown(p->Cupl1M, this, &updating_, [this, c] { Cupl1M_CnClick(c); });
    onDown(p->Cupl50, this, &updating_, [this, c] { Cupl50_CnClick(c); });
    onToggle(p->GND, this, &updating_, [this, c] { GND_CnClick(c); });
}

void TPanelControl::connectControls()
{
    for (int c = 0; c < kChannelCount; ++c)
        connectChannel(c);
    onToggle(ADD, this, &updating_, [this] { ADDClick(); });
    onToggle(INV, this, &updating_, [this] { INVClick(); });

    connect(Mode, &QComboBox::activated, this, &TPanelControl::ModeChange);
    connect(SweepMode, &QComboBox::activated, this, &TPanelControl::SweepModeChange);
    onDown(ALT, this, &updating_, [this] { ALTClick(); });
    onDown(CHOP, this, &updating_, [this] { CHOPClick(); });
    connect(BWL, &QComboBox::activated, this, &TPanelControl::BWLChange);

    onDown(Select_A, this, &updating_, [this] { Select_AClick(); });
    onDown(Select_B, this, &updating_, [this] { Select_BClick(); });
    connect(TDIV_A, &QComboBox::activated, this, &TPanelControl::TDIV_AChange);
    connect(TDIV_B, &QComboBox::activated, this, &TPanelControl::TDIV_BChange);
    connect(TrigsourceA, &QComboBox::activated, this, &TPanelControl::TrigsourceAChange);
    connect(TrigModeA, &QComboBox::activated, this, &TPanelControl::TrigModeAChange);
    connect(TrigCuplA, &QComboBox::activated, this, &TPanelControl::TrigCuplAChange);
    connect(TrigCuplTV, &QComboBox::activated, this, &TPanelControl::TrigCuplTVChange);
    connect(TrigLevelA, &widgets::TCSpinEdit_F::changed, this, &TPanelControl::levelTextChanged);
    connect(TrigLevelA, &QLineEdit::editingFinished, this, &TPanelControl::levelEditFinished);
    onDown(SlopeM, this, &updating_, [this] { SlopeMClick(); });
    onDown(SlopeP, this, &updating_, [this] { SlopePClick(); });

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
    if (!exchange_.readWorkFile(settings_)) {
        op_.message(QStringLiteral("UnitError"), QString());
        return;
    }
    fillControls();
}

void TPanelControl::closeEvent(QCloseEvent* event)
{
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
    exchange_.panel1Click();
}

// ---- filling

void TPanelControl::fillControls()
{
    QScopedValueRollback<bool> guard(updating_, true);
    setPosition(TrigCuplA, settings_.trigCoupling);
    setPosition(TrigCuplTV, settings_.tvCoupling);
    setPosition(TrigModeA, settings_.trigMode);
    setPosition(TrigsourceA, settings_.trigSource);

    for (int c = 0; c < kChannelCount; ++c) {
        ChannelSettings& ch = settings_.channels[c];
        if (hasInputSelector(c)) setInput50(c, ch.input50 == 1);
        Panel[c]->VDIV->setCurrentIndex(vdivPosition(c, ch.vdiv));
        VDIV_CnChange(c);
        showOffset(c);
        ch.dc == 1 ? DC_CnClick(c) : AC_CnClick(c);
        if (hasInputSelector(c)) {
            Panel[c]->addOrInv->setChecked((c == 0 ? settings_.add : settings_.inv) == 1);
            Panel[c]->GND->setChecked(ch.gnd == 1);
        }
        channelShown_[c] = ch.on == 1;
        setChannelState(c, channelShown_[c]);
    }

    TrigsourceAChange();
    TrigModeAChange();
    TrigLevelAChange();
    settings_.slopeMinus == 1 ? SlopeMClick() : SlopePClick();
    settings_.selectB == 1 ? Select_BClick() : Select_AClick();

    setPosition(TDIV_A, tdivPosition(settings_.tdivA, TDIV_A->count()));
    setPosition(TDIV_B, tdivPosition(settings_.tdivB, TDIV_B->count()));
    setPosition(Mode, settings_.mode);
    setPosition(SweepMode, settings_.sweepMode);
    setPosition(BWL, settings_.channels[0].bwl);
    settings_.chop == 1 ? CHOPClick() : ALTClick();

    for (int c = 0; c < kChannelCount; ++c) {
        const QString mark = probeMark(settings_.channels[c].probe);
        Panel[c]->Vx10->setText(mark);
        Panel[c]->offx10->setText(mark);
    }
    display_->show(settings_);
}

// ---- channels

void TPanelControl::CHnClick(int c)
{
    channelShown_[c] = !channelShown_[c];
    setChannelState(c, channelShown_[c]);
}

void TPanelControl::setChannelState(int c, bool on)
{
    for (QWidget* w : Panel[c]->switchedControls())
        w->setEnabled(on);
    setChannelFont(c, on);
    settings_.channels[c].on = on ? 1 : 0;
}

void TPanelControl::setChannelFont(int c, bool on)
{
    QFont f = CH[c]->font();
    f.setPointSize(on ? 12 : 9);
    f.setBold(on);
    CH[c]->setFont(f);
}

void TPanelControl::VDIV_CnChange(int c)
{
    ChannelPanel* p = Panel[c];
    const bool fiftyOhm = p->Cupl50 && p->Cupl50->isChecked();
    const VdivChoice choice = vdivChoice(c, p->VDIV->currentIndex(), fiftyOhm);
    if (choice.position != p->VDIV->currentIndex()) p->VDIV->setCurrentIndex(choice.position);
    // Without a selection the file's code and count are kept as they are.
    if (choice.code < 0) return;
    settings_.channels[c].vdiv = quint8(choice.code);
    showOffset(c);
    storeOffset(c);
    TrigsourceAChange();
}

void TPanelControl::VDIV_CnDropDown(int c)
{
    // What was typed since the last store survives the V/div change.
    storeOffset(c);
}

void TPanelControl::showOffset(int c)
{
    QScopedValueRollback<bool> guard(updating_, true);
    Panel[c]->showOffset(settings_.channels[c]);
}

void TPanelControl::storeOffset(int c)
{
    Panel[c]->storeOffset(settings_.channels[c]);
}

void TPanelControl::Offset_CnChange(int c)
{
    if (TrigsourceA->currentIndex() != c) return;
    const auto scale = vdivScale(sourceVdivCode_);
    widgets::TCSpinEdit_F* edit = Panel[c]->Offset;
    // Read without rewriting the text: the user may be half-way through typing.
    const auto offset = widgets::parseSpinValue(edit->text(), edit->locale());
    if (!scale || !offset) return;
    levelLimitsMv_ = levelLimitsMv(*scale, *offset);
    applyLevelLimits();
}

void TPanelControl::DC_CnClick(int c)
{
    settings_.channels[c].dc = 1;
    Panel[c]->DC->setChecked(true);
}

void TPanelControl::AC_CnClick(int c)
{
    settings_.channels[c].dc = 0;
    Panel[c]->AC->setChecked(true);
}

void TPanelControl::setInput50(int c, bool fiftyOhm)
{
    Panel[c]->showInput50(fiftyOhm);
    settings_.channels[c].input50 = fiftyOhm ? 1 : 0;
}

void TPanelControl::Cupl1M_CnClick(int c)
{
    setInput50(c, false);
}

void TPanelControl::Cupl50_CnClick(int c)
{
    setInput50(c, true);
    // 5V and 2V are gone: the list moves to 1V, and the record and the
    // offset scale move with it.
    const int position = Panel[c]->VDIV->currentIndex();
    if (position >= 0 && position < 2) {
        storeOffset(c);
        VDIV_CnChange(c);
    }
}

void TPanelControl::GND_CnClick(int c)
{
    settings_.channels[c].gnd = Panel[c]->GND->isChecked() ? 1 : 0;
}

void TPanelControl::ADDClick()
{
    settings_.add = ADD->isChecked() ? 1 : 0;
}

void TPanelControl::INVClick()
{
    settings_.inv = INV->isChecked() ? 1 : 0;
}

// ---- mode panel

void TPanelControl::ModeChange()
{
    if (Mode->currentIndex() >= 0) settings_.mode = quint8(Mode->currentIndex());
}

void TPanelControl::SweepModeChange()
{
    if (SweepMode->currentIndex() >= 0) settings_.sweepMode = quint8(SweepMode->currentIndex());
}

void TPanelControl::ALTClick()
{
    settings_.chop = 0;
    ALT->setChecked(true);
}

void TPanelControl::CHOPClick()
{
    settings_.chop = 1;
    CHOP->setChecked(true);
}

void TPanelControl::BWLChange()
{
    if (BWL->currentIndex() < 0) return;
    for (ChannelSettings& ch : settings_.channels)
        ch.bwl = quint8(BWL->currentIndex());
}

// ---- time base and trigger

void TPanelControl::setSelectA(bool a)
{
    timeTrigger_->showSelectA(a);
    settings_.selectB = a ? 0 : 1;
}

void TPanelControl::Select_AClick()
{
    setSelectA(true);
}

void TPanelControl::Select_BClick()
{
    setSelectA(false);
}

void TPanelControl::TDIV_AChange()
{
    if (TDIV_A->currentIndex() >= 0) settings_.tdivA = quint8(TDIV_A->currentIndex() + 1);
}

void TPanelControl::TDIV_BChange()
{
    if (TDIV_B->currentIndex() >= 0) settings_.tdivB = quint8(TDIV_B->currentIndex() + 1);
}

void TPanelControl::TrigModeAChange()
{
    const int position = TrigModeA->currentIndex();
    if (position >= 0) settings_.trigMode = quint8(position);
    timeTrigger_->showTvMode(position == kTvMode);
}

void TPanelControl::TrigCuplAChange()
{
    if (TrigCuplA->currentIndex() >= 0) settings_.trigCoupling = quint8(TrigCuplA->currentIndex());
}

void TPanelControl::TrigCuplTVChange()
{
    if (TrigCuplTV->currentIndex() >= 0) settings_.tvCoupling = quint8(TrigCuplTV->currentIndex());
}

void TPanelControl::SlopeMClick()
{
    SlopeM->setChecked(true);
    settings_.slopeMinus = 1;
    if (TrigModeA->currentIndex() == kTvMode) settings_.tvSlopeMinus = 1;
}

void TPanelControl::SlopePClick()
{
    SlopeP->setChecked(true);
    settings_.slopeMinus = 0;
    if (TrigModeA->currentIndex() == kTvMode) settings_.tvSlopeMinus = 0;
}

void TPanelControl::TrigsourceAChange()
{
    const int source = TrigsourceA->currentIndex();
    // A source the list cannot show (4-7 in the file) is left as it is.
    if (source >= 0) {
        const ChannelSettings& ch = settings_.channels[source];
        settings_.trigSource = quint8(source);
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
        TrigLevelA->clear();
        TLevelLabel->clear();
        return;
    }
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
    const auto value = widgets::parseSpinValue(TrigLevelA->text(), TrigLevelA->locale());
    if (!scale || !value) return;
    const bool volts = levelInVolts();
    const LevelView view = levelRetyped(sourceVdivCode_, *scale, *value, volts);
    if (view.volts != volts || view.value != *value) showLevel(view);
}

void TPanelControl::levelTextChanged()
{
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
    if (!levelTyped_) return;
    levelTyped_ = false;
    TrigLevelAChange();
}

void TPanelControl::storeLevel()
{
    if (TrigsourceA->currentIndex() < 0) return;
    if (const auto scale = vdivScale(sourceVdivCode_))
        settings_.trigLevel = levelCount(*scale, TrigLevelA->GetValue_F(), levelInVolts());
}

// ---- SET

void TPanelControl::SETUPClick()
{
    storeLevel();
    for (int c = 0; c < kChannelCount; ++c)
        storeOffset(c);
    display_->store(settings_);
    exchange_.sendBack(settings_);
}

} // namespace rz::panel
