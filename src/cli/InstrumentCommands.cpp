/*
 * Runs each command-line command that talks to an instrument: run() picks it by name, and the
 * command checks its arguments and local files, connects through a core::Core, lists a store where
 * needed, drives the window's own operations, then closes the link before it reports. prepare()
 * turns the session's signals into member flags that the wait helpers check and linkFailure() puts
 * into words. Each wait spins a local event loop, ended by silence that arriving bytes reset or by
 * a deadline scaled by the replies expected. Commands that make files get a run folder of their
 * own, kept when it may hold the only copy of a setup file.
 */
#include "cli/InstrumentCommands.h"

#include "cli/FetchWatch.h"
#include "cli/Interrupts.h"
#include "cli/LinkTrace.h"
#include "cli/OfflineCommands.h"
#include "cli/RunFolder.h"
#include "core/Core.h"
#include "link/Identity.h"
#include "setupfiles/SetupFileNames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <limits>

namespace rz::cli
{

using link::ReplyHandler;
using setupfiles::StoreListing;

namespace
{

// The silence times handed to the waits by connectInstrument, sort and runScript; bytes received
// restart the count, so a wait ends as silent only after this long with nothing arriving.
constexpr int kConnectSilenceMs = 20000; // beyond the connect time-out (Timer1)
constexpr int kSortSilenceMs = 40000;    // beyond the sort's two watchdog periods
constexpr int kScriptSilenceMs = 30000;  // beyond a step's time-out (Timer2)
// A setup file is exactly this many bytes: put sends other sizes only under --force, and panel
// accepts a fetched work file only of this size.
constexpr int kSetupFileSize = 204;
// The identification's fields end at byte 31.
constexpr int kIdentityBytes = 32;

const QString kSetSuffix = QStringLiteral(".set");

// The name without ".set".
QString baseName(const QString& name)
{
    // Only a trailing ".set" goes, and the match is case-sensitive: "AB.set" gives "AB", while
    // "AB.SET" and "AB" stay as they are.
    return name.endsWith(kSetSuffix) ? name.chopped(kSetSuffix.size()) : name;
}

// Why `given` (a name, or a file whose name is taken) is no name a setup
// file may be sent under: the window's own rule, in words.
QString nameProblem(const QString& given, const QString& name, setupfiles::SetupNameFault fault)
{
    using setupfiles::SetupNameFault;
    // The fault picks the second half of the message; any fault other than Empty and TooLong is
    // worded as a forbidden character.
    QString why;
    if (fault == SetupNameFault::Empty)
        why = QStringLiteral("there is no name");
    else if (fault == SetupNameFault::TooLong)
        why = QStringLiteral("%1 is longer and would be cut").arg(name);
    else
        why = QStringLiteral("%1 holds a blank, a control character, \".\", \"/\" or \"\\\"")
                  .arg(name);
    // The first %1 is what the user gave, so for put the message shows the path while `name` is
    // the setup name taken from it.
    return QStringLiteral("%1: a setup name is 1 to 8 characters (letters, digits, signs); %2")
        .arg(given, why);
}

// A dotted IPv4 address: four numbers of 0-255, nothing else.
bool dottedIPv4(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])"
                       "(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
    return pattern.match(text).hasMatch();
}

QString socketErrorText(QAbstractSocket::SocketError e)
{
    // Only the errors a user can act on get words; any other shows the raw enum value after
    // "socket error".
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("the instrument closed the connection");
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
        return QStringLiteral("network unreachable");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("timed out");
    default:
        return QStringLiteral("socket error %1").arg(int(e));
    }
}

// Whether a local file can be read whole, with the reason when not.
bool readableFile(const QString& path, QString* why)
{
    // A folder is turned away before the open is tried, with a reason of its own.
    const QFileInfo info(path);
    if (info.isDir()) {
        *why = QStringLiteral("is a folder, not a file");
        return false;
    }
    // The file is opened only to prove it can be read; it closes again when f goes out of scope.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read: ") + f.errorString();
        return false;
    }
    return true;
}

// A name from the instrument may become a local file name only as a plain
// name in the folder the user named: no path, no control characters.
bool plainLocalName(const QString& name)
{
    // Names that fail the shared local-name rule are refused, and so is a bare ".set", which would
    // leave nothing before the suffix.
    if (!setupfiles::isSafeLocalName(name) || name == kSetSuffix) return false;
    // C1 control characters (U+0080 to U+009F) are refused as well.
    for (const QChar c : name)
        if (c.unicode() >= 0x80 && c.unicode() < 0xa0) return false;
    return true;
}

// Anything at the path, a link that leads nowhere included.
bool localFileExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link and so reports false for a link whose target is gone; isSymLink()
    // still catches it, so get refuses to replace such a link without --force.
    return info.exists() || info.isSymLink();
}

bool writableFolder(const QString& path)
{
    // Both must hold: a path that exists but is a file, or a folder without write permission, is
    // refused by get and capture alike.
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

} // namespace

InstrumentCommands::InstrumentCommands(const CommandLine& line, Console& console, QObject* parent)
    : QObject(parent), line_(line), console_(console), args_(line.args)
{
    // A time-out of zero or less leaves deadlineMs_ as initialised; the waits multiply it by the
    // number of replies they expect.
    if (line.timeoutMs > 0) deadlineMs_ = line.timeoutMs;
}

InstrumentCommands::~InstrumentCommands()
{
    // The trace goes before the core whose session it was made with.
    trace_.reset();
    core_.reset();
    // The folder is this run's own: everything in it was made here.
    if (!scratch_.isEmpty() && !keepScratch_) QDir(scratch_).removeRecursively();
}

int InstrumentCommands::run()
{
    const QString& c = line_.command;
    if (c == QLatin1String("identify")) return identify();
    if (c == QLatin1String("list")) return list();
    if (c == QLatin1String("recall")) return recall();
    if (c == QLatin1String("save")) return save();
    if (c == QLatin1String("delete")) return remove();
    if (c == QLatin1String("get")) return get();
    if (c == QLatin1String("put")) return put();
    if (c == QLatin1String("rename")) return rename();
    if (c == QLatin1String("sort")) return sort();
    if (c == QLatin1String("capture")) return capture();
    if (c == QLatin1String("run")) return runScript();
    if (c == QLatin1String("panel")) return panel();
    if (c == QLatin1String("put-setup")) return putSetup();
    if (c == QLatin1String("backup")) return backup();
    if (c == QLatin1String("restore")) return restore();
    if (c == QLatin1String("diff")) return diffInstrument();
    // An unknown name is a usage error, so it ends before anything is connected or made.
    return console_.fail(UsageError, QStringLiteral("unknown command %1").arg(c));
}

// ---- preparing and connecting

bool InstrumentCommands::takeAddress(bool required, int* status)
{
    // --address wins over KX_ADDRESS; only the environment value is trimmed.
    address_ = line_.address;
    if (address_.isEmpty()) address_ = qEnvironmentVariable("KX_ADDRESS").trimmed();
    if (address_.isEmpty()) {
        // A command that may run without an address (run) gets true with address_ left empty, and
        // *status is written only when false is returned.
        if (!required) return true;
        *status = console_.fail(UsageError,
                                QStringLiteral("no address: give --address or set KX_ADDRESS"));
        return false;
    }
    // Host names are refused: only a dotted address gets through.
    if (!dottedIPv4(address_)) {
        *status = console_.fail(
            UsageError,
            QStringLiteral("%1 is not a dotted IPv4 address (such as 192.168.0.10)").arg(address_));
        return false;
    }
    return true;
}

int InstrumentCommands::takeStore(int argumentsAfter)
{
    // The internal store is chosen unless the arguments say card.
    node_ = StoreListing::Internal;
    // The first argument is taken as the store only while more than `argumentsAfter` arguments are
    // there, so it can still be a name: recall with the single argument "card" recalls a file
    // named card, while "card X" recalls X from the card.
    if (args_.size() > argumentsAfter &&
        (args_[0] == QLatin1String("internal") || args_[0] == QLatin1String("card"))) {
        node_ = args_[0] == QLatin1String("card") ? StoreListing::Card : StoreListing::Internal;
        args_.removeFirst();
    }
    return node_;
}

QString InstrumentCommands::storeName() const
{
    return node_ == StoreListing::Card ? QStringLiteral("card") : QStringLiteral("internal");
}

bool InstrumentCommands::needsScratch(const QString& command)
{
    // Only these commands get a run folder; for identify, list, recall, save, delete and put
    // scratch_ stays empty, so the destructor and endOnSignal have nothing to remove.
    static const QStringList commands{"get",   "rename",    "sort",   "capture", "run",
                                      "panel", "put-setup", "backup", "restore", "diff"};
    return commands.contains(command);
}

bool InstrumentCommands::prepare()
{
    // The core gets op_, through which the commands set the answers to the window's questions and
    // read the beeps and messages it showed.
    core_ = std::make_unique<core::Core>(op_);
    // Every file the program makes for itself goes into a folder of this
    // run's own inside the scratch area the window uses too: two runs at
    // once, or the window beside one, never share a scratch file, and copies
    // kept after a failure stay where the program keeps its own.
    if (needsScratch(line_.command)) {
        link::ScratchArea& area = core_->session().scratch;
        // An empty path means the run folder could not be made; prepare then fails and the caller
        // reports scratchFailure().
        scratch_ = RunFolder::make(area);
        if (scratch_.isEmpty()) return false;
        area.setFolder(scratch_);
        // Interrupt handling is installed only for commands that have a run folder.
        Interrupts::install();
    }
    link::Session& s = core_->session();
    // --trace adds a LinkTrace on the same session.
    if (line_.trace) trace_ = std::make_unique<LinkTrace>(s, console_);
    // quiet_ measures the time since the last bytes arrived; every wait reads it or restarts it.
    quiet_.start();
    connect(&s, &link::Session::bytesReceived, this, [this](const QByteArray& bytes) {
        // Up to kIdentityBytes are kept until the identity is taken: chunks of 20 and then 20
        // bytes keep 20 and then 12, 32 in all.
        quiet_.restart();
        // The identification as it came, for identify to judge.
        if (!identified_ && identityReply_.size() < kIdentityBytes)
            identityReply_ += bytes.left(kIdentityBytes - identityReply_.size());
    });
    connect(&s, &link::Session::linkLost, this, [this] {
        // A loss caused by closeLink() itself, with closing_ set, is not recorded as a failure.
        if (!closing_) linkLost_ = true;
    });
    connect(&s, &link::Session::connectTimedOut, this, [this] { connectTimedOut_ = true; });
    connect(&s, &link::Session::linkOverran, this,
            [this](link::Overrun what, qint64 bound, const QString&) {
                // The overrun text becomes the whole message linkFailure reports; a non-empty
                // overrun_ also makes every wait return false.
                overrun_ = what == link::Overrun::listingEntries
                               ? QStringLiteral("%1 listed more than %2 entries, more than a store "
                                                "holds; the connection was closed")
                                     .arg(address_)
                                     .arg(bound)
                               : QStringLiteral("no picture began within %2 bytes from %1; the "
                                                "connection was closed")
                                     .arg(address_)
                                     .arg(bound);
            });
    // connectedOnce_ lets linkFailure tell "cannot connect" from "the connection was lost".
    connect(&s.socket(), &QTcpSocket::connected, this, [this] { connectedOnce_ = true; });
    // connecting_ is true from the start of a connection attempt until it connects or an error
    // ends it.
    connect(&s.socket(), &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState st) {
        if (st == QAbstractSocket::ConnectingState) connecting_ = true;
        if (st == QAbstractSocket::ConnectedState) connecting_ = false;
    });
    connect(&s.socket(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // Errors raised while closeLink() tears the socket down are ignored. An error during a
        // connection attempt also sets connectFailed_, which runScript watches for a script's own
        // connection.
        if (closing_) return;
        socketFailed_ = true;
        socketError_ = e;
        if (connecting_) connectFailed_ = true;
        connecting_ = false;
    });
    // Once the identity is in, the bytes listener stops collecting identityReply_.
    connect(&core_->connection(), &link::Connection::identityChanged, this,
            [this] { identified_ = true; });
    // Each completed listing is counted; put measures its progress by how many came since it
    // started.
    connect(&core_->listing(), &StoreListing::listingCompleted, this, [this] { ++listings_; });
    // prepare fails only when the run folder cannot be made.
    return true;
}

int InstrumentCommands::scratchFailure()
{
    // The message names the scratch area's folder, in which the run folder was to be made.
    return console_.fail(LocalFailed, QStringLiteral("cannot make a scratch folder in ") +
                                          core_->session().scratch.folder());
}

int InstrumentCommands::connectInstrument()
{
    // prepare runs here, so every command that connects has the flags and connections above in
    // place before any byte is exchanged.
    if (!prepare()) return scratchFailure();
    link::Connection& c = core_->connection();
    c.setAddress(address_);
    link::Session& s = core_->session();
    // Only a successful connection result finishes the wait; a failed one leaves it to end on the
    // link signals, the silence or the deadline, whose flags then word the failure. Besides that,
    // the session's reply handler must be back at ignoreReply, or the identification counts as
    // failed.
    const bool ok = waitForResult(
                        [&](QObject& scope, const std::function<void()>& finish) {
                            connect(&c, &link::Connection::finished, &scope,
                                    [finish](const link::OperationResult& r) {
                                        if (r.ok()) finish();
                                    });
                            c.ConnectClick();
                        },
                        kConnectSilenceMs) &&
                    s.replyHandler() == ReplyHandler::ignoreReply;
    return ok ? Success : linkFailure(QStringLiteral("identifying the instrument"));
}

bool InstrumentCommands::waitUntil(const std::function<bool()>& done, int silenceMs,
                                   const std::function<void()>& tick, int replies)
{
    // Polls done() every 20 ms in a short event loop, checking between polls for a signal, the
    // failure flags, silence and the deadline, in that order.
    quiet_.restart();
    // Bytes that keep coming keep the silence away, not the deadline.
    QElapsedTimer since;
    since.start();
    // The deadline scales with the replies expected: with deadlineMs_ at 10000 and replies 3 it is
    // 30000 ms; replies below 1 count as 1.
    const qint64 deadline = qint64(deadlineMs_) * qMax(1, replies);
    while (!done()) {
        // endOnSignal tears the run down before anything else is looked at.
        if (Interrupts::pending()) endOnSignal();
        // Any failure flag set by prepare()'s connections ends the wait at once; linkFailure then
        // reads which one it was.
        if (!overrun_.isEmpty() || linkLost_ || socketFailed_ || connectTimedOut_) return false;
        if (quiet_.elapsed() > silenceMs) {
            silent_ = true;
            return false;
        }
        if (since.elapsed() > deadline) {
            // Recorded so linkFailure can say how many seconds were allowed.
            deadlinePassed_ = deadline;
            return false;
        }
        // The short loop lets queued signals and socket data be handled while waiting; tick runs
        // after each round.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        if (tick) tick();
    }
    // done() may have turned true while an overrun was recorded; that still counts as failure.
    return overrun_.isEmpty();
}

bool InstrumentCommands::waitForResult(
    const std::function<void(QObject& scope, const std::function<void()>& finish)>& hook,
    int silenceMs, int replies)
{
    // quiet_ restarts so the silence counts from this call, not from the last bytes of an earlier
    // step.
    quiet_.restart();
    QEventLoop loop;
    bool finished = false;
    // scope is declared after loop and finished, so it is destroyed before them and takes every
    // connection below with it.
    QObject scope;
    // The hook connects its own finish condition with scope as context and starts the operation;
    // if it finishes at once, the loop is never entered.
    hook(scope, [&] {
        finished = true;
        loop.quit();
    });
    link::Session& s = core_->session();
    // Each link failure only quits the loop; the flags set in prepare() say which, and finished
    // stays false.
    connect(&s, &link::Session::linkLost, &scope, [&] { loop.quit(); });
    connect(&s, &link::Session::linkOverran, &scope, [&] { loop.quit(); });
    connect(&s, &link::Session::connectTimedOut, &scope, [&] { loop.quit(); });
    connect(&s.socket(), &QTcpSocket::errorOccurred, &scope, [&] { loop.quit(); });
    const qint64 deadline = qint64(deadlineMs_) * qMax(1, replies);
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    connect(&deadlineTimer, &QTimer::timeout, &scope, [&] {
        deadlinePassed_ = deadline;
        loop.quit();
    });
    // Bytes that keep coming keep the silence away: the timer is armed for
    // the rest of the silence, and again when bytes came meanwhile. It also
    // looks at the interrupts at least every quarter second.
    constexpr int interruptCheckMs = 250;
    QTimer silence;
    silence.setSingleShot(true);
    // Polls instead of waiting out the whole silence: with silenceMs 20000 and no bytes it fires
    // every 250 ms, finds 19750, 19500 and so on left, and ends silent once more than 20000 ms
    // have passed since the last bytes. Bytes arriving restart quiet_ and push the end back.
    connect(&silence, &QTimer::timeout, &scope, [&] {
        if (Interrupts::pending()) endOnSignal();
        const qint64 left = silenceMs - quiet_.elapsed();
        if (left < 0) {
            silent_ = true;
            loop.quit();
            return;
        }
        // left + 1 makes the last shot land just past the silence, where it finds left negative.
        silence.start(int(qMin<qint64>(left + 1, interruptCheckMs)));
    });
    // A finish inside the hook, or a failure flag already set, skips the loop entirely.
    if (!finished && overrun_.isEmpty() && !linkLost_ && !socketFailed_ && !connectTimedOut_) {
        // QTimer takes an int, so the scaled deadline is capped at INT_MAX ms.
        deadlineTimer.start(int(qMin<qint64>(deadline, INT_MAX)));
        silence.start(qMin(silenceMs + 1, interruptCheckMs));
        loop.exec();
    }
    return finished && overrun_.isEmpty();
}

template <typename Op>
std::optional<link::OperationResult>
InstrumentCommands::await(Op* op, void (Op::*finished)(const link::OperationResult&),
                          const std::function<void()>& start, int silenceMs, int replies,
                          const std::function<void()>& progress)
{
    // The operation's finished signal is connected with the loop as context, so the connection
    // ends when this call returns.
    std::optional<link::OperationResult> result;
    QEventLoop loop;
    // The first result is the one this start gave.
    connect(op, finished, &loop, [&](const link::OperationResult& r) {
        // A later finished signal from the same object does not overwrite the first; the loop
        // quits either way.
        if (!result) result = r;
        loop.quit();
    });
    // nullopt covers every failed wait (signal, silence, deadline, link failure, overrun); a
    // result that is not ok is still returned for the caller to judge.
    if (!waitForEnd(
            loop, [&] { return result.has_value(); }, start, silenceMs, replies, progress))
        return std::nullopt;
    return result;
}

bool InstrumentCommands::waitForEnd(QEventLoop& loop, const std::function<bool()>& done,
                                    const std::function<void()>& start, int silenceMs, int replies,
                                    const std::function<void()>& progress)
{
    link::Session& s = core_->session();
    const auto failed = [this] {
        return !overrun_.isEmpty() || linkLost_ || socketFailed_ || connectTimedOut_;
    };
    // Bytes that keep coming keep the silence away, not the deadline.
    QTimer silence;
    silence.setSingleShot(true);
    connect(&silence, &QTimer::timeout, &loop, [&] {
        silent_ = true;
        loop.quit();
    });
    const qint64 deadline = qint64(deadlineMs_) * qMax(1, replies);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, [&] {
        deadlinePassed_ = deadline;
        loop.quit();
    });
    // Every arrival restarts the silence and lets the caller update its progress line.
    connect(&s, &link::Session::bytesReceived, &loop, [&] {
        silence.start(silenceMs);
        if (progress) progress();
    });
    connect(&s, &link::Session::linkLost, &loop, &QEventLoop::quit);
    connect(&s, &link::Session::linkOverran, &loop, &QEventLoop::quit);
    connect(&s, &link::Session::connectTimedOut, &loop, &QEventLoop::quit);
    connect(&s.socket(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // The interrupt wake descriptor, when there is one, wakes the loop at once instead of at the
    // next timer.
    std::unique_ptr<QSocketNotifier> interrupt;
    if (Interrupts::wakeDescriptor() >= 0) {
        interrupt =
            std::make_unique<QSocketNotifier>(Interrupts::wakeDescriptor(), QSocketNotifier::Read);
        connect(interrupt.get(), &QSocketNotifier::activated, &loop, [this] { endOnSignal(); });
    }
    // A signal that came before the wait ends the run before the operation is started.
    if (Interrupts::pending()) endOnSignal();
    silence.start(silenceMs);
    limit.start(static_cast<int>(qMin<qint64>(deadline, std::numeric_limits<int>::max())));
    // All connections are made before start(), so a finish or failure signalled during it is not
    // missed; if done() or a failure is already true afterwards, the loop is not entered.
    start();
    if (progress) progress();
    if (!done() && !failed()) loop.exec();
    if (Interrupts::pending()) endOnSignal();
    return done() && overrun_.isEmpty();
}

int InstrumentCommands::linkFailure(const QString& during)
{
    // The first matching cause wins: overrun, then deadline, connect time-out, a socket error
    // before any connection, a loss or error after one, silence, and last a general failure. A
    // deadline of 30000 ms reads "no complete reply from" the address "within 30 s".
    QString what;
    if (!overrun_.isEmpty())
        what = overrun_;
    else if (deadlinePassed_ > 0)
        what = QStringLiteral("no complete reply from %1 within %2 s")
                   .arg(address_)
                   .arg(double(deadlinePassed_) / 1000.0);
    else if (connectTimedOut_)
        what = QStringLiteral("cannot connect to %1: no answer within %2 s")
                   .arg(address_)
                   .arg(link::Session::connectTimeoutMs / 1000);
    else if (!connectedOnce_ && socketFailed_)
        what =
            QStringLiteral("cannot connect to %1: %2").arg(address_, socketErrorText(socketError_));
    else if (linkLost_ || socketFailed_)
        what = QStringLiteral("the connection to %1 was lost (%2)")
                   .arg(address_, socketErrorText(socketError_));
    else if (silent_)
        what = QStringLiteral("no reply from %1").arg(address_);
    else
        what = QStringLiteral("the link to %1 failed").arg(address_);
    // The link is closed before the failure is reported.
    closeLink();
    return console_.fail(InstrumentFailed, what + QStringLiteral(" while ") + during);
}

void InstrumentCommands::endOnSignal()
{
    // Tears everything down in the same order as the destructor, then lets Interrupts end the run.
    console_.endProgress();
    closeLink();
    // The run folder is kept when holdsOnlyCopies says it has files that exist nowhere else.
    if (!scratch_.isEmpty() && RunFolder::holdsOnlyCopies(scratch_))
        keepScratch(QStringLiteral("interrupted; files not yet written back exist only as copies"));
    trace_.reset();
    core_.reset();
    if (!scratch_.isEmpty() && !keepScratch_) QDir(scratch_).removeRecursively();
    // Cleared so the destructor does not try the folder a second time.
    scratch_.clear();
    Interrupts::endIfPending();
}

void InstrumentCommands::closeLink()
{
    // After endOnSignal has dropped the core there is nothing to close.
    if (!core_) return;
    // A command goes out whole: the rest of a sequence still waiting for
    // its pause is sent first.
    link::Session& session = core_->session();
    if (session.sequenceWaiting()) {
        constexpr int sequenceEndMs = 2000; // beyond the longest pause of one command
        QEventLoop loop;
        // sequenceEnded may come while more is still waiting; only an empty sequence ends the
        // wait, and the timer caps it at sequenceEndMs.
        QObject::connect(&session, &link::Session::sequenceEnded, &loop, [&] {
            if (!session.sequenceWaiting()) loop.quit();
        });
        QTimer::singleShot(sequenceEndMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // From here on, link losses and socket errors are this close's own and are not recorded.
    closing_ = true;
    QTcpSocket& socket = session.socket();
    if (socket.state() == QAbstractSocket::ConnectedState) {
        // Whatever was sent reaches the instrument before the connection ends.
        socket.disconnectFromHost();
        // Waits up to 2 s only when the disconnect did not complete at once.
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(2000);
    }
    // abort() ends the socket in any state, including one that never connected or did not finish
    // disconnecting.
    socket.abort();
}

bool InstrumentCommands::scratchHoldsSetupFiles() const
{
    // Any *.set file in the run folder or below it is enough for true.
    QDirIterator it(scratch_, {QStringLiteral("*.set")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

void InstrumentCommands::keepScratch(const QString& why)
{
    // keepScratch_ stops the destructor and endOnSignal from removing the folder; the warning says
    // where the files are.
    keepScratch_ = true;
    console_.warn(why + QStringLiteral(": they are in ") + scratch_);
}

int InstrumentCommands::listStore(int node)
{
    StoreListing& l = core_->listing();
    // The tree: a click on the store, or the refresh button on the one selected.
    const auto result = await(&l, &StoreListing::finished, [&] {
        // When the store is already the selected node the refresh button lists it again; otherwise
        // selecting it does.
        if (l.selectedNode() == node)
            l.UpdataButClick();
        else
            l.selectNode(node);
    });
    // A failed wait and a result that is not ok both go through linkFailure, which closes the
    // link.
    return result && result->ok() ? Success
                                  : linkFailure(QStringLiteral("listing the ") + storeName() +
                                                QStringLiteral(" store"));
}

int InstrumentCommands::findEntry(const QString& name) const
{
    // baseName comes first, so "AB" and "AB.set" both look for "AB.set".
    const QString wanted = baseName(name) + kSetSuffix;
    const QStringList entries = core_->listing().entries();
    // Returns the row of the first entry that matches, as listed or with its leading blanks
    // dropped: a listed "      AB.set" matches AB. The comparison is case-sensitive; -1 means no
    // match.
    for (int i = 0; i < entries.size(); ++i) {
        QString e = entries[i];
        if (e == wanted) return i;
        // Short names are listed right-aligned in their 8 places.
        while (e.startsWith(QLatin1Char(' ')))
            e.remove(0, 1);
        if (e == wanted) return i;
    }
    return -1;
}

// ---- the commands

int InstrumentCommands::identify()
{
    int status = Success;
    if (!args_.isEmpty())
        return console_.fail(UsageError, QStringLiteral("identify takes no arguments"));
    if (!takeAddress(true, &status)) return status;
    // Success is the one status that reads as false, so any other result of connectInstrument
    // returns here.
    if ((status = connectInstrument())) return status;
    // The link is closed before judging: the reply and the connection's fields are already in.
    closeLink();
    // The rule the search applies: whatever else answers on the port is no
    // instrument.
    if (!link::Identity::looksLikeIdentification(identityReply_))
        return console_.fail(InstrumentFailed,
                             QStringLiteral("%1 answers on port %2, but not with an "
                                            "identification: not identified")
                                 .arg(address_)
                                 .arg(link::Session::port));
    const link::Connection& c = core_->connection();
    console_.out(QStringLiteral("model: ") + c.model().trimmed());
    console_.out(QStringLiteral("serial: ") + c.serialNo().trimmed());
    console_.out(QStringLiteral("firmware: ") + c.version().trimmed());
    return Success;
}

int InstrumentCommands::list()
{
    int status = Success;
    // With takeStore(0) a first argument of internal or card is the store; anything left over is
    // an error.
    takeStore(0);
    if (!args_.isEmpty())
        return console_.fail(UsageError, QStringLiteral("list takes only internal or card"));
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    // The entries print as listed, the leading blanks of short names included.
    for (const QString& entry : core_->listing().entries())
        console_.out(entry);
    closeLink();
    return Success;
}

int InstrumentCommands::recall()
{
    int status = Success;
    // takeStore(1) keeps a lone argument as NAME even when it reads card or internal.
    takeStore(1);
    if (args_.size() != 1)
        return console_.fail(UsageError, QStringLiteral("recall wants [internal|card] NAME"));
    const QString name = args_[0];
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    StoreListing& l = core_->listing();
    // The older command set offers no recall from the card.
    if (!l.recallEnabled()) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) recalls from "
                                            "the internal store only"));
    }
    // The file is looked up in the listing just fetched, and its row selected before the recall is
    // clicked.
    const int row = findEntry(name);
    if (row < 0) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("%1: no such file in the %2 store")
                                                   .arg(baseName(name) + kSetSuffix, storeName()));
    }
    l.setSelectedRow(row);
    setupfiles::SetupFileOps& ops = core_->setupOps();
    const auto result =
        await(&ops, &setupfiles::SetupFileOps::finished, [&] { ops.Set_RecallClick(); });
    // A refusal is told apart from a failing link: only the latter goes through linkFailure's
    // wording.
    if (result && result->outcome == link::OperationResult::Outcome::Refused) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("the recall was refused"));
    }
    if (!result || !result->ok()) return linkFailure(QStringLiteral("recalling ") + baseName(name));
    closeLink();
    return Success;
}

int InstrumentCommands::save()
{
    int status = Success;
    takeStore(1);
    if (args_.size() != 1)
        return console_.fail(UsageError, QStringLiteral("save wants [internal|card] NAME"));
    // The name is taken as it would be typed into the window and checked before anything is
    // connected.
    const QString base = setupfiles::typedSetupName(args_[0]);
    const setupfiles::SetupNameFault fault = setupfiles::setupNameFault(base);
    if (fault != setupfiles::SetupNameFault::None)
        return console_.fail(UsageError, nameProblem(args_[0], base, fault));
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    StoreListing& l = core_->listing();
    const bool older = core_->session().flags.oldFirmware;
    if (!l.saveEnabled()) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) saves in the "
                                            "internal store only"));
    }
    // The older command set's stricter rule, asked for by setupNameFault's second argument, can be
    // checked only once the flag is known from the connected instrument.
    if (older && setupfiles::setupNameFault(base, true) != setupfiles::SetupNameFault::None) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) saves only "
                                            "under S and 7 digits, such as S0000012"));
    }
    // Over the listed file only when asked for, or as a new one typed into
    // the Save-New dialog.
    const int row = findEntry(base);
    // Without --force a listed name stops here, before any exchange.
    if (row >= 0 && !line_.force) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("%1 already exists in the %2 store; --force "
                                            "replaces it")
                                 .arg(base + kSetSuffix, storeName()));
    }
    setupfiles::SetupFileOps& ops = core_->setupOps();
    const auto result = await(&ops, &setupfiles::SetupFileOps::finished, [&] {
        // A listed name is selected and overwritten; a new one is given to the dialog by setting
        // op_'s answer before the click. The older set gets the name without its first character,
        // so S0000012 is answered as 0000012.
        if (row >= 0) {
            l.setSelectedRow(row);
            ops.OverWriteClick();
        } else {
            op_.setupNameAnswer = older ? base.mid(1) : base;
            ops.NewClick();
        }
    });
    // Any beep or any shown message during the save counts as a refusal, as does a Refused
    // outcome.
    if (op_.beeps > 0 || !op_.shown.isEmpty() ||
        (result && result->outcome == link::OperationResult::Outcome::Refused)) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("the save was refused"));
    }
    if (!result || !result->ok()) return linkFailure(QStringLiteral("saving ") + base);
    closeLink();
    // The listing as it stands after the exchange must show the name; otherwise the save is
    // reported as failed although the exchange ended well.
    if (findEntry(base) < 0)
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1 is not listed after the save").arg(base + kSetSuffix));
    return Success;
}

int InstrumentCommands::remove()
{
    int status = Success;
    takeStore(1);
    if (args_.size() != 1)
        return console_.fail(UsageError, QStringLiteral("delete wants [internal|card] NAME"));
    // The name carries ".set" here, so the messages and findEntry use the full name.
    const QString name = baseName(args_[0]) + kSetSuffix;
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    // Deleting is checked for only after listing, when the instrument's command set is known.
    if (core_->session().flags.oldFirmware) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) cannot delete"));
    }
    const int row = findEntry(name);
    if (row < 0) {
        closeLink();
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1: no such file in the %2 store").arg(name, storeName()));
    }
    // The confirmation that follows the click acts on the selected row.
    core_->listing().setSelectedRow(row);
    // The command line asked for this deletion: a confirmation is answered Yes.
    op_.yesNoAnswer = true;
    setupfiles::SetupFileOps& ops = core_->setupOps();
    const auto result =
        await(&ops, &setupfiles::SetupFileOps::finished, [&] { ops.Delete1Click(); });
    if (result && result->outcome == link::OperationResult::Outcome::Refused) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("the delete was refused"));
    }
    if (!result || !result->ok()) return linkFailure(QStringLiteral("deleting ") + name);
    closeLink();
    // A name still listed after a successful exchange is reported as a failure.
    if (findEntry(name) >= 0)
        return console_.fail(InstrumentFailed,
                             QStringLiteral("%1 is still listed after the delete").arg(name));
    return Success;
}

int InstrumentCommands::get()
{
    int status = Success;
    takeStore(1);
    if (args_.size() < 1 || args_.size() > 2)
        return console_.fail(UsageError, QStringLiteral("get wants [internal|card] NAME [FILE|-]"));
    const QString base = baseName(args_[0]);
    // A second argument of "-" sends the file to standard output, and then no local target is
    // checked.
    const bool toStdout = args_.size() == 2 && args_[1] == QLatin1String("-");
    // Without FILE (or with a folder) the instrument's name becomes the
    // local one, and then only as a plain name in that folder: a listed
    // "../x" or "/etc/x" must not lead the copy elsewhere.
    const QString local = setupfiles::pcFileName(base + kSetSuffix);
    // Without FILE the target is the local form of the instrument's name, in the current folder.
    QString target = args_.size() == 2 ? args_[1] : local;
    if (!toStdout) {
        // A folder as FILE also takes the name from the instrument: `get X out`, with out a
        // folder, writes into out under the name pcFileName gives, and only if that name passes
        // plainLocalName.
        const bool fromName = args_.size() == 1 || QFileInfo(target).isDir();
        if (fromName && !plainLocalName(local))
            return console_.fail(UsageError,
                                 QStringLiteral("%1 is no plain file name for a local copy; give "
                                                "FILE to say where it goes")
                                     .arg(base + kSetSuffix));
        if (QFileInfo(target).isDir()) target = QDir(target).filePath(local);
        // The folder that would hold the target must exist and be writable.
        if (!writableFolder(QFileInfo(target).absolutePath()))
            return console_.fail(LocalFailed, QStringLiteral("%1: cannot write there").arg(target));
        // Anything already at the target, a dangling link included, stops the fetch unless
        // --force.
        if (!line_.force && localFileExists(target))
            return console_.fail(
                LocalFailed, QStringLiteral("%1 already exists; --force replaces it").arg(target));
    }
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    if (!core_->listing().downloadEnabled()) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) cannot send a "
                                            "setup file to the PC"));
    }
    const int row = findEntry(base);
    if (row < 0) {
        closeLink();
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1: no such file in the %2 store").arg(base + kSetSuffix, storeName()));
    }
    // The download goes straight to its target, which it replaces only
    // once the file is whole; standard output gets a copy in the scratch
    // folder.
    const QString copy = QDir(scratch_).filePath(QStringLiteral("get.set"));
    // Standard output goes through get.set in the run folder, which needsScratch gives every get.
    const QString destination = toStdout ? copy : target;
    // The entry as listed, leading blanks included, is what the download asks for.
    const QString entry = core_->listing().entries().value(row);
    setupfiles::Transfer& transfer = core_->transfer();
    // The watch is made before the download starts, so it sees the start of the reply.
    const FetchWatch watch(core_->session(), transfer);
    const auto result = await(&transfer, &setupfiles::Transfer::downloadFinished,
                              [&] { transfer.download(entry, destination); });
    using Outcome = link::OperationResult::Outcome;
    // Link loss and time-out are worded by linkFailure, with progress() adding how far the block
    // had come when it was cut.
    if (!result || result->outcome == Outcome::LinkLost || result->outcome == Outcome::TimedOut)
        return linkFailure(QStringLiteral("fetching ") + base + kSetSuffix + watch.progress());
    // From here the link is closed; the rest is judged from the result and the watch.
    closeLink();
    if (result->outcome == Outcome::Refused) {
        // A local file that cannot be written is a local failure, not the instrument's.
        if (result->refusal == link::Refusal::LocalFile)
            return console_.fail(LocalFailed,
                                 QStringLiteral("%1: cannot write there").arg(destination));
        return console_.fail(InstrumentFailed, QStringLiteral("the download was refused"));
    }
    // cause(-1) explains a fetch that gave no whole file; when it has nothing to say, the result's
    // own detail is shown. A block that arrived whole makes the failure a local one.
    if (!result->ok()) {
        const QString why = watch.cause(-1);
        return console_.fail(
            watch.arrivedWhole() ? LocalFailed : InstrumentFailed,
            QStringLiteral("%1: %2").arg(base + kSetSuffix, why.isEmpty() ? result->detail : why));
    }
    // The whole copy is read back and written out in one piece.
    if (toStdout) {
        QFile in(copy);
        if (!in.open(QIODevice::ReadOnly))
            return console_.fail(LocalFailed,
                                 QStringLiteral("%1: cannot read: %2").arg(copy, in.errorString()));
        console_.out(in.readAll());
    }
    return Success;
}

int InstrumentCommands::put()
{
    int status = Success;
    takeStore(1);
    if (args_.isEmpty())
        return console_.fail(UsageError,
                             QStringLiteral("put wants [internal|card] [--force] FILE..."));
    const bool force = line_.force;
    QStringList names;
    // Every file is checked before connecting, so a bad one stops the run with nothing sent.
    for (const QString& path : std::as_const(args_)) {
        QString why;
        if (!readableFile(path, &why))
            return console_.fail(UsageError, QStringLiteral("%1: %2").arg(path, why));
        // The same rule as the window's drop: the name is the file name up
        // to its first ".", and it goes only whole.
        const QString name = setupfiles::fileSetupName(path);
        const setupfiles::SetupNameFault fault = setupfiles::setupNameFault(name);
        if (fault != setupfiles::SetupNameFault::None)
            return console_.fail(UsageError, nameProblem(path, name, fault));
        // Duplicates are caught by setup name, not by path: a/X.set and b/X.bin both give X.
        if (names.contains(name) && !force)
            return console_.fail(UsageError,
                                 QStringLiteral("%1: a file named %2 is already among the files "
                                                "to put; --force sends both, the last one stays")
                                     .arg(path, name + kSetSuffix));
        // names holds one entry per path, in argument order, so names[i] belongs to args_[i] in
        // the final check.
        names << name;
        const qint64 size = QFileInfo(path).size();
        // Exactly kSetupFileSize bytes passes; any other size needs --force and gets a warning:
        // 200 bytes are filled up with zeros, 300 are cut to the first 204.
        if (size == kSetupFileSize) continue;
        if (!force)
            return console_.fail(UsageError,
                                 QStringLiteral("%1: %2 bytes, not a setup file (%3 bytes); "
                                                "--force sends it anyway")
                                     .arg(path)
                                     .arg(size)
                                     .arg(kSetupFileSize));
        if (size < kSetupFileSize)
            console_.warn(QStringLiteral("%1: %2 bytes; zeros fill it up to %3")
                              .arg(path)
                              .arg(size)
                              .arg(kSetupFileSize));
        else
            console_.warn(QStringLiteral("%1: %2 bytes; only the first %3 are sent")
                              .arg(path)
                              .arg(size)
                              .arg(kSetupFileSize));
    }
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    // Nothing listed is replaced unless asked for; then nothing at all goes.
    if (!force) {
        for (const QString& name : std::as_const(names)) {
            if (findEntry(name) < 0) continue;
            closeLink();
            return console_.fail(InstrumentFailed,
                                 QStringLiteral("%1 already exists in the %2 store; --force "
                                                "replaces it")
                                     .arg(name + kSetSuffix, storeName()));
        }
    }
    // The window's questions (replace, not a setup file's size): --force is
    // the Yes.
    op_.yesNoAnswer = force;
    // Each file sent ends with a listing, so the listings counted since `before` give the files
    // done.
    const int before = listings_;
    const int count = static_cast<int>(args_.size());
    const auto done = [&] { return listings_ - before; };
    // A refusal is any beep, any message shown beyond the questions asked, or any question at all
    // when --force was not given to answer it yes.
    const auto refused = [&] {
        return op_.beeps > 0 || op_.shown.size() > op_.questions || (!force && op_.questions > 0);
    };
    // The files go as files dropped on the list: one exchange, listing
    // included, after the other.
    setupfiles::UploadQueue& queue = core_->transfer().uploadQueue();
    // The deadline scales with the number of files: three files allow three deadline periods.
    const auto result = await(
        &queue, &setupfiles::UploadQueue::finished, [&] { core_->dropFiles(args_); },
        replySilenceMs, count,
        [&] { console_.progress(QStringLiteral("put: %1/%2").arg(done()).arg(count)); });
    console_.endProgress();
    using Outcome = link::OperationResult::Outcome;
    if (!result || result->outcome == Outcome::LinkLost || result->outcome == Outcome::TimedOut)
        return linkFailure(QStringLiteral("sending files"));
    closeLink();
    // The count in the message is what the listings show was taken.
    if (refused() || !result->ok())
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("the instrument took %1 of %2 files").arg(done()).arg(count));
    // Each name must be listed afterwards; the first one missing is reported with the path it came
    // from.
    for (int i = 0; i < names.size(); ++i) {
        if (findEntry(names[i]) < 0)
            return console_.fail(InstrumentFailed,
                                 QStringLiteral("%1 is not listed after sending %2")
                                     .arg(names[i] + kSetSuffix, args_[i]));
    }
    return Success;
}

int InstrumentCommands::rename()
{
    int status = Success;
    // takeStore(2): the store is taken only when three arguments are given.
    takeStore(2);
    if (args_.size() != 2)
        return console_.fail(UsageError, QStringLiteral("rename wants [internal|card] OLD NEW"));
    const QString oldName = baseName(args_[0]) + kSetSuffix;
    // The new name goes through the same typed-name rule as save; the old one is only given its
    // suffix.
    const QString newBase = setupfiles::typedSetupName(args_[1]);
    const setupfiles::SetupNameFault fault = setupfiles::setupNameFault(newBase);
    if (fault != setupfiles::SetupNameFault::None)
        return console_.fail(UsageError, nameProblem(args_[1], newBase, fault));
    const QString newName = newBase + kSetSuffix;
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    if (core_->session().flags.oldFirmware) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) cannot delete, "
                                            "so it cannot rename"));
    }
    const int row = findEntry(oldName);
    if (row < 0) {
        closeLink();
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1: no such file in the %2 store").arg(oldName, storeName()));
    }
    // An existing new name stops the rename; --force does not apply here.
    if (findEntry(newName) >= 0) {
        closeLink();
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1 already exists in the %2 store").arg(newName, storeName()));
    }
    core_->listing().setSelectedRow(row);
    setupfiles::Rename& renaming = core_->transfer().rename();
    using Outcome = link::OperationResult::Outcome;
    std::optional<link::OperationResult> result;
    // keep collects the first result while the file is being fetched, and is disconnected on every
    // way out, since result lives on this stack.
    const auto keep = connect(&renaming, &setupfiles::Rename::finished, this,
                              [&](const link::OperationResult& r) {
                                  if (!result) result = r;
                              });
    bool shown = false;
    {
        // The file arrives while the operator would be typing the new name.
        QEventLoop loop;
        // The loop wakes on each state change or finish so done() is checked: it is done once the
        // state leaves Fetching or a result came in.
        connect(&renaming, &setupfiles::Rename::stateChanged, &loop, &QEventLoop::quit);
        connect(&renaming, &setupfiles::Rename::finished, &loop, &QEventLoop::quit);
        // Rename1Click's return is kept as shown; false is worded as a refusal.
        const bool arrived = waitForEnd(
            loop, [&] { return result || renaming.state() != setupfiles::Rename::State::Fetching; },
            [&] { shown = renaming.Rename1Click(); }, replySilenceMs, 1, {});
        if (!shown || (result && result->outcome == Outcome::Refused)) {
            disconnect(keep);
            closeLink();
            return console_.fail(InstrumentFailed, QStringLiteral("the rename was refused"));
        }
        // A result already in means the operation ended before the new name could be given; that,
        // like a failed wait, goes through linkFailure.
        if (!arrived || result) {
            disconnect(keep);
            return linkFailure(QStringLiteral("fetching ") + oldName);
        }
    }
    disconnect(keep);
    // The second step sends the new name; the first result after it is the rename's.
    result =
        await(&renaming, &setupfiles::Rename::finished, [&] { renaming.renameEntered(newName); });
    // Any message or beep after the name was entered, or a Refused outcome, is a refusal, and the
    // old file stays.
    if (!op_.shown.isEmpty() || op_.beeps > 0 || (result && result->outcome == Outcome::Refused)) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("the rename was refused; %1 is "
                                                              "unchanged on the instrument")
                                                   .arg(oldName));
    }
    // When the link fails mid-rename the fetched copy may be the only one left, so the run folder
    // is kept if it holds any setup file.
    if (!result || result->outcome == Outcome::LinkLost || result->outcome == Outcome::TimedOut) {
        const int st = linkFailure(QStringLiteral("renaming ") + oldName);
        if (scratchHoldsSetupFiles())
            keepScratch(QStringLiteral("the renamed file may exist only as a local copy"));
        return st;
    }
    closeLink();
    // The listing must show the new name and no longer the old one; otherwise the copy is kept as
    // well.
    if (!result->ok() || findEntry(newName) < 0 || findEntry(oldName) >= 0) {
        keepScratch(QStringLiteral("the listing does not show the rename; a copy of the file "
                                   "is kept"));
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1 is not listed as %2 after the rename").arg(oldName, newName));
    }
    return Success;
}

int InstrumentCommands::sort()
{
    int status = Success;
    takeStore(0);
    if (!args_.isEmpty())
        return console_.fail(UsageError, QStringLiteral("sort takes only internal or card"));
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument()) || (status = listStore(node_))) return status;
    if (core_->session().flags.oldFirmware) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) cannot delete, "
                                            "so it cannot sort"));
    }
    const QStringList listed = core_->listing().entries();
    const int count = static_cast<int>(listed.size());
    // An empty store has nothing to sort (the sort itself would wait for
    // its watchdog).
    if (count == 0) {
        closeLink();
        return Success;
    }
    setupfiles::Sorter& sorter = core_->sorter();
    // The deadline counts one reply for the listing and two per file: five files allow 11 deadline
    // periods.
    const auto result = await(
        &sorter, &setupfiles::Sorter::finished, [&] { sorter.SortButClick(); }, kSortSilenceMs,
        // The listing, then every file fetched and written back.
        1 + 2 * count,
        [&] {
            // The progress line follows the sorter's state: first fetching, then writing back.
            if (sorter.state() == setupfiles::Sorter::State::Fetching)
                console_.progress(
                    QStringLiteral("sort: fetched %1/%2").arg(sorter.fetchedCount()).arg(count));
            else if (sorter.state() == setupfiles::Sorter::State::WritingBack)
                console_.progress(QStringLiteral("sort: written back %1/%2")
                                      .arg(sorter.writtenCount())
                                      .arg(count));
        });
    console_.endProgress();
    // Checked before anything is removed, so both failure paths below can keep the copies.
    const bool copiesLeft = scratchHoldsSetupFiles();
    // Only a link loss or a failed wait goes through linkFailure; any other result that is not ok
    // is reported as a sort that did not complete.
    if (!result || result->outcome == link::OperationResult::Outcome::LinkLost) {
        const int st = linkFailure(QStringLiteral("sorting"));
        if (copiesLeft)
            keepScratch(QStringLiteral("files not yet written back exist only as copies"));
        return st;
    }
    closeLink();
    if (!result->ok()) {
        if (copiesLeft)
            keepScratch(QStringLiteral("files not yet written back exist only as copies"));
        return console_.fail(InstrumentFailed, QStringLiteral("the sort did not complete"));
    }
    // Names that cannot become local files stay where they are.
    QStringList skipped = listed;
    for (const QString& name : core_->sorter().names())
        skipped.removeAll(name);
    if (!skipped.isEmpty())
        console_.warn(QStringLiteral("left where they were: ") +
                      skipped.join(QStringLiteral(", ")));
    return Success;
}

int InstrumentCommands::capture()
{
    int status = Success;
    if (!args_.isEmpty())
        return console_.fail(UsageError, QStringLiteral("capture takes no arguments"));
    // Without --output the pictures go into the current folder; the path is cleaned before the
    // write check.
    const QString folder =
        QDir::cleanPath(line_.output.isEmpty() ? QStringLiteral(".") : line_.output);
    if (!writableFolder(folder))
        return console_.fail(LocalFailed,
                             QStringLiteral("%1: not a folder that can be written").arg(folder));
    const bool png = line_.format == QLatin1String("png");
    const int count = line_.count;
    // --with-setup is checked before connecting, since it needs PNG.
    if (line_.withSetup && !png)
        return console_.fail(UsageError,
                             QStringLiteral("--with-setup keeps the setup in PNG pictures; give "
                                            "--format png"));
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument())) return status;
    if (line_.withSetup && core_->session().flags.oldFirmware) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) has no panel "
                                            "exchange for --with-setup"));
    }

    // The capture page: saving, automatic numbering, "連続" for a series.
    capture::CaptureControls& c = core_->captureControls();
    // Automatic series only when more than one picture is asked for; the page number is set to the
    // picture count.
    c.setSaveChecked(true);
    c.setManualNumbering(false);
    c.setAutoChecked(count > 1);
    c.setPageNum(count);
    // The series names and writes the pictures itself, the way the window
    // saves them: each under a number no file had, beside the window's or
    // another run's pictures in the same folder.
    c.setPictureFormat(png ? capture::CaptureControls::PictureFormat::Png
                           : capture::CaptureControls::PictureFormat::Bmp);
    c.setFolder(folder);
    if (!line_.namePattern.isEmpty()) c.setNamePattern(line_.namePattern);
    c.setWithSetup(line_.withSetup);
    // A question inside the setup fetch (the file not found) stops it.
    op_.yesNoAnswer = true;
    // The encoder turns each received BMP into PNG in memory; an empty array is returned when the
    // data cannot be read as BMP or the PNG cannot be written.
    core_->capture().setPngEncoder([](const QByteArray& bitmap) {
        const QImage image = QImage::fromData(bitmap, "BMP");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return QByteArray();
        return bytes;
    });
    QStringList pictures;
    // The connection lives as long as the list it fills.
    QObject scope;
    // Two connections to pictureCompleted: the first adds the path, and the second, connected
    // after it and so called after it, shows the count including that picture.
    connect(&core_->capture(), &capture::CaptureSeries::pictureCompleted, &scope,
            [&](const QString& path) { pictures << path; });
    link::Session& s = core_->session();
    connect(&core_->capture(), &capture::CaptureSeries::pictureCompleted, &scope, [&] {
        console_.progress(QStringLiteral("capture: %1/%2").arg(pictures.size()).arg(count));
    });
    // The deadline scales with the number of pictures, and the session must again be back at
    // ignoreReply.
    bool ok = waitForResult(
                  [&](QObject& scope, const std::function<void()>& finish) {
                      connect(&core_->capture(), &capture::CaptureSeries::finished, &scope,
                              [finish](const link::OperationResult&) { finish(); });
                      core_->capture().CDSPClick();
                  },
                  replySilenceMs, count) &&
              s.replyHandler() == ReplyHandler::ignoreReply;
    console_.endProgress();
    // A series the link cut ends as idle as a finished one.
    if (ok && pictures.size() < count && (linkLost_ || socketFailed_)) ok = false;
    // Paths that arrived are printed even when the series failed, so the user sees what was
    // written.
    for (const QString& p : std::as_const(pictures))
        console_.out(p);
    if (!ok) return linkFailure(QStringLiteral("capturing"));
    closeLink();
    // A short series on a live link is the instrument's failure; with --with-setup and no picture
    // at all, the message adds that the panel settings could not be fetched.
    if (pictures.size() < count)
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("%1 of %2 pictures arrived%3")
                .arg(pictures.size())
                .arg(count)
                .arg(line_.withSetup && pictures.isEmpty()
                         ? QStringLiteral(" (the panel settings could not be fetched)")
                         : QString()));
    return Success;
}

int InstrumentCommands::runScript()
{
    int status = Success;
    if (args_.size() != 1) return console_.fail(UsageError, QStringLiteral("run wants one script"));
    const QString script = args_[0];
    QString why;
    if (!readableFile(script, &why))
        return console_.fail(UsageError, QStringLiteral("%1: %2").arg(script, why));
    // A script may connect by itself; an address given connects before it.
    if (!takeAddress(false, &status)) return status;
    // With an address the link is up and identified before the script starts; without one only
    // prepare() runs, and any connection is left to the script.
    if (!address_.isEmpty()) {
        if ((status = connectInstrument())) return status;
    } else if (!prepare()) {
        return scratchFailure();
    }
    autorun::StepRunner& runner = core_->runner();
    // Each line the runner logs goes to standard output.
    connect(&runner, &autorun::StepRunner::logAppended, this,
            [this](const QString& line) { console_.out(line); });
    // Nobody is there to answer: a question stops the script.
    op_.yesNoAnswer = true;
    // Each message shown is noted as answered yes.
    op_.onShown = [this](const QString& text) {
        console_.note(text + QStringLiteral(" (answered yes)"));
    };
    link::Session& s = core_->session();
    // The script's absolute path is set before the run is started.
    core_->setAutoFileText(QFileInfo(script).absoluteFilePath());
    runner.AutoRunClick();
    // A run ends by itself (at its end, or stopped by a question or its step
    // time-out); the link failing is the script's business.
    linkLost_ = socketFailed_ = connectFailed_ = false;
    QElapsedTimer quiet;
    quiet.start();
    int lastLine = -1;
    // Polls every 20 ms while the session reports steps running.
    while (s.flags.stepsRunning) {
        if (Interrupts::pending()) endOnSignal();
        // A CONNECT line whose connection failed outright: its step would
        // only wait for its time-out, and nothing would say why.
        if (connectFailed_) {
            // The line number is read before the stop, so the message names the line that failed.
            const int at = runner.lineNumber();
            runner.ToolStopClick();
            closeLink();
            return console_.fail(
                InstrumentFailed,
                QStringLiteral("the script stopped at line %1: cannot connect to "
                               "%2: %3")
                    .arg(at)
                    .arg(core_->connection().address(), socketErrorText(socketError_)));
        }
        // quiet counts from the start of the current line and restarts whenever the line number
        // changes.
        if (runner.lineNumber() != lastLine) {
            lastLine = runner.lineNumber();
            quiet.restart();
        }
        // Bytes that keep coming keep a line going only up to its deadline.
        const bool stalled =
            quiet.elapsed() > kScriptSilenceMs && quiet_.elapsed() > kScriptSilenceMs;
        // A line stalls only when both the line and the link have been quiet for more than
        // kScriptSilenceMs; a line that keeps receiving bytes still ends at deadlineMs_, so with a
        // 60000 ms deadline it stops 60 s after the line began even with bytes arriving every
        // second.
        if (stalled || quiet.elapsed() > deadlineMs_) {
            runner.ToolStopClick();
            closeLink();
            return console_.fail(
                InstrumentFailed,
                stalled ? QStringLiteral("the script made no progress at line %1").arg(lastLine)
                        : QStringLiteral("line %1 of the script did not end within %2 s")
                              .arg(lastLine)
                              .arg(double(deadlineMs_) / 1000.0));
        }
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    closeLink();
    // An overrun during the run is reported with the line it happened at.
    if (!overrun_.isEmpty())
        return console_.fail(InstrumentFailed,
                             overrun_ + QStringLiteral(" at line %1").arg(runner.lineNumber()));
    // Any end whose status differs from this exact text is reported as a stop at the runner's
    // current line.
    if (s.status() != QStringLiteral("実行終了"))
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("the script stopped at line %1").arg(runner.lineNumber()));
    return Success;
}

int InstrumentCommands::panel()
{
    int status = Success;
    if (!args_.isEmpty())
        return console_.fail(UsageError, QStringLiteral("panel takes no arguments"));
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument())) return status;
    link::Session& s = core_->session();
    if (s.flags.oldFirmware) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) has no panel "
                                            "exchange"));
    }
    panel::PanelExchange& exchange = core_->panelExchange();
    bool fetched = false;
    QObject scope;
    // showPanelWindow is the sign the settings arrived; without it the fetch counts as empty.
    connect(&exchange, &panel::PanelExchange::showPanelWindow, &scope, [&] { fetched = true; });
    // A question inside the fetch (the file not found) stops it.
    op_.yesNoAnswer = true;
    bool refused = false;
    // The finish hook records a refusal before finishing, so refused is known even when the wait
    // itself succeeded.
    const bool ended = waitForResult([&](QObject& scope, const std::function<void()>& finish) {
        connect(&exchange, &panel::PanelExchange::finished, &scope,
                [&, finish](const link::OperationResult& r) {
                    refused = r.outcome == link::OperationResult::Outcome::Refused;
                    finish();
                });
        exchange.panel1Click();
    });
    if (refused) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("the panel fetch was refused"));
    }
    if (!ended) return linkFailure(QStringLiteral("fetching the panel settings"));
    closeLink();
    // The fetched settings are read from the exchange's work file; a file that cannot be opened
    // gives no bytes.
    QFile work(exchange.panelWorkFile());
    const QByteArray bytes = work.open(QIODevice::ReadOnly) ? work.readAll() : QByteArray();
    work.close();
    // windowClosed comes only after the work file has been read.
    exchange.windowClosed();
    // Only a fetch that showed the panel and left exactly 204 bytes is printed; otherwise the last
    // message shown, if any, is added in brackets.
    if (!fetched || bytes.size() != kSetupFileSize)
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("the instrument did not send its panel settings%1")
                .arg(op_.shown.isEmpty()
                         ? QString()
                         : QStringLiteral(" (") + op_.shown.last() + QLatin1Char(')')));
    // printPanel prints the record, as JSON when --json was given.
    printPanel(bytes, line_.json, console_);
    return Success;
}

int InstrumentCommands::putSetup()
{
    int status = Success;
    if (args_.size() != 1)
        return console_.fail(UsageError, QStringLiteral("put-setup wants one picture"));
    QByteArray record;
    QString error;
    // The record comes from the picture; a picture without one is a usage error before anything is
    // connected.
    if (!pictureSetup(args_[0], &record, &error)) return console_.fail(UsageError, error);
    // The window asks first; here --force is the answer.
    if (!line_.force)
        return console_.fail(UsageError,
                             QStringLiteral("put-setup sets the instrument to the settings %1 "
                                            "keeps (through PANELSET.set in its internal "
                                            "store); --force does it")
                                 .arg(args_[0]));
    if (!takeAddress(true, &status)) return status;
    if ((status = connectInstrument())) return status;
    link::Session& s = core_->session();
    if (s.flags.oldFirmware) {
        closeLink();
        return console_.fail(InstrumentFailed,
                             QStringLiteral("this instrument (older command set) has no panel "
                                            "exchange"));
    }
    panel::PanelExchange& exchange = core_->panelExchange();
    bool sent = false;
    QObject scope;
    connect(&exchange, &panel::PanelExchange::showPanelWindow, &scope, [&] { sent = true; });
    // A question inside the send-back (the file not found) stops it.
    op_.yesNoAnswer = true;
    // A send-back refused at once leaves nothing to wait for.
    if (!exchange.sendRecord(record)) {
        closeLink();
        return console_.fail(InstrumentFailed, QStringLiteral("the send-back was refused"));
    }
    // The send-back runs as steps; the wait polls until the session no longer reports steps
    // running.
    if (!waitUntil([&] { return !s.flags.stepsRunning; }))
        return linkFailure(QStringLiteral("sending the panel settings"));
    closeLink();
    exchange.windowClosed();
    // showPanelWindow after the send is the sign the instrument took the settings; without it the
    // last message shown, if any, is added.
    if (!sent)
        return console_.fail(
            InstrumentFailed,
            QStringLiteral("the instrument did not take the settings%1")
                .arg(op_.shown.isEmpty()
                         ? QString()
                         : QStringLiteral(" (") + op_.shown.last() + QLatin1Char(')')));
    return Success;
}

} // namespace rz::cli
