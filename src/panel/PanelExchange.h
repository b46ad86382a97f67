#pragma once

#include "link/Operation.h"

#include <QObject>
#include <QString>

namespace rz::link
{
class Session;
}

namespace rz::autorun
{
class StepRunner;
}

namespace rz::panel
{

struct PanelSettings;

// Moves the instrument's panel file between the instrument and the PC as
// two-line internal sequences run by the step runner: fetch (SAVE, GET) and
// send-back (SET, RECALL).
class PanelExchange : public QObject
{
    Q_OBJECT
public:
    // The exchange runs its lines on the runner, over the runner's link.
    PanelExchange(link::Session& session, autorun::StepRunner& runner, QObject* parent = nullptr);

    // The program's name with ".set" in place of its extension, in the
    // scratch area: the local copy of the fetched panel file.
    QString panelWorkFile() const;
    // "PANELSET.set" in the scratch area: the file written by the window.
    QString panelSendFile() const;
    // The program's path the work file is named after (tests move it).
    void setProgramPath(const QString& path) { programPath_ = path; }

    enum class State {
        Idle,
        Fetching, // SAVE -I PANELSET.set, then GET into the work file
        Sending,  // SET from the send file, then RECALL
    };
    Q_ENUM(State)
    State state() const { return state_; }

    // Menu "PanelControl" and the window's REREAD.
    bool panel1Click() { return fetchPanel(); }
    // Starts the fetch when the link may take it (Session::mayStart).
    // Returns whether it started.
    bool fetchPanel();
    // The window's record: written to panelSendFile, then uploaded and
    // recalled. Nothing is sent when the file cannot be written; refused
    // with a beep on the same conditions as the fetch. Returns whether it
    // started.
    bool sendBack(const PanelSettings& settings);
    // The fetched work file into the record; false when it cannot be read.
    bool readWorkFile(PanelSettings& settings) const;
    // Whether the sequence started last was a fetch (else a send-back).
    bool fetchStartedLast() const { return fetchStartedLast_; }
    // The window closed: both local files go.
    void windowClosed();

    QStringList fetchLines() const;
    QStringList sendLines() const;

    // A whole 204-byte record as it is (one kept in a picture): uploaded
    // and recalled like the window's, byte for byte. Same refusals as
    // sendBack; false also for a record of another size.
    bool sendRecord(const QByteArray& record);
    // The current record for another operation (a capture series that
    // keeps its setup): fetched as for the window, on the same conditions
    // without showing the window. Ends in recordFetched. Returns whether it
    // started.
    bool fetchRecord();

signals:
    // A sequence has run to its end: the window is to be shown (and read
    // the work file when it was hidden).
    void showPanelWindow();
    void stateChanged(rz::panel::PanelExchange::State state);
    // Once per fetch or send-back asked for, also when refused at once.
    void finished(const rz::link::OperationResult& result);
    // The record fetchRecord asked for: its 204 bytes, or empty when the
    // fetch stopped. Comes after the fetch's `finished`.
    void recordFetched(const QByteArray& record);
    // The end of a send sendRecord started (one refused at once returned
    // false): never another start's refusal.
    void recordSent(const rz::link::OperationResult& result);

private:
    bool start(State state, const QStringList& lines);
    void setState(State state);
    void end(const link::OperationResult& result);
    void sequenceFinished();
    void sequenceStopped();

    link::Session& s_;
    State state_ = State::Idle;
    // The sequence under way fetches a record for fetchRecord.
    bool fetchingRecord_ = false;
    // The sequence under way sends a record for sendRecord.
    bool sendingRecord_ = false;
    autorun::StepRunner& runner_;
    QString programPath_;
    bool fetchStartedLast_ = false;
};

} // namespace rz::panel
