/*
 * Binds a `Discovery`, a `FoundList` and the ranges text for the search window. Findings go
 * straight into the list, progress is passed on, and `finished` sets the status line. `StartClick`
 * parses the text, reports a refusal through the operator's message box, and lists and skips the
 * connected instrument before starting.
 */
#include "discovery/InstrumentSearch.h"

#include "link/Operator.h"

namespace rz::discovery
{

InstrumentSearch::InstrumentSearch(link::Operator& op, QObject* parent) : QObject(parent), op_(op)
{
    connect(&discovery_, &Discovery::found, &found_, &FoundList::append);
    connect(&discovery_, &Discovery::progressed, this, &InstrumentSearch::progressChanged);
    connect(&discovery_, &Discovery::finished, this, &InstrumentSearch::onFinished);
}

// `discovery_` is destroyed after this body and cancels in its destructor, emitting `finished`.
// Disconnecting first keeps that signal from reaching `onFinished`.
InstrumentSearch::~InstrumentSearch()
{
    // The search closes its connections as it goes; nothing here hears it.
    discovery_.disconnect();
}

void InstrumentSearch::prepare(const QList<InterfaceAddress>& interfaces, const QString& boxAddress)
{
    if (running()) return;
    setRangesText(discovery::rangesText(defaultRanges(interfaces, boxAddress)));
}

void InstrumentSearch::setRangesText(const QString& text)
{
    // The same text emits nothing.
    if (running() || text == rangesText_) return;
    rangesText_ = text;
    emit rangesTextChanged(text);
}

bool InstrumentSearch::StartClick()
{
    if (running()) return false;
    // The whole text is one item; `parseRanges` splits it at blanks and commas.
    const RangeList ranges = parseRanges({rangesText_});
    if (!ranges.ok()) {
        op_.message(faultText(ranges), QStringLiteral("Error"));
        return false;
    }
    found_.clear();
    QSet<quint32> skipped;
    // The connected address is always skipped. It is listed first, and once even when ranges
    // overlap, only if a range holds it.
    if (connected_) {
        skipped.insert(connected_->ip);
        for (const AddressRange& r : ranges.ranges)
            if (r.contains(connected_->ip)) {
                found_.append(*connected_);
                break;
            }
    }
    discovery_.setSkipped(skipped);
    setStatus(tr("検索中"));
    // Sent before `start`, because `start` can finish at once and emit `runningChanged(false)`
    // from inside.
    emit runningChanged(true);
    discovery_.start(ranges);
    return true;
}

QString InstrumentSearch::faultText(const RangeList& ranges)
{
    switch (ranges.fault) {
    case RangeList::Fault::None:
        break;
    case RangeList::Fault::Malformed:
        return tr("範囲「%1」が読めません: A.B.C.D/NN か A.B.C.D-E.F.G.H で、"
                  "始めのアドレスを終わりより後にしないでください")
            .arg(ranges.badWord);
    case RangeList::Fault::NoRange:
        return tr("検索する範囲がありません");
    case RangeList::Fault::TooMany:
        return tr("検索するアドレスが %1 個あります。一度に %2 個までです: "
                  "範囲を狭めてください (/20 まで)")
            .arg(ranges.askedCount)
            .arg(MaxAddresses);
    }
    // Only `Fault::None` reaches here; it falls back to the parser's own text.
    return ranges.error;
}

void InstrumentSearch::CancelClick()
{
    discovery_.cancel();
}

void InstrumentSearch::onFinished(bool cancelled)
{
    int identified = 0;
    // Counts only identified rows, including the connected instrument's row when it was listed.
    for (const Finding& f : found_.findings())
        identified += f.identified ? 1 : 0;
    setStatus((cancelled ? tr("検索中止 %1台") : tr("検索終了 %1台")).arg(identified));
    emit runningChanged(false);
}

void InstrumentSearch::setStatus(const QString& text)
{
    if (text == status_) return;
    status_ = text;
    emit statusChanged(text);
}

} // namespace rz::discovery
