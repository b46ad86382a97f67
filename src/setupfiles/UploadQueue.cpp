#include "setupfiles/UploadQueue.h"

#include "setupfiles/SetupFileNames.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QFileInfo>

namespace rz::setupfiles
{

using link::OperationKind;
using link::OperationResult;
using link::Refusal;
using link::ReplyHandler;

UploadQueue::UploadQueue(link::Session& session, StoreListing& listing, SetupFileOps& ops,
                         Transfer& transfer, QObject* parent)
    : QObject(parent), s_(session), listing_(listing), ops_(ops), transfer_(transfer)
{
    connect(&s_, &link::Session::linkLost, this, &UploadQueue::linkLost);
    connect(&s_, &link::Session::handlerInstalled, this, &UploadQueue::handlerInstalled);
    connect(&listing_, &StoreListing::listingCompleted, this, &UploadQueue::listingCompleted);
}

void UploadQueue::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void UploadQueue::start(const QStringList& paths)
{
    if (busy()) {
        append(paths);
        return;
    }
    // A link that is down or busy ends the queue at its first file, with
    // the word about what was left; another operation refuses it at once.
    const Refusal why = s_.mayStart(OperationKind::Upload);
    if (why != Refusal::None && why != Refusal::NotConnected && why != Refusal::LinkBusy) {
        s_.op().beep();
        emit finished(OperationResult::refused(OperationKind::Upload, why));
        return;
    }
    s_.take(OperationKind::Upload);
    setState(State::Asking);
    append(paths);
}

void UploadQueue::end(const OperationResult& result)
{
    setState(State::Idle);
    s_.release(OperationKind::Upload);
    emit finished(result);
}

void UploadQueue::append(const QStringList& paths)
{
    if (!busy()) {
        total_ = static_cast<int>(paths.size());
        s_.progress.start(this, total_);
    } else {
        total_ += static_cast<int>(paths.size());
        s_.progress.setMaximum(this, total_);
    }
    queue_.append(paths);
    if (!running_) startNext();
}

bool UploadQueue::linkReady() const
{
    // A run, a sort or a rename may have started since the last file.
    const auto& f = s_.flags;
    return f.connected && f.linkIdle && s_.owner() == OperationKind::Upload && !f.stepsRunning;
}

void UploadQueue::startNext()
{
    while (!queue_.isEmpty()) {
        if (!linkReady()) {
            s_.op().beep();
            abandon(refusal());
            return;
        }
        // Files done, out of all the drops and pastes of this queue.
        s_.progress.setValue(this, total_ - static_cast<int>(queue_.size()));
        const int generation = generation_;
        const QString path = queue_.first();
        setState(State::Asking);
        const bool send = wanted(path);
        // The link went while a question was open: the queue has ended.
        if (generation != generation_) return;
        queue_.removeFirst();
        if (!send) continue;
        if (!linkReady()) {
            s_.op().beep();
            abandon(refusal());
            return;
        }
        setState(State::Uploading);
        if (!transfer_.uploadFile(path)) {
            // A link found lost while the file went out has ended the queue.
            running_ = s_.flags.connected;
            if (!running_) {
                s_.progress.end(this);
                if (state_ != State::Idle) end(OperationResult::linkLost(OperationKind::Upload));
            }
            return;
        }
    }
    s_.progress.setValue(this, total_);
    s_.progress.end(this);
    end(OperationResult::done(OperationKind::Upload));
}

OperationResult UploadQueue::refusal() const
{
    if (!s_.flags.connected) return OperationResult::linkLost(OperationKind::Upload);
    const Refusal why = s_.owner() == OperationKind::Upload && !s_.flags.stepsRunning
                            ? Refusal::LinkBusy
                            : Refusal::OtherOperation;
    return OperationResult::refused(OperationKind::Upload, why);
}

bool UploadQueue::wanted(const QString& path)
{
    const QFileInfo file(path);
    // A file that cannot be read is the upload's own message.
    if (!file.isFile()) return true;
    const QString name = fileSetupName(path);
    const SetupNameFault fault = setupNameFault(name);
    if (fault != SetupNameFault::None) {
        s_.op().message(SetupFileOps::nameFaultText(fault, file.fileName()), caption());
        return false;
    }
    if (file.size() != Transfer::setupFileSize &&
        !s_.op().askYesNo(tr("%1 は%2バイトで、SETUPファイル（%3バイト）ではありません。"
                             "%4 として送りますか？")
                              .arg(file.fileName())
                              .arg(file.size())
                              .arg(Transfer::setupFileSize)
                              .arg(name + QStringLiteral(".set")),
                          caption(), link::Operator::DefaultButton::No))
        return false;
    return ops_.mayReplace(name, false, caption());
}

void UploadQueue::uploadSent()
{
    if (running_ && s_.replyHandler() == ReplyHandler::onListReply) setState(State::Listing);
    // Without a listing to wait for, queued uploads go on at once.
    if (running_ && s_.replyHandler() != ReplyHandler::onListReply) {
        running_ = false;
        QMetaObject::invokeMethod(this, &UploadQueue::startNext, Qt::QueuedConnection);
    }
}

void UploadQueue::listingCompleted()
{
    if (!running_) return;
    running_ = false;
    startNext();
}

void UploadQueue::handlerInstalled(ReplyHandler handler)
{
    // The queue waits for its upload's prompt and then the listing; any
    // other reply means another operation has taken over.
    if (running_ && handler != ReplyHandler::onGetFileReply &&
        handler != ReplyHandler::onSendFileReply && handler != ReplyHandler::onListReply &&
        handler != ReplyHandler::ignoreReply)
        abandon(OperationResult::refused(OperationKind::Upload, Refusal::OtherOperation));
}

void UploadQueue::linkLost()
{
    if (busy() || state_ != State::Idle) abandon(OperationResult::linkLost(OperationKind::Upload));
}

void UploadQueue::abandon(const OperationResult& result)
{
    ++generation_;
    const qsizetype left = queue_.size();
    queue_.clear();
    running_ = false;
    s_.progress.end(this);
    if (left > 0) s_.setStatus(tr("PC→KX 中断: 残り%1ファイル").arg(left));
    if (state_ != State::Idle) end(result);
}

} // namespace rz::setupfiles
