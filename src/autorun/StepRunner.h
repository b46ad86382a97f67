#pragma once

#include "autorun/ScriptBox.h"
#include "autorun/ScriptText.h"
#include "autorun/ScriptVariables.h"
#include "link/Operation.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QStringList>

namespace rz::link
{
class Connection;
class Session;
} // namespace rz::link

namespace rz::setupfiles
{
class SetupFileOps;
class StoreListing;
class Transfer;
} // namespace rz::setupfiles

namespace rz::capture
{
class CaptureControls;
class CaptureSeries;
} // namespace rz::capture

namespace rz::autorun
{

// Runs auto-run scripts and the panel exchange's internal lines: one line
// per call, each line's operation completing through the link's reply
// handlers, which call the runner again. A script run is an operation: it
// holds the link as `Script` from its start to its one `finished`. The
// internal lines run under the panel exchange, which holds the link itself.
class StepRunner : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,
        Script,   // a script's lines, one after the other
        Internal, // the panel exchange's lines
    };

    // What the commands act on, handed in by the owner.
    struct Parts {
        link::Session& session;
        link::Connection& connection;
        setupfiles::StoreListing& listing;
        setupfiles::SetupFileOps& setupOps;
        setupfiles::Transfer& transfer;
        capture::CaptureControls& controls;
        capture::CaptureSeries& capture;
        ScriptBox& scriptBox;
    };

    explicit StepRunner(const Parts& parts, QObject* parent = nullptr);

    // Tool button / menu "実行": runs the script named in the script box.
    void AutoRunClick() { runScript(p_.scriptBox.text()); }
    // Runs the script at PATH; ends with one `finished`.
    void runScript(const QString& path);
    // Tool button "ToolStop".
    void ToolStopClick();
    // Menu "自動実行設定".
    void SetautoRunClick();
    // The script box is about to show its list.
    void AutoFileDropDown() { recordScriptHistory(); }
    // Two lines run by the same runner, without log window or lock.
    void startInternalSequence(const QStringList& lines);

    // Runs the next line.
    void run();

    State state() const { return state_; }
    int lineNumber() const { return lineNumber_; }
    bool locked() const { return locked_; }
    // Everything appended to the log window so far, this session.
    QStringList log() const { return log_; }

signals:
    void stateChanged(rz::autorun::StepRunner::State state);
    // The script run's result: done at its end ("実行終了"); refused; link
    // lost; an instrument error with the error line ("ERROR GET  line:3")
    // or the question that stopped it; timed out (Timer2) with its line.
    void finished(const rz::link::OperationResult& result);
    // A line of a script or of the internal sequence is about to run.
    void lineStarted(int lineNumber);
    void logAppended(const QString& line);
    void logShown();
    void logHidden();
    // Menus and the address and script boxes are locked during a script run.
    void lockedChanged(bool locked);
    // The internal lines have all run: the panel window is to be shown.
    void internalSequenceFinished();
    // The internal lines were stopped before their end (an error, the link).
    void internalSequenceStopped();

private:
    struct Arg {
        QByteArray text;
        int count = 0;        // characters before the delimiter; 0: missing
        bool tooLong = false; // does not fit its working field
    };

    bool nextLine();
    // A GET line whose fetch ended without its file is an error line.
    bool getLineFailed();
    void defineVariable();
    void command();
    bool storeOption();
    void connectLine();
    void dispLine();
    void recallLine();
    void saveLine();
    void setLine();
    void getLine();
    void unknownLine();

    // Reads an argument, trimmed, replaced by a variable's value when it
    // names one.
    Arg readArgument(QByteArrayView source, Until kind, int capacity);
    // Logs and asks "ERROR <word>  line:<n>"; true for Yes (stop).
    bool reportScriptError(const QString& word);
    // A Yes/No question with the step time-out off; true for Yes.
    bool ask(const QString& question);
    // A Yes answer stops the run, No goes on with the next line.
    void stopOrSkip(bool stop);
    bool inFileList(const QByteArray& name) const;
    void unlock(bool pageNum);

    void appendLog(const QString& line);
    void recordScriptHistory();
    // Stops the run; a script run ends with `why`.
    void stopRun(const link::OperationResult& why);
    // Stopped by an error line or a question: the error is the result.
    void stopRun();
    void endOfScript();
    void setState(State state);
    void refuse(link::Refusal why);
    void endOfInternalSequence();
    void setLocked(bool locked);
    void Timer2Timer();

    Parts p_;
    State state_ = State::Idle;
    // The last error line or question of the line under way.
    QString lastError_;
    QFile scriptFile_;
    QByteArray line_;
    QByteArray word_;
    int lineNumber_ = 0;
    ScriptVariables variables_;
    QStringList internalLines_;
    int internalLineIndex_ = 0;
    bool locked_ = false;
    QStringList log_;
    // The file of the GET line under way, and whether it has been written.
    QString getTarget_;
    bool getWritten_ = false;
};

} // namespace rz::autorun
