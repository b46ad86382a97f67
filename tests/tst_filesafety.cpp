// Cases where a setup file or a user's file could be lost or spoiled, or the
// program left stuck, outside what the fault matrix shows: other operations
// while a rename is open, names that meet existing files, stale receive
// state, bad download headers, replies arriving while a box is open, the
// upload queue, a stalled capture; and the fixed pauses on the wire.
#include "RawPeer.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using kxsim::Store;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

constexpr int bitmapSize = 385078;

QByteArray bitmap()
{
    QByteArray b(bitmapSize, '\0');
    const char head[] = {'B', 'M', 0x36, char(0xE0), 0x05, 0x00};
    for (int i = 0; i < bitmapSize; ++i)
        b[i] = i < 6 ? head[i] : static_cast<char>((i * 7) % 253);
    return b;
}

void selectEntry(SimCore& t, const QString& entry)
{
    t.core->listing().setSelectedRow(static_cast<int>(t.core->listing().entries().indexOf(entry)));
}

// Starts a rename of the entry and waits until its copy is here.
bool openRename(SimCore& t, const QString& entry)
{
    selectEntry(t, entry);
    return t.core->transfer().Rename1Click() && t.waitIdle() &&
           t.core->transfer().rename().inProgress();
}

} // namespace

class FileSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void othersRefusedWhileRenameIsOpen();
    void runEndsAnOpenRename();
    void renameBesideUsersFiles_data();
    void renameBesideUsersFiles();
    void renameOntoListedName_data();
    void renameOntoListedName();
    void identificationBytesGoWithIt();
    void identificationTailGoesWithIt();
    void badDownloadHeader_data();
    void badDownloadHeader();
    void noReceiveInsideABox();
    void queueGivesWayToAnotherOperation();
    void stalledCaptureStops();
    void sortRefusesTheRoot();
    void pauses_data();
    void pauses();
};

// A drop, a paste or a fetch into a user's file while the rename field is
// open would share its transfer: refused, and the dropped file stays.
void FileSafetyTest::othersRefusedWhileRenameIsOpen()
{
    SimCore t(QStringLiteral("127.0.0.231"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QString dropped = t.folder() + QStringLiteral("S0000021.set");
    const QString saved = t.folder() + QStringLiteral("saved.set");
    QVERIFY(writeFile(dropped, setupBytes(21)));
    QVERIFY(writeFile(saved, "old"));
    const QByteArray original = t.sim->file(Store::Internal, "S0000001");
    QVERIFY(openRename(t, QStringLiteral("S0000001.set")));

    t.sim->clearLog();
    t.core->dropFiles({dropped});
    selectEntry(t, QStringLiteral("S0000002.set"));
    t.op.fileAnswers.enqueue(saved);
    t.core->transfer().PC1Click();
    QCOMPARE(t.op.count(QStringLiteral("beep")), 2);
    QVERIFY(!t.sim->waitForReceived("\n", 300));

    t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
    QVERIFY(waitFor([&] { return t.core->listing().entries().contains("S0000009.set"); }));
    QVERIFY(t.waitIdle());
    QCOMPARE(t.sim->file(Store::Internal, "S0000009"), original);
    QVERIFY(t.sim->file(Store::Internal, "S0000021").isEmpty());
    QCOMPARE(readFile(dropped), setupBytes(21));
    QCOMPARE(readFile(saved), QByteArray("old"));
    QCOMPARE(t.scratchFiles(), QStringList{});
}

// A run takes the link: the rename being typed ends unapplied, and the
// run's SET uploads the user's file without anything deleting it.
void FileSafetyTest::runEndsAnOpenRename()
{
    SimCore t(QStringLiteral("127.0.0.232"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QString source = t.folder() + QStringLiteral("S0000021.set");
    QVERIFY(writeFile(source, setupBytes(21)));
    QVERIFY(openRename(t, QStringLiteral("S0000001.set")));
    QSignalSpy ended(&t.core->transfer(), &rz::setupfiles::Transfer::renameEnded);

    QVERIFY(t.runScript("SET -I " + source.toUtf8() + "\r\n"));
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QCOMPARE(ended.count(), 1);
    QVERIFY(!t.core->transfer().rename().inProgress());
    QVERIFY(t.waitIdle());
    QCOMPARE(t.sim->file(Store::Internal, "S0000021"), setupBytes(21));
    QCOMPARE(readFile(source), setupBytes(21));
    QVERIFY(!t.sim->file(Store::Internal, "S0000001").isEmpty());
    QCOMPARE(t.scratchFiles(), QStringList{});
}

void FileSafetyTest::renameBesideUsersFiles_data()
{
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("listedBase"); // empty: the name is refused
    QTest::newRow("a user's notes") << "notes.txt"
                                    << "notes" << QByteArray("notes");
    QTest::newRow("the settings file") << "rezarudo.INI"
                                       << "rezarudo" << QByteArray("rezarudo");
    QTest::newRow("the scratch copy's name") << "stocfile.set"
                                             << "stocfile.set" << QByteArray("stocfile");
    // A name with another extension would be cut at its ".": refused.
    QTest::newRow("the notes' own name") << "notes.txt"
                                         << "notes.txt" << QByteArray();
}

// The typed name never meets a file beside the program: those stay as
// they are, and the renamed file reaches the instrument whole.
void FileSafetyTest::renameBesideUsersFiles()
{
    QFETCH(QString, users);
    QFETCH(QString, typed);
    QFETCH(QByteArray, listedBase);
    SimCore t(QStringLiteral("127.0.0.233"));
    const QString usersFile = t.folder() + users;
    QVERIFY(writeFile(usersFile, "the user's own"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray original = t.sim->file(Store::Internal, "S0000001");
    QVERIFY(openRename(t, QStringLiteral("S0000001.set")));
    t.core->transfer().renameEntered(typed);
    if (listedBase.isEmpty()) {
        QCOMPARE(t.op.count(QStringLiteral("message")), 1);
        QVERIFY(t.core->transfer().rename().inProgress());
        t.core->transfer().renameAbandoned();
        QVERIFY(t.waitIdle());
        QCOMPARE(t.sim->file(Store::Internal, "S0000001"), original);
        QCOMPARE(readFile(usersFile), QByteArray("the user's own"));
        QCOMPARE(t.scratchFiles(), QStringList{});
        return;
    }
    QVERIFY(waitFor([&] { return !t.sim->file(Store::Internal, listedBase).isEmpty(); }));
    QVERIFY(t.waitIdle());
    QCOMPARE(t.sim->file(Store::Internal, listedBase), original);
    QCOMPARE(readFile(usersFile), QByteArray("the user's own"));
    QCOMPARE(t.scratchFiles(), QStringList{});
}

void FileSafetyTest::renameOntoListedName_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No keeps both") << false;
    QTest::newRow("Yes replaces") << true;
}

void FileSafetyTest::renameOntoListedName()
{
    QFETCH(bool, yes);
    SimCore t(QStringLiteral("127.0.0.234"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray first = t.sim->file(Store::Internal, "S0000001");
    const QByteArray second = t.sim->file(Store::Internal, "S0000002");
    QVERIFY(openRename(t, QStringLiteral("S0000001.set")));
    t.sim->clearLog();
    t.op.yesNoAnswers.enqueue(yes);
    t.core->transfer().renameEntered(QStringLiteral("S0000002.set"));
    QCOMPARE(t.op.count(QStringLiteral("yesno")), 1);
    const auto asked = t.op.asked.last();
    QCOMPARE(asked.text, QStringLiteral("S0000002.set は既にあります。置き換えますか？"));
    QCOMPARE(asked.caption, QStringLiteral("名前の変更"));
    QVERIFY(asked.noByDefault);
    if (yes) {
        QVERIFY(waitFor([&] { return t.sim->file(Store::Internal, "S0000002") == first; }));
        QVERIFY(t.waitIdle());
        QVERIFY(t.sim->file(Store::Internal, "S0000001").isEmpty());
    } else {
        QVERIFY(!t.sim->waitForReceived("\n", 300));
        QCOMPARE(t.sim->file(Store::Internal, "S0000001"), first);
        QCOMPARE(t.sim->file(Store::Internal, "S0000002"), second);
    }
    QVERIFY(!t.core->transfer().rename().inProgress());
    QCOMPARE(t.scratchFiles(), QStringList{});
}

// A core connected to a peer the test writes every byte of.
struct PeerCore {
    RawPeer peer;
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::core::Core core{op};

    explicit PeerCore(const QString& address) : peer(address)
    {
        core.setProgramFolder(dir.path());
        core.connection().setAddress(address);
    }
    bool connect()
    {
        if (!peer.listening()) return false;
        core.connection().ConnectClick();
        return peer.accept() && waitFor([&] { return core.session().flags.connected; });
    }
};

const QByteArray identification =
    QByteArray("KX-4104").leftJustified(16, ' ') + ",10001,1.30     \n";

// An identification cut short by another operation: its kept bytes must
// not end up in front of the next reply.
void FileSafetyTest::identificationBytesGoWithIt()
{
    PeerCore p(QStringLiteral("127.0.0.235"));
    QVERIFY2(p.connect(), "no listener at 127.0.0.235");
    auto& core = p.core;
    auto& peer = p.peer;
    peer.write(identification.left(10)); // then nothing
    QVERIFY(waitFor([&] { return core.session().keptCount == 10; }));

    QSignalSpy pictures(&core.capture(), &rz::capture::CaptureSeries::pictureCompleted);
    core.capture().CDSPClick();
    QVERIFY(waitFor([&] { return peer.readAll().contains(":CDSP?"); }));
    const QByteArray bmp = bitmap();
    peer.write(bmp.left(1000));
    peer.write(bmp.mid(1000));
    QVERIFY(waitFor([&] { return core.capture().idle(); }));
    QCOMPARE(pictures.count(), 1);
    QCOMPARE(readFile(pictures.first().first().toString()), bmp);
}

// The identification counts as complete at 30 bytes; the rest of its line
// arriving with the next reply must not shift that reply.
void FileSafetyTest::identificationTailGoesWithIt()
{
    PeerCore p(QStringLiteral("127.0.0.242"));
    QVERIFY2(p.connect(), "no listener at 127.0.0.242");
    auto& s = p.core.session();
    p.peer.write(identification.left(30));
    QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));
    p.core.listing().selectNode(StoreListing::Internal);
    QVERIFY(waitFor([&] { return p.peer.readAll().contains("LST?"); }));
    p.peer.write(identification.mid(30) + "S0000001.set,S0000002.set,\n");
    QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));
    QCOMPARE(p.core.listing().entries(), (QStringList{"S0000001.set", "S0000002.set"}));
}

void FileSafetyTest::badDownloadHeader_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("ok");
    QTest::newRow("letters, then silence") << QByteArray("zz") << 0 << false;
    QTest::newRow("digits and a letter") << QByteArray("20x\n") << 0 << false;
    QTest::newRow("a sign") << QByteArray("-204\n") << 0 << false;
    QTest::newRow("no digits") << QByteArray("\n") << 0 << false;
    QTest::newRow("far too long a block") << QByteArray("99999999\n") << 0 << false;
    QTest::newRow("an empty block") << QByteArray("0\n") << 0 << false;
    QTest::newRow("digits one byte at a time") << QByteArray() << 1 << true;
}

// A header that can never become a length ends the fetch at once; the
// chosen file keeps its content and the next fetch works.
void FileSafetyTest::badDownloadHeader()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, chunk);
    QFETCH(bool, ok);
    kxsim::SimOptions o;
    o.chunkSize = chunk;
    o.chunkGapMs = 1;
    SimCore t(QStringLiteral("127.0.0.236"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QString saved = t.folder() + QStringLiteral("saved.set");
    QVERIFY(writeFile(saved, "old"));
    if (!reply.isEmpty()) t.sim->setReplyOverride(":SRAM:STUP:NAME S0000002;GET?", reply);
    selectEntry(t, QStringLiteral("S0000002.set"));
    t.op.fileAnswers.enqueue(saved);
    t.core->transfer().PC1Click();
    QVERIFY(t.waitIdle(3000));
    QVERIFY(t.session().flags.linkIdle);
    QVERIFY(!t.session().transferFile.isOpen());
    QCOMPARE(t.scratchFiles(), QStringList{});
    const QByteArray content = t.sim->file(Store::Internal, "S0000002");
    if (ok) {
        QCOMPARE(readFile(saved), content);
        return;
    }
    QCOMPARE(t.session().status(), QStringLiteral("Error"));
    QCOMPARE(readFile(saved), QByteArray("old"));
    // Not stuck: the same fetch works at once.
    t.op.fileAnswers.enqueue(saved);
    t.core->transfer().PC1Click();
    QVERIFY(waitFor([&] { return readFile(saved) == content; }));
    QCOMPARE(t.op.count(QStringLiteral("beep")), 0);
}

// While the runner's question is open, a reply that arrives waits for the
// box to close, and commands refused on a busy link stay refused.
void FileSafetyTest::noReceiveInsideABox()
{
    SimCore t(QStringLiteral("127.0.0.237"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    bool checked = false;
    t.op.onAsk = [&](const ScriptedOperator::Asked& asked) {
        if (asked.kind != QLatin1String("yesno")) return;
        auto& s = t.session();
        QVERIFY(!s.flags.linkIdle);
        const int line = t.core->runner().lineNumber();
        // A reply on its way in, while the box is open.
        s.send("*IDN?\n");
        QVERIFY(t.sim->waitForReceived("*IDN?"));
        QVERIFY(waitFor([&] { return s.socket().bytesAvailable() > 0; }));
        QTest::qWait(100);
        QVERIFY(s.socket().bytesAvailable() > 0); // not taken in the box
        QCOMPARE(t.core->runner().lineNumber(), line);
        t.core->connection().QuitClick();
        QVERIFY(s.flags.connected);
        QVERIFY(!t.core->helpText().has_value());
        checked = true;
    };
    QVERIFY(t.runScript("RECALL -I S0000009\r\n/ next\r\n"));
    QVERIFY(checked);
    QCOMPARE(t.op.texts(QStringLiteral("yesno")), QStringList{"Can't find the recall file. Stop?"});
    QCOMPARE(t.op.count(QStringLiteral("message")), 0);
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QVERIFY(t.session().flags.connected);
}

// The queue owns the link from its first upload to its last listing: a
// capture asked for between two uploads is refused (nothing sent),
// and every dropped file arrives.
void FileSafetyTest::queueGivesWayToAnotherOperation()
{
    kxsim::SimOptions o;
    o.replyDelayMs = 300;
    SimCore t(QStringLiteral("127.0.0.238"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    QStringList files;
    for (int n : {21, 22, 23}) {
        files << t.folder() + QStringLiteral("S00000%1.set").arg(n);
        QVERIFY(writeFile(files.last(), setupBytes(static_cast<char>(n))));
    }
    t.core->dropFiles(files);
    QVERIFY(waitFor([&] {
        return t.sim->commands().contains(setupBytes(21)) &&
               t.session().replyHandler() == ReplyHandler::onListReply;
    }));
    QSignalSpy refused(&t.core->capture(), &rz::capture::CaptureSeries::finished);
    t.core->capture().CDSPClick();
    QCOMPARE(refused.size(), 1);
    const auto r = refused.first().first().value<rz::link::OperationResult>();
    QCOMPARE(r.outcome, rz::link::OperationResult::Outcome::Refused);
    QCOMPARE(r.refusal, rz::link::Refusal::OtherOperation);
    QVERIFY(
        waitFor([&] { return t.sim->file(Store::Internal, "S0000023") == setupBytes(23); }, 10000));
    QVERIFY(t.waitIdle());
    QVERIFY(!t.core->transfer().busy());
    QCOMPARE(t.sim->file(Store::Internal, "S0000022"), setupBytes(22));
    QVERIFY(!t.sim->commands().contains(":CDSP?"));
}

// A picture that has stopped arriving: "ストップ" ends the series at once,
// leaves no file and unlocks the pages.
void FileSafetyTest::stalledCaptureStops()
{
    kxsim::SimOptions o;
    o.silentCommand = ":CDSP?";
    SimCore t(QStringLiteral("127.0.0.239"), o);
    QVERIFY(t.connectAndIdentify());
    auto& c = t.core->captureControls();
    const QString folder = t.folder() + QStringLiteral("shots");
    QVERIFY(QDir().mkpath(folder));
    c.setFolder(folder);
    c.setSaveChecked(true);
    t.core->capture().setStallMs(50);
    t.core->capture().CDSPClick();
    QVERIFY(t.sim->waitForReceived(":CDSP?"));
    QVERIFY(!t.core->mayChangePage());
    QTest::qWait(100);
    t.core->capture().StopClick();
    QVERIFY(t.core->capture().idle());
    QCOMPARE(t.session().replyHandler(), ReplyHandler::ignoreReply);
    QVERIFY(t.core->mayChangePage());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{});
    QCOMPARE(t.scratchFiles(), QStringList{});
}

void FileSafetyTest::sortRefusesTheRoot()
{
    SimCore t(QStringLiteral("127.0.0.240"));
    QVERIFY(t.connectAndIdentify());
    t.core->listing().selectNode(StoreListing::Root);
    t.sim->clearLog();
    t.core->sorter().SortButClick();
    QCOMPARE(t.op.count(QStringLiteral("beep")), 1);
    QVERIFY(!t.core->sorter().running());
    QVERIFY(t.core->listing().KXListChanging());
    QVERIFY(!t.sim->waitForReceived("\n", 200));
}

void FileSafetyTest::pauses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("atLeastMs");
    const QByteArray nul(1, '\0');
    QTest::newRow("save: name, 50 ms, ;SAV")
        << "save" << QByteArray("S0000001") + nul << QByteArray(";SAV\n") << 50;
    QTest::newRow("recall in a run: ;RCL, 100 ms, *IDN?")
        << "recall" << QByteArray(";RCL\n") << QByteArray("*IDN?\n") << 100;
    QTest::newRow("delete: name, 50 ms, ;DEL")
        << "delete" << QByteArray("S0000001.set") << QByteArray(";DEL\n") << 50;
    QTest::newRow("delete: ;DEL, 100 ms, listing")
        << "delete" << QByteArray(";DEL\n") << QByteArray(":SRAM:STUP:LST?\n") << 100;
    QTest::newRow("GET: name, 50 ms, ;GET?")
        << "get" << QByteArray("S0000002") << QByteArray(";GET?\n") << 50;
    QTest::newRow("upload: block, 200 ms, listing")
        << "upload" << setupBytes(21) << QByteArray(":SRAM:STUP:LST?\n") << 200;
    QTest::newRow("upload: 200 ms before the next file")
        << "upload" << QByteArray(":SRAM:STUP:LST?\n") << QByteArray(":SRAM:STUP:NAME S0000022")
        << 200;
    QTest::newRow("sort: 200 ms between deletes")
        << "sort" << QByteArray("S0000001.set;DEL\n") << QByteArray(":SRAM:STUP:NAME S0000002.set")
        << 200;
    QTest::newRow("sort: 200 ms after the deletes and 200 ms before the upload")
        << "sort" << QByteArray("S0000003.set;DEL\n") << QByteArray(":SRAM:STUP:NAME S0000001;SET")
        << 400;
}

// The fixed pauses, as the instrument sees them arrive.
void FileSafetyTest::pauses()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, atLeastMs);
    SimCore t(QStringLiteral("127.0.0.241"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.sim->clearLog();
    if (operation == QLatin1String("recall")) {
        // Within a run the identification that completes the step follows
        // the recall at once, so only the pause keeps them apart.
        QVERIFY(t.runScript("RECALL -I S0000001\r\n"));
    } else if (operation == QLatin1String("save")) {
        selectEntry(t, QStringLiteral("S0000001.set"));
        t.core->setupOps().OverWriteClick();
    } else if (operation == QLatin1String("delete")) {
        selectEntry(t, QStringLiteral("S0000001.set"));
        t.op.yesNoAnswers.enqueue(true);
        t.core->setupOps().Delete1Click();
    } else if (operation == QLatin1String("get")) {
        selectEntry(t, QStringLiteral("S0000002.set"));
        t.op.fileAnswers.enqueue(t.folder() + QStringLiteral("got.set"));
        t.core->transfer().PC1Click();
    } else if (operation == QLatin1String("upload")) {
        QStringList files;
        for (int n : {21, 22}) {
            files << t.folder() + QStringLiteral("S00000%1.set").arg(n);
            QVERIFY(writeFile(files.last(), setupBytes(static_cast<char>(n))));
        }
        t.core->dropFiles(files);
    } else {
        t.core->sorter().SortButClick();
    }
    QVERIFY(waitFor([&] { return t.sim->received().contains(second); }, 10000));
    const qint64 us = t.sim->usecBetween(first, second);
    QVERIFY2(us >= (atLeastMs - 5) * 1000, qPrintable(QString::number(us)));
}

QTEST_GUILESS_MAIN(FileSafetyTest)
#include "tst_filesafety.moc"
