/*
 * Listens on port 5198 and, for each connection it accepts, appends every incoming byte to
 * received_. It writes the whole reply in slices right away and optionally disconnects afterwards.
 * The sockets are kept as QPointers, so open() can skip the ones deleted after they disconnect.
 */
#include "AnswerPeer.h"

AnswerPeer::AnswerPeer(const QString& address, QByteArray reply, bool closeAfter, int piece)
    : reply_(std::move(reply)), closeAfter_(closeAfter), piece_(piece)
{
    if (!server_.listen(QHostAddress(address), 5198))
        qCritical("nothing can listen on %s:5198", qPrintable(address));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            ++accepted_;
            sockets_.append(s);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { received_ += s->readAll(); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            // A piece of zero or less means one slice. A 10-byte reply with a piece of 4 is
            // written as 4, 4 and 2 bytes; an empty reply writes nothing.
            const int step = piece_ > 0 ? piece_ : int(reply_.size());
            for (qsizetype at = 0; at < reply_.size(); at += step) {
                s->write(reply_.mid(at, step));
                s->flush();
            }
            if (closeAfter_) s->disconnectFromHost();
        }
    });
}

int AnswerPeer::open() const
{
    int n = 0;
    // A QPointer turns null once deleteLater has run after a disconnect, so such sockets are not
    // counted.
    for (const QPointer<QTcpSocket>& s : sockets_)
        if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}
