// kxctl replaces nothing without --force: a setup file listed in the store
// (save), a local file where a copy or an encoded file would go (get,
// encode). Refused, nothing goes to the instrument beyond a look and nothing
// local changes; with --force the file is replaced whole. The simulator's
// log is the witness of what went out.
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using kxsim::Store;

namespace
{

const QString kAddress = QStringLiteral("127.0.85.1");

KxctlRun kxctl(const QString& folder, const QStringList& args)
{
    return runPrivateKxctl(kAddress, folder, args);
}

} // namespace

class KxctlReplaceTest : public QObject
{
    Q_OBJECT

private slots:
    void replacesOnlyWithForce_data();
    void replacesOnlyWithForce();
    void standardOutputIsNoFile();
    void forceNeverReplacesTheInput();
};

void KxctlReplaceTest::replacesOnlyWithForce_data()
{
    QTest::addColumn<QStringList>("args");
    // A local file there before the run ("" for none), relative to the
    // working folder.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // What the local file holds after the run with --force; empty: the
    // instrument's S0000001 is the one replaced.
    QTest::addColumn<QByteArray>("forced");

    const QByteArray fetched = setupBytes(1);
    const QByteArray encoded = setupBytes(3);
    QTest::newRow("save over a listed name")
        << QStringList{"save", "S0000001"} << "" << 1
        << "kxctl: S0000001.set already exists in the internal store; --force replaces it"
        << QByteArray();
    QTest::newRow("save over a listed name, .set given")
        << QStringList{"save", "card", "S0000010.set"} << "" << 1
        << "kxctl: S0000010.set already exists in the card store; --force replaces it"
        << QByteArray();
    QTest::newRow("get into an existing FILE")
        << QStringList{"get", "S0000001", "keep.set"} << "keep.set" << 3
        << "kxctl: keep.set already exists; --force replaces it" << fetched;
    QTest::newRow("get without FILE, NAME.set there")
        << QStringList{"get", "S0000001"} << "S0000001.set" << 3
        << "kxctl: S0000001.set already exists; --force replaces it" << fetched;
    QTest::newRow("get into a folder holding NAME.set")
        << QStringList{"get", "S0000001.set", "dir"} << "dir/S0000001.set" << 3
        << "kxctl: dir/S0000001.set already exists; --force replaces it" << fetched;
    QTest::newRow("encode -o over a file")
        << QStringList{"encode", "a.json", "-o", "b.set"} << "b.set" << 3
        << "kxctl: b.set already exists; --force replaces it" << encoded;
    QTest::newRow("encode over its default OUT")
        << QStringList{"encode", "a.json"} << "a.set" << 3
        << "kxctl: a.set already exists; --force replaces it" << encoded;
}

void KxctlReplaceTest::replacesOnlyWithForce()
{
    QFETCH(QStringList, args);
    QFETCH(QString, existing);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QByteArray, forced);
    SimCore t(kAddress);
    QVERIFY2(t.started(), qPrintable(QStringLiteral("no simulator on ") + kAddress));
    t.sim->clearStore(Store::Internal);
    t.sim->clearStore(Store::Card);
    t.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
    t.sim->putFile(Store::Card, "S0000010", setupBytes(10));
    QVERIFY(QDir().mkpath(t.folder() + QStringLiteral("dir")));
    QVERIFY(writeFile(t.folder() + QStringLiteral("x.set"), setupBytes(3)));
    const KxctlRun json = kxctl(t.folder(), {"decode", "--json", "x.set"});
    QCOMPARE(json.status, 0);
    QVERIFY(writeFile(t.folder() + QStringLiteral("a.json"), json.out));
    const QString local = t.folder() + existing;
    if (!existing.isEmpty()) QVERIFY(writeFile(local, "precious"));
    t.sim->clearLog();

    const KxctlRun refused = kxctl(t.folder(), args);
    QCOMPARE(refused.status, status);
    QCOMPARE(QString::fromUtf8(refused.err).trimmed(), message);
    QVERIFY(onlyLooked(t.sim->commands()));
    if (!existing.isEmpty()) QCOMPARE(readFile(local), QByteArray("precious"));
    QCOMPARE(t.sim->file(Store::Internal, "S0000001"), setupBytes(1));
    QCOMPARE(t.sim->file(Store::Card, "S0000010"), setupBytes(10));

    const KxctlRun replaced = kxctl(t.folder(), QStringList{"--force"} + args);
    QVERIFY2(replaced.status == 0, replaced.err.constData());
    if (!existing.isEmpty()) {
        QCOMPARE(readFile(local), forced);
        return;
    }
    // The save went over the listed file: the instrument's settings, not
    // the file's old bytes.
    const bool card = args.contains(QStringLiteral("card"));
    const QByteArray now =
        card ? t.sim->file(Store::Card, "S0000010") : t.sim->file(Store::Internal, "S0000001");
    QCOMPARE(now.size(), 204);
    QVERIFY(now != (card ? setupBytes(10) : setupBytes(1)));
    QCOMPARE(t.sim->listing(card ? Store::Card : Store::Internal).size(), 1);
}

// "-" is standard output, never a file of that name.
void KxctlReplaceTest::standardOutputIsNoFile()
{
    SimCore t(kAddress);
    QVERIFY2(t.started(), qPrintable(QStringLiteral("no simulator on ") + kAddress));
    t.sim->clearStore(Store::Internal);
    t.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
    QVERIFY(writeFile(t.folder() + QStringLiteral("-"), "precious"));
    const KxctlRun r = kxctl(t.folder(), {"get", "S0000001", "-"});
    QVERIFY2(r.status == 0, r.err.constData());
    QCOMPARE(r.out, setupBytes(1));
    QCOMPARE(readFile(t.folder() + QStringLiteral("-")), QByteArray("precious"));
}

// --force replaces a file already there, never encode's own input, not even
// through a link.
void KxctlReplaceTest::forceNeverReplacesTheInput()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(writeFile(folder + QStringLiteral("x.set"), setupBytes(3)));
    const KxctlRun json = kxctl(folder, {"decode", "--json", "x.set"});
    QCOMPARE(json.status, 0);
    QVERIFY(writeFile(folder + QStringLiteral("a.json"), json.out));
    QVERIFY(QFile::link(folder + QStringLiteral("a.json"), folder + QStringLiteral("link.set")));
    const KxctlRun r = kxctl(folder, {"encode", "--force", "a.json", "-o", "link.set"});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith("kxctl: link.set: the output would replace the input"),
             r.err.constData());
    QCOMPARE(readFile(folder + QStringLiteral("a.json")), json.out);
}

QTEST_MAIN(KxctlReplaceTest)
#include "tst_kxctlreplace.moc"
