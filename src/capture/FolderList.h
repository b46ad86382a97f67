#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace rz::capture
{

// What the capture page's drive selector and folder list show: the file
// system roots and mount points as drives, and for a current folder the
// folders from its drive down to it, then the folders inside it.
class FolderList
{
public:
    struct Entry {
        QString path;      // absolute, as the list reports it
        QString name;      // what the list shows
        int depth = 0;     // indentation level; the drive is 0
        bool open = false; // the drive, the current folder and those between

        bool operator==(const Entry&) const = default;
    };

    // Roots and mount points that can be read, without duplicates, sorted.
    static QStringList drives();
    // The drive a path lies on: the longest of `drives` that contains it.
    static QString driveOf(const QString& path, const QStringList& drives);
    // The list for a current folder lying on `drive`.
    static QList<Entry> entries(const QString& current, const QString& drive);
};

} // namespace rz::capture
