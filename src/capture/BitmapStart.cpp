/*
 * Scans each receive, joined with the last two bytes of the one before, for the bitmap signature.
 */
#include "capture/BitmapStart.h"

namespace rz::capture
{

QByteArray BitmapStart::take(QByteArrayView received, bool* found)
{
    const QByteArray joined = tail_ + received.toByteArray();
    const qsizetype p = joined.indexOf("BM6");
    *found = p >= 0;
    if (p < 0) {
        // Two bytes are kept, so a three-byte signature cut between receives still matches.
        tail_ = joined.right(2);
        skipped_ += received.size();
        return {};
    }
    tail_.clear();
    return joined.sliced(p);
}

} // namespace rz::capture
