// kxctl's wait for an operation's result: a signal ends it at once, not
// when the silence runs out, and a script's lines each have the deadline
// to themselves.
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>

namespace
{

const QString kAddress = QStringLiteral("127.0.94.10");

} // namespace

class KxctlWaitTest : public QObject
{
    Q_OBJECT
private slots:
    void signalEndsTheWaitAtOnce();
    void scriptLinesEachHaveTheDeadline_data();
    void scriptLinesEachHaveTheDeadline();
};

void KxctlWaitTest::signalEndsTheWaitAtOnce()
{
    kxsim::SimOptions o;
    // The fetch is never answered: kxctl waits for its silence (15 s).
    o.silentCommand = ":SRAM:STUP:NAME";
    SimCore t(kAddress, o);
    QVERIFY2(t.started(), "the simulator cannot listen on 127.0.94.10");
    QProcess p;
    p.setProgram(privateKxctl());
    p.setArguments({"--address", kAddress, "get", "S0000001", "-"});
    p.setWorkingDirectory(t.folder());
    p.start();
    QVERIFY(p.waitForStarted());
    QVERIFY(t.sim->waitForReceived(";GET?", 20000));
    QElapsedTimer since;
    since.start();
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    // Far inside the silence: the signal itself ended the wait.
    QVERIFY2(since.elapsed() < 5000, qPrintable(QString::number(since.elapsed())));
}

void KxctlWaitTest::scriptLinesEachHaveTheDeadline_data()
{
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");

    // Six recalls, each waiting for two delayed replies (the first one for
    // the listing too): longer than the deadline together, shorter one by
    // one.
    QTest::newRow("each line within") << QStringLiteral("1200") << 0 << QByteArray();
    QTest::newRow("a line beyond") << QStringLiteral("500") << 1
                                   << QByteArray("line 1 of the script did not end within 0.5 s");
}

void KxctlWaitTest::scriptLinesEachHaveTheDeadline()
{
    QFETCH(QString, timeout);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    kxsim::SimOptions o;
    o.replyDelayMs = 300;
    SimCore t(kAddress, o);
    QVERIFY2(t.started(), "the simulator cannot listen on 127.0.94.10");
    const QString script = t.folder() + QStringLiteral("four.txt");
    QVERIFY(writeFile(script, QByteArray("RECALL -I S0000001\r\n").repeated(6)));
    QElapsedTimer since;
    since.start();
    const KxctlRun r = runPrivateKxctl(kAddress, t.folder(), {"--timeout", timeout, "run", script});
    QVERIFY2(r.status == status, r.err.constData());
    QVERIFY2(r.err.contains(message), r.err.constData());
    if (status == 0)
        QVERIFY2(since.elapsed() > timeout.toInt(), "the lines took less than the deadline");
}

QTEST_MAIN(KxctlWaitTest)
#include "tst_kxctlwait.moc"
