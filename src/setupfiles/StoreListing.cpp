/*
 * Lists the setup files of the selected store over the session's link and keeps them in a
 * string-list model. A request comes in through selectNode, listStore or the click handlers and
 * reaches ScopeSetChange. ScopeSetChange checks the link flags, takes the link when no operation
 * holds it, and calls requestListing. requestListing installs onListReply as the reply routine and
 * sends the store's list command. onListReply cuts received bytes into fixed-size items, carries a
 * cut-off item into the next receive, and completes when a line feed ends the data and nothing
 * more waits. end returns to Idle, releases the link only if this object took it, and emits
 * finished.
 */
#include "setupfiles/StoreListing.h"

#include <algorithm>
#include <utility>

namespace rz::setupfiles
{

namespace
{
constexpr int itemSize = 13; // 12-character name and one separator
constexpr int nameSize = 12;

// Orders names for the sorted list. Used with std::stable_sort, so names that differ only in case
// keep their arrival order.
bool lessIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}
} // namespace

StoreListing::StoreListing(link::Session& session, QObject* parent) : QObject(parent), s_(session)
{
    // Later receives of a listing reach onListReply through the routine registered here.
    s_.setRoutine(link::ReplyHandler::onListReply, [this] { onListReply(); });
    // The command set is known once an identification has been read (its
    // handler has then finished); what the menu offers follows it.
    connect(&s_, &link::Session::handlerInstalled, this, [this](link::ReplyHandler handler) {
        // The check needs a reply handler to have been put back to ignoreReply. olderSetShown_
        // latches, so menuStateChanged for the older command set goes out at most once.
        if (handler != link::ReplyHandler::ignoreReply || olderSetShown_) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (olderSetShown_ || !s_.flags.oldFirmware) return;
                olderSetShown_ = true;
                emit menuStateChanged();
            },
            Qt::QueuedConnection);
    });
    // A listing under way loses the link when any other reply handler is installed. ignoreReply is
    // excluded because onListReply and overrun install it themselves just before calling end.
    connect(&s_, &link::Session::handlerInstalled, this, [this](link::ReplyHandler handler) {
        if (state_ == State::Listing && handler != link::ReplyHandler::onListReply &&
            handler != link::ReplyHandler::ignoreReply)
            end(link::OperationResult::refused(link::OperationKind::Listing,
                                               link::Refusal::OtherOperation));
    });
    connect(&s_, &link::Session::linkLost, this, [this] {
        if (state_ == State::Listing)
            end(link::OperationResult::linkLost(link::OperationKind::Listing));
    });
}

void StoreListing::setState(State state)
{
    // Equal states emit nothing, so stateChanged marks real transitions only.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void StoreListing::end(const link::OperationResult& result)
{
    setState(State::Idle);
    // The link is released only when ScopeSetChange took it. A listing run as a step of another
    // operation leaves that owner in place.
    if (std::exchange(owns_, false)) s_.release(link::OperationKind::Listing);
    emit finished(result);
}

bool StoreListing::KXListChanging() const
{
    // A selection change is refused while the sort holds the link, and while steps run unless the
    // step has resumed.
    return s_.owner() != link::OperationKind::Sort &&
           (s_.flags.stepResumed || !s_.flags.stepsRunning);
}

bool StoreListing::selectNode(int node)
{
    // Re-selecting the same node, or a refused change, returns false before any listing is asked
    // for.
    if (node == selectedNode_ || !KXListChanging()) return false;
    setSelectedNode(node);
    ScopeSetChange();
    return true;
}

void StoreListing::listStore(int node)
{
    // A click on the selected node is a refresh. A click on another node lists through selectNode
    // when the change is allowed.
    if (node == selectedNode_) return UpdataButClick();
    if (selectNode(node)) return;
    // Here the tree keeps its selection. When mayStart finds nothing to object to, the refusal is
    // reported as OtherOperation.
    const link::Refusal why = s_.mayStart(link::OperationKind::Listing);
    emit finished(link::OperationResult::refused(
        link::OperationKind::Listing,
        why == link::Refusal::None ? link::Refusal::OtherOperation : why));
}

void StoreListing::setSelectedNode(int node)
{
    if (node == selectedNode_) return;
    selectedNode_ = node;
    emit selectedNodeChanged(node);
}

void StoreListing::ScopeSetChange()
{
    const auto& f = s_.flags;
    // Needs a connected, idle link that is not held by the sort and has no steps running.
    // Otherwise the listing is refused, LinkBusy standing in when mayStart reports None.
    if (!f.connected || !f.linkIdle || s_.owner() == link::OperationKind::Sort || f.stepsRunning) {
        const link::Refusal why = s_.mayStart(link::OperationKind::Listing);
        emit finished(link::OperationResult::refused(
            link::OperationKind::Listing,
            why == link::Refusal::None ? link::Refusal::LinkBusy : why));
        return;
    }
    // Under another operation (a rename being typed, queued uploads) the
    // listing is the operator's refresh of that one's store.
    owns_ = !s_.owner();
    if (owns_) s_.take(link::OperationKind::Listing);
    requestListing();
    // requestListing starts nothing for Root or NoNode. The state then stays Idle, and the listing
    // ends refused as NothingSelected, releasing the link if taken.
    if (state_ != State::Listing)
        end(link::OperationResult::refused(link::OperationKind::Listing,
                                           link::Refusal::NothingSelected));
}

void StoreListing::KXListDblClick()
{
    if (!s_.flags.stepsRunning) ScopeSetChange();
}

void StoreListing::UpdataButClick()
{
    if (!s_.flags.stepsRunning) ScopeSetChange();
}

void StoreListing::setMenuEnabled(bool enabled)
{
    recallEnabled_ = enabled;
    saveEnabled_ = enabled;
    emit menuStateChanged();
}

void StoreListing::setPopupAttached(bool attached)
{
    popupAttached_ = attached;
    emit menuStateChanged();
}

void StoreListing::requestListing()
{
    // Names listed again are taken from the list before instead of made
    // anew (a store is listed after every change to it).
    previous_ = fileList_.stringList();
    // The model is emptied before the reply arrives, so rows of the old listing cannot be selected
    // meanwhile.
    fileList_.setStringList({});
    setSelectedRow(-1);
    partialItem_.clear();
    itemsSeen_ = 0;
    QByteArrayView command;
    if (selectedNode_ == Internal) {
        // Under the older command set, recall and save are offered for the internal store and
        // withdrawn for the card.
        if (s_.flags.oldFirmware) setMenuEnabled(true);
        command = ":SRAM:STUP:LST?\n";
    } else if (selectedNode_ == Card) {
        if (s_.flags.oldFirmware) setMenuEnabled(false);
        command = ":CARD:STUP:LST?\n";
    } else {
        // No command and no handler for other nodes; the caller sees state_ still Idle.
        return;
    }
    // The handler and state are set before the command goes out, so an immediate reply finds them.
    s_.install(link::ReplyHandler::onListReply);
    setState(State::Listing);
    s_.send(command);
}

void StoreListing::forgetListing()
{
    previous_.clear();
    partialItem_.clear();
    // The model is reset only when it holds rows. The selection drops to -1, and the node to
    // NoNode with a signal.
    if (fileList_.rowCount() > 0) fileList_.setStringList({});
    setSelectedRow(-1);
    setSelectedNode(NoNode);
}

void StoreListing::onListReply()
{
    if (s_.owner() != link::OperationKind::Sort) s_.setStatus(tr("List表示"));
    // A leftover partial item comes first, so an item split across two receives is read whole.
    QByteArray chunk = partialItem_;
    chunk.append(s_.received().data(), s_.receivedCount);
    partialItem_.clear();

    QStringList names;
    names.reserve(chunk.size() / itemSize);
    qsizetype k = 0;
    // An item needs its 12 name bytes plus one more. In a 27-byte chunk, items start at 0 and 13,
    // and the loop stops at k = 26.
    for (; k + nameSize < chunk.size(); k += itemSize) {
        // Every item counts toward the limit, including the ones skipped below.
        ++itemsSeen_;
        const QByteArrayView name(chunk.constData() + k, nameSize);
        // Only names whose last four bytes are ".set" become entries.
        if (name.sliced(8) != ".set") continue;
        const qsizetype at = fileList_.rowCount() + names.size();
        const QLatin1StringView text(name.data(), name.size());
        // A name equal to the one at the same row before reuses that QString instead of building a
        // new one.
        if (at < previous_.size() && previous_[at] == text)
            names.append(previous_[at]);
        else
            names.append(QString(text));
    }
    // Past the limit nothing of this receive is appended; overrun discards the whole listing.
    if (itemsSeen_ > maxListingItems) {
        overrun();
        return;
    }
    appendEntries(names);
    const bool lineFeedAtEnd = k < chunk.size() && chunk[k] == '\n';
    if (!lineFeedAtEnd) {
        // An item cut off at the end of this receive continues in the next;
        // a remainder holding a line feed is the tail of an earlier reply.
        const QByteArray rest = chunk.mid(k);
        // A rest without a line feed is an item cut short and is kept for the next receive. A rest
        // holding one is dropped.
        if (!rest.contains('\n')) partialItem_ = rest;
        return;
    }
    // A line feed ends the data, but bytes still waiting mean more of the reply is on its way.
    if (s_.bytesWaiting() > 0) return;

    previous_ = {};
    s_.keptCount = 0;
    s_.install(link::ReplyHandler::ignoreReply);
    // The handler is reset and the link marked idle before end, so a listener of finished can
    // start a new listing at once.
    s_.flags.linkIdle = true;
    // Ended before it is told: what listens may list again at once.
    if (state_ == State::Listing) end(link::OperationResult::done(link::OperationKind::Listing));
    // The sort's step runs inside this handler, before stepReady and listingCompleted.
    if (sortStep_) sortStep_();
    s_.flags.stepReady = true;
    emit listingCompleted();
}

void StoreListing::overrun()
{
    // A part of a listing that cannot be a store's would only mislead.
    previous_ = {};
    partialItem_.clear();
    // Entries appended from earlier receives are dropped too, so the model ends empty.
    fileList_.setStringList({});
    setSelectedRow(-1);
    s_.install(link::ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    if (state_ == State::Listing)
        end(link::OperationResult::instrumentError(
            link::OperationKind::Listing,
            QStringLiteral("more than %1 entries").arg(maxListingItems), itemsSeen_,
            maxListingItems));
    // The session is told of the overrun only after the listing's own result has gone out.
    s_.overran(link::Overrun::listingEntries, maxListingItems,
               tr("一覧が%1件を超えたため切断").arg(maxListingItems));
}

void StoreListing::appendEntries(const QStringList& names)
{
    if (names.isEmpty()) return;
    // One change of the model per receive, not one per entry.
    QStringList list = fileList_.stringList();
    list.reserve(list.size() + names.size());
    list += names;
    // The whole list is re-sorted on each append, so entries from later receives fall into place
    // among earlier ones.
    if (sorted_) std::stable_sort(list.begin(), list.end(), lessIgnoringCase);
    fileList_.setStringList(list);
}

void StoreListing::setSelectedRow(int row)
{
    // Out-of-range rows become -1. With three rows, setSelectedRow(5) clears the selection.
    if (row < -1 || row >= fileList_.rowCount()) row = -1;
    if (row == selectedRow_) return;
    selectedRow_ = row;
    emit selectedRowChanged(row);
}

QString StoreListing::selectedEntry() const
{
    const QStringList list = fileList_.stringList();
    // Returns an empty string when no row is selected.
    return selectedRow_ >= 0 && selectedRow_ < list.size() ? list[selectedRow_] : QString();
}

void StoreListing::setSorted(bool sorted)
{
    sorted_ = sorted;
    // Turning sorting off keeps the current order. Turning it on reorders the rows, so the
    // selection is cleared.
    if (!sorted) return;
    QStringList list = fileList_.stringList();
    std::stable_sort(list.begin(), list.end(), lessIgnoringCase);
    fileList_.setStringList(list);
    setSelectedRow(-1);
}

} // namespace rz::setupfiles
