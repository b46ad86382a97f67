#pragma once

#include "link/Session.h"

#include <QObject>
#include <QString>

namespace rz::setupfiles
{

class SetupFileOps;
class StoreListing;
class Transfer;

// "名前の変更": the selected file is fetched into a scratch copy while the
// operator types the new name; then the old file is deleted, the copy goes
// up under the new name, and the copy is removed once the listing shows it.
// The rename owns the link from the menu to its result; the fetch, the
// delete and the upload are its steps.
class Rename : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,
        Fetching,   // the copy is arriving
        Typing,     // the copy is here; the edit field waits for the name
        Deleting,   // the old file goes
        Uploading,  // the copy goes up under the new name
        Confirming, // the listing that shows the new name
    };

    Rename(link::Session& session, StoreListing& listing, SetupFileOps& ops, Transfer& transfer,
           QObject* parent = nullptr);

    // Starts fetching the selected file into a scratch copy. Returns whether
    // the edit field is to be shown.
    bool Rename1Click();
    // Enter in the field: the name rule, then delete and upload.
    void renameEntered(const QString& newName);
    // The operator hid the field: the rename ends unapplied.
    void renameAbandoned();
    // Another operation takes the link: a rename still being typed ends
    // unapplied and its field is hidden.
    void abandonRename();

    State state() const { return state_; }
    // From the menu until the copy has gone up; the confirming listing
    // follows.
    bool inProgress() const { return state_ != State::Idle && state_ != State::Confirming; }
    bool running() const { return state_ != State::Idle; }
    int renameIndex() const { return renameIndex_; }

signals:
    void stateChanged(rz::setupfiles::Rename::State state);
    // Once per start: done once the new name is listed; refused (with a
    // beep or message as before); declined (the field hidden, the same
    // name, No to a replacement); link lost; instrument error (the copy is
    // no setup file, or the new name is not listed).
    void finished(const rz::link::OperationResult& result);
    // The edit field is to be hidden.
    void renameEnded();

private:
    void setState(State state);
    void refuse(link::Refusal why, const QString& detail = {});
    void fetched();
    void fetchFailed(const QString& why);
    void deleted(const QString& local);
    void uploaded();
    void listingCompleted();
    void handlerInstalled(link::ReplyHandler handler);
    void linkLost();
    void discardCopy();
    // Ends the rename with `result`; `status` when not empty; the edit
    // field is hidden unless the operator hid it already.
    void end(const QString& status, const link::OperationResult& result, bool hideField = true);
    void unconfirmed(const QString& why);

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    Transfer& transfer_;
    State state_ = State::Idle;
    // Its operation folder, the copy being fetched, the old entry, and once
    // Enter was pressed the file being uploaded.
    int renameIndex_ = -1;
    QString entry_;
    QString folder_;
    QString copy_;
    QString upload_;
    // The uploaded copy waits until the listing shows this name.
    QString listedName_;
    // The length the instrument announced for the copy.
    int copyLength_ = -1;
};

} // namespace rz::setupfiles
