#include "setupfiles/Rename.h"

#include "setupfiles/SetupFileNames.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QFile>
#include <QFileInfo>

namespace rz::setupfiles
{

using link::OperationKind;
using link::OperationResult;
using link::Refusal;
using link::ReplyHandler;

Rename::Rename(link::Session& session, StoreListing& listing, SetupFileOps& ops, Transfer& transfer,
               QObject* parent)
    : QObject(parent), s_(session), listing_(listing), ops_(ops), transfer_(transfer)
{
    connect(&s_, &link::Session::linkLost, this, &Rename::linkLost);
    connect(&s_, &link::Session::handlerInstalled, this, &Rename::handlerInstalled);
    connect(&listing_, &StoreListing::listingCompleted, this, &Rename::listingCompleted);
    connect(&transfer_, &Transfer::downloadFailed, this, &Rename::fetchFailed);
}

void Rename::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void Rename::refuse(Refusal why, const QString& detail)
{
    emit finished(OperationResult::refused(OperationKind::Rename, why, detail));
}

bool Rename::Rename1Click()
{
    if (running()) {
        s_.op().beep();
        refuse(Refusal::OtherOperation);
        return false;
    }
    const Refusal why = s_.mayStart(OperationKind::Rename);
    // Not connected, or a run owns the link: nothing to say.
    if (why == Refusal::NotConnected || (why != Refusal::None && s_.flags.stepsRunning)) {
        refuse(why);
        return false;
    }
    // The older command set cannot delete, so a rename would only copy. A
    // transfer under way (queued uploads, a fetch) owns the transfer file.
    if (why != Refusal::None || transfer_.busy() || transfer_.fetching()) {
        s_.op().beep();
        refuse(why != Refusal::None ? why : Refusal::OtherOperation);
        return false;
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(QStringLiteral("Select any file."), QString());
        refuse(Refusal::NothingSelected);
        return false;
    }
    const QString folder = s_.scratch.makeOperationFolder(QStringLiteral("rename"));
    const QString copy = folder + QStringLiteral("stocfile.set");
    s_.closeTransferFile();
    s_.transferFile.setFileName(copy);
    if (folder.isEmpty() || !s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        link::ScratchArea::removeOperationFiles(folder, {});
        s_.op().message(QStringLiteral("Error"), QString());
        refuse(Refusal::LocalFile, copy);
        return false;
    }
    // As for any fetch, the link may be found lost while the command goes out.
    if (!transfer_.requestDownload(entry, [this] { fetched(); }) || !s_.flags.connected) {
        s_.closeTransferFile();
        link::ScratchArea::removeOperationFiles(folder, {copy});
        if (s_.flags.connected)
            refuse(Refusal::LinkBusy);
        else
            emit finished(OperationResult::linkLost(OperationKind::Rename));
        return false;
    }
    s_.take(OperationKind::Rename);
    renameIndex_ = listing_.selectedRow();
    entry_ = entry;
    folder_ = folder;
    copy_ = copy;
    copyLength_ = -1;
    setState(State::Fetching);
    return true;
}

void Rename::fetched()
{
    if (state_ != State::Fetching) return;
    copyLength_ = s_.expectedLength;
    setState(State::Typing);
}

void Rename::fetchFailed(const QString& why)
{
    if (state_ != State::Fetching && state_ != State::Typing) return;
    discardCopy();
    end(QStringLiteral("Error"), OperationResult::instrumentError(
                                     OperationKind::Rename, entry_ + QStringLiteral(": ") + why));
}

void Rename::renameEntered(const QString& newName)
{
    if (state_ != State::Fetching && state_ != State::Typing) return;
    // Still arriving: the operator may press Enter again in a moment.
    if (state_ == State::Fetching && transfer_.fetching()) {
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
    if (copyLength_ != Transfer::setupFileSize || QFileInfo(copy_).size() != copyLength_ ||
        !s_.flags.connected) {
        s_.op().message(QStringLiteral("Error"), QString());
        discardCopy();
        end({}, !s_.flags.connected
                    ? OperationResult::linkLost(OperationKind::Rename)
                    : OperationResult::instrumentError(
                          OperationKind::Rename,
                          QStringLiteral("%1: no whole setup file came").arg(entry_.trimmed()),
                          QFileInfo(copy_).size(), copyLength_));
        return;
    }
    if (isListed({entry_}, name)) {
        // The same name: nothing to move.
        discardCopy();
        end({}, OperationResult::done(OperationKind::Rename));
        return;
    }
    if (isListed(listing_.entries(), name) &&
        !s_.op().askYesNo(SetupFileOps::replaceQuestion(name + QStringLiteral(".set")),
                          tr("名前の変更"), link::Operator::DefaultButton::No)) {
        discardCopy();
        end({}, OperationResult::refused(OperationKind::Rename, Refusal::Declined));
        return;
    }
    // The copy is renamed inside the rename's own folder, never next to a
    // user's file, to exactly the name that goes to the instrument.
    const QString local = folder_ + name + QStringLiteral(".set");
    if (local != copy_ && !QFile::rename(copy_, local)) {
        s_.op().message(QStringLiteral("Error"), QString());
        discardCopy();
        end({}, OperationResult::refused(OperationKind::Rename, Refusal::LocalFile, local));
        return;
    }
    copy_.clear();
    upload_ = local;
    setState(State::Deleting);
    // A link lost during the delete has ended the rename (linkLost said where).
    ops_.deleteByName(entry_, [this, local] { deleted(local); });
    if (state_ == State::Deleting) emit renameEnded();
}

void Rename::deleted(const QString& local)
{
    if (state_ != State::Deleting) return;
    setState(State::Uploading);
    if (transfer_.uploadFile(local, [this] { uploaded(); }) ||
        s_.replyHandler() != ReplyHandler::onSendFileReply)
        end(tr("Rename中断: %1 に保存").arg(local),
            OperationResult::refused(OperationKind::Rename, Refusal::LocalFile, local));
}

void Rename::uploaded()
{
    if (state_ != State::Uploading) return;
    // The copy goes only once the listing shows the file under its new
    // name; until then it is the only copy of the setup.
    listedName_ = Transfer::uploadName(upload_) + QStringLiteral(".set");
    setState(State::Confirming);
    transfer_.listUploaded(Transfer::uploadName(upload_));
}

void Rename::listingCompleted()
{
    if (state_ != State::Confirming) return;
    if (!listing_.entries().contains(listedName_)) {
        unconfirmed(QStringLiteral("%1 is not listed").arg(listedName_));
        return;
    }
    link::ScratchArea::removeOperationFiles(folder_, {upload_});
    end({}, OperationResult::done(OperationKind::Rename), false);
}

void Rename::handlerInstalled(ReplyHandler handler)
{
    // A rename whose copy has gone out waits for the upload's prompt; when
    // another operation takes the link, that prompt will not come. The copy
    // stays where the status says.
    if ((state_ == State::Deleting || state_ == State::Uploading) &&
        handler != ReplyHandler::onSendFileReply && handler != ReplyHandler::ignoreReply) {
        end(tr("Rename中断: %1 に保存").arg(upload_),
            OperationResult::refused(OperationKind::Rename, Refusal::OtherOperation, upload_));
        return;
    }
    // The listing that was to confirm the rename was replaced.
    if (state_ == State::Confirming && handler != ReplyHandler::onGetFileReply &&
        handler != ReplyHandler::onListReply && handler != ReplyHandler::ignoreReply)
        unconfirmed(QStringLiteral("the listing was replaced"));
}

void Rename::renameAbandoned()
{
    // Once Enter was pressed the rename runs to its end.
    if (state_ != State::Fetching && state_ != State::Typing) return;
    if (transfer_.fetching() && s_.transferFile.fileName() == copy_) {
        s_.closeTransferFile();
        transfer_.dropFetch();
    }
    discardCopy();
    end({}, OperationResult::refused(OperationKind::Rename, Refusal::Declined), false);
}

void Rename::abandonRename()
{
    if (state_ != State::Fetching && state_ != State::Typing) return;
    renameAbandoned();
    emit renameEnded();
}

void Rename::discardCopy()
{
    if (copy_.isEmpty()) return;
    if (s_.transferFile.fileName() == copy_) s_.closeTransferFile();
    link::ScratchArea::removeOperationFiles(folder_, {copy_});
    copy_.clear();
}

void Rename::end(const QString& status, const OperationResult& result, bool hideField)
{
    renameIndex_ = -1;
    entry_.clear();
    folder_.clear();
    copy_.clear();
    upload_.clear();
    listedName_.clear();
    copyLength_ = -1;
    setState(State::Idle);
    s_.release(OperationKind::Rename);
    if (!status.isEmpty()) s_.setStatus(status);
    if (hideField) emit renameEnded();
    emit finished(result);
}

void Rename::unconfirmed(const QString& why)
{
    s_.setStatus(tr("Rename確認できません: %1 に保存").arg(upload_));
    end({}, OperationResult::instrumentError(OperationKind::Rename, why), false);
}

void Rename::linkLost()
{
    switch (state_) {
    case State::Idle:
        return;
    case State::Fetching:
    case State::Typing: {
        const QString entry = entry_;
        discardCopy();
        end(tr("Rename中断: %1 はKXに残っています").arg(entry),
            OperationResult::linkLost(OperationKind::Rename));
        return;
    }
    case State::Deleting:
    case State::Uploading:
        end(tr("Rename中断: %1 に保存").arg(upload_),
            OperationResult::linkLost(OperationKind::Rename));
        return;
    case State::Confirming:
        s_.setStatus(tr("Rename確認できません: %1 に保存").arg(upload_));
        end({}, OperationResult::linkLost(OperationKind::Rename), false);
        return;
    }
}

} // namespace rz::setupfiles
