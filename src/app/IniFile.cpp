/*
 * Keeps an INI file as a list of raw byte lines and edits that list in place. A lookup finds the
 * first header with the section's name, then the first key line before the next header, both names
 * compared without regard to case. A write replaces that line, adds a line to the section, or
 * appends a new section at the end. A file that cannot be opened starts empty, and nothing reaches
 * the disk until save writes every line back, each followed by "\n".
 */
#include "app/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include <cctype>
#include <limits>

namespace rz::app
{

namespace
{

QByteArray sectionName(const QByteArray& line)
{
    // "[ Main ]" gives "Main"; a line that is not bracketed gives an empty name.
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isSection(const QByteArray& line)
{
    // "[]" counts as a header too, so it ends the section above it.
    const QByteArray t = line.trimmed();
    return t.size() >= 2 && t.startsWith('[') && t.endsWith(']');
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path))
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray all = file.readAll();
    // One CRLF anywhere makes writeString end its new lines with a carriage return.
    if (all.contains("\r\n")) eol_ = "\r\n";
    // Each line keeps the carriage return it ended with, so a line the
    // program does not write goes back exactly as it came, whatever the
    // other lines end in. Parsing trims it off with the blanks.
    lines_ = all.split('\n');
    // "a\nb\n" splits into "a", "b" and ""; dropping the empty last item stops save from adding a
    // blank line at the end.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

qsizetype IniFile::findSection(const QString& section) const
{
    // A later header with the same name is never read or written.
    const QByteArray wanted = section.toUtf8();
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (isSection(lines_[i]) &&
            sectionName(lines_[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype sectionLine) const
{
    // Returns the index of the next header, or lines_.size() for the last section; the lines
    // between belong to the section.
    qsizetype i = sectionLine + 1;
    while (i < lines_.size() && !isSection(lines_[i]))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString& key) const
{
    const QByteArray wanted = key.toUtf8();
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const QByteArray& line = lines_[i];
        const qsizetype eq = line.indexOf('=');
        // Lines without '=', with nothing before it, or starting with ';' are not keys.
        if (eq <= 0 || line.trimmed().startsWith(';')) continue;
        if (line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const
{
    const qsizetype s = findSection(section);
    if (s < 0) return fallback;
    const qsizetype k = findKey(s, key);
    if (k < 0) return fallback;
    const QByteArray& line = lines_[k];
    // Everything after the first '=' is the value, so "a=b=c" reads "b=c"; trimming drops the kept
    // carriage return too.
    return QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
}

bool IniFile::parseInteger(const QString& text, int* value)
{
    QString t = text.trimmed();
    bool negative = false;
    // "-0x10": the sign is taken off, then the prefix, leaving "10" read in base 16, which gives
    // -16. "+" or "0x" alone leave nothing and fail.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    // Only plain digits of the base pass, so blanks, a second sign or text after the number fail
    // here rather than in the conversion.
    for (const QChar c : t) {
        const bool ok = base == 16 ? isxdigit(c.toLatin1()) : c.isDigit() && c.unicode() < 128;
        if (!ok) return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) return false;
    const qlonglong signedValue = negative ? -v : v;
    // "2147483648" converts but does not fit and fails; "-2147483648" is accepted.
    if (signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(signedValue);
    return true;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const
{
    int value = 0;
    // A missing section or key reads as an empty string, which does not parse, so the fallback is
    // returned.
    return parseInteger(readString(section, key, QString()), &value) ? value : fallback;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // The key is written as passed, so a replaced line takes the caller's spelling of it, not the
    // file's.
    const QByteArray line = key.toUtf8() + '=' + value.toUtf8();
    // New lines end as the file's lines do; a replaced line as it did.
    const QByteArray cr = eol_ == "\r\n" ? "\r" : "";
    qsizetype s = findSection(section);
    if (s < 0) {
        lines_.append('[' + section.toUtf8() + ']' + cr);
        lines_.append(line + cr);
        return;
    }
    const qsizetype k = findKey(s, key);
    if (k >= 0) {
        // A replaced line keeps its own carriage return whatever the file's other lines end in.
        lines_[k] = line + (lines_[k].endsWith('\r') ? "\r" : "");
        return;
    }
    // New keys go after the section's last non-blank line.
    qsizetype at = sectionEnd(s);
    // Header at 3, "a=1" at 4, a blank at 5, the next header at 6: the end is 6, the blank steps
    // it back to 5, and the key goes in at 5, keeping the blank before the next header. At s + 1
    // it stops, so an empty section gets its key just under the header.
    while (at > s + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    lines_.insert(at, line + cr);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

bool IniFile::save() const
{
    QSaveFile file(path_);
    // QSaveFile replaces the file only on a successful commit; on any failure the old file stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QByteArray& line : lines_) {
        file.write(line);
        file.write("\n");
    }
    return file.commit();
}

} // namespace rz::app
