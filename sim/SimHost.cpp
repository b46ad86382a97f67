/*
 * Forwards each test-facing call to a SimulatedInstrument that lives on a thread the host owns.
 * The constructor moves the instrument onto that thread and starts it, and the destructor stops
 * it, ends the thread's event loop and waits. start, stop and dropConnection go through the
 * instrument, which runs them on its own thread while the caller blocks; every other call goes to
 * the instrument's mutex-guarded SimState.
 */
#include "SimHost.h"

#include "SimulatedInstrument.h"

namespace kxsim
{

SimHost::SimHost(const SimOptions& options) : m_sim(new SimulatedInstrument(options))
{
    m_thread.setObjectName(QStringLiteral("kxsim"));
    // Its QTcpServer and reply writer are its children, so they move with it and socket events are
    // handled on this thread.
    m_sim->moveToThread(&m_thread);
    // Deletion is posted to the worker thread itself, after its loop has finished, never done from
    // the host's thread.
    QObject::connect(&m_thread, &QThread::finished, m_sim, &QObject::deleteLater);
    m_thread.start();
}

SimHost::~SimHost()
{
    // Must come before quit(): close() waits on a blocking queued call that only the running
    // worker loop can serve.
    stop();
    m_thread.quit();
    // Waiting lets the posted deletion of the instrument finish before m_thread itself is
    // destroyed.
    m_thread.wait();
}

bool SimHost::start()
{
    return m_sim->listen();
}

void SimHost::stop()
{
    m_sim->close();
}

QList<LogEntry> SimHost::log() const
{
    return m_sim->state().log();
}

QByteArray SimHost::received() const
{
    return m_sim->state().received();
}

QList<QByteArray> SimHost::commands() const
{
    return m_sim->state().commands();
}

void SimHost::clearLog()
{
    m_sim->state().clearLog();
}

bool SimHost::waitForReceived(const QByteArray& needle, int timeoutMs) const
{
    return m_sim->state().waitForReceived(needle, timeoutMs);
}

qint64 SimHost::usecBetween(const QByteArray& first, const QByteArray& second) const
{
    return kxsim::usecBetween(m_sim->state().log(), first, second);
}

QStringList SimHost::listing(Store s) const
{
    return m_sim->state().listing(s);
}

QByteArray SimHost::file(Store s, const QByteArray& base) const
{
    return m_sim->state().file(s, base);
}

void SimHost::putFile(Store s, const QByteArray& base, const QByteArray& content)
{
    m_sim->state().putFile(s, base, content);
}

void SimHost::removeFile(Store s, const QByteArray& base)
{
    m_sim->state().removeFile(s, base);
}

void SimHost::clearStore(Store s)
{
    m_sim->state().clearStore(s);
}

QByteArray SimHost::panelRecord() const
{
    return m_sim->state().panelRecord();
}

void SimHost::setPanelRecord(const QByteArray& record)
{
    m_sim->state().setPanelRecord(record);
}

QByteArray SimHost::screenBitmap() const
{
    return m_sim->state().screenBitmap();
}

QByteArray SimHost::identification() const
{
    return m_sim->state().identification();
}

int SimHost::connectionCount() const
{
    return m_sim->state().connectionCount();
}

bool SimHost::isConnected() const
{
    return m_sim->state().isConnected();
}

void SimHost::dropConnection()
{
    // Goes through the instrument, which closes the socket now; dropConnectionOn below only
    // records a rule that fires on a later command.
    m_sim->dropConnection();
}

void SimHost::dropConnectionOn(const QByteArray& needle, int nth)
{
    m_sim->state().dropConnectionOn(needle, nth);
}

void SimHost::cutReplyOn(const QByteArray& needle, int nth)
{
    m_sim->state().cutReplyOn(needle, nth);
}

void SimHost::setReplyOverride(const QByteArray& commandPrefix, const QByteArray& reply, bool once)
{
    m_sim->state().setReplyOverride(commandPrefix, reply, once);
}

void SimHost::clearFaults()
{
    m_sim->state().clearFaults();
}

void SimHost::setOptions(const SimOptions& options)
{
    m_sim->state().setOptions(options);
}

SimOptions SimHost::options() const
{
    return m_sim->state().options();
}

} // namespace kxsim
