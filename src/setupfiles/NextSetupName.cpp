/*
 * Reads each listed entry as a seven-digit number, keeping both the set of numbers seen and the
 * highest, and formats the proposal from the number chosen. The set is only searched once the
 * highest possible number is taken.
 */
#include "setupfiles/NextSetupName.h"

#include <QSet>

namespace rz::setupfiles
{

namespace
{

constexpr int highest = 9999999;

// The number of a listed "S0000012.set", whatever blanks pad it; -1 for
// any other name.
int listedNumber(QString entry)
{
    // Leading blanks and NULs are stripped first.
    while (entry.startsWith(QLatin1Char(' ')) || entry.startsWith(QChar(0)))
        entry.remove(0, 1);
    if (entry.size() != 12 || !entry.startsWith(QLatin1Char('S')) ||
        !entry.endsWith(QLatin1String(".set")))
        return -1;
    int n = 0;
    // Indices 1 to 7 are the digits between S and .set; "S0000012.set" gives 12.
    for (qsizetype i = 1; i < 8; ++i) {
        const char16_t c = entry[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

QString named(int number)
{
    return QStringLiteral("S%1").arg(number, 7, 10, QLatin1Char('0'));
}

} // namespace

QString nextSetupName(const QStringList& entries)
{
    QSet<int> listed;
    int top = 0;
    for (const QString& entry : entries) {
        const int n = listedNumber(entry);
        if (n < 0) continue;
        listed.insert(n);
        top = qMax(top, n);
    }
    if (top < highest) return named(top + 1);
    for (int n = 1; n <= highest; ++n)
        if (!listed.contains(n)) return named(n);
    return {};
}

} // namespace rz::setupfiles
