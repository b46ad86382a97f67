#pragma once

#include "link/Session.h"
#include "setupfiles/Rename.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/UploadQueue.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace rz::setupfiles
{

// Setup files between the instrument and the PC: the fetch and upload
// primitives the operations are made of, "PCへ保存" (the download, an
// operation of its own), dropped and pasted files, and the in-place rename.
class Transfer : public QObject
{
    Q_OBJECT
public:
    Transfer(link::Session& session, StoreListing& listing, SetupFileOps& ops,
             QObject* parent = nullptr);

    // Fetches `entry` into transferFile, which the caller has opened for
    // writing; `arrived` runs once the block has come (whole or not: the
    // caller looks). False when refused (not connected, or a receive is
    // being handled).
    bool requestDownload(const QString& entry, std::function<void()> arrived = {});
    void onGetFileReply();
    // A fetch is under way: its file is still arriving.
    bool fetching() const;
    // The next receive of the fetch begins its block.
    bool headerPending() const { return headerPending_; }
    // Ends the fetch under way without a file: what still arrives of its
    // block is no one's.
    void dropFetch();
    // Sends the local file `path` into the selected store. True when the
    // local file cannot be opened (nothing is sent then). `settled` runs once
    // the pause after the file is over; without it the status tells and the
    // store is listed again.
    bool uploadFile(const QString& path, std::function<void()> settled = {});
    void onSendFileReply();
    // The status after an upload under `name`, and the listing that shows it.
    void listUploaded(const QString& name);

    enum class DownloadStart { Started, Refused, CannotWrite };
    // Fetches `entry` into `target`. The file arrives in the scratch area
    // and replaces `target` only once it is whole; a cut or a bad reply
    // leaves `target` as it was. Refused (a beep) while the link is down or
    // busy or another transfer is under way. With `length`, a block of any
    // other length is a bad reply too. Ends in downloadFinished.
    DownloadStart downloadTo(const QString& entry, const QString& target, int length = 0);

    // The download as an operation of its own: asked for, owning the link
    // until its result, fetching `entry` into `target` (downloadTo).
    DownloadStart download(const QString& entry, const QString& target);
    // "PCへ保存": the download into a file the operator chooses.
    void PC1Click();
    // Dropped on the file list or pasted: uploaded one after the other, each
    // exchange complete before the next begins.
    void uploadFiles(const QStringList& paths);
    UploadQueue& uploadQueue() { return queue_; }

    Rename& rename() { return rename_; }
    bool Rename1Click() { return rename_.Rename1Click(); }
    void renameEntered(const QString& newName) { rename_.renameEntered(newName); }
    void renameAbandoned() { rename_.renameAbandoned(); }
    void abandonRename() { rename_.abandonRename(); }
    int renameIndex() const { return rename_.renameIndex(); }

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

signals:
    // The rename's edit field is to be hidden.
    void renameEnded();
    // A file block was not a file block (`why`); the fetch ended without a
    // file.
    void downloadFailed(const QString& why);
    // A fetch into a user's file has replaced that file.
    void downloadWritten(const QString& target);
    // Once per downloadTo and per "PCへ保存" pressed: done once `target` is
    // replaced; refused; link lost (with how far the block had come);
    // instrument error (no block, an empty one, the wrong length).
    void downloadFinished(const rz::link::OperationResult& result);
    // An upload's block has gone out (its prompt came).
    void uploadBlockSent(const QString& path);

private:
    struct PendingDownload {
        QString folder; // operation folder in the scratch area
        QString temp;   // where the bytes arrive
        QString target; // the user's file, replaced when whole
        int length = 0; // the block must be this long; 0: any length
    };

    // The pause after a file's bytes is over: the upload is complete.
    void uploadSettled();
    void linkLost();
    void handlerInstalled(link::ReplyHandler handler);
    void failDownload(const QString& why);
    void finishUserDownload(const PendingDownload& d, bool whole);
    void discardUserDownload(const link::OperationResult& result);
    void endDownload(const link::OperationResult& result);

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    UploadQueue queue_;
    Rename rename_;
    PendingDownload download_;
    // Digits of a file-block header whose line feed has not arrived yet.
    QByteArray header_;
    bool headerPending_ = false;
    std::function<void()> arrived_;
    // The upload under way: its local file, its name on the instrument, and
    // what runs once its pause is over.
    QString uploadPath_;
    QString uploadTarget_;
    std::function<void()> settled_;
};

} // namespace rz::setupfiles
