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
// reply completions and watched by Timer1.
class Sorter : public QObject
{
    Q_OBJECT
public:
    Sorter(link::Session& session, StoreListing& listing, SetupFileOps& ops, Transfer& transfer,
           QObject* parent = nullptr);

    // The "Sort" button.
    void SortButClick();
    bool retried() const { return sortRetried_; }
    // The files this sort works on, in the order written back.
    QStringList names() const { return names_; }
    // The folder holding this sort's copies; empty while none.
    QString copyFolder() const { return folder_; }

    static constexpr int deletePauseMs = 200;

private:
    void progressed();
    void sortStep();
    void deleteNext(int i, int generation);
    void firstPass();
    void writeBackNext();
    void writtenBackListed();
    void Timer1Timer();
    void linkLost();
    void fetchFailed();
    void finish();
    // Ends the sort where it is. `word` opens the status; before anything
    // was deleted it may add that the instrument's files are untouched.
    // `listed`: names the store was seen to hold again.
    void abandon(const QString& word, bool sayUntouched, const QStringList& listed = {});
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
    bool sortRetried_ = false;
    // Everything was written back; the listing that shows it is awaited.
    bool confirming_ = false;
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
