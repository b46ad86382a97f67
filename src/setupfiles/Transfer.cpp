/*
 * Moves setup files between the PC and the instrument's stores over the session's link, and owns
 * the upload queue and the rename helper. A download to a user's file follows download →
 * downloadTo → requestDownload. downloadTo fetches into a scratch file; onGetFileReply reads the
 * length header and the block; finishUserDownload copies the result to the target. An upload opens
 * the local file, sends the store prefix, name and set command after pauses, and answers the
 * instrument's reply with one fixed-size block. The pending download in download_, the transfer
 * file and the installed reply handler are shared state. linkLost, handlerInstalled and
 * abandonDownload clear them so no half-fetched file survives.
 */
#include "setupfiles/Transfer.h"

#include "setupfiles/SetupFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace rz::setupfiles
{

using link::ReplyHandler;

using link::OperationKind;
using link::OperationResult;
using link::Refusal;

Transfer::Transfer(link::Session& session, StoreListing& listing, SetupFileOps& ops,
                   QObject* parent)
    : QObject(parent), s_(session), listing_(listing), ops_(ops),
      queue_(session, listing, ops, *this), rename_(session, listing, ops, *this)
{
    // Both reply routines are registered once; each transfer selects its own by installing its
    // handler.
    s_.setRoutine(ReplyHandler::onGetFileReply, [this] { onGetFileReply(); });
    s_.setRoutine(ReplyHandler::onSendFileReply, [this] { onSendFileReply(); });
    connect(&s_, &link::Session::linkLost, this, &Transfer::linkLost);
    connect(&s_, &link::Session::handlerInstalled, this, &Transfer::handlerInstalled);
    connect(&rename_, &Rename::renameEnded, this, &Transfer::renameEnded);
}

bool Transfer::busy() const
{
    // A user download is pending exactly while download_.temp is non-empty.
    return queue_.busy() || rename_.running() || !download_.temp.isEmpty();
}

bool Transfer::fetching() const
{
    // A fetch is under way only while its handler is installed and the transfer file is open.
    return s_.replyHandler() == ReplyHandler::onGetFileReply && s_.transferFile.isOpen();
}

bool Transfer::requestDownload(const QString& entry, std::function<void()> arrived)
{
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return false;
    }
    // The callback and handler are set before anything is sent. The name follows the store prefix,
    // and GET? goes out namePauseMs later.
    arrived_ = std::move(arrived);
    s_.install(ReplyHandler::onGetFileReply);
    headerPending_ = true;
    header_.clear();
    ops_.sendStorePrefix();
    s_.send(SetupFileOps::nameField(entry, 8));
    s_.after(SetupFileOps::namePauseMs, [this] { s_.send(";GET?\n"); });
    return true;
}

void Transfer::dropFetch()
{
    headerPending_ = false;
    header_.clear();
    arrived_ = {};
    if (s_.replyHandler() == ReplyHandler::onGetFileReply) s_.install(ReplyHandler::ignoreReply);
}

void Transfer::onGetFileReply()
{
    const QByteArrayView chunk = s_.received();
    qsizetype h = 0;
    if (headerPending_) {
        // The block's byte count restarts with each new header.
        s_.blockReceived = 0;
        // The header is digits and a line feed; anything else can never
        // become a length, so the transfer ends here rather than waiting.
        const qsizetype lineFeed = chunk.indexOf('\n');
        const QByteArrayView digits = lineFeed < 0 ? chunk : chunk.first(lineFeed);
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                failDownload(QStringLiteral("the reply is not a file block"));
                return;
            }
        }
        // The header may arrive over several receives: "20" then "4\n" builds 204.
        header_.append(digits.data(), digits.size());
        if (header_.size() > maxHeaderLength) {
            failDownload(QStringLiteral("the block's length is too long"));
            return;
        }
        // Without a line feed the header is still incomplete; the next receive continues it.
        if (lineFeed < 0) return;
        if (header_.isEmpty()) {
            failDownload(QStringLiteral("the reply has no length"));
            return;
        }
        const qint64 length = header_.toLongLong();
        header_.clear();
        if (length > maxBlockLength) {
            failDownload(QStringLiteral("a block of %1 bytes is no setup file").arg(length));
            return;
        }
        s_.expectedLength = static_cast<int>(length);
        headerPending_ = false;
        // File data begins just past the line feed, in the same receive.
        h = lineFeed + 1;
    }
    // Bytes beyond the announced length belong to no file.
    const qsizetype wanted = qMax(0, s_.expectedLength - s_.blockReceived);
    const qsizetype n = qMin(chunk.size() - h, wanted);
    if (n > 0 && s_.transferFile.isOpen()) s_.transferFile.write(chunk.data() + h, n);
    s_.blockReceived += static_cast<int>(n);
    // The download finishes only once the announced length has arrived.
    if (s_.blockReceived < s_.expectedLength) return;

    // download_ is cleared first, so busy() turns false and later discard calls do nothing.
    const PendingDownload d = std::exchange(download_, {});
    // The block counts as whole when it flushed, matches the announced length, is not empty, and
    // matches the caller's length when one was given.
    const bool whole = s_.transferFile.isOpen() && s_.transferFile.flush() &&
                       s_.transferFile.size() == s_.expectedLength && s_.expectedLength > 0 &&
                       (d.length == 0 || s_.expectedLength == d.length);
    s_.closeTransferFile();
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    // Only user downloads have a temp file; a fetch from requestDownload alone just gets its
    // callback.
    if (!d.temp.isEmpty()) finishUserDownload(d, whole);
    // arrived_ is emptied before the call, so the callback may start another fetch with a new
    // callback.
    if (const auto arrived = std::exchange(arrived_, {})) arrived();
    s_.flags.stepReady = true;
}

void Transfer::failDownload(const QString& why)
{
    s_.setStatus(QStringLiteral("Error"));
    headerPending_ = false;
    header_.clear();
    arrived_ = {};
    // A pending user download ends as an instrument error before the transfer file is closed.
    discardUserDownload(OperationResult::instrumentError(OperationKind::Download, why));
    s_.closeTransferFile();
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    emit downloadFailed(why);
}

void Transfer::finishUserDownload(const PendingDownload& d, bool whole)
{
    bool written = false;
    if (whole) {
        QFile temp(d.temp);
        QSaveFile target(d.target);
        // The target is replaced only by a full copy committed through QSaveFile, so a failed
        // write leaves the old file.
        written = temp.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly) &&
                  target.write(temp.readAll()) == temp.size() && target.commit();
    }
    // The scratch copy is removed in every outcome.
    link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
    if (written) {
        emit downloadWritten(d.target);
        endDownload(OperationResult::done(OperationKind::Download));
        return;
    }
    if (!whole) {
        // An empty block is the instrument's answer for a missing file.
        s_.setStatus(QStringLiteral("Error"));
        // With 0 announced, the reason is "an empty block". Otherwise it names the announced size
        // and, when given, the size expected.
        const QString why = s_.expectedLength == 0
                                ? QStringLiteral("an empty block")
                                : QStringLiteral("a block of %1 bytes, not %2")
                                      .arg(s_.expectedLength)
                                      .arg(d.length > 0 ? d.length : s_.expectedLength);
        endDownload(OperationResult::instrumentError(OperationKind::Download, why, s_.blockReceived,
                                                     d.length > 0 ? d.length : -1));
        return;
    }
    // A local write failure shows a message box only when no steps are running; during steps it
    // only sets the status.
    if (!s_.flags.stepsRunning)
        s_.op().message(tr("ファイルが開けません"), QStringLiteral("savefile"));
    else
        s_.setStatus(QStringLiteral("Error"));
    endDownload(OperationResult::refused(OperationKind::Download, Refusal::LocalFile, d.target));
}

void Transfer::discardUserDownload(const OperationResult& result)
{
    if (download_.temp.isEmpty()) return;
    const PendingDownload d = std::exchange(download_, {});
    // The transfer file is closed only when it is this download's temp file.
    if (s_.transferFile.fileName() == d.temp) s_.closeTransferFile();
    link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
    endDownload(result);
}

void Transfer::endDownload(const OperationResult& result)
{
    // Releases the Download ownership taken in download(); every end of a user download passes
    // through here.
    s_.release(OperationKind::Download);
    emit downloadFinished(result);
}

void Transfer::abandonDownload()
{
    if (download_.temp.isEmpty()) return;
    // The pending file is discarded first; dropFetch then makes any further reply bytes go to
    // ignoreReply.
    discardUserDownload(OperationResult::refused(OperationKind::Download, Refusal::Declined,
                                                 QStringLiteral("stopped")));
    dropFetch();
}

Transfer::DownloadStart Transfer::downloadTo(const QString& entry, const QString& target,
                                             int length)
{
    // Each refusal ends the operation through endDownload, which releases the link before
    // returning.
    const auto refused = [this](Refusal why, DownloadStart start, const QString& detail = {}) {
        endDownload(OperationResult::refused(OperationKind::Download, why, detail));
        return start;
    };
    // A capture series writes its pictures through the transfer file.
    if (!s_.flags.connected || !s_.flags.linkIdle || rename_.inProgress() ||
        s_.owner() == link::OperationKind::Capture || fetching()) {
        s_.op().beep();
        return refused(!s_.flags.connected ? Refusal::NotConnected : Refusal::LinkBusy,
                       DownloadStart::Refused);
    }
    {
        // Whether the target can be replaced, without touching it.
        QSaveFile probe(target);
        // The probe opens and then cancels, so an existing target is left untouched.
        if (!probe.open(QIODevice::WriteOnly))
            return refused(Refusal::LocalFile, DownloadStart::CannotWrite, target);
        probe.cancelWriting();
    }
    // A download still pending is ended as refused before this one replaces it.
    discardUserDownload(OperationResult::refused(OperationKind::Download, Refusal::OtherOperation));
    PendingDownload d;
    // An empty folder path means no scratch folder could be made.
    d.folder = s_.scratch.makeOperationFolder(QStringLiteral("download"));
    if (d.folder.isEmpty()) return refused(Refusal::LocalFile, DownloadStart::CannotWrite);
    d.temp = d.folder + QStringLiteral("download.set");
    // Any file left open on the transfer file is closed before it is reused.
    s_.closeTransferFile();
    s_.transferFile.setFileName(d.temp);
    if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
        return refused(Refusal::LocalFile, DownloadStart::CannotWrite, d.temp);
    }
    d.target = target;
    d.length = length;
    // The link may be found lost while the command goes out; then no reply
    // will come, and nothing of the fetch may stay behind.
    if (!requestDownload(entry) || !s_.flags.connected) {
        s_.closeTransferFile();
        link::ScratchArea::removeOperationFiles(d.folder, {d.temp});
        if (!s_.flags.connected) {
            endDownload(OperationResult::linkLost(OperationKind::Download));
            return DownloadStart::Refused;
        }
        return refused(Refusal::LinkBusy, DownloadStart::Refused);
    }
    // download_ is set only once the fetch has started, so refusals leave nothing pending.
    download_ = d;
    return DownloadStart::Started;
}

QString Transfer::uploadName(const QString& localPath)
{
    QString name = QFileInfo(localPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // The part before the first dot, or the first 8 characters when there is none. "AB.set" gives
    // "AB", then "      AB".
    name = dot >= 0 ? name.left(dot) : name.left(8);
    return name.rightJustified(8, QLatin1Char(' '));
}

bool Transfer::uploadFile(const QString& path, std::function<void()> settled)
{
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return false;
    }
    // Opened now, so the caller learns at once whether the upload goes.
    s_.closeTransferFile();
    // The transfer file is opened for reading here; onSendFileReply reads the block from it.
    s_.transferFile.setFileName(path);
    if (!s_.transferFile.open(QIODevice::ReadOnly)) {
        if (!s_.flags.stepsRunning)
            s_.op().message(tr("コピー元のファイルエラー"), QStringLiteral("setFile"));
        return true;
    }
    uploadPath_ = path;
    uploadTarget_ = uploadName(path);
    settled_ = std::move(settled);
    s_.install(ReplyHandler::onSendFileReply);
    // To the store selected now, whatever is clicked during the pause.
    const QByteArray prefix = ops_.storePrefix(), name = uploadTarget_.left(8).toLatin1();
    s_.after(uploadPauseMs, [this, prefix, name] {
        s_.send(prefix);
        s_.send(name);
        s_.after(SetupFileOps::namePauseMs, [this] { s_.send(";SET 204\n"); });
    });
    return false;
}

void Transfer::onSendFileReply()
{
    // The block has a fixed size. A shorter file is padded with zero bytes, and a longer one is
    // sent only up to that size.
    QByteArray block(setupFileSize, '\0');
    if (s_.transferFile.isOpen()) s_.transferFile.read(block.data(), setupFileSize);
    s_.send(block);
    // The handler is reset and the link marked idle before the block's signal, so listeners see
    // the link free.
    s_.install(ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    s_.closeTransferFile();
    emit uploadBlockSent(uploadPath_);
    // The pause lets the instrument settle before the next step or listing.
    s_.after(uploadPauseMs, [this] { uploadSettled(); });
}

void Transfer::listUploaded(const QString& name)
{
    s_.setStatus(tr("PC→KX %1転送完了").arg(name));
    listing_.requestListing();
}

void Transfer::uploadSettled()
{
    // A caller's callback takes the place of the default relisting. The queue is told in both
    // cases.
    if (const auto settled = std::exchange(settled_, {}))
        settled();
    else
        listUploaded(uploadTarget_);
    queue_.uploadSent();
}

void Transfer::handlerInstalled(ReplyHandler handler)
{
    // Any handler other than the fetch's own means the fetch lost the link.
    if (handler == ReplyHandler::onGetFileReply) return;
    // Another operation took the link from a fetch into a user's file: the
    // file stays as it was.
    discardUserDownload(OperationResult::refused(OperationKind::Download, Refusal::OtherOperation));
}

void Transfer::uploadFiles(const QStringList& paths)
{
    queue_.start(paths);
}

void Transfer::PC1Click()
{
    const auto refuse = [this](Refusal why) {
        emit downloadFinished(OperationResult::refused(OperationKind::Download, why));
    };
    // The older command set has no download by name.
    if (!listing_.downloadEnabled()) { // the older command set
        s_.op().beep();
        return refuse(Refusal::OlderCommandSet);
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return refuse(Refusal::NothingSelected);
    }
    const QString path =
        s_.op().chooseSaveFile(pcFileName(entry), QStringLiteral("set"), QString());
    if (path.isEmpty()) return refuse(Refusal::Declined);
    // A refused download was already reported, so only an unwritable target gets a message here.
    if (download(entry, path) == DownloadStart::CannotWrite)
        s_.op().message(tr("ファイルが開けません"), QStringLiteral("savefile"));
}

Transfer::DownloadStart Transfer::download(const QString& entry, const QString& target)
{
    const Refusal why = s_.mayStart(OperationKind::Download);
    // A running transfer or rename counts as OtherOperation when the session itself raises no
    // objection.
    if (why != Refusal::None || busy()) {
        s_.op().beep();
        emit downloadFinished(OperationResult::refused(
            OperationKind::Download, why != Refusal::None ? why : Refusal::OtherOperation));
        return DownloadStart::Refused;
    }
    // The link is taken before downloadTo; each refusal inside it releases the link again through
    // endDownload.
    s_.take(OperationKind::Download);
    return downloadTo(entry, target);
}

void Transfer::linkLost()
{
    const ReplyHandler handler = s_.replyHandler();
    if (handler == ReplyHandler::onGetFileReply) {
        // A cut-off download is no copy of anything; the original stays on
        // the instrument.
        OperationResult lost = OperationResult::linkLost(OperationKind::Download);
        // Byte counts are reported only once the header was read and announced a non-zero length.
        if (!headerPending_ && s_.expectedLength > 0) {
            lost.got = s_.blockReceived;
            lost.expected = s_.expectedLength;
            lost.detail = QStringLiteral("after %1 of %2 bytes").arg(lost.got).arg(lost.expected);
        }
        discardUserDownload(lost);
        headerPending_ = false;
        arrived_ = {};
    }
    // This call acts only when no fetch handler was installed. After the call above, download_ is
    // empty and it returns at once.
    discardUserDownload(OperationResult::linkLost(OperationKind::Download));
    settled_ = {};
    // The transfer file is closed only when a download or upload was using it.
    if (handler == ReplyHandler::onGetFileReply || handler == ReplyHandler::onSendFileReply)
        s_.closeTransferFile();
}

} // namespace rz::setupfiles
