/*
 * Measures the time between two byte patterns in the chunk log, by concatenating the chunks and
 * mapping byte positions back to the chunks that hold them.
 */
#include "SimTypes.h"

namespace kxsim
{

namespace
{

// Index of the chunk that holds byte `pos` of the concatenated log.
qsizetype chunkAt(const QList<qsizetype>& starts, qsizetype pos)
{
    qsizetype chunk = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        // starts is ascending, so the last start not past pos marks the chunk.
        if (starts[i] > pos) break;
        chunk = i;
    }
    return chunk;
}

} // namespace

qint64 usecBetween(const QList<LogEntry>& log, const QByteArray& first, const QByteArray& second,
                   qsizetype from)
{
    if (first.isEmpty() || second.isEmpty()) return -1;
    QByteArray all;
    QList<qsizetype> starts;
    for (const LogEntry& e : log) {
        starts.append(all.size());
        all += e.bytes;
    }
    const qsizetype a = all.indexOf(first, from);
    if (a < 0) return -1;
    const qsizetype aEnd = a + first.size() - 1;
    // Searching from just past first keeps an overlap from matching. E.g. chunks "AB" at 10 µs and
    // "CD" at 25 µs, with first "B" and second "C", give 15.
    const qsizetype b = all.indexOf(second, aEnd + 1);
    if (b < 0) return -1;
    return log[chunkAt(starts, b)].usec - log[chunkAt(starts, aEnd)].usec;
}

} // namespace kxsim
