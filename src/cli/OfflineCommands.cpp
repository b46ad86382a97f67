#include "cli/OfflineCommands.h"

#include "capture/PictureText.h"
#include "panel/PanelJson.h"
#include "panel/PanelLayout.h"
#include "panel/PanelReadout.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace rz::cli
{

namespace
{

constexpr int kFileSize = panel::layout::kFileSize;

// Reads a local file whole; a folder or an unreadable file is a usage error.
bool readLocal(const QString& path, qint64 limit, QByteArray* bytes, QString* error)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("%1: is a folder, not a file").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    *bytes = file.read(limit);
    if (bytes->isEmpty() && file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A setup file as the program reads it, with a warning when it is not
// 204 bytes long.
bool readSetupFile(const QString& path, QByteArray* image, Console& console, int* status)
{
    QByteArray bytes;
    QString error;
    // One byte more than a setup file tells a longer file from a whole one.
    if (!readLocal(path, kFileSize + 1, &bytes, &error)) {
        *status = console.fail(UsageError, error);
        return false;
    }
    if (bytes.size() < kFileSize)
        console.warn(QStringLiteral("%1: %2 bytes, not %3; the missing bytes read as zero")
                         .arg(path)
                         .arg(bytes.size())
                         .arg(kFileSize));
    else if (bytes.size() > kFileSize)
        console.warn(QStringLiteral("%1: longer than %2 bytes; the rest is not read")
                         .arg(path)
                         .arg(kFileSize));
    *image = panel::panelImage(bytes);
    return true;
}

// Whether two paths name one file: the same path, the same file behind
// links, or one file under two names (a hard link, another mount).
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath()) return true;
    const QString ca = fa.canonicalFilePath();
    if (!ca.isEmpty() && ca == fb.canonicalFilePath()) return true;
    struct stat sa = {}, sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString reading(const panel::FieldReading& r)
{
    // Fields the window does not show read as their raw values.
    return r.field && r.label.isEmpty() ? QString::number(r.value) : r.text();
}

} // namespace

void printPanel(const QByteArray& image, bool json, Console& console)
{
    if (json) {
        console.out(panel::panelToJson(image));
        return;
    }
    for (const panel::FieldReading& r : panel::readPanelFields(image)) {
        if (!r.field)
            console.out(QStringLiteral("tag: ") + r.text());
        else if (!r.label.isEmpty())
            console.out(r.label + QStringLiteral(": ") + r.text());
    }
}

namespace
{

// Pictures are a few hundred kilobytes; their text comes before the pixels.
constexpr qint64 kPictureLimit = 64 << 20;

bool readPicture(const QString& path, QList<QPair<QString, QString>>* text, QString* error)
{
    QByteArray bytes;
    if (!readLocal(path, kPictureLimit, &bytes, error)) return false;
    if (!capture::isPng(bytes)) {
        *error = QStringLiteral("%1: not a PNG picture").arg(path);
        return false;
    }
    *text = capture::readTextChunks(bytes);
    return true;
}

bool looksLikePng(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && capture::isPng(file.read(8));
}

// A PNG picture: what it says about itself, then the settings it keeps.
int decodePicture(const CommandLine& line, Console& console)
{
    const QString path = line.args[0];
    QList<QPair<QString, QString>> text;
    QString error;
    if (!readPicture(path, &text, &error)) return console.fail(UsageError, error);
    const capture::PictureText picture = capture::PictureText::fromEntries(text);
    const bool kept = picture.setup.size() == kFileSize;
    if (line.json) {
        // The settings as decode --json gives them for a setup file, so
        // that encode makes that file of them.
        if (!kept)
            return console.fail(UsageError,
                                QStringLiteral("%1: the picture keeps no setup").arg(path));
        printPanel(picture.setup, true, console);
        return Success;
    }
    for (const auto& [key, value] : std::as_const(text))
        if (key != QLatin1String(capture::PictureText::setupKey))
            console.out(key + QStringLiteral(": ") + value);
    if (!kept) return Success;
    console.out(QStringLiteral("setup:"));
    printPanel(picture.setup, false, console);
    return Success;
}

} // namespace

bool pictureSetup(const QString& path, QByteArray* record, QString* error)
{
    QList<QPair<QString, QString>> text;
    if (!readPicture(path, &text, error)) return false;
    *record = capture::PictureText::fromEntries(text).setup;
    if (record->size() == kFileSize) return true;
    *error =
        QStringLiteral("%1: the picture keeps no setup (taken without --with-setup)").arg(path);
    return false;
}

int decodeCommand(const CommandLine& line, Console& console)
{
    if (line.args.size() != 1)
        return console.fail(UsageError, QStringLiteral("decode wants one file"));
    if (looksLikePng(line.args[0])) return decodePicture(line, console);
    QByteArray image;
    int status = Success;
    if (!readSetupFile(line.args[0], &image, console, &status)) return status;
    printPanel(image, line.json, console);
    return Success;
}

int diffCommand(const CommandLine& line, Console& console)
{
    if (line.args.size() != 2)
        return console.fail(UsageError, QStringLiteral("diff wants two files"));
    QByteArray a, b;
    int status = Success;
    if (!readSetupFile(line.args[0], &a, console, &status) ||
        !readSetupFile(line.args[1], &b, console, &status))
        return status;
    const panel::PanelDifferences d = panel::comparePanels(a, b);
    if (line.json) {
        console.out(panel::differencesToJson(d));
        return d.isEmpty() ? Success : InstrumentFailed;
    }
    for (const QString& text : differenceLines(d))
        console.out(text);
    return d.isEmpty() ? Success : InstrumentFailed;
}

QStringList differenceLines(const panel::PanelDifferences& d)
{
    QStringList lines;
    for (const panel::FieldDifference& f : d.fields) {
        // Fields the window does not show go by their names in the record.
        const QString label = f.a.label.isEmpty() ? f.a.name : f.a.label;
        QString from = reading(f.a);
        QString to = reading(f.b);
        // The same text from different values: say which values.
        if (from == to && f.a.field) {
            from += QStringLiteral(" (%1)").arg(f.a.value);
            to += QStringLiteral(" (%1)").arg(f.b.value);
        }
        lines << label + QStringLiteral(": ") + from + QStringLiteral(" -> ") + to;
    }
    if (!d.otherBytes.isEmpty()) {
        QStringList offsets;
        for (int i : d.otherBytes)
            offsets << QString::number(i);
        lines << QStringLiteral("other bytes differ at: ") + offsets.join(QStringLiteral(", "));
    }
    return lines;
}

int encodeCommand(const CommandLine& line, Console& console)
{
    if (line.args.size() != 1)
        return console.fail(UsageError, QStringLiteral("encode wants one JSON file"));
    const QString input = line.args[0];
    QString output = line.output;
    if (output.isEmpty()) {
        output = input;
        if (output.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) output.chop(5);
        output += QStringLiteral(".set");
    }
    // Text files are small; a megabyte is far more than any decode prints.
    constexpr qint64 kJsonLimit = 1 << 20;
    QByteArray json;
    QString error;
    // One byte more tells a file that is too long from one that just fits.
    if (!readLocal(input, kJsonLimit + 1, &json, &error)) return console.fail(UsageError, error);
    if (json.size() > kJsonLimit)
        return console.fail(UsageError,
                            QStringLiteral("%1: too large (over 1 MiB) for the JSON of a setup "
                                           "file")
                                .arg(input));
    if (sameFile(output, input))
        return console.fail(
            UsageError,
            QStringLiteral("%1: the output would replace the input %2").arg(output, input));
    const panel::JsonResult result = panel::panelFromJson(json);
    if (!result.error.isEmpty())
        return console.fail(UsageError, QStringLiteral("%1: %2").arg(input, result.error));
    // A file already there (a link that leads nowhere too) is replaced only
    // when asked for.
    const QFileInfo existing(output);
    if (!line.force && (existing.exists() || existing.isSymLink()))
        return console.fail(LocalFailed,
                            QStringLiteral("%1 already exists; --force replaces it").arg(output));
    // The old file stays whole until the new one is complete.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(result.image) != result.image.size() ||
        !file.commit())
        return console.fail(LocalFailed,
                            QStringLiteral("%1: cannot write: %2").arg(output, file.errorString()));
    return Success;
}

} // namespace rz::cli
