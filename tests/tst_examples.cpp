// The example scripts of examples/ run against the simulator as a user
// would run them: the address line and the folder /tmp/kx are the only
// things rewritten, to this suite's address and a folder of its own.
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QTest>

using kxsim::Store;

namespace
{

// The simulator listens here; the script's address line is rewritten to it.
const QString address = QStringLiteral("127.0.0.161");

// Variable values hold at most 29 characters: the folder's path is kept short.
QString shortTempTemplate()
{
    const QString preferred = QDir::tempPath() + QStringLiteral("/rzXXXXXX");
    // When the system temporary path would make the template longer than 22 characters, the
    // 13-character /tmp/rzXXXXXX is used instead.
    return preferred.size() <= 22 ? preferred : QStringLiteral("/tmp/rzXXXXXX");
}

} // namespace

class ExamplesTest : public QObject
{
    Q_OBJECT
private slots:
    void examples_data();
    void examples();
};

void ExamplesTest::examples_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("nightly capture series") << "nightly-captures.txt";
    QTest::newRow("setups fetched to the PC") << "fetch-setups.txt";
    QTest::newRow("setups pushed to the instrument") << "push-setups.txt";
}

void ExamplesTest::examples()
{
    QFETCH(QString, name);
    const QByteArray original = readFile(QStringLiteral(RZ_SOURCE_DIR "/examples/") + name);
    QVERIFY2(!original.isEmpty(), qPrintable(name));
    // Written on Linux: lines end in a bare line feed.
    QVERIFY(!original.contains('\r'));

    SimCore t(address);
    QVERIFY2(t.started(), qPrintable(address));
    // A different address is set first, so the later check that the connection points at the
    // suite's address shows that the script itself connected there.
    t.core->connection().setAddress(QStringLiteral("127.0.0.170")); // the script connects
    QTemporaryDir kx(shortTempTemplate());
    QVERIFY(kx.isValid());
    QVERIFY(QDir(kx.path()).mkpath(QStringLiteral("shots")));
    QVERIFY(QDir(kx.path()).mkpath(QStringLiteral("setups")));
    const QString setups = kx.path() + QStringLiteral("/setups/");
    // What fetch-setups.txt would have left there.
    QVERIFY(writeFile(setups + QStringLiteral("S0000001.set"), setupBytes(1)));
    QVERIFY(writeFile(setups + QStringLiteral("S0000002.set"), setupBytes(2)));
    QVERIFY(writeFile(setups + QStringLiteral("S0000010.set"), setupBytes(10)));
    // Taken before the run, since a script may change the simulator's stored files.
    const QByteArray wantedInternal2 = t.sim->file(Store::Internal, "S0000002");
    const QByteArray wantedInternal3 = t.sim->file(Store::Internal, "S0000003");

    QByteArray script = original;
    // Matching the whole line, line feeds included, rewrites only the address line and fails if
    // the example no longer has it.
    QVERIFY(script.contains("\n%ADR=127.0.0.1\n"));
    script.replace("\n%ADR=127.0.0.1\n", "\n%ADR=" + address.toLatin1() + '\n');
    QVERIFY(script.contains("/tmp/kx/"));
    // Every occurrence of the folder is rewritten, not just the first.
    script.replace("/tmp/kx/", kx.path().toUtf8() + '/');
    const QString path = t.folder() + name;
    QVERIFY(writeFile(path, script));
    t.core->setAutoFileText(path);
    t.core->runner().AutoRunClick();
    // Waits up to 60 s for the script's steps to stop running.
    QVERIFY(waitFor([&] { return !t.session().flags.stepsRunning; }, 60000));

    // No question was put to the operator during the run.
    QCOMPARE(t.op.asked.size(), 0);
    QCOMPARE(t.session().status(), QStringLiteral("実行終了"));
    QCOMPARE(t.core->connection().address(), address);
    if (name == QLatin1String("nightly-captures.txt")) {
        const QDir shots(kx.path() + QStringLiteral("/shots"));
        QCOMPARE(shots.entryList(QDir::Files, QDir::Name),
                 (QStringList{"D0.bmp", "D1.bmp", "D2.bmp"}));
        for (const QString& file : shots.entryList(QDir::Files))
            QCOMPARE(readFile(shots.filePath(file)).size(), 385078);
        // The panel ends up holding what the internal store's S0000003 held before the run.
        QCOMPARE(t.sim->panelRecord(), wantedInternal3);
        // One display query per saved capture.
        QCOMPARE(t.sim->commands().count(":CDSP?"), 3);
    } else if (name == QLatin1String("fetch-setups.txt")) {
        QCOMPARE(readFile(setups + QStringLiteral("S0000001.set")),
                 t.sim->file(Store::Internal, "S0000001"));
        QCOMPARE(readFile(setups + QStringLiteral("S0000002.set")), wantedInternal2);
        QCOMPARE(readFile(setups + QStringLiteral("S0000010.set")),
                 t.sim->file(Store::Card, "S0000010"));
    } else {
        // Pushed files land on the card for 1 and 2 and in the internal store for 10, and the
        // panel ends up holding setup 1.
        QCOMPARE(t.sim->file(Store::Card, "S0000001"), setupBytes(1));
        QCOMPARE(t.sim->file(Store::Card, "S0000002"), setupBytes(2));
        QCOMPARE(t.sim->file(Store::Internal, "S0000010"), setupBytes(10));
        QCOMPARE(t.sim->panelRecord(), setupBytes(1));
    }
}

QTEST_GUILESS_MAIN(ExamplesTest)
#include "tst_examples.moc"
