#pragma once

#include "cli/CliOperator.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "link/Operation.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class QEventLoop;

namespace rz::core
{
class Core;
}

namespace rz::cli
{

class LinkTrace;

// The commands that talk to the instrument. Each drives the core objects the
// way the window's controls do (the same handlers, so the same bytes, pauses
// and rules), waits for the completion the window would wait for, and turns
// what the window would have shown into an exit status and a line of text.
class InstrumentCommands : public QObject
{
    Q_OBJECT
public:
    InstrumentCommands(const CommandLine& line, Console& console, QObject* parent = nullptr);
    ~InstrumentCommands() override;

    // Runs the command of the line; returns the exit status.
    int run();

    // A reply must begin within this long.
    static constexpr int replySilenceMs = 15000;
    // And be complete within this long, however much the instrument sends
    // meanwhile (--timeout changes it).
    static constexpr int replyDeadlineMs = 60000;

private:
    int identify();
    int list();
    int recall();
    int save();
    int remove();
    int get();
    int put();
    int rename();
    int sort();
    int capture();
    int runScript();
    int panel();
    // The front-panel record a picture keeps, sent back to the instrument.
    int putSetup();
    // Whole-instrument backups (BackupCommands.cpp).
    int backup();
    int restore();
    int diffInstrument();
    // backup and restore given several addresses: a run for each, one
    // after another.
    int eachAddress();
    // A backup of the connected instrument into a new folder in `parent`;
    // the folder in `folder`. Returns the exit status.
    int runBackup(const QString& parent, bool withPanel, QString* folder);

    // Reads the address; false after a usage error.
    bool takeAddress(bool required, int* status);
    // Takes a leading "internal" or "card" from the arguments when enough
    // are left after it.
    int takeStore(int argumentsAfter);
    // The core, in a scratch folder of the run's own when the command
    // needs one; the trace, the link watch. False when no scratch folder
    // can be made.
    bool prepare();
    // Whether the command makes files of its own (copies, pictures, work
    // files); the others leave the scratch area alone.
    static bool needsScratch(const QString& command);
    // A signal came: the link closed, the scratch folder removed (kept when
    // it holds the only copies), and the program ended by the signal.
    void endOnSignal();
    int scratchFailure();
    int connectInstrument();
    int listStore(int node);
    // Row of the entry NAME (with or without ".set", the instrument's
    // padding not counted); -1 when the listing has none.
    int findEntry(const QString& name) const;
    QString storeName() const;
    // Runs events until `done`; false when the link failed, nothing arrived
    // for `silenceMs`, or `replies` deadlines passed. `tick` runs every round.
    bool waitUntil(const std::function<bool()>& done, int silenceMs = replySilenceMs,
                   const std::function<void()>& tick = {}, int replies = 1);
    // Runs events until `finish` is called (an operation's result signal),
    // the link fails, nothing arrives for `silenceMs` or `replies` deadlines
    // pass: no polling, the loop ends on whichever comes first. True when
    // `finish` ended it.
    bool waitForResult(
        const std::function<void(QObject& scope, const std::function<void()>& finish)>& hook,
        int silenceMs = replySilenceMs, int replies = 1);
    // Runs `start` and waits for the operation's result, signalled by
    // `finished` of `op`: none when the link failed, nothing arrived for
    // `silenceMs`, or `replies` deadlines passed (linkFailure says which).
    // `progress` runs as bytes arrive.
    template <typename Op>
    std::optional<link::OperationResult>
    await(Op* op, void (Op::*finished)(const link::OperationResult&),
          const std::function<void()>& start, int silenceMs = replySilenceMs, int replies = 1,
          const std::function<void()>& progress = {});
    // The waiting under await: runs `loop` from `start` until `done` (the
    // caller quits `loop` on what makes it so).
    bool waitForEnd(QEventLoop& loop, const std::function<bool()>& done,
                    const std::function<void()>& start, int silenceMs, int replies,
                    const std::function<void()>& progress);
    // The failure of the link (or the silence) in words, as an exit status.
    int linkFailure(const QString& during);
    void closeLink();
    // Copies of setup files still in the scratch folder: kept, and the
    // user told where they are.
    bool scratchHoldsSetupFiles() const;
    void keepScratch(const QString& why);

    CommandLine line_;
    Console& console_;
    CliOperator op_;
    QStringList args_;
    int node_ = 0;
    QString address_;
    // This run's folder in the scratch area, with a trailing separator.
    QString scratch_;
    bool keepScratch_ = false;
    std::unique_ptr<core::Core> core_;
    std::unique_ptr<LinkTrace> trace_;

    QElapsedTimer quiet_;
    int listings_ = 0;
    bool connectedOnce_ = false;
    bool identified_ = false;
    bool socketFailed_ = false;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    bool connectTimedOut_ = false;
    // A connect under way, and one that failed (refused, unreachable).
    bool connecting_ = false;
    bool connectFailed_ = false;
    bool linkLost_ = false;
    bool silent_ = false;
    // The deadline that passed, in milliseconds; 0 while none has.
    qint64 deadlinePassed_ = 0;
    int deadlineMs_ = replyDeadlineMs;
    // The first bytes received, up to the end of the identification.
    QByteArray identityReply_;
    // Why the core gave the link up; empty while it has not.
    QString overrun_;
    bool closing_ = false;
};

} // namespace rz::cli
