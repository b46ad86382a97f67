#include "panel/TPanelControl.h"

#include "link/Operator.h"
#include "panel/ChannelPanel.h"
#include "panel/PanelExchange.h"
#include "panel/PanelLists.h"
#include "panel/PanelWidgets.h"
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
#include <QSlider>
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
    QFrame* f = frame(QStringLiteral("ModePanel"), this, QRect(8, 206, 172, 198));
    label(QStringLiteral("MODE"), f, QRect(6, 4, 100, 16));
    Mode = list(QStringLiteral("Mode"), modeItems(), f, QRect(6, 20, 156, 24));
    label(QStringLiteral("SWEEP MODE"), f, QRect(6, 52, 100, 16));
    SweepMode = list(QStringLiteral("SweepMode"), sweepModeItems(), f, QRect(6, 68, 156, 24));
    ALT = speedButton(QStringLiteral("ALT"), QStringLiteral("ALT"), f, QRect(6, 104, 60, 24));
    CHOP = speedButton(QStringLiteral("CHOP"), QStringLiteral("CHOP"), f, QRect(70, 104, 60, 24));
    group(ALT, CHOP);
    ALT->setChecked(true);
    label(QStringLiteral("BWL"), f, QRect(6, 140, 100, 16));
    BWL = list(QStringLiteral("BWL"), bwlItems(), f, QRect(6, 156, 90, 24));
}

void TPanelControl::buildTriggerPanel()
{
    QFrame* f = frame(QStringLiteral("TimePanel"), this, QRect(186, 206, 350, 198));
    Select_A = speedButton(QStringLiteral("Select_A"), QStringLiteral("A"), f, QRect(6, 6, 40, 24));
    Select_B =
        speedButton(QStringLiteral("Select_B"), QStringLiteral("B"), f, QRect(48, 6, 40, 24));
    group(Select_A, Select_B);
    Select_A->setChecked(true);
    label(QStringLiteral("Time/Div"), f, QRect(110, 10, 80, 16));
    TDIV_A = list(QStringLiteral("TDIV_A"), tdivItems(false), f, QRect(6, 36, 100, 24));
    TDIV_B = list(QStringLiteral("TDIV_B"), tdivItems(true), f, QRect(110, 36, 100, 24));
    TDIV_B->setEnabled(false);
    // One label stands over both lists, and the TV list shares COUPL's place.
    TDIV_A->setAccessibleName(QStringLiteral("Time/Div A"));
    TDIV_B->setAccessibleName(QStringLiteral("Time/Div B"));

    label(QStringLiteral("TRIG MODE"), f, QRect(6, 70, 100, 16));
    TrigModeA = list(QStringLiteral("TrigModeA"), trigModeItems(), f, QRect(6, 86, 100, 24));
    label(QStringLiteral("SOURCE"), f, QRect(110, 70, 80, 16));
    TrigsourceA = list(QStringLiteral("TrigsourceA"), trigSourceItems(), f, QRect(110, 86, 90, 24));
    label(QStringLiteral("COUPL"), f, QRect(206, 70, 80, 16));
    TrigCuplA = list(QStringLiteral("TrigCuplA"), trigCouplingItems(), f, QRect(206, 86, 90, 24));
    TrigCuplTV = list(QStringLiteral("TrigCuplTV"), tvCouplingItems(), f, TrigCuplA->geometry());
    TrigCuplTV->setEnabled(false);
    TrigCuplTV->setAccessibleName(QStringLiteral("COUPL TV"));
    TrigCuplTV->hide();

    label(QStringLiteral("TRIG LEVEL"), f, QRect(6, 120, 100, 16));
    TrigLevelA = new widgets::TCSpinEdit_F(f);
    TrigLevelA->setObjectName(QStringLiteral("TrigLevelA"));
    TrigLevelA->setGeometry(6, 136, 110, 24);
    TLevelLabel = label(QStringLiteral("mV"), f, QRect(120, 140, 26, 16));
    TLevelLabel->setObjectName(QStringLiteral("TLevelLabel"));
    Tr_Lx10 = label(QString(), f, QRect(148, 140, 40, 16), true);
    Tr_Lx10->setObjectName(QStringLiteral("Tr_Lx10"));
    SlopeP =
        speedButton(QStringLiteral("SlopeP"), QStringLiteral("＋"), f, QRect(206, 136, 40, 24));
    SlopeM =
        speedButton(QStringLiteral("SlopeM"), QStringLiteral("－"), f, QRect(250, 136, 40, 24));
    group(SlopeP, SlopeM);
}

void TPanelControl::buildDisplayPanel()
{
    QFrame* f = frame(QStringLiteral("DisplayPanel"), this, QRect(542, 206, 172, 198));
    const auto bar = [f](const QString& name, const QString& caption, int maximum, int step,
                         int row) {
        label(caption, f, QRect(6, 10 + 38 * row, 70, 16));
        return trackBar(name, maximum, step, f, QRect(76, 6 + 38 * row, 90, 24));
    };
    A_inten = bar(QStringLiteral("A_inten"), QStringLiteral("A Inten"), 4095, 16, 0);
    B_inten = bar(QStringLiteral("B_inten"), QStringLiteral("B Inten"), 4095, 16, 1);
    Readout = bar(QStringLiteral("Readout"), QStringLiteral("Readout"), 255, 4, 2);
    Focus = bar(QStringLiteral("Focus"), QStringLiteral("Focus"), 255, 4, 3);
    Scale = bar(QStringLiteral("Scale"), QStringLiteral("Persistense"), 255, 4, 4);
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
    A_inten->setValue(settings_.aIntensity);
    B_inten->setValue(settings_.bIntensity);
    Readout->setValue(settings_.readout);
    Focus->setValue(settings_.focus);
    Scale->setValue(settings_.scale);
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
    widgets::TCSpinEdit_F* edit = Panel[c]->Offset;
    const ChannelSettings& ch = settings_.channels[c];
    const auto scale = vdivScale(ch.vdiv);
    Panel[c]->Unit->setText(offsetUnit(ch.vdiv));
    if (!scale) {
        edit->SetIncrement(0);
        edit->SetMinValue_F(0);
        edit->SetMaxValue_F(0);
        edit->clear();
        return;
    }
    edit->SetIncrement(scale->offsetStep);
    edit->SetSense(3);
    edit->SetMaxValue_F(scale->offsetMax);
    edit->SetMinValue_F(-scale->offsetMax);
    edit->SetValue_F(offsetShown(*scale, ch.offset));
}

void TPanelControl::storeOffset(int c)
{
    ChannelSettings& ch = settings_.channels[c];
    if (const auto scale = vdivScale(ch.vdiv))
        ch.offset = offsetCount(*scale, Panel[c]->Offset->GetValue_F());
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
    ChannelPanel* p = Panel[c];
    const QStringList items = vdivItems(c, fiftyOhm);
    for (int i = 0; i < 2; ++i)
        p->VDIV->setItemText(i, items[i]);
    settings_.channels[c].input50 = fiftyOhm ? 1 : 0;
    (fiftyOhm ? p->Cupl50 : p->Cupl1M)->setChecked(true);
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
    (a ? Select_A : Select_B)->setChecked(true);
    settings_.selectB = a ? 0 : 1;
    for (QWidget* w : std::initializer_list<QWidget*>{TDIV_A, TrigModeA, TrigsourceA, TrigCuplA,
                                                      TrigLevelA, SlopeM, SlopeP})
        w->setEnabled(a);
    TDIV_B->setEnabled(!a);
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
    const bool tv = position == kTvMode;
    TrigCuplA->setEnabled(!tv);
    TrigCuplA->setVisible(!tv);
    TrigCuplTV->setEnabled(tv);
    TrigCuplTV->setVisible(tv);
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
    return TLevelLabel->text() == QLatin1String("V");
}

void TPanelControl::applyLevelLimits()
{
    const double unit = levelInVolts() ? 1000 : 1;
    TrigLevelA->SetMinValue_F(levelLimitsMv_.min / unit);
    TrigLevelA->SetMaxValue_F(levelLimitsMv_.max / unit);
}

void TPanelControl::showLevel(const LevelView& view)
{
    QScopedValueRollback<bool> guard(updating_, true);
    TLevelLabel->setText(view.volts ? QStringLiteral("V") : QStringLiteral("mV"));
    applyLevelLimits();
    TrigLevelA->SetSense(view.decimals);
    TrigLevelA->SetIncrement(view.step);
    TrigLevelA->SetValue_F(view.value);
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
    settings_.aIntensity = quint16(A_inten->value());
    settings_.bIntensity = quint16(B_inten->value());
    settings_.readout = quint8(Readout->value());
    settings_.focus = quint8(Focus->value());
    settings_.scale = quint8(Scale->value());
    exchange_.sendBack(settings_);
}

} // namespace rz::panel
