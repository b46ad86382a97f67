/*
 * Serves scripted replies on port 5198. received joins each socket's bytes into lines and matches
 * each line against rules_ from newest to oldest. A matching rule writes its reply and may start a
 * stream that topUp keeps feeding on every bytesWritten until a cap is reached. Partial lines in
 * lines_ and streams in streams_ are keyed by socket and removed on disconnect. sent_ counts every
 * byte written.
 */
#include "HostilePeer.h"

HostilePeer::HostilePeer(const QString& address)
{
    // This default rule is the oldest, so any later rule whose key matches "*IDN?" is found first.
    rules_.append({"*IDN?", "KX-4104         ,10001,1.30     \n", {}});
    if (!server_.listen(QHostAddress(address), 5198))
        qCritical("the hostile peer cannot listen on %s:5198", qPrintable(address));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            ++accepted_;
            sockets_.append(s);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { received(s); });
            connect(s, &QTcpSocket::bytesWritten, this, [this, s] { topUp(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                streams_.remove(s);
                lines_.remove(s);
                s->deleteLater();
            });
        }
    });
}

HostilePeer::~HostilePeer()
{
    // A socket closed while this peer's members are already gone must not
    // call back into them.
    for (const QPointer<QTcpSocket>& s : std::as_const(sockets_))
        if (s) s->disconnect(this);
}

void HostilePeer::answer(const QByteArray& key, const QByteArray& reply, const QByteArray& endless)
{
    rules_.append({key, reply, endless});
}

int HostilePeer::open() const
{
    int n = 0;
    for (const QPointer<QTcpSocket>& s : sockets_)
        if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

void HostilePeer::received(QTcpSocket* socket)
{
    // A write may find the connection gone and drop this socket's state at
    // once, so nothing of it is held across one.
    QPointer<QTcpSocket> alive(socket);
    // The unfinished line kept from the last read goes in front of the new bytes.
    QByteArray pending = lines_.value(socket) + socket->readAll();
    qsizetype end;
    while (alive && alive->state() == QAbstractSocket::ConnectedState &&
           (end = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        // Only the newest matching rule answers a line, and a line that matches no rule gets no
        // answer.
        for (qsizetype i = rules_.size() - 1; i >= 0; --i) {
            const Rule r = rules_[i];
            if (!line.contains(r.key)) continue;
            if (!r.reply.isEmpty()) {
                sent_ += r.reply.size();
                socket->write(r.reply);
            }
            if (!r.endless.isEmpty() && alive) {
                Stream st;
                // The unit holds about 64 KiB: a 10-byte endless reply repeated 6553 times makes
                // 65530 bytes, and an endless reply longer than 65536 bytes is used once.
                st.unit = r.endless.repeated(qMax<qsizetype>(1, 65536 / r.endless.size()));
                st.since.start();
                streams_.insert(socket, st);
                topUp(socket);
            }
            break;
        }
    }
    // The rest is saved only while connected, so a socket whose disconnect already cleared lines_
    // does not get a new entry.
    if (alive && alive->state() == QAbstractSocket::ConnectedState) lines_.insert(socket, pending);
}

void HostilePeer::topUp(QTcpSocket* socket)
{
    QPointer<QTcpSocket> alive(socket);
    // A little ahead of the reader, never the whole stream at once.
    while (alive && alive->state() == QAbstractSocket::ConnectedState &&
           streams_.contains(socket)) {
        Stream& st = streams_[socket];
        // Writing stops once four units are queued. With a unit of 65530 bytes that is 262120
        // bytes, and the next bytesWritten resumes it.
        if (socket->bytesToWrite() >= 4 * st.unit.size()) return;
        // Reaching either cap ends this connection's stream and marks the peer as having reached
        // its cap.
        if (st.written >= capBytes || st.since.elapsed() >= capMs) {
            capReached_ = true;
            streams_.remove(socket);
            return;
        }
        // The unit is copied because the write may drop the stream entry that st refers to.
        const QByteArray unit = st.unit;
        st.written += unit.size();
        sent_ += unit.size();
        socket->write(unit);
    }
}
