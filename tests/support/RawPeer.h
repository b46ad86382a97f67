#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// An instrument stand-in in the test's own thread: the test writes exactly
// the pieces it wants, one receive at a time.
class RawPeer
{
public:
    // Whatever else listens there is not ours to talk to: a test checks
    // listening() before it connects, and the address is named here.
    explicit RawPeer(const QString& address);
    bool listening() const { return server_.isListening(); }
    // Waits for the program's connection.
    bool accept(int timeoutMs = 5000);
    void write(const QByteArray& bytes);
    QByteArray readAll();
    QTcpSocket* socket() { return socket_; }

private:
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
};

// A listening address whose accept queue is full, so a connection attempt
// gets no answer at all (for the connect time-out).
class SilentListener
{
public:
    explicit SilentListener(const QString& address);
    ~SilentListener();
    bool ready() const { return ready_; }

private:
    int listenFd_ = -1;
    int fillers_[4] = {-1, -1, -1, -1};
    bool ready_ = false;
};
