#pragma once

#include <QString>

namespace rz::link
{

// The program's own folder for the copies it makes by itself: the capture's
// and the panel exchange's scratch files, and a fresh private folder per
// operation that needs copies (rename, sort, download temporaries). Nothing
// of the user's lives here, and an operation folder is never shared, so a
// name from the instrument can never meet a user's file.
class ScratchArea
{
public:
    // With a trailing separator.
    QString folder() const { return folder_; }
    void setFolder(const QString& folder);

    // A fixed-name scratch file; the area is created when missing. Empty
    // when the area cannot be created.
    QString file(const QString& name) const;
    // A new, empty folder of its own inside the area, with a trailing
    // separator; empty when it cannot be made.
    QString makeOperationFolder(const QString& tag) const;
    // Removes exactly these files, then the operation folder if that left
    // it empty. Anything else in it stays.
    static void removeOperationFiles(const QString& operationFolder, const QStringList& files);

private:
    bool ensure() const;

    QString folder_;
};

} // namespace rz::link
