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
    QByteArrayView f = reply.sliced(from, qMin(length, qMax<qsizetype>(0, reply.size() - from)));
    const qsizetype zero = f.indexOf('\0');
    if (zero >= 0) f = f.first(zero);
    return QString::fromLatin1(f);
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
    // Decimal only: white space, sign, digits, point, exponent (no hex, no inf).
    static const QRegularExpression number(
        QStringLiteral("^[ \\t\\n\\v\\f\\r]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto match = number.match(versionField.left(6));
    if (!match.hasMatch()) return 0.0f;
    const std::string text = match.captured(0).toLatin1().toStdString();
    return std::strtof(text.c_str(), nullptr);
}

bool Identity::isOldFirmware(const QString& versionField)
{
    // Held in single precision, compared in double: 1.2 and 1.20 are not old.
    return static_cast<double>(versionNumber(versionField)) < 1.2;
}

} // namespace rz::link
