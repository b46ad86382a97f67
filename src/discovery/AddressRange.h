#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rz::discovery
{

// A block of IPv4 addresses to search, first to last inclusive. Written
// "A.B.C.D/NN" (the network's hosts: without its network and broadcast
// addresses when it has them) or "A.B.C.D-E.F.G.H" (every address between).
struct AddressRange {
    quint32 first = 0;
    quint32 last = 0;

    quint64 count() const { return quint64(last) - first + 1; }
    bool contains(quint32 ip) const { return ip >= first && ip <= last; }
    bool operator==(const AddressRange&) const = default;

    // The /24 that holds the address, without .0 and .255.
    static AddressRange around24(quint32 ip);
    static AddressRange network(quint32 ip, int prefixLength);
    QString text() const;
};

// The most addresses one search asks.
inline constexpr quint64 MaxAddresses = 4096;

// A strict dotted IPv4 address: four decimal numbers 0-255, no leading zeros
// (which some readers take for octal), nothing else.
bool parseIPv4(const QString& text, quint32* ip);
QString ipText(quint32 ip);

struct RangeList {
    enum class Fault { None, Malformed, NoRange, TooMany };

    QList<AddressRange> ranges; // as given
    QString error;              // empty when every range was read and the total is allowed
    // What `error` says, for a window that says it in its own language.
    Fault fault = Fault::None;
    QString badWord;        // Malformed: the range as written
    quint64 askedCount = 0; // TooMany: the addresses asked

    bool ok() const { return error.isEmpty(); }
    // Every address once, ascending, however the ranges overlap.
    QList<quint32> addresses() const;
    quint64 addressCount() const;
};

// Reads ranges given one per item, or several in one item separated by
// blanks or commas. Refuses a malformed range and a total above
// MaxAddresses, with a message that says which and why.
RangeList parseRanges(const QStringList& items);

} // namespace rz::discovery
