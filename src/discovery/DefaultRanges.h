#pragma once

#include "discovery/AddressRange.h"

#include <QList>
#include <QString>

namespace rz::discovery
{

// One IPv4 address of one of the machine's interfaces.
struct InterfaceAddress {
    quint32 ip = 0;
    int prefixLength = 24;
    bool up = true;
    bool loopback = false;
};

// The ranges a search takes when none are given: the network of each up,
// non-loopback interface address (only the /24 around the address where the
// network is larger), then the /24 of `boxAddress` (the address in the tool
// bar, or kxctl's --address) when that is a dotted address outside them.
// Each range once, in that order.
QList<AddressRange> defaultRanges(const QList<InterfaceAddress>& interfaces,
                                  const QString& boxAddress);

// The machine's IPv4 interface addresses, as the system reports them now.
QList<InterfaceAddress> systemInterfaces();

// Ranges written as a search reads them back, separated by blanks.
QString rangesText(const QList<AddressRange>& ranges);

} // namespace rz::discovery
