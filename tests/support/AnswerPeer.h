#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// Something on port 5198 that is no instrument, in the test's own thread:
// it accepts every connection and writes `reply` in pieces of `piece`
// bytes (nothing when empty), then closes it when `closeAfter` is set. It
// counts the connections it accepted and those still open on its side.
class AnswerPeer : public QObject
{
public:
    explicit AnswerPeer(const QString& address, QByteArray reply = {}, bool closeAfter = false,
                        int piece = 0);
    bool listening() const { return server_.isListening(); }
    int accepted() const { return accepted_; }
    int open() const;
    QByteArray received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray reply_;
    bool closeAfter_;
    int piece_;
    int accepted_ = 0;
    QByteArray received_;
    QList<QPointer<QTcpSocket>> sockets_;
};
