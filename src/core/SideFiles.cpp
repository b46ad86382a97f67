#include "core/SideFiles.h"

#include "core/FormSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef RZ_DATA_FROM_BIN
#define RZ_DATA_FROM_BIN "../share/rezarudo"
#endif

namespace rz::core
{

namespace
{

const QString helpName = QStringLiteral("DARir.HLP");
const QString englishHelpName = QStringLiteral("DARir_en.HLP");
const QString historyName = QStringLiteral("RIViz.bak");

// One folder name for the window and kxctl alike: the window's application
// name is "RE_Zarudo" and kxctl has its own, so the per-user folders are not
// left to the application name.
const QString userFolderName = QStringLiteral("REZarudo");

QString withSeparator(const QString& folder)
{
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f;
}

// The user's configuration or data folder. A relative XDG_CONFIG_HOME or
// XDG_DATA_HOME is invalid by the XDG rules and ignored, so that where the
// settings are does not hang on the folder the program was started from.
QString userBase(QStandardPaths::StandardLocation location)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const bool config = location == QStandardPaths::GenericConfigLocation;
    const QString set = qEnvironmentVariable(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (!set.isEmpty() && QDir::isRelativePath(set))
        return QDir::homePath() +
               (config ? QStringLiteral("/.config") : QStringLiteral("/.local/share"));
#endif
    return QStandardPaths::writableLocation(location);
}

QString userFolder(QStandardPaths::StandardLocation location)
{
    return withSeparator(userBase(location) + QLatin1Char('/') + userFolderName);
}

} // namespace

QString SideFiles::installedDataFolder(const QString& programFolder)
{
    return withSeparator(QDir(programFolder).filePath(QStringLiteral(RZ_DATA_FROM_BIN)));
}

QString SideFiles::helpFileFor(const QString& helpFilePath, const QString& language)
{
    if (language != QLatin1String("en")) return helpFilePath;
    const QString english = QFileInfo(helpFilePath).dir().filePath(englishHelpName);
    return QFileInfo::exists(english) ? english : helpFilePath;
}

bool SideFiles::folderIsWritable(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".rezarudo-probe-XXXXXX")));
    return probe.open(); // removed again when it goes out of scope
}

SideFiles SideFiles::beside(const QString& programPath)
{
    SideFiles f;
    f.besideProgram = true;
    f.programFolder = withSeparator(QFileInfo(programPath).absolutePath());
    f.dataFolder = f.programFolder;
    f.settingsPath = FormSettings::pathFor(programPath);
    f.historyPath = f.programFolder + historyName;
    f.helpFilePath = f.programFolder + helpName;
    return f;
}

SideFiles SideFiles::decide(const QString& programPath, const FolderCheck& canWrite)
{
    SideFiles f = beside(programPath);
    // An installed program keeps to the user's folders even where it could
    // write beside itself (root, or an install under the user's home):
    // otherwise bin/ would collect settings and scratch files that no
    // uninstall removes, and the help file would be looked for in vain.
    const QString installed = installedDataFolder(f.programFolder);
    const bool isInstalled = QFileInfo::exists(installed + helpName);
    if (!isInstalled && canWrite(f.programFolder)) return f;

    f.besideProgram = false;
    const QString config = userFolder(QStandardPaths::GenericConfigLocation);
    f.dataFolder = userFolder(QStandardPaths::GenericDataLocation);
    f.settingsPath = FormSettings::pathFor(config + QFileInfo(programPath).fileName());
    f.historyPath = config + historyName;

    // The help file: the installed data folder, a data folder of the system,
    // or beside the program; the installed place when none has it.
    const QStringList candidates = {
        installed + helpName,
        QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                               QStringLiteral("rezarudo/") + helpName),
        f.programFolder + helpName,
    };
    f.helpFilePath = candidates.first();
    for (const QString& c : candidates)
        if (!c.isEmpty() && QFileInfo::exists(c)) {
            f.helpFilePath = c;
            break;
        }
    return f;
}

} // namespace rz::core
