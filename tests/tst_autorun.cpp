// Auto-run scripts against the simulator: the worked example, script
// reading, variables, store switching, errors and the step time-out.
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using kxsim::Store;
using rz::setupfiles::StoreListing;

// Each slot builds its own SimCore on a loopback address of its own, so no two tests share a
// simulator. Scripts are written into the temporary folder and run through runScript, which waits
// for the run to end.
class AutoRunTest : public QObject
{
    Q_OBJECT
private slots:
    void workedExample();
    void commentsAndBlankLinesOnly();
    void lineErrors_data();
    void lineErrors();
    void variableLookup_data();
    void variableLookup();
    void emptyVariableAnsweredNoIsKept();
    void recallSwitchesStoreFirst();
    void recallOnSelectedStoreRunsAtOnce();
    void missingRecallFile();
    void getWithoutComma();
    void dispOptions_data();
    void dispOptions();
    void lineEndPieces_data();
    void lineEndPieces();
    void lineEndings_data();
    void lineEndings();
    void stepTimeOutStopsTheRun();
    void toolStopWhileIdle();
    void logKeepsEarlierRuns();
    void longPhysicalLineIsReadInPieces();
    void oversizedFields_data();
    void oversizedFields();
    void internalLinesRunWholeWhateverTheirLength();
    void setUploadsAndWaitsForListing();
    void saveUnderOlderSet();
    void scriptCannotBeOpened();

private:
    // Writes a script (lines joined with CR LF) and runs it.
    static QString writeScript(SimCore& t, const QByteArray& text,
                               const QString& name = QStringLiteral("script.txt"));
};

// Joins the folder and the name, then writes the bytes exactly as given; the path is returned
// whether or not the write succeeded.
QString AutoRunTest::writeScript(SimCore& t, const QByteArray& text, const QString& name)
{
    const QString path = t.folder() + name;
    writeFile(path, text);
    return path;
}

// A variable supplies the address for CONNECT, then the script recalls from the internal store,
// captures the screen into a folder and gets a card file into another. Each step adds its own
// commands: a listing of the store before NAME ...;RCL or NAME ...;GET?, an identification query
// after a recall, and :CDSP? for the capture.
void AutoRunTest::workedExample()
{
    SimCore t(QStringLiteral("127.0.0.100"));
    // Filling the card file with 'k' lets the copy fetched by GET be recognised byte for byte.
    t.sim->putFile(Store::Card, "S0000002", QByteArray(204, 'k'));
    // Both target folders must exist before the run, because DISP with a missing folder is
    // refused, as dispOptions shows.
    QDir(t.folder()).mkdir(QStringLiteral("shots"));
    QDir(t.folder()).mkdir(QStringLiteral("keep"));
    const QByteArray script = "/ morning check\r\n"
                              "%ADR=127.0.0.100\r\n"
                              "CONNECT %ADR\r\n"
                              "RECALL -I S0000001\r\n"
                              "DISP -S " +
                              t.folder().toUtf8() +
                              "shots\r\n"
                              "GET -C S0000002," +
                              t.folder().toUtf8() + "keep/S0000002.set\r\n";
    // The log window is hidden once, when the run ends.
    QSignalSpy hidden(&t.core->runner(), &rz::autorun::StepRunner::logHidden);
    QVERIFY(t.runScript(script));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    // The whole run finishes without a single question or message to the operator.
    QCOMPARE(t.op.asked.size(), 0);
    QCOMPARE(t.sim->commands(),
             (QList<QByteArray>{"*IDN?", ":SRAM:STUP:LST?", ":SRAM:STUP:NAME S0000001;RCL", "*IDN?",
                                ":CDSP?", ":CARD:STUP:LST?", ":CARD:STUP:NAME S0000002;GET?"}));
    // After RECALL, the instrument's panel record equals the recalled internal file.
    QCOMPARE(t.sim->panelRecord(), t.sim->file(Store::Internal, "S0000001"));
    QCOMPARE(readFile(t.folder() + QStringLiteral("shots/D0.bmp")).size(), 385078);
    QCOMPARE(readFile(t.folder() + QStringLiteral("keep/S0000002.set")), QByteArray(204, 'k'));
    // The log holds the start marker and then one entry per command line; comment lines and
    // variable lines add nothing.
    QCOMPARE(t.core->runner().log(),
             (QStringList{"AutoRun Start", "CONNECT", "RECALL", "CDSP", "GET"}));
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!t.core->runner().locked());
    // The store listed last, the card store listed for GET, stays selected after the run.
    QCOMPARE(t.core->listing().selectedNode(), int(StoreListing::Card));
    // The capture page keeps what the last DISP set.
    QVERIFY(t.core->captureControls().saveChecked());
    QVERIFY(!t.core->captureControls().autoChecked());
    QVERIFY(t.core->captureControls().pageNumEnabled());
    QVERIFY(t.core->listing().popupAttached());
    QVERIFY(t.core->autoFileItems().stringList().contains(t.core->autoFileText()));
}

// Lines starting with '/', empty lines and lines starting with a blank are all skipped, so nothing
// at all reaches the simulator, not even a connection.
void AutoRunTest::commentsAndBlankLinesOnly()
{
    SimCore t(QStringLiteral("127.0.0.101"));
    QSignalSpy hidden(&t.core->runner(), &rz::autorun::StepRunner::logHidden);
    QVERIFY(t.runScript("/ only comments\r\n\r\n   indented\r\n/ end\r\n"));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QCOMPARE(hidden.count(), 1);
    // The line count ends at 5, one more than the script's four lines.
    QCOMPARE(t.core->runner().lineNumber(), 5);
    QCOMPARE(t.sim->received(), QByteArray());
}

// The error column is the exact text of the yes/no question; the logged column, when not empty, is
// a further entry expected in the runner's log.
void AutoRunTest::lineErrors_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logged");
    QTest::newRow("bare DISP") << QByteArray("/ c\r\nDISP\r\n") << "ERROR RECALL  line:2"
                               << "";
    QTest::newRow("no store option") << QByteArray("RECALL S0000001\r\n") << "ERROR RECALL  line:1"
                                     << "";
    QTest::newRow("bad store option")
        << QByteArray("SAVE -X S0000001\r\n") << "ERROR RECALL  line:1"
        << "";
    QTest::newRow("unknown word") << QByteArray("FOO -I bar\r\n") << "ERROR   line:1"
                                  << "Command not find.";
    QTest::newRow("recall without name") << QByteArray("RECALL -I \r\n") << "ERROR RECALL  line:1"
                                         << "RECALL";
    QTest::newRow("save without name") << QByteArray("SAVE -I \r\n") << "ERROR SAVE  line:1"
                                       << "SAVE";
    QTest::newRow("set of a missing file")
        << QByteArray("SET -I /no/such/file.set\r\n") << "ERROR SET  line:1"
        << "SET";
    QTest::newRow("connect without address")
        << QByteArray("CONNECT \r\n") << "ERROR CONNECT  line:1"
        << "CONNECT";
}

// Connecting and listing the internal store first means any error comes from the script line
// itself. Answering yes to the question stops the run.
void AutoRunTest::lineErrors()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    QFETCH(QString, logged);
    SimCore t(QStringLiteral("127.0.0.102"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.op.yesNoAnswers.enqueue(true); // stop
    QVERIFY(t.runScript(script));
    QCOMPARE(t.op.texts("yesno"), QStringList{error});
    QVERIFY(t.core->runner().log().contains(error));
    if (!logged.isEmpty()) QVERIFY(t.core->runner().log().contains(logged));
    // The status then names the script line where the run stopped.
    QVERIFY(t.session().status().startsWith(QStringLiteral("実行ERROR:　line ")));
}

void AutoRunTest::variableLookup_data()
{
    QTest::addColumn<QByteArray>("script");
    // The address column is what the connection's address must read after the run, reachable or
    // not.
    QTest::addColumn<QString>("address");
    // "%IP " is the name, so "%IP" is not replaced and is tried as an address.
    QTest::newRow("name keeps its blank")
        << QByteArray("%IP = 127.0.0.103\r\nCONNECT %IP\r\n") << "%IP";
    // Hand-edited lines carry blanks: the argument is trimmed, then looked up.
    QTest::newRow("argument between blanks")
        << QByteArray("%ADR=127.0.0.103\r\nCONNECT  %ADR \r\n") << "127.0.0.103";
}

void AutoRunTest::variableLookup()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, address);
    SimCore t(QStringLiteral("127.0.0.103"));
    // Only the row whose address is the simulator's own can actually connect.
    const bool reachable = address == QLatin1String("127.0.0.103");
    // A connect that fails leaves the run to its step time-out.
    if (!reachable) t.session().Timer2.setInterval(300);
    QVERIFY(t.runScript(script));
    // address() holds whatever CONNECT was given even when the connect fails, so the literal "%IP"
    // shows up here.
    QCOMPARE(t.core->connection().address(), address);
    QCOMPARE(t.session().flags.connected, reachable);
    QCOMPARE(t.sim->connectionCount(), reachable ? 1 : 0);
    if (reachable) QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
}

void AutoRunTest::emptyVariableAnsweredNoIsKept()
{
    SimCore t(QStringLiteral("127.0.0.104"));
    QVERIFY(t.connectAndIdentify());
    t.sim->clearLog();
    // %A is defined (empty), so CONNECT %A connects to the empty address.
    // The question switched the time-out off: the run waits for ToolStop.
    t.op.yesNoAnswers.enqueue(false);
    // The 500 ms limit is meant to run out: after the No answer the run stays open, so runScript
    // returns false. The error about the empty value still leaves %A defined, which CONNECT then
    // uses.
    QVERIFY(!t.runScript("%A=\r\nCONNECT %A\r\n", 500));
    QCOMPARE(t.op.texts("yesno"), QStringList{"ERROR %VALUE  line:1"});
    QCOMPARE(t.core->connection().address(), QString());
    QCOMPARE(t.session().status(), QStringLiteral("接続失敗 Error"));
    // Stopping by hand is what ends this run: it clears stepsRunning and sets the stop status.
    t.core->runner().ToolStopClick();
    QVERIFY(!t.session().flags.stepsRunning);
    QCOMPARE(t.session().status(), QStringLiteral("自動実行　停止"));
}

// With the card store selected, RECALL -I first lists the internal store and only then names and
// recalls the file, followed by an identification query. The two stages still log a single RECALL,
// and the internal store is left selected.
void AutoRunTest::recallSwitchesStoreFirst()
{
    SimCore t(QStringLiteral("127.0.0.105"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Card));
    t.sim->clearLog();
    QVERIFY(t.runScript("RECALL -I S0000002\r\n"));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QCOMPARE(t.sim->commands(),
             (QList<QByteArray>{":SRAM:STUP:LST?", ":SRAM:STUP:NAME S0000002;RCL", "*IDN?"}));
    QCOMPARE(t.core->listing().selectedNode(), int(StoreListing::Internal));
    QCOMPARE(t.core->runner().log().count(QStringLiteral("RECALL")), 1);
}

// When the internal store is already selected, no listing is sent, and the ".set" suffix is left
// out of the name that goes to the instrument.
void AutoRunTest::recallOnSelectedStoreRunsAtOnce()
{
    SimCore t(QStringLiteral("127.0.0.106"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.sim->clearLog();
    QVERIFY(t.runScript("RECALL -I S0000001.set\r\n"));
    QCOMPARE(t.sim->commands(), (QList<QByteArray>{":SRAM:STUP:NAME S0000001;RCL", "*IDN?"}));
}

// S0000009 is not in the simulator's listing, so a question is asked. Answering No sends an
// identification query and then goes on to the next line.
void AutoRunTest::missingRecallFile()
{
    SimCore t(QStringLiteral("127.0.0.107"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.sim->clearLog();
    t.op.yesNoAnswers.enqueue(false); // go on
    QVERIFY(t.runScript("RECALL -I S0000009\r\nRECALL -I S0000003\r\n"));
    QCOMPARE(t.op.texts("yesno"), QStringList{"Can't find the recall file. Stop?"});
    // No: resynchronise, then the next line runs.
    QCOMPARE(t.sim->commands(),
             (QList<QByteArray>{"*IDN?", ":SRAM:STUP:NAME S0000003;RCL", "*IDN?"}));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
}

// GET needs "name,local path". Without the comma the line is an error; with the comma but an
// unknown name, the missing-file question is asked instead. Clearing asked in between leaves only
// the second question to compare.
void AutoRunTest::getWithoutComma()
{
    SimCore t(QStringLiteral("127.0.0.108"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.op.yesNoAnswers.enqueue(true);
    QVERIFY(t.runScript("GET -I S0000001\r\n"));
    QCOMPARE(t.op.texts("yesno"), QStringList{"ERROR GET  line:1"});
    t.op.asked.clear();
    t.op.yesNoAnswers.enqueue(true);
    QVERIFY(t.runScript("GET -I S0000077,x.set\r\n"));
    QCOMPARE(t.op.texts("yesno"), QStringList{"Can't find getfile.Stop?"});
}

// Each tail follows "DISP -S", and FOLDER is replaced at run time by the test's folder. A bare -S
// at the end of the line saves to the scratch bitmap; a blank after -S or a folder that does not
// exist triggers the question.
void AutoRunTest::dispOptions_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("question");
    QTest::newRow("-S and a folder") << QByteArray(" FOLDER\r\n") << "shots/D0.bmp"
                                     << "";
    QTest::newRow("-S at the line end is plain") << QByteArray("\r\n") << "scratch/bmpfile.bmp"
                                                 << "";
    QTest::newRow("-S, space, nothing") << QByteArray(" \r\n") << ""
                                        << "Can't find save directory. Stop?";
    QTest::newRow("-S, missing folder") << QByteArray(" /no/such/folder\r\n") << ""
                                        << "Can't find save directory. Stop?";
}

void AutoRunTest::dispOptions()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, file);
    QFETCH(QString, question);
    SimCore t(QStringLiteral("127.0.0.109"));
    QDir(t.folder()).mkdir(QStringLiteral("shots"));
    QVERIFY(t.connectAndIdentify());
    // The temporary folder's path is only known once the test runs, so the placeholder is swapped
    // in here.
    tail.replace("FOLDER", t.folder().toUtf8() + "shots");
    t.op.yesNoAnswers.enqueue(true);
    QVERIFY(t.runScript("DISP -S" + tail));
    if (question.isEmpty()) {
        QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
        // Both save cases must produce a file of the same 385078-byte size.
        QCOMPARE(readFile(t.folder() + file).size(), 385078);
        // The save check box ends up ticked only when the script named a folder.
        QCOMPARE(t.core->captureControls().saveChecked(), file.startsWith(QLatin1String("shots")));
    } else {
        QCOMPARE(t.op.texts("yesno"), QStringList{question});
        // A refused DISP never sends the capture query.
        QVERIFY(!t.sim->received().contains(":CDSP?"));
    }
    // In every row the auto check box is off after DISP -S.
    QVERIFY(!t.core->captureControls().autoChecked());
}

// copyUntil stops at a line feed, a zero byte or the end of the input. It drops a CR found just
// before the line feed or at the very end, keeps a CR anywhere else, and keeps a trailing blank.
// In every row the count equals the length of the text.
void AutoRunTest::lineEndPieces_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("CR LF") << QByteArray("127.0.9.9\r\nX") << QByteArray("127.0.9.9") << 9;
    QTest::newRow("LF") << QByteArray("127.0.9.9\nX") << QByteArray("127.0.9.9") << 9;
    QTest::newRow("end of text") << QByteArray("127.0.9.9") << QByteArray("127.0.9.9") << 9;
    QTest::newRow("CR, end of text") << QByteArray("127.0.9.9\r") << QByteArray("127.0.9.9") << 9;
    // The length argument keeps the embedded zero, which a plain literal would cut off at.
    QTest::newRow("zero byte") << QByteArray("127.0.9.9\0x\n", 12) << QByteArray("127.0.9.9") << 9;
    // The panel exchange's own lines end in a blank before the line feed.
    QTest::newRow("blank, LF") << QByteArray("PANELSET.set \n") << QByteArray("PANELSET.set ")
                               << 13;
    QTest::newRow("CR LF alone") << QByteArray("\r\n") << QByteArray() << 0;
    QTest::newRow("LF alone") << QByteArray("\n") << QByteArray() << 0;
    QTest::newRow("CR inside") << QByteArray("a\rb\n") << QByteArray("a\rb") << 3;
}

void AutoRunTest::lineEndPieces()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    const rz::autorun::Piece p = rz::autorun::copyUntil(source, rz::autorun::Until::LineFeed);
    QCOMPARE(p.text, text);
    QCOMPARE(p.count, count);
}

// CR LF and LF endings, each with and without an ending after the last line.
void AutoRunTest::lineEndings_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<QByteArray>("lastEol");
    QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n") << QByteArray("\n");
    QTest::newRow("CR LF, last line without an end") << QByteArray("\r\n") << QByteArray();
    QTest::newRow("LF, last line without an end") << QByteArray("\n") << QByteArray();
}

void AutoRunTest::lineEndings()
{
    QFETCH(QByteArray, eol);
    QFETCH(QByteArray, lastEol);
    // Every argument ends in a character whose loss would name something
    // else: another address, another setup file, a missing one.
    SimCore t(QStringLiteral("127.0.0.110"));
    // If its last character were lost, the address, LFTEST and S0000002 would each name something
    // else, so any dropped byte shows up as a failure below.
    const QByteArray script = "/ line endings" + eol + "%ADR=127.0.0.110" + eol + "%NAME=S0000002" +
                              eol + "CONNECT %ADR" + eol + "SAVE -I LFTEST" + eol +
                              "CONNECT 127.0.0.110" + eol + "RECALL -I %NAME" + lastEol;
    QVERIFY(t.runScript(script));
    QCOMPARE(t.op.texts("yesno"), QStringList());
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QCOMPARE(t.core->connection().address(), QStringLiteral("127.0.0.110"));
    // Two CONNECT lines to the same address still leave the simulator counting a single
    // connection.
    QCOMPARE(t.sim->connectionCount(), 1);
    // The simulator's listing shows the saved name padded with two blanks and given the .set
    // suffix.
    QVERIFY(t.sim->listing(Store::Internal).contains(QStringLiteral("  LFTEST.set")));
    QVERIFY(t.sim->commands().contains(":SRAM:STUP:NAME S0000002;RCL"));
    QCOMPARE(t.sim->panelRecord(), t.sim->file(Store::Internal, "S0000002"));
}

// The simulator never answers :CDSP?, and a 300 ms Timer2 shortens the step time-out. The run
// therefore stops at the first DISP, the third script line, and the second DISP never runs.
// Afterwards the log is hidden once and the controls are unlocked and enabled again.
void AutoRunTest::stepTimeOutStopsTheRun()
{
    kxsim::SimOptions o;
    o.silentCommand = ":CDSP?";
    SimCore t(QStringLiteral("127.0.0.111"), o);
    QVERIFY(t.connectAndIdentify());
    t.session().Timer2.setInterval(300);
    QSignalSpy hidden(&t.core->runner(), &rz::autorun::StepRunner::logHidden);
    QVERIFY(t.runScript("/ c\r\n/ c\r\nDISP -X\r\nDISP -X\r\n"));
    QCOMPARE(t.session().status(), QStringLiteral("実行ERROR:　line 3"));
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!t.core->runner().locked());
    QVERIFY(t.core->captureControls().autoCheckEnabled());
    QVERIFY(t.core->captureControls().saveCheckEnabled());
}

// Stopping without any run in progress still sets the stop status and leaves the controls
// unlocked.
void AutoRunTest::toolStopWhileIdle()
{
    SimCore t(QStringLiteral("127.0.0.112"));
    t.core->runner().ToolStopClick();
    QCOMPARE(t.session().status(), QStringLiteral("自動実行　停止"));
    QVERIFY(!t.core->runner().locked());
    QVERIFY(t.core->captureControls().autoCheckEnabled());
}

// Runs do not clear the log: each run appends its own start marker after the entries of the
// earlier ones.
void AutoRunTest::logKeepsEarlierRuns()
{
    SimCore t(QStringLiteral("127.0.0.113"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.runScript("DISP -X\r\n"));
    QVERIFY(t.runScript("DISP -X\r\n"));
    QCOMPARE(t.core->runner().log(),
             (QStringList{"AutoRun Start", "CDSP", "AutoRun Start", "CDSP"}));
}

void AutoRunTest::longPhysicalLineIsReadInPieces()
{
    // 150 characters: two pieces, each a line of its own; the second begins
    // with a blank and is skipped.
    SimCore t(QStringLiteral("127.0.0.114"));
    QByteArray line = "/" + QByteArray(98, 'x') + " " + QByteArray(50, 'y');
    QVERIFY(t.runScript(line + "\r\n"));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    // The count of 3 is the two pieces plus one, in the same way that four lines gave 5 in
    // commentsAndBlankLinesOnly.
    QCOMPARE(t.core->runner().lineNumber(), 3);
}

void AutoRunTest::oversizedFields_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("error");
    QByteArray many;
    for (int i = 0; i < 21; ++i)
        many += "%V" + QByteArray::number(i) + "=x\r\n";
    QTest::newRow("21st variable") << many << "ERROR %VALUE  line:21";
    QTest::newRow("long name") << QByteArray("%ABCDEFGHIJK=1\r\n") << "ERROR %VALUE  line:1";
    QTest::newRow("long value") << QByteArray("%A=" + QByteArray(30, 'v') + "\r\n")
                                << "ERROR %VALUE  line:1";
    QTest::newRow("long setup name")
        << QByteArray("RECALL -I " + QByteArray(20, 'n') + "\r\n") << "ERROR RECALL  line:1";
    QTest::newRow("long address") << QByteArray("CONNECT " + QByteArray(20, '1') + "\r\n")
                                  << "ERROR CONNECT  line:1";
    QTest::newRow("value too long for its field")
        << QByteArray("%N=" + QByteArray(25, 'n') + "\r\nSAVE -I %N\r\n") << "ERROR SAVE  line:2";
}

void AutoRunTest::oversizedFields()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    SimCore t(QStringLiteral("127.0.0.115"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.sim->clearLog();
    t.op.yesNoAnswers.enqueue(true);
    QVERIFY(t.runScript(script));
    QCOMPARE(t.op.texts("yesno"), QStringList{error});
    // No save or recall reaches the instrument in any row.
    QVERIFY(!t.sim->received().contains(";SAV") && !t.sim->received().contains(";RCL"));
}

// Internal sequences take lines ending in a blank and a line feed, the panel exchange's form, and
// run each line whole. A GET target longer than 150 characters would break if it were split into
// pieces the way script lines are. Such a sequence ends with internalSequenceFinished and logs no
// start marker.
void AutoRunTest::internalLinesRunWholeWhateverTheirLength()
{
    SimCore t(QStringLiteral("127.0.0.116"));
    QVERIFY(t.connectAndIdentify());
    QString deep = t.folder();
    for (int i = 0; i < 6; ++i)
        deep += QStringLiteral("a rather long folder name %1/").arg(i);
    QVERIFY(QDir().mkpath(deep));
    const QString target = deep + QStringLiteral("copy.set");
    // This makes sure the GET line really is longer than the 150 characters in which long script
    // lines are read.
    QVERIFY(target.size() > 150);
    QSignalSpy done(&t.core->runner(), &rz::autorun::StepRunner::internalSequenceFinished);
    t.core->runner().startInternalSequence(
        {QStringLiteral("RECALL -I S0000001.set \n"),
         QStringLiteral("GET -I S0000002.set,") + target + QStringLiteral(" \n")});
    QVERIFY(done.wait(10000));
    QCOMPARE(readFile(target), t.sim->file(Store::Internal, "S0000002"));
    QVERIFY(!t.session().flags.stepsRunning);
    QCOMPARE(t.core->runner().log(), (QStringList{"RECALL", "GET"}));
}

// SET -C uploads the local file to the card store. RECALL -C of the same name on the next line
// finds it only if SET waited for the new listing before the run went on.
void AutoRunTest::setUploadsAndWaitsForListing()
{
    SimCore t(QStringLiteral("127.0.0.117"));
    QVERIFY(t.connectAndIdentify());
    const QString local = t.folder() + QStringLiteral("S0000044.set");
    QVERIFY(writeFile(local, QByteArray(204, 's')));
    QVERIFY(t.runScript("SET -C " + local.toUtf8() + "\r\nRECALL -C S0000044\r\n"));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QCOMPARE(t.sim->file(Store::Card, "S0000044"), QByteArray(204, 's'));
    QCOMPARE(t.sim->panelRecord(), QByteArray(204, 's'));
    QCOMPARE(t.op.asked.size(), 0);
}

// With firmware "1.10", SAVE sends *SAV with the name's digits instead of NAME ...;SAV, and it
// lists the internal store both before and after.
void AutoRunTest::saveUnderOlderSet()
{
    kxsim::SimOptions o;
    o.firmware = "1.10";
    SimCore t(QStringLiteral("127.0.0.118"), o);
    QVERIFY(t.connectAndIdentify());
    t.sim->clearLog();
    QVERIFY(t.runScript("SAVE -I S0000055.set\r\n"));
    QCOMPARE(t.sim->commands(),
             (QList<QByteArray>{":SRAM:STUP:LST?", "*SAV 0000055", ":SRAM:STUP:LST?"}));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
}

// When the script file cannot be opened, the operator gets a message, no steps start and the
// controls stay unlocked.
void AutoRunTest::scriptCannotBeOpened()
{
    SimCore t(QStringLiteral("127.0.0.119"));
    t.core->setAutoFileText(t.folder() + QStringLiteral("absent.txt"));
    t.core->runner().AutoRunClick();
    QCOMPARE(t.op.texts("message"), QStringList{"自動実行のファイルが開けません"});
    QVERIFY(!t.session().flags.stepsRunning);
    QVERIFY(!t.core->runner().locked());
}

QTEST_GUILESS_MAIN(AutoRunTest)
#include "tst_autorun.moc"
