#pragma once

#include "link/Session.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/UploadQueue.h"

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

    enum class DownloadStart { Started, Refused, CannotWrite };
    // Fetches transferSource into a file the user chose. The file arrives in
    // the scratch area and replaces `target` only once it is whole; a cut or
    // a bad reply leaves `target` as it was. Refused (a beep) while the link
    // is down or busy or another transfer is under way. With `length`, a
    // block of any other length is a bad reply too.
    DownloadStart downloadTo(const QString& target, int length = 0);

    // "PCへ保存".
    void PC1Click();
    // Dropped on the file list or pasted: uploaded one after the other, each
    // exchange complete before the next begins.
    void uploadFiles(const QStringList& paths);

    // "名前の変更": starts fetching the selected file into a scratch copy;
    // renameEntered finishes it with the typed name, renameAbandoned drops it.
    // Returns whether the edit field is to be shown.
    bool Rename1Click();
    void renameEntered(const QString& newName);
    // The operator hid the field: the rename ends unapplied.
    void renameAbandoned();
    // Another operation takes the link: a rename still being typed ends
    // unapplied and its field is hidden.
    void abandonRename();
    int renameIndex() const { return renameIndex_; }

    // Dropped or pasted files are still being sent, or a rename or a fetch
    // into a user's file is under way: other transfers wait their turn.
    bool busy() const;

    // The name an upload of this local file gets on the instrument: the file
    // name cut at its first ".", right-aligned in 8 characters.
    static QString uploadName(const QString& localPath);

    // A run that gave up on its fetch: what still arrives of the block is
    // no file of anyone's, and nothing of the fetch stays behind.
    void abandonDownload();

    static constexpr int uploadPauseMs = 200;
    // Every setup file is this long; an upload sends exactly this many bytes.
    static constexpr int setupFileSize = 204;
    // A file block longer than this is no setup file.
    static constexpr int maxBlockLength = 65536;
    static constexpr int maxHeaderLength = 16;

    // Completions the sort continues from.
    void setSortHooks(std::function<void()> fetched, std::function<void()> written)
    {
        sortFetched_ = std::move(fetched);
        sortWritten_ = std::move(written);
    }

signals:
    // The rename's edit field is to be hidden.
    void renameEnded();
    // A file block was not a file block; the download ended without a file.
    void downloadFailed();
    // A fetch into a user's file has replaced that file.
    void downloadWritten(const QString& target);

private:
    struct PendingDownload {
        QString folder; // operation folder in the scratch area
        QString temp;   // where the bytes arrive
        QString target; // the user's file, replaced when whole
        int length = 0; // the block must be this long; 0: any length
    };

    // A file is still arriving into transferFile.
    bool downloadUnderWay() const;
    // The pause after a file's bytes is over: the upload is complete.
    void uploadSettled();
    void linkLost();
    void listingCompleted();
    void handlerInstalled(link::ReplyHandler handler);
    void failDownload();
    void finishUserDownload(const PendingDownload& d, bool whole);
    void discardUserDownload();
    void discardRenameCopy();
    void endRename(const QString& status);
    void unconfirmedRename();
    void clearRename();

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    UploadQueue queue_;
    PendingDownload download_;
    // The rename: its operation folder, the copy being fetched, the old
    // entry, and once Enter was pressed the file being uploaded.
    int renameIndex_ = -1;
    QString renameEntry_;
    QString renameFolder_;
    QString renameCopy_;
    QString renameUpload_;
    // The uploaded copy waits until the listing shows the new name.
    QString renameListedName_;
    // Digits of a file-block header whose line feed has not arrived yet.
    QByteArray header_;
    std::function<void()> sortFetched_;
    std::function<void()> sortWritten_;
};

} // namespace rz::setupfiles
