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
// list, fetch every file to the program folder, delete them all, write them
// back in order, remove the local copies. Driven by reply completions and
// watched by Timer1.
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

    static constexpr int deletePauseMs = 200;

private:
    void progressed();
    void sortStep();
    void firstPass();
    void writeBackNext();
    void Timer1Timer();
    void linkLost();
    void finish();
    void abandon();
    void armWatchdog();
    QString localCopy(int i) const { return s_.programFolder + names_[i]; }

    link::Session& s_;
    StoreListing& listing_;
    SetupFileOps& ops_;
    Transfer& transfer_;
    bool sortRetried_ = false;
    // Entries that can safely become local files, sorted ignoring case.
    QStringList names_;
    // Whether each local copy holds a whole file; only those are deleted on
    // the instrument and written back.
    QList<bool> fetchedWhole_;
};

} // namespace rz::setupfiles
