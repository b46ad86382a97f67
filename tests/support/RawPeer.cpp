/*
 * RawPeer wraps a QTcpServer on port 5198, and the test drives the one connection it accepts by
 * hand. SilentListener binds the same port with plain POSIX sockets, listens with a zero backlog
 * and connects its own four non-blocking sockets, which it never accepts. ready() is true only
 * when bind and listen succeeded.
 */
#include "RawPeer.h"

#include "SimCore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RawPeer::RawPeer(const QString& address)
{
    if (!server_.listen(QHostAddress(address), 5198))
        qCritical("the raw peer cannot listen on %s:5198", qPrintable(address));
}

bool RawPeer::accept(int timeoutMs)
{
    // waitFor keeps processing events, which lets the server notice the incoming connection.
    if (!waitFor([&] { return server_.hasPendingConnections(); }, timeoutMs)) return false;
    socket_ = server_.nextPendingConnection();
    return socket_ != nullptr;
}

void RawPeer::write(const QByteArray& bytes)
{
    // Precondition: accept returned true, since socket_ is used without a null check here.
    socket_->write(bytes);
    socket_->flush();
}

QByteArray RawPeer::readAll()
{
    return socket_ ? socket_->readAll() : QByteArray();
}

SilentListener::SilentListener(const QString& address)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(5198);
    inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_REUSEADDR lets the bind succeed while the port is still held by a closed earlier
    // connection.
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 0) != 0)
        return;
    // Never accepted: these fill the queue, so later handshakes go unanswered.
    for (int& fd : fillers_) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ::usleep(100000);
    ready_ = true;
}

SilentListener::~SilentListener()
{
    // Descriptors that were never opened stay at -1 and are skipped.
    for (int fd : fillers_)
        if (fd >= 0) ::close(fd);
    if (listenFd_ >= 0) ::close(listenFd_);
}
