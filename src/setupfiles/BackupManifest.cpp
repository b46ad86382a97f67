/*
 * Builds and checks manifest.json of a backup folder and the names used inside it. toJson records
 * the instrument fields, the time and, for each file, its store, listed name, relative path, size
 * and SHA-256. fromJson accepts a manifest only if each path lies in the matching store folder or
 * is the fixed panel name, each file has a size and a 64-digit lower-case hash, and no path or
 * store/name pair repeats. backupLocalName and backupFolderName turn text from the instrument into
 * path-safe names.
 */
#include "setupfiles/BackupManifest.h"

#include "setupfiles/SetupFileNames.h"
#include "setupfiles/StoreListing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rz::setupfiles
{

namespace
{

// ASCII letters, digits, "_" and "-" only; backupFolderName adds "." separately.
bool plainChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '-';
}

// The panel object has no store or name, so reading it back leaves them empty, which
// Entry::isPanel relies on.
QJsonObject fileObject(const BackupFile& f, bool withStore)
{
    QJsonObject o;
    if (withStore) {
        o.insert(QStringLiteral("store"), f.store);
        o.insert(QStringLiteral("name"), f.name);
    }
    o.insert(QStringLiteral("file"), f.file);
    o.insert(QStringLiteral("size"), f.size);
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(f.sha256));
    return o;
}

bool isHex64(const QByteArray& s)
{
    // Upper-case digits are rejected; sha256Hex yields lower case, so hashes compare byte for
    // byte.
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A file entry of a manifest read from disk: its path must stay inside the
// folder, whatever the manifest says.
bool readFile(const QJsonObject& o, bool withStore, BackupFile* f, QString* error)
{
    f->file = o.value(QStringLiteral("file")).toString();
    // A missing or non-numeric size becomes -1, which is rejected below.
    f->size = o.value(QStringLiteral("size")).toInteger(-1);
    f->sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
    if (withStore) {
        f->store = o.value(QStringLiteral("store")).toString();
        f->name = o.value(QStringLiteral("name")).toString();
        // "internal/S1.set" gives folder "internal" and local "S1.set". Everything after the first
        // slash reaches isSafeLocalName whole.
        const QString folder = f->file.section(QLatin1Char('/'), 0, 0);
        const QString local = f->file.section(QLatin1Char('/'), 1);
        if (storeNode(f->store) < 0 || folder != f->store || !isSafeLocalName(local)) {
            *error = QStringLiteral("a file outside the stores' folders: %1").arg(f->file);
            return false;
        }
        if (f->name.isEmpty()) {
            *error = QStringLiteral("%1 has no listed name").arg(f->file);
            return false;
        }
    } else if (f->file != BackupManifest::panelFileName()) {
        *error = QStringLiteral("a panel record other than %1: %2")
                     .arg(BackupManifest::panelFileName(), f->file);
        return false;
    }
    if (f->size < 0 || !isHex64(f->sha256)) {
        *error = QStringLiteral("%1 has no size or SHA-256").arg(f->file);
        return false;
    }
    return true;
}

} // namespace

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString storeFolder(int node)
{
    // Any node other than Card maps to "internal".
    return node == StoreListing::Card ? QStringLiteral("card") : QStringLiteral("internal");
}

int storeNode(const QString& folder)
{
    if (folder == QLatin1String("internal")) return StoreListing::Internal;
    if (folder == QLatin1String("card")) return StoreListing::Card;
    return -1;
}

QString backupLocalName(const QString& listedName, const QStringList& takenLower)
{
    const QLatin1String extension(".set");
    // A bare ".set" fails the length test. The extension test is case-sensitive, so "X.SET" takes
    // the hex form.
    bool plain = listedName.endsWith(extension) && listedName.size() > extension.size();
    for (qsizetype i = 0; plain && i < listedName.size() - extension.size(); ++i)
        plain = plainChar(listedName[i]);
    // "     ABC.set" contains blanks and becomes "~2020202020414243.set".
    if (plain && !takenLower.contains(listedName.toLower())) return listedName;
    return QLatin1Char('~') + QString::fromLatin1(listedName.toUtf8().toHex()) + extension;
}

QString backupFolderName(const QString& model, const QString& serial, const QDateTime& time)
{
    // " KX 4104/ " is trimmed and cleaned to "KX_4104_". An empty or all-dot result falls back to
    // "KX" or "0".
    const auto clean = [](const QString& field, const QString& empty) {
        QString out;
        for (QChar c : field.trimmed())
            out += plainChar(c) || c == QLatin1Char('.') ? c : QLatin1Char('_');
        // Dots alone would be "." or "..".
        if (out.isEmpty() || out.count(QLatin1Char('.')) == out.size()) return empty;
        return out;
    };
    // The time has minute precision, so two backups in the same minute share a name; writeFolder
    // then adds a suffix.
    return clean(model, QStringLiteral("KX")) + QLatin1Char('_') +
           clean(serial, QStringLiteral("0")) + QLatin1Char('_') +
           time.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

QByteArray BackupManifest::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("model"), model);
    o.insert(QStringLiteral("serial"), serial);
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("address"), address);
    o.insert(QStringLiteral("time"), time.toString(Qt::ISODate));
    QJsonArray list;
    for (const BackupFile& f : files)
        list.append(fileObject(f, true));
    o.insert(QStringLiteral("files"), list);
    if (hasPanel()) o.insert(QStringLiteral("panel"), fileObject(panel, false));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool BackupManifest::fromJson(const QByteArray& json, BackupManifest* out, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    // A parse error or a non-object document, such as an array, is rejected.
    if (!doc.isObject()) {
        *error = QStringLiteral("not a backup manifest: %1").arg(parse.errorString());
        return false;
    }
    const QJsonObject o = doc.object();
    BackupManifest m;
    m.model = o.value(QStringLiteral("model")).toString();
    m.serial = o.value(QStringLiteral("serial")).toString();
    m.version = o.value(QStringLiteral("version")).toString();
    m.address = o.value(QStringLiteral("address")).toString();
    // A missing or malformed time gives an invalid QDateTime, not an error.
    m.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
    if (!o.value(QStringLiteral("files")).isArray()) {
        *error = QStringLiteral("not a backup manifest: no list of files");
        return false;
    }
    QStringList seen;
    for (const QJsonValue& v : o.value(QStringLiteral("files")).toArray()) {
        BackupFile f;
        // A non-object element reads as an empty object, and readFile rejects its empty path.
        if (!readFile(v.toObject(), true, &f, error)) return false;
        // Two entries on one file, or one name twice in a store, cannot
        // both be put back.
        const QString key = f.store + QLatin1Char('/') + f.name;
        if (seen.contains(f.file) || seen.contains(key)) {
            *error = QStringLiteral("%1 is named twice").arg(f.file);
            return false;
        }
        seen << f.file << key;
        m.files.append(f);
    }
    // A "panel" value that is not an object reads as an empty path and is rejected.
    if (o.contains(QStringLiteral("panel")) &&
        !readFile(o.value(QStringLiteral("panel")).toObject(), false, &m.panel, error))
        return false;
    *out = m;
    return true;
}

bool BackupManifest::read(const QString& dir, BackupManifest* out, QString* error)
{
    QFile file(QDir(dir).filePath(fileName()));
    // A manifest lists at most two stores' files: a few hundred bytes each.
    constexpr qint64 limit = 64 << 20;
    // Only a plain file: a read of a pipe could wait for ever.
    if (QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isFile()) {
        *error = QStringLiteral("%1: no plain file").arg(file.fileName());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: no backup here (%2)").arg(file.fileName(), file.errorString());
        return false;
    }
    // The limit is 64 MiB, and a larger file is refused before it is read.
    if (file.size() > limit) {
        *error = QStringLiteral("%1: too large for a manifest").arg(file.fileName());
        return false;
    }
    return fromJson(file.readAll(), out, error);
}

} // namespace rz::setupfiles
