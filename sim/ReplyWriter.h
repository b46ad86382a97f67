#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace kxsim
{

// How one reply goes out: whole or in chunks with gaps, after an optional delay.
struct ReplyShape {
    int chunkSize = 0;
    int chunkGapMs = 2;
    int delayMs = 0;
    QList<qsizetype> cuts; // ascending offsets where the reply is also cut
};

// Writes replies to the current connection in order; a reply queues behind the
// ones still being written. Counts the bytes sent on the connection and reports
// when a byte limit has been reached.
class ReplyWriter : public QObject
{
    Q_OBJECT
public:
    explicit ReplyWriter(QObject* parent = nullptr);

    // A new connection (or none): the queue and the byte count start afresh.
    void attach(QTcpSocket* socket, qint64 byteLimit = -1);
    void setByteLimit(qint64 limit) { m_limit = limit; }
    // The connection ends after this many bytes of the next reply enqueued.
    void cutAfter(qint64 bytes) { m_cut = m_enqueued + bytes; }
    void enqueue(const QByteArray& reply, const ReplyShape& shape);
    void clear();

signals:
    void byteLimitReached();

private:
    struct Pending {
        QByteArray bytes;
        ReplyShape shape;
        qsizetype pos = 0;
        bool delayed = false;
    };
    void pump();
    bool writeOut(const QByteArray& bytes); // false once the limit is reached

    QPointer<QTcpSocket> m_socket;
    QList<Pending> m_queue;
    QTimer m_timer;
    qint64 m_sent = 0;
    qint64 m_enqueued = 0;
    qint64 m_limit = -1;
    qint64 m_cut = -1;
};

} // namespace kxsim
