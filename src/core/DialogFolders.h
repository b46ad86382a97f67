#pragma once

#include <QString>

#include <functional>

namespace rz::core
{

// The folder each file dialog starts in, by the kind of file it is for:
// pictures start in the capture page's folder; setup files and text files
// (scripts, logs) where the last of their kind was chosen.
class DialogFolders
{
public:
    enum class Kind { Picture, Setup, Text };

    // The kind a dialog is for: its default suffix, or else the first
    // pattern of its filter ("Bitmaps|*.bmp|…").
    static Kind kindOf(const QString& defaultSuffix, const QString& filter);

    void setPictureFolder(std::function<QString()> folder) { pictureFolder_ = std::move(folder); }
    // Empty: the dialog's own choice.
    QString folderFor(Kind kind) const;
    // A file chosen in a dialog of this kind; a picture's folder is the
    // capture page's business and is not taken from here.
    void chosen(Kind kind, const QString& path);

    QString setupFolder() const { return setupFolder_; }
    QString textFolder() const { return textFolder_; }
    void setSetupFolder(const QString& folder) { setupFolder_ = folder; }
    void setTextFolder(const QString& folder) { textFolder_ = folder; }
    // Where backups are made: the folder the last one was made in.
    QString backupFolder() const { return backupFolder_; }
    void setBackupFolder(const QString& folder) { backupFolder_ = folder; }

private:
    std::function<QString()> pictureFolder_;
    QString setupFolder_;
    QString textFolder_;
    QString backupFolder_;
};

} // namespace rz::core
