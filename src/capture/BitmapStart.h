#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace rz::capture
{

// Finds where a bitmap begins ("BM6") in a reply that arrives receive by
// receive: the signature may be cut between two receives, and junk before
// it is counted so that a reply with no bitmap in it can be given up.
class BitmapStart
{
public:
    void reset()
    {
        tail_.clear();
        skipped_ = 0;
    }
    // The bitmap's bytes from its signature on, out of this receive (joined
    // with what was kept of the one before); empty while none has begun.
    // `found` says whether it began here.
    QByteArray take(QByteArrayView received, bool* found);
    // Bytes passed over looking for the signature.
    qint64 skipped() const { return skipped_; }

private:
    // The last bytes of a receive without the signature: it may begin there.
    QByteArray tail_;
    qint64 skipped_ = 0;
};

} // namespace rz::capture
