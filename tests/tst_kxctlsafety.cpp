// kxctl where it meets the PC: names from the instrument never lead a file
// outside the folder the user named, its bytes never reach the terminal
// raw, no output is lost in silence, a killed run leaves no scratch folder
// behind, and a failure says its cause. Each case runs a private copy of
// kxctl, so its scratch area is the case's own.
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <csignal>

#include <signal.h>
#include <unistd.h>

using kxsim::Store;

namespace
{

// The simulator answers on this loopback address. Kx hands it to kxctl in KX_ADDRESS, and the
// "connection lost" messages in messagesSayTheCause quote it.
const QString kAddress = QStringLiteral("127.0.82.1");
// Nothing listens here.
const QString kRefusing = QStringLiteral("127.0.82.9");

// What one kxctl run left behind. finished is false when the time limit ran out and the process
// had to be killed. status stays -1 after a crash, since no exit code means anything then.
struct Result {
    bool finished = false;
    bool crashed = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Cuts standard output to 300 bytes and standard error to 600 so a failed QVERIFY2 prints a
// readable line and not a whole setup file.
QString describe(const Result& r)
{
    return QStringLiteral("status %1, out [%2], err [%3]")
        .arg(r.status)
        .arg(QString::fromUtf8(r.out.left(300)), QString::fromUtf8(r.err.left(600)));
}

// Bytes a terminal would act on: C0 controls but the line feed, DEL, and C1
// controls as UTF-8 encodes them.
bool terminalSafe(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Tab and carriage return fail too: the line feed is the only control byte let through.
        if ((c < 0x20 && c != '\n') || c == 0x7f) return false;
        // C1 controls U+0080 to U+009F are two bytes in UTF-8, a C2 lead and a second byte 80 to
        // 9F. So C2 9B (U+009B) fails, while C2 A0 passes. A C2 as the last byte has no second
        // byte to check and passes.
        if (c == 0xc2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(bytes[i + 1]) < 0xa0)
            return false;
    }
    return true;
}

// Every file and folder under root, relative to it.
QStringList tree(const QString& root)
{
    QStringList found;
    // Hidden and System are included so a dot file, a socket or a dangling link that kxctl leaves
    // still changes the snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    // Sorted so two snapshots of the same tree compare equal whatever order the iterator walked it
    // in.
    found.sort();
    return found;
}

// A simulator, and a private kxctl: root/bin/kxctl, its scratch area
// root/bin/scratch, runs in root/work/a/b so that "../.." stays inside root.
struct Kx {
    // Each Kx starts its own simulator on kAddress. The constructor body sets up the simulator's
    // stores.
    SimCore t{kAddress};
    // root has to stay declared above bin, program, scratch and work, because their initializers
    // read it and members are built in declaration order.
    QTemporaryDir root;
    QString bin = root.filePath(QStringLiteral("bin"));
    QString program = bin + QStringLiteral("/kxctl");
    QString scratch = bin + QStringLiteral("/scratch");
    QString work = root.filePath(QStringLiteral("work/a/b"));
    // Starts from the test's own environment. The constructor adds to it, and a test may change
    // env further before calling run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Kx()
    {
        QDir().mkpath(bin);
        QDir().mkpath(work);
        // With the copy in root/bin, the scratch area bin/scratch lies inside root, so each Kx
        // gets a fresh one and tree snapshots can see it.
        QFile::copy(QStringLiteral(KXCTL_PATH), program);
        // ready() checks that the copy can be executed, so a failed copy shows up there and not as
        // an odd run result.
        QFile::setPermissions(program, QFile::permissions(QStringLiteral(KXCTL_PATH)));
        env.insert(QStringLiteral("KX_ADDRESS"), kAddress);
        // The temporary directory is pointed inside root, so anything kxctl leaves there appears
        // in tree(root) snapshots.
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        QDir().mkpath(root.filePath(QStringLiteral("tmp")));
        // Each case starts from the same stores: both empty except S0000001 in the internal store,
        // holding setupBytes(1).
        t.sim->clearStore(Store::Internal);
        t.sim->clearStore(Store::Card);
        t.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
    }
    // Every test checks this first. It fails when the simulator did not start or the copied
    // program is not executable.
    bool ready() const { return t.started() && QFileInfo(program).isExecutable(); }

    // Kept apart from run so signalRemovesTheScratchFolder can start the process itself, read its
    // id and signal it.
    void prepare(QProcess& p, const QStringList& args) const
    {
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(work);
        p.setProcessEnvironment(env);
    }

    Result finish(QProcess& p, int timeoutMs = 60000)
    {
        Result r;
        // On timeout the process is killed and waited for with QProcess's default limit, so the
        // fields below are read from a dead process.
        r.finished = p.waitForFinished(timeoutMs);
        if (!r.finished) p.kill(), p.waitForFinished();
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        // After a crash exitCode() carries no meaning, so status is left at -1.
        r.status = r.crashed ? -1 : p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        // Waits until kxctl's session with the simulator has closed. Otherwise the next run, or a
        // check of the simulator's state, could overlap it.
        waitFor([&] { return !t.sim->isConnected(); });
        return r;
    }

    Result run(const QStringList& args, const QString& stdoutFile = {})
    {
        QProcess p;
        prepare(p, args);
        // With a file given, standard output goes there (for example /dev/full) and r.out stays
        // empty.
        if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
        p.start();
        return finish(p);
    }

    // Names are taken relative to root/work/a/b, the folder kxctl runs in.
    QString path(const QString& name) const { return QDir(work).filePath(name); }
    QStringList runFolders() const
    {
        // Only entries starting "kxctl-" count as run folders, so other files in the area, such as
        // bmpfile.bmp or the sort-* folders, are left out.
        return QDir(scratch).entryList({QStringLiteral("kxctl-*")},
                                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
};

// A process id that no longer exists.
qint64 deadProcess()
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    p.waitForFinished();
    // When processId() reports no id (0 or less), 999999 is used instead.
    return p.processId() > 0 ? p.processId() : 999999;
}

} // namespace

// Each slot is one test; a slot ending in _data supplies its rows.
class KxctlSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void instrumentNamesStayInTheFolder_data();
    void instrumentNamesStayInTheFolder();
    void encodeNeverReplacesItsInput_data();
    void encodeNeverReplacesItsInput();
    void standardOutputErrors_data();
    void standardOutputErrors();
    void controlBytesEscaped_data();
    void controlBytesEscaped();
    void signalRemovesTheScratchFolder_data();
    void signalRemovesTheScratchFolder();
    void staleScratchFoldersRemoved();
    void unwritableHome_data();
    void unwritableHome();
    void messagesSayTheCause_data();
    void messagesSayTheCause();
};

// Each row puts a file in the internal store under name and runs get with it. Used as a local file
// name, each of these names would leave the working folder or carry terminal controls.
void KxctlSafetyTest::instrumentNamesStayInTheFolder_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("args");

    // From root/work/a/b, "../../xx" would be root/work/xx. The nesting keeps even this escape
    // inside root, so the tree snapshot can catch it.
    QTest::newRow("two folders up") << QByteArray("../../xx") << QStringList{"get", "../../xx"};
    QTest::newRow("one up, name with .set") << QByteArray("../x") << QStringList{"get", "../x.set"};
    // The test checks afterwards that /etc/pas.set was never created.
    QTest::newRow("absolute") << QByteArray("/etc/pas") << QStringList{"get", "/etc/pas"};
    QTest::newRow("into a subfolder") << QByteArray("sub/x") << QStringList{"get", "sub/x"};
    QTest::newRow("up from a folder given")
        << QByteArray("../y") << QStringList{"get", "../y", "dir"};
    QTest::newRow("escape sequence")
        << QByteArray("\x1b[2Jx") << QStringList{"get", QString::fromLatin1("\x1b[2Jx")};
    // The literal is split because a C++ hex escape takes every hex digit after it; "\x9b2J" in
    // one piece would not be the byte 9B followed by "2J".
    QTest::newRow("C1 control") << QByteArray("A\x9b"
                                              "2J")
                                << QStringList{"get", QString::fromLatin1("A\x9b"
                                                                          "2J")};
}

void KxctlSafetyTest::instrumentNamesStayInTheFolder()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, args);
    Kx k;
    QVERIFY(k.ready());
    QVERIFY(QDir().mkpath(k.path(QStringLiteral("dir"))));
    k.t.sim->putFile(Store::Internal, name, setupBytes(7));
    // The snapshot covers all of root: work, bin with its scratch area, and tmp.
    const QStringList before = tree(k.root.path());
    const Result r = k.run(args);
    QVERIFY(r.finished);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith("kxctl: ") && r.err.contains("give FILE"), qPrintable(describe(r)));
    // The refusal is exactly one line on standard error.
    QCOMPARE(r.err.count('\n'), 1);
    // Nothing written anywhere: not outside, not inside, no scratch left.
    QCOMPARE(tree(k.root.path()), before);
    QVERIFY(!QFile::exists(QStringLiteral("/etc/pas.set")));

    // With FILE the user says where the copy goes, and it comes.
    const Result named = k.run({"get", QString::fromLatin1(name), "copy.set"});
    QVERIFY2(named.status == 0, qPrintable(describe(named)));
    QCOMPARE(readFile(k.path(QStringLiteral("copy.set"))), setupBytes(7));
}

// Each row gives an output path that leads back to the input a.json, and how the test makes that
// alias.
void KxctlSafetyTest::encodeNeverReplacesItsInput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("makeAlias");

    QTest::newRow("symbolic link") << "link.set"
                                   << "symlink";
    QTest::newRow("hard link") << "hard.set"
                               << "hardlink";
    QTest::newRow("through a linked folder") << "linked/a.json"
                                             << "folderlink";
    // "sub/../a.json" only resolves to a.json if sub exists, which is why the last branch of the
    // test creates it.
    QTest::newRow("another spelling") << "sub/../a.json"
                                      << "subfolder";
}

void KxctlSafetyTest::encodeNeverReplacesItsInput()
{
    QFETCH(QString, output);
    QFETCH(QString, makeAlias);
    Kx k;
    QVERIFY(k.ready());
    QVERIFY(writeFile(k.path(QStringLiteral("a.set")), setupBytes(3)));
    const Result json = k.run({"decode", "--json", "a.set"});
    QVERIFY2(json.status == 0, qPrintable(describe(json)));
    const QString input = k.path(QStringLiteral("a.json"));
    QVERIFY(writeFile(input, json.out));
    if (makeAlias == QLatin1String("symlink"))
        QVERIFY(QFile::link(input, k.path(output)));
    else if (makeAlias == QLatin1String("hardlink"))
        QVERIFY(::link(QFile::encodeName(input).constData(),
                       QFile::encodeName(k.path(output)).constData()) == 0);
    else if (makeAlias == QLatin1String("folderlink"))
        QVERIFY(QFile::link(k.work, k.path(QStringLiteral("linked"))));
    else
        QVERIFY(QDir().mkpath(k.path(QStringLiteral("sub"))));

    const Result r = k.run({"encode", "a.json", "-o", output});
    QCOMPARE(r.status, 2);
    // The message quotes the output path as given, not as resolved.
    QVERIFY2(r.err.startsWith("kxctl: " + output.toUtf8() + ": the output would replace the input"),
             qPrintable(describe(r)));
    QCOMPARE(readFile(input), json.out);
    // The input must still be a regular file with its old bytes, not a link or anything else left
    // in its place.
    QVERIFY(QFileInfo(input).isFile() && !QFileInfo(input).isSymLink());
}

// Commands that write to standard output, each run with that output unwritable.
void KxctlSafetyTest::standardOutputErrors_data()
{
    QTest::addColumn<QStringList>("args");

    QTest::newRow("get to standard output") << QStringList{"get", "S0000001", "-"};
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("identify") << QStringList{"identify"};
    QTest::newRow("decode") << QStringList{"decode", "a.set"};
    QTest::newRow("help") << QStringList{"--help"};
}

void KxctlSafetyTest::standardOutputErrors()
{
    QFETCH(QStringList, args);
    // On Linux, /dev/full fails every write with "no space left", so the failure here comes from
    // writing and not from opening.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
    Kx k;
    QVERIFY(k.ready());
    QVERIFY(writeFile(k.path(QStringLiteral("a.set")), setupBytes(3)));
    const Result r = k.run(args, QStringLiteral("/dev/full"));
    QVERIFY(r.finished);
    // 3 is the status for a local failure; it is also what a copy gives when it cannot make its
    // scratch folder.
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.startsWith("kxctl: cannot write to standard output: "), qPrintable(describe(r)));
}

void KxctlSafetyTest::controlBytesEscaped_data()
{
    // what chooses where the controls sit: in stored file names ("list") or in the instrument's
    // model and serial ("identify").
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("args");
    // The escaped form the output must show. The identify rows leave it empty, and since
    // contains() of an empty array is true, those rows check only terminalSafe.
    QTest::addColumn<QByteArray>("shown");

    // Retitles the terminal, clears it, and a C1 CSI.
    QTest::newRow("list") << "list" << QStringList{"list"} << QByteArray("\\x1b]0;xy\\x07");
    // The warning from sort names the file with its .set ending.
    QTest::newRow("sort's warning")
        << "list" << QStringList{"sort"} << QByteArray("\\x1b]0;xy\\x07.set");
    QTest::newRow("error quoting a name")
        << "list" << QStringList{"get", QString::fromLatin1("\x1b]0;xy\x07")}
        << QByteArray("\\x1b]0;xy\\x07");
    QTest::newRow("identification") << "identify" << QStringList{"identify"} << QByteArray();
    QTest::newRow("trace") << "identify" << QStringList{"--trace", "identify"} << QByteArray();
}

void KxctlSafetyTest::controlBytesEscaped()
{
    QFETCH(QString, what);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, shown);
    Kx k;
    QVERIFY(k.ready());
    if (what == QLatin1String("identify")) {
        kxsim::SimOptions o = k.t.sim->options();
        // Split for the same hex-escape reason as in the data rows.
        o.model = "\x1b]0;X\x07\x9b"
                  "2J";
        o.serial = "\x1b[2J\x7f";
        k.t.sim->setOptions(o);
    } else {
        k.t.sim->putFile(Store::Internal, "\x1b]0;xy\x07", setupBytes(4));
        k.t.sim->putFile(Store::Internal,
                         "A\x9b"
                         "2J",
                         setupBytes(5));
    }
    const Result r = k.run(args);
    QVERIFY(r.finished);
    QVERIFY2(terminalSafe(r.out), qPrintable(describe(r)));
    QVERIFY2(terminalSafe(r.err), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(shown) || r.err.contains(shown), qPrintable(describe(r)));
    // A C1 control shows as such too.
    if (args == QStringList{"list"}) QVERIFY2(r.out.contains("A\\x9b2J"), qPrintable(describe(r)));
}

void KxctlSafetyTest::signalRemovesTheScratchFolder_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void KxctlSafetyTest::signalRemovesTheScratchFolder()
{
    QFETCH(int, sig);
    Kx k;
    QVERIFY(k.ready());
    // The fetch is never answered: the run waits with its folder made.
    kxsim::SimOptions o = k.t.sim->options();
    // The simulator stays silent on this command, so kxctl waits with its scratch folder already
    // made.
    o.silentCommand = ":SRAM:STUP:NAME";
    k.t.sim->setOptions(o);
    QVERIFY(writeFile(k.path(QStringLiteral("keep.set")), "precious"));
    QProcess p;
    k.prepare(p, {"get", "--force", "S0000001", "keep.set"});
    p.start();
    QVERIFY(p.waitForStarted());
    // Once the simulator has seen ";GET?", kxctl is in the middle of the fetch, so its run folder
    // exists.
    QVERIFY(k.t.sim->waitForReceived(";GET?", 20000));
    QCOMPARE(k.runFolders().size(), 1);
    // The run folder starts with "kxctl-<pid>@", the same pattern staleScratchFoldersRemoved
    // builds by hand.
    QVERIFY(k.runFolders().first().startsWith(QStringLiteral("kxctl-%1@").arg(p.processId())));
    ::kill(pid_t(p.processId()), sig);
    const Result r = k.finish(p, 20000);
    QVERIFY(r.finished);
    // Ended by the signal, as it would have without tidying up.
    QVERIFY2(r.crashed, qPrintable(describe(r)));
    QCOMPARE(k.runFolders(), QStringList());
    // keep.set stays as it was despite --force, because the fetch never completed.
    QCOMPARE(readFile(k.path(QStringLiteral("keep.set"))), QByteArray("precious"));
}

void KxctlSafetyTest::staleScratchFoldersRemoved()
{
    Kx k;
    QVERIFY(k.ready());
    const QString host = QSysInfo::machineHostName();
    const qint64 dead = deadProcess();
    // The test's own process id, which is surely running while the test runs.
    const qint64 alive = QCoreApplication::applicationPid();
    // Creates any parent folders first, then writes a one-byte file at the given path inside the
    // scratch area.
    const auto make = [&](const QString& name, const QString& file) {
        const QString folder = k.scratch + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + file).absolutePath());
        return writeFile(folder + QLatin1Char('/') + file, "x");
    };
    const QString gone = QStringLiteral("kxctl-%1@%2-Abc123").arg(dead).arg(host);
    const QString goneEmpty = QStringLiteral("kxctl-%1@%2-Abc124").arg(dead).arg(host);
    const QString live = QStringLiteral("kxctl-%1@%2-Abc125").arg(alive).arg(host);
    const QString otherHost = QStringLiteral("kxctl-%1@elsewhere-Abc126").arg(dead);
    const QString copies = QStringLiteral("kxctl-%1@%2-Abc127").arg(dead).arg(host);
    // A name without the pid@host part.
    const QString older = QStringLiteral("kxctl-Abc128");
    QVERIFY(make(gone, QStringLiteral("download-x/download.set")));
    QVERIFY(QDir().mkpath(k.scratch + QLatin1Char('/') + goneEmpty));
    QVERIFY(make(live, QStringLiteral("get.set")));
    QVERIFY(make(otherHost, QStringLiteral("get.set")));
    QVERIFY(make(copies, QStringLiteral("sort-Xyz987/S0000002.set")));
    QVERIFY(make(older, QStringLiteral("get.set")));
    // The window's own files in the same area.
    QVERIFY(writeFile(k.scratch + QStringLiteral("/bmpfile.bmp"), "x"));
    QVERIFY(make(QStringLiteral("sort-Xyz986"), QStringLiteral("S0000003.set")));
    // A link named like a dead run's folder leads to files that are not ours.
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("mine.txt")), "mine"));
    const QString link = QStringLiteral("kxctl-%1@%2-Abc129").arg(dead).arg(host);
    QVERIFY(QFile::link(elsewhere.path(), k.scratch + QLatin1Char('/') + link));

    // A command without scratch files leaves the area alone.
    const QStringList before = tree(k.scratch);
    const Result list = k.run({"list"});
    QVERIFY2(list.status == 0, qPrintable(describe(list)));
    QCOMPARE(tree(k.scratch), before);

    const Result r = k.run({"get", "S0000001", "out.set"});
    QVERIFY2(r.status == 0, qPrintable(describe(r)));
    // Only gone and goneEmpty disappear. A live process, another host, a folder holding sort
    // files, a name without pid and host, and a link all survive.
    QStringList expected{live, otherHost, copies, older, link};
    expected.sort();
    QCOMPARE(k.runFolders(), expected);
    // The link's target is left alone, so the cleanup did not follow the link.
    QCOMPARE(readFile(elsewhere.filePath(QStringLiteral("mine.txt"))), QByteArray("mine"));
    QVERIFY(QFile::exists(k.scratch + QStringLiteral("/bmpfile.bmp")));
    QVERIFY(QFile::exists(k.scratch + QStringLiteral("/sort-Xyz986/S0000003.set")));
    QVERIFY(QFile::exists(k.scratch + QLatin1Char('/') + copies + "/sort-Xyz987/S0000002.set"));
}

// Commands that need no scratch folder must still succeed; get must fail with status 3.
void KxctlSafetyTest::unwritableHome_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");

    QTest::newRow("identify") << QStringList{"identify"} << 0;
    QTest::newRow("list") << QStringList{"list"} << 0;
    QTest::newRow("recall") << QStringList{"recall", "S0000001"} << 0;
    // A copy needs a scratch folder: a local failure, said as such.
    QTest::newRow("get") << QStringList{"get", "S0000001", "out.set"} << 3;
}

void KxctlSafetyTest::unwritableHome()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    Kx k;
    QVERIFY(k.ready());
    // Laid out as installed, so its files go to the home; the home lies
    // below a plain file, which nobody, not even root, can make folders in.
    const QString share = k.root.filePath(QStringLiteral("share/rezarudo"));
    QVERIFY(QDir().mkpath(share));
    QVERIFY(writeFile(share + QStringLiteral("/DARir.HLP"), "help"));
    QVERIFY(writeFile(k.root.filePath(QStringLiteral("plain")), "a file"));
    // HOME lies under a plain file, so making any folder there fails whoever runs the test.
    k.env.insert(QStringLiteral("HOME"), k.root.filePath(QStringLiteral("plain/home")));
    // The XDG variables are removed so nothing points kxctl somewhere other than HOME.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        k.env.remove(QLatin1String(name));

    const Result r = k.run(args);
    QVERIFY(r.finished);
    QVERIFY2(r.status == status, qPrintable(describe(r)));
    if (status == 3)
        QVERIFY2(r.err.startsWith("kxctl: cannot make a scratch folder in "),
                 qPrintable(describe(r)));
    // bin/scratch is never created: laid out as installed, the program keeps its scratch out of
    // bin.
    QVERIFY(!QFileInfo::exists(k.scratch));
}

void KxctlSafetyTest::messagesSayTheCause_data()
{
    // An empty fault means none. A few keywords pick a special setup in the test; any other text
    // becomes the simulator's raw reply to ";GET?".
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option before the command")
        << "" << QStringList{"--frob", "list"} << 2 << "kxctl: unknown option --frob";
    QTest::newRow("value missing before the command")
        << "" << QStringList{"-a"} << 2 << "kxctl: option -a needs a value";
    QTest::newRow("get: a block of 10^12 bytes")
        << "1000000000000\n"
        << QStringList{"get", "S0000001", "x.set"} << 1
        << "kxctl: S0000001.set: the instrument announced a block of 1000000000000 bytes, too "
           "large";
    QTest::newRow("get: empty block") << "0\n"
                                      << QStringList{"get", "S0000001", "x.set"} << 1
                                      << "kxctl: S0000001.set: the instrument sent an empty block";
    QTest::newRow("get: junk") << "ERR?\n"
                               << QStringList{"get", "S0000001", "x.set"} << 1
                               << "kxctl: S0000001.set: the instrument's reply is not a file "
                                  "block (it begins \"ERR?\" 0a)";
    QTest::newRow("get: no length") << "\n"
                                    << QStringList{"get", "S0000001", "x.set"} << 1
                                    << "kxctl: S0000001.set: the instrument's reply has no length";
    QTest::newRow("get: cut in the block")
        << "cut" << QStringList{"get", "S0000001", "x.set"} << 1
        << "kxctl: the connection to 127.0.82.1 was lost (the instrument closed the connection) "
           "while fetching S0000001.set after 100 of 204 bytes";
    QTest::newRow("capture cut in the picture")
        << "cut picture" << QStringList{"capture"} << 1
        << "kxctl: the connection to 127.0.82.1 was lost (the instrument closed the connection) "
           "while capturing";
    // The test writes 1<<20 bytes of 'a' inside {"raw": "..."}, 1048587 bytes in all, just over 1
    // MiB.
    QTest::newRow("JSON over 1 MiB") << "big json" << QStringList{"encode", "big.json"} << 2
                                     << "kxctl: big.json: too large (over 1 MiB)";
    QTest::newRow("script CONNECT refused")
        << "script" << QStringList{"run", "job.txt"} << 1
        << "kxctl: the script stopped at line 1: cannot connect to 127.0.82.9: connection refused";
}

void KxctlSafetyTest::messagesSayTheCause()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    Kx k;
    QVERIFY(k.ready());
    if (fault == QLatin1String("cut")) {
        k.t.sim->cutReplyOn(";GET?");
    } else if (fault == QLatin1String("cut picture")) {
        kxsim::SimOptions o = k.t.sim->options();
        // The simulator closes the connection after this many reply bytes, partway through the
        // picture according to the row name.
        o.closeAfterReplyBytes = 33 + 100000;
        k.t.sim->setOptions(o);
    } else if (fault == QLatin1String("big json")) {
        QVERIFY(writeFile(k.path(QStringLiteral("big.json")),
                          "{\"raw\": \"" + QByteArray(1 << 20, 'a') + "\"}"));
    } else if (fault == QLatin1String("script")) {
        QVERIFY(writeFile(k.path(QStringLiteral("job.txt")),
                          "CONNECT " + kRefusing.toLatin1() + "\r\nDISP\r\n"));
        // Without KX_ADDRESS, only the script's CONNECT line picks the address, kRefusing, where
        // nothing listens.
        k.env.remove(QStringLiteral("KX_ADDRESS"));
    } else if (!fault.isEmpty()) {
        k.t.sim->setReplyOverride(";GET?", fault.toLatin1());
    }
    const Result r = k.run(args);
    QVERIFY(r.finished);
    QVERIFY2(r.status == status, qPrintable(describe(r)));
    QVERIFY2(r.err.startsWith(message.toUtf8()), qPrintable(describe(r)));
    // Whatever failed, nothing is left half written.
    QVERIFY(!QFile::exists(k.path(QStringLiteral("x.set"))));
    QVERIFY(!QFile::exists(k.path(QStringLiteral("D0.bmp"))));
    QVERIFY(!QFile::exists(k.path(QStringLiteral("big.set"))));
    QCOMPARE(k.runFolders(), QStringList());
}

// Runs the tests under a QCoreApplication, with no GUI, which is also what applicationPid() above
// relies on.
QTEST_GUILESS_MAIN(KxctlSafetyTest)
#include "tst_kxctlsafety.moc"
