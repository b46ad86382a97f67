/*
 * Maps between list positions in the front-panel window and codes in the panel file for V/div,
 * time/div and the window's other lists. CH1 and CH2 use a ten-item V/div list whose position
 * equals the code, while CH3 and CH4 use a two-item list. vdivPosition goes from a file code to a
 * list position, and vdivChoice goes from a chosen position back to a code.
 */
#include "panel/PanelLists.h"

namespace rz::panel
{

namespace
{

// The first place allowed at 50 Ohm; places below it are blanked in the list and moved up to it
// when chosen.
constexpr int kFirstFiftyOhmPosition = 2; // "1V": 5V and 2V are not available at 50 Ohm

} // namespace

QStringList vdivItems(int channel, bool fiftyOhm)
{
    if (!hasInputSelector(channel)) return {QStringLiteral("500mV"), QStringLiteral("100mV")};
    QStringList items{QStringLiteral("5V"),    QStringLiteral("2V"),    QStringLiteral("1V"),
                      QStringLiteral("500mV"), QStringLiteral("200mV"), QStringLiteral("100mV"),
                      QStringLiteral("50mV"),  QStringLiteral("20mV"),  QStringLiteral("10mV"),
                      QStringLiteral("5mV")};
    if (fiftyOhm)
        for (int i = 0; i < kFirstFiftyOhmPosition; ++i)
            items[i] = QStringLiteral("NONE");
    return items;
}

int vdivPosition(int channel, int code)
{
    // On CH3 and CH4, code 3 is position 0 ("500mV") and every other code, even an invalid one, is
    // position 1 ("100mV").
    if (!hasInputSelector(channel)) return code == 3 ? 0 : 1;
    return listPosition(code, 10);
}

VdivChoice vdivChoice(int channel, int position, bool fiftyOhm)
{
    if (!hasInputSelector(channel)) {
        if (position < 0 || position > 1) return {-1, -1};
        // Position 0 gives code 3 and position 1 gives code 5, the inverse of vdivPosition for
        // those two codes.
        return {position, 2 * position + 3};
    }
    // No selection (a code without a place) stays so, 50 Ohm or not.
    if (position < 0 || position > 9) return {-1, -1};
    // For example, position 0 (5V) at 50 Ohm becomes position 2 with code 2 ("1V"); the returned
    // position tells the window where its list must move.
    if (fiftyOhm && position < kFirstFiftyOhmPosition) position = kFirstFiftyOhmPosition;
    return {position, position};
}

QStringList tdivItems(bool timeBaseB)
{
    QStringList items{QStringLiteral("200ms"), QStringLiteral("100ms"), QStringLiteral("50ms"),
                      QStringLiteral("20ms"),  QStringLiteral("10ms"),  QStringLiteral("5ms"),
                      QStringLiteral("2ms"),   QStringLiteral("1ms"),   QStringLiteral("500us"),
                      QStringLiteral("200us"), QStringLiteral("100us"), QStringLiteral("50us"),
                      QStringLiteral("20us"),  QStringLiteral("10us"),  QStringLiteral("5us"),
                      QStringLiteral("2us"),   QStringLiteral("1us"),   QStringLiteral("500ns"),
                      QStringLiteral("200ns"), QStringLiteral("100ns"), QStringLiteral("50ns"),
                      QStringLiteral("20ns"),  QStringLiteral("10ns"),  QStringLiteral("5ns")};
    // Only the B base goes down to 2ns, which gives it 25 items against the A base's 24.
    if (timeBaseB) items << QStringLiteral("2ns");
    return items;
}

QStringList modeItems()
{
    return {QStringLiteral("AUTO"), QStringLiteral("NORMAL"), QStringLiteral("SINGLE/RESET")};
}

QStringList sweepModeItems()
{
    return {QStringLiteral("X-Y"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ALT")};
}

QStringList bwlItems()
{
    return {QStringLiteral("OFF"), QStringLiteral("200M"), QStringLiteral("20M")};
}

QStringList trigSourceItems()
{
    return {QStringLiteral("CH1"), QStringLiteral("CH2"), QStringLiteral("CH3"),
            QStringLiteral("CH4")};
}

QStringList trigCouplingItems()
{
    return {QStringLiteral("AC"), QStringLiteral("DC"), QStringLiteral("HF_R"),
            QStringLiteral("LF_R")};
}

QStringList tvCouplingItems()
{
    QStringList items{QStringLiteral("TV-H"), QStringLiteral("BOTH")};
    // Eight field items follow TV-H and BOTH, for 10 positions in all.
    for (int i = 1; i <= 8; ++i)
        items << QStringLiteral("FLD%1").arg(i);
    return items;
}

QStringList trigModeItems()
{
    return {QStringLiteral("EDGE"), QStringLiteral("TV"), QStringLiteral("EVENT")};
}

} // namespace rz::panel
