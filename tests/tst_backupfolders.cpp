// Backup folders without an instrument: kxctl diff of two folders (the
// files only in one, and the settings of a file that differs as the diff of
// two files prints them), the paths a manifest may name, and the local
// names of listed names.
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include "setupfiles/BackupManifest.h"
#include "setupfiles/SetupFileNames.h"

#include <QDir>
#include <QTest>

using rz::setupfiles::BackupFile;
using rz::setupfiles::BackupManifest;

namespace
{

// The simulator only lends its front-panel record.
const QString kAddress = QStringLiteral("127.0.95.5");

} // namespace

class BackupFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void diffOfFolders_data();
    void diffOfFolders();
    void manifestStaysInsideItsFolder_data();
    void manifestStaysInsideItsFolder();
    void localNames_data();
    void localNames();
};

// Each row fixes whether B lacks S0000002, whether B's S0000001 differs, and the exit status kxctl
// diff must return: 0 when the folders agree, 1 when they differ in either way shown here.
void BackupFoldersTest::diffOfFolders_data()
{
    QTest::addColumn<bool>("dropSecond");  // the right one lacks S0000002
    QTest::addColumn<bool>("changeFirst"); // the right one's S0000001 differs
    QTest::addColumn<int>("status");
    QTest::newRow("identical") << false << false << 0;
    QTest::newRow("one file only in the left") << true << false << 1;
    QTest::newRow("one file differing") << false << true << 1;
}

void BackupFoldersTest::diffOfFolders()
{
    QFETCH(bool, dropSecond);
    QFETCH(bool, changeFirst);
    QFETCH(int, status);
    // Folders A and B, and in the differing case a.set and b.set, sit side by side in this
    // directory; kxctl runs with it as its working directory, so the relative names given to it
    // resolve here.
    QTemporaryDir work;
    // Two backups made by hand from a panel record the simulator holds and
    // the same record with one setting changed.
    SimCore t(kAddress);
    QVERIFY2(t.started(), qPrintable(kAddress));
    const QByteArray first = t.sim->panelRecord();
    QByteArray other = first;
    // Flipping the lowest bit of one byte keeps the record's length, so the two S0000001.set files
    // differ in content alone.
    other[150] = static_cast<char>(other[150] ^ 0x01);
    // Builds one backup folder: the store folders, each listed file written at its manifest path,
    // then manifest.json last; only the right folder (B) takes the dropped or changed variant, and
    // the card folder stays empty.
    const auto make = [&](const QString& name, bool right) {
        const QString dir = work.filePath(name);
        QDir().mkpath(dir + QStringLiteral("/internal"));
        QDir().mkpath(dir + QStringLiteral("/card"));
        BackupManifest m;
        m.model = QStringLiteral("KX-4104");
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("S0000001.set"), right && changeFirst ? other : first},
            {QStringLiteral("S0000002.set"), setupBytes(2)}};
        for (const auto& [file, bytes] : files) {
            // The dropped file is left out of both the manifest and the disk, so B holds no trace
            // of it.
            if (right && dropSecond && file == QLatin1String("S0000002.set")) continue;
            // Size and hash come from the very bytes written next, so every entry matches its
            // file.
            BackupFile f{QStringLiteral("internal"), file, QStringLiteral("internal/") + file,
                         bytes.size(), rz::setupfiles::sha256Hex(bytes)};
            writeFile(dir + QLatin1Char('/') + f.file, bytes);
            m.files << f;
        }
        writeFile(dir + QStringLiteral("/manifest.json"), m.toJson());
        return dir;
    };
    make(QStringLiteral("A"), false);
    make(QStringLiteral("B"), true);
    const KxctlRun r = runPrivateKxctl(kAddress, work.path(), {"diff", "A", "B"});
    QCOMPARE(r.status, status);
    QStringList expected;
    // No row sets both flags, so the order between an "only in" line and a "differs" block is not
    // checked.
    if (dropSecond) expected << QStringLiteral("only in A: internal/S0000002.set");
    if (changeFirst) {
        // The same settings as the diff of the two files themselves.
        writeFile(work.filePath(QStringLiteral("a.set")), first);
        writeFile(work.filePath(QStringLiteral("b.set")), other);
        const KxctlRun files = runPrivateKxctl(kAddress, work.path(), {"diff", "a.set", "b.set"});
        QCOMPARE(files.status, 1);
        expected << QStringLiteral("differs: internal/S0000001.set");
        const QStringList fields =
            QString::fromUtf8(files.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Without this guard an empty file diff would let the folder diff pass while printing only
        // its "differs" line.
        QVERIFY(!fields.isEmpty());
        for (const QString& line : fields)
            expected << QStringLiteral("  ") + line;
    }
    // SkipEmptyParts drops the empty piece after the final newline; for identical folders the
    // expected list is empty, so the output may hold nothing but blank lines.
    QCOMPARE(QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

// Accepted rows name a path exactly one level under their own store's folder; rejected ones climb
// out, start at the root, name another store's folder, go one folder deeper, or use the store
// flash.
void BackupFoldersTest::manifestStaysInsideItsFolder_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a file of its store") << "internal"
                                         << "internal/S0000001.set" << true;
    // A tilde-prefixed encoded name, of the form backupLocalName produces, must pass like any
    // plain one.
    QTest::newRow("an encoded name") << "card"
                                     << "card/~20202020202041422e736574.set" << true;
    QTest::newRow("up and out") << "internal"
                                << "internal/../../x.set" << false;
    QTest::newRow("out at once") << "internal"
                                 << "../x.set" << false;
    QTest::newRow("an absolute path") << "internal"
                                      << "/tmp/x.set" << false;
    QTest::newRow("another store's folder") << "internal"
                                            << "card/S0000001.set" << false;
    QTest::newRow("a folder deeper") << "card"
                                     << "card/sub/x.set" << false;
    QTest::newRow("no store") << "flash"
                              << "flash/x.set" << false;
}

// The manifest is written and then read back, so the check lies in fromJson: a path the writer
// lets through must be refused on reading.
void BackupFoldersTest::manifestStaysInsideItsFolder()
{
    QFETCH(QString, store);
    QFETCH(QString, file);
    QFETCH(bool, accepted);
    BackupManifest m;
    const QByteArray bytes = setupBytes(1);
    m.files << BackupFile{store, QStringLiteral("S0000001.set"), file, bytes.size(),
                          rz::setupfiles::sha256Hex(bytes)};
    BackupManifest read;
    QString error;
    QCOMPARE(BackupManifest::fromJson(m.toJson(), &read, &error), accepted);
    // value(0) yields a default entry on an empty list, so a lost entry fails this compare instead
    // of crashing.
    if (accepted) QCOMPARE(read.files.value(0).file, file);
}

// Only a name that is plain and not yet taken keeps itself; every other row must come back in the
// encoded form.
void BackupFoldersTest::localNames_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QStringList>("taken"); // lower case, as the backup keeps them
    QTest::addColumn<bool>("plain");        // kept under its listed name
    QTest::newRow("a plain name") << "S0000001.set" << QStringList() << true;
    QTest::newRow("padded by the instrument") << "      AB.set" << QStringList() << false;
    QTest::newRow("a separator") << "AB/..   .set" << QStringList() << false;
    QTest::newRow("a control character") << "AB\x01"
                                            "CDEFG.set"
                                         << QStringList() << false;
    // Already in taken, this plain name cannot be reused and falls back to the encoded form.
    QTest::newRow("taken but for case") << "abcdefgh.set" << QStringList{"abcdefgh.set"} << false;
}

void BackupFoldersTest::localNames()
{
    QFETCH(QString, listed);
    QFETCH(QStringList, taken);
    QFETCH(bool, plain);
    // Every row, plain or not, must yield a safe local name that no earlier file holds.
    const QString got = rz::setupfiles::backupLocalName(listed, taken);
    QVERIFY(rz::setupfiles::isSafeLocalName(got));
    // Lower-casing before the lookup matches the lower-case taken list, so a clash in all but case
    // is still caught.
    QVERIFY(!taken.contains(got.toLower()));
    if (plain) {
        QCOMPARE(got, listed);
        return;
    }
    // The listed name can be read back from the file name alone.
    QVERIFY(got.startsWith(QLatin1Char('~')) && got.endsWith(QLatin1String(".set")));
    // mid(1, size - 5) drops the leading tilde and the four characters of ".set"; a 9-character
    // name, for example, leaves the 4 hex digits between them, whose bytes must spell the listed
    // name again.
    QCOMPARE(QString::fromUtf8(QByteArray::fromHex(got.mid(1, got.size() - 5).toLatin1())), listed);
}

// Nothing here creates widgets, so no QApplication is needed.
QTEST_GUILESS_MAIN(BackupFoldersTest)
#include "tst_backupfolders.moc"
