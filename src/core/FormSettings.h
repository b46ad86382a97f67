#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace rz::core
{

// What the main window carries from one run to the next in section "Form"
// of the settings file.
struct FormSettings {
    int top = 100;
    int left = 100;
    QString address = QStringLiteral("192.168.121.100");
    int manNum = 0;
    QStringList autoFiles; // the script history

    // Kept since the window learnt to remember them; a file without these
    // keys leaves each as it was designed. A missing value is null/absent.
    int width = 0; // 0: the designed size
    int height = 0;
    std::optional<QString> autoText; // the script box's text
    std::optional<QString> captureFolder;
    std::optional<QString> pictureFormat; // "BMP" or "PNG"
    std::optional<int> pageNum;
    std::optional<bool> saveChecked;
    std::optional<bool> autoChecked;
    std::optional<QString> namePattern; // saved pictures' names, "D{n}" as designed
    std::optional<bool> setupChecked;   // PNG pictures keep the front-panel record
    QString setupFolder;                // where setup files were last chosen
    QString textFolder;                 // where scripts and logs were last chosen
    QString backupFolder;               // where the last backup was made

    // The executable's path with ".INI" in place of its extension.
    static QString pathFor(const QString& executablePath);

    static FormSettings load(const QString& iniPath);
    // Writes the keys into the file, keeping everything else in it.
    bool save(const QString& iniPath) const;

    // The language of the windows, key "Language": "en" for English;
    // "ja" (Japanese) when the key is missing or holds anything else.
    static QString loadLanguage(const QString& iniPath);
    // Writes only that key, keeping everything else in the file.
    static bool saveLanguage(const QString& iniPath, const QString& language);
};

// The address history "RIViz.bak": one address a line, CR LF between lines.
namespace AddressHistory
{
QStringList load(const QString& path, bool* exists = nullptr);
bool save(const QString& path, const QStringList& addresses);
} // namespace AddressHistory

} // namespace rz::core
