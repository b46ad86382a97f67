// The fixed pauses inside the name-addressed commands wait on a timer: the
// window answers meanwhile, but the link stays the command's. Whatever the
// operator asks for during a pause is refused with the beep and puts
// nothing on the wire; what arrives during it is handled after the step.
#include "autorun/StepRunner.h"
#include "panel/PanelExchange.h"
#include "RawPeer.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/Transfer.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QFile>
#include <QTest>
#include <QTimer>

using kxsim::Store;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

// Starts one operation with a pause on a connected core whose internal
// store is listed and whose first entry is selected.
void startOperation(rz::core::Core& core, ScriptedOperator& op, const QString& folder,
                    const QString& operation)
{
    if (operation == QLatin1String("recall")) {
        core.setupOps().Set_RecallClick();
    } else if (operation == QLatin1String("save")) {
        op.nameAnswers.enqueue(QStringLiteral("S0000009"));
        core.setupOps().NewClick();
    } else if (operation == QLatin1String("delete")) {
        op.yesNoAnswers.enqueue(true);
        core.setupOps().Delete1Click();
    } else if (operation == QLatin1String("download")) {
        op.fileAnswers.enqueue(folder + QStringLiteral("fetched.set"));
        core.transfer().PC1Click();
    } else if (operation == QLatin1String("upload")) {
        const QString path = folder + QStringLiteral("NEWONE.set");
        writeFile(path, QByteArray(204, 'u'));
        core.transfer().uploadFiles({path});
    } else if (operation == QLatin1String("sort")) {
        core.sorter().SortButClick();
    } else if (operation == QLatin1String("panel")) {
        core.panelExchange().panel1Click();
    } else if (operation == QLatin1String("script")) {
        const QString script = folder + QStringLiteral("recall.txt");
        writeFile(script, "RECALL -I S0000001\r\n");
        core.setAutoFileText(script);
        core.runner().AutoRunClick();
    }
}

// The operation has run to its end and the link is quiet again.
bool operationDone(SimCore& t, const QString& operation)
{
    auto& s = t.session();
    const bool quiet =
        !s.sequenceWaiting() && s.flags.linkIdle && s.replyHandler() == ReplyHandler::ignoreReply;
    if (operation == QLatin1String("sort"))
        return quiet && !t.core->sorter().running() &&
               s.status().startsWith(QStringLiteral("Sort"));
    if (operation == QLatin1String("upload") || operation == QLatin1String("download"))
        return quiet && !t.core->transfer().busy();
    if (operation == QLatin1String("panel"))
        return quiet && t.core->panelExchange().state() == rz::panel::PanelExchange::State::Idle;
    return quiet;
}

void fillStore(kxsim::SimHost& sim)
{
    sim.clearStore(Store::Internal);
    // Stored out of order, so that a sort has work to do.
    for (const char* name : {"S0000003", "S0000001", "S0000002"})
        sim.putFile(Store::Internal, name, QByteArray(204, name[7]));
}

struct Run {
    QByteArray wire;
    QList<kxsim::LogEntry> log;
    int beeps = 0;
    bool waitingWhenAsked = false;
    bool asked = false;
};

// One operation against a fresh simulator; with `interfere`, the operator
// tries four commands as soon as `trigger` has gone out: a recall, a delete
// (Yes ready), a rename and a run.
Run runOperation(const QString& address, const QString& operation, const QByteArray& trigger,
                 bool interfere)
{
    Run r;
    SimCore t(address);
    if (!t.started()) {
        qWarning("no simulator can listen on %s", qPrintable(address));
        return r;
    }
    fillStore(*t.sim);
    if (!t.connectAndIdentify() || !t.list(StoreListing::Internal)) return r;
    const auto row = t.core->listing().entries().indexOf(QStringLiteral("S0000001.set"));
    t.core->listing().setSelectedRow(static_cast<int>(row));
    const QString script = t.folder() + QStringLiteral("run.txt");
    writeFile(script, "RECALL -I S0000002\r\n");
    t.core->setAutoFileText(script);
    t.sim->clearLog();
    const int beepsBefore = t.op.count(QStringLiteral("beep"));
    if (interfere) {
        QObject::connect(&t.session(), &rz::link::Session::bytesSent, t.core.get(),
                         [&](const QByteArray& bytes) {
                             if (r.asked || bytes != trigger) return;
                             r.asked = true;
                             // Once the sending routine has returned to the
                             // event loop, as a click would come.
                             QTimer::singleShot(0, t.core.get(), [&] {
                                 r.waitingWhenAsked = t.session().sequenceWaiting();
                                 // A Yes ready for a question that must not come.
                                 t.op.yesNoAnswers.enqueue(true);
                                 t.core->setupOps().Set_RecallClick();
                                 t.core->setupOps().Delete1Click();
                                 t.core->transfer().Rename1Click();
                                 t.core->runner().AutoRunClick();
                             });
                         });
    }
    startOperation(*t.core, t.op, t.folder(), operation);
    if (!waitFor([&] { return (!interfere || r.asked) && operationDone(t, operation); }, 30000))
        return r;
    r.wire = t.sim->received();
    r.log = t.sim->log();
    r.beeps = t.op.count(QStringLiteral("beep")) - beepsBefore;
    return r;
}

const QByteArray identification =
    QByteArray("KX-4104").leftJustified(16, ' ') + ",10001,1.30     \n";

} // namespace

class PausesTest : public QObject
{
    Q_OBJECT
private slots:
    void commandDuringPauseRefused_data();
    void commandDuringPauseRefused();
    void replyDuringPauseHandledAfterStep_data();
    void replyDuringPauseHandledAfterStep();
};

void PausesTest::commandDuringPauseRefused_data()
{
    QTest::addColumn<QString>("operation");
    // The piece after which a pause begins, and the piece after it.
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<int>("pauseMs");
    using Ops = rz::setupfiles::SetupFileOps;
    const int name = Ops::namePauseMs;
    QTest::newRow("recall") << "recall" << QByteArray("S0000001") << QByteArray(";RCL\n") << name;
    QTest::newRow("save by name") << "save" << QByteArray("S0000009\0", 9) << QByteArray(";SAV\n")
                                  << name;
    QTest::newRow("delete, name") << "delete" << QByteArray("S0000001.set") << QByteArray(";DEL\n")
                                  << name;
    QTest::newRow("delete, after")
        << "delete" << QByteArray(";DEL\n") << QByteArray(":SRAM:STUP:LST?") << Ops::deletePauseMs;
    QTest::newRow("download") << "download" << QByteArray("S0000001") << QByteArray(";GET?\n")
                              << name;
    QTest::newRow("upload, name") << "upload" << QByteArray("  NEWONE") << QByteArray(";SET 204\n")
                                  << name;
    QTest::newRow("upload, after the file")
        << "upload" << QByteArray(204, 'u') << QByteArray(":SRAM:STUP:LST?")
        << rz::setupfiles::Transfer::uploadPauseMs;
    QTest::newRow("panel exchange, name")
        << "panel" << QByteArray("PANELSET\0", 9) << QByteArray(";SAV\n") << name;
    QTest::newRow("sort, between deletes")
        << "sort" << QByteArray(";DEL\n") << QByteArray(":SRAM:STUP:NAME S0000002.set")
        << rz::setupfiles::Sorter::deletePauseMs;
}

// The same operation with and without the operator's clicks puts the same
// bytes on the wire; every click during the pause beeps, and the pause
// keeps its length.
void PausesTest::commandDuringPauseRefused()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, trigger);
    QFETCH(QByteArray, next);
    QFETCH(int, pauseMs);
    const Run plain = runOperation(QStringLiteral("127.0.86.1"), operation, trigger, false);
    QVERIFY2(!plain.wire.isEmpty(), "the operation did not run on 127.0.86.1");
    const Run tried = runOperation(QStringLiteral("127.0.86.2"), operation, trigger, true);
    QVERIFY2(tried.asked, "the operation did not run on 127.0.86.2");
    QVERIFY(tried.waitingWhenAsked);
    // The clicks that beep: every one, but while the exchange's lines run
    // the run and the rename are refused in silence, as during any run.
    QCOMPARE(tried.beeps, operation == QLatin1String("panel") ? 2 : 4);
    QCOMPARE(tried.wire, plain.wire);
    // The sim log's time between the pieces: the pause, never shorter (a
    // few ms of the simulator's own scheduling aside).
    const qint64 us = kxsim::usecBetween(tried.log, trigger, next);
    QVERIFY2(us >= (pauseMs - 5) * 1000, qPrintable(QString::number(us)));
}

void PausesTest::replyDuringPauseHandledAfterStep_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("trigger");
    // The last piece the step sends before the bytes may be handled.
    QTest::addColumn<QByteArray>("lastPiece");
    QTest::newRow("recall") << "recall" << QByteArray("S0000001") << QByteArray(";RCL\n");
    QTest::newRow("save by name") << "save" << QByteArray("S0000009\0", 9)
                                  << QByteArray(":SRAM:STUP:LST?\n");
    QTest::newRow("delete") << "delete" << QByteArray("S0000001.set")
                            << QByteArray(":SRAM:STUP:LST?\n");
    QTest::newRow("download") << "download" << QByteArray("S0000001") << QByteArray(";GET?\n");
    QTest::newRow("upload") << "upload" << QByteArray("  NEWONE") << QByteArray(";SET 204\n");
    QTest::newRow("panel exchange")
        << "panel" << QByteArray("PANELSET\0", 9) << QByteArray(":SRAM:STUP:LST?\n");
    // A run's recall: both its pauses, then the run waits for the instrument.
    QTest::newRow("script's recall") << "script" << QByteArray("S0000001") << QByteArray("*IDN?\n");
}

// A raw peer writes a few bytes as soon as the piece before a pause has
// arrived: the program takes them in only once the step after the pause
// has gone out and no sequence waits.
void PausesTest::replyDuringPauseHandledAfterStep()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, trigger);
    QFETCH(QByteArray, lastPiece);
    const QString address = QStringLiteral("127.0.86.3");
    RawPeer peer(address);
    QVERIFY2(peer.listening(), "nothing can listen on 127.0.86.3");
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::core::Core core(op);
    core.setProgramFolder(dir.path());
    auto& s = core.session();
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    QVERIFY(peer.accept());
    QVERIFY(waitFor([&] { return peer.readAll() == "*IDN?\n"; }));
    peer.write(identification);
    QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));
    core.listing().selectNode(StoreListing::Internal);
    QVERIFY(waitFor([&] { return peer.readAll() == ":SRAM:STUP:LST?\n"; }));
    peer.write("S0000001.set,S0000002.set,\n");
    QVERIFY(waitFor([&] { return core.listing().entries().size() == 2; }));
    core.listing().setSelectedRow(0);

    QByteArray sent;
    bool receivedDuringWait = false;
    QByteArray sentAtReceive;
    connect(&s, &rz::link::Session::bytesSent, &core,
            [&](const QByteArray& bytes) { sent += bytes; });
    connect(&s, &rz::link::Session::bytesReceived, &core, [&](const QByteArray&) {
        if (!sentAtReceive.isNull()) return;
        receivedDuringWait = s.sequenceWaiting();
        sentAtReceive = sent;
    });
    startOperation(core, op, dir.path() + QLatin1Char('/'), operation);
    QByteArray arrived;
    QVERIFY(waitFor([&] {
        arrived += peer.readAll();
        return arrived.contains(trigger);
    }));
    QVERIFY(s.sequenceWaiting());
    peer.write("#");
    QVERIFY(waitFor([&] { return !sentAtReceive.isNull(); }));
    QVERIFY(!receivedDuringWait);
    QVERIFY2(sentAtReceive.endsWith(lastPiece), sentAtReceive.right(40).constData());
}

QTEST_GUILESS_MAIN(PausesTest)
#include "tst_pauses.moc"
