#include "SimCore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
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
    core = std::make_unique<rz::app::Core>(op);
    core->setProgramFolder(dir.path());
    core->setSettingsPath(dir.path() + QStringLiteral("/rezarudo.INI"));
    core->connection().setAddress(address);
}

SimCore::~SimCore()
{
    core.reset();
    sim.reset();
}

bool SimCore::connectAndIdentify(int timeoutMs)
{
    core->connection().ConnectClick();
    return waitFor(
        [&] {
            return session().flags.connected &&
                   session().replyHandler() == rz::link::ReplyHandler::ignoreReply &&
                   session().flags.stepReady;
        },
        timeoutMs);
}

bool SimCore::waitIdle(int timeoutMs)
{
    return waitFor([&] { return session().replyHandler() == rz::link::ReplyHandler::ignoreReply; },
                   timeoutMs);
}

bool SimCore::list(int node, int timeoutMs)
{
    auto& listing = core->listing();
    if (listing.selectedNode() == node)
        listing.UpdataButClick();
    else
        listing.selectNode(node);
    return waitIdle(timeoutMs);
}
