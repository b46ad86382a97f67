// Script lines that fail must end the run as a failure, in the window's run
// and under kxctl: a GET answered without a whole setup file is an error
// line and writes nothing, a SET whose name the instrument would get cut
// or could not take sends nothing, and a line that first switches the
// store still ends at the step time-out when the instrument then stays
// silent.
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QProcess>
#include <QTest>

using kxsim::Store;
using rz::setupfiles::StoreListing;

namespace
{

const QByteArray kGetCommand = ":SRAM:STUP:NAME S0000001;GET?";

struct Kxctl {
    bool finished = false;
    int status = -1;
    QByteArray out;
    QStringList err;
};

Kxctl runKxctl(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setProgram(privateKxctl());
    p.setArguments(args);
    p.start();
    Kxctl r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) p.kill(), p.waitForFinished();
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err =
        QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

} // namespace

class RunErrorsTest : public QObject
{
    Q_OBJECT
private slots:
    void getWithoutWholeFile_data();
    void getWithoutWholeFile();
    void kxctlGetWithoutWholeFile_data();
    void kxctlGetWithoutWholeFile();
    void storeSwitchingLineTimesOut_data();
    void storeSwitchingLineTimesOut();
    void kxctlStoreSwitchingLineTimesOut();
    void setNameRule_data();
    void setNameRule();
};

void RunErrorsTest::getWithoutWholeFile_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("whole setup file") << QByteArray("204\n") + setupBytes(7) << true;
    QTest::newRow("empty block") << QByteArray("0\n") << false;
    QTest::newRow("short block") << QByteArray("100\n") + setupBytes(7).left(100) << false;
    QTest::newRow("longer block") << QByteArray("300\n") + QByteArray(300, 'x') << false;
    QTest::newRow("bad header") << QByteArray("20x\n") + setupBytes(7) << false;
}

// The window's run: the GET is an error line ("ERROR GET", Yes stops), the
// run does not end as "実行終了", the line after it does not run, and no
// file appears.
void RunErrorsTest::getWithoutWholeFile()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    SimCore t(QStringLiteral("127.0.81.10"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.81.10");
    QVERIFY(t.list(StoreListing::Internal));
    // A run left waiting would end at its time-out, without the question.
    t.session().Timer2.setInterval(3000);
    t.sim->setReplyOverride(kGetCommand, reply);
    const QString target = t.folder() + QStringLiteral("fetched.set");
    t.op.yesNoAnswers.enqueue(true);
    QVERIFY(t.runScript("/ fetch\r\nGET -I S0000001," + target.toUtf8() + "\r\nSAVE -I AFTER\r\n"));
    QCOMPARE(t.scratchFiles(), QStringList());
    if (ok) {
        QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
        QCOMPARE(readFile(target), setupBytes(7));
        QVERIFY(!t.sim->file(Store::Internal, "AFTER").isEmpty());
        return;
    }
    QCOMPARE(t.op.texts(QStringLiteral("yesno")), QStringList{"ERROR GET  line:2"});
    QCOMPARE(t.session().status(), QStringLiteral("実行ERROR:　line 2"));
    QVERIFY(!QFile::exists(target));
    QVERIFY(t.sim->file(Store::Internal, "AFTER").isEmpty());
    QVERIFY(t.core->runner().log().contains(QStringLiteral("ERROR GET  line:2")));
}

void RunErrorsTest::kxctlGetWithoutWholeFile_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("empty block") << QByteArray("0\n");
    QTest::newRow("short block") << QByteArray("100\n") + setupBytes(7).left(100);
}

// kxctl run: exit status 1 naming the line, and no file.
void RunErrorsTest::kxctlGetWithoutWholeFile()
{
    QFETCH(QByteArray, reply);
    SimCore t(QStringLiteral("127.0.81.11"));
    QVERIFY2(t.started(), "no simulator at 127.0.81.11");
    t.sim->setReplyOverride(kGetCommand, reply);
    const QString target = t.folder() + QStringLiteral("fetched.set");
    const QString script = t.folder() + QStringLiteral("job.txt");
    QVERIFY(writeFile(script, "GET -I S0000001," + target.toUtf8() + "\r\nSAVE -I AFTER\r\n"));
    const Kxctl r = runKxctl(
        {QStringLiteral("--address"), QStringLiteral("127.0.81.11"), QStringLiteral("run"), script},
        30000);
    QVERIFY(r.finished);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, (QStringList{"kxctl: ERROR GET  line:1 (answered yes)",
                                 "kxctl: the script stopped at line 1"}));
    QVERIFY(!QFile::exists(target));
    QVERIFY(t.sim->file(Store::Internal, "AFTER").isEmpty());
}

void RunErrorsTest::storeSwitchingLineTimesOut_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("silent");
    // The recall itself has no reply; its line waits for the identification.
    QTest::newRow("RECALL") << QByteArray("RECALL -I S0000001") << QByteArray("*IDN?");
    QTest::newRow("GET") << QByteArray("GET -I S0000001,") << QByteArray(":SRAM:STUP:NAME");
    QTest::newRow("SET") << QByteArray("SET -I ") << QByteArray(":SRAM:STUP:NAME");
}

// The card is listed, so each line first lists the internal store; the
// instrument answers that, then nothing more. The line still has its step
// time-out and the run ends with it.
void RunErrorsTest::storeSwitchingLineTimesOut()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, silent);
    SimCore t(QStringLiteral("127.0.81.12"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.81.12");
    QVERIFY(t.list(StoreListing::Card));
    const QString local = t.folder() + QStringLiteral("S0000005.set");
    QVERIFY(writeFile(local, setupBytes(5)));
    if (line.startsWith("GET"))
        line += t.folder().toUtf8() + "fetched.set";
    else if (line.startsWith("SET"))
        line += local.toUtf8();
    kxsim::SimOptions o = t.sim->options();
    o.silentCommand = silent;
    t.sim->setOptions(o);
    t.sim->clearLog();
    t.session().Timer2.setInterval(300);
    QVERIFY(t.runScript(line + "\r\nSAVE -I AFTER\r\n", 5000));
    QCOMPARE(t.session().status(), QStringLiteral("実行ERROR:　line 1"));
    QCOMPARE(t.sim->commands().value(0), QByteArray(":SRAM:STUP:LST?"));
    QCOMPARE(t.core->listing().selectedNode(), int(StoreListing::Internal));
    QCOMPARE(t.op.count(QStringLiteral("yesno")), 0);
    QVERIFY(!t.core->runner().locked());
    QVERIFY(t.sim->file(Store::Internal, "AFTER").isEmpty());
}

// kxctl starts with no store selected, so the line switches the store: it
// ends at the step time-out (10 s), not at kxctl's own guard for a run that
// makes no progress.
void RunErrorsTest::kxctlStoreSwitchingLineTimesOut()
{
    kxsim::SimOptions o;
    o.silentCommand = ":SRAM:STUP:NAME";
    SimCore t(QStringLiteral("127.0.81.13"), o);
    QVERIFY2(t.started(), "no simulator at 127.0.81.13");
    const QString target = t.folder() + QStringLiteral("fetched.set");
    const QString script = t.folder() + QStringLiteral("job.txt");
    QVERIFY(writeFile(script, "GET -I S0000001," + target.toUtf8() + "\r\n"));
    const Kxctl r = runKxctl(
        {QStringLiteral("--address"), QStringLiteral("127.0.81.13"), QStringLiteral("run"), script},
        25000);
    QVERIFY2(r.finished, "kxctl was still waiting after 25 s");
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QStringList{"kxctl: the script stopped at line 1"});
    QVERIFY(t.sim->commands().contains(":SRAM:STUP:LST?"));
    QVERIFY(!QFile::exists(target));
}

void RunErrorsTest::setNameRule_data()
{
    QTest::addColumn<QString>("file");
    // The name as the instrument gets it; empty: an error line, nothing sent.
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("short name, padded") << "AB.set" << QByteArray("      AB");
    QTest::newRow("eight characters") << "S0000044.set" << QByteArray("S0000044");
    QTest::newRow("name ends at the first dot") << "AB.old.set" << QByteArray("      AB");
    QTest::newRow("nine characters") << "S00000044.set" << QByteArray();
    QTest::newRow("no dot, would be cut") << "LONGNAME12" << QByteArray();
    QTest::newRow("blank in the name") << "MY SET.set" << QByteArray();
    QTest::newRow("nothing before the dot") << ".set" << QByteArray();
    QTest::newRow("not ASCII") << QString::fromUtf8("\xc3\x84"
                                                    "B.set")
                               << QByteArray();
}

// The SET sends the file under its name only when the name rule takes it;
// a short file is still filled up with zeros.
void RunErrorsTest::setNameRule()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, sent);
    SimCore t(QStringLiteral("127.0.85.2"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.85.2");
    QVERIFY(t.list(StoreListing::Internal));
    const QString local = t.folder() + file;
    QVERIFY(writeFile(local, setupBytes(5).left(100)));
    t.sim->clearLog();
    t.op.yesNoAnswers.enqueue(true);
    QVERIFY(t.runScript("SET -I " + local.toUtf8() + "\r\nSAVE -I AFTER\r\n"));
    const QList<QByteArray> wire = t.sim->commands();
    if (!sent.isEmpty()) {
        QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
        QVERIFY(wire.contains(":SRAM:STUP:NAME " + sent + ";SET 204"));
        QVERIFY(wire.contains(setupBytes(5).left(100) + QByteArray(104, '\0')));
        QVERIFY(!t.sim->file(Store::Internal, "AFTER").isEmpty());
        return;
    }
    QCOMPARE(t.op.texts(QStringLiteral("yesno")), QStringList{"ERROR SET  line:1"});
    QCOMPARE(t.session().status(), QStringLiteral("実行ERROR:　line 1"));
    for (const QByteArray& c : wire)
        QVERIFY2(!c.contains("SET 204"), c.constData());
    QVERIFY(t.sim->file(Store::Internal, "AFTER").isEmpty());
}

QTEST_MAIN(RunErrorsTest)
#include "tst_runerrors.moc"
