/*
 * Reads and writes the window's INI settings (position, address, numbering, script list, language)
 * under one section, and keeps the address history as a plain text file with one address per line.
 */
#include "app/FormSettings.h"

#include "app/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace rz::app
{

namespace
{
const QString form = QStringLiteral("Form");
}

// Puts the INI beside the executable with its last suffix replaced. For example, "/opt/rz/app.bin"
// gives "/opt/rz/app.INI", and "/opt/rz/app" gives "/opt/rz/app.INI" as well.
QString FormSettings::pathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString base = info.suffix().isEmpty()
                             ? info.fileName()
                             : info.fileName().left(info.fileName().lastIndexOf(QLatin1Char('.')));
    return info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".INI");
}

FormSettings FormSettings::load(const QString& iniPath)
{
    const IniFile ini(iniPath);
    FormSettings s;
    // Each key that is missing falls back to the default written here.
    s.top = ini.readInteger(form, QStringLiteral("Top"), 100);
    s.left = ini.readInteger(form, QStringLiteral("Left"), 100);
    s.address = ini.readString(form, QStringLiteral("Text"), QStringLiteral("192.168.121.100"));
    const int autoNum = ini.readInteger(form, QStringLiteral("AutoNum"), 0);
    s.manNum = ini.readInteger(form, QStringLiteral("ManNum"), 0);
    // A huge count would only add empty items; nobody keeps that many scripts.
    const int count = qBound(0, autoNum, 1000);
    for (int i = 0; i < count; ++i)
        s.autoFiles.append(ini.readString(form, QStringLiteral("Auto%1").arg(i), QString()));
    return s;
}

bool FormSettings::save(const QString& iniPath) const
{
    IniFile ini(iniPath);
    ini.writeInteger(form, QStringLiteral("Top"), top);
    ini.writeInteger(form, QStringLiteral("Left"), left);
    ini.writeString(form, QStringLiteral("Text"), address);
    // AutoNum is written from the list length, so load reads back exactly the entries saved as
    // Auto0 onward.
    ini.writeInteger(form, QStringLiteral("AutoNum"), static_cast<int>(autoFiles.size()));
    ini.writeInteger(form, QStringLiteral("ManNum"), manNum);
    for (int i = 0; i < autoFiles.size(); ++i)
        ini.writeString(form, QStringLiteral("Auto%1").arg(i), autoFiles[i]);
    return ini.save();
}

QString FormSettings::loadLanguage(const QString& iniPath)
{
    const IniFile ini(iniPath);
    const QString language = ini.readString(form, QStringLiteral("Language"), QString()).trimmed();
    // Only "en", after trimming, selects English; any other value, and a missing key, give "ja".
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
    // Existence is reported before opening, so a caller can tell a missing file, for which it
    // keeps its defaults, from an empty history.
    if (exists) *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Lines split on LF, the empty piece after the final newline is dropped, and a trailing CR is
    // stripped. For example, "a\r\nb\r\n" gives ["a","b"], which matches what save writes.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

bool AddressHistory::save(const QString& path, const QStringList& addresses)
{
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous history intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& a : addresses)
        file.write(a.toUtf8() + "\r\n");
    return file.commit();
}

} // namespace rz::app
