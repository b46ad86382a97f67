#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace rz::link
{

// The operations that take the link while they run. One runs at a time: it
// owns the link from its start to its result.
enum class OperationKind {
    Connect,
    Listing,
    Recall,
    Save,
    Delete,
    Download,
    Upload, // dropped or pasted files, one after the other
    Rename,
    Sort,
    Capture, // one picture or a series
    Contents,
    Panel, // the front-panel exchange
    Script,
    Backup,  // both stores (and the panel record) into a new folder
    Restore, // a backup folder back onto an instrument
};

// Why an operation did not start, or stopped before touching the instrument.
enum class Refusal {
    None,
    NotConnected,
    LinkBusy,        // a receive is being handled, a pause runs or a box is open
    OtherOperation,  // another operation owns the link
    OlderCommandSet, // the instrument's command set has no such command
    NothingSelected,
    BadName,         // a name the instrument's name rule refuses
    Declined,        // the operator answered No or cancelled a dialog
    LocalFile,       // a local file cannot be read or written
    NotReadable,     // what the instrument holds cannot be taken (e.g. no safe local name)
    OtherInstrument, // connected to another instrument than the one asked about
};

// How an operation ended; every operation emits exactly one.
struct OperationResult {
    enum class Outcome {
        Done,
        Refused,         // see `refusal`; nothing (more) was sent
        LinkLost,        // the connection ended under it
        InstrumentError, // a reply that was not what was asked; see `detail`
        TimedOut,        // no complete reply within its time
    };

    OperationKind kind = OperationKind::Connect;
    Outcome outcome = Outcome::Done;
    Refusal refusal = Refusal::None;
    // What went wrong, in words for a log or kxctl (bad header, empty block,
    // "after 100 of 204 bytes", the local file's error).
    QString detail;
    // A block cut short: `got` of `expected` bytes; -1 when not known.
    qint64 got = -1;
    qint64 expected = -1;

    bool ok() const { return outcome == Outcome::Done; }

    static OperationResult done(OperationKind kind)
    {
        OperationResult r;
        r.kind = kind;
        return r;
    }
    static OperationResult refused(OperationKind kind, Refusal why, const QString& detail = {})
    {
        return {kind, Outcome::Refused, why, detail, -1, -1};
    }
    static OperationResult linkLost(OperationKind kind, const QString& detail = {})
    {
        return {kind, Outcome::LinkLost, Refusal::None, detail, -1, -1};
    }
    static OperationResult instrumentError(OperationKind kind, const QString& detail,
                                           qint64 got = -1, qint64 expected = -1)
    {
        return {kind, Outcome::InstrumentError, Refusal::None, detail, got, expected};
    }
    static OperationResult timedOut(OperationKind kind, const QString& detail = {})
    {
        return {kind, Outcome::TimedOut, Refusal::None, detail, -1, -1};
    }
};

// Names for logs and kxctl's messages ("listing", "sort", ...).
QString operationName(OperationKind kind);
QString refusalText(Refusal why);
QString outcomeText(const OperationResult& result);

} // namespace rz::link

Q_DECLARE_METATYPE(rz::link::OperationResult)
