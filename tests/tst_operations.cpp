// The capture series, the panel exchange and the connect as operations: one
// typed result per start, refusal while another operation owns the link, and
// the link cut under them. Also the socketless receive against the socket's.
#include "RawPeer.h"
#include "SimCore.h"

#include "capture/CaptureSeries.h"
#include "core/Core.h"
#include "link/Connection.h"
#include "panel/PanelExchange.h"

#include <QSignalSpy>
#include <QTest>

using rz::link::OperationKind;
using rz::link::OperationResult;
using rz::link::Refusal;
using Outcome = rz::link::OperationResult::Outcome;

Q_DECLARE_METATYPE(OperationKind)

namespace
{

const QString address = QStringLiteral("127.0.90.1");

// Starts `kind` the way the window does; the spy records its results.
QSignalSpy* start(SimCore& t, OperationKind kind)
{
    QSignalSpy* spy = nullptr;
    switch (kind) {
    case OperationKind::Capture:
        spy = new QSignalSpy(&t.core->capture(), &rz::capture::CaptureSeries::finished);
        t.core->capture().CDSPClick();
        break;
    case OperationKind::Panel:
        spy = new QSignalSpy(&t.core->panelExchange(), &rz::panel::PanelExchange::finished);
        t.core->panelExchange().panel1Click();
        break;
    default:
        spy = new QSignalSpy(&t.core->connection(), &rz::link::Connection::finished);
        t.core->connection().ConnectClick();
        break;
    }
    return spy;
}

OperationResult resultOf(const QSignalSpy& spy, int i = 0)
{
    return spy.at(i).at(0).value<OperationResult>();
}

} // namespace

class OperationsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<OperationResult>(); }
    void refusedWhileOwned_data();
    void refusedWhileOwned();
    void linkCut_data();
    void linkCut();
    void captureJunkReply();
    void socketlessMatchesSocket_data();
    void socketlessMatchesSocket();
};

void OperationsTest::refusedWhileOwned_data()
{
    QTest::addColumn<OperationKind>("kind");
    QTest::newRow("capture") << OperationKind::Capture;
    QTest::newRow("panel exchange") << OperationKind::Panel;
    QTest::newRow("connect") << OperationKind::Connect;
}

// Another operation owns the link (a capture series waiting for its
// bitmap): the new one ends at once, refused, and nothing goes on the wire.
void OperationsTest::refusedWhileOwned()
{
    QFETCH(OperationKind, kind);
    SimCore t(address);
    QVERIFY2(t.started(), qPrintable(QStringLiteral("no simulator at ") + address));
    QVERIFY(t.connectAndIdentify());
    // The bitmap never comes: the series holds the link.
    t.sim->setReplyOverride(":CDSP?", QByteArray(), false);
    t.core->capture().CDSPClick();
    QVERIFY(t.sim->waitForReceived(":CDSP?"));
    QCOMPARE(t.session().owner(), OperationKind::Capture);
    t.sim->clearLog();

    std::unique_ptr<QSignalSpy> spy(start(t, kind));
    QCOMPARE(spy->count(), 1);
    const OperationResult r = resultOf(*spy);
    QCOMPARE(r.outcome, Outcome::Refused);
    QCOMPARE(r.refusal, Refusal::OtherOperation);
    QTest::qWait(50);
    QCOMPARE(t.sim->received(), QByteArray());
    QCOMPARE(spy->count(), 1);
}

void OperationsTest::linkCut_data()
{
    QTest::addColumn<OperationKind>("kind");
    QTest::addColumn<QByteArray>("command"); // the cut comes on it
    QTest::newRow("capture") << OperationKind::Capture << QByteArray(":CDSP?");
    QTest::newRow("panel exchange") << OperationKind::Panel << QByteArray("GET?");
    QTest::newRow("connect") << OperationKind::Connect << QByteArray("*IDN?");
}

// The instrument goes away mid-operation: exactly one LinkLost, and the
// link is free again.
void OperationsTest::linkCut()
{
    QFETCH(OperationKind, kind);
    QFETCH(QByteArray, command);
    SimCore t(address);
    QVERIFY2(t.started(), qPrintable(QStringLiteral("no simulator at ") + address));
    if (kind != OperationKind::Connect) QVERIFY(t.connectAndIdentify());
    t.core->connection().setAddress(address);
    t.sim->cutReplyOn(command);
    std::unique_ptr<QSignalSpy> spy(start(t, kind));
    QVERIFY(waitFor([&] { return spy->count() > 0; }, 10000));
    QTest::qWait(100);
    QCOMPARE(spy->count(), 1);
    QCOMPARE(resultOf(*spy).outcome, Outcome::LinkLost);
    QVERIFY(!t.session().owner());
}

// Junk where a bitmap should be, cut short: the series ends with the detail
// of how far the picture came.
void OperationsTest::captureJunkReply()
{
    SimCore t(address);
    QVERIFY2(t.started(), qPrintable(QStringLiteral("no simulator at ") + address));
    QVERIFY(t.connectAndIdentify());
    QByteArray reply = "junk" + QByteArray("BM6") + QByteArray(1000, 'x');
    t.sim->setReplyOverride(":CDSP?", reply);
    QSignalSpy spy(&t.core->capture(), &rz::capture::CaptureSeries::finished);
    t.core->capture().CDSPClick();
    QVERIFY(waitFor(
        [&] { return t.core->capture().state() == rz::capture::CaptureSeries::State::Receiving; }));
    t.sim->dropConnection();
    QVERIFY(waitFor([&] { return spy.count() > 0; }));
    const OperationResult r = resultOf(spy);
    QCOMPARE(r.outcome, Outcome::LinkLost);
    QCOMPARE(r.got, 1003);
    QCOMPARE(r.expected, rz::capture::CaptureSeries::bitmapSize);
    QVERIFY(r.detail.contains(QStringLiteral("1003 of 385078")));
}

void OperationsTest::socketlessMatchesSocket_data()
{
    QTest::addColumn<int>("cut");
    const QByteArray id = QByteArray("KX-4104").leftJustified(16, ' ') + ",10001,1.30     \n";
    for (int cut = 0; cut <= id.size(); ++cut)
        QTest::addRow("cut at %d", cut) << cut;
}

// The identification split at every offset, fed without a socket: the same
// labels as the socket gives for the same reply.
void OperationsTest::socketlessMatchesSocket()
{
    QFETCH(int, cut);
    const QByteArray id = QByteArray("KX-4104").leftJustified(16, ' ') + ",10001,1.30     \n";
    ScriptedOperator op;
    rz::core::Core core(op);
    auto& s = core.session();
    s.setSocketless(true);
    QSignalSpy spy(&core.connection(), &rz::link::Connection::finished);
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    s.openSocketless();
    QVERIFY(s.flags.connected);
    s.receiveBytes(QByteArrayView(id).first(cut));
    s.receiveBytes(QByteArrayView(id).sliced(cut));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(resultOf(spy).outcome, Outcome::Done);

    // The same bytes, cut at the same place, over the socket.
    const QString peerAddress = QStringLiteral("127.0.90.2");
    RawPeer peer(peerAddress);
    QVERIFY2(peer.listening(), qPrintable(QStringLiteral("cannot listen at ") + peerAddress));
    ScriptedOperator op2;
    rz::core::Core viaSocket(op2);
    QSignalSpy spy2(&viaSocket.connection(), &rz::link::Connection::finished);
    viaSocket.connection().setAddress(peerAddress);
    viaSocket.connection().ConnectClick();
    QVERIFY(peer.accept());
    QVERIFY(waitFor([&] { return viaSocket.session().flags.connected; }));
    peer.write(id.first(cut));
    if (cut > 0)
        QVERIFY(waitFor([&] { return viaSocket.session().keptCount == cut || spy2.count() > 0; }));
    peer.write(id.sliced(cut));
    QVERIFY(waitFor([&] { return spy2.count() > 0; }));
    QCOMPARE(resultOf(spy2).outcome, Outcome::Done);
    QCOMPARE(core.connection().model(), viaSocket.connection().model());
    QCOMPARE(core.connection().serialNo(), viaSocket.connection().serialNo());
    QCOMPARE(core.connection().version(), viaSocket.connection().version());
    QCOMPARE(s.replyHandler(), viaSocket.session().replyHandler());
    QCOMPARE(s.keptCount, viaSocket.session().keptCount);
}

QTEST_GUILESS_MAIN(OperationsTest)
#include "tst_operations.moc"
