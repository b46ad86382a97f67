#pragma once

#include "setupfiles/BackupManifest.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace rz::setupfiles
{

// A backup folder as the contents window lists it: each file the manifest
// names, with whether its bytes are still those the manifest describes.
// Only the manifest's checked relative paths are read, never a listed name.
struct BackupContents {
    enum class State {
        Intact,     // size and SHA-256 as in the manifest
        Changed,    // there, but other bytes
        Missing,    // no file there
        Unreadable, // something there that cannot be read as a file
    };
    struct Entry {
        BackupFile file; // the panel record: store and name empty
        State state = State::Missing;
        QByteArray bytes; // what the file holds now (at most a block and one byte)
        bool isPanel() const { return file.store.isEmpty(); }
    };

    QString folder;
    BackupManifest manifest;
    QList<Entry> entries; // in the manifest's order, the panel record last

    // False with `error` set when the folder is no backup (manifest missing
    // or bad); a file that does not match is an entry, not an error.
    static bool read(const QString& folder, BackupContents* out, QString* error);
    // One file of the backup in `folder`: read only when a plain file inside
    // the folder, and checked against the manifest.
    static Entry check(const QString& folder, const BackupFile& file);
};

} // namespace rz::setupfiles
