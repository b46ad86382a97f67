#pragma once

#include "link/Session.h"

#include <QByteArray>
#include <QObject>
#include <QStringListModel>

#include <functional>

namespace rz::setupfiles
{

// The store tree's selection and the file list: asks the instrument for
// the listing of the selected store and turns the reply into entries. A
// listing the tree asks for while nothing else runs owns the link until its
// result; one asked for by another operation is a step of that one.
class StoreListing : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Listing };

    // Absolute indexes of the tree's nodes.
    enum Node { NoNode = -1, Root = 0, Internal = 1, Card = 2 };

    explicit StoreListing(link::Session& session, QObject* parent = nullptr);

    // Items a listing may hold: a memory card's folder holds at most 65536
    // entries (the FAT limit of one folder). An instrument that lists more
    // is not listing a store, and the link is given up.
    static constexpr int maxListingItems = 65536;

    QStringListModel& fileList() { return fileList_; }
    QStringList entries() const { return fileList_.stringList(); }

    int selectedNode() const { return selectedNode_; }
    // Index among its siblings: the root and "Internal" are 0, "Card" is 1.
    int selectedSiblingIndex() const { return selectedNode_ == Card ? 1 : 0; }

    // The tree asks whether the selection may change.
    bool KXListChanging() const;
    // Selects a node as the tree does (when allowed), then lists it through
    // ScopeSetChange. Returns whether the selection changed.
    bool selectNode(int node);
    // Lists store NODE: a click on it in the tree, or the refresh when it is
    // selected already. Ends with one `finished`, also when the tree keeps
    // its selection (a sort or a run holds it).
    void listStore(int node);
    // Selection made by the step runner: no listing here.
    void setSelectedNode(int node);
    void ScopeSetChange();
    void KXListDblClick();
    void UpdataButClick();

    void requestListing();
    State state() const { return state_; }
    void onListReply();
    // The list and the store selection belong to one connection: a new
    // identification and a lost link leave neither, so no row listed by
    // one instrument can be acted on over another.
    void forgetListing();

    // The file list's selected entry; empty when none.
    int selectedRow() const { return selectedRow_; }
    void setSelectedRow(int row);
    QString selectedEntry() const;

    // While sorted, entries stand in ascending order ignoring letter case.
    bool sorted() const { return sorted_; }
    void setSorted(bool sorted);

    // Pop-up menu state under the older command set and while runs or the
    // sort take the menu away.
    bool recallEnabled() const { return recallEnabled_; }
    bool saveEnabled() const { return saveEnabled_; }
    bool popupAttached() const { return popupAttached_; }
    // Delete, rename and sort: the older command set has no delete.
    bool deleteEnabled() const { return !s_.flags.oldFirmware; }
    // Copies to the PC and the contents view: the older command set has no
    // download by name.
    bool downloadEnabled() const { return !s_.flags.oldFirmware; }
    void setPopupAttached(bool attached);

    // Called when a listing completes, before listingCompleted: the sort
    // goes on from its listing inside the reply's handler.
    void setSortStep(std::function<void()> step) { sortStep_ = std::move(step); }

signals:
    void selectedNodeChanged(int node);
    void selectedRowChanged(int row);
    void menuStateChanged();
    // A listing has completed; emitted at the end of the handler.
    void listingCompleted();
    void stateChanged(rz::setupfiles::StoreListing::State state);
    // Once per listing asked for (and once when the tree's request is
    // refused): done; refused; link lost; instrument error (more entries
    // than a store holds); refused (another operation) when another reply
    // took its place.
    void finished(const rz::link::OperationResult& result);

private:
    void appendEntries(const QStringList& names);
    // The listing went beyond maxListingItems: nothing of it is kept.
    void overrun();
    void setMenuEnabled(bool enabled);
    void setState(State state);
    void end(const link::OperationResult& result);

    link::Session& s_;
    QStringListModel fileList_;
    int selectedNode_ = NoNode;
    int selectedRow_ = -1;
    bool sorted_ = false;
    bool recallEnabled_ = true;
    bool saveEnabled_ = true;
    bool popupAttached_ = true;
    // The command set the menu state was last told for.
    bool olderSetShown_ = false;
    // An item cut off at the end of a receive, completed by the next one.
    QByteArray partialItem_;
    // Items of the listing under way, those skipped included.
    qint64 itemsSeen_ = 0;
    // The list as it stood before the listing under way.
    QStringList previous_;
    std::function<void()> sortStep_;
    State state_ = State::Idle;
    // The listing under way was asked for by the tree and owns the link.
    bool owns_ = false;
};

} // namespace rz::setupfiles
