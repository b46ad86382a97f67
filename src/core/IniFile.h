#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace rz::core
{

// An INI file read whole into memory and written back whole, so sections,
// keys, comments and even unreadable lines the program does not use survive.
// Sections and keys are found through an index made once, so a large file
// costs no more than reading it.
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
    // The first section of a name: only it is read and written.
    struct Section {
        qsizetype header = -1;             // line of "[name]"; -1 for a section the program adds
        qsizetype insertAt = -1;           // new keys go before this line
        QHash<QByteArray, qsizetype> keys; // first line of each key, by folded name
        QList<QByteArray> added;           // new lines, in the order written
        QHash<QByteArray, qsizetype> addedKeys; // index into `added`, by folded name
    };

    const QByteArray* find(const QString& section, const QString& key) const;

    QString path_;
    QList<QByteArray> lines_;
    QHash<QByteArray, Section> sections_; // by folded name
    QList<QByteArray> newSections_;       // folded names, in the order added
    QByteArray eol_ = "\n";
};

} // namespace rz::core
