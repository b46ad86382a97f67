#include "setupfiles/ContentsFetch.h"

#include <QFile>

namespace rz::setupfiles
{

using link::OperationKind;
using link::OperationResult;
using link::Refusal;

ContentsFetch::ContentsFetch(link::Session& session, StoreListing& listing, Transfer& transfer,
                             QObject* parent)
    : QObject(parent), s_(session), listing_(listing), transfer_(transfer)
{
    // Looked at once each receive event has run its handler.
    connect(&s_, &link::Session::bytesReceived, this, &ContentsFetch::checkCompleted,
            Qt::QueuedConnection);
    connect(&s_, &link::Session::linkLost, this,
            [this] { abandon(OperationResult::linkLost(OperationKind::Contents)); });
    // Another operation took the link before the file was whole.
    connect(&s_, &link::Session::handlerInstalled, this, [this](link::ReplyHandler handler) {
        if (handler != link::ReplyHandler::onGetFileReply &&
            handler != link::ReplyHandler::ignoreReply)
            abandon(OperationResult::refused(OperationKind::Contents, Refusal::OtherOperation));
    });
    connect(&transfer_, &Transfer::downloadFailed, this, [this](const QString& why) {
        abandon(OperationResult::instrumentError(OperationKind::Contents, why));
    });
}

void ContentsFetch::refuse(Refusal why)
{
    emit finished(OperationResult::refused(OperationKind::Contents, why));
}

void ContentsFetch::end(const OperationResult& result)
{
    entry_.clear();
    emit stateChanged(State::Idle);
    s_.release(OperationKind::Contents);
    emit finished(result);
}

void ContentsFetch::abandon(const OperationResult& result)
{
    if (entry_.isEmpty()) return;
    if (s_.transferFile.fileName() == scratchFile()) s_.closeTransferFile();
    QFile::remove(scratchFile());
    end(result);
}

QString ContentsFetch::scratchFile() const
{
    return s_.scratch.file(QStringLiteral("contents.set"));
}

void ContentsFetch::ContentsClick()
{
    // A file still arriving, files still being sent or a rename keep the
    // transfer; the older command set has no download by name.
    Refusal why = s_.mayStart(OperationKind::Contents);
    if (why == Refusal::None && (transfer_.fetching() || transfer_.busy()))
        why = Refusal::OtherOperation;
    if (why != Refusal::None) {
        s_.op().beep();
        return refuse(why);
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        return refuse(Refusal::NothingSelected);
    }
    const QString path = scratchFile();
    s_.closeTransferFile();
    s_.transferFile.setFileName(path);
    if (path.isEmpty() || !s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        s_.op().message(tr("ファイルが開けません"), QString());
        return refuse(Refusal::LocalFile);
    }
    // The link may be found lost while the command goes out: then no file
    // will come.
    if (!transfer_.requestDownload(entry) || !s_.flags.connected) {
        s_.closeTransferFile(true);
        QFile::remove(path);
        if (s_.flags.connected)
            refuse(Refusal::LinkBusy);
        else
            emit finished(OperationResult::linkLost(OperationKind::Contents));
        return;
    }
    s_.take(OperationKind::Contents);
    entry_ = entry;
    emit stateChanged(State::Fetching);
}

void ContentsFetch::checkCompleted()
{
    if (entry_.isEmpty()) return;
    // Still arriving, or taken over by another operation that has not
    // finished with the file yet.
    if (s_.transferFile.isOpen() && s_.transferFile.fileName() == scratchFile()) return;
    const QString entry = entry_;
    QFile file(scratchFile());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    file.remove();
    // Only a whole file is shown; a cut-off or refused one is not.
    if (bytes.isEmpty() || bytes.size() != s_.expectedLength) {
        end(OperationResult::instrumentError(OperationKind::Contents,
                                             bytes.isEmpty() ? QStringLiteral("an empty block")
                                                             : QStringLiteral("a cut block"),
                                             bytes.size(), s_.expectedLength));
        return;
    }
    end(OperationResult::done(OperationKind::Contents));
    emit contentsFetched(entry, bytes);
}

} // namespace rz::setupfiles
