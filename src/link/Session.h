#pragma once

#include "link/LinkFlags.h"
#include "link/Operation.h"
#include "link/Operator.h"
#include "link/Progress.h"
#include "link/ScratchArea.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

namespace rz::link
{

// The routine that consumes whatever arrives next on the link.
enum class ReplyHandler {
    ignoreReply,
    onIdentityReply,
    onListReply,
    onDisplayReply,
    onSendFileReply,
    onGetFileReply,
};

// What a reply may not run beyond: past it the instrument is not answering
// what was asked, and nothing more it sends on this connection can be read.
enum class Overrun {
    listingEntries,    // a listing longer than any store holds
    bytesBeforeBitmap, // no bitmap begins after ":CDSP?"
};

// Owner of everything the operations on the link share: the socket, the
// receive buffer, the handler slot, the flags, the two timers and the texts
// of the current transfer. Subsystems register their handler routines here
// and work on this state; nothing here knows what a listing or a bitmap is.
class Session : public QObject
{
    Q_OBJECT
public:
    static constexpr int bufferSize = 4096;
    static constexpr quint16 port = 5198;
    static constexpr int connectTimeoutMs = 15000; // Timer1
    static constexpr int stepTimeoutMs = 10000;    // Timer2

    explicit Session(Operator& op, QObject* parent = nullptr);
    ~Session() override;

    // The operator as the core asks it: while a question or message is
    // open, no receive is dispatched and the link counts as busy, so that
    // neither a reply nor a refused command slips in through the box.
    Operator& op() { return modal_; }
    QTcpSocket& socket() { return socket_; }

    LinkFlags flags;

    // Receive state.
    std::array<char, bufferSize> replyBuffer{};
    int receivedCount = 0;
    int keptCount = 0;
    int blockReceived = 0;
    int expectedLength = 0;
    QFile transferFile;

    // Folder of the program's own files, with a trailing separator: the
    // program's folder, or the user's data folder when the program's cannot
    // be written (core::SideFiles decides). Tests point it at a temporary
    // folder.
    QString programFolder;
    // Where the program's own copies and scratch files live.
    ScratchArea scratch;

    // Timer1: connect time-out, or the sort's watchdog while a sort runs.
    // Timer2: the step time-out of a run.
    QTimer Timer1;
    QTimer Timer2;

    // How far the work under way has come: the window's progress bar.
    Progress progress;

    // The operation that owns the link; none while no operation runs.
    std::optional<OperationKind> owner() const { return owner_; }
    // The one question every starter asks (window, kxctl, scripts, tests):
    // may `kind` start now? Refusal::None when it may. Another operation
    // under way is told before a link that is only busy for a moment.
    Refusal mayStart(OperationKind kind) const;
    // The operation takes the link once mayStart said yes, and gives it back
    // when its result is out. Giving back what another kind holds does
    // nothing.
    void take(OperationKind kind);
    void release(OperationKind kind);

    ReplyHandler replyHandler() const { return replyHandler_; }
    // Installs the handler for the next reply. Bytes kept for an earlier
    // identification belong to no later reply and are dropped.
    void install(ReplyHandler handler);
    void setRoutine(ReplyHandler handler, std::function<void()> routine);
    void setStepRunner(std::function<void()> runner) { stepRunner_ = std::move(runner); }

    // The identification completed before its line feed: the rest of its
    // line, when it comes, belongs to no other reply. A tail longer than
    // this is taken for a reply of its own.
    static constexpr int maxIdentityTail = 64;
    void expectIdentityTail(bool expected) { identityTail_ = expected ? maxIdentityTail : 0; }

    // The bytes of the latest receive as the handlers see them.
    QByteArrayView received() const { return {replyBuffer.data(), receivedCount}; }

    // Sends on the open connection; bytes sent while not connected go nowhere.
    void send(QByteArrayView bytes);
    // Continues a sequence `ms` after what was sent has gone out, from a
    // single-shot timer: meanwhile the link counts as busy and what arrives
    // waits, as during a box. `next` may wait again; the sequence ends when
    // it returns without doing so. A connection that ends drops `next`.
    void after(int ms, std::function<void()> next);
    bool sequenceWaiting() const { return waiting_; }
    // Fuzz targets take the fixed pauses out (0), since there they would only
    // slow every input down; the program and its tests leave it at 1.
    static inline int pauseFactor = 1;
    // Waits for the instrument: the identification reply completes the step.
    void resynchronise();
    // The reply under way went beyond its bound: its operation has ended
    // and the connection is closed, with `status` shown.
    void overran(Overrun what, qint64 bound, const QString& status)
    {
        emit linkOverran(what, bound, status);
    }
    // Closes the transfer file if one is open; removes it when asked to.
    void closeTransferFile(bool remove = false);

    QString status() const { return status_; }
    void setStatus(const QString& text);
    QString connectStatus() const { return connectStatus_; }
    void setConnectStatus(const QString& text);

    // The socket's read notification: one receive, the installed handler,
    // then the next step of a run when its reply completed; repeated for
    // bytes already waiting, up to readsPerEvent receives.
    void ClientSocket1Read();
    static constexpr int readsPerEvent = 32;

    // The link without a socket, for the fuzz targets: the connect succeeds
    // at once, what is sent goes nowhere, and the instrument's bytes are fed
    // in with receiveBytes(); each is read and handled exactly as from the
    // socket, at most one buffer per receive. The program and its tests read
    // from the socket.
    void setSocketless(bool on) { socketless_ = on; }
    bool socketless() const { return socketless_; }
    // The link opens (socketless only); announced by linkOpened.
    void openSocketless();
    void receiveBytes(QByteArrayView bytes);
    // The instrument closes the socketless link; announced by linkClosedByPeer.
    void closeSocketless();
    // Whether the link is open: the socket connected, or the socketless link.
    bool linkOpen() const;
    // Bytes arrived and not yet read by a receive.
    qint64 bytesWaiting() const;
    // Ends the link at once, socket or not.
    void abortLink();

signals:
    void statusChanged(const QString& text);
    void connectStatusChanged(const QString& text);
    // Timer1 expired while no sort runs.
    void connectTimedOut();
    // Timer1 expired while a sort runs.
    void sortWatchdogExpired();
    // The connection failed, was closed by the instrument, or the operator
    // closed it; emitted after the link state says so, so that an operation
    // under way can end cleanly.
    void linkLost();
    // An instrument sent more than a reply may hold; linkLost follows.
    void linkOverran(rz::link::Overrun what, qint64 bound, const QString& status);
    // Another handler took the slot; the operation waiting before has lost
    // its reply.
    void handlerInstalled(rz::link::ReplyHandler handler);
    // Every piece put on the wire and every receive, as they pass (before
    // the receive's handler runs): the hook for a trace of the link.
    void bytesSent(const QByteArray& bytes);
    void bytesReceived(const QByteArray& bytes);
    // A sequence ran its last step, or its connection ended under it.
    void sequenceEnded();
    // An operation took the link or gave it back.
    void ownerChanged();
    // The socketless link opened, or its instrument closed it.
    void linkOpened();
    void linkClosedByPeer();
    // The link is closed, whoever closed it (the socket's disconnected).
    void linkClosed();

private:
    // Every box the core opens goes through this.
    class ModalOperator : public Operator
    {
    public:
        ModalOperator(Session& session, Operator& real) : s_(session), real_(real) {}
        void beep() override { real_.beep(); }
        void message(const QString& text, const QString& caption) override;
        bool askYesNo(const QString& text, const QString& caption,
                      DefaultButton defaultButton = DefaultButton::Yes) override;
        QString chooseSaveFile(const QString& proposedName, const QString& defaultSuffix,
                               const QString& filter) override;
        QString chooseOpenFile(const QString& filter) override;
        QStringList chooseOpenFiles(const QString& filter) override;
        QString askSetupName(const QString& hint, const QString& prefix) override;
        QString chooseFolder(const QString& current) override;

    private:
        template <typename F> auto modal(F&& f);
        Session& s_;
        Operator& real_;
    };

    void receiveOnce();
    qint64 readLink(char* into, qint64 max);
    bool takeWaitingBytes();
    void dispatch();
    void Timer1Timer();
    void scheduleRead();
    void waitElapsed(int serial);
    void dropSequence();
    void handOnAfterWait();
    bool tracing(void (Session::*signal)(const QByteArray&)) const;

    ModalOperator modal_;
    int modalDepth_ = 0;
    std::optional<OperationKind> owner_;
    QTcpSocket socket_;
    ReplyHandler replyHandler_ = ReplyHandler::ignoreReply;
    std::array<std::function<void()>, 6> routines_;
    std::function<void()> stepRunner_;
    QString status_;
    QString connectStatus_ = QStringLiteral("    ");
    void dropIdentityTail();

    int identityTail_ = 0;
    bool socketless_ = false;
    bool socketlessOpen_ = false;
    // Fed bytes not yet read; `fedRead_` of them are.
    QByteArray fed_;
    qsizetype fedRead_ = 0;
    bool inReceive_ = false;
    bool readPosted_ = false;
    bool readPending_ = false;

    // The sequence waiting for its next step.
    QTimer waitTimer_;
    std::function<void()> next_;
    bool waiting_ = false;
    // What linkIdle returns to when the wait ends.
    bool idleAfterWait_ = true;
    // The wait ran out while a box was open; it goes on once the box closes.
    bool elapsedInBox_ = false;
    // Each wait and each dropped sequence gets a number: a late timer or a
    // queued step of another wait does nothing.
    int waitSerial_ = 0;
};

} // namespace rz::link
