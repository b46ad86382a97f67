// kxctl as a user runs it, against the simulator: every command puts on the
// wire exactly what the window's own operation does (the window's way is run
// first through the same core, from the same store contents), the files it
// writes are compared byte for byte, and failures end with the exit status
// and the one line of text they promise.
#include "panel/PanelJson.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using kxsim::Store;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

// The simulator listens on this loopback address. The expected error texts below spell it out
// literally, so the two must stay the same.
const QString kAddress = QStringLiteral("127.0.0.171");

// Holds the outcome of one kxctl run. finished is false when the run outlived its time-out and was
// killed, and status stays -1 for any exit that was not normal.
struct Result {
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;

    QStringList errLines() const
    {
        // Empty pieces are dropped, so a trailing newline does not count as a line. The tests
        // compare exact line counts.
        return QString::fromUtf8(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Store contents every case starts from; internal out of name order.
void seed(kxsim::SimHost& sim)
{
    // Both stores are cleared before filling, so contents left by an earlier operation never mix
    // in. The order 3, 1, 2 gives an unsorted listing: the trace test expects
    // "S0000003.set,S0000001.set,S0000002.set,".
    sim.clearStore(Store::Internal);
    sim.clearStore(Store::Card);
    sim.putFile(Store::Internal, "S0000003", setupBytes(3));
    sim.putFile(Store::Internal, "S0000001", setupBytes(1));
    sim.putFile(Store::Internal, "S0000002", setupBytes(2));
    sim.putFile(Store::Card, "S0000010", setupBytes(10));
}

// The simulator, the window's core on it, and a folder to run kxctl in.
// kxctl keeps its scratch files in a folder of each run's own inside the
// scratch area beside it; what a run leaves there shows.
struct Bench {
    SimCore t{kAddress};
    QTemporaryDir work;
    QString tmp;
    // The scratch area is the folder "scratch" beside the kxctl binary named by KXCTL_PATH.
    QString scratch =
        QFileInfo(QStringLiteral(KXCTL_PATH)).absolutePath() + QStringLiteral("/scratch");
    // Snapshots the run folders present when the Bench is built. It relies on scratch being
    // declared, and so initialised, above it.
    QStringList before = runFolders();

    Bench()
    {
        // Seeds the store before any case connects, so every case starts from the same store
        // contents.
        seed(*t.sim);
        tmp = work.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
    }
    // What the test's own runs kept goes with the test.
    ~Bench()
    {
        // Removes each run folder this Bench's runs left under scratch. Folders that existed
        // before it are kept.
        for (const QString& left : leftInTmp())
            QDir(scratch + QLatin1Char('/') + left).removeRecursively();
    }

    QStringList runFolders() const
    {
        // Matches every entry named kxctl-*, files as well as folders, so a stray file left by a
        // run is also caught.
        return QDir(scratch).entryList({QStringLiteral("kxctl-*")},
                                       QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QString path(const QString& name) const { return work.filePath(name); }

    // The inherited KX_ADDRESS is always removed, so the user's shell cannot steer a run. It is
    // put back only when withAddress is true. TMPDIR points at the test's own tmp folder, so
    // anything kxctl writes to the temporary folder shows up in leftInTmp.
    QProcessEnvironment environment(bool withAddress) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KX_ADDRESS"));
        if (withAddress) env.insert(QStringLiteral("KX_ADDRESS"), kAddress);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        return env;
    }

    // kxctl runs in the work folder, so relative paths in args and default output names resolve
    // there.
    Result run(const QStringList& args, bool withAddress = true, int timeoutMs = 60000)
    {
        QProcess p;
        p.setProgram(QStringLiteral(KXCTL_PATH));
        p.setArguments(args);
        p.setWorkingDirectory(work.path());
        p.setProcessEnvironment(environment(withAddress));
        p.start();
        Result r;
        r.finished = p.waitForFinished(timeoutMs);
        // After a kill, waitForFinished reaps the process. exitStatus is then CrashExit, so status
        // becomes -1 and CHECK_SUCCESS fails.
        if (!r.finished) p.kill(), p.waitForFinished();
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        // The instrument has taken in everything once it has seen the end.
        waitFor([&] { return !t.sim->isConnected(); });
        return r;
    }

    // The window's way, from a fresh connection; the bytes it put on the wire.
    QByteArray window(const std::function<bool()>& operate)
    {
        t.sim->clearLog();
        if (!t.connectAndIdentify()) return "(no connection)";
        if (!operate()) return "(the window's operation did not complete)";
        // Quitting through the window's own action makes the window's wire log end the same way a
        // kxctl run ends its connection.
        t.core->connection().QuitClick();
        waitFor([&] { return !t.sim->isConnected(); });
        return t.sim->received();
    }

    // kxctl's way from the same store contents; the bytes it put on the wire.
    QByteArray kxctl(const QStringList& args, Result* result)
    {
        // The window's operation may have changed the store (delete, save, sort), so it is
        // reseeded and kxctl starts from the same contents.
        seed(*t.sim);
        t.sim->clearLog();
        *result = run(args);
        return t.sim->received();
    }

    bool list(int node) { return t.list(node); }
    bool select(const QString& entry)
    {
        // indexOf gives -1 for a missing entry. The row is still set, and the result says whether
        // the entry existed.
        const int row = int(t.core->listing().entries().indexOf(entry));
        t.core->listing().setSelectedRow(row);
        return row >= 0;
    }
    // Besides the core becoming idle within 10 s, no transfer file may still be open, so a
    // download or upload has been closed.
    bool idle() { return t.waitIdle(10000) && !t.session().transferFile.isOpen(); }
    // Run folders left in the scratch area by this test's runs, and
    // anything in the temporary folder.
    QStringList leftInTmp() const
    {
        // Returns every entry in tmp, plus every run folder missing from the snapshot taken at
        // construction. An empty list means the run left nothing behind.
        QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString& f : runFolders())
            if (!before.contains(f)) left << f;
        return left;
    }
};

QString describe(const Result& r)
{
    // Stdout is cut to 300 bytes and stderr to 600, so failure messages stay readable.
    return QStringLiteral("status %1, out [%2], err [%3]")
        .arg(r.status)
        .arg(QString::fromUtf8(r.out.left(300)), QString::fromUtf8(r.err.left(600)));
}

} // namespace

// Passes only on exit status 0, and prints the status, stdout and stderr on failure. A killed run
// has status -1 and so fails.
#define CHECK_SUCCESS(result) QVERIFY2((result).status == 0, qPrintable(describe(result)))

class KxctlTest : public QObject
{
    Q_OBJECT

private slots:
    void identify();
    void listCard();
    void recall();
    void saveNew();
    void saveOverExisting();
    void deleteFile();
    void getFile();
    void getToStandardOutputThroughChunkedReplies();
    void put();
    void rename();
    void sort();
    void captureBitmaps();
    void capturePng();
    void runScript();
    void panelJson();
    void panelText();
    void traceShowsTheWire();
    void olderCommandSet();
    void failures_data();
    void failures();
    void connectionRefusedDoesNotHang();
    void getCutOffLeavesTheTargetAlone();
    void sortCutOffKeepsTheCopies();
    void offlineRoundTrip();
    void offlineDiffAndShortFile();
};

void KxctlTest::identify()
{
    Bench b;
    QVERIFY(b.t.started());
    const QByteArray window = b.window([] { return true; });
    Result r;
    // The bytes kxctl put on the wire must equal the window's exactly, here only the
    // identification.
    QCOMPARE(b.kxctl({"identify"}, &r), window);
    CHECK_SUCCESS(r);
    // Model, serial and firmware, one per line, as the simulator reports them.
    QCOMPARE(r.out, QByteArray("model: KX-4104\nserial: 10001\nfirmware: 1.30\n"));
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::listCard()
{
    Bench b;
    b.t.sim->putFile(Store::Card, "AB", setupBytes(4));
    const QByteArray window = b.window([&] { return b.list(StoreListing::Card); });
    Result r;
    // The seed clears the card, so AB must be added again. b.kxctl would reseed without it, so the
    // run is done by hand.
    seed(*b.t.sim);
    b.t.sim->putFile(Store::Card, "AB", setupBytes(4));
    b.t.sim->clearLog();
    r = b.run({"list", "card"});
    QCOMPARE(b.t.sim->received(), window);
    CHECK_SUCCESS(r);
    // As listed, short names with their padding.
    QCOMPARE(r.out, QByteArray("S0000010.set\n      AB.set\n"));
}

void KxctlTest::recall()
{
    Bench b;
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal) || !b.select("S0000002.set")) return false;
        b.t.core->setupOps().Set_RecallClick();
        // The window's recall has finished once the simulator has received the ";RCL" line.
        return b.t.sim->waitForReceived(";RCL\n");
    });
    Result r;
    QCOMPARE(b.kxctl({"recall", "S0000002.set"}, &r), window);
    CHECK_SUCCESS(r);
    // The internal store is addressed through :SRAM, and the name is sent without ".set".
    QVERIFY(window.endsWith(":SRAM:STUP:NAME S0000002;RCL\n"));
    // The same from the card, the name without ".set".
    Result card;
    const QByteArray wire = b.kxctl({"recall", "card", "S0000010"}, &card);
    CHECK_SUCCESS(card);
    // A card recall uses :CARD instead, and kxctl accepts the name without the extension.
    QVERIFY(wire.endsWith(":CARD:STUP:NAME S0000010;RCL\n"));
}

void KxctlTest::saveNew()
{
    Bench b;
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal)) return false;
        // The queued answer stands in for the name the window's Save-New dialog asks for.
        b.t.op.nameAnswers.enqueue(QStringLiteral("S0000007"));
        b.t.core->setupOps().NewClick();
        return b.idle();
    });
    Result r;
    QCOMPARE(b.kxctl({"save", "S0000007"}, &r), window);
    CHECK_SUCCESS(r);
    QVERIFY(!b.t.sim->file(Store::Internal, "S0000007").isEmpty());
}

void KxctlTest::saveOverExisting()
{
    Bench b;
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal) || !b.select("S0000003.set")) return false;
        b.t.core->setupOps().OverWriteClick();
        return b.idle();
    });
    Result r;
    QCOMPARE(b.kxctl({"save", "--force", "S0000003.set"}, &r), window);
    CHECK_SUCCESS(r);
    // The store's file no longer matches its seed, so the instrument's current setup was written
    // over it.
    QVERIFY(b.t.sim->file(Store::Internal, "S0000003") != setupBytes(3));
}

void KxctlTest::deleteFile()
{
    Bench b;
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal) || !b.select("S0000001.set")) return false;
        // The Yes answer confirms the window's delete question. kxctl deletes without asking.
        b.t.op.yesNoAnswers.enqueue(true);
        b.t.core->setupOps().Delete1Click();
        return b.idle();
    });
    Result r;
    QCOMPARE(b.kxctl({"delete", "internal", "S0000001"}, &r), window);
    CHECK_SUCCESS(r);
    // The two remaining files keep their seeded order, 3 before 2.
    QCOMPARE(b.t.sim->listing(Store::Internal), (QStringList{"S0000003.set", "S0000002.set"}));
}

void KxctlTest::getFile()
{
    Bench b;
    const QString windowCopy = b.path(QStringLiteral("window.set"));
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Card) || !b.select("S0000010.set")) return false;
        // The queued path answers the window's save-file dialog.
        b.t.op.fileAnswers.enqueue(windowCopy);
        b.t.core->transfer().PC1Click();
        return b.idle();
    });
    Result r;
    QCOMPARE(b.kxctl({"get", "card", "S0000010"}, &r), window);
    CHECK_SUCCESS(r);
    // The default name in the current folder.
    QCOMPARE(readFile(b.path(QStringLiteral("S0000010.set"))), setupBytes(10));
    QCOMPARE(readFile(windowCopy), setupBytes(10));
    QCOMPARE(b.leftInTmp(), QStringList());

    // A file that exists is replaced when asked for; a folder takes NAME.set.
    QVERIFY(writeFile(b.path(QStringLiteral("old.set")), "old"));
    // Without a store name, get reads from the internal store, where S0000002 lives. --force lets
    // it replace old.set.
    CHECK_SUCCESS(b.run({"get", "--force", "S0000002", "old.set"}));
    QCOMPARE(readFile(b.path(QStringLiteral("old.set"))), setupBytes(2));
    QVERIFY(QDir().mkpath(b.path(QStringLiteral("sub"))));
    // Given a folder as the target, the file is written into it as NAME.set.
    CHECK_SUCCESS(b.run({"get", "S0000003", "sub"}));
    QCOMPARE(readFile(b.path(QStringLiteral("sub/S0000003.set"))), setupBytes(3));
}

void KxctlTest::getToStandardOutputThroughChunkedReplies()
{
    Bench b;
    kxsim::SimOptions o = b.t.sim->options();
    // The simulator sends replies in 5-byte pieces, so kxctl must reassemble the block across many
    // reads.
    o.chunkSize = 5;
    b.t.sim->setOptions(o);
    const Result r = b.run({"get", "S0000001.set", "-"});
    CHECK_SUCCESS(r);
    // With "-" as the target, stdout must hold exactly the 204 file bytes, with nothing else
    // printed there.
    QCOMPARE(r.out, setupBytes(1));
}

void KxctlTest::put()
{
    Bench b;
    const QString one = b.path(QStringLiteral("S0000005.set"));
    const QString two = b.path(QStringLiteral("AB.set"));
    QVERIFY(writeFile(one, setupBytes(5)));
    // The second file is cut to 100 bytes, so it is short of a full setup and triggers the size
    // question.
    QVERIFY(writeFile(two, setupBytes(6).left(100)));
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Card)) return false;
        // The short file is sent once the operator says Yes to its size.
        b.t.op.yesNoAnswers.enqueue(true);
        b.t.core->dropFiles({one, two});
        // The card held one file, so three listed entries means both drops arrived.
        return waitFor([&] { return b.t.sim->listing(Store::Card).size() == 3; }) && b.idle();
    });
    Result r;
    // kxctl's --force takes the place of the window's Yes to the short file's size.
    QCOMPARE(b.kxctl({"put", "--force", "card", one, two}, &r), window);
    CHECK_SUCCESS(r);
    QCOMPARE(b.t.sim->file(Store::Card, "S0000005"), setupBytes(5));
    // The short file is stored padded with zero bytes: 100 sent plus 104 zeros make 204.
    QCOMPARE(b.t.sim->file(Store::Card, "AB"), setupBytes(6).left(100) + QByteArray(104, '\0'));
    // The short file is named in a warning.
    QCOMPARE(r.errLines().size(), 1);
    QVERIFY2(r.errLines().first().startsWith("kxctl: warning: " + two), r.err.constData());
}

void KxctlTest::rename()
{
    Bench b;
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal) || !b.select("S0000001.set")) return false;
        // The rename runs in two steps: Rename1Click must succeed and the core go idle before the
        // new name is entered.
        if (!b.t.core->transfer().Rename1Click() || !b.idle()) return false;
        b.t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
        return waitFor([&] {
                   return b.t.core->listing().entries().contains(QStringLiteral("S0000009.set"));
               }) &&
               b.idle();
    });
    Result r;
    QCOMPARE(b.kxctl({"rename", "S0000001", "S0000009.set"}, &r), window);
    CHECK_SUCCESS(r);
    // The first file's contents now sit under the new name, and the old name is gone.
    QCOMPARE(b.t.sim->file(Store::Internal, "S0000009"), setupBytes(1));
    QVERIFY(b.t.sim->file(Store::Internal, "S0000001").isEmpty());
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::sort()
{
    Bench b;
    const QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal)) return false;
        b.t.core->sorter().SortButClick();
        // The window's sort is complete when the session shows this exact status text.
        return waitFor([&] { return b.t.session().status() == QStringLiteral("Sort 完了"); },
                       20000);
    });
    Result r;
    QCOMPARE(b.kxctl({"sort"}, &r), window);
    CHECK_SUCCESS(r);
    // After sorting, the listing is in name order, and each file still holds its own seeded bytes.
    QCOMPARE(b.t.sim->listing(Store::Internal),
             (QStringList{"S0000001.set", "S0000002.set", "S0000003.set"}));
    for (char n : {1, 2, 3})
        QCOMPARE(b.t.sim->file(Store::Internal, "S000000" + QByteArray::number(n)), setupBytes(n));
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::captureBitmaps()
{
    Bench b;
    QTemporaryDir windowFolder;
    const QByteArray window = b.window([&] {
        auto& c = b.t.core->captureControls();
        c.setSaveChecked(true);
        c.setManualNumbering(false);
        c.setAutoChecked(true);
        // The window takes two pictures into its own folder. Only the first, D0, is checked below.
        c.setPageNum(2);
        c.setFolder(windowFolder.path());
        b.t.core->capture().CDSPClick();
        return waitFor([&] {
            return b.t.core->capture().idle() &&
                   b.t.session().replyHandler() == ReplyHandler::ignoreReply;
        });
    });
    QVERIFY(QDir().mkpath(b.path(QStringLiteral("shots"))));
    // Taking D1 in advance means the first free run of two numbers is D2 and D3, not D0 and D1.
    QVERIFY(writeFile(b.path(QStringLiteral("shots/D1.bmp")), "taken"));
    Result r;
    QCOMPARE(b.kxctl({"capture", "-n", "2", "-o", "shots"}, &r), window);
    CHECK_SUCCESS(r);
    // The next free run of two numbers, as the window's automatic numbering.
    QCOMPARE(r.out, QByteArray("shots/D2.bmp\nshots/D3.bmp\n"));
    const QByteArray screen = b.t.sim->screenBitmap();
    QCOMPARE(readFile(b.path(QStringLiteral("shots/D2.bmp"))), screen);
    QCOMPARE(readFile(b.path(QStringLiteral("shots/D3.bmp"))), screen);
    // The window's folder was empty, so its numbering starts at D0.
    QCOMPARE(readFile(windowFolder.filePath(QStringLiteral("D0.bmp"))), screen);
    QCOMPARE(readFile(b.path(QStringLiteral("shots/D1.bmp"))), QByteArray("taken"));
    // D0 stays unused in shots, because D0 and D1 together do not form a free run of two.
    QVERIFY(!QFile::exists(b.path(QStringLiteral("shots/D0.bmp"))));
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::capturePng()
{
    Bench b;
    kxsim::SimOptions o = b.t.sim->options();
    // Seven junk bytes come before the bitmap and replies arrive in 1000-byte pieces, so kxctl
    // must find where the bitmap starts.
    o.junkBeforeBitmap = 7;
    o.chunkSize = 1000;
    b.t.sim->setOptions(o);
    // D0.png already exists, so the picture goes to D1.png.
    QVERIFY(writeFile(b.path(QStringLiteral("D0.png")), "taken"));
    const Result r = b.run({"capture", "--format", "png"});
    CHECK_SUCCESS(r);
    QCOMPARE(r.out, QByteArray("./D1.png\n"));
    QImage expected;
    QVERIFY(expected.loadFromData(b.t.sim->screenBitmap(), "BMP"));
    const QImage png(b.path(QStringLiteral("D1.png")), "PNG");
    QVERIFY(!png.isNull());
    // Both images are converted to RGB32, so only the pixels are compared, not the stored format.
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
    // No BMP file is left beside the PNG.
    QVERIFY(!QFile::exists(b.path(QStringLiteral("D1.bmp"))));
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::runScript()
{
    Bench b;
    const QString fetched = b.path(QStringLiteral("fromcard.set"));
    const QString script = b.path(QStringLiteral("job.txt"));
    QVERIFY(writeFile(script, "/ a job\r\n"
                              "RECALL -I S0000002\r\n"
                              "GET -C S0000010," +
                                  fetched.toUtf8() +
                                  "\r\n"
                                  "SAVE -I S0000008\r\n"));
    const QByteArray window = b.window([&] {
        b.t.core->setAutoFileText(script);
        b.t.core->runner().AutoRunClick();
        return waitFor([&] { return !b.t.session().flags.stepsRunning; }, 30000) &&
               b.t.session().status() == QStringLiteral("実行終了");
    });
    // The window's copy is removed, so the file read below must come from the kxctl run.
    QVERIFY(QFile::remove(fetched));
    Result r;
    QCOMPARE(b.kxctl({"run", script}, &r), window);
    CHECK_SUCCESS(r);
    // Stdout names the start and then each command as it runs.
    QCOMPARE(r.out, QByteArray("AutoRun Start\nRECALL\nGET\nSAVE\n"));
    QCOMPARE(readFile(fetched), setupBytes(10));
    QVERIFY(!b.t.sim->file(Store::Internal, "S0000008").isEmpty());

    // A question stops the script: exit status 1, the question and the line.
    QVERIFY(writeFile(script, "RECALL -I S0000099\r\nSAVE -I S0000009\r\n"));
    const Result stopped = b.run({"run", script});
    QCOMPARE(stopped.status, 1);
    QCOMPARE(stopped.errLines(),
             (QStringList{"kxctl: Can't find the recall file. Stop? (answered yes)",
                          "kxctl: the script stopped at line 1"}));
    QVERIFY(b.t.sim->file(Store::Internal, "S0000009").isEmpty());
}

void KxctlTest::panelJson()
{
    Bench b;
    const QByteArray window = b.window([&] {
        b.t.core->panelExchange().panel1Click();
        return waitFor([&] { return !b.t.session().flags.stepsRunning; }, 20000);
    });
    Result r;
    QCOMPARE(b.kxctl({"panel", "--json"}, &r), window);
    CHECK_SUCCESS(r);
    // kxctl's JSON must match panelToJson applied to the simulator's own panel record, byte for
    // byte.
    QCOMPARE(r.out, rz::panel::panelToJson(b.t.sim->panelRecord()));
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::panelText()
{
    Bench b;
    const Result r = b.run({"panel"});
    CHECK_SUCCESS(r);
    const QList<QByteArray> lines = r.out.split('\n');
    // The text form starts with the tag line and holds labelled fields, checked here by labels as
    // the program prints them.
    QVERIFY(lines.first().startsWith("tag: "));
    QVERIFY(r.out.contains("\nCH1 Volts/DIV: "));
    QVERIFY(r.out.contains("\nTRIG LEVEL: "));
    QVERIFY(r.out.contains("\nPersistense: "));
}

void KxctlTest::traceShowsTheWire()
{
    Bench b;
    const Result r = b.run({"--trace", "list"});
    CHECK_SUCCESS(r);
    const QStringList lines = r.errLines();
    // Every trace line starts with a time stamp of hours, minutes, seconds and milliseconds, then
    // ">" for sent or "<" for received.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d [<>] "));
    for (const QString& line : lines)
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    // Four lines: the identification request and its reply, then the listing request and its
    // reply.
    QCOMPARE(lines.size(), 4);
    // 6 bytes: the five characters of "*IDN?" plus the newline, which is shown in hex as 0a.
    QVERIFY(lines[0].endsWith(QStringLiteral("> 6 bytes: \"*IDN?\" 0a")));
    QVERIFY(lines[1].contains(QStringLiteral("< 33 bytes: \"KX-4104")));
    QVERIFY(lines[2].endsWith(QStringLiteral("> 16 bytes: \":SRAM:STUP:LST?\" 0a")));
    // 40 bytes: three 13-byte entries make 39, plus the newline.
    QVERIFY(lines[3].endsWith(
        QStringLiteral("< 40 bytes: \"S0000003.set,S0000001.set,S0000002.set,\" 0a")));

    // Binary bytes in hex; bitmaps by their length.
    const Result save = b.run({"--trace", "save", "AB"});
    CHECK_SUCCESS(save);
    // A new setup name goes out as 9 bytes, "AB" followed by seven zero bytes. The zero bytes are
    // shown in hex.
    QVERIFY2(save.err.contains("> 9 bytes: \"AB\" 00 00 00 00 00 00 00\n"), save.err.constData());
    const Result shot = b.run({"--trace", "capture"});
    CHECK_SUCCESS(shot);
    QVERIFY(shot.err.contains(" bytes of bitmap data\n"));
    // The bitmap is summarised by its length, so its raw bytes, such as the "BM6" start, never
    // appear in the trace.
    QVERIFY(!shot.err.contains("BM6"));
}

void KxctlTest::olderCommandSet()
{
    Bench b;
    kxsim::SimOptions o = b.t.sim->options();
    // With firmware 1.10 the simulator speaks the older command set, where a recall becomes "*RCL"
    // with the 7 digits.
    o.firmware = "1.10";
    b.t.sim->setOptions(o);

    QByteArray window = b.window([&] {
        if (!b.list(StoreListing::Internal) || !b.select("S0000002.set")) return false;
        b.t.core->setupOps().Set_RecallClick();
        return b.t.sim->waitForReceived("*RCL 0000002\n");
    });
    Result r;
    QCOMPARE(b.kxctl({"recall", "S0000002"}, &r), window);
    CHECK_SUCCESS(r);

    // A new file: the Save-New dialog takes the 7 digits after its "S".
    window = b.window([&] {
        if (!b.list(StoreListing::Internal)) return false;
        b.t.op.nameAnswers.enqueue(QStringLiteral("0000006"));
        b.t.core->setupOps().NewClick();
        return b.idle();
    });
    QCOMPARE(b.kxctl({"save", "S0000006"}, &r), window);
    CHECK_SUCCESS(r);
    // A save in the older set sends "*SAV" with the digits, and the window then lists the store
    // again.
    QVERIFY(window.endsWith("*SAV 0000006\n:SRAM:STUP:LST?\n"));

    struct Refusal {
        QStringList args;
        QString message;
    };
    // Each message is a prefix of the one line kxctl prints for a request the older set cannot do.
    const QList<Refusal> refusals{
        {{"save", "AB"}, "kxctl: this instrument (older command set) saves only under S and 7"},
        {{"save", "card", "S0000011"}, "kxctl: this instrument (older command set) saves in the"},
        {{"recall", "card", "S0000010"}, "kxctl: this instrument (older command set) recalls from"},
        {{"delete", "S0000001"}, "kxctl: this instrument (older command set) cannot delete"},
        {{"rename", "S0000001", "S0000004"}, "kxctl: this instrument (older command set) cannot"},
        {{"panel"}, "kxctl: this instrument (older command set) has no panel exchange"},
    };
    for (const Refusal& refusal : refusals) {
        b.t.sim->clearLog();
        const Result refused = b.run(refusal.args);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.startsWith(refusal.message.toUtf8()), refused.err.constData());
        // Nothing beyond the identification and the listing went out.
        for (const QByteArray& c : b.t.sim->commands())
            QVERIFY2(c == "*IDN?" || c.endsWith("LST?"), c.constData());
    }
}

void KxctlTest::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // The rows show status 2 for usage and local-file errors, 1 for failures the instrument
    // reports, and 3 when the capture folder is missing.
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << true << 2 << "kxctl: unknown command frobnicate";
    QTest::newRow("no command") << QStringList{} << true << 2 << "kxctl: no command";
    QTest::newRow("unknown option")
        << QStringList{"list", "--frob"} << true << 2 << "kxctl: unknown option --frob";
    QTest::newRow("option of another command") << QStringList{"list", "--json"} << true << 2
                                               << "kxctl: option --json does not apply to list";
    QTest::newRow("missing argument")
        << QStringList{"recall"} << true << 2 << "kxctl: recall wants [internal|card] NAME";
    QTest::newRow("count beyond 20") << QStringList{"capture", "-n", "21"} << true << 2
                                     << "kxctl: -n wants a number from 1 to 20";
    // withAddress is false here, and no -a is given, so kxctl has no address at all.
    QTest::newRow("no address") << QStringList{"identify"} << false << 2
                                << "kxctl: no address: give --address or set KX_ADDRESS";
    QTest::newRow("host name") << QStringList{"-a", "localhost", "identify"} << false << 2
                               << "kxctl: localhost is not a dotted IPv4 address";
    // The short form 127.1 is refused even though it names a valid address: only four dotted parts
    // are accepted.
    QTest::newRow("short address") << QStringList{"--address=127.1", "identify"} << false << 2
                                   << "kxctl: 127.1 is not a dotted IPv4 address";
    QTest::newRow("missing on the instrument") << QStringList{"get", "S0000099"} << true << 1
                                               << "kxctl: S0000099.set: no such file in the "
                                                  "internal store";
    QTest::newRow("recall missing on the card")
        << QStringList{"recall", "card", "S0000001"} << true << 1
        << "kxctl: S0000001.set: no such file in the card "
           "store";
    QTest::newRow("delete missing")
        << QStringList{"delete", "S0000099"} << true << 1 << "kxctl: S0000099.set: no such file";
    QTest::newRow("rename onto an existing name")
        << QStringList{"rename", "S0000001", "S0000002"} << true << 1
        << "kxctl: S0000002.set already exists in the internal store";
    QTest::newRow("save name too long") << QStringList{"save", "S00000001"} << true << 2
                                        << "kxctl: S00000001: a setup name is 1 to 8 characters";
    QTest::newRow("unreadable local file") << QStringList{"put", "nothing-here.set"} << true << 2
                                           << "kxctl: nothing-here.set: cannot read";
    QTest::newRow("folder to put")
        << QStringList{"put", "."} << true << 2 << "kxctl: .: is a folder, not a file";
    // decode works offline, so this row needs no address.
    QTest::newRow("folder to decode")
        << QStringList{"decode", "."} << false << 2 << "kxctl: .: is a folder, not a file";
    QTest::newRow("unreadable file to decode")
        << QStringList{"decode", "nothing.set"} << false << 2 << "kxctl: nothing.set: cannot read";
    QTest::newRow("capture into no folder")
        << QStringList{"capture", "-o", "nowhere"} << true << 3 << "kxctl: nowhere: not a folder";
    QTest::newRow("script missing")
        << QStringList{"run", "nojob.txt"} << true << 2 << "kxctl: nojob.txt: cannot read";
}

void KxctlTest::failures()
{
    QFETCH(QStringList, args);
    QFETCH(bool, withAddress);
    QFETCH(int, status);
    QFETCH(QString, message);

    Bench b;
    // Both listings are recorded before the run, to prove afterwards that a failing command
    // changed neither store.
    const QList<QStringList> before{b.t.sim->listing(Store::Internal),
                                    b.t.sim->listing(Store::Card)};
    const Result r = b.run(args, withAddress);
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    // A failure prints nothing on stdout; its one line goes to stderr.
    QCOMPARE(r.out, QByteArray());
    // One line, in English, starting "kxctl: ".
    QCOMPARE(r.errLines().size(), 1);
    QVERIFY2(r.errLines().first().startsWith(message), r.err.constData());
    QCOMPARE((QList<QStringList>{b.t.sim->listing(Store::Internal), b.t.sim->listing(Store::Card)}),
             before);
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::connectionRefusedDoesNotHang()
{
    Bench b;
    // With the simulator stopped, the connection is refused instead of timing out.
    b.t.sim->stop();
    // Bounded well above the connect time-out only so that a hang fails the
    // case instead of the suite.
    const Result r =
        b.run({"-a", kAddress, "list"}, false, rz::link::Session::connectTimeoutMs + 15000);
    QVERIFY(r.finished);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.errLines(),
             QStringList{"kxctl: cannot connect to 127.0.0.171: connection refused while "
                         "identifying the instrument"});
    QCOMPARE(b.leftInTmp(), QStringList());
}

void KxctlTest::getCutOffLeavesTheTargetAlone()
{
    Bench b;
    QVERIFY(writeFile(b.path(QStringLiteral("keep.set")), "precious"));
    b.t.sim->dropConnectionOn(";GET?");
    // The instrument closes the link when the file is requested. Even with --force, keep.set must
    // keep its old contents.
    const Result r = b.run({"get", "--force", "S0000001", "keep.set"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.errLines().first().startsWith(
                 "kxctl: the connection to 127.0.0.171 was lost (the instrument closed the "
                 "connection) while fetching S0000001.set"),
             r.err.constData());
    QCOMPARE(readFile(b.path(QStringLiteral("keep.set"))), QByteArray("precious"));
    QCOMPARE(b.leftInTmp(), QStringList());

    // Cut at the announcement of an upload: the command fails, saying so.
    b.t.sim->clearFaults();
    QVERIFY(writeFile(b.path(QStringLiteral("S0000004.set")), setupBytes(4)));
    // The link is cut when the 204-byte upload is announced, so the file must not appear on the
    // instrument.
    b.t.sim->dropConnectionOn(";SET 204");
    const Result put = b.run({"put", "S0000004.set"});
    QCOMPARE(put.status, 1);
    QVERIFY2(put.err.startsWith("kxctl: the connection to 127.0.0.171 was lost"),
             put.err.constData());
    QVERIFY(b.t.sim->file(Store::Internal, "S0000004").isEmpty());
    QCOMPARE(b.leftInTmp(), QStringList());

    // Cut in the middle of the bitmap: no picture file is left half written.
    b.t.sim->clearFaults();
    kxsim::SimOptions o = b.t.sim->options();
    // 33 is the length of the identification reply seen in the trace test, so the link closes
    // 100000 bytes into the bitmap reply.
    o.closeAfterReplyBytes = 33 + 100000;
    b.t.sim->setOptions(o);
    const Result shot = b.run({"capture"});
    QCOMPARE(shot.status, 1);
    QVERIFY(!QFile::exists(b.path(QStringLiteral("D0.bmp"))));
}

void KxctlTest::sortCutOffKeepsTheCopies()
{
    Bench b;
    // Cut while writing back the second file: the third exists only as a copy.
    b.t.sim->dropConnectionOn(";SET 204", 2);
    const Result r = b.run({"sort"});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("files not yet written back exist only as copies: they are in " +
                            b.scratch.toUtf8() + "/kxctl-"),
             r.err.constData());
    // Exactly one run folder survives, and it holds the copies the error message points to.
    const QStringList kept = b.leftInTmp();
    QCOMPARE(kept.size(), 1);
    QByteArrayList found;
    QDirIterator it(b.scratch + QLatin1Char('/') + kept.first(), {QStringLiteral("*.set")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << readFile(it.next());
    // Every file is either back on the instrument or present among the kept copies, so none is
    // lost.
    for (char n : {1, 2, 3}) {
        const QByteArray name = "S000000" + QByteArray::number(n);
        QVERIFY2(!b.t.sim->file(Store::Internal, name).isEmpty() || found.contains(setupBytes(n)),
                 name.constData());
    }
}

void KxctlTest::offlineRoundTrip()
{
    Bench b;
    QByteArray original = b.t.sim->panelRecord();
    original[190] = 0x5a; // a byte no field names travels in raw
    QVERIFY(writeFile(b.path(QStringLiteral("a.set")), original));
    // decode and encode work on files only, so they run without an address.
    const Result json = b.run({"decode", "--json", "a.set"}, false);
    CHECK_SUCCESS(json);
    QVERIFY(writeFile(b.path(QStringLiteral("a.json")), json.out));
    CHECK_SUCCESS(b.run({"encode", "a.json", "-o", "b.set"}, false));
    // Re-encoding the JSON reproduces the original bytes exactly, including the unnamed byte set
    // above.
    QCOMPARE(readFile(b.path(QStringLiteral("b.set"))), original);
    // Default output: the JSON file's name with .set, there already.
    CHECK_SUCCESS(b.run({"encode", "--force", "a.json"}, false));
    QCOMPARE(readFile(b.path(QStringLiteral("a.set"))), original);

    // A field out of range names itself; nothing is written.
    QByteArray bad = json.out;
    // Putting a 9 before the focus value's digits pushes it out of range.
    bad.replace("\"focus\": {\"value\": ", "\"focus\": {\"value\": 9");
    QVERIFY(writeFile(b.path(QStringLiteral("bad.json")), bad));
    const Result refused = b.run({"encode", "bad.json"}, false);
    // The refusal has status 2, names the file and field, and writes no default output.
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.errLines().first().startsWith("kxctl: bad.json: focus: "),
             refused.err.constData());
    QVERIFY(!QFile::exists(b.path(QStringLiteral("bad.set"))));
}

void KxctlTest::offlineDiffAndShortFile()
{
    Bench b;
    QVERIFY(writeFile(b.path(QStringLiteral("a.set")), setupBytes(1)));
    QByteArray other = setupBytes(1);
    // Exactly one byte, at offset 190, differs between the two files.
    other[190] = char(other[190] + 1);
    QVERIFY(writeFile(b.path(QStringLiteral("b.set")), other));
    QVERIFY(writeFile(b.path(QStringLiteral("short.set")), setupBytes(1).left(100)));

    const Result same = b.run({"diff", "a.set", "a.set"}, false);
    QCOMPARE(same.status, 0);
    QCOMPARE(same.out, QByteArray());
    const Result differ = b.run({"diff", "a.set", "b.set"}, false);
    QCOMPARE(differ.status, 1);
    // diff exits 1 and reports the differing offset under "other bytes".
    QCOMPARE(differ.out, QByteArray("other bytes differ at: 190\n"));

    const Result shortFile = b.run({"decode", "short.set"}, false);
    CHECK_SUCCESS(shortFile);
    // A 100-byte file still decodes with status 0, with one warning that names the size. The
    // missing bytes read as zero, so A Inten shows 0.
    QCOMPARE(shortFile.errLines(),
             QStringList{"kxctl: warning: short.set: 100 bytes, not 204; the missing bytes "
                         "read as zero"});
    QVERIFY(shortFile.out.contains("\nA Inten: 0\n"));
}

// QTEST_GUILESS_MAIN builds a QCoreApplication. This file drives the core and the simulator only,
// with no windows shown.
QTEST_GUILESS_MAIN(KxctlTest)
#include "tst_kxctl.moc"
