#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace rz::app
{

// An INI file read whole into memory and written back whole, so sections,
// keys, comments and even unreadable lines the program does not use survive.
class IniFile
{
public:
    explicit IniFile(QString path);

    QString path() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // Decimal, or hexadecimal after 0x/0X; anything else (also a value that
    // does not fit in 32 bits) gives the fallback.
    int readInteger(const QString& section, const QString& key, int fallback) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);

    // Writes the whole file back; false when it cannot be written.
    bool save() const;

    static bool parseInteger(const QString& text, int* value);

private:
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(qsizetype sectionLine, const QString& key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;

    QString path_;
    QList<QByteArray> lines_;
    QByteArray eol_ = "\n";
};

} // namespace rz::app
