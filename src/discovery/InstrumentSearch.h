#pragma once

#include "discovery/DefaultRanges.h"
#include "discovery/Discovery.h"
#include "discovery/FoundList.h"

#include <QObject>

#include <optional>

namespace rz::link
{
class Operator;
}

namespace rz::discovery
{

// What the search window shows and decides: the ranges text (editable while
// no search runs), the search, the list of what it found, its progress and
// a status line.
class InstrumentSearch : public QObject
{
    Q_OBJECT
public:
    explicit InstrumentSearch(link::Operator& op, QObject* parent = nullptr);
    ~InstrumentSearch() override;

    // The default ranges for these interfaces and the tool bar's address.
    void prepare(const QList<InterfaceAddress>& interfaces, const QString& boxAddress);
    // The instrument the program is connected to: never asked again (a
    // second connection could take its place), listed as it identified
    // itself when it lies in the ranges.
    void setConnected(const std::optional<Finding>& instrument) { connected_ = instrument; }

    QString rangesText() const { return rangesText_; }
    void setRangesText(const QString& text);

    // Refused ranges: the message box says why, and nothing starts.
    bool StartClick();
    // Stops a running search; the list keeps what it found.
    void CancelClick();
    // Why the ranges were refused, in the window's language.
    static QString faultText(const RangeList& ranges);

    bool running() const { return discovery_.running(); }
    int progress() const { return discovery_.decided(); }
    int total() const { return discovery_.total(); }
    QString status() const { return status_; }
    FoundList& found() { return found_; }
    Discovery& discovery() { return discovery_; }

signals:
    void rangesTextChanged(const QString& text);
    void runningChanged(bool running);
    void progressChanged(int decided, int total);
    void statusChanged(const QString& text);

private:
    void setStatus(const QString& text);
    void onFinished(bool cancelled);

    link::Operator& op_;
    Discovery discovery_;
    FoundList found_;
    QString rangesText_;
    QString status_;
    std::optional<Finding> connected_;
};

} // namespace rz::discovery
