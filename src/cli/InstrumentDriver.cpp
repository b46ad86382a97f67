/*
 * Carries out one instrument command: checks the address, builds the core (with this run's own
 * scratch folder when the command needs one), and hooks the session's and socket's signals so that
 * each kind of failure sets a flag. Every exchange goes through waitForEnd, a local event loop
 * ended by completion, a link failure, a silence timer that each received chunk restarts, an
 * overall deadline, or an interrupt signal. linkFailure turns whichever flags were set into one
 * message and exit status, closing the link first. prepare must have run before any wait, since
 * the waits use core_ and its session.
 */
#include "cli/InstrumentDriver.h"

#include "cli/CommandTable.h"
#include "cli/Interrupts.h"
#include "cli/LinkTrace.h"
#include "cli/RunFolder.h"
#include "core/Core.h"
#include "link/Identity.h"
#include "setupfiles/SetupFileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <limits>

namespace rz::cli
{

using link::ReplyHandler;
using setupfiles::StoreListing;

namespace
{

constexpr int kConnectSilenceMs = 20000; // beyond the connect time-out (Timer1)
// The identification's fields end at byte 31.
constexpr int kIdentityBytes = 32;

// A dotted IPv4 address: four numbers of 0-255, nothing else.
bool dottedIPv4(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])"
                       "(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

QString InstrumentDriver::socketErrorText(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("the instrument closed the connection");
    case QAbstractSocket::HostNotFoundError:
    // Both errors give the same words, since either way the host could not be reached.
    case QAbstractSocket::NetworkError:
        return QStringLiteral("network unreachable");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("timed out");
    default:
        // Any other error is shown by its enum value.
        return QStringLiteral("socket error %1").arg(int(e));
    }
}

InstrumentDriver::InstrumentDriver(const CommandLine& line, Console& console, QObject* parent)
    : QObject(parent), line_(line), console_(console), args_(line.args)
{
    // A timeout of zero or less leaves the default deadline in place.
    if (line.timeoutMs > 0) deadlineMs_ = line.timeoutMs;
    // Both timers fire once; rearmWait and each received chunk start them again.
    silence_.setSingleShot(true);
    limit_.setSingleShot(true);
}

InstrumentDriver::~InstrumentDriver()
{
    // The trace, built on the core's session, goes first; both are gone before the folder is
    // removed.
    trace_.reset();
    core_.reset();
    // The folder is this run's own: everything in it was made here.
    if (!scratch_.isEmpty() && !keepScratch_) QDir(scratch_).removeRecursively();
}

int InstrumentDriver::run()
{
    // The command table picks the handler; a name it lacks is a usage error.
    const InstrumentCommand* command = findInstrumentCommand(line_.command);
    if (!command)
        return console_.fail(UsageError, QStringLiteral("unknown command %1").arg(line_.command));
    return command->run(*this);
}

// ---- preparing and connecting

bool InstrumentDriver::takeAddress(bool required, int* status)
{
    // --address wins; the environment value is used only when it is empty, with surrounding space
    // trimmed.
    address_ = line_.address;
    if (address_.isEmpty()) address_ = qEnvironmentVariable("KX_ADDRESS").trimmed();
    if (address_.isEmpty()) {
        // When no address is required, an empty one is accepted and address_ stays empty.
        if (!required) return true;
        *status = console_.fail(UsageError,
                                QStringLiteral("no address: give --address or set KX_ADDRESS"));
        return false;
    }
    if (!dottedIPv4(address_)) {
        *status = console_.fail(
            UsageError,
            QStringLiteral("%1 is not a dotted IPv4 address (such as 192.168.0.10)").arg(address_));
        return false;
    }
    return true;
}

int InstrumentDriver::takeStore(int argumentsAfter)
{
    node_ = StoreListing::Internal;
    // A store word is taken only when more than argumentsAfter arguments remain: with
    // argumentsAfter 1 and args ["card"], "card" stays as the name and the store is internal.
    if (args_.size() > argumentsAfter &&
        (args_[0] == QLatin1String("internal") || args_[0] == QLatin1String("card"))) {
        node_ = args_[0] == QLatin1String("card") ? StoreListing::Card : StoreListing::Internal;
        args_.removeFirst();
    }
    return node_;
}

QString InstrumentDriver::storeName() const
{
    return node_ == StoreListing::Card ? QStringLiteral("card") : QStringLiteral("internal");
}

bool InstrumentDriver::prepare()
{
    // Each call makes a fresh core on op_, replacing any earlier one.
    core_ = std::make_unique<core::Core>(op_);
    // Every file the program makes for itself goes into a folder of this
    // run's own inside the scratch area the window uses too: two runs at
    // once, or the window beside one, never share a scratch file, and copies
    // kept after a failure stay where the program keeps its own.
    const InstrumentCommand* command = findInstrumentCommand(line_.command);
    if (command && command->needsScratch) {
        link::ScratchArea& area = core_->session().scratch;
        // An empty result means no folder could be made; connectInstrument then reports
        // scratchFailure.
        scratch_ = RunFolder::make(area);
        if (scratch_.isEmpty()) return false;
        area.setFolder(scratch_);
        // Signal handling is installed only for commands that get a scratch folder.
        Interrupts::install();
    }
    link::Session& s = core_->session();
    if (line_.trace) trace_ = std::make_unique<LinkTrace>(s, console_);
    // Keeps at most the first 32 bytes, and only until the identity is known.
    connect(&s, &link::Session::bytesReceived, this, [this](const QByteArray& bytes) {
        // The identification as it came, for identify to judge.
        if (!identified_ && identityReply_.size() < kIdentityBytes)
            identityReply_ += bytes.left(kIdentityBytes - identityReply_.size());
    });
    connect(&s, &link::Session::linkLost, this, [this] {
        // closing_ is set by closeLink, so the program's own disconnect is not counted as a lost
        // link.
        if (!closing_) linkLost_ = true;
    });
    connect(&s, &link::Session::connectTimedOut, this, [this] { connectTimedOut_ = true; });
    connect(&s, &link::Session::linkOverran, this,
            [this](link::Overrun what, qint64 bound, const QString&) {
                // The bound that was exceeded goes into the message linkFailure shows first.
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
    connect(&s.socket(), &QTcpSocket::connected, this, [this] { connectedOnce_ = true; });
    // connecting_ tells the error handler whether an error came while a connect was under way.
    connect(&s.socket(), &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState st) {
        if (st == QAbstractSocket::ConnectingState) connecting_ = true;
        if (st == QAbstractSocket::ConnectedState) connecting_ = false;
    });
    connect(&s.socket(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // Errors after closeLink began are the program's own closing and are ignored.
        if (closing_) return;
        socketFailed_ = true;
        socketError_ = e;
        if (connecting_) connectFailed_ = true;
        connecting_ = false;
    });
    connect(&core_->connection(), &link::Connection::identityChanged, this,
            [this] { identified_ = true; });
    // Counts each completed listing.
    connect(&core_->listing(), &StoreListing::listingCompleted, this, [this] { ++listings_; });
    return true;
}

int InstrumentDriver::scratchFailure()
{
    // The folder named is the area's own, since setFolder was never reached.
    return console_.fail(LocalFailed, QStringLiteral("cannot make a scratch folder in ") +
                                          core_->session().scratch.folder());
}

int InstrumentDriver::connectInstrument()
{
    if (!prepare()) return scratchFailure();
    link::Connection& c = core_->connection();
    c.setAddress(address_);
    // ConnectClick is the window's connect button; the longer silence allows for the connect
    // time-out.
    const auto result = await(
        &c, &link::Connection::finished, [&] { c.ConnectClick(); },
        Wait().silence(kConnectSilenceMs));
    // Success also needs the reply handler back at ignoreReply, so no reply is still awaited.
    const bool ok =
        result && result->ok() && core_->session().replyHandler() == ReplyHandler::ignoreReply;
    return ok ? Success : linkFailure(QStringLiteral("identifying the instrument"));
}

int InstrumentDriver::connectForPanel()
{
    // Any nonzero status from connecting is passed on unchanged.
    if (const int status = connectInstrument()) return status;
    return refuseOlderCommandSet(QStringLiteral("has no panel exchange"));
}

int InstrumentDriver::refuseOlderCommandSet(const QString& lacks)
{
    // On the older command set the link is closed before the refusal is reported.
    if (!core_->session().flags.oldFirmware) return Success;
    closeLink();
    return console_.fail(InstrumentFailed,
                         QStringLiteral("this instrument (older command set) ") + lacks);
}

int InstrumentDriver::connectAndList()
{
    if (const int status = connectInstrument()) return status;
    return listStore(node_);
}

bool InstrumentDriver::waitForEnd(QEventLoop& loop, const std::function<bool()>& done,
                                  const std::function<void()>& start, const Wait& wait)
{
    link::Session& s = core_->session();
    // Link failures count only when the wait asks for them.
    const auto failed = [this, &wait] {
        return wait.linkEnds &&
               (!overrun_.isEmpty() || linkLost_ || socketFailed_ || connectTimedOut_);
    };
    QObject scope;
    // Bytes that keep coming keep the silence away, not the deadline.
    silenceMs_ = wait.silenceMs;
    // The deadline grows with the replies expected, at least one: 60000 ms and 3 replies gives
    // 180000 ms.
    deadline_ = qint64(deadlineMs_) * qMax(1, wait.replies);
    // These connections belong to scope, so they end with this call; they capture loop and locals
    // by reference.
    connect(&silence_, &QTimer::timeout, &scope, [&] {
        silent_ = true;
        loop.quit();
    });
    connect(&limit_, &QTimer::timeout, &scope, [&] {
        deadlinePassed_ = deadline_;
        loop.quit();
    });
    // Each chunk pushes back only the silence; the deadline keeps running.
    connect(&s, &link::Session::bytesReceived, &scope, [&] {
        silence_.start(silenceMs_);
        if (wait.progress) wait.progress();
    });
    // Any link-ending signal quits the loop at once; the flags set in prepare say why.
    if (wait.linkEnds) {
        connect(&s, &link::Session::linkLost, &loop, &QEventLoop::quit);
        connect(&s, &link::Session::linkOverran, &loop, &QEventLoop::quit);
        connect(&s, &link::Session::connectTimedOut, &loop, &QEventLoop::quit);
        connect(&s.socket(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    }
    std::unique_ptr<QSocketNotifier> interrupt;
    // Watching the wake descriptor lets a signal end the wait while the loop is blocked.
    if (Interrupts::wakeDescriptor() >= 0) {
        interrupt =
            std::make_unique<QSocketNotifier>(Interrupts::wakeDescriptor(), QSocketNotifier::Read);
        connect(interrupt.get(), &QSocketNotifier::activated, &loop, [this] { endOnSignal(); });
    }
    // A signal that came before this wait is handled before anything is sent.
    if (Interrupts::pending()) endOnSignal();
    // Timers are armed before start, so time spent inside start counts.
    rearmWait();
    start();
    if (wait.progress) wait.progress();
    // When start already completed the work or the link already failed, the loop is not entered at
    // all.
    if (!done() && !failed()) loop.exec();
    silence_.stop();
    limit_.stop();
    if (Interrupts::pending()) endOnSignal();
    // An overrun makes the wait fail even when done became true.
    return done() && overrun_.isEmpty();
}

void InstrumentDriver::rearmWait()
{
    silence_.start(silenceMs_);
    // QTimer takes an int, so a long deadline is clamped to the largest int.
    limit_.start(static_cast<int>(qMin<qint64>(deadline_, std::numeric_limits<int>::max())));
}

int InstrumentDriver::linkFailure(const QString& during)
{
    QString what;
    // The first matching cause wins: overrun, deadline, connect time-out, connect error, lost
    // link, silence, then a generic failure.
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
    // The link is closed before the failure is printed.
    closeLink();
    return console_.fail(InstrumentFailed, what + QStringLiteral(" while ") + during);
}

void InstrumentDriver::endOnSignal()
{
    console_.endProgress();
    closeLink();
    // The folder is kept only when it holds the only copies of files not yet written back.
    if (!scratch_.isEmpty() && RunFolder::holdsOnlyCopies(scratch_))
        keepScratch(QStringLiteral("interrupted; files not yet written back exist only as copies"));
    trace_.reset();
    core_.reset();
    // As in the destructor; clearing scratch_ keeps the destructor from doing it again.
    if (!scratch_.isEmpty() && !keepScratch_) QDir(scratch_).removeRecursively();
    scratch_.clear();
    // This comes after all the cleanup above.
    Interrupts::endIfPending();
}

void InstrumentDriver::closeLink()
{
    // Without a core, for instance after endOnSignal, there is nothing to close.
    if (!core_) return;
    // A command goes out whole: the rest of a sequence still waiting for
    // its pause is sent first.
    link::Session& session = core_->session();
    // Waits up to 2000 ms, quitting only once no sequence is still waiting.
    if (session.sequenceWaiting()) {
        constexpr int sequenceEndMs = 2000; // beyond the longest pause of one command
        QEventLoop loop;
        QObject::connect(&session, &link::Session::sequenceEnded, &loop, [&] {
            if (!session.sequenceWaiting()) loop.quit();
        });
        QTimer::singleShot(sequenceEndMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Set only after the sequence has gone out, so a failure while it was sent still counts.
    closing_ = true;
    QTcpSocket& socket = session.socket();
    if (socket.state() == QAbstractSocket::ConnectedState) {
        // Whatever was sent reaches the instrument before the connection ends.
        socket.disconnectFromHost();
        // A graceful close waits up to 2000 ms for the disconnect.
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(2000);
    }
    // The socket is aborted whatever state it was left in.
    socket.abort();
}

bool InstrumentDriver::scratchHoldsSetupFiles() const
{
    // Any *.set file in the folder or its subfolders counts.
    QDirIterator it(scratch_, {QStringLiteral("*.set")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

void InstrumentDriver::keepScratch(const QString& why)
{
    // The destructor and endOnSignal then leave the folder in place.
    keepScratch_ = true;
    console_.warn(why + QStringLiteral(": they are in ") + scratch_);
}

int InstrumentDriver::listStore(int node)
{
    StoreListing& l = core_->listing();
    // The tree: a click on the store, or the refresh button on the one selected.
    const auto result = await(&l, &StoreListing::finished, [&] { l.listStore(node); });
    // The message names the store, as in "listing the card store".
    return result && result->ok() ? Success
                                  : linkFailure(QStringLiteral("listing the ") + storeName() +
                                                QStringLiteral(" store"));
}

int InstrumentDriver::findEntry(const QString& name) const
{
    // Searches the entries of the latest listing; needs the core made by prepare.
    return setupfiles::findEntry(core_->listing().entries(), name);
}

int InstrumentDriver::failAfterConnect(int status, const QString& text)
{
    // The link is closed before the message is printed and the status returned.
    closeLink();
    return console_.fail(status, text);
}

} // namespace rz::cli
