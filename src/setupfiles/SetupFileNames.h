#pragma once

#include <QList>
#include <QString>

namespace rz::setupfiles
{

// A name from the instrument or typed by the operator becomes a file in the
// program's folder only if it cannot reach outside it: no separators, no
// "." or "..", no control characters.
inline bool isSafeLocalName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// A name typed for a new setup file: at most 8 characters, the extension
// not counted. Nothing else is checked; an empty name is a name.
inline bool setupNameFits(const QString& text)
{
    return text.toUcs4().size() <= 8;
}

// The name proposed for a PC copy of a listed entry: the instrument's
// padding (blanks, zero bytes) around the name taken off, " MYSET1.set"
// becoming "MYSET1.set".
inline QString pcFileName(const QString& entry)
{
    const auto padding = [](QChar c) { return c == QLatin1Char(' ') || c.unicode() == 0; };
    const QLatin1String extension(".set");
    const bool listed = entry.endsWith(extension);
    const QString base = listed ? entry.chopped(extension.size()) : entry;
    qsizetype b = 0;
    qsizetype e = base.size();
    while (b < e && padding(base[b]))
        ++b;
    while (e > b && padding(base[e - 1]))
        --e;
    return base.mid(b, e - b) + (listed ? QString(extension) : QString());
}

} // namespace rz::setupfiles
