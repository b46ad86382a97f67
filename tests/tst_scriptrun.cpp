// The script run as an operation: it holds the link as Script while it
// runs and ends with exactly one typed result, whatever stops it.
#include "SimCore.h"
#include "TestFiles.h"

#include "autorun/StepRunner.h"

#include <QSignalSpy>
#include <QTest>

using rz::link::OperationKind;
using rz::link::OperationResult;
using rz::link::Refusal;
using Outcome = rz::link::OperationResult::Outcome;

// Both enums are declared as metatypes so they can serve as QTest data columns and be carried
// inside the QVariant of a spied signal.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Refusal)

class ScriptRunTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a script and the command the simulator drops the link on. It also gives the
    // command the simulator never answers, the expected outcome and the detail text of the single
    // result. Empty commands mean no drop and no silence.
    void oneResultPerRun_data();
    void oneResultPerRun();
    void refusedWhileAnotherOperationOwnsTheLink();
};

void ScriptRunTest::oneResultPerRun_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("dropOn");   // the instrument drops the link on this command
    QTest::addColumn<QByteArray>("silentOn"); // the instrument never answers this command
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("detail");

    // Both recalls are answered, so the run ends Done with an empty detail.
    QTest::newRow("done") << QByteArray("RECALL -I S0000001\r\nRECALL -I S0000001\r\n")
                          << QByteArray() << QByteArray() << Outcome::Done << QString();
    // A GET without its comma is an error line, answered Yes: stop.
    QTest::newRow("error line") << QByteArray("RECALL -I S0000001\r\nGET -I S0000001\r\n")
                                << QByteArray() << QByteArray() << Outcome::InstrumentError
                                << QStringLiteral("ERROR GET  line:2");
    // A recall of a name the instrument lacks asks the operator. The queued Yes stops the run with
    // InstrumentError, and the detail is the question plus its line.
    QTest::newRow("question answered yes")
        << QByteArray("RECALL -I NOSUCH\r\n") << QByteArray() << QByteArray()
        << Outcome::InstrumentError << QStringLiteral("Can't find the recall file. Stop?  line:1");
    QTest::newRow("link cut") << QByteArray("RECALL -I S0000001\r\nRECALL -I S0000001\r\n")
                              << QByteArray(":SRAM:STUP:NAME") << QByteArray() << Outcome::LinkLost
                              << QStringLiteral("line 1");
    QTest::newRow("step time-out")
        << QByteArray("RECALL -I S0000001\r\nDISP -X\r\n") << QByteArray() << QByteArray(":CDSP?")
        << Outcome::TimedOut << QStringLiteral("line 2");
}

void ScriptRunTest::oneResultPerRun()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, dropOn);
    QFETCH(QByteArray, silentOn);
    QFETCH(Outcome, outcome);
    QFETCH(QString, detail);

    kxsim::SimOptions o;
    o.silentCommand = silentOn;
    // The options go in at construction, so the silent command holds from the first exchange.
    SimCore t(QStringLiteral("127.0.94.1"), o);
    QVERIFY2(t.started(), "the simulator cannot listen on 127.0.94.1");
    QVERIFY(t.connectAndIdentify());
    if (!dropOn.isEmpty()) t.sim->dropConnectionOn(dropOn);
    // A short step time-out keeps the time-out row quick, well inside the 10 s wait below.
    t.session().Timer2.setInterval(300);
    // One Yes is queued for the rows that ask a question; rows that ask nothing leave it unused.
    t.op.yesNoAnswers.enqueue(true);

    auto& runner = t.core->runner();
    QSignalSpy results(&runner, &rz::autorun::StepRunner::finished);
    bool heldAsScript = false;
    // The owner is sampled at every change, because by the time the result arrives the link has
    // already been released. The flag records that Script held it at some point.
    QObject::connect(&t.session(), &rz::link::Session::ownerChanged, &runner, [&] {
        if (t.session().owner() == OperationKind::Script) heldAsScript = true;
    });
    writeFile(t.folder() + QStringLiteral("script.txt"), script);
    runner.runScript(t.folder() + QStringLiteral("script.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 10000);
    const auto r = results.first().first().value<OperationResult>();
    QCOMPARE(r.kind, OperationKind::Script);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.detail, detail);
    QVERIFY(heldAsScript);
    QVERIFY(!t.session().owner().has_value());
    QCOMPARE(runner.state(), rz::autorun::StepRunner::State::Idle);
    // Nothing more comes after the result (a late reply, a second stop).
    QTest::qWait(400);
    // The 400 ms wait outlasts the 300 ms step time-out, so a stray timer or late reply would show
    // here as a second result.
    QCOMPARE(results.count(), 1);
    // The status reads 実行終了 exactly when the outcome is Done, and for no other outcome.
    QCOMPARE(t.session().status() == QStringLiteral("実行終了"), outcome == Outcome::Done);
}

void ScriptRunTest::refusedWhileAnotherOperationOwnsTheLink()
{
    SimCore t(QStringLiteral("127.0.94.2"));
    QVERIFY2(t.started(), "the simulator cannot listen on 127.0.94.2");
    QVERIFY(t.connectAndIdentify());
    // A sort holds the link (between its steps, with the link idle).
    t.session().take(OperationKind::Sort);
    // The command log is taken while Sort holds the link, so the later comparison shows the
    // refused run sent nothing.
    const QList<QByteArray> before = t.sim->commands();
    writeFile(t.folder() + QStringLiteral("script.txt"), "RECALL -I S0000001\r\n");
    auto& runner = t.core->runner();
    QSignalSpy results(&runner, &rz::autorun::StepRunner::finished);
    runner.runScript(t.folder() + QStringLiteral("script.txt"));
    // The refusal is emitted inside runScript itself: the count is checked without waiting.
    QCOMPARE(results.count(), 1);
    const auto r = results.first().first().value<OperationResult>();
    QCOMPARE(r.outcome, Outcome::Refused);
    QCOMPARE(r.refusal, Refusal::OtherOperation);
    QCOMPARE(t.session().owner(), std::optional(OperationKind::Sort));
    // The pause gives any late send time to reach the simulator before the logs are compared.
    QTest::qWait(200);
    QCOMPARE(t.sim->commands(), before);
    // The operator hears a single beep and is asked nothing else.
    QCOMPARE(t.op.asked.size(), 1);
    QCOMPARE(t.op.asked.first().kind, QStringLiteral("beep"));
}

QTEST_MAIN(ScriptRunTest)
#include "tst_scriptrun.moc"
