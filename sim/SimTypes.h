#pragma once

#include <QByteArray>
#include <QList>

namespace kxsim
{

enum class Store { Internal, Card };

// One chunk as it came off the socket, with its arrival time in µs since the
// instrument was created.
struct LogEntry {
    qint64 usec = 0;
    QByteArray bytes;
};

// Time from the arrival of the chunk holding the last byte of `first` to the
// arrival of the chunk holding the first byte of the next `second` after it.
// The search for `first` starts at byte `from` of the concatenated log.
// Returns -1 when either piece is missing.
qint64 usecBetween(const QList<LogEntry>& log, const QByteArray& first, const QByteArray& second,
                   qsizetype from = 0);

} // namespace kxsim
