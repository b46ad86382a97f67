#pragma once

#include "link/Session.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace rz::setupfiles
{

// Setup files between the instrument and the PC: the download and upload
// primitives, "PCへ保存", dropped and pasted files, and the in-place rename.
class Transfer : public QObject
{
    Q_OBJECT
public:
    Transfer(link::Session& session, StoreListing& listing, SetupFileOps& ops,
             QObject* parent = nullptr);

    // Fetches the file named by transferSource into transferFile, which the
    // caller has opened for writing.
    // False when refused (not connected, or a receive is being handled).
    bool requestDownload();
    void onGetFileReply();
    // Sends the local file transferSource into the selected store. True when
    // the local file cannot be opened (nothing is sent then).
    bool uploadFile();
    void onSendFileReply();

    // "PCへ保存".
    void PC1Click();
    // Dropped on the file list or pasted: uploaded one after the other, each
    // exchange complete before the next begins.
    void uploadFiles(const QStringList& paths);

    // "名前の変更": starts fetching the selected file into the scratch file;
    // renameEntered finishes it with the typed name, renameAbandoned drops it.
    // Returns whether the edit field is to be shown.
    bool Rename1Click();
    void renameEntered(const QString& newName);
    void renameAbandoned();
    int renameIndex() const { return renameIndex_; }

    // The name an upload of this local file gets on the instrument: the file
    // name cut at its first ".", right-aligned in 8 characters.
    static QString uploadName(const QString& localPath);

    static constexpr int uploadPauseMs = 200;

    // Completions the sort continues from.
    void setSortHooks(std::function<void()> fetched, std::function<void()> written)
    {
        sortFetched_ = std::move(fetched);
        sortWritten_ = std::move(written);
    }

    static constexpr int maxHeaderLength = 16;

signals:
    // The rename's edit field is to be hidden.
    void renameEnded();

private:
    // A file is still arriving into transferFile.
    bool downloadUnderWay() const;
    void startNextUpload();
    void linkLost();
    void listingCompleted();
    void endRename(const QString& status);
    static int parseLength(const QByteArray& header);

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    QStringList queue_;
    bool queueRunning_ = false;
    int renameIndex_ = -1;
    QString renameEntry_;
    // The rename's local file waits until the listing shows the new name.
    QString renameLocalCopy_;
    QString renameListedName_;
    // Header bytes of a file block that arrived without their line feed yet.
    QByteArray header_;
    std::function<void()> sortFetched_;
    std::function<void()> sortWritten_;
};

} // namespace rz::setupfiles
