/*
 * The stored setups live in an ordered in-memory list of base name and content, mirrored in a
 * folder once one is bound. A name takes three forms. The base is trimmed, without ".set" and at
 * most NameWidth bytes. The listed form is right-justified to NameWidth plus ".set". The local
 * form is percent-encoded. bindFolder loads the existing files, put and remove change the list and
 * the folder together, and lookups compare base names exactly. An empty folder path keeps
 * everything in memory.
 */
#include "SetupStore.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcStore, "kxsim.store")

namespace kxsim
{

namespace
{
// Bytes that stay as they are in a local file name; everything else is %XX,
// so no name from the wire can climb out of the folder or hit a reserved name.
const QByteArray SafeBytes = "-_";
} // namespace

QByteArray SetupStore::baseName(const QByteArray& field)
{
    QByteArray name = field;
    // Zero bytes go before trimming, so padding of zeros and spaces both vanish: "    AB.set"
    // gives "AB". The second trim handles "AB .set".
    name.replace('\0', QByteArray());
    name = name.trimmed();
    if (name.endsWith(".set")) name.chop(4);
    return name.trimmed().left(NameWidth);
}

QByteArray SetupStore::listedName(const QByteArray& base)
{
    // With truncation on, a short base is padded on the left with spaces and a longer one is cut
    // to NameWidth.
    return base.rightJustified(NameWidth, ' ', true) + ".set";
}

QString SetupStore::localFileName(const QByteArray& base)
{
    // Percent encoding keeps letters, digits and "-._~" as they are, so "A/B" becomes "A%2FB" and
    // '.' needs the extra replace.
    QByteArray encoded = base.toPercentEncoding(SafeBytes);
    encoded.replace(".", "%2E"); // no "." or ".." and no hidden files
    return QString::fromLatin1(encoded) + QStringLiteral(".set");
}

bool SetupStore::bindFolder(const QString& path)
{
    m_folder = path;
    if (path.isEmpty()) return true;
    QDir dir(path);
    if (!dir.mkpath(QStringLiteral("."))) {
        qCWarning(lcStore) << "cannot create store folder" << path;
        return false;
    }
    // Files load in case-insensitive name order; setups put later are appended after them.
    const QStringList entries =
        dir.entryList({QStringLiteral("*.set")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        QFile f(dir.filePath(entry));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The file name decodes back to a base cut to NameWidth; files that cannot be opened are
        // skipped, and when two decode to the same base the first in listing order stays.
        const QByteArray base =
            QByteArray::fromPercentEncoding(entry.chopped(4).toLatin1()).left(NameWidth);
        if (base.isEmpty() || indexOf(base) >= 0) continue;
        // Only the first MaxFileSize bytes are loaded.
        m_files.append({base, f.read(MaxFileSize)});
    }
    return true;
}

QList<QByteArray> SetupStore::names() const
{
    QList<QByteArray> out;
    for (const File& f : m_files)
        out.append(f.base);
    return out;
}

QStringList SetupStore::listedNames() const
{
    QStringList out;
    for (const File& f : m_files)
        out.append(QString::fromLatin1(listedName(f.base)));
    return out;
}

QByteArray SetupStore::listingReply() const
{
    QByteArray reply;
    // Every name is followed by a comma, the last one too, then a newline; an empty store replies
    // "\n".
    for (const File& f : m_files)
        reply += listedName(f.base) + ',';
    return reply + '\n';
}

bool SetupStore::contains(const QByteArray& base) const
{
    return indexOf(base) >= 0;
}

QByteArray SetupStore::file(const QByteArray& base) const
{
    const qsizetype i = indexOf(base);
    return i < 0 ? QByteArray() : m_files[i].content;
}

bool SetupStore::put(const QByteArray& base, const QByteArray& content)
{
    if (base.isEmpty()) return false;
    // Content is cut to MaxFileSize, as on loading.
    const QByteArray data = content.left(MaxFileSize);
    const qsizetype i = indexOf(base);
    // An existing name keeps its place in the list; a new one goes to the end.
    if (i >= 0)
        m_files[i].content = data;
    else
        m_files.append({base, data});
    if (!m_folder.isEmpty()) {
        QSaveFile f(pathFor(base));
        // QSaveFile writes to a temporary file and replaces the target on commit. A failure is
        // only logged, and put still returns true with the in-memory copy updated.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
            qCWarning(lcStore) << "cannot write" << f.fileName();
    }
    return true;
}

bool SetupStore::remove(const QByteArray& base)
{
    const qsizetype i = indexOf(base);
    if (i < 0) return false;
    m_files.removeAt(i);
    if (!m_folder.isEmpty()) QFile::remove(pathFor(base));
    return true;
}

void SetupStore::clear()
{
    // Removing from the end deletes each entry's file as well.
    while (!m_files.isEmpty())
        remove(m_files.constLast().base);
}

qsizetype SetupStore::indexOf(const QByteArray& base) const
{
    // A linear search with an exact, case-sensitive byte comparison.
    for (qsizetype i = 0; i < m_files.size(); ++i)
        if (m_files[i].base == base) return i;
    return -1;
}

QString SetupStore::pathFor(const QByteArray& base) const
{
    return QDir(m_folder).filePath(localFileName(base));
}

} // namespace kxsim
