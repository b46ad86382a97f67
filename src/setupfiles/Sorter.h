#pragma once

#include "link/Session.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QObject>
#include <QStringList>

namespace rz::setupfiles
{

// Rewrites the setup files of the selected store in ascending name order:
// list, fetch every file into a folder of its own in the scratch area,
// delete them all, write them back in order, remove the copies. Driven by
// reply completions and watched by Timer1. It owns the link from the button
// to its result; the listing, fetches, deletes and uploads are its steps.
class Sorter : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,
        Listing,     // the store's listing, before anything is fetched
        Fetching,    // every file into its copy
        Deleting,    // one delete per step, each after the pause
        WritingBack, // the copies go back in order
        Confirming,  // the listing that shows what was written back
    };

    Sorter(link::Session& session, StoreListing& listing, SetupFileOps& ops, Transfer& transfer,
           QObject* parent = nullptr);

    // The "Sort" button.
    void SortButClick() { sort(); }
    // Sorts the selected store. A start refused still ends in `finished`.
    void sort();
    State state() const { return state_; }
    bool running() const { return state_ != State::Idle; }
    // Files fetched into copies, and copies sent back, by this sort.
    int fetchedCount() const { return fetched_; }
    int writtenCount() const { return written_; }
    bool retried() const { return sortRetried_; }
    // The files this sort works on, in the order written back.
    QStringList names() const { return names_; }
    // The folder holding this sort's copies; empty while none.
    QString copyFolder() const { return folder_; }

    static constexpr int deletePauseMs = 200;

signals:
    void stateChanged(rz::setupfiles::Sorter::State state);
    // Once per press: done, refused, link lost, instrument error (a file
    // that came back no file, or one not listed after the write-back) or
    // timed out (the watchdog).
    void finished(const rz::link::OperationResult& result);

private:
    void setState(State state);
    void fail(link::Refusal why);
    void fetchNext();
    void fetched(int i);
    void listed();
    void blockSent();
    void progressed();
    void deleteNext(int i, int generation);
    void firstPass();
    void writeBackNext();
    void writtenBackListed();
    void Timer1Timer();
    void linkLost();
    void fetchFailed(const QString& why);
    void finish();
    // Ends the sort where it is with `result`. `word` opens the status;
    // before anything was deleted it may add that the instrument's files
    // are untouched. `listed`: names the store was seen to hold again.
    void abandon(const QString& word, bool sayUntouched, const link::OperationResult& result,
                 const QStringList& listed = {});
    // Gives the link back and tells the result.
    void end(const link::OperationResult& result);
    void armWatchdog();
    // The copies not yet on the instrument again; the rest go.
    void keepUnwritten(const QStringList& listed);
    void removeCopies();
    QStringList pending() const;
    QString localCopy(int i) const { return folder_ + names_[i]; }
    QString skippedNote() const;

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    Transfer& transfer_;
    State state_ = State::Idle;
    bool sortRetried_ = false;
    int fetched_ = 0;
    int written_ = 0;
    // Each sort gets a number; a pass of an ended sort does nothing more.
    int generation_ = 0;
    QString folder_;
    // Entries that can safely become local files, sorted ignoring case.
    QStringList names_;
    QStringList skipped_;
    // Whether each local copy holds a whole file; only those are deleted on
    // the instrument and written back.
    QList<bool> fetchedWhole_;
    // Copies this sort created, by path.
    QStringList created_;
};

} // namespace rz::setupfiles
