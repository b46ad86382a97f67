#pragma once

#include <QByteArrayView>
#include <QString>

namespace rz::link
{

// The identification reply read by byte position: model 0-15, serial 17-21,
// version 23-31. Each field ends early at a zero byte.
struct Identity {
    static constexpr int minimumLength = 30;

    QString model;
    QString serialNo;
    QString version;

    static Identity parse(QByteArrayView reply);
    // The version number read from the first 6 characters of the version
    // field, like the C library's strtof; 0 when it does not start with one.
    static float versionNumber(const QString& versionField);
    // Instruments below 1.2 speak the older command set.
    static bool isOldFirmware(const QString& versionField);
    // Whether 30 bytes read as an identification at all: printable text or
    // zero bytes only, a model, and a version field that starts with a
    // number. The connect shows any 30 bytes; a search must tell an
    // instrument from whatever else answers on the port.
    static bool looksLikeIdentification(QByteArrayView reply);
};

} // namespace rz::link
