/*
 * Runs a simulator host and a Core against each other on port 5198, using the temporary folder for
 * settings and program files. waitFor polls a condition while keeping the event loop turning, so
 * sockets, timers and signals move on between checks. connectAndIdentify, list and runScript each
 * start one action through the core, then wait for a signal or for the session to go idle. The
 * core is built after the simulator and destroyed before it.
 */
#include "SimCore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so a condition that already holds returns true
    // even with a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // Events are processed for at most 10 ms per round, followed by a 1 ms sleep.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

SimCore::SimCore(const QString& address, kxsim::SimOptions options)
{
    options.address = QHostAddress(address);
    options.port = 5198;
    sim = std::make_unique<kxsim::SimHost>(options);
    started_ = sim->start();
    core = std::make_unique<rz::core::Core>(op);
    core->setProgramFolder(dir.path());
    core->setSettingsPath(dir.path() + QStringLiteral("/rezarudo.INI"));
    // Whatever else listens there is not ours to talk to: the test fails
    // instead, naming the address.
    if (!started_) qCritical("the simulator cannot listen on %s:5198", qPrintable(address));
    // With no simulator, an empty address keeps the core from reaching anything else on that port.
    core->connection().setAddress(started_ ? address : QString());
}

SimCore::~SimCore()
{
    // The core is destroyed while the simulator it talks to still exists.
    core.reset();
    sim.reset();
}

bool SimCore::connectAndIdentify(int timeoutMs)
{
    if (!started_) return false;
    core->connection().ConnectClick();
    return waitFor(
        [&] {
            // Identification is complete once the session is connected, expects no reply and is
            // ready for a step.
            return session().flags.connected &&
                   session().replyHandler() == rz::link::ReplyHandler::ignoreReply &&
                   session().flags.stepReady;
        },
        timeoutMs);
}

bool SimCore::waitIdle(int timeoutMs)
{
    // Also no command still waiting for the rest of its pieces.
    return waitFor(
        [&] {
            return session().replyHandler() == rz::link::ReplyHandler::ignoreReply &&
                   !session().sequenceWaiting();
        },
        timeoutMs);
}

bool SimCore::list(int node, int timeoutMs)
{
    auto& listing = core->listing();
    // The listing's own result, not a guess from the link's state.
    bool ended = false;
    // The connection is removed at the end, before the local flag it writes to goes out of scope.
    const auto c = QObject::connect(&listing, &rz::setupfiles::StoreListing::finished, &listing,
                                    [&] { ended = true; });
    // Selecting the node that is already selected would not list it again, so a refresh is
    // requested instead.
    if (listing.selectedNode() == node)
        listing.UpdataButClick();
    else if (!listing.selectNode(node))
        ended = true; // the tree kept its selection: nothing was asked
    // After finished, the link must also be idle, so later commands do not meet a reply still
    // arriving.
    const bool ok = waitFor([&] { return ended; }, timeoutMs) && waitIdle(timeoutMs);
    QObject::disconnect(c);
    return ok;
}

bool SimCore::runScript(const QByteArray& text, int timeoutMs)
{
    const QString path = folder() + QStringLiteral("script.txt");
    QFile file(path);
    // A short write counts as failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return false;
    file.close();
    core->setAutoFileText(path);
    bool ended = false;
    // Using scope as the context object removes the connection when the function returns.
    QObject scope;
    QObject::connect(&core->runner(), &rz::autorun::StepRunner::finished, &scope,
                     [&] { ended = true; });
    core->runner().AutoRunClick();
    return waitFor([&] { return ended; }, timeoutMs);
}

QStringList SimCore::scratchFiles() const
{
    QStringList files;
    // Hidden files and all subfolders are included.
    QDirIterator it(core->session().scratch.folder(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

QString SimCore::scratchPath(const QString& name) const
{
    // The first match in iteration order wins, and an empty string means no file has that name.
    for (const QString& f : scratchFiles())
        if (QFileInfo(f).fileName() == name) return f;
    return {};
}
