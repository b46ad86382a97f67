/*
 * Checks and renders picture-name patterns with {field} placeholders. check() walks a pattern and
 * refuses bad characters, blank or dotted edges, and braces that do not form a known field.
 * render() substitutes the fields, passes the instrument's values through safeField, and adds the
 * number when the pattern has no {n}. It also prefixes names Windows keeps for devices. fieldAt is
 * shared by both, so they agree on what counts as a field.
 */
#include "capture/PictureNamePattern.h"

#include <QStringList>

namespace rz::capture
{

namespace
{

const QStringList& fieldNames()
{
    static const QStringList names{QStringLiteral("n"),      QStringLiteral("date"),
                                   QStringLiteral("time"),   QStringLiteral("model"),
                                   QStringLiteral("serial"), QStringLiteral("address")};
    return names;
}

// The field named at `from` ("{" there), or empty when none is.
QString fieldAt(const QString& pattern, qsizetype from)
{
    // The first "}" after the "{" closes it. For "{n}" at 0, close is 2 and the name is "n". For
    // "{{n}" the name is "{n", which is unknown.
    const qsizetype close = pattern.indexOf(QLatin1Char('}'), from + 1);
    if (close < 0) return {};
    const QString name = pattern.mid(from + 1, close - from - 1);
    // An unknown name gives empty, which both callers treat as no field.
    return fieldNames().contains(name) ? name : QString();
}

bool isReservedOnWindows(const QString& name)
{
    // The device names Windows keeps, with or without a suffix.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"),
                                     QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (devices.contains(stem)) return true;
    // Only COM1 to COM9 and LPT1 to LPT9 match. "COM0" and "COM10" do not.
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

} // namespace

bool PictureNamePattern::allowedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Refuses C0 controls, DEL and C1 controls.
    if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) return false;
    // Invisible format characters (direction overrides) would disguise a name.
    if (c.category() == QChar::Other_Format) return false;
    return !QStringLiteral("/\\:*?\"<>|").contains(c);
}

PictureNamePattern::Fault PictureNamePattern::check(const QString& pattern)
{
    if (pattern.isEmpty()) return Fault::Empty;
    if (pattern.size() > maxLength) return Fault::TooLong;
    for (QChar c : pattern)
        if (!allowedCharacter(c)) return Fault::BadCharacter;
    if (pattern.front().isSpace() || pattern.back().isSpace() ||
        pattern.front() == QLatin1Char('.'))
        return Fault::BadEdge;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A field's own "}" is skipped past, so any "}" reached here has no "{" before it.
        if (pattern[i] == QLatin1Char('}')) return Fault::UnknownField;
        if (pattern[i] != QLatin1Char('{')) continue;
        const QString name = fieldAt(pattern, i);
        if (name.isEmpty()) return Fault::UnknownField;
        // This leaves i on the field's "}", and the loop's ++ steps past it. For "{date}" at i, i
        // + 5 is the "}".
        i += name.size() + 1;
    }
    return Fault::None;
}

QString PictureNamePattern::faultText(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::Empty:
        return QStringLiteral("the name pattern is empty");
    case Fault::TooLong:
        return QStringLiteral("the name pattern is longer than %1 characters").arg(maxLength);
    case Fault::BadCharacter:
        return QStringLiteral("the name pattern holds a character no file name may have "
                              "(/ \\ : * ? \" < > | or a control character)");
    case Fault::BadEdge:
        return QStringLiteral("the name pattern starts or ends with a blank, or starts with \".\"");
    case Fault::UnknownField:
        return QStringLiteral("the name pattern knows only {n}, {date}, {time}, {model}, {serial} "
                              "and {address}");
    }
    return {};
}

QString PictureNamePattern::safeField(const QString& value)
{
    QString out;
    // The instrument pads its fields with blanks.
    for (QChar c : value.trimmed().left(maxFieldLength)) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                          (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.' || u == '+';
        out += safe ? c : QLatin1Char('_');
    }
    // A value of nothing but dots would climb out of the folder as a name.
    while (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    // An empty value still leaves "_", so a field never vanishes from a name.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString PictureNamePattern::render(const QString& pattern, qint64 number,
                                   const PictureNameFields& fields)
{
    QString name;
    bool numbered = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString field = pattern[i] == QLatin1Char('{') ? fieldAt(pattern, i) : QString();
        if (field.isEmpty()) {
            name += pattern[i];
            continue;
        }
        // Skips the field exactly as check() does.
        i += field.size() + 1;
        if (field == QLatin1String("n")) {
            name += QString::number(number);
            numbered = true;
        } else if (field == QLatin1String("date")) {
            name += fields.time.toString(QStringLiteral("yyyy-MM-dd"));
        } else if (field == QLatin1String("time")) {
            // No ":" in a time: Windows refuses it in a name.
            name += fields.time.toString(QStringLiteral("HHmmss"));
        } else if (field == QLatin1String("model")) {
            name += safeField(fields.model);
        } else if (field == QLatin1String("serial")) {
            name += safeField(fields.serial);
        } else {
            name += safeField(fields.address);
        }
    }
    // A pattern "scope" gives "scope" for 0 and "scope_2" for 2. "D{n}" with 3 gives "D3" and adds
    // nothing.
    if (!numbered && number > 0) name += QLatin1Char('_') + QString::number(number);
    // This is tested on the whole rendered name, so pattern "{model}" with the value "nul" gives
    // "_nul".
    if (isReservedOnWindows(name)) name.prepend(QLatin1Char('_'));
    return name;
}

} // namespace rz::capture
