#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator64>

namespace kxsim
{

// What the chaos instrument does with one reply.
struct ChaosReply {
    bool silent = false;     // no reply at all
    bool dropBefore = false; // the connection goes instead of the reply
    qint64 dropAfter = -1;   // the connection goes after this many bytes of it
    QByteArray junk;         // sent in front of the reply
    int delayMs = 0;         // before the first byte
    QList<qsizetype> cuts;   // the reply leaves in pieces, cut here
    int gapMs = 0;           // between the pieces
};

// After a command that has no reply.
struct ChaosQuiet {
    bool drop = false;
    QByteArray junk; // unasked bytes
};

// The faults of `kxsim --chaos SEED`: every decision comes from one
// generator seeded once, so the same seed and the same commands give the
// same run.
class Chaos
{
public:
    explicit Chaos(quint64 seed = 0, int maxDelayMs = 3000);
    void reseed(quint64 seed, int maxDelayMs);

    ChaosReply reply(qsizetype size);
    ChaosQuiet quiet();

private:
    bool chance(int percent);
    QByteArray junk();

    QRandomGenerator64 m_random;
    int m_maxDelayMs;
};

} // namespace kxsim
