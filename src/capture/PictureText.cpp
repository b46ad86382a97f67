/*
 * Moves a picture's description in and out of PNG text chunks. PictureText::entries turns the
 * record into key and text pairs. withTextChunks packs each non-empty pair into an uncompressed
 * tEXt or iTXt chunk and splices them in right after IHDR. readTextChunks walks the chunks back
 * out, also inflating zTXt and compressed iTXt, and fromEntries rebuilds the record from the
 * pairs.
 */
#include "capture/PictureText.h"

#include <QtEndian>

#include <array>

namespace rz::capture
{

namespace
{

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// Text chunks come before any picture data; more is no text of ours.
constexpr quint32 kMaxTextChunk = 1 << 20;

// CRC of a PNG chunk: a 256-entry table built once on the first call, then one lookup per byte,
// with the register starting at all ones and inverted at the end.
quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ static_cast<quint8>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Length as 4 big-endian bytes, then type, data and the CRC of type and data only. Example: 10
// bytes of tEXt data give 4 + 4 + 10 + 4 = 22 bytes.
QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    const QByteArray body = type + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

// A keyword is 1 to 79 Latin-1 characters; ours are plain ASCII.
QByteArray keyword(const QString& key)
{
    // Longer keys are cut to 79 bytes; the caller appends the zero byte that ends the keyword.
    return key.toLatin1().left(79);
}

// Picks tEXt over iTXt: printable ASCII and newline only, so a tab, a carriage return or anything
// above 0x7e sends the value to iTXt as UTF-8.
bool plainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != QLatin1Char('\n'))) return false;
    return true;
}

QByteArray inflate(const QByteArray& zlib)
{
    // qUncompress wants the expected size first; it grows past a low guess.
    QByteArray sized(4, '\0');
    // The size prefix qUncompress reads is four times the compressed size, at least 64.
    qToBigEndian<quint32>(static_cast<quint32>(qMax<qsizetype>(zlib.size() * 4, 64)), sized.data());
    const QByteArray out = qUncompress(sized + zlib);
    return out.size() > qsizetype(kMaxTextChunk) ? QByteArray() : out;
}

} // namespace

QString PictureText::software()
{
    return QStringLiteral("REZarudo 1.4.5");
}

QList<QPair<QString, QString>> PictureText::entries() const
{
    QList<QPair<QString, QString>> e{
        {QStringLiteral("Model"), model},
        {QStringLiteral("Serial"), serial},
        {QStringLiteral("Version"), version},
        {QStringLiteral("Address"), address},
        // The keyword the PNG format names for the time a picture was made.
        // With its offset from UTC, so that it says one moment anywhere.
        {QStringLiteral("Creation Time"),
         time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)
                        : QString()},
        {QStringLiteral("Software"), program},
    };
    if (!setup.isEmpty())
        e.append({QLatin1String(setupKey), QString::fromLatin1(setup.toBase64())});
    return e;
}

PictureText PictureText::fromEntries(const QList<QPair<QString, QString>>& entries)
{
    PictureText t;
    // Needed because the member starts as software(): a picture without a Software chunk reads
    // back with an empty program. A key seen twice keeps its last value, and unknown keys are
    // ignored.
    t.program.clear();
    for (const auto& [key, value] : entries) {
        if (key == QLatin1String("Model"))
            t.model = value;
        else if (key == QLatin1String("Serial"))
            t.serial = value;
        else if (key == QLatin1String("Version"))
            t.version = value;
        else if (key == QLatin1String("Address"))
            t.address = value;
        else if (key == QLatin1String("Creation Time"))
            t.time = QDateTime::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("Software"))
            t.program = value;
        else if (key == QLatin1String(setupKey))
            t.setup =
                QByteArray::fromBase64(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    }
    return t;
}

bool isPng(const QByteArray& bytes)
{
    return bytes.startsWith(kSignature);
}

QByteArray withTextChunks(const QByteArray& png, const QList<QPair<QString, QString>>& entries)
{
    // The header chunk comes first: 8 bytes of signature, then IHDR of 13.
    constexpr qsizetype headerEnd = 8 + 4 + 4 + 13 + 4;
    // Wants the signature and a whole IHDR chunk (8 + 4 + 4 + 13 + 4 = 33 bytes), with the type at
    // offset 12.
    if (!isPng(png) || png.size() < headerEnd || png.mid(12, 4) != "IHDR") return {};
    QByteArray text;
    for (const auto& [key, value] : entries) {
        // A blank field, or a time that is not valid, gets no chunk at all.
        if (value.isEmpty()) continue;
        if (plainAscii(value))
            text += chunk("tEXt", keyword(key) + '\0' + value.toLatin1());
        else // keyword, no compression, no language, no translated keyword
            text += chunk("iTXt", keyword(key) + QByteArray("\0\0\0\0\0", 5) + value.toUtf8());
    }
    return png.left(headerEnd) + text + png.mid(headerEnd);
}

QList<QPair<QString, QString>> readTextChunks(const QByteArray& png)
{
    QList<QPair<QString, QString>> out;
    if (!isPng(png)) return out;
    qsizetype at = kSignature.size();
    // Each pass needs a full 12-byte frame. The length is checked against what remains before the
    // data is taken, so a chunk running past the end stops the walk.
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size() - at - 12)) break;
        const QByteArray data = png.mid(at + 8, length);
        // Advanced before any continue below, so a skipped chunk still moves the walk on; the CRC
        // is not checked.
        at += 12 + qsizetype(length);
        if (type == "IEND") break;
        if (length > kMaxTextChunk) continue;
        const qsizetype nul = data.indexOf('\0');
        // No zero byte (-1) or an empty keyword (0) skips the chunk.
        if (nul < 1) continue;
        const QString key = QString::fromLatin1(data.left(nul));
        if (type == "tEXt") {
            out.append({key, QString::fromLatin1(data.mid(nul + 1))});
        } else if (type == "zTXt") {
            if (data.size() > nul + 1 && data[nul + 1] == '\0')
                out.append({key, QString::fromLatin1(inflate(data.mid(nul + 2)))});
        } else if (type == "iTXt" && data.size() >= nul + 3) {
            // Flag at nul + 1, method at nul + 2, language from nul + 3. Example: Key, 0, 0, 0,
            // en, 0, 0, text gives nul 3; the language ends at 8 and the translated keyword at 9,
            // so the value starts at 10.
            const bool compressed = data[nul + 1] != '\0';
            // Language and translated keyword end in a zero byte each.
            const qsizetype language = data.indexOf('\0', nul + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated < 0) continue;
            const QByteArray value = data.mid(translated + 1);
            out.append({key, QString::fromUtf8(compressed ? inflate(value) : value)});
        }
    }
    return out;
}

} // namespace rz::capture
