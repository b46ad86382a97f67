#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace kxsim
{

struct SimOptions {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 5198;
    QByteArray firmware = "1.30"; // below 1.2 the program uses the older command set
    QByteArray model = "KX-4104";
    QByteArray serial = "10001";
    QString storeFolder; // empty: stores live in memory only

    // Faults for tests.
    int chunkSize = 0; // 0: each reply is written whole
    int chunkGapMs = 2;
    int junkBeforeBitmap = 0;
    QByteArray silentCommand;         // a command starting with this is ignored
    qint64 closeAfterReplyBytes = -1; // per connection; -1: never
    int replyDelayMs = 0;
    bool seed = true;

    // The chaos instrument: replies split at random points, delayed, lost,
    // cut short with the connection, or with junk in front; the seed decides
    // everything, so it reproduces a run.
    bool chaos = false;
    quint64 chaosSeed = 0;
    int chaosMaxDelayMs = 3000;
};

// The simulator is for loopback use only: 127.0.0.0/8.
inline bool isAllowedListenAddress(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    return ok && address.protocol() == QAbstractSocket::IPv4Protocol && (ip >> 24) == 127;
}

} // namespace kxsim
