// The link: connection, identification and the receive event, against the
// simulated instrument and a raw peer over loopback.
#include "link/Identity.h"
#include "RawPeer.h"
#include "SimCore.h"

#include <QSignalSpy>
#include <QTest>

using rz::link::ReplyHandler;

class LinkTest : public QObject
{
    Q_OBJECT
private slots:
    void identificationInPiecesIsShownOnce();
    void identificationFieldsEndAtZeroByte();
    void oldFirmware_data();
    void oldFirmware();
    void oldFirmwareStaysAcrossReconnects();
    void reconnectToSameAddressOnlyIdentifies();
    void connectToAnotherAddressDisconnectsFirst();
    void refusedConnection();
    void connectTimeOut_data();
    void connectTimeOut();
    void addressThatIsNoDottedAddressFails();
    void bytesBeyondOneReceiveArriveInSeveral();
    void unreadBytesStayWithinOneBuffer();
    void waitingBytesAreTakenInOneEventInPieces();
    void ignoredBytesNeverReachTheNextHandler();
    void connectAndQuitRefusedWhileBusy();
    void identityOnlyWhileConnected_data();
    void identityOnlyWhileConnected();
};

// 35 bytes: model, serial and version at their positions.
static QByteArray identification(const QByteArray& version)
{
    // The 35 bytes are laid out as follows. The model is padded to 16 bytes, then a comma at 16
    // and the serial "10001" at 17 to 21. A comma at 22 is followed by the version padded to 9
    // bytes, for 32 bytes in all. Padding to 34 and adding the newline gives 35. leftJustified
    // does not truncate, so a version longer than 9 bytes would widen the reply.
    QByteArray id = QByteArray("KX-4104").leftJustified(16, ' ') + ',' + "10001" + ',' +
                    version.leftJustified(9, ' ');
    return id.leftJustified(34, ' ') + '\n';
}

void LinkTest::identificationInPiecesIsShownOnce()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    RawPeer peer(QStringLiteral("127.0.0.2"));
    QVERIFY(peer.listening());
    core.connection().setAddress(QStringLiteral("127.0.0.2"));
    core.connection().ConnectClick();
    QVERIFY(peer.accept());
    auto& s = core.session();
    QVERIFY(waitFor([&] { return s.flags.connected; }));
    // The status text is Japanese, while the connect status stays English.
    QCOMPARE(s.status(), QStringLiteral("接続完了"));
    QCOMPARE(s.connectStatus(), QStringLiteral("Connected"));
    // The first thing sent on a new link is the identification query.
    QVERIFY(waitFor([&] { return peer.readAll() == "*IDN?\n"; }));

    QSignalSpy shown(&core.connection(), &rz::link::Connection::identityChanged);
    const QByteArray id = identification("1.30");
    QCOMPARE(id.size(), 35);
    // The reply arrives in pieces of 10, 10 and 15 bytes.
    peer.write(id.left(10));
    // keptCount is the number of bytes held while the reply is still incomplete.
    QVERIFY(waitFor([&] { return s.keptCount == 10; }));
    peer.write(id.mid(10, 10));
    QVERIFY(waitFor([&] { return s.keptCount == 20; }));
    QCOMPARE(shown.count(), 0);
    // Until the whole reply has arrived, the placeholder "Model" stays.
    QCOMPARE(core.connection().model(), QStringLiteral("Model"));
    peer.write(id.mid(20));
    QVERIFY(shown.wait(3000));
    QCOMPARE(shown.count(), 1);
    // The fields keep their padding blanks, which is why the model is compared with trailing
    // spaces.
    QCOMPARE(core.connection().model(), QStringLiteral("KX-4104         "));
    QCOMPARE(core.connection().serialNo(), QStringLiteral("10001"));
    QCOMPARE(core.connection().version(), QStringLiteral("1.30     "));
    // Once the reply is used, the kept bytes are dropped and later bytes go to ignoreReply.
    QCOMPARE(s.keptCount, 0);
    QCOMPARE(s.replyHandler(), ReplyHandler::ignoreReply);
    QVERIFY(s.flags.stepReady);
    QVERIFY(!s.flags.oldFirmware);
}

void LinkTest::identificationFieldsEndAtZeroByte()
{
    QByteArray reply = identification("1.10");
    // Byte 4 ends the model after "KX-4". Byte 19 lies two bytes into the serial, which starts at
    // 17, so the serial is cut to "10". The version field is untouched.
    reply[4] = '\0';
    reply[19] = '\0';
    const auto id = rz::link::Identity::parse(reply);
    QCOMPARE(id.model, QStringLiteral("KX-4"));
    QCOMPARE(id.serialNo, QStringLiteral("10"));
    QCOMPARE(id.version, QStringLiteral("1.10     "));
}

void LinkTest::oldFirmware_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("old");
    // Trailing blanks around the number are allowed.
    QTest::newRow("1.19") << "1.19     " << true;
    QTest::newRow("0.90") << "0.90" << true;
    // The limit is 1.2: "1.2" and "1.20" are not old.
    QTest::newRow("1.2") << "1.2" << false;
    QTest::newRow("1.20") << "1.20" << false;
    QTest::newRow("2.00") << "2.00" << false;
    QTest::newRow("leading blanks") << "  1.3" << false;
    // Only "1.1999" is read, which is below 1.2.
    QTest::newRow("only first six count") << "1.1999999" << true;
    // A field that does not read as a number counts as old firmware.
    QTest::newRow("not a number") << "V1.30" << true;
    // Hexadecimal is not accepted, so "0x10" reads as no number.
    QTest::newRow("no hex") << "0x10" << true;
    // "12e-1" is 1.2, so an exponent is accepted and the firmware is not old.
    QTest::newRow("exponent") << "12e-1" << false;
}

void LinkTest::oldFirmware()
{
    QFETCH(QString, field);
    QFETCH(bool, old);
    QCOMPARE(rz::link::Identity::isOldFirmware(field), old);
}

void LinkTest::oldFirmwareStaysAcrossReconnects()
{
    kxsim::SimOptions options;
    options.firmware = "1.19";
    SimCore a(QStringLiteral("127.0.0.3"), options);
    QVERIFY(a.started());
    QVERIFY(a.connectAndIdentify());
    // Firmware 1.19 is below 1.2, so the flag is set.
    QVERIFY(a.session().flags.oldFirmware);

    kxsim::SimOptions newer;
    newer.address = QHostAddress(QStringLiteral("127.0.0.4"));
    kxsim::SimHost b(newer);
    QVERIFY(b.start());
    a.core->connection().setAddress(QStringLiteral("127.0.0.4"));
    QVERIFY(a.connectAndIdentify());
    QCOMPARE(a.core->connection().version().trimmed(), QStringLiteral("1.30"));
    // The second simulator answers 1.30, yet the flag set by the first connection stays.
    QVERIFY(a.session().flags.oldFirmware);
}

void LinkTest::reconnectToSameAddressOnlyIdentifies()
{
    SimCore t(QStringLiteral("127.0.0.5"));
    QVERIFY(t.connectAndIdentify());
    t.sim->clearLog();
    QSignalSpy shown(&t.core->connection(), &rz::link::Connection::identityChanged);
    // The status is cleared first, so the check below shows that ConnectClick sets it again at
    // once, before any reply arrives.
    t.session().setStatus(QString());
    t.core->connection().ConnectClick();
    QCOMPARE(t.session().status(), QStringLiteral("接続完了"));
    QVERIFY(shown.wait(3000));
    // Only the identification query goes out on the link that was already open.
    QCOMPARE(t.sim->received(), QByteArray("*IDN?\n"));
    // No new connection is made.
    QCOMPARE(t.sim->connectionCount(), 1);
}

void LinkTest::connectToAnotherAddressDisconnectsFirst()
{
    SimCore t(QStringLiteral("127.0.0.6"));
    kxsim::SimOptions other;
    other.address = QHostAddress(QStringLiteral("127.0.0.7"));
    kxsim::SimHost second(other);
    QVERIFY(second.start());
    QVERIFY(t.connectAndIdentify());

    QStringList statuses;
    QStringList connectStatuses;
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    connect(&t.session(), &rz::link::Session::connectStatusChanged,
            [&](const QString& s) { connectStatuses << s; });
    t.core->connection().setAddress(QStringLiteral("127.0.0.7"));
    QVERIFY(t.connectAndIdentify());
    // The session passes through disconnected, connecting and connected in that order.
    QCOMPARE(statuses.mid(0, 3), (QStringList{"切断", "接続中", "接続完了"}));
    QCOMPARE(connectStatuses.first(), QStringLiteral("Non Connect"));
    QCOMPARE(connectStatuses.last(), QStringLiteral("Connected"));
    QCOMPARE(second.connectionCount(), 1);
    // The first simulator sees its connection closed.
    QVERIFY(waitFor([&] { return !t.sim->isConnected(); }));
}

void LinkTest::refusedConnection()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    core.connection().setAddress(QStringLiteral("127.0.0.8")); // nothing listens here
    core.connection().ConnectClick();
    // "接続中" is set at once; the refusal comes later, from the event loop.
    QCOMPARE(core.session().status(), QStringLiteral("接続中"));
    QVERIFY(waitFor([&] { return core.session().status() == QStringLiteral("接続失敗 Error"); }));
    QVERIFY(!core.session().flags.connected);
    // A failed connection leaves Timer1 stopped.
    QVERIFY(!core.session().Timer1.isActive());
    QCOMPARE(op.asked.size(), 0); // no dialog
}

void LinkTest::connectTimeOut_data()
{
    QTest::addColumn<bool>("afterSort");
    QTest::newRow("no sort") << false;
    // Timer1 is also the sort's watchdog: a sort that kept the link after
    // its connection ended would turn the time-out into "Sorting...." and
    // keep the store tree locked.
    QTest::newRow("after a sort cut by the link") << true;
}

void LinkTest::connectTimeOut()
{
    QFETCH(bool, afterSort);
    SilentListener silent(QStringLiteral("127.0.0.9"));
    QVERIFY(silent.ready());
    SimCore t(QStringLiteral("127.0.89.1"));
    rz::core::Core& core = *t.core;
    if (afterSort) {
        QVERIFY(t.connectAndIdentify());
        QVERIFY(t.list(rz::setupfiles::StoreListing::Internal));
        core.sorter().SortButClick();
        QVERIFY(core.sorter().running());
        // Dropping the link mid-sort has to end the sort and release the session's owner before
        // the timed connection below.
        t.sim->dropConnection();
        QTRY_VERIFY(!core.sorter().running());
        QVERIFY(!core.session().owner());
    }
    // Shortening Timer1 to 300 ms makes the time-out come well within waitFor.
    core.session().Timer1.setInterval(300);
    core.connection().setAddress(QStringLiteral("127.0.0.9"));
    core.connection().ConnectClick();
    QVERIFY(waitFor([&] { return core.session().status() == QStringLiteral("接続失敗 Time Up"); }));
    QVERIFY(!core.session().flags.connected);
    QVERIFY(!core.session().Timer1.isActive());
    // After the time-out, the listing reports that it is changing.
    QVERIFY(core.listing().KXListChanging());
    // The time-out leaves the session without an owner, whether or not a sort ran before.
    QVERIFY(!core.session().owner());
}

void LinkTest::addressThatIsNoDottedAddressFails()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    // "localhost" is a name, not a dotted address, so the connection fails with Error.
    core.connection().setAddress(QStringLiteral("localhost"));
    // The way a script's CONNECT goes; the tool bar refuses such a text
    // beforehand (tst_addressbox).
    core.connection().connectInstrument();
    QVERIFY(waitFor([&] { return core.session().status() == QStringLiteral("接続失敗 Error"); }));
}

void LinkTest::bytesBeyondOneReceiveArriveInSeveral()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    RawPeer peer(QStringLiteral("127.0.0.10"));
    QVERIFY2(peer.listening(), "nothing can listen on 127.0.0.10");
    core.connection().setAddress(QStringLiteral("127.0.0.10"));
    core.connection().ConnectClick();
    QVERIFY(peer.accept());
    auto& s = core.session();
    QVERIFY(waitFor([&] { return s.flags.connected; }));
    peer.write(identification("1.30"));
    QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));

    QList<int> receives;
    QByteArray got;
    s.setRoutine(ReplyHandler::onDisplayReply, [&] {
        receives << s.receivedCount;
        got.append(s.received().data(), s.receivedCount);
    });
    s.install(ReplyHandler::onDisplayReply);
    // Each byte depends on its position, so a piece lost, repeated or reordered shows in the
    // comparison below.
    QByteArray block(10000, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    peer.write(block);
    QVERIFY(waitFor([&] { return got.size() == block.size(); }));
    QCOMPARE(got, block);
    // Each receive holds at most 4096 bytes, so 10000 bytes need at least 3 of them.
    QVERIFY(receives.size() >= 3);
    for (int n : receives)
        QVERIFY(n > 0 && n <= 4096);
    // The link is idle again once the last receive has been handled.
    QVERIFY(s.flags.linkIdle);
}

// However much the instrument sends while the program is busy, the socket
// holds at most one buffer of it; the rest stays in the system until read.
void LinkTest::unreadBytesStayWithinOneBuffer()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    RawPeer peer(QStringLiteral("127.0.0.204"));
    QVERIFY2(peer.listening(), "nothing can listen on 127.0.0.204");
    auto& s = core.session();
    core.connection().setAddress(QStringLiteral("127.0.0.204"));
    // The bound holds on a connection made after an earlier one closed.
    for (int round = 0; round < 2; ++round) {
        core.connection().ConnectClick();
        QVERIFY(peer.accept());
        QVERIFY(waitFor([&] { return s.flags.connected; }));
        peer.write(identification("1.30"));
        QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));
        // Only the first round disconnects, so the second connection stays open for the transfer
        // below.
        if (round == 0) core.connection().QuitClick();
    }

    qint64 mostWaiting = 0;
    QByteArray got;
    s.setRoutine(ReplyHandler::onDisplayReply, [&] {
        // bytesAvailable is measured inside each receive, while the socket holds whatever it has
        // not yet handed over.
        mostWaiting = qMax(mostWaiting, s.socket().bytesAvailable());
        got.append(s.received().data(), s.receivedCount);
    });
    s.install(ReplyHandler::onDisplayReply);
    QByteArray block(385078, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 13);
    peer.write(block);
    // Everything is in the system before the program reads a byte: reads
    // wait while a sequence does.
    s.after(200, [] {});
    QVERIFY(waitFor([&] { return got.size() == block.size(); }, 10000));
    QCOMPARE(got, block);
    // The socket never held more than one buffer, however much the peer had sent.
    QVERIFY2(mostWaiting <= rz::link::Session::bufferSize,
             qPrintable(QStringLiteral("%1 bytes waited in the socket").arg(mostWaiting)));
}

// Bytes already waiting are taken in the event that finds them, each read
// of at most one buffer handled as a receive of its own; a reply longer
// than one event's share still lets the event loop turn in between.
void LinkTest::waitingBytesAreTakenInOneEventInPieces()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    RawPeer peer(QStringLiteral("127.0.3.1"));
    QVERIFY2(peer.listening(), "nothing can listen on 127.0.3.1");
    auto& s = core.session();
    core.connection().setAddress(QStringLiteral("127.0.3.1"));
    core.connection().ConnectClick();
    QVERIFY(peer.accept());
    QVERIFY(waitFor([&] { return s.flags.connected; }));
    peer.write(identification("1.30"));
    QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));

    // Receives since the socket last announced data: the socket announces
    // again only once its bounded buffer has been read empty.
    int sinceNotice = 0;
    int most = 0;
    int notices = 0;
    // Each announcement from the socket restarts the count of receives that follow it.
    QObject::connect(&s.socket(), &QTcpSocket::readyRead, [&] {
        sinceNotice = 0;
        ++notices;
    });
    QByteArray got;
    s.setRoutine(ReplyHandler::onDisplayReply, [&] {
        QVERIFY(s.receivedCount > 0 && s.receivedCount <= rz::link::Session::bufferSize);
        most = qMax(most, ++sinceNotice);
        got.append(s.received().data(), s.receivedCount);
    });
    s.install(ReplyHandler::onDisplayReply);
    QByteArray block(385078, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 11);
    peer.write(block);
    // The empty step makes reads wait 200 ms, so the whole block is already waiting when reading
    // starts.
    s.after(200, [] {});
    QVERIFY(waitFor([&] { return got.size() == block.size(); }, 10000));
    QCOMPARE(got, block);
    // A queued receive event may follow the announced one before the
    // socket announces again.
    QVERIFY2(most > 2, "every receive came in an event of its own");
    QVERIFY2(most <= 2 * rz::link::Session::readsPerEvent,
             qPrintable(QStringLiteral("%1 receives in one event").arg(most)));
    // More than one announcement shows the socket announced again after its buffer was read empty.
    QVERIFY(notices > 1);
}

void LinkTest::ignoredBytesNeverReachTheNextHandler()
{
    ScriptedOperator op;
    rz::core::Core core(op);
    RawPeer peer(QStringLiteral("127.0.0.11"));
    QVERIFY2(peer.listening(), "nothing can listen on 127.0.0.11");
    core.connection().setAddress(QStringLiteral("127.0.0.11"));
    core.connection().ConnectClick();
    QVERIFY(peer.accept());
    auto& s = core.session();
    QVERIFY(waitFor([&] { return s.flags.connected; }));
    // The stray bytes arrive right behind the reply, in the same write.
    peer.write(identification("1.30") + "stray bytes after the reply");
    QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));
    // They are consumed while ignoreReply is installed, so nothing waits in the socket afterwards.
    QVERIFY(waitFor([&] { return s.socket().bytesAvailable() == 0; }));

    QByteArray got;
    // The routine is set but not yet installed, so the next bytes still go to ignoreReply.
    s.setRoutine(ReplyHandler::onDisplayReply,
                 [&] { got.append(s.received().data(), s.receivedCount); });
    peer.write("late and unasked");
    // The pause lets the unasked bytes arrive and be discarded before the handler changes.
    QTest::qWait(100);
    QVERIFY(waitFor([&] { return s.socket().bytesAvailable() == 0; }));
    // The handler is installed only after the socket is empty, so only "wanted" can reach it.
    s.install(ReplyHandler::onDisplayReply);
    peer.write("wanted");
    QVERIFY(waitFor([&] { return !got.isEmpty(); }));
    QCOMPARE(got, QByteArray("wanted"));
}

void LinkTest::connectAndQuitRefusedWhileBusy()
{
    SimCore t(QStringLiteral("127.0.0.12"));
    QVERIFY(t.connectAndIdentify());
    auto& s = t.session();
    // With the link not idle, QuitClick is refused and the link stays connected.
    s.flags.linkIdle = false; // as inside a receive event
    t.core->connection().QuitClick();
    QVERIFY(s.flags.connected);
    t.sim->clearLog();
    // This connect, and the one made while steps run, are both refused; the empty log below shows
    // that neither sent anything.
    t.core->connection().ConnectClick();
    s.flags.linkIdle = true;
    s.flags.stepsRunning = true; // as during a run
    t.core->connection().ConnectClick();
    s.flags.stepsRunning = false;
    QTest::qWait(50);
    QCOMPARE(t.sim->received(), QByteArray());
    // With both flags cleared, QuitClick disconnects.
    t.core->connection().QuitClick();
    QVERIFY(!s.flags.connected);
    QCOMPARE(s.status(), QStringLiteral("切断"));
    QCOMPARE(s.connectStatus(), QStringLiteral("Non Connect"));
}

void LinkTest::identityOnlyWhileConnected_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("link lost") << "lost";
    QTest::newRow("disconnect") << "quit";
    QTest::newRow("another address refuses") << "refused";
    QTest::newRow("another address times out") << "time-out";
    QTest::newRow("identification cut short") << "cut";
}

void LinkTest::identityOnlyWhileConnected()
{
    QFETCH(QString, how);
    SimCore t(QStringLiteral("127.0.0.162"));
    QVERIFY(t.started());
    QVERIFY(t.connectAndIdentify());
    // The expected fields are parsed from the simulator's own reply, which makes the comparisons
    // below independent of its firmware setting.
    const rz::link::Identity id = rz::link::Identity::parse(t.sim->identification());
    auto& connection = t.core->connection();
    QCOMPARE(connection.model(), id.model);

    QSignalSpy shown(&connection, &rz::link::Connection::identityChanged);
    if (how == QLatin1String("lost")) {
        t.sim->dropConnection();
        QVERIFY(waitFor([&] { return !t.session().flags.connected; }));
    } else if (how == QLatin1String("quit")) {
        connection.QuitClick();
    } else if (how == QLatin1String("cut")) {
        // Half an identification arrives, then the link is gone: the bytes
        // kept for it must not stand in front of the next one.
        t.sim->cutReplyOn("*IDN?");
        connection.ConnectClick();
        QVERIFY(waitFor([&] { return !t.session().flags.connected; }));
    } else if (how == QLatin1String("refused")) {
        connection.setAddress(QStringLiteral("127.0.0.169")); // nothing listens here
        connection.ConnectClick();
        QVERIFY(waitFor([&] { return t.session().status() == QStringLiteral("接続失敗 Error"); }));
    } else {
        SilentListener silent(QStringLiteral("127.0.0.168"));
        QVERIFY(silent.ready());
        // Timer1 is shortened so the time-out comes within waitFor.
        t.session().Timer1.setInterval(300);
        connection.setAddress(QStringLiteral("127.0.0.168"));
        connection.ConnectClick();
        QVERIFY(
            waitFor([&] { return t.session().status() == QStringLiteral("接続失敗 Time Up"); }));
    }
    QVERIFY(!t.session().flags.connected);
    // Every way of losing the link brings back the placeholders "Model", "serialNo" and "Version".
    QCOMPARE(connection.model(), QStringLiteral("Model"));
    QCOMPARE(connection.serialNo(), QStringLiteral("serialNo"));
    QCOMPARE(connection.version(), QStringLiteral("Version"));
    // The change is announced at least once.
    QVERIFY(shown.count() >= 1);

    // The next identification is shown again.
    connection.setAddress(QStringLiteral("127.0.0.162"));
    QVERIFY(t.connectAndIdentify());
    QCOMPARE(connection.model(), id.model);
    QCOMPARE(connection.serialNo(), id.serialNo);
    QCOMPARE(connection.version(), id.version);
    // A shifted version field would read as no number, below 1.2.
    QVERIFY(!t.session().flags.oldFirmware);
}

// No widgets are created, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(LinkTest)
#include "tst_link.moc"
