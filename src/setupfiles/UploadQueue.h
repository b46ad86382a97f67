#pragma once

#include "link/Session.h"

#include <QObject>
#include <QStringList>

namespace rz::setupfiles
{

class SetupFileOps;
class StoreListing;
class Transfer;

// Files dropped on the file list or pasted: uploaded one after the other,
// each exchange, listing included, complete before the next begins. Each
// file is looked at when its turn comes, against the list as it then
// stands: a name that breaks the name rule is refused with a message; a
// file that is not a setup file's size, or whose name is listed, goes only
// when the operator says Yes (No by default); No skips that file alone.
// The queue owns the link from the first drop until it stands empty; the
// uploads and listings are its steps.
class UploadQueue : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,
        Asking,    // a question about the next file is open
        Uploading, // a file's exchange is under way
        Listing,   // the listing after it
    };

    UploadQueue(link::Session& session, StoreListing& listing, SetupFileOps& ops,
                Transfer& transfer, QObject* parent = nullptr);

    // Dropped or pasted files: a new queue, or more for the one running.
    void start(const QStringList& paths);
    State state() const { return state_; }
    // Files still waiting, or one whose exchange is under way.
    bool busy() const { return running_ || !queue_.isEmpty(); }
    // The upload of a queued file has sent its block.
    void uploadSent();

    // The caption of the queue's messages and questions.
    static QString caption() { return QStringLiteral("setFile"); }

signals:
    void stateChanged(rz::setupfiles::UploadQueue::State state);
    // Once per drop that starts a queue (files added to a running queue
    // share its result): done once it stands empty; refused; link lost;
    // refused (another operation) when one took the link from it.
    void finished(const rz::link::OperationResult& result);

private:
    void setState(State state);
    void append(const QStringList& paths);
    void end(const link::OperationResult& result);
    // Why the next file cannot go now.
    link::OperationResult refusal() const;
    void startNext();
    // Asks what the operator must decide about this file; true to send it.
    bool wanted(const QString& path);
    bool linkReady() const;
    void abandon(const link::OperationResult& result);
    void linkLost();
    void listingCompleted();
    void handlerInstalled(link::ReplyHandler handler);

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    Transfer& transfer_;
    QStringList queue_;
    // A queued file's exchange is under way.
    bool running_ = false;
    // Files of the drops and pastes since the queue last stood empty.
    int total_ = 0;
    // Counts abandonments, so a question answered after the link went
    // knows the queue it belonged to has ended.
    int generation_ = 0;
    State state_ = State::Idle;
};

} // namespace rz::setupfiles
