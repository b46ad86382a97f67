/*
 * Turns a panel file image into JSON text laid out by hand, and parses such text back into an
 * image. panelToJson gets the readings from readPanelFields and puts them in record order with
 * inRecordOrder. It writes each reading as a member name with a readingJson object and ends with
 * the whole image in hex. differencesToJson writes two readings per differing field in the same
 * way. panelFromJson parses with QJsonDocument and passes each top-level key to a Reader, which
 * writes into a zeroed 204-byte image and keeps only the first error; "raw" must be applied before
 * any field because Reader::raw replaces the whole image.
 */
#include "panel/PanelJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cctype>
#include <cmath>

namespace rz::panel
{

namespace
{

QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20 || u == 0x7f) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

QByteArray readingJson(const FieldReading& r)
{
    // The tag's bytes travel as Latin-1 characters, one per byte.
    QByteArray out = "{\"value\": ";
    // A reading without a field is the tag, and its value is the tag text as a JSON string; field
    // readings carry their raw value as a number.
    out += r.field ? QByteArray::number(r.value) : quoted(QString::fromLatin1(r.tagText));
    if (r.field && !r.shown.isEmpty()) out += ", \"shown\": " + quoted(r.shown);
    return out + '}';
}

// Puts readings without a field (the tag) first, then field readings in the order of
// panelFields(), so the output follows the record. A reading whose field is not in that list is
// dropped.
QList<FieldReading> inRecordOrder(const QList<FieldReading>& readings)
{
    QList<FieldReading> ordered;
    for (const FieldReading& r : readings)
        if (!r.field) ordered.append(r);
    for (const PanelField& f : panelFields())
        for (const FieldReading& r : readings)
            if (r.field == &f) ordered.append(r);
    return ordered;
}

// The text of a field name's JSON path: "channels[1].vdiv", "tag".
struct Reader {
    // The image being built; panelFromJson starts it as 204 zero bytes.
    QByteArray image;
    QString error;

    // Records only the first failure, so the message names the key that stopped the parse. It
    // returns false so callers can write return fail(...).
    bool fail(const QString& name, const QString& what)
    {
        if (error.isEmpty()) error = name + QStringLiteral(": ") + what;
        return false;
    }

    // Accepts either a bare number or an object with "value" and an optional "shown", which is
    // never read. Any other key in the object fails under "name.key".
    bool number(const QString& name, const QJsonValue& v, qint64* out)
    {
        QJsonValue value = v;
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (it.key() != QLatin1String("value") && it.key() != QLatin1String("shown"))
                    return fail(name + QLatin1Char('.') + it.key(),
                                QStringLiteral("unknown field"));
            if (!o.contains(QLatin1String("value"))) return fail(name, QStringLiteral("no value"));
            value = o.value(QLatin1String("value"));
        }
        if (!value.isDouble()) return fail(name, QStringLiteral("not a number"));
        const double d = value.toDouble();
        // The limit of 9e15 stays below 2^53, where doubles still hold every integer exactly, so
        // the qint64 cast below is exact. For example, 40.0 passes, while 40.5, NaN and infinity
        // fail.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return fail(name, QStringLiteral("not a whole number"));
        *out = qint64(d);
        return true;
    }

    bool field(const QString& name, const QJsonValue& v)
    {
        const PanelField* f = findPanelField(name);
        if (!f) return fail(name, QStringLiteral("unknown field"));
        qint64 n = 0;
        if (!number(name, v, &n)) return false;
        // The field's own minimum and maximum decide the range, and only a value passing here
        // reaches setFieldValue.
        if (n < f->minimum() || n > f->maximum())
            return fail(name, QStringLiteral("%1 is out of range %2 to %3")
                                  .arg(n)
                                  .arg(f->minimum())
                                  .arg(f->maximum()));
        setFieldValue(image, *f, n);
        return true;
    }

    bool tag(const QJsonValue& v)
    {
        const QString name = QStringLiteral("tag");
        QJsonValue value = v;
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (it.key() != QLatin1String("value") && it.key() != QLatin1String("shown"))
                    return fail(name + QLatin1Char('.') + it.key(),
                                QStringLiteral("unknown field"));
            // Unlike number(), an object without "value" is not reported as such: the undefined
            // value fails the string check below as "not a text".
            value = o.value(QLatin1String("value"));
        }
        if (!value.isString()) return fail(name, QStringLiteral("not a text"));
        const QString text = value.toString();
        // Each character must fit one Latin-1 byte and must not be NUL, so toLatin1 below loses
        // nothing. At most kTagSize (4) characters are taken.
        for (const QChar c : text)
            if (c.unicode() == 0 || c.unicode() > 0xff)
                return fail(name, QStringLiteral("only characters U+0001 to U+00FF fit"));
        if (text.size() > layout::kTagSize)
            return fail(name, QStringLiteral("more than %1 characters").arg(layout::kTagSize));
        setTag(image, text.toLatin1());
        return true;
    }

    bool raw(const QJsonValue& v)
    {
        const QString name = QStringLiteral("raw");
        if (!v.isString()) return fail(name, QStringLiteral("not a text"));
        // Characters outside Latin-1 become '?' here, which the hex-digit check below rejects.
        const QByteArray hex = v.toString().toLatin1();
        // Two hex digits give one byte. An empty string passes, and fewer than 204 bytes are
        // allowed; panelImage builds the image from what is given.
        if (hex.size() % 2 != 0) return fail(name, QStringLiteral("odd number of hex digits"));
        for (const char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return fail(name, QStringLiteral("not hexadecimal"));
        const QByteArray bytes = QByteArray::fromHex(hex);
        if (bytes.size() > layout::kFileSize)
            return fail(name, QStringLiteral("more than %1 bytes").arg(layout::kFileSize));
        image = panelImage(bytes);
        return true;
    }

    bool channels(const QJsonValue& v)
    {
        const QString name = QStringLiteral("channels");
        if (!v.isArray()) return fail(name, QStringLiteral("not an array"));
        const QJsonArray list = v.toArray();
        // An array shorter than four leaves the remaining channels as the image already holds
        // them, from "raw" or zeros. Each key of a channel object is checked under its full path,
        // e.g. "channels[1].vdiv".
        if (list.size() > layout::kChannelCount)
            return fail(name, QStringLiteral("more than %1 channels").arg(layout::kChannelCount));
        for (qsizetype c = 0; c < list.size(); ++c) {
            const QString prefix = QStringLiteral("channels[%1]").arg(c);
            if (!list[c].isObject()) return fail(prefix, QStringLiteral("not an object"));
            const QJsonObject o = list[c].toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (!field(prefix + QLatin1Char('.') + it.key(), it.value())) return false;
        }
        return true;
    }
};

} // namespace

QByteArray panelToJson(const QByteArray& fileBytes)
{
    const QByteArray image = panelImage(fileBytes);
    const QList<FieldReading> readings = inRecordOrder(readPanelFields(image));
    QByteArray out = "{\n";
    // The tag first, then the channel blocks as an array, then the rest.
    int channel = -1;
    bool first = true;
    for (const FieldReading& r : readings) {
        const int c = r.field ? r.field->channel : -1;
        // `channel` is the block being written, with -1 meaning top level. After the tag (c = -1,
        // first reading, no separator), the first CH1 field opens the array with ",\n
        // \"channels\": [". A CH2 field closes the CH1 object and opens the next one, and the
        // first global field closes the last object and the array. Readings within one block are
        // joined by ",\n".
        if (c != channel) {
            if (channel >= 0) out += "\n    }";
            if (c >= 0)
                out += channel >= 0 ? ",\n    {\n" : ",\n  \"channels\": [\n    {\n";
            else
                out += "\n  ],\n";
            channel = c;
        } else if (!first) {
            out += ",\n";
        }
        first = false;
        out += c >= 0 ? "      " : "  ";
        // Channel fields are keyed by their member name (e.g. "vdiv") inside their channel object,
        // and the tag is keyed by its reading name.
        out += quoted(r.field ? r.field->member : r.name) + ": " + readingJson(r);
    }
    // "raw" carries the whole image after panelImage, including bits no field names.
    out += ",\n  \"raw\": \"" + image.toHex() + "\"\n}\n";
    return out;
}

// "differ" is the negation of PanelDifferences::isEmpty. An empty fields list is written as [] on
// one line.
QByteArray differencesToJson(const PanelDifferences& d)
{
    QByteArray out = "{\n  \"differ\": ";
    out += d.isEmpty() ? "false" : "true";
    out += ",\n  \"fields\": [";
    for (qsizetype i = 0; i < d.fields.size(); ++i) {
        const FieldDifference& f = d.fields[i];
        out += i ? ",\n" : "\n";
        out += "    {\"name\": " + quoted(f.a.name) + ", \"a\": " + readingJson(f.a) +
               ", \"b\": " + readingJson(f.b) + '}';
    }
    out += d.fields.isEmpty() ? "],\n" : "\n  ],\n";
    out += "  \"otherBytes\": [";
    for (qsizetype i = 0; i < d.otherBytes.size(); ++i)
        out += (i ? ", " : "") + QByteArray::number(d.otherBytes[i]);
    out += "]\n}\n";
    return out;
}

JsonResult panelFromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A parse failure returns an empty image with Qt's byte offset and message.
    if (parseError.error != QJsonParseError::NoError)
        return {{},
                QStringLiteral("not JSON at offset %1: %2")
                    .arg(parseError.offset)
                    .arg(parseError.errorString())};
    if (!doc.isObject()) return {{}, QStringLiteral("not a JSON object")};
    const QJsonObject top = doc.object();

    // Anything the text does not name stays zero unless "raw" supplies it.
    Reader r{QByteArray(layout::kFileSize, '\0'), {}};
    // "raw" first: every field is written over it.
    if (top.contains(QLatin1String("raw")) && !r.raw(top.value(QLatin1String("raw"))))
        return {{}, r.error};
    // The remaining keys are handled in the object's iteration order, and the first failing key
    // ends the parse with the image discarded.
    for (auto it = top.begin(); it != top.end(); ++it) {
        const QString key = it.key();
        bool ok = true;
        // Only fields with channel < 0 may appear at top level. A channel field must come through
        // "channels", so a top-level key such as "channels[0].vdiv" counts as unknown.
        if (key == QLatin1String("raw"))
            continue;
        else if (key == QLatin1String("tag"))
            ok = r.tag(it.value());
        else if (key == QLatin1String("channels"))
            ok = r.channels(it.value());
        else if (const PanelField* f = findPanelField(key); f && f->channel < 0)
            ok = r.field(key, it.value());
        else
            ok = r.fail(key, QStringLiteral("unknown field"));
        if (!ok) return {{}, r.error};
    }
    return {r.image, {}};
}

} // namespace rz::panel
