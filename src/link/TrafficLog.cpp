/*
 * Turns what the session sends and receives into time-stamped text lines, keeping only the newest
 * maxLines of them. Recording connects four session signals and stopping disconnects them. Sends
 * and most receives each become one line of their own. Receives that arrive while the display or
 * get-file handler is installed are gathered into one Block instead. That block's summary line is
 * written only when a send, another handler, a receive for another handler, link loss or the end
 * of recording shows that it is over.
 */
#include "link/TrafficLog.h"

#include <QSaveFile>
#include <QTime>

namespace rz::link
{

namespace
{

bool printable(char c)
{
    return c >= 0x20 && c < 0x7f;
}

// Runs shorter than this inside binary data read better as hex.
constexpr int kShortestTextRun = 2;
// A piece of exactly this size, sent while onSendFileReply is installed, is summarised instead of
// dumped in hex.
constexpr int setupFileSize = 204;

// A file block's header: decimal digits and a line feed.
qsizetype headerLength(const QByteArray& bytes)
{
    // Accepts at most 16 leading digits. For "385\n..." it returns 4; with no digit, or with
    // anything but a line feed after the digits, it returns 0, and then no header is split off.
    qsizetype i = 0;
    while (i < bytes.size() && i < 16 && bytes[i] >= '0' && bytes[i] <= '9')
        ++i;
    return i > 0 && i < bytes.size() && bytes[i] == '\n' ? i + 1 : 0;
}

} // namespace

TrafficLog::TrafficLog(Session& session, QObject* parent) : QObject(parent), s_(session) {}

void TrafficLog::setRecording(bool on)
{
    if (on == recording()) return;
    // The open block's line is written before the signals are cut, so that stopping never loses
    // it.
    if (!on) {
        endBlock();
        for (const QMetaObject::Connection& c : std::as_const(connections_))
            disconnect(c);
        connections_.clear();
        return;
    }
    connections_ << connect(&s_, &Session::bytesSent, this, &TrafficLog::sent)
                 << connect(&s_, &Session::bytesReceived, this, &TrafficLog::received)
                 << connect(&s_, &Session::handlerInstalled, this, &TrafficLog::handlerChanged)
                 << connect(&s_, &Session::linkLost, this, &TrafficLog::endBlock);
}

void TrafficLog::clear()
{
    // An unfinished block is dropped without a summary line.
    block_.reset();
    lines_.clear();
    emit cleared();
}

bool TrafficLog::saveTo(const QString& path, QString* error) const
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    // Writing stops at the first short write; without a commit, QSaveFile discards its temporary
    // file and the old file stays as it was.
    for (auto it = lines_.begin(); ok && it != lines_.end(); ++it) {
        const QByteArray line = it->toUtf8() + '\n';
        ok = file.write(line) == line.size();
    }
    ok = ok && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}

void TrafficLog::add(QChar direction, const QString& text, QTime time)
{
    const QString line = time.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') +
                         direction + QLatin1Char(' ') + text;
    lines_.push_back(line);
    // Trims from the front, so the oldest lines go first.
    while (lines_.size() > maxLines)
        lines_.pop_front();
    emit lineAdded(line);
}

void TrafficLog::sent(const QByteArray& bytes)
{
    // A send ends any block being received, so its summary comes before the send's line.
    endBlock();
    // An upload's block goes out while its handler still waits.
    if (s_.replyHandler() == ReplyHandler::onSendFileReply && bytes.size() == setupFileSize)
        add(QLatin1Char('>'), QStringLiteral("%1 bytes of setup file data").arg(bytes.size()));
    else
        add(QLatin1Char('>'), describe(bytes));
}

void TrafficLog::received(const QByteArray& bytes)
{
    // The handler installed is the one about to take these bytes.
    const ReplyHandler handler = s_.replyHandler();
    if (handler != ReplyHandler::onDisplayReply && handler != ReplyHandler::onGetFileReply) {
        endBlock();
        add(QLatin1Char('<'), describe(bytes));
        return;
    }
    // A block only runs on while the same handler is installed.
    if (block_ && block_->handler != handler) endBlock();
    qsizetype header = 0;
    if (!block_) {
        block_ = Block{};
        block_->handler = handler;
        block_->clock.start();
        // Only a block's first piece can carry the length line. For "12\n" followed by 8 data
        // bytes, header is 3, the block counts 8 bytes, and the piece line reads "3 bytes: "12"
        // 0a, then 8 bytes of setup file data".
        if (handler == ReplyHandler::onGetFileReply) {
            header = headerLength(bytes);
            if (header > 0) block_->header = describe(bytes.left(header));
        }
    }
    block_->bytes += bytes.size() - header;
    ++block_->pieces;
    block_->lastMs = block_->clock.elapsed();
    block_->lastTime = QTime::currentTime();
    if (!showPieces_) return;
    const qint64 data = bytes.size() - header;
    if (handler == ReplyHandler::onDisplayReply) {
        add(QLatin1Char('<'), QStringLiteral("%1 bytes of bitmap data").arg(data),
            block_->lastTime);
        return;
    }
    QString text = block_->pieces == 1 ? block_->header : QString();
    if (data > 0) {
        if (!text.isEmpty()) text += QStringLiteral(", then ");
        text += QStringLiteral("%1 bytes of setup file data").arg(data);
    }
    add(QLatin1Char('<'), text, block_->lastTime);
}

void TrafficLog::handlerChanged(ReplyHandler handler)
{
    if (block_ && block_->handler != handler) endBlock();
}

void TrafficLog::endBlock()
{
    if (!block_) return;
    // The slot is emptied before the line is added, so the block is summarised once. lastMs runs
    // from its first piece to its last.
    const Block b = std::move(*block_);
    block_.reset();
    QString text = b.handler == ReplyHandler::onDisplayReply ? QStringLiteral("bitmap")
                                                             : QStringLiteral("setup file");
    text += QStringLiteral(" %1 bytes in %2 %3, %4 ms")
                .arg(b.bytes)
                .arg(b.pieces)
                .arg(b.pieces == 1 ? QStringLiteral("piece") : QStringLiteral("pieces"))
                .arg(b.lastMs);
    if (!b.header.isEmpty()) text += QStringLiteral(", after ") + b.header;
    add(QLatin1Char('<'), text, b.lastTime);
}

QString TrafficLog::describe(const QByteArray& bytes)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype j = i;
        while (j < bytes.size() && printable(bytes[j]))
            ++j;
        // Runs of two or more printable characters are quoted. A single printable character is
        // quoted only when it is the whole input. Otherwise it joins the hex around it, so 01 'A'
        // 02 gives "01 41 02".
        if (j - i >= kShortestTextRun || (j > i && j == bytes.size() && i == 0)) {
            QString text = QString::fromLatin1(bytes.mid(i, j - i));
            // Backslashes and quotes are escaped so that a quoted run cannot be mistaken for its
            // surroundings.
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            parts << QLatin1Char('"') + text + QLatin1Char('"');
            i = j;
            continue;
        }
        // Hex up to the next run of text worth quoting.
        QStringList hex;
        do {
            hex << QStringLiteral("%1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0'));
            ++i;
            qsizetype k = i;
            while (k < bytes.size() && printable(bytes[k]))
                ++k;
            // Hex ends just before a printable run long enough to be quoted.
            if (k - i >= kShortestTextRun) break;
        } while (i < bytes.size());
        parts << hex.join(QLatin1Char(' '));
    }
    return QStringLiteral("%1 bytes: %2").arg(bytes.size()).arg(parts.join(QLatin1Char(' ')));
}

} // namespace rz::link
