/*
 * Works out the default search ranges from the machine's interface addresses and a typed address,
 * reads those interface addresses from Qt's network interfaces, and writes ranges back as text.
 * `systemInterfaces` feeds `defaultRanges`, and `rangesText` gives its result in the form a search
 * parses again.
 */
#include "discovery/DefaultRanges.h"

#include <QNetworkInterface>

namespace rz::discovery
{

QList<AddressRange> defaultRanges(const QList<InterfaceAddress>& interfaces,
                                  const QString& boxAddress)
{
    QList<AddressRange> out;
    // Keeps the first copy only, so two addresses on one network, or a box address whose /24 an
    // interface already gives, yield one range.
    const auto add = [&out](const AddressRange& r) {
        if (!out.contains(r)) out.append(r);
    };
    for (const InterfaceAddress& i : interfaces) {
        // A 127.x.y.z address is skipped even on an interface not flagged loopback.
        if (!i.up || i.loopback || (i.ip >> 24) == 127) continue;
        const int prefix = qBound(0, i.prefixLength, 32);
        add(prefix < 24 ? AddressRange::around24(i.ip) : AddressRange::network(i.ip, prefix));
    }
    quint32 box = 0;
    if (parseIPv4(boxAddress.trimmed(), &box)) {
        bool inside = false;
        for (const AddressRange& r : out)
            inside = inside || r.contains(box);
        if (!inside) add(AddressRange::around24(box));
    }
    return out;
}

QList<InterfaceAddress> systemInterfaces()
{
    QList<InterfaceAddress> out;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            InterfaceAddress a;
            a.ip = e.ip().toIPv4Address();
            // An unknown prefix length (negative) is taken as /24.
            a.prefixLength = e.prefixLength() < 0 ? 24 : e.prefixLength();
            a.up = flags.testFlag(QNetworkInterface::IsUp) &&
                   flags.testFlag(QNetworkInterface::IsRunning);
            a.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            out.append(a);
        }
    }
    return out;
}

QString rangesText(const QList<AddressRange>& ranges)
{
    QStringList words;
    for (const AddressRange& r : ranges)
        words << r.text();
    return words.join(QLatin1Char(' '));
}

} // namespace rz::discovery
