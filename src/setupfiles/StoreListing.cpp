#include "setupfiles/StoreListing.h"

#include <algorithm>

namespace rz::setupfiles
{

namespace
{
constexpr int itemSize = 13; // 12-character name and one separator
constexpr int nameSize = 12;

bool lessIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}
} // namespace

StoreListing::StoreListing(link::Session& session, QObject* parent) : QObject(parent), s_(session)
{
    s_.setRoutine(link::ReplyHandler::onListReply, [this] { onListReply(); });
}

bool StoreListing::KXListChanging() const
{
    return s_.flags.sortPhase == 0 && (s_.flags.stepResumed || !s_.flags.stepsRunning);
}

bool StoreListing::selectNode(int node)
{
    if (node == selectedNode_ || !KXListChanging()) return false;
    setSelectedNode(node);
    ScopeSetChange();
    return true;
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
    if (f.connected && f.linkIdle && f.sortPhase == 0 && !f.stepsRunning) requestListing();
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
    fileList_.setStringList({});
    setSelectedRow(-1);
    partialItem_.clear();
    QByteArrayView command;
    if (selectedNode_ == Internal) {
        if (s_.flags.oldFirmware) setMenuEnabled(true);
        command = ":SRAM:STUP:LST?\n";
    } else if (selectedNode_ == Card) {
        if (s_.flags.oldFirmware) setMenuEnabled(false);
        command = ":CARD:STUP:LST?\n";
    } else {
        return;
    }
    s_.install(link::ReplyHandler::onListReply);
    s_.send(command);
}

void StoreListing::onListReply()
{
    if (s_.flags.sortPhase == 0) s_.setStatus(tr("List表示"));
    QByteArray chunk = partialItem_;
    chunk.append(s_.received().data(), s_.receivedCount);
    partialItem_.clear();

    QStringList names;
    qsizetype k = 0;
    for (; k + nameSize < chunk.size(); k += itemSize) {
        const QByteArrayView name(chunk.constData() + k, nameSize);
        if (name.sliced(8) == ".set") names.append(QString::fromLatin1(name));
    }
    appendEntries(names);
    const bool lineFeedAtEnd = k < chunk.size() && chunk[k] == '\n';
    if (!lineFeedAtEnd) {
        // An item cut off at the end of this receive continues in the next;
        // a remainder holding a line feed is the tail of an earlier reply.
        const QByteArray rest = chunk.mid(k);
        if (!rest.contains('\n')) partialItem_ = rest;
        return;
    }
    if (s_.socket().bytesAvailable() > 0) return;

    s_.keptCount = 0;
    s_.install(link::ReplyHandler::ignoreReply);
    s_.flags.linkIdle = true;
    if (s_.flags.sortPhase == 3 && sortStep_) sortStep_();
    s_.flags.stepReady = true;
    emit listingCompleted();
}

void StoreListing::appendEntries(const QStringList& names)
{
    if (names.isEmpty()) return;
    if (sorted_) {
        QStringList list = fileList_.stringList() + names;
        std::stable_sort(list.begin(), list.end(), lessIgnoringCase);
        fileList_.setStringList(list);
        return;
    }
    const int first = fileList_.rowCount();
    fileList_.insertRows(first, static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i)
        fileList_.setData(fileList_.index(first + i), names[i]);
}

void StoreListing::setSelectedRow(int row)
{
    if (row < -1 || row >= fileList_.rowCount()) row = -1;
    if (row == selectedRow_) return;
    selectedRow_ = row;
    emit selectedRowChanged(row);
}

QString StoreListing::selectedEntry() const
{
    const QStringList list = fileList_.stringList();
    return selectedRow_ >= 0 && selectedRow_ < list.size() ? list[selectedRow_] : QString();
}

void StoreListing::setSorted(bool sorted)
{
    sorted_ = sorted;
    if (!sorted) return;
    QStringList list = fileList_.stringList();
    std::stable_sort(list.begin(), list.end(), lessIgnoringCase);
    fileList_.setStringList(list);
    setSelectedRow(-1);
}

} // namespace rz::setupfiles
