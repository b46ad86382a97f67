/*
 * Watches one file download on a Session so that a failed fetch can be explained. While the
 * session's reply handler is onGetFileReply and the transfer still awaits its header, it keeps the
 * first bytes of the reply, and it notes when the transfer reports downloadFailed. cause turns
 * those bytes and the session's expected and received counts into one sentence; arrivedWhole and
 * progress read the same counts.
 */
#include "cli/FetchWatch.h"

#include "link/Session.h"
#include "link/TrafficLog.h"
#include "setupfiles/Transfer.h"

#include <algorithm>

namespace rz::cli
{

namespace
{

// Room for a 20-digit length, its line feed and a few bytes more.
constexpr qsizetype kHeadKept = 24;

} // namespace

FetchWatch::FetchWatch(link::Session& session, setupfiles::Transfer& transfer, QObject* parent)
    : QObject(parent), s_(session), transfer_(transfer)
{
    // Told before the handler takes the bytes, so the header is still pending.
    connect(&s_, &link::Session::bytesReceived, this, [this](const QByteArray& bytes) {
        // left caps the bytes taken to what is still free, so head_ never grows past kHeadKept.
        if (s_.replyHandler() == link::ReplyHandler::onGetFileReply && transfer_.headerPending() &&
            head_.size() < kHeadKept)
            head_ += bytes.left(kHeadKept - head_.size());
    });
    // A failed download is read as a reply that is not a file block; cause uses the kept head to
    // say why.
    connect(&transfer, &setupfiles::Transfer::downloadFailed, this, [this] { notABlock_ = true; });
}

QString FetchWatch::cause(qint64 fileSize) const
{
    using setupfiles::Transfer;
    if (notABlock_) {
        // The text before the first line feed, or all of it when there is none. When it is digits
        // only, it was a length over the limit: "99999999999\n" gives "a block of 99999999999
        // bytes", and more than 20 digits are cut with "...".
        const qsizetype lineFeed = head_.indexOf('\n');
        const QByteArray digits = lineFeed < 0 ? head_ : head_.left(lineFeed);
        const bool allDigits = std::all_of(digits.cbegin(), digits.cend(),
                                           [](char c) { return c >= '0' && c <= '9'; });
        if (allDigits && !digits.isEmpty())
            return QStringLiteral("the instrument announced a block of %1%2 bytes, too large for "
                                  "a setup file (at most %3)")
                .arg(QString::fromLatin1(digits.left(20)),
                     digits.size() > 20 ? QStringLiteral("...") : QString())
                .arg(Transfer::maxBlockLength);
        // A line feed first means no length at all.
        if (lineFeed == 0) return QStringLiteral("the instrument's reply has no length");
        // "5 bytes: "ERR?" 0a" without its count.
        QString begins = link::TrafficLog::describe(head_.left(16));
        begins = begins.mid(begins.indexOf(QLatin1String(": ")) + 2);
        return QStringLiteral("the instrument's reply is not a file block (it begins %1)")
            .arg(begins);
    }
    // The checks go from the earliest failure to the latest: an empty block, then a short block,
    // then a copy whose size differs from the announced length.
    if (s_.expectedLength == 0)
        return QStringLiteral("the instrument sent an empty block (no such file there?)");
    if (s_.blockReceived < s_.expectedLength)
        return QStringLiteral("the instrument sent %1 of %2 bytes")
            .arg(s_.blockReceived)
            .arg(s_.expectedLength);
    if (fileSize != s_.expectedLength)
        return QStringLiteral("the %1 bytes arrived but their copy could not be written")
            .arg(s_.expectedLength);
    return {};
}

bool FetchWatch::arrivedWhole() const
{
    // True only for a real block with a nonzero length whose bytes all came, whatever became of
    // the copy.
    return !notABlock_ && s_.expectedLength > 0 && s_.blockReceived >= s_.expectedLength;
}

QString FetchWatch::progress() const
{
    // Empty while no length is known yet, so that an error message gains no "after 0 of 0 bytes".
    if (transfer_.headerPending() || s_.expectedLength <= 0 || notABlock_) return {};
    return QStringLiteral(" after %1 of %2 bytes").arg(s_.blockReceived).arg(s_.expectedLength);
}

} // namespace rz::cli
