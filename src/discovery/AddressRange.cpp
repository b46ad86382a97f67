/*
 * Parses, merges and prints IPv4 search ranges, held as inclusive first and last addresses in host
 * order. parseRanges reads each word as a network or an explicit range, and stops at the first bad
 * word, recording the fault. addresses and addressCount both merge first, so an address covered
 * twice is listed and counted once. network trims off the network and broadcast addresses, and
 * text reverses that trimming so a range reads back as it was typed.
 */
#include "discovery/AddressRange.h"

#include <QRegularExpression>

#include <algorithm>

namespace rz::discovery
{

namespace
{

// Overlapping and adjoining ranges joined, ascending.
QList<AddressRange> merged(QList<AddressRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.first < b.first; });
    QList<AddressRange> out;
    for (const AddressRange& r : ranges) {
        if (!out.isEmpty() && quint64(r.first) <= quint64(out.last().last) + 1)
            out.last().last = std::max(out.last().last, r.last);
        else
            out.append(r);
    }
    return out;
}

} // namespace

AddressRange AddressRange::around24(quint32 ip)
{
    return network(ip, 24);
}

AddressRange AddressRange::network(quint32 ip, int prefixLength)
{
    // A length of 0 or less gives an all-zero mask, which avoids shifting by 32.
    const quint32 mask = prefixLength <= 0 ? 0 : ~quint32(0) << (32 - prefixLength);
    AddressRange r{ip & mask, (ip & mask) | ~mask};
    // A network of more than two addresses has no host at either end.
    if (prefixLength <= 30) ++r.first, --r.last;
    return r;
}

QString AddressRange::text() const
{
    // Written back as a network where it is one, so it reads as typed.
    for (int prefix = 30; prefix >= 0; --prefix)
        if (network(first, prefix) == *this)
            return ipText(first - 1) + QStringLiteral("/%1").arg(prefix);
    // Lengths 31 and 32 are not tried above, so a single address prints with /32 and a /31 prints
    // as a dash range.
    if (first == last) return ipText(first) + QStringLiteral("/32");
    return ipText(first) + QLatin1Char('-') + ipText(last);
}

bool parseIPv4(const QString& text, quint32* ip)
{
    static const QRegularExpression dotted(QStringLiteral(
        "^(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})\\.(0|[1-9][0-9]{0,2})$"));
    const auto m = dotted.match(text);
    if (!m.hasMatch()) return false;
    quint32 value = 0;
    for (int i = 1; i <= 4; ++i) {
        const uint octet = m.captured(i).toUInt();
        if (octet > 255) return false;
        value = (value << 8) | octet;
    }
    *ip = value;
    return true;
}

QString ipText(quint32 ip)
{
    // Prints the octets most significant first, the reverse of parseIPv4.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip >> 24)
        .arg((ip >> 16) & 0xff)
        .arg((ip >> 8) & 0xff)
        .arg(ip & 0xff);
}

QList<quint32> RangeList::addresses() const
{
    QList<quint32> out;
    if (!ok()) return out;
    for (const AddressRange& r : merged(ranges))
        for (quint64 ip = r.first; ip <= r.last; ++ip)
            out.append(quint32(ip));
    return out;
}

quint64 RangeList::addressCount() const
{
    quint64 n = 0;
    for (const AddressRange& r : merged(ranges))
        n += r.count();
    return n;
}

RangeList parseRanges(const QStringList& items)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    RangeList list;
    for (const QString& item : items) {
        // Whitespace and commas both separate words, and the input may come as several strings.
        for (const QString& word : item.split(separators, Qt::SkipEmptyParts)) {
            quint32 a = 0, b = 0;
            const qsizetype slash = word.indexOf(QLatin1Char('/'));
            const qsizetype dash = word.indexOf(QLatin1Char('-'));
            bool read = false;
            // A word with both a slash and a dash, or with neither, matches neither branch and is
            // malformed.
            if (slash >= 0 && dash < 0) {
                bool numberOk = false;
                const QString prefix = word.mid(slash + 1);
                const int length = prefix.toInt(&numberOk);
                static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
                read = parseIPv4(word.left(slash), &a) && numberOk &&
                       digits.match(prefix).hasMatch() && length <= 32;
                if (read) list.ranges.append(AddressRange::network(a, length));
            } else if (dash >= 0 && slash < 0) {
                read =
                    parseIPv4(word.left(dash), &a) && parseIPv4(word.mid(dash + 1), &b) && a <= b;
                if (read) list.ranges.append({a, b});
            }
            if (!read) {
                list.fault = RangeList::Fault::Malformed;
                list.badWord = word;
                list.error = QStringLiteral("malformed range \"%1\": give A.B.C.D/NN or "
                                            "A.B.C.D-E.F.G.H, the first address not above the last")
                                 .arg(word);
                // Parsing stops at the first bad word; ranges read before it stay in the list.
                return list;
            }
        }
    }
    if (list.ranges.isEmpty()) {
        list.fault = RangeList::Fault::NoRange;
        list.error = QStringLiteral("no range to search");
        return list;
    }
    const quint64 n = list.addressCount();
    // The count is of merged addresses, so overlapping ranges do not push it over the limit; the
    // ranges stay in the list with TooMany set.
    if (n > MaxAddresses) {
        list.fault = RangeList::Fault::TooMany;
        list.askedCount = n;
        list.error = QStringLiteral("%1 addresses to search, at most %2 are allowed: give a "
                                    "smaller range (a /20 at most)")
                         .arg(n)
                         .arg(MaxAddresses);
    }
    return list;
}

} // namespace rz::discovery
