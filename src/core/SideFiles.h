#pragma once

#include <QString>

#include <functional>

namespace rz::core
{

// Where the program keeps its side files. Decided once at start-up and
// shared by every program on the core:
// - beside the program when its folder can be written (the portable use, a
//   build tree): the settings file, "RIViz.bak", "DARir.HLP" and the scratch
//   area all sit in the program's folder;
// - otherwise, and always for an installed program (one whose data folder
//   share/rezarudo/ stands beside its bin/), per user: the settings file and
//   the address history in the user's configuration folder, the program's
//   own copies and its scratch area in the user's data folder, the help file
//   in the installed data folder.
// The file names, keys and formats are the same either way.
struct SideFiles {
    // Answers whether a folder can be written.
    using FolderCheck = std::function<bool(const QString& folder)>;

    bool besideProgram = true;
    // The executable's folder, with a trailing separator.
    QString programFolder;
    // The folder of the program's own files, with a trailing separator; the
    // scratch area, which holds every copy the program makes, lies inside it.
    QString dataFolder;
    QString settingsPath;
    QString historyPath;
    QString helpFilePath;

    QString scratchFolder() const { return dataFolder + QStringLiteral("scratch/"); }

    // The rule for the executable at programPath. Writes nothing but the
    // check's probe.
    static SideFiles decide(const QString& programPath,
                            const FolderCheck& canWrite = &folderIsWritable);
    // Everything beside the program, unconditionally.
    static SideFiles beside(const QString& programPath);

    // Tries to create (and at once removes) a file in the folder. Unlike the
    // permission bits this also tells the truth for root, on a read-only
    // mount and under access lists.
    static bool folderIsWritable(const QString& folder);
    // The help file's folder of an installed program, relative to the
    // executable's folder.
    static QString installedDataFolder(const QString& programFolder);
    // The help file for the window's language: the English one beside the
    // Japanese `helpFilePath` for "en" when it is there, else that one.
    static QString helpFileFor(const QString& helpFilePath, const QString& language);
};

} // namespace rz::core
