#include "setupfiles/ContentsFetch.h"

#include <QFile>

namespace rz::setupfiles
{

ContentsFetch::ContentsFetch(link::Session& session, StoreListing& listing, Transfer& transfer,
                             QObject* parent)
    : QObject(parent), s_(session), listing_(listing), transfer_(transfer)
{
    // Looked at once each receive event has run its handler.
    connect(&s_, &link::Session::bytesReceived, this, &ContentsFetch::checkCompleted,
            Qt::QueuedConnection);
    connect(&s_, &link::Session::linkLost, this, &ContentsFetch::abandon);
    // Another operation took the link before the file was whole.
    connect(&s_, &link::Session::handlerInstalled, this, [this](link::ReplyHandler handler) {
        if (handler != link::ReplyHandler::onGetFileReply &&
            handler != link::ReplyHandler::ignoreReply)
            abandon();
    });
}

void ContentsFetch::abandon()
{
    if (entry_.isEmpty()) return;
    entry_.clear();
    if (s_.transferFile.fileName() == scratchFile()) s_.closeTransferFile();
    QFile::remove(scratchFile());
}

QString ContentsFetch::scratchFile() const
{
    return s_.scratch.file(QStringLiteral("contents.set"));
}

void ContentsFetch::ContentsClick()
{
    const link::LinkFlags& f = s_.flags;
    // A file still arriving, files still being sent or a rename keep the
    // transfer.
    const bool downloading =
        s_.replyHandler() == link::ReplyHandler::onGetFileReply && s_.transferFile.isOpen();
    // The older command set has no download by name.
    if (f.oldFirmware || !f.connected || !f.linkIdle || f.stepsRunning || f.sortPhase != 0 ||
        s_.owner() == link::OperationKind::Capture || downloading || transfer_.busy()) {
        s_.op().beep();
        return;
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return;
    }
    const QString path = scratchFile();
    s_.closeTransferFile();
    s_.transferFile.setFileName(path);
    if (path.isEmpty() || !s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        s_.op().message(tr("ファイルが開けません"), QString());
        return;
    }
    s_.transferSource = entry;
    // The link may be found lost while the command goes out: then no file
    // will come.
    if (!transfer_.requestDownload() || !f.connected) {
        s_.closeTransferFile(true);
        QFile::remove(path);
        return;
    }
    entry_ = entry;
}

void ContentsFetch::checkCompleted()
{
    if (entry_.isEmpty()) return;
    // Still arriving, or taken over by another operation that has not
    // finished with the file yet.
    if (s_.transferFile.isOpen() && s_.transferFile.fileName() == scratchFile()) return;
    const QString entry = entry_;
    entry_.clear();
    QFile file(scratchFile());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    file.remove();
    // Only a whole file is shown; a cut-off or refused one is not.
    if (bytes.isEmpty() || bytes.size() != s_.expectedLength) return;
    emit contentsFetched(entry, bytes);
}

} // namespace rz::setupfiles
