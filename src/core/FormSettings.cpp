/*
 * Reads and writes the main window's remembered state in section "Form" of the settings file
 * through IniFile, which keeps every other line of the file, and reads and writes the address
 * history as a plain UTF-8 list. load gives designed defaults for absent or unreadable keys and
 * leaves the newer keys as empty optionals. save writes only values that are set, so a load-save
 * round trip leaves unknown or unset keys as they were.
 */
#include "core/FormSettings.h"

#include "core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace rz::core
{

namespace
{
const QString form = QStringLiteral("Form");
}

QString FormSettings::pathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    // Only the last extension is dropped: "/opt/x/a.b.exe" gives "/opt/x/a.b.INI", and "prog" with
    // no extension gives "prog.INI".
    const QString base = info.suffix().isEmpty()
                             ? info.fileName()
                             : info.fileName().left(info.fileName().lastIndexOf(QLatin1Char('.')));
    return info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".INI");
}

FormSettings FormSettings::load(const QString& iniPath)
{
    const IniFile ini(iniPath);
    FormSettings s;
    s.top = ini.readInteger(form, QStringLiteral("Top"), 100);
    s.left = ini.readInteger(form, QStringLiteral("Left"), 100);
    s.address = ini.readString(form, QStringLiteral("Text"), QStringLiteral("192.168.121.100"));
    const int autoNum = ini.readInteger(form, QStringLiteral("AutoNum"), 0);
    s.manNum = ini.readInteger(form, QStringLiteral("ManNum"), 0);
    // A huge count would only add empty items; nobody keeps that many scripts.
    const int count = qBound(0, autoNum, 1000);
    // Items are read as Auto0 up to Auto(count-1); a missing item becomes an empty string, so the
    // list length always equals the clamped AutoNum.
    for (int i = 0; i < count; ++i)
        s.autoFiles.append(ini.readString(form, QStringLiteral("Auto%1").arg(i), QString()));

    // A line break never stands in a value: it marks a key that is not there.
    const QString absent = QStringLiteral("\n");
    // text tells a missing key (nullopt) from one that is present but empty; integer also gives
    // nullopt when the value does not parse, as in "Width=abc".
    const auto text = [&ini, &absent](const char* key) -> std::optional<QString> {
        const QString v = ini.readString(form, QLatin1String(key), absent);
        return v == absent ? std::nullopt : std::optional<QString>(v);
    };
    const auto integer = [&text](const char* key) -> std::optional<int> {
        int v = 0;
        const std::optional<QString> t = text(key);
        if (!t || !IniFile::parseInteger(*t, &v)) return std::nullopt;
        return v;
    };
    // A negative stored width or height counts as 0, the designed size.
    s.width = qMax(0, integer("Width").value_or(0));
    s.height = qMax(0, integer("Height").value_or(0));
    s.autoText = text("AutoText");
    s.captureFolder = text("CaptureDir");
    s.pictureFormat = text("Format");
    s.pageNum = integer("PageNum");
    // Any nonzero number checks the box; an absent or unparsable key leaves the optional empty, so
    // the window keeps its designed state.
    if (const std::optional<int> v = integer("SaveCheck")) s.saveChecked = *v != 0;
    if (const std::optional<int> v = integer("AutoCheck")) s.autoChecked = *v != 0;
    s.namePattern = text("NamePattern");
    if (const std::optional<int> v = integer("SetupCheck")) s.setupChecked = *v != 0;
    // Folders have no absent state: a missing key reads as empty, which save then skips.
    s.setupFolder = text("SetupDir").value_or(QString());
    s.textFolder = text("TextDir").value_or(QString());
    s.backupFolder = text("BackupDir").value_or(QString());
    return s;
}

bool FormSettings::save(const QString& iniPath) const
{
    IniFile ini(iniPath);
    ini.writeInteger(form, QStringLiteral("Top"), top);
    ini.writeInteger(form, QStringLiteral("Left"), left);
    ini.writeString(form, QStringLiteral("Text"), address);
    ini.writeInteger(form, QStringLiteral("AutoNum"), static_cast<int>(autoFiles.size()));
    ini.writeInteger(form, QStringLiteral("ManNum"), manNum);
    for (int i = 0; i < autoFiles.size(); ++i)
        ini.writeString(form, QStringLiteral("Auto%1").arg(i), autoFiles[i]);
    // Size is written only as a pair of positive values, so a 0 size leaves any size already in
    // the file untouched.
    if (width > 0 && height > 0) {
        ini.writeInteger(form, QStringLiteral("Width"), width);
        ini.writeInteger(form, QStringLiteral("Height"), height);
    }
    // A value that would break its line (a folder may be named so) is not kept.
    const auto text = [&ini](const char* key, const std::optional<QString>& value) {
        if (value && !value->contains(QLatin1Char('\n')) && !value->contains(QLatin1Char('\r')))
            ini.writeString(form, QLatin1String(key), *value);
    };
    text("AutoText", autoText);
    text("CaptureDir", captureFolder);
    text("Format", pictureFormat);
    // Empty optionals are not written, so the file keeps whatever it already held under those
    // keys.
    if (pageNum) ini.writeInteger(form, QStringLiteral("PageNum"), *pageNum);
    if (saveChecked) ini.writeInteger(form, QStringLiteral("SaveCheck"), *saveChecked ? 1 : 0);
    if (autoChecked) ini.writeInteger(form, QStringLiteral("AutoCheck"), *autoChecked ? 1 : 0);
    text("NamePattern", namePattern);
    if (setupChecked) ini.writeInteger(form, QStringLiteral("SetupCheck"), *setupChecked ? 1 : 0);
    if (!setupFolder.isEmpty()) text("SetupDir", setupFolder);
    if (!textFolder.isEmpty()) text("TextDir", textFolder);
    if (!backupFolder.isEmpty()) text("BackupDir", backupFolder);
    return ini.save();
}

QString FormSettings::loadLanguage(const QString& iniPath)
{
    const IniFile ini(iniPath);
    const QString language = ini.readString(form, QStringLiteral("Language"), QString()).trimmed();
    // Trimmed, so "en " still picks English; case matters, and "EN" gives "ja".
    return language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ja");
}

bool FormSettings::saveLanguage(const QString& iniPath, const QString& language)
{
    IniFile ini(iniPath);
    ini.writeString(form, QStringLiteral("Language"), language);
    return ini.save();
}

QStringList AddressHistory::load(const QString& path, bool* exists)
{
    QFile file(path);
    // exists is set before the open, so a caller can tell a missing file from one that cannot be
    // read; both give an empty list.
    if (exists) *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Accepts LF or CR LF endings: the empty piece after the final newline is dropped and each
    // line's CR chopped; blank lines inside stay as empty addresses.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

bool AddressHistory::save(const QString& path, const QStringList& addresses)
{
    // QSaveFile writes a temporary file and replaces the history only on commit, so a failed write
    // leaves the old history intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& a : addresses)
        file.write(a.toUtf8() + "\r\n");
    return file.commit();
}

} // namespace rz::core
