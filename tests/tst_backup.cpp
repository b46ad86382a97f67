// Whole-instrument backups: a backup put back onto a fresh instrument gives
// the same stores byte for byte; a cut leaves no folder that looks whole,
// and a cut restore leaves each file as it was or as in the backup; a
// folder that does not match its manifest sends nothing; kxctl replaces a
// listed name only with --force. The simulator's log is the witness of
// what went out.
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include "panel/PanelExchange.h"
#include "setupfiles/Backup.h"
#include "setupfiles/Restore.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using kxsim::Store;
using rz::link::OperationResult;
using rz::setupfiles::Backup;
using rz::setupfiles::Restore;

namespace
{

// The source and target are used in pairs, the third address is started afresh for each cut, and
// the last is used by kxctl.
const QString kSource = QStringLiteral("127.0.95.1");
const QString kTarget = QStringLiteral("127.0.95.2");
const QString kCut = QStringLiteral("127.0.95.3");
const QString kKxctl = QStringLiteral("127.0.95.4");

// runOperation connects to the finished signal, calls start and waits up to the time-out. It then
// waits 20 ms more so that a second result can show, and returns the result only when exactly one
// arrived; no result or several give nullopt.
template <typename Op, typename Start>
std::optional<OperationResult> runOperation(Op& op, void (Op::*finished)(const OperationResult&),
                                            Start start, int timeoutMs = 20000)
{
    std::optional<OperationResult> result;
    int results = 0;
    const auto c = QObject::connect(&op, finished, [&](const OperationResult& r) {
        ++results;
        // Only the first result is kept; any later ones are just counted.
        if (!result) result = r;
    });
    start();
    waitFor([&] { return result.has_value(); }, timeoutMs);
    // A second result would be a fault of its own.
    QTest::qWait(20);
    QObject::disconnect(c);
    if (results > 1) qWarning("%d results for one start", results);
    return results == 1 ? result : std::nullopt;
}

// Stands for a named pipe in place of a file.
QByteArray fifo()
{
    // This is a marker compared against data rows, not file contents: mismatchSendsNothing turns
    // it into a real pipe.
    return QByteArrayLiteral("<fifo>");
}

QByteArray baseOf(const QString& listed)
{
    // Listing entries carry leading blanks and a ".set" suffix. For "  LFTEST.set", dropping the
    // last four characters and trimming leaves "LFTEST".
    return listed.left(listed.size() - 4).trimmed().toLatin1();
}

// Everything in a folder, hidden entries too.
QStringList entriesIn(const QString& folder)
{
    QStringList out;
    // The walk is recursive, so leftovers in subfolders are found as well.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// Copies a backup operation or a restore left in the scratch area.
QStringList operationCopies(const SimCore& t)
{
    // Operation copies are recognised by their backup- or restore- folder names in the scratch
    // area.
    QStringList out;
    for (const QString& f : t.scratchFiles())
        if (f.contains(QLatin1String("/backup-")) || f.contains(QLatin1String("/restore-")))
            out << f;
    return out;
}

bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyFolder(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

// A front-panel record that differs from the fresh simulator's.
QByteArray changedPanel(const SimCore& t)
{
    // Flipping the lowest bit of one byte makes the record differ while keeping its size.
    QByteArray record = t.sim->panelRecord();
    record[150] = static_cast<char>(record[150] ^ 0x01);
    return record;
}

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void cutLeavesNoBackup();
    void cutDuringRestore();
    void mismatchSendsNothing_data();
    void mismatchSendsNothing();
    void kxctlReplacesOnlyWithForce();
    void otherPanelStartLeavesTheRestore();
};

void BackupTest::roundTrip_data()
{
    QTest::addColumn<bool>("withPanel");
    QTest::newRow("both stores") << false;
    QTest::newRow("both stores and the panel record") << true;
}

void BackupTest::roundTrip()
{
    QFETCH(bool, withPanel);
    SimCore a(kSource);
    kxsim::SimOptions fresh;
    // With seeding off the target starts empty, so everything found on it afterwards came from the
    // restore.
    fresh.seed = false;
    SimCore b(kTarget, fresh);
    QVERIFY2(a.started(), qPrintable(kSource));
    QVERIFY2(b.started(), qPrintable(kTarget));
    // A short name the instrument pads, and files listed out of name order.
    a.sim->putFile(Store::Internal, "AB", setupBytes(7));
    a.sim->putFile(Store::Card, "ZZ000001", setupBytes(9));
    a.sim->putFile(Store::Card, "AA000001", setupBytes(11));
    a.sim->setPanelRecord(changedPanel(a));
    const QByteArray freshPanel = b.sim->panelRecord();
    QVERIFY(a.connectAndIdentify());
    QVERIFY(b.connectAndIdentify());

    QTemporaryDir parent;
    Backup& backup = a.core->backup();
    const auto made =
        runOperation(backup, &Backup::finished, [&] { backup.start(parent.path(), withPanel); });
    QVERIFY(made);
    QVERIFY2(made->ok(), qPrintable(made->detail));
    const QString folder = backup.folder();
    // The backup folder is made directly inside the given parent and carries the name prefix the
    // test expects.
    QCOMPARE(QFileInfo(folder).dir().absolutePath(), QDir(parent.path()).absolutePath());
    QVERIFY(QFileInfo(folder).fileName().startsWith(QLatin1String("KX-4104_10001_")));
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/panel.set")), withPanel);

    Restore& restore = b.core->restore();
    const auto back =
        runOperation(restore, &Restore::finished, [&] { restore.start(folder, 0, withPanel); });
    QVERIFY(back);
    QVERIFY2(back->ok(), qPrintable(back->detail));

    // For each store, the listing text and then every listed file's bytes must match the source.
    for (Store s : {Store::Internal, Store::Card}) {
        const QStringList listed = a.sim->listing(s);
        QVERIFY(!listed.isEmpty());
        QCOMPARE(b.sim->listing(s), listed);
        for (const QString& name : listed)
            QVERIFY2(b.sim->file(s, baseOf(name)) == a.sim->file(s, baseOf(name)),
                     qPrintable(name));
    }
    // The panel record is put back only when asked for; otherwise the target keeps its own.
    QCOMPARE(b.sim->panelRecord(), withPanel ? a.sim->panelRecord() : freshPanel);
    QCOMPARE(operationCopies(a), QStringList());
    QCOMPARE(operationCopies(b), QStringList());
    // Nothing beside the backup itself.
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(folder).fileName()});
}

void BackupTest::cutLeavesNoBackup()
{
    // The run without a cut tells which commands a backup sends.
    QList<QByteArray> commands;
    {
        SimCore t(kCut);
        QVERIFY2(t.started(), qPrintable(kCut));
        QVERIFY(t.connectAndIdentify());
        t.sim->clearLog();
        QTemporaryDir parent;
        const auto r = runOperation(t.core->backup(), &Backup::finished,
                                    [&] { t.core->backup().start(parent.path(), true); });
        QVERIFY(r && r->ok());
        commands = t.sim->commands();
    }
    // A dry run first records every command a full backup with the panel sends. Each command is
    // then cut in turn, once by dropping the connection and once in the middle of its reply, on a
    // fresh simulator.
    QVERIFY(commands.size() > 6);
    for (qsizetype k = 0; k < commands.size(); ++k) {
        for (bool midReply : {false, true}) {
            int nth = 0;
            // nth counts the commands up to and including this one that contain its text, so the
            // third of three equal listings gives 3 and the cut hits that very instance.
            for (qsizetype j = 0; j <= k; ++j)
                nth += commands[j].contains(commands[k]);
            const QByteArray where = (midReply ? "mid-reply of " : "at ") + commands[k].left(40) +
                                     " #" + QByteArray::number(nth);
            SimCore t(kCut);
            QVERIFY2(t.started(), qPrintable(kCut));
            QVERIFY(t.connectAndIdentify());
            if (midReply)
                t.sim->cutReplyOn(commands[k], nth);
            else
                t.sim->dropConnectionOn(commands[k], nth);
            QTemporaryDir parent;
            const auto r = runOperation(t.core->backup(), &Backup::finished,
                                        [&] { t.core->backup().start(parent.path(), true); });
            QVERIFY2(r, where.constData());
            // A cut in the middle of a command's reply that carries none
            // may go unnoticed until the next; the backup then still ends.
            if (r->ok()) {
                QVERIFY2(midReply, where.constData());
                continue;
            }
            // A failed backup leaves the parent empty, leaves no scratch copies and releases the
            // session's owner.
            QVERIFY2(entriesIn(parent.path()).isEmpty(),
                     (where + ": left " + entriesIn(parent.path()).join(' ').toUtf8()).constData());
            QVERIFY2(operationCopies(t).isEmpty(), where.constData());
            QVERIFY2(!t.session().owner().has_value(), where.constData());
        }
    }
}

void BackupTest::cutDuringRestore()
{
    // A backup of two files of each store, one of them on the target with
    // other contents: each file must end as it was or as in the backup.
    kxsim::SimOptions fresh;
    fresh.seed = false;
    QTemporaryDir parent;
    QString folder;
    QMap<QByteArray, QByteArray> backedUp;
    {
        SimCore a(kSource, fresh);
        QVERIFY2(a.started(), qPrintable(kSource));
        a.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
        a.sim->putFile(Store::Internal, "S0000002", setupBytes(2));
        a.sim->putFile(Store::Card, "S0000001", setupBytes(3));
        QVERIFY(a.connectAndIdentify());
        const auto made = runOperation(a.core->backup(), &Backup::finished,
                                       [&] { a.core->backup().start(parent.path(), false); });
        QVERIFY(made && made->ok());
        folder = a.core->backup().folder();
    }
    // prepare gives the target its own S0000001 and queues the yes to the replace question before
    // connecting.
    const auto prepare = [&](SimCore& t) {
        t.sim->putFile(Store::Internal, "S0000001", setupBytes(50));
        // Yes to replacing it.
        t.op.yesNoAnswers.enqueue(true);
        QVERIFY(t.connectAndIdentify());
        t.sim->clearLog();
    };
    QList<QByteArray> commands;
    {
        SimCore t(kCut, fresh);
        QVERIFY2(t.started(), qPrintable(kCut));
        prepare(t);
        const auto r = runOperation(t.core->restore(), &Restore::finished,
                                    [&] { t.core->restore().start(folder, 0, false); });
        QVERIFY(r && r->ok());
        commands = t.sim->commands();
    }
    // Each file may end either as it was on the target or as in the backup. An empty entry stands
    // for a file the target did not have.
    const QMap<QPair<Store, QByteArray>, QList<QByteArray>> allowed{
        {{Store::Internal, "S0000001"}, {setupBytes(50), setupBytes(1)}},
        {{Store::Internal, "S0000002"}, {QByteArray(), setupBytes(2)}},
        {{Store::Card, "S0000001"}, {QByteArray(), setupBytes(3)}}};
    for (qsizetype k = 0; k < commands.size(); ++k) {
        int nth = 0;
        for (qsizetype j = 0; j <= k; ++j)
            nth += commands[j].contains(commands[k]);
        const QByteArray where = "at " + commands[k].left(40) + " #" + QByteArray::number(nth);
        SimCore t(kCut, fresh);
        QVERIFY2(t.started(), qPrintable(kCut));
        prepare(t);
        t.sim->dropConnectionOn(commands[k], nth);
        const auto r = runOperation(t.core->restore(), &Restore::finished,
                                    [&] { t.core->restore().start(folder, 0, false); });
        QVERIFY2(r, where.constData());
        // Unlike the backup loop, every cut here must make the restore fail; only dropped
        // connections are tried.
        QVERIFY2(!r->ok(), where.constData());
        for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
            QVERIFY2(it.value().contains(t.sim->file(it.key().first, it.key().second)),
                     (where + ": " + it.key().second).constData());
        // It says which files went and which did not.
        if (r->outcome == OperationResult::Outcome::LinkLost)
            QVERIFY2(r->detail.contains(QLatin1String("not sent:")),
                     (where + ": " + r->detail.toUtf8()).constData());
        QVERIFY2(operationCopies(t).isEmpty(), where.constData());
    }
}

void BackupTest::mismatchSendsNothing_data()
{
    QTest::addColumn<QString>("file"); // relative to the backup folder
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withPanel");
    // Toggling bit 0x20 of byte 17 keeps the length, so only a check of the contents can tell.
    QByteArray flipped = setupBytes(1);
    flipped[17] = static_cast<char>(flipped[17] ^ 0x20);
    QTest::newRow("a file's bytes changed") << "internal/S0000002.set" << flipped << false;
    QTest::newRow("a file cut short") << "card/S0000010.set" << setupBytes(1).left(100) << false;
    QTest::newRow("a file gone") << "internal/S0000003.set" << QByteArray() << false;
    QTest::newRow("the panel record changed") << "panel.set" << flipped << true;
    // A read of it would wait for a writer for ever, with the window.
    QTest::newRow("a file replaced by a pipe") << "card/S0000011.set" << fifo() << false;
}

void BackupTest::mismatchSendsNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withPanel);
    SimCore a(kSource);
    // An empty instrument: nothing there would stop the restore but the check.
    kxsim::SimOptions fresh;
    fresh.seed = false;
    SimCore b(kTarget, fresh);
    QVERIFY2(a.started() && b.started(), "no simulator on 127.0.95.1 or .2");
    QVERIFY(a.connectAndIdentify());
    QVERIFY(b.connectAndIdentify());
    QTemporaryDir parent;
    const auto made = runOperation(a.core->backup(), &Backup::finished,
                                   [&] { a.core->backup().start(parent.path(), true); });
    QVERIFY(made && made->ok());
    const QString folder = a.core->backup().folder();
    const QString path = folder + QLatin1Char('/') + file;
    QVERIFY(QFile::exists(path));
    // The "gone" and pipe rows remove the file first, since mkfifo needs the path to be free.
    if (bytes.isEmpty() || bytes == fifo()) QVERIFY(QFile::remove(path));
    if (bytes == fifo())
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (!bytes.isEmpty())
        QVERIFY(writeFile(path, bytes));

    const QStringList before = b.sim->listing(Store::Internal);
    b.sim->clearLog();
    const auto r = runOperation(b.core->restore(), &Restore::finished,
                                [&] { b.core->restore().start(folder, 0, withPanel); });
    QVERIFY(r);
    // The restore is refused as a local-file problem, and the detail names the offending file.
    QCOMPARE(r->outcome, OperationResult::Outcome::Refused);
    QCOMPARE(r->refusal, rz::link::Refusal::LocalFile);
    QVERIFY2(r->detail.contains(file), qPrintable(r->detail));
    // Not even a listing: the folder is judged before the link is used.
    QCOMPARE(b.sim->commands(), QList<QByteArray>());
    QCOMPARE(b.sim->listing(Store::Internal), before);
    QCOMPARE(operationCopies(b), QStringList());
    QVERIFY(!b.session().owner().has_value());
}

void BackupTest::kxctlReplacesOnlyWithForce()
{
    SimCore t(kKxctl);
    QVERIFY2(t.started(), qPrintable(kKxctl));
    QTemporaryDir work;
    // The backup prints its folder name on standard output.
    const KxctlRun made = runPrivateKxctl(kKxctl, work.path(), {"backup", "--panel"});
    QCOMPARE(made.status, 0);
    const QString folder = work.path() + QLatin1Char('/') + QString::fromUtf8(made.out).trimmed();
    QVERIFY2(QFile::exists(folder + QStringLiteral("/manifest.json")), made.out.constData());
    const QByteArray kept = t.sim->file(Store::Internal, "S0000001");
    const QByteArray changed = setupBytes(42);
    t.sim->putFile(Store::Internal, "S0000001", changed);

    t.sim->clearLog();
    const KxctlRun refused = runPrivateKxctl(kKxctl, work.path(), {"restore", folder});
    QCOMPARE(refused.status, 2);
    // card/S0000010.set was never changed yet is still named, so any name already listed on the
    // instrument needs --force, not just changed ones.
    QVERIFY2(refused.err.contains("internal/S0000001.set") &&
                 refused.err.contains("card/S0000010.set"),
             refused.err.constData());
    // The refused restore may only have looked, and the changed file stays as it was.
    QVERIFY2(onlyLooked(t.sim->commands()), t.sim->received().left(400).constData());
    QCOMPARE(t.sim->file(Store::Internal, "S0000001"), changed);

    const KxctlRun forced = runPrivateKxctl(kKxctl, work.path(), {"restore", folder, "--force"});
    QVERIFY2(forced.status == 0, forced.err.constData());
    // With --force the exit status is 0 and the backed-up contents are back in place.
    QCOMPARE(t.sim->file(Store::Internal, "S0000001"), kept);
}

// While the restore sends its panel record, another start of the panel
// exchange (the window's REREAD) is refused: that refusal is not the end of
// the restore's send, which goes on to put the record back.
void BackupTest::otherPanelStartLeavesTheRestore()
{
    SimCore a(kSource);
    kxsim::SimOptions fresh;
    fresh.seed = false;
    SimCore b(kTarget, fresh);
    QVERIFY2(a.started() && b.started(), "no simulator on 127.0.95.1 or .2");
    QVERIFY(a.connectAndIdentify());
    QVERIFY(b.connectAndIdentify());
    QTemporaryDir parent;
    const auto made = runOperation(a.core->backup(), &Backup::finished,
                                   [&] { a.core->backup().start(parent.path(), true); });
    QVERIFY(made && made->ok());
    bool refusedOther = false;
    // The first time the exchange enters Sending, fetchPanel is called once and must return false;
    // refusedOther records that refusal.
    const auto c = QObject::connect(
        &b.core->panelExchange(), &rz::panel::PanelExchange::stateChanged, [&](auto state) {
            if (state == rz::panel::PanelExchange::State::Sending && !refusedOther)
                refusedOther = !b.core->panelExchange().fetchPanel();
        });
    const auto r = runOperation(b.core->restore(), &Restore::finished, [&] {
        b.core->restore().start(a.core->backup().folder(), 0, true);
    });
    QObject::disconnect(c);
    QVERIFY(refusedOther);
    QVERIFY(r);
    // The restore still ends well, and the target's panel record matches the source's.
    QVERIFY2(r->ok(), qPrintable(rz::link::outcomeText(*r)));
    QCOMPARE(b.sim->panelRecord(), a.sim->panelRecord());
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
