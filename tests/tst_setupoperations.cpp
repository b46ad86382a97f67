// Each setup-file operation owns the link from its start to its one result:
// refused at once while another owns it (nothing on the wire), one LinkLost
// when the link goes under it, and an instrument error that says what was
// wrong with a reply.
#include "setupfiles/ContentsFetch.h"
#include "setupfiles/Rename.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/Transfer.h"
#include "setupfiles/UploadQueue.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QTest>

using kxsim::Store;
using rz::link::OperationKind;
using rz::link::OperationResult;
using rz::link::Refusal;
using rz::setupfiles::StoreListing;
using Outcome = OperationResult::Outcome;

// Registers OperationKind with Qt's meta-type system, so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(rz::link::OperationKind)

namespace
{

// A connected core with the internal store listed and S0000001 selected;
// every operation's result is collected.
struct Bench {
    // Every result signal feeds the one results list, whichever object sends it: listing, setup
    // ops, download, upload queue, rename, sorter and contents. A test therefore also sees results
    // of operations it did not start, and filters by kind. The context object is the core, so each
    // connection ends when the core is destroyed.
    explicit Bench(const QString& address) : t(address)
    {
        auto& c = *t.core;
        // The lambda captures this, so the results it appends go into this Bench's own list.
        const auto keep = [this](const OperationResult& r) { results.append(r); };
        QObject::connect(&c.listing(), &StoreListing::finished, t.core.get(), keep);
        QObject::connect(&c.setupOps(), &rz::setupfiles::SetupFileOps::finished, t.core.get(),
                         keep);
        QObject::connect(&c.transfer(), &rz::setupfiles::Transfer::downloadFinished, t.core.get(),
                         keep);
        QObject::connect(&c.transfer().uploadQueue(), &rz::setupfiles::UploadQueue::finished,
                         t.core.get(), keep);
        QObject::connect(&c.transfer().rename(), &rz::setupfiles::Rename::finished, t.core.get(),
                         keep);
        QObject::connect(&c.sorter(), &rz::setupfiles::Sorter::finished, t.core.get(), keep);
        QObject::connect(&c.contents(), &rz::setupfiles::ContentsFetch::finished, t.core.get(),
                         keep);
    }

    // Returns false if the simulator did not start. Otherwise it seeds the internal store,
    // connects, lists, and selects S0000001.set. The log and the results are cleared only after
    // all that, so the setup's own commands and listing result never count in a test.
    bool start()
    {
        if (!t.started()) return false;
        t.sim->clearStore(Store::Internal);
        // The names are seeded out of name order. Each file is 204 bytes of its last digit:
        // name[7] of "S0000003" is '3'. badFileBlock later checks that S0000001 still holds 204
        // bytes of '1'.
        for (const char* name : {"S0000003", "S0000001", "S0000002"})
            t.sim->putFile(Store::Internal, name, QByteArray(204, name[7]));
        if (!t.connectAndIdentify() || !t.list(StoreListing::Internal)) return false;
        // The listing shows names with ".set" appended. indexOf gives -1 when the name is absent,
        // and start then returns false.
        const auto row = t.core->listing().entries().indexOf(QStringLiteral("S0000001.set"));
        t.core->listing().setSelectedRow(static_cast<int>(row));
        t.sim->clearLog();
        results.clear();
        return row >= 0;
    }

    // Starts the operation as the operator would, every answer ready.
    void begin(const QString& operation)
    {
        // Each branch queues the operator's answer before the click, because the prompts are
        // answered from the scripted operator's queues. An unknown operation name starts nothing.
        auto& c = *t.core;
        if (operation == QLatin1String("listing")) {
            c.listing().UpdataButClick();
        } else if (operation == QLatin1String("recall")) {
            c.setupOps().Set_RecallClick();
        } else if (operation == QLatin1String("save")) {
            t.op.nameAnswers.enqueue(QStringLiteral("S0000009"));
            c.setupOps().NewClick();
        } else if (operation == QLatin1String("delete")) {
            t.op.yesNoAnswers.enqueue(true);
            c.setupOps().Delete1Click();
        } else if (operation == QLatin1String("download")) {
            // The download goes to fetched.set in the test folder. The failure tests check that
            // this file is never left behind.
            t.op.fileAnswers.enqueue(t.folder() + QStringLiteral("fetched.set"));
            c.transfer().PC1Click();
        } else if (operation == QLatin1String("upload")) {
            // The file is a 204-byte file under a name the listing lacks, so it is dropped with no
            // answer queued.
            const QString path = t.folder() + QStringLiteral("NEWONE.set");
            writeFile(path, QByteArray(204, 'u'));
            c.dropFiles({path});
        } else if (operation == QLatin1String("rename")) {
            c.transfer().Rename1Click();
        } else if (operation == QLatin1String("sort")) {
            c.sorter().SortButClick();
        } else if (operation == QLatin1String("contents")) {
            c.contents().ContentsClick();
        }
    }

    SimCore t;
    QList<OperationResult> results;
};

// `withListing`: the tree's listing is also the operator's refresh of the
// store another operation works on (a rename being typed, queued uploads),
// so it is not refused for another owner.
void operationRows(bool withListing = true)
{
    // underWay is a command suffix that the simulator matches to cut the link once the operation
    // has begun. Download, rename, sort and contents all reach ";GET?". Upload reaches ";SET 204",
    // with the block size in the command.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<OperationKind>("kind");
    // A command the operation sends once it is under way.
    QTest::addColumn<QByteArray>("underWay");
    // The refusal test passes false here, because a listing is not refused while another operation
    // owns the link.
    if (withListing)
        QTest::newRow("listing") << "listing" << OperationKind::Listing
                                 << QByteArray(":SRAM:STUP:LST?");
    QTest::newRow("recall") << "recall" << OperationKind::Recall << QByteArray(";RCL");
    QTest::newRow("save") << "save" << OperationKind::Save << QByteArray(";SAV");
    QTest::newRow("delete") << "delete" << OperationKind::Delete << QByteArray(";DEL");
    QTest::newRow("download") << "download" << OperationKind::Download << QByteArray(";GET?");
    QTest::newRow("upload") << "upload" << OperationKind::Upload << QByteArray(";SET 204");
    QTest::newRow("rename") << "rename" << OperationKind::Rename << QByteArray(";GET?");
    QTest::newRow("sort") << "sort" << OperationKind::Sort << QByteArray(";GET?");
    QTest::newRow("contents") << "contents" << OperationKind::Contents << QByteArray(";GET?");
}

} // namespace

class SetupOperationsTest : public QObject
{
    Q_OBJECT
private slots:
    void refusedWhileAnotherOwnsTheLink_data() { operationRows(false); }
    void refusedWhileAnotherOwnsTheLink();
    void linkCutUnderAnOperation_data() { operationRows(); }
    void linkCutUnderAnOperation();
    void badFileBlock_data();
    void badFileBlock();
    void cutFileBlockSaysHowFar();
};

// The Panel kind is taken by hand, then the operation is started. Exactly one Refused result must
// arrive, with OtherOperation as the reason. Panel must still own the link, and exactly one more
// beep must sound. After the release, a listing must be the only command in the log, which shows
// the refused operation put nothing on the wire.
void SetupOperationsTest::refusedWhileAnotherOwnsTheLink()
{
    QFETCH(QString, operation);
    QFETCH(OperationKind, kind);
    Bench b(QStringLiteral("127.0.89.2"));
    QVERIFY2(b.start(), "no simulator on 127.0.89.2");
    auto& s = b.t.session();
    // The baseline is read before the refusal, so only the beep that the refusal adds is counted.
    const int beeps = b.t.op.count(QStringLiteral("beep"));
    s.take(OperationKind::Panel);
    b.begin(operation);
    // This is checked without waiting: the refusal must be reported within begin itself.
    QCOMPARE(b.results.size(), 1);
    QCOMPARE(b.results[0].kind, kind);
    QCOMPARE(b.results[0].outcome, Outcome::Refused);
    QCOMPARE(b.results[0].refusal, Refusal::OtherOperation);
    QVERIFY(s.owner() == OperationKind::Panel);
    QCOMPARE(b.t.op.count(QStringLiteral("beep")), beeps + 1);
    s.release(OperationKind::Panel);
    // The listing after it is the first thing the instrument hears.
    b.t.core->listing().UpdataButClick();
    QVERIFY(waitFor([&] { return b.results.size() == 2; }));
    QVERIFY(b.results[1].ok());
    QCOMPARE(b.t.sim->commands(), QList<QByteArray>{":SRAM:STUP:LST?"});
    QVERIFY(!s.owner());
}

// The simulator drops the connection when the row's underWay command arrives. The wait, of up to
// 10 s, ends when the session is disconnected, no sequence is waiting, and at least one result of
// this kind has come.
void SetupOperationsTest::linkCutUnderAnOperation()
{
    QFETCH(QString, operation);
    QFETCH(OperationKind, kind);
    QFETCH(QByteArray, underWay);
    Bench b(QStringLiteral("127.0.89.3"));
    QVERIFY2(b.start(), "no simulator on 127.0.89.3");
    b.t.sim->dropConnectionOn(underWay);
    b.begin(operation);
    QList<OperationResult> own;
    QVERIFY(waitFor(
        [&] {
            own.clear();
            // Only results of this kind are kept. Other results, such as a listing that follows an
            // upload, do not count.
            for (const OperationResult& r : std::as_const(b.results))
                if (r.kind == kind) own.append(r);
            return !b.t.session().flags.connected && !b.t.session().sequenceWaiting() &&
                   !own.isEmpty();
        },
        10000));
    // What was queued when the link went has run too.
    QCoreApplication::processEvents();
    own.clear();
    for (const OperationResult& r : std::as_const(b.results))
        if (r.kind == kind) own.append(r);
    QCOMPARE(own.size(), 1);
    QCOMPARE(own[0].outcome, Outcome::LinkLost);
    QVERIFY(!b.t.session().owner());
}

void SetupOperationsTest::badFileBlock_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<OperationKind>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("detail");
    // "ERR?\n" is a reply that is not a file block. "0\n" is a block announced as empty. detail is
    // the text the result's message must contain.
    const QByteArray junk("ERR?\n");
    const QByteArray empty("0\n");
    QTest::newRow("download, junk")
        << "download" << OperationKind::Download << junk << "not a file block";
    QTest::newRow("download, empty")
        << "download" << OperationKind::Download << empty << "empty block";
    QTest::newRow("contents, junk")
        << "contents" << OperationKind::Contents << junk << "not a file block";
    QTest::newRow("contents, empty")
        << "contents" << OperationKind::Contents << empty << "empty block";
    QTest::newRow("rename, junk") << "rename" << OperationKind::Rename << junk
                                  << "not a file block";
    QTest::newRow("sort, junk") << "sort" << OperationKind::Sort << junk << "not a file block";
}

// A reply that is no file, or an empty one: an instrument error that names
// it, the link given back, and the instrument's file where it was.
void SetupOperationsTest::badFileBlock()
{
    QFETCH(QString, operation);
    QFETCH(OperationKind, kind);
    QFETCH(QByteArray, reply);
    QFETCH(QString, detail);
    Bench b(QStringLiteral("127.0.89.4"));
    QVERIFY2(b.start(), "no simulator on 127.0.89.4");
    // The sort fetches in name order: S0000001 first, like the others.
    b.t.sim->setReplyOverride(":SRAM:STUP:NAME S0000001;GET?", reply);
    b.begin(operation);
    QList<OperationResult> own;
    QVERIFY(waitFor([&] {
        own.clear();
        for (const OperationResult& r : std::as_const(b.results))
            if (r.kind == kind) own.append(r);
        // waitIdle is also required, so the link has settled before ownership and the files are
        // checked.
        return !own.isEmpty() && b.t.waitIdle();
    }));
    QCOMPARE(own.size(), 1);
    QCOMPARE(own[0].outcome, Outcome::InstrumentError);
    QVERIFY2(own[0].detail.contains(detail), qPrintable(own[0].detail));
    QVERIFY(!b.t.session().owner());
    // The bad reply must leave the instrument's file as start seeded it, and the download must not
    // create fetched.set.
    QCOMPARE(b.t.sim->file(Store::Internal, "S0000001"), QByteArray(204, '1'));
    QVERIFY(!QFile::exists(b.t.folder() + QStringLiteral("fetched.set")));
}

// The link cut half-way through a block: the download's result says how far
// it had come.
void SetupOperationsTest::cutFileBlockSaysHowFar()
{
    Bench b(QStringLiteral("127.0.89.5"));
    QVERIFY2(b.start(), "no simulator on 127.0.89.5");
    // The simulator sends only part of the ;GET? reply and then cuts the link. The result must
    // report 204 expected bytes and a count strictly between 0 and 204. Its detail must read, for
    // example, "after 100 of 204 bytes".
    b.t.sim->cutReplyOn(";GET?");
    b.begin(QStringLiteral("download"));
    QVERIFY(waitFor([&] { return !b.results.isEmpty(); }, 10000));
    QCOMPARE(b.results.size(), 1);
    const OperationResult& r = b.results[0];
    QCOMPARE(r.outcome, Outcome::LinkLost);
    QCOMPARE(r.expected, 204);
    QVERIFY2(r.got > 0 && r.got < 204, qPrintable(QString::number(r.got)));
    QCOMPARE(r.detail, QStringLiteral("after %1 of 204 bytes").arg(r.got));
    QVERIFY(!QFile::exists(b.t.folder() + QStringLiteral("fetched.set")));
}

// Runs the tests on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SetupOperationsTest)
#include "tst_setupoperations.moc"
