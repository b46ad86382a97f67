#include "setupfiles/Transfer.h"

#include "setupfiles/SetupFileNames.h"

#include <QFile>
#include <QFileInfo>

namespace rz::setupfiles
{

namespace
{
constexpr int setupFileSize = 204;
}

Transfer::Transfer(link::Session& session, StoreListing& listing, SetupFileOps& ops,
                   QObject* parent)
    : QObject(parent), s_(session), listing_(listing), ops_(ops)
{
    s_.setRoutine(link::ReplyHandler::onGetFileReply, [this] { onGetFileReply(); });
    s_.setRoutine(link::ReplyHandler::onSendFileReply, [this] { onSendFileReply(); });
    connect(&s_, &link::Session::linkLost, this, &Transfer::linkLost);
    connect(&listing_, &StoreListing::listingCompleted, this, &Transfer::listingCompleted);
}

bool Transfer::requestDownload()
{
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return false;
    }
    s_.install(link::ReplyHandler::onGetFileReply);
    s_.flags.headerPending = true;
    header_.clear();
    ops_.sendStorePrefix();
    s_.send(SetupFileOps::nameField(s_.transferSource, 8));
    s_.pause(SetupFileOps::namePauseMs);
    s_.send(";GET?\n");
    return true;
}

int Transfer::parseLength(const QByteArray& header)
{
    qsizetype i = 0;
    while (i < header.size() && (header[i] == ' ' || (header[i] >= '\t' && header[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < header.size() && (header[i] == '+' || header[i] == '-')) negative = header[i++] == '-';
    qint64 value = 0;
    for (; i < header.size() && header[i] >= '0' && header[i] <= '9'; ++i)
        value = qMin<qint64>(value * 10 + (header[i] - '0'), 1'000'000'000);
    return negative ? 0 : static_cast<int>(value);
}

void Transfer::onGetFileReply()
{
    const QByteArrayView chunk = s_.received();
    qsizetype h = 0;
    if (s_.flags.headerPending) {
        s_.blockReceived = 0;
        const qsizetype before = header_.size();
        header_.append(chunk.data(), chunk.size());
        const qsizetype lineFeed = header_.indexOf('\n');
        if (lineFeed < 0) {
            // The header may continue in the next receive; a long run of
            // bytes without a line feed is no header at all.
            if (header_.size() < maxHeaderLength) return;
            s_.setStatus(QStringLiteral("Error"));
            s_.flags.headerPending = false;
            header_.clear();
            s_.closeTransferFile();
            s_.install(link::ReplyHandler::ignoreReply);
            s_.flags.linkIdle = true;
            return;
        }
        s_.expectedLength = parseLength(header_.left(lineFeed));
        s_.flags.headerPending = false;
        h = lineFeed + 1 - before;
        header_.clear();
    }
    // Bytes beyond the announced length belong to no file.
    const qsizetype wanted = qMax(0, s_.expectedLength - s_.blockReceived);
    const qsizetype n = qMin(chunk.size() - h, wanted);
    if (n > 0 && s_.transferFile.isOpen()) s_.transferFile.write(chunk.data() + h, n);
    s_.blockReceived += static_cast<int>(n);
    if (s_.blockReceived < s_.expectedLength) return;

    s_.closeTransferFile();
    s_.install(link::ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    if (s_.flags.sortPhase == 1) {
        ++s_.fetchedCount;
        if (sortFetched_) sortFetched_();
    }
    s_.flags.stepReady = true;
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
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return false;
    }
    s_.pause(uploadPauseMs);
    s_.closeTransferFile();
    s_.transferFile.setFileName(s_.transferSource);
    if (!s_.transferFile.open(QIODevice::ReadOnly)) {
        if (!s_.flags.stepsRunning)
            s_.op().message(QStringLiteral("コピー元のファイルエラー"), QStringLiteral("setFile"));
        return true;
    }
    ops_.sendStorePrefix();
    s_.transferTarget = uploadName(s_.transferSource);
    s_.install(link::ReplyHandler::onSendFileReply);
    s_.send(s_.transferTarget.left(8).toLatin1());
    s_.pause(SetupFileOps::namePauseMs);
    s_.send(";SET 204\n");
    return false;
}

void Transfer::onSendFileReply()
{
    QByteArray block(setupFileSize, '\0');
    if (s_.transferFile.isOpen()) s_.transferFile.read(block.data(), setupFileSize);
    s_.send(block);
    s_.install(link::ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    ++s_.writtenCount;
    s_.closeTransferFile();
    s_.pause(uploadPauseMs);
    if (s_.flags.sortPhase == 2) {
        if (sortWritten_) sortWritten_();
    } else if (s_.flags.sortPhase != 1) {
        s_.setStatus(QStringLiteral("PC→KX ") + s_.transferTarget + QStringLiteral("転送完了"));
        listing_.requestListing();
    }
    if (s_.flags.renameInProgress) {
        // The local copy goes only once the listing shows the file under its
        // new name; until then it is the only copy of the setup.
        renameLocalCopy_ = s_.transferSource;
        renameListedName_ = s_.transferTarget + QStringLiteral(".set");
        s_.flags.renameInProgress = false;
    }
    // Without a listing to wait for, queued uploads go on at once.
    if (queueRunning_ && s_.replyHandler() != link::ReplyHandler::onListReply) {
        queueRunning_ = false;
        QMetaObject::invokeMethod(this, &Transfer::startNextUpload, Qt::QueuedConnection);
    }
}

void Transfer::listingCompleted()
{
    if (!renameLocalCopy_.isEmpty()) {
        if (listing_.entries().contains(renameListedName_)) {
            QFile::remove(renameLocalCopy_);
        } else {
            s_.setStatus(QStringLiteral("Rename確認できません: ") + renameLocalCopy_ +
                         QStringLiteral(" に保存"));
        }
        renameLocalCopy_.clear();
        renameListedName_.clear();
    }
    if (queueRunning_) {
        queueRunning_ = false;
        startNextUpload();
    }
}

void Transfer::uploadFiles(const QStringList& paths)
{
    if (s_.flags.stepsRunning || s_.flags.sortPhase != 0) {
        s_.op().beep();
        return;
    }
    queue_.append(paths);
    if (!queueRunning_) startNextUpload();
}

void Transfer::startNextUpload()
{
    while (!queue_.isEmpty()) {
        if (!s_.flags.connected || !s_.flags.linkIdle) {
            s_.op().beep();
            queue_.clear();
            return;
        }
        s_.transferSource = queue_.takeFirst();
        if (!uploadFile()) {
            queueRunning_ = true;
            return;
        }
    }
}

void Transfer::PC1Click()
{
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return;
    }
    s_.transferSource = entry;
    const QString path = s_.op().chooseSaveFile(entry, QStringLiteral("set"), QString());
    if (path.isEmpty()) return;
    // Refused before the chosen file is touched, so an existing file survives.
    if (!s_.flags.connected || !s_.flags.linkIdle || downloadUnderWay()) {
        s_.op().beep();
        return;
    }
    s_.closeTransferFile();
    s_.transferFile.setFileName(path);
    if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        s_.op().message(QStringLiteral("ファイルが開けません"), QStringLiteral("savefile"));
        return;
    }
    if (!requestDownload()) s_.closeTransferFile(true);
}

bool Transfer::Rename1Click()
{
    if (!s_.flags.connected || s_.flags.stepsRunning) return false;
    // The older command set cannot delete, so a rename would only copy.
    if (s_.flags.oldFirmware) {
        s_.op().beep();
        return false;
    }
    // The copy still arriving belongs to the rename under way: a second one
    // would take over its file and mix the two.
    if (downloadUnderWay()) {
        s_.op().beep();
        return false;
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return false;
    }
    s_.closeTransferFile();
    s_.transferFile.setFileName(s_.programFolder + QStringLiteral("stocfile.set"));
    if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        s_.op().message(QStringLiteral("Error"), QString());
        return false;
    }
    s_.transferSource = entry;
    if (!requestDownload()) {
        s_.closeTransferFile(true);
        return false;
    }
    s_.flags.renameInProgress = true;
    renameIndex_ = listing_.selectedRow();
    renameEntry_ = entry;
    return true;
}

void Transfer::renameAbandoned()
{
    s_.flags.renameInProgress = false;
    renameEntry_.clear();
}

void Transfer::endRename(const QString& status)
{
    s_.flags.renameInProgress = false;
    renameEntry_.clear();
    if (!status.isEmpty()) s_.setStatus(status);
    emit renameEnded();
}

bool Transfer::downloadUnderWay() const
{
    return s_.replyHandler() == link::ReplyHandler::onGetFileReply && s_.transferFile.isOpen();
}

void Transfer::renameEntered(const QString& newName)
{
    if (!s_.flags.renameInProgress) return;
    // Still arriving: the operator may press Enter again in a moment.
    if (downloadUnderWay()) {
        s_.op().beep();
        return;
    }
    if (!isSafeLocalName(newName)) {
        s_.op().beep();
        return;
    }
    const QString scratch = s_.programFolder + QStringLiteral("stocfile.set");
    // The old file is deleted only when a whole copy of it is here.
    if (s_.expectedLength <= 0 || QFileInfo(scratch).size() != s_.expectedLength ||
        !s_.flags.connected) {
        s_.op().message(QStringLiteral("Error"), QString());
        endRename(QString());
        return;
    }
    const QString local = s_.programFolder + newName;
    if (local != scratch) {
        QFile::remove(local);
        if (!QFile::rename(scratch, local)) {
            s_.op().message(QStringLiteral("Error"), QString());
            endRename(QString());
            return;
        }
    }
    s_.transferTarget = renameEntry_;
    ops_.deleteByName();
    s_.transferSource = local;
    emit renameEnded();
    if (uploadFile()) {
        endRename(QStringLiteral("Rename中断: ") + local + QStringLiteral(" に保存"));
        return;
    }
    renameEntry_.clear();
}

void Transfer::linkLost()
{
    queue_.clear();
    queueRunning_ = false;
    const link::ReplyHandler handler = s_.replyHandler();
    if (handler == link::ReplyHandler::onGetFileReply && s_.transferFile.isOpen()) {
        // A cut-off download is no copy of anything; the original stays on
        // the instrument.
        s_.closeTransferFile(true);
        s_.flags.headerPending = false;
        if (s_.flags.renameInProgress)
            endRename(QStringLiteral("Rename中断: ") + renameEntry_ +
                      QStringLiteral(" はKXに残っています"));
    } else if (handler == link::ReplyHandler::onSendFileReply) {
        s_.closeTransferFile();
        if (s_.flags.renameInProgress)
            endRename(QStringLiteral("Rename中断: ") + s_.transferSource +
                      QStringLiteral(" に保存"));
    }
    if (!renameLocalCopy_.isEmpty()) {
        s_.setStatus(QStringLiteral("Rename確認できません: ") + renameLocalCopy_ +
                     QStringLiteral(" に保存"));
        renameLocalCopy_.clear();
        renameListedName_.clear();
    }
}

} // namespace rz::setupfiles
