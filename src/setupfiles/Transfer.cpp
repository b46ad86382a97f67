#include "setupfiles/Transfer.h"

#include "setupfiles/SetupFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace rz::setupfiles
{

using link::ReplyHandler;

Transfer::Transfer(link::Session& session, StoreListing& listing, SetupFileOps& ops,
                   QObject* parent)
    : QObject(parent), s_(session), listing_(listing), ops_(ops),
      queue_(session, listing, ops, *this)
{
    s_.setRoutine(ReplyHandler::onGetFileReply, [this] { onGetFileReply(); });
    s_.setRoutine(ReplyHandler::onSendFileReply, [this] { onSendFileReply(); });
    connect(&s_, &link::Session::linkLost, this, &Transfer::linkLost);
    connect(&s_, &link::Session::handlerInstalled, this, &Transfer::handlerInstalled);
    connect(&listing_, &StoreListing::listingCompleted, this, &Transfer::listingCompleted);
}

bool Transfer::busy() const
{
    return queue_.busy() || s_.flags.renameInProgress || !renameListedName_.isEmpty() ||
           !download_.temp.isEmpty();
}

bool Transfer::downloadUnderWay() const
{
    return s_.replyHandler() == ReplyHandler::onGetFileReply && s_.transferFile.isOpen();
}

bool Transfer::requestDownload()
{
    // While a rename is open its copy owns the transfer file.
    if (!s_.flags.connected || !s_.flags.linkIdle || s_.flags.renameInProgress) {
        s_.op().beep();
        return false;
    }
    s_.install(ReplyHandler::onGetFileReply);
    s_.flags.headerPending = true;
    header_.clear();
    ops_.sendStorePrefix();
    s_.send(SetupFileOps::nameField(s_.transferSource, 8));
    s_.after(SetupFileOps::namePauseMs, [this] { s_.send(";GET?\n"); });
    return true;
}

void Transfer::onGetFileReply()
{
    const QByteArrayView chunk = s_.received();
    qsizetype h = 0;
    if (s_.flags.headerPending) {
        s_.blockReceived = 0;
        // The header is digits and a line feed; anything else can never
        // become a length, so the transfer ends here rather than waiting.
        const qsizetype lineFeed = chunk.indexOf('\n');
        const QByteArrayView digits = lineFeed < 0 ? chunk : chunk.first(lineFeed);
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                failDownload();
                return;
            }
        }
        header_.append(digits.data(), digits.size());
        if (header_.size() > maxHeaderLength) {
            failDownload();
            return;
        }
        if (lineFeed < 0) return;
        if (header_.isEmpty()) {
            failDownload();
            return;
        }
        const qint64 length = header_.toLongLong();
        header_.clear();
        if (length > maxBlockLength) {
            failDownload();
            return;
        }
        s_.expectedLength = static_cast<int>(length);
        s_.flags.headerPending = false;
        h = lineFeed + 1;
    }
    // Bytes beyond the announced length belong to no file.
    const qsizetype wanted = qMax(0, s_.expectedLength - s_.blockReceived);
    const qsizetype n = qMin(chunk.size() - h, wanted);
    if (n > 0 && s_.transferFile.isOpen()) s_.transferFile.write(chunk.data() + h, n);
    s_.blockReceived += static_cast<int>(n);
    if (s_.blockReceived < s_.expectedLength) return;

    const PendingDownload d = std::exchange(download_, {});
    const bool whole = s_.transferFile.isOpen() && s_.transferFile.flush() &&
                       s_.transferFile.size() == s_.expectedLength && s_.expectedLength > 0 &&
                       (d.length == 0 || s_.expectedLength == d.length);
    s_.closeTransferFile();
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    if (!d.temp.isEmpty()) finishUserDownload(d, whole);
    if (s_.flags.sortPhase == 1) {
        ++s_.fetchedCount;
        if (sortFetched_) sortFetched_();
    }
    s_.flags.stepReady = true;
}

void Transfer::failDownload()
{
    s_.setStatus(QStringLiteral("Error"));
    s_.flags.headerPending = false;
    header_.clear();
    discardUserDownload();
    s_.closeTransferFile();
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    if (s_.flags.renameInProgress && renameUpload_.isEmpty()) {
        discardRenameCopy();
        endRename(QStringLiteral("Error"));
    }
    emit downloadFailed();
}

void Transfer::finishUserDownload(const PendingDownload& d, bool whole)
{
    bool written = false;
    if (whole) {
        QFile temp(d.temp);
        QSaveFile target(d.target);
        written = temp.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly) &&
                  target.write(temp.readAll()) == temp.size() && target.commit();
    }
    link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
    if (written) {
        emit downloadWritten(d.target);
        return;
    }
    if (!whole) {
        // An empty block is the instrument's answer for a missing file.
        s_.setStatus(QStringLiteral("Error"));
    } else if (!s_.flags.stepsRunning) {
        s_.op().message(tr("ファイルが開けません"), QStringLiteral("savefile"));
    } else {
        s_.setStatus(QStringLiteral("Error"));
    }
}

void Transfer::discardUserDownload()
{
    if (download_.temp.isEmpty()) return;
    const PendingDownload d = std::exchange(download_, {});
    if (s_.transferFile.fileName() == d.temp) s_.closeTransferFile();
    link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
}

void Transfer::abandonDownload()
{
    if (download_.temp.isEmpty()) return;
    discardUserDownload();
    header_.clear();
    s_.flags.headerPending = false;
    if (s_.replyHandler() == ReplyHandler::onGetFileReply) s_.install(ReplyHandler::ignoreReply);
}

Transfer::DownloadStart Transfer::downloadTo(const QString& target, int length)
{
    // A capture series writes its pictures through the transfer file.
    if (!s_.flags.connected || !s_.flags.linkIdle || s_.flags.renameInProgress ||
        s_.owner() == link::OperationKind::Capture || downloadUnderWay()) {
        s_.op().beep();
        return DownloadStart::Refused;
    }
    {
        // Whether the target can be replaced, without touching it.
        QSaveFile probe(target);
        if (!probe.open(QIODevice::WriteOnly)) return DownloadStart::CannotWrite;
        probe.cancelWriting();
    }
    discardUserDownload();
    PendingDownload d;
    d.folder = s_.scratch.makeOperationFolder(QStringLiteral("download"));
    if (d.folder.isEmpty()) return DownloadStart::CannotWrite;
    d.temp = d.folder + QStringLiteral("download.set");
    s_.closeTransferFile();
    s_.transferFile.setFileName(d.temp);
    if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
        return DownloadStart::CannotWrite;
    }
    d.target = target;
    d.length = length;
    // The link may be found lost while the command goes out; then no reply
    // will come, and nothing of the fetch may stay behind.
    if (!requestDownload() || !s_.flags.connected) {
        s_.closeTransferFile();
        link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
        return DownloadStart::Refused;
    }
    download_ = d;
    return DownloadStart::Started;
}

QString Transfer::uploadName(const QString& localPath)
{
    QString name = QFileInfo(localPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    name = dot >= 0 ? name.left(dot) : name.left(8);
    return name.rightJustified(8, QLatin1Char(' '));
}

bool Transfer::uploadFile()
{
    // While a rename is open only its own copy may go out: any other file
    // would be taken for that copy.
    const bool foreign = s_.flags.renameInProgress &&
                         (renameUpload_.isEmpty() || s_.transferSource != renameUpload_);
    if (!s_.flags.connected || !s_.flags.linkIdle || foreign) {
        s_.op().beep();
        return false;
    }
    // Opened now, so the caller learns at once whether the upload goes.
    s_.closeTransferFile();
    s_.transferFile.setFileName(s_.transferSource);
    if (!s_.transferFile.open(QIODevice::ReadOnly)) {
        if (!s_.flags.stepsRunning)
            s_.op().message(tr("コピー元のファイルエラー"), QStringLiteral("setFile"));
        return true;
    }
    s_.transferTarget = uploadName(s_.transferSource);
    s_.install(ReplyHandler::onSendFileReply);
    // To the store selected now, whatever is clicked during the pause.
    const QByteArray prefix = ops_.storePrefix(), name = s_.transferTarget.left(8).toLatin1();
    s_.after(uploadPauseMs, [this, prefix, name] {
        s_.send(prefix);
        s_.send(name);
        s_.after(SetupFileOps::namePauseMs, [this] { s_.send(";SET 204\n"); });
    });
    return false;
}

void Transfer::onSendFileReply()
{
    QByteArray block(setupFileSize, '\0');
    if (s_.transferFile.isOpen()) s_.transferFile.read(block.data(), setupFileSize);
    s_.send(block);
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    ++s_.writtenCount;
    s_.closeTransferFile();
    s_.after(uploadPauseMs, [this] { uploadSettled(); });
}

void Transfer::uploadSettled()
{
    const bool renameUpload =
        s_.flags.renameInProgress && !renameUpload_.isEmpty() && s_.transferSource == renameUpload_;
    if (renameUpload) {
        // The copy goes only once the listing shows the file under its new
        // name; until then it is the only copy of the setup.
        renameListedName_ = s_.transferTarget + QStringLiteral(".set");
        s_.flags.renameInProgress = false;
    }
    if (s_.flags.sortPhase == 2) {
        if (sortWritten_) sortWritten_();
    } else if (s_.flags.sortPhase != 1) {
        s_.setStatus(tr("PC→KX %1転送完了").arg(s_.transferTarget));
        listing_.requestListing();
    }
    queue_.uploadSent();
}

void Transfer::listingCompleted()
{
    if (!renameListedName_.isEmpty()) {
        if (listing_.entries().contains(renameListedName_)) {
            link::ScratchArea::removeOperationFiles(renameFolder_, {renameUpload_});
            clearRename();
        } else {
            unconfirmedRename();
        }
    }
}

void Transfer::handlerInstalled(ReplyHandler handler)
{
    // A rename whose copy has gone out waits for the upload's prompt; when
    // another operation takes the link, that prompt will not come. The copy
    // stays where the status says.
    if (s_.flags.renameInProgress && !renameUpload_.isEmpty() &&
        handler != ReplyHandler::onSendFileReply && handler != ReplyHandler::ignoreReply)
        endRename(tr("Rename中断: %1 に保存").arg(renameUpload_));
    if (handler == ReplyHandler::onGetFileReply) return;
    // The listing that was to confirm a rename was replaced.
    if (!renameListedName_.isEmpty() && handler != ReplyHandler::onListReply &&
        handler != ReplyHandler::ignoreReply)
        unconfirmedRename();
    // Another operation took the link from a fetch into a user's file: the
    // file stays as it was.
    discardUserDownload();
}

void Transfer::uploadFiles(const QStringList& paths)
{
    if (s_.flags.stepsRunning || s_.flags.sortPhase != 0 ||
        s_.owner() == link::OperationKind::Capture || s_.flags.renameInProgress ||
        !renameListedName_.isEmpty() || !download_.temp.isEmpty()) {
        s_.op().beep();
        return;
    }
    queue_.append(paths);
}

void Transfer::PC1Click()
{
    if (!listing_.downloadEnabled()) return s_.op().beep(); // the older command set
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return;
    }
    s_.transferSource = entry;
    const QString path =
        s_.op().chooseSaveFile(pcFileName(entry), QStringLiteral("set"), QString());
    if (path.isEmpty()) return;
    if (downloadTo(path) == DownloadStart::CannotWrite)
        s_.op().message(tr("ファイルが開けません"), QStringLiteral("savefile"));
}

bool Transfer::Rename1Click()
{
    if (!s_.flags.connected || s_.flags.stepsRunning) return false;
    // The older command set cannot delete, so a rename would only copy. A
    // transfer under way (queued uploads, a fetch, another rename) or a
    // sort owns the transfer file.
    if (s_.flags.oldFirmware || s_.flags.sortPhase != 0 ||
        s_.owner() == link::OperationKind::Capture || busy() || downloadUnderWay()) {
        s_.op().beep();
        return false;
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return false;
    }
    const QString folder = s_.scratch.makeOperationFolder(QStringLiteral("rename"));
    const QString copy = folder + QStringLiteral("stocfile.set");
    s_.closeTransferFile();
    s_.transferFile.setFileName(copy);
    if (folder.isEmpty() || !s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        link::ScratchArea::removeOperationFiles(folder, {});
        s_.op().message(QStringLiteral("Error"), QString());
        return false;
    }
    s_.transferSource = entry;
    // As for any fetch, the link may be found lost while the command goes out.
    if (!requestDownload() || !s_.flags.connected) {
        s_.closeTransferFile();
        link::ScratchArea::removeOperationFiles(folder, {copy});
        return false;
    }
    s_.flags.renameInProgress = true;
    renameIndex_ = listing_.selectedRow();
    renameEntry_ = entry;
    renameFolder_ = folder;
    renameCopy_ = copy;
    return true;
}

void Transfer::renameEntered(const QString& newName)
{
    if (!s_.flags.renameInProgress || !renameUpload_.isEmpty()) return;
    // Still arriving: the operator may press Enter again in a moment.
    if (downloadUnderWay()) {
        s_.op().beep();
        return;
    }
    // The name rule of every new name; the field stays open for another.
    const QString name = typedSetupName(newName);
    const SetupNameFault fault = setupNameFault(name);
    if (fault != SetupNameFault::None) {
        s_.op().message(SetupFileOps::nameFaultText(fault, newName), tr("名前の変更"));
        return;
    }
    // The old file is deleted only when a whole copy of it is here: a setup
    // file, which the upload sends back as it is.
    if (s_.expectedLength != setupFileSize || QFileInfo(renameCopy_).size() != s_.expectedLength ||
        !s_.flags.connected) {
        s_.op().message(QStringLiteral("Error"), QString());
        discardRenameCopy();
        endRename(QString());
        return;
    }
    if (isListed({renameEntry_}, name)) {
        // The same name: nothing to move.
        discardRenameCopy();
        endRename(QString());
        return;
    }
    if (isListed(listing_.entries(), name) &&
        !s_.op().askYesNo(SetupFileOps::replaceQuestion(name + QStringLiteral(".set")),
                          tr("名前の変更"), link::Operator::DefaultButton::No)) {
        discardRenameCopy();
        endRename(QString());
        return;
    }
    // The copy is renamed inside the rename's own folder, never next to a
    // user's file, to exactly the name that goes to the instrument.
    const QString local = renameFolder_ + name + QStringLiteral(".set");
    if (local != renameCopy_ && !QFile::rename(renameCopy_, local)) {
        s_.op().message(QStringLiteral("Error"), QString());
        discardRenameCopy();
        endRename(QString());
        return;
    }
    renameCopy_.clear();
    renameUpload_ = local;
    s_.transferTarget = renameEntry_;
    // A link lost during the delete has ended the rename (linkLost said where).
    ops_.deleteByName([this, local] {
        if (!s_.flags.renameInProgress) return;
        s_.transferSource = local;
        if (uploadFile() || s_.replyHandler() != ReplyHandler::onSendFileReply)
            endRename(tr("Rename中断: %1 に保存").arg(local));
    });
    s_.transferSource = local;
    emit renameEnded();
}

void Transfer::renameAbandoned()
{
    // Once Enter was pressed the rename runs to its end.
    if (!s_.flags.renameInProgress || !renameUpload_.isEmpty()) return;
    if (downloadUnderWay() && s_.transferFile.fileName() == renameCopy_) {
        s_.closeTransferFile();
        s_.flags.headerPending = false;
        s_.install(ReplyHandler::ignoreReply);
    }
    discardRenameCopy();
    s_.flags.renameInProgress = false;
    clearRename();
}

void Transfer::abandonRename()
{
    if (!s_.flags.renameInProgress || !renameUpload_.isEmpty()) return;
    renameAbandoned();
    emit renameEnded();
}

void Transfer::discardRenameCopy()
{
    if (renameCopy_.isEmpty()) return;
    if (s_.transferFile.fileName() == renameCopy_) s_.closeTransferFile();
    link::ScratchArea::removeOperationFiles(renameFolder_, {renameCopy_});
    renameCopy_.clear();
}

void Transfer::endRename(const QString& status)
{
    s_.flags.renameInProgress = false;
    clearRename();
    if (!status.isEmpty()) s_.setStatus(status);
    emit renameEnded();
}

void Transfer::clearRename()
{
    renameIndex_ = -1;
    renameEntry_.clear();
    renameFolder_.clear();
    renameCopy_.clear();
    renameUpload_.clear();
    renameListedName_.clear();
}

void Transfer::linkLost()
{
    const ReplyHandler handler = s_.replyHandler();
    if (handler == ReplyHandler::onGetFileReply) {
        // A cut-off download is no copy of anything; the original stays on
        // the instrument.
        discardUserDownload();
        s_.flags.headerPending = false;
    }
    if (s_.flags.renameInProgress && renameUpload_.isEmpty()) {
        const QString entry = renameEntry_;
        discardRenameCopy();
        endRename(tr("Rename中断: %1 はKXに残っています").arg(entry));
    } else if (s_.flags.renameInProgress) {
        endRename(tr("Rename中断: %1 に保存").arg(renameUpload_));
    } else if (!renameListedName_.isEmpty()) {
        unconfirmedRename();
    }
    if (handler == ReplyHandler::onGetFileReply || handler == ReplyHandler::onSendFileReply)
        s_.closeTransferFile();
}

void Transfer::unconfirmedRename()
{
    s_.setStatus(tr("Rename確認できません: %1 に保存").arg(renameUpload_));
    clearRename();
}

} // namespace rz::setupfiles
