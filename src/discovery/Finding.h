#pragma once

#include <QMetaType>
#include <QString>

namespace rz::discovery
{

// What a search learnt about one address that accepted a connection on
// port 5198.
struct Finding {
    quint32 ip = 0;
    QString address;
    // False: it accepted the connection but gave no identification of 30
    // bytes within the time-out, or gave junk.
    bool identified = false;
    // The fields as the connect reads them, by position.
    QString model;
    QString serialNo;
    QString version;
    bool olderCommandSet = false; // version below 1.2

    // The text shown for an address that answers but is not identified.
    static QString notIdentifiedText() { return QStringLiteral("answers on 5198, not identified"); }
};

} // namespace rz::discovery

Q_DECLARE_METATYPE(rz::discovery::Finding)
