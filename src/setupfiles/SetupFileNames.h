#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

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
// not counted. The Save-New dialog's own check; setupNameFault decides.
inline bool setupNameFits(const QString& text)
{
    return text.toUcs4().size() <= 8;
}

// Why a name cannot go to the instrument for a new or replaced setup file.
enum class SetupNameFault {
    None,
    Empty,
    TooLong,      // more than 8 characters: the instrument would get a cut name
    BadCharacter, // a blank, a control character, non-ASCII, ".", "/" or "\"
    NotANumber,   // the older command set saves only "S" and 7 digits
};

// The one rule for every name sent for a new or replaced file (save, new,
// rename, put, drop, paste): 1 to 8 printable ASCII characters without
// blanks, "." (a name ends at its first) or path separators, nothing cut.
// `numbered`: a save under the older command set, which carries the number.
inline SetupNameFault setupNameFault(const QString& name, bool numbered = false)
{
    if (name.isEmpty()) return SetupNameFault::Empty;
    if (name.size() > 8) return SetupNameFault::TooLong;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('.') ||
            c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return SetupNameFault::BadCharacter;
    }
    if (numbered) {
        if (name.size() != 8 || name[0] != QLatin1Char('S')) return SetupNameFault::NotANumber;
        for (qsizetype i = 1; i < name.size(); ++i)
            if (!name[i].isDigit() || name[i].unicode() > '9') return SetupNameFault::NotANumber;
    }
    return SetupNameFault::None;
}

// The setup name a typed text stands for: without the blanks the
// instrument pads short names with, and without a ".set" at its end.
inline QString typedSetupName(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    QString name = text.mid(b, e - b);
    if (name.endsWith(QLatin1String(".set"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

// The setup name a local file is sent under: its file name up to the first
// "." (its extension, whatever it is, is no part of the name).
inline QString fileSetupName(const QString& path)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    return dot >= 0 ? file.left(dot) : file;
}

// The name without its ".set".
inline QString baseName(const QString& name)
{
    const QLatin1String extension(".set");
    return name.endsWith(extension) ? name.chopped(extension.size()) : name;
}

// Row of the listed entry NAME (with or without ".set"), whatever padding
// (blanks, zero bytes) the instrument put before it; an exact match first.
// -1 when the list has none.
inline int findEntry(const QStringList& entries, const QString& name)
{
    const QString wanted = baseName(name) + QLatin1String(".set");
    const int exact = int(entries.indexOf(wanted));
    if (exact >= 0) return exact;
    for (int i = 0; i < entries.size(); ++i) {
        QString listed = entries[i];
        while (listed.startsWith(QLatin1Char(' ')) || listed.startsWith(QChar(0)))
            listed.remove(0, 1);
        if (listed == wanted) return i;
    }
    return -1;
}

// Whether the list shows a file of this setup name, whatever padding the
// instrument gave it.
inline bool isListed(const QStringList& entries, const QString& name)
{
    const QString wanted = name + QLatin1String(".set");
    for (const QString& entry : entries) {
        QString listed = entry;
        while (listed.startsWith(QLatin1Char(' ')) || listed.startsWith(QChar(0)))
            listed.remove(0, 1);
        if (listed == wanted) return true;
    }
    return false;
}

// Whether a name from the instrument may become a local file's name as it
// is, in the folder the user named: a plain name (no path, no control
// characters, C1 controls included), and more than the extension alone.
inline bool plainLocalName(const QString& name)
{
    if (!isSafeLocalName(name) || name == QLatin1String(".set")) return false;
    for (const QChar c : name)
        if (c.unicode() >= 0x80 && c.unicode() < 0xa0) return false;
    return true;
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
