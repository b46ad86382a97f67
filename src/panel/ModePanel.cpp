/*
 * Builds the mode section's lists and ALT/CHOP buttons at fixed places and ties each one to a
 * handler that writes the choice straight into the window's record, which is held from
 * construction on. show puts any record into the controls with updating_ raised for its whole run,
 * and store copies the controls into any record.
 */
#include "panel/ModePanel.h"

#include "panel/PanelLists.h"
#include "panel/PanelSettings.h"
#include "panel/PanelWidgets.h"

#include <QComboBox>
#include <QScopedValueRollback>
#include <QToolButton>

namespace rz::panel
{

namespace
{

void storeMode(const QComboBox* box, PanelSettings& s)
{
    // An index of -1 (no selection) leaves the field as it is; otherwise the list position is the
    // stored code.
    if (box->currentIndex() >= 0) s.mode = quint8(box->currentIndex());
}

void storeSweepMode(const QComboBox* box, PanelSettings& s)
{
    if (box->currentIndex() >= 0) s.sweepMode = quint8(box->currentIndex());
}

void storeBwl(const QComboBox* box, PanelSettings& s)
{
    if (box->currentIndex() < 0) return;
    // One list stands for all channels, so each channel block gets the same code; show reads it
    // back from channel 0 only.
    for (ChannelSettings& ch : s.channels)
        ch.bwl = quint8(box->currentIndex());
}

} // namespace

ModePanel::ModePanel(PanelSettings& record, QWidget* parent) : QFrame(parent), record_(record)
{
    setObjectName(QStringLiteral("ModePanel"));
    setFrameShape(QFrame::StyledPanel);
    label(QStringLiteral("MODE"), this, QRect(6, 4, 100, 16));
    Mode = list(QStringLiteral("Mode"), modeItems(), this, QRect(6, 20, 156, 24));
    label(QStringLiteral("SWEEP MODE"), this, QRect(6, 52, 100, 16));
    SweepMode = list(QStringLiteral("SweepMode"), sweepModeItems(), this, QRect(6, 68, 156, 24));
    ALT = speedButton(QStringLiteral("ALT"), QStringLiteral("ALT"), this, QRect(6, 104, 60, 24));
    CHOP =
        speedButton(QStringLiteral("CHOP"), QStringLiteral("CHOP"), this, QRect(70, 104, 60, 24));
    group(ALT, CHOP);
    ALT->setChecked(true);
    label(QStringLiteral("BWL"), this, QRect(6, 140, 100, 16));
    BWL = list(QStringLiteral("BWL"), bwlItems(), this, QRect(6, 156, 90, 24));

    connect(Mode, &QComboBox::activated, this, &ModePanel::ModeChange);
    connect(SweepMode, &QComboBox::activated, this, &ModePanel::SweepModeChange);
    onDown(ALT, this, &updating_, [this] { ALTClick(); });
    onDown(CHOP, this, &updating_, [this] { CHOPClick(); });
    connect(BWL, &QComboBox::activated, this, &ModePanel::BWLChange);
}

void ModePanel::show(const PanelSettings& settings)
{
    // The rollback puts updating_ back to its former value when show returns, so the flag marks
    // only this call.
    QScopedValueRollback<bool> guard(updating_, true);
    setListPosition(Mode, settings.mode);
    setListPosition(SweepMode, settings.sweepMode);
    setListPosition(BWL, settings.channels[0].bwl);
    // Going through the click handlers also writes chop into the window's record, not only into
    // the buttons; any chop other than 1 shows as ALT.
    settings.chop == 1 ? CHOPClick() : ALTClick();
}

void ModePanel::store(PanelSettings& settings) const
{
    storeMode(Mode, settings);
    storeSweepMode(SweepMode, settings);
    // Chop comes from CHOP's check state: checked gives 1, otherwise 0.
    settings.chop = CHOP->isChecked() ? 1 : 0;
    storeBwl(BWL, settings);
}

void ModePanel::ModeChange()
{
    storeMode(Mode, record_);
}

void ModePanel::SweepModeChange()
{
    storeSweepMode(SweepMode, record_);
}

void ModePanel::ALTClick()
{
    record_.chop = 0;
    ALT->setChecked(true);
}

void ModePanel::CHOPClick()
{
    record_.chop = 1;
    CHOP->setChecked(true);
}

void ModePanel::BWLChange()
{
    storeBwl(BWL, record_);
}

} // namespace rz::panel
