/*
 * Splits an instrument's identification reply into model, serial and version texts by fixed byte
 * positions, and reads the version field's leading decimal number. Both parse and
 * looksLikeIdentification go through field, which cuts each field at a zero byte. versionNumber
 * and looksLikeIdentification share one pattern, so any number the check accepts is the one
 * versionNumber reads.
 */
#include "link/Identity.h"

#include <QRegularExpression>

#include <cstdlib>
#include <string>

namespace rz::link
{

namespace
{

QString field(QByteArrayView reply, qsizetype from, qsizetype length)
{
    // The length is clamped to the bytes past `from`: a 20-byte reply gives the serial field at 17
    // only 3 bytes.
    QByteArrayView f = reply.sliced(from, qMin(length, qMax<qsizetype>(0, reply.size() - from)));
    const qsizetype zero = f.indexOf('\0');
    if (zero >= 0) f = f.first(zero);
    return QString::fromLatin1(f);
}

// Decimal only: white space, sign, digits, point, exponent (no hex, no inf).
QRegularExpressionMatch leadingNumber(const QString& versionField)
{
    static const QRegularExpression number(
        QStringLiteral("^[ \\t\\n\\v\\f\\r]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    // Only 6 characters count, so "  1.2345" is cut to "  1.23" and read as 1.23.
    return number.match(versionField.left(6));
}

} // namespace

Identity Identity::parse(QByteArrayView reply)
{
    Identity id;
    id.model = field(reply, 0, 16);
    id.serialNo = field(reply, 17, 5);
    id.version = field(reply, 23, 9);
    return id;
}

float Identity::versionNumber(const QString& versionField)
{
    const auto match = leadingNumber(versionField);
    if (!match.hasMatch()) return 0.0f;
    const std::string text = match.captured(0).toLatin1().toStdString();
    return std::strtof(text.c_str(), nullptr);
}

bool Identity::isOldFirmware(const QString& versionField)
{
    // Held in single precision, compared in double: 1.2 and 1.20 are not old.
    return static_cast<double>(versionNumber(versionField)) < 1.2;
}

bool Identity::looksLikeIdentification(QByteArrayView reply)
{
    if (reply.size() < minimumLength) return false;
    for (const char c : reply.first(minimumLength))
        if (c != '\0' && (c < 0x20 || c > 0x7e)) return false;
    const Identity id = parse(reply);
    return !id.model.trimmed().isEmpty() && leadingNumber(id.version).hasMatch();
}

} // namespace rz::link
