#pragma once

#include "cli/CliOperator.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "link/Operation.h"

#include <QAbstractSocket>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace rz::core
{
class Core;
}

namespace rz::cli
{

class LinkTrace;

// What every command that talks to the instrument needs: the core (in a
// scratch folder of the run's own when the command makes files), the
// connection, one wait for an operation's result, the words for a failed
// link, and the close. The commands themselves are short functions in the
// command table; they drive the core's operations the way the window does.
class InstrumentDriver : public QObject
{
    Q_OBJECT
public:
    InstrumentDriver(const CommandLine& line, Console& console, QObject* parent = nullptr);
    ~InstrumentDriver() override;

    // Runs the command of the line from the table; returns the exit status.
    int run();

    // A reply must begin within this long.
    static constexpr int replySilenceMs = 15000;
    // And be complete within this long, however much the instrument sends
    // meanwhile (--timeout changes it).
    static constexpr int replyDeadlineMs = 60000;

    // How long a wait may last.
    struct Wait {
        // Nothing arriving for this long ends the wait (bytes re-arm it).
        int silenceMs = replySilenceMs;
        // The deadline is this many times the reply deadline.
        int replies = 1;
        // Runs as bytes arrive.
        std::function<void()> progress;
        // The link failing (lost, overrun, a socket error, the connect
        // time-out) ends the wait; a script run handles that itself.
        bool linkEnds = true;

        Wait& silence(int ms)
        {
            silenceMs = ms;
            return *this;
        }
        Wait& forReplies(int n)
        {
            replies = n;
            return *this;
        }
        Wait& onBytes(std::function<void()> f)
        {
            progress = std::move(f);
            return *this;
        }
        Wait& linkFailureIsTheOperations()
        {
            linkEnds = false;
            return *this;
        }
    };

    const CommandLine& line() const { return line_; }
    Console& console() { return console_; }
    CliOperator& op() { return op_; }
    QStringList& args() { return args_; }
    core::Core& core() { return *core_; }
    const QString& address() const { return address_; }
    // This run's folder in the scratch area, with a trailing separator.
    const QString& scratch() const { return scratch_; }
    // The first bytes received, up to the end of the identification.
    const QByteArray& identityReply() const { return identityReply_; }
    // Listings completed so far.
    int listings() const { return listings_; }
    QString overrun() const { return overrun_; }
    bool connectFailed() const { return connectFailed_; }
    // The link was lost or its socket failed.
    bool linkBroke() const { return linkLost_ || socketFailed_; }
    QAbstractSocket::SocketError socketError() const { return socketError_; }
    // Whether the last wait ended on its silence or its deadline.
    bool silent() const { return silent_; }
    int deadlineMs() const { return deadlineMs_; }
    // A script run answers for the link itself: failures before it are
    // forgotten.
    void forgetLinkFailures() { linkLost_ = socketFailed_ = connectFailed_ = false; }

    // Reads the address; false after a usage error.
    bool takeAddress(bool required, int* status);
    // Takes a leading "internal" or "card" from the arguments when enough
    // are left after it.
    int takeStore(int argumentsAfter);
    QString storeName() const;
    // The core, the scratch folder when the command needs one, the trace,
    // the link watch. False when no scratch folder can be made.
    bool prepare();
    int scratchFailure();
    // Prepares, connects and waits for the identification.
    int connectInstrument();
    // Connects, and fails with the link closed when the instrument's older
    // command set has no panel exchange.
    int connectForPanel();
    // Success on the newer command set; otherwise the link closes and kxctl
    // fails saying what "this instrument (older command set)" `lacks`.
    int refuseOlderCommandSet(const QString& lacks);
    // Connects, then lists the store the arguments named.
    int connectAndList();
    int listStore(int node);
    // Row of the listed entry NAME; -1 when the listing has none.
    int findEntry(const QString& name) const;

    // Runs `start` and waits for the operation's result, signalled by
    // `finished` of `op`: none when the link failed, nothing arrived for the
    // silence, or the deadline passed (linkFailure says which).
    template <typename Op>
    std::optional<link::OperationResult>
    await(Op* op, void (Op::*finished)(const link::OperationResult&),
          const std::function<void()>& start, const Wait& wait = {})
    {
        std::optional<link::OperationResult> result;
        QEventLoop loop;
        // The first result is the one this start gave.
        connect(op, finished, &loop, [&](const link::OperationResult& r) {
            if (!result) result = r;
            loop.quit();
        });
        if (!waitForEnd(
                loop, [&] { return result.has_value(); }, start, wait))
            return {};
        return result;
    }
    // The one wait: runs `loop` from `start` until `done` (the caller quits
    // `loop` on what makes it so), the link fails, the silence or the
    // deadline passes, or an interrupt comes. No polling: each of these is
    // a signal or a single-shot timer.
    bool waitForEnd(QEventLoop& loop, const std::function<bool()>& done,
                    const std::function<void()>& start, const Wait& wait);
    // Gives the wait under way its silence and deadline anew (a script's
    // next line).
    void rearmWait();

    // The failure of the link (or the silence) in words, as an exit status.
    int linkFailure(const QString& during);
    // Closes the link and fails with `text`.
    int failAfterConnect(int status, const QString& text);
    void closeLink();
    // Copies of setup files still in the scratch folder.
    bool scratchHoldsSetupFiles() const;
    // Keeps the scratch folder and tells the user where it is.
    void keepScratch(const QString& why);

    static QString socketErrorText(QAbstractSocket::SocketError e);

private:
    // A signal came: the link closed, the scratch folder removed (kept when
    // it holds the only copies), and the program ended by the signal.
    void endOnSignal();

    CommandLine line_;
    Console& console_;
    CliOperator op_;
    QStringList args_;
    int node_ = 0;
    QString address_;
    QString scratch_;
    bool keepScratch_ = false;
    std::unique_ptr<core::Core> core_;
    std::unique_ptr<LinkTrace> trace_;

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
    QByteArray identityReply_;
    // Why the core gave the link up; empty while it has not.
    QString overrun_;
    bool closing_ = false;
    // The timers of the wait under way.
    QTimer silence_;
    QTimer limit_;
    int silenceMs_ = replySilenceMs;
    qint64 deadline_ = replyDeadlineMs;
};

} // namespace rz::cli
