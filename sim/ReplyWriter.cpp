/*
 * Queued replies go out under one single-shot timer. pump writes as much of the front reply as its
 * shape allows, then arms the timer for a delay or a gap and returns, and the timeout calls pump
 * again. writeOut applies the smaller of the byte limit and the cut point, both counted in bytes
 * since attach, and when either is reached it empties the queue and signals.
 */
#include "ReplyWriter.h"

namespace kxsim
{

ReplyWriter::ReplyWriter(QObject* parent) : QObject(parent), m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReplyWriter::pump);
}

void ReplyWriter::attach(QTcpSocket* socket, qint64 byteLimit)
{
    clear();
    m_socket = socket;
    // The counters restart, so limits and cut points count from the new connection.
    m_sent = 0;
    m_enqueued = 0;
    m_limit = byteLimit;
    m_cut = -1;
}

void ReplyWriter::enqueue(const QByteArray& reply, const ReplyShape& shape)
{
    // Empty replies are dropped, and without a socket nothing queues.
    if (!m_socket || reply.isEmpty()) return;
    m_queue.append({reply, shape});
    m_enqueued += reply.size();
    pump();
}

void ReplyWriter::clear()
{
    m_timer.stop();
    m_queue.clear();
}

void ReplyWriter::pump()
{
    while (!m_queue.isEmpty() && !m_timer.isActive()) {
        // The QPointer turns null once the socket is destroyed, and the rest of the queue is then
        // discarded.
        if (!m_socket) {
            clear();
            return;
        }
        Pending& p = m_queue.first();
        // The delayed flag lets the delay happen once per reply; when the timer fires, the same
        // reply is written.
        if (!p.delayed && p.shape.delayMs > 0) {
            p.delayed = true;
            m_timer.start(p.shape.delayMs);
            return;
        }
        const qsizetype left = p.bytes.size() - p.pos;
        qsizetype n = p.shape.chunkSize > 0 ? qMin<qsizetype>(p.shape.chunkSize, left) : left;
        // The cuts rise, so the first cut past the position ends this piece. A 10-byte reply with
        // cuts {3,7} and no chunk size goes out as 3, 4 and 3 bytes.
        for (const qsizetype cut : p.shape.cuts) {
            if (cut <= p.pos) continue;
            n = qMin(n, cut - p.pos);
            break;
        }
        const bool chunked = p.shape.chunkSize > 0 || !p.shape.cuts.isEmpty();
        const int gap = p.shape.chunkGapMs;
        const bool more = writeOut(p.bytes.mid(p.pos, n));
        if (!more) return; // the limit cleared the queue
        p.pos += n;
        if (p.pos >= p.bytes.size()) m_queue.removeFirst();
        // A running timer also ends the loop, since the while tests isActive. Replies that are not
        // chunked go out back to back in one call.
        if (chunked && !m_queue.isEmpty()) m_timer.start(qMax(0, gap));
    }
}

bool ReplyWriter::writeOut(const QByteArray& bytes)
{
    QByteArray out = bytes;
    qint64 limit = m_limit;
    if (m_cut >= 0 && (limit < 0 || m_cut < limit)) limit = m_cut;
    // Reaching the limit exactly also stops the writer: with limit 100, 90 bytes sent and a
    // 10-byte piece, all 10 go out and the queue is still cleared.
    const bool limited = limit >= 0 && m_sent + out.size() >= limit;
    if (limited) out.truncate(qMax<qint64>(0, limit - m_sent));
    if (!out.isEmpty()) m_socket->write(out);
    m_sent += out.size();
    if (limited) {
        clear();
        emit byteLimitReached();
        return false;
    }
    return true;
}

} // namespace kxsim
