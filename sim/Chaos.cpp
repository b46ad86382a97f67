/*
 * Every fault decision comes from one seeded 64-bit generator, so the order of calls to reply and
 * quiet fixes the sequence of faults, and reseed restarts it. reply settles silence first, then a
 * drop, junk, a delay, cut points and a gap. It draws some values only when an earlier chance
 * passed.
 */
#include "Chaos.h"

#include <algorithm>

namespace kxsim
{

Chaos::Chaos(quint64 seed, int maxDelayMs) : m_random(seed), m_maxDelayMs(maxDelayMs) {}

void Chaos::reseed(quint64 seed, int maxDelayMs)
{
    m_random.seed(seed);
    m_maxDelayMs = maxDelayMs;
}

bool Chaos::chance(int percent)
{
    // bounded(100) gives 0..99, so chance(8) is true for 8 of the 100 values; 0 is never true and
    // 100 always is.
    return m_random.bounded(100) < percent;
}

QByteArray Chaos::junk()
{
    // The length is 1..64: bounded(64) gives 0..63, plus one, so junk is never empty.
    QByteArray bytes(static_cast<qsizetype>(1 + m_random.bounded(64)), '\0');
    for (char& c : bytes)
        c = static_cast<char>(m_random.bounded(256));
    // A bitmap's start stays where the bitmap is.
    bytes.replace("BM6", "BM5");
    return bytes;
}

ChaosReply Chaos::reply(qsizetype size)
{
    ChaosReply r;
    // A silent reply returns before anything else is drawn, so it uses fewer generator values and
    // shifts every later decision.
    if (chance(8)) {
        r.silent = true;
        return r;
    }
    if (chance(5)) {
        if (chance(50))
            r.dropBefore = true;
        else
            r.dropAfter = static_cast<qint64>(m_random.bounded(static_cast<quint64>(size) + 1));
    }
    if (chance(10)) r.junk = junk();
    // chance(30) is drawn before the delay limit is tested, so the generator advances the same
    // with delays on or off.
    if (chance(30) && m_maxDelayMs > 0)
        r.delayMs = static_cast<int>(m_random.bounded(static_cast<quint64>(m_maxDelayMs) + 1));
    const qsizetype total = r.junk.size() + size;
    const int pieces = static_cast<int>(m_random.bounded(7));
    // Cuts fall in 1..total-1, so no piece is empty; a total of 10 gives cuts in 1..9, and a total
    // of 1 or 0 gives none.
    for (int i = 0; i < pieces && total > 1; ++i)
        r.cuts << static_cast<qsizetype>(1 + m_random.bounded(static_cast<quint64>(total - 1)));
    std::sort(r.cuts.begin(), r.cuts.end());
    // After sorting and dropping duplicates the cuts rise strictly, so up to six draws may give
    // fewer pieces.
    r.cuts.erase(std::unique(r.cuts.begin(), r.cuts.end()), r.cuts.end());
    // The gap is 0..30 ms.
    r.gapMs = static_cast<int>(m_random.bounded(31));
    return r;
}

ChaosQuiet Chaos::quiet()
{
    ChaosQuiet q;
    q.drop = chance(3);
    if (!q.drop && chance(3)) q.junk = junk();
    return q;
}

} // namespace kxsim
