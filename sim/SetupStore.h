#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kxsim
{

// One of the instrument's setup-file stores: named files in the order they
// were added, kept in memory and, when bound to a folder, mirrored there as
// <base>.set files.
class SetupStore
{
public:
    static constexpr int NameWidth = 8;
    static constexpr qsizetype MaxFileSize = 65536;

    // The key for a name field as it comes off the wire: a trailing ".set"
    // dropped, NULs removed, surrounding spaces trimmed, cut to 8 characters.
    static QByteArray baseName(const QByteArray& field);
    // The 12-character listed name: base right-aligned in 8, then ".set".
    static QByteArray listedName(const QByteArray& base);
    // A local file name that stays inside the folder whatever the base holds.
    static QString localFileName(const QByteArray& base);

    // Loads the folder's *.set files (creating the folder); later changes are
    // written there. An empty path keeps the store in memory only.
    bool bindFolder(const QString& path);
    QString folder() const { return m_folder; }

    QList<QByteArray> names() const;
    QStringList listedNames() const;
    QByteArray listingReply() const; // 13-byte items, then "\n"
    bool contains(const QByteArray& base) const;
    QByteArray file(const QByteArray& base) const;               // empty if absent
    bool put(const QByteArray& base, const QByteArray& content); // false for an empty name
    bool remove(const QByteArray& base);
    void clear();

private:
    struct File {
        QByteArray base;
        QByteArray content;
    };
    qsizetype indexOf(const QByteArray& base) const;
    QString pathFor(const QByteArray& base) const;

    QList<File> m_files;
    QString m_folder;
};

} // namespace kxsim
