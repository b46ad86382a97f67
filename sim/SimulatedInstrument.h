#pragma once

#include "Chaos.h"
#include "ReplyWriter.h"
#include "SimOptions.h"
#include "SimState.h"
#include "SimTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace kxsim
{

// The simulated KX oscilloscope: answers the instrument's messages on one TCP
// connection at a time (a new connection replaces the old one), keeps two
// setup-file stores and a current panel record, and draws its screen.
//
// listen(), close() and dropConnection() act in the instrument's own thread
// (calls from other threads are forwarded there and wait for it); state() may
// be used from any thread.
class SimulatedInstrument : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxPendingLine = 64 * 1024;

    explicit SimulatedInstrument(const SimOptions& options = {}, QObject* parent = nullptr);
    ~SimulatedInstrument() override;

    bool listen(); // on the options' address and port; false if taken
    void close();  // stop listening and drop the connection
    void dropConnection();

    SimState& state() { return m_state; }
    const SimState& state() const { return m_state; }

signals:
    void commandHandled(const QByteArray& entry); // a command line, or a SET block
    void clientConnected();
    void clientDisconnected();

private:
    struct Block {
        Store store;
        QByteArray base;
        qsizetype size;
    };

    void onNewConnection();
    void onReadyRead();
    void detachSocket();
    bool processPending(); // false when the connection was dropped
    bool handleLine(const QByteArray& line);
    bool handleBlock(const QByteArray& block);
    std::optional<QByteArray> dispatch(const QByteArray& line);
    std::optional<QByteArray> nameAddressed(Store store, const QByteArray& rest);
    // With chaos on: how this reply (or the silence after a command without
    // one) goes out. False when the connection was dropped.
    bool chaosAnswer(const SimOptions& o, const std::optional<QByteArray>& reply);
    bool inOwnThread() const;

    SimState m_state;
    QTcpServer* m_server;
    ReplyWriter* m_writer;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_pending;
    bool m_discardingLine = false;
    std::optional<Block> m_block; // a SET announced a raw block that is still to come
    QElapsedTimer m_clock;
    Chaos m_chaos;
    std::optional<QPair<quint64, int>> m_chaosSetting; // seed and delay the generator has
};

} // namespace kxsim
