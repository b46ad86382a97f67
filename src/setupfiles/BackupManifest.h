#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace rz::setupfiles
{

// One setup file of a backup: the store it came from, its name as the
// instrument listed it, and where its bytes lie in the folder.
struct BackupFile {
    QString store; // "internal" or "card"
    QString name;  // as listed, e.g. "S0000001.set" or "     ABC.set"
    QString file;  // relative to the folder: "internal/S0000001.set"
    qint64 size = 0;
    QByteArray sha256; // lower-case hex
};

// manifest.json of a backup folder, written last: a folder without it is
// no backup.
struct BackupManifest {
    QString model;
    QString serial;
    QString version;
    QString address;
    QDateTime time;
    QList<BackupFile> files; // internal first, each store in listed order
    // The front-panel record, when it was taken; file empty otherwise.
    BackupFile panel;

    bool hasPanel() const { return !panel.file.isEmpty(); }

    QByteArray toJson() const;
    // Reads and checks a manifest: every file inside the folder, in a known
    // store. False with `error` set otherwise.
    static bool fromJson(const QByteArray& json, BackupManifest* out, QString* error);
    // The manifest of the backup folder `dir`.
    static bool read(const QString& dir, BackupManifest* out, QString* error);

    static QString fileName() { return QStringLiteral("manifest.json"); }
    static QString panelFileName() { return QStringLiteral("panel.set"); }
};

QByteArray sha256Hex(const QByteArray& bytes);

// The store's folder name ("internal", "card") for a tree node index.
QString storeFolder(int node);
// The tree node of a store's folder name; -1 for anything else.
int storeNode(const QString& folder);

// A listed name becomes a local file name only when it is plainly one:
// letters, digits, "_" and "-", then ".set". Anything else (blanks, control
// characters, separators, a name another file of the store already takes
// but for letter case) is kept under "~" and the name's bytes in hex, which
// no listed name can look like.
QString backupLocalName(const QString& listedName, const QStringList& takenLower);

// "KX-4104_10001_2026-12-13_1015": the instrument's fields with anything
// but letters, digits, "-" and "." turned into "_", so no identification
// reaches outside the folder it is made in.
QString backupFolderName(const QString& model, const QString& serial, const QDateTime& time);

} // namespace rz::setupfiles
