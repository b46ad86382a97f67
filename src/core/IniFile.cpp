/*
 * Loads an INI file as raw lines and indexes the first occurrence of each section and key by
 * lowercased name, answering reads straight from those lines. Writes replace an indexed line in
 * place or queue new lines under their section. save puts queued keys after each existing
 * section's last non-blank line and appends new sections at the end in the order they were added.
 * Lookups check the file's own lines before queued ones.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include <cctype>
#include <limits>

namespace rz::core
{

namespace
{

QByteArray sectionName(const QByteArray& line)
{
    // Gives the name between the brackets, trimmed: "  [ Form ]" gives "Form".
    const QByteArray t = line.trimmed();
    if (t.size() >= 2 && t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isSection(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    return t.size() >= 2 && t.startsWith('[') && t.endsWith(']');
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path))
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray all = file.readAll();
    // One CR LF anywhere in the file makes new lines end in CR LF.
    if (all.contains("\r\n")) eol_ = "\r\n";
    // Each line keeps the carriage return it ended with, so a line the
    // program does not write goes back exactly as it came, whatever the
    // other lines end in. Parsing trims it off with the blanks.
    lines_ = all.split('\n');
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();

    Section* current = nullptr;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QByteArray& line = lines_[i];
        if (isSection(line)) {
            const QByteArray name = sectionName(line).toLower();
            // A repeated header sets current to null, so that section's lines are ignored until
            // the next header.
            current = sections_.contains(name) ? nullptr : &sections_[name];
            if (current) {
                current->header = i;
                current->insertAt = i + 1;
            }
            continue;
        }
        if (!current) continue;
        // New keys go after the section's last line that is not blank.
        if (!line.trimmed().isEmpty()) current->insertAt = i + 1;
        const qsizetype eq = line.indexOf('=');
        // A line with no '=', one starting with '=' (eq is 0), or a ';' comment holds no key; only
        // the first line of a duplicated key is indexed.
        if (eq <= 0 || line.trimmed().startsWith(';')) continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        if (!current->keys.contains(key)) current->keys.insert(key, i);
    }
}

const QByteArray* IniFile::find(const QString& section, const QString& key) const
{
    const auto s = sections_.constFind(section.toUtf8().toLower());
    if (s == sections_.cend()) return nullptr;
    const QByteArray folded = key.toUtf8().toLower();
    if (const auto k = s->keys.constFind(folded); k != s->keys.cend()) return &lines_[*k];
    if (const auto a = s->addedKeys.constFind(folded); a != s->addedKeys.cend())
        return &s->added[*a];
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const
{
    const QByteArray* line = find(section, key);
    if (!line) return fallback;
    // The value is everything after the first '=', trimmed: "Top = 12 \r" gives "12".
    return QString::fromUtf8(line->mid(line->indexOf('=') + 1).trimmed());
}

bool IniFile::parseInteger(const QString& text, int* value)
{
    QString t = text.trimmed();
    bool negative = false;
    // Sign first, then an optional 0x: "-0x1F" gives -31, while "0x-1" fails at the digit check.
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
    for (const QChar c : t) {
        // Only ASCII digits pass for base 10; for base 16 a character outside Latin-1 maps to 0
        // and is rejected.
        const bool ok = base == 16 ? isxdigit(c.toLatin1()) : c.isDigit() && c.unicode() < 128;
        if (!ok) return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) return false;
    const qlonglong signedValue = negative ? -v : v;
    // The range is checked after the sign is applied, so "-2147483648" fits while "2147483648"
    // fails.
    if (signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(signedValue);
    return true;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const
{
    int value = 0;
    // A missing key reads as empty, which does not parse and gives the fallback.
    return parseInteger(readString(section, key, QString()), &value) ? value : fallback;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray line = key.toUtf8() + '=' + value.toUtf8();
    // New lines end as the file's lines do; a replaced line as it did.
    const QByteArray cr = eol_ == "\r\n" ? "\r" : "";
    const QByteArray name = section.toUtf8().toLower();
    // An unknown section is made with header -1 and its "[name]" line as its first added line;
    // save writes it after the file's own lines.
    if (!sections_.contains(name)) {
        newSections_.append(name);
        sections_[name].added.append('[' + section.toUtf8() + ']' + cr);
    }
    Section& s = sections_[name];
    const QByteArray folded = key.toUtf8().toLower();
    if (const auto k = s.keys.constFind(folded); k != s.keys.cend()) {
        QByteArray& old = lines_[*k];
        // A replaced line keeps its own CR, whatever eol_ is.
        old = line + (old.endsWith('\r') ? "\r" : "");
        return;
    }
    if (const auto a = s.addedKeys.constFind(folded); a != s.addedKeys.cend()) {
        s.added[*a] = line + cr;
        return;
    }
    // The index is taken before the append, so it points at the new line.
    s.addedKeys.insert(folded, s.added.size());
    s.added.append(line + cr);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

bool IniFile::save() const
{
    // Where each section's new keys go, by line.
    QHash<qsizetype, const QList<QByteArray>*> insertions;
    // Only sections read from the file are inserted by line; added sections (header -1) are
    // written at the end instead.
    for (const Section& s : sections_)
        if (s.header >= 0 && !s.added.isEmpty()) insertions.insert(s.insertAt, &s.added);
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto writeLines = [&file](const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines) {
            file.write(line);
            file.write("\n");
        }
    };
    // The loop runs one past the last line so keys queued for a section that ends the file are
    // written after its last line.
    for (qsizetype i = 0; i <= lines_.size(); ++i) {
        if (const auto* added = insertions.value(i)) writeLines(*added);
        if (i < lines_.size()) writeLines({lines_[i]});
    }
    for (const QByteArray& name : newSections_)
        writeLines(sections_[name].added);
    return file.commit();
}

} // namespace rz::core
