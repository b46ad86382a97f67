/*
 * Checks the panel file codec. encodePanel packs a PanelSettings record into a fixed 204-byte
 * image and decodePanel unpacks it, while readPanelFile and writePanelFile carry that image
 * through a device or into a folder. Hand-built images pin each field to its bytes in both
 * directions. Seeded random files check that a read followed by a write turns each input into what
 * rewritten() predicts, and that a second pass changes nothing. Further cases cover the bit that
 * is written but never read, values wider than their field, short and long files, and folders
 * where writing must fail.
 */
#include "panel/PanelFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using rz::panel::PanelSettings;

// Registering the type lets whole records go into a QTest data column and come back out through
// QFETCH in fieldBytes.
Q_DECLARE_METATYPE(rz::panel::PanelSettings)

namespace
{

// Every image that encodePanel returns has this size, and readPanelFile takes at most this many
// bytes, as readTakesOnly204Bytes checks.
constexpr int kSize = 204;

// A zero image with the given bytes placed at their offsets.
QByteArray image(std::initializer_list<std::pair<int, QByteArray>> patches)
{
    // Starting from zeros means each row's expected file differs from an empty record only at the
    // patched offsets; replace() overwrites in place, so the size stays 204 while every patch ends
    // inside the image.
    QByteArray bytes(kSize, '\0');
    // A patch built from a bare string literal stops at its first zero byte, which is why the rows
    // whose bytes hold a zero pass an explicit length to QByteArray.
    for (const auto& [at, patch] : patches)
        bytes.replace(at, patch.size(), patch);
    return bytes;
}

QByteArray randomFile(QRandomGenerator& rng)
{
    // Each byte is drawn from the seeded generator, so a given seed yields the same files on every
    // run and a failure can be repeated.
    QByteArray bytes(kSize, '\0');
    for (char& b : bytes)
        b = char(rng.bounded(256));
    // Zeros inside the tag are the interesting case, so make them common.
    for (int i = 0; i < 4; ++i)
        if (rng.bounded(4) == 0) bytes[i] = '\0';
    return bytes;
}

// What a read followed by a write must turn a file into.
QByteArray rewritten(QByteArray bytes)
{
    // The tag is the first four bytes: from its first zero on, it comes back as zeros, so
    // "AB\0\x7f" is expected as "AB\0\0"; with no zero, indexOf gives -1 and the tag stays as it
    // is.
    const int zero = bytes.left(4).indexOf('\0');
    if (zero >= 0) bytes.replace(zero, 4 - zero, QByteArray(4 - zero, '\0'));
    // For a file of all 0xff, these three masks expect byte 97 back as 0xbf, byte 133 as 0xfe and
    // byte 137 as 0xc0, with every other byte unchanged.
    bytes[97] = char(bytes[97] & ~0x40);   // TV slope: read as 0
    bytes[133] = char(bytes[133] & ~0x01); // bit 0 of 132-133: written as 0
    bytes[137] = char(bytes[137] & ~0x3f); // bits 5-0 of 136-137: written as 0
    return bytes;
}

QString describeDifference(const QByteArray& actual, const QByteArray& expected)
{
    // Lists each differing offset with both values in two-digit hex, over the common length only;
    // the text is empty when the arrays match and serves as the QVERIFY2 message.
    QStringList lines;
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (actual[i] != expected[i])
            lines << QStringLiteral("byte %1: %2, expected %3")
                         .arg(i)
                         .arg(quint8(actual[i]), 2, 16, QLatin1Char('0'))
                         .arg(quint8(expected[i]), 2, 16, QLatin1Char('0'));
    // The size line comes after the byte lines, so an output that is too short still reports how
    // its shared prefix differs.
    if (actual.size() != expected.size())
        lines << QStringLiteral("size %1, expected %2").arg(actual.size()).arg(expected.size());
    return lines.join(u'\n');
}

} // namespace

class TestPanelCodec : public QObject
{
    Q_OBJECT

private slots:
    void fieldBytes_data();
    void fieldBytes();
    void roundTrip_data();
    void roundTrip();
    void tvSlopeIsWrittenButNeverRead();
    void outOfRangeValuesKeepToTheirWidth();
    void shortFileReadsAsZeros();
    void readTakesOnly204Bytes();
    void writeCreatesOrTruncates_data();
    void writeCreatesOrTruncates();
    void writeToUnusableFolderFails_data();
    void writeToUnusableFolderFails();
};

void TestPanelCodec::fieldBytes_data()
{
    QTest::addColumn<PanelSettings>("record");
    QTest::addColumn<QByteArray>("file");

    // The first row uses a fresh record, and each later row resets it with p = {}, so only the
    // fields named in that row are non-zero; without the reset, earlier fields would leak into
    // later rows.
    PanelSettings p;
    p.tag = "AB";
    QTest::newRow("tag AB") << p << image({{0, QByteArray("AB\0\0", 4)}});

    p = {};
    p.channels[0].offset = -1;
    // An offset of -1 becomes two 0xff bytes at offset 4, so the two-byte field holds the all-ones
    // pattern of the signed value.
    QTest::newRow("CH1 offset -1") << p << image({{4, "\xff\xff"}});

    p = {};
    p.trigLevel = -2;
    QTest::newRow("trigLevel -2") << p << image({{76, "\xff\xff\xff\xfe"}});

    p = {};
    p.channels[0].vdiv = 3;
    p.channels[0].dc = 1;
    p.channels[0].on = 1;
    QTest::newRow("CH1 500mV DC on") << p << image({{10, QByteArray("\x00\xd8", 2)}});

    p = {};
    p.channels[0].probe = 3;
    p.channels[0].input50 = 1;
    p.channels[0].bwl = 2;
    QTest::newRow("CH1 x10 50ohm 20M") << p << image({{12, QByteArray("\x3c\x00", 2)}});

    p = {};
    p.trigSource = 2;
    p.trigCoupling = 1;
    p.slopeMinus = 1;
    QTest::newRow("trigger CH3 DC minus") << p << image({{72, QByteArray("\x4c\x00", 2)}});

    p = {};
    p.channels[3].offset = 0x1234;
    p.channels[3].gnd = 1;
    p.channels[3].vdiv = 9;
    // 0x1234 lands at bytes 52-53 as 12 then 34: multi-byte fields are stored most significant
    // byte first, as trigLevel -2 shows at bytes 76-79.
    QTest::newRow("CH4 block") << p << image({{52, "\x12\x34"}, {58, QByteArray("\x02\x60", 2)}});

    p = {};
    p.channels[1].bwl = 1;
    p.channels[2].probe = 7;
    QTest::newRow("CH2 bwl, CH3 probe")
        << p << image({{28, QByteArray("\x02\x00", 2)}, {44, QByteArray("\x70\x00", 2)}});

    p = {};
    p.inv = 1;
    p.chop = 1;
    QTest::newRow("INV CHOP") << p << image({{68, QByteArray("\xa0\x00", 2)}});

    p = {};
    p.add = 1;
    QTest::newRow("ADD") << p << image({{68, QByteArray("\x40\x00", 2)}});

    p = {};
    p.trigMode = 1;
    p.tvCoupling = 9;
    QTest::newRow("TV FLD8") << p << image({{96, "\x14\x80"}});

    p = {};
    p.selectB = 1;
    p.sweepMode = 3;
    p.mode = 2;
    QTest::newRow("B selected, ALT sweep, single")
        << p << image({{100, QByteArray("\x8c\x00", 2)}, {108, QByteArray("\x80\x00", 2)}});

    p = {};
    p.tdivA = 24;
    p.tdivB = 25;
    QTest::newRow("time bases 5ns 2ns")
        << p << image({{124, QByteArray("\xc0\x00", 2)}, {128, QByteArray("\xc8\x00", 2)}});

    p = {};
    p.aIntensity = 4095;
    p.bIntensity = 0x0abc;
    p.readout = 0x12;
    p.focus = 0x34;
    p.scale = 0x56;
    // The display fields occupy seven consecutive bytes from 140: two bytes each for the two
    // intensities (4095 is 0f ff, 0x0abc is 0a bc), then one byte each for readout, focus and
    // scale.
    QTest::newRow("display") << p << image({{140, "\x0f\xff\x0a\xbc\x12\x34\x56"}});

    p = {};
    p.tail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The tail fills bytes 192 to 203, the last twelve bytes of the image.
    QTest::newRow("tail") << p
                          << image({{192, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"}});
}

// Both directions: the record packs to exactly these bytes (all others zero)
// and the bytes unpack to exactly this record (nothing leaks into other fields).
void TestPanelCodec::fieldBytes()
{
    QFETCH(PanelSettings, record);
    QFETCH(QByteArray, file);

    const QByteArray packed = rz::panel::encodePanel(record);
    // The encoded image is compared byte for byte, and on a mismatch each wrong offset is printed
    // in hex.
    QVERIFY2(packed == file, qPrintable(describeDifference(packed, file)));
    // Comparing whole records means that any field picking up bits from a neighbour makes decoding
    // fail, not just a wrong value in the field under test.
    QVERIFY(rz::panel::decodePanel(file) == record);
}

void TestPanelCodec::roundTrip_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("files");
    // Each seed adds 400 random files to the three fixed inputs, and the same files come back on
    // every run.
    QTest::newRow("seed 1") << 1u << 400;
    QTest::newRow("seed 20240517") << 20240517u << 400;
    QTest::newRow("seed 0xC0FFEE") << 0xc0ffeeu << 400;
}

void TestPanelCodec::roundTrip()
{
    QFETCH(quint32, seed);
    QFETCH(int, files);

    QRandomGenerator rng(seed);
    // All ones sets every bit that rewritten() masks and gives a tag with no zero; all zeros must
    // pass through unchanged; the third input has a non-zero byte after the zero in its tag.
    QList<QByteArray> inputs{QByteArray(kSize, '\xff'), QByteArray(kSize, '\0'),
                             image({{0, QByteArray("AB\0\x7f", 4)}})};
    for (int i = 0; i < files; ++i)
        inputs << randomFile(rng);

    for (const QByteArray& input : inputs) {
        const PanelSettings record = rz::panel::decodePanel(input);
        const QByteArray output = rz::panel::encodePanel(record);
        // The input is not expected back verbatim: rewritten() applies the tag truncation and the
        // three bits that never survive a round trip.
        const QByteArray expected = rewritten(input);
        QVERIFY2(output == expected, qPrintable(describeDifference(output, expected)));
        // A second pass changes nothing more.
        QCOMPARE(rz::panel::encodePanel(rz::panel::decodePanel(output)), output);
    }
}

void TestPanelCodec::tvSlopeIsWrittenButNeverRead()
{
    // Bit 0x40 of byte 97 is set in the file, yet the record reads it as 0 and writes a zero
    // image, so a file cannot carry this bit into the record.
    PanelSettings p = rz::panel::decodePanel(image({{96, QByteArray("\x00\x40", 2)}}));
    QCOMPARE(p.tvSlopeMinus, 0);
    QCOMPARE(rz::panel::encodePanel(p), QByteArray(kSize, '\0'));

    // Set in the record, the same bit appears at byte 97 again: the field travels only from record
    // to file.
    p.tvSlopeMinus = 1;
    QCOMPARE(rz::panel::encodePanel(p), image({{96, QByteArray("\x00\x40", 2)}}));
}

// The window keeps a list position of -1 (no selection) as the field's all-ones
// value; the neighbours of the field must not be touched.
void TestPanelCodec::outOfRangeValuesKeepToTheirWidth()
{
    PanelSettings p;
    // quint8(-1) is 255. Decoding the encoded result gives 7, so encoding keeps only the low three
    // bits and no neighbouring byte in the image is touched.
    p.trigSource = quint8(-1);
    p.channels[0].vdiv = 0xff;
    QCOMPARE(rz::panel::encodePanel(p),
             image({{72, QByteArray("\xe0\x00", 2)}, {10, QByteArray("\x03\xc0", 2)}}));
    QCOMPARE(rz::panel::decodePanel(rz::panel::encodePanel(p)).trigSource, 7);
}

void TestPanelCodec::shortFileReadsAsZeros()
{
    // The fixed seed makes the 100-byte head identical on every run.
    QRandomGenerator rng(7);
    const QByteArray full = randomFile(rng);
    const QByteArray head = full.left(100);

    // The record held a previous reading; none of it may survive.
    PanelSettings record = rz::panel::decodePanel(QByteArray(kSize, '\x5a'));
    QBuffer buffer;
    buffer.setData(head);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // The return value is the number of bytes actually read, 100 here, not the full image size.
    QCOMPARE(rz::panel::readPanelFile(buffer, record), 100);

    QByteArray padded = head;
    padded.append(kSize - head.size(), '\0');
    // The bytes missing from the short file must read as zeros, so the record equals the padded
    // file decoded, with no 0x5a left from the earlier reading.
    QCOMPARE(record, rz::panel::decodePanel(padded));
    QCOMPARE(rz::panel::encodePanel(record), rewritten(padded));

    QBuffer empty;
    QVERIFY(empty.open(QIODevice::ReadOnly));
    // An empty device reads zero bytes and still resets the record: its encoding is the all-zero
    // image.
    QCOMPARE(rz::panel::readPanelFile(empty, record), 0);
    QCOMPARE(rz::panel::encodePanel(record), QByteArray(kSize, '\0'));
}

void TestPanelCodec::readTakesOnly204Bytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QRandomGenerator rng(11);
    const QByteArray first = randomFile(rng);
    const QByteArray trailing(50, '\x77');

    // The file holds the 204-byte image followed by 50 more bytes that must not reach the record.
    QFile file(dir.filePath(QStringLiteral("work.set")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(first + trailing);
    file.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    PanelSettings record;
    QCOMPARE(rz::panel::readPanelFile(file, record), kSize);
    // The device position stops at 204, so readPanelFile does not consume the bytes after the
    // image.
    QCOMPARE(file.pos(), kSize);
    QCOMPARE(rz::panel::encodePanel(record), rewritten(first));
}

void TestPanelCodec::writeCreatesOrTruncates_data()
{
    QTest::addColumn<int>("existingSize");
    QTest::addColumn<bool>("trailingSeparator");
    // A size of -1 means no file exists beforehand; 1000 is an older file longer than the image
    // that must be cut down; the last row passes the folder without a trailing separator.
    QTest::newRow("new file") << -1 << true;
    QTest::newRow("longer file truncated") << 1000 << true;
    QTest::newRow("folder without separator") << 10 << false;
}

void TestPanelCodec::writeCreatesOrTruncates()
{
    QFETCH(int, existingSize);
    QFETCH(bool, trailingSeparator);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // writePanelFile is given only a folder, and the test expects the file under this fixed name
    // inside it.
    const QString path = dir.filePath(QStringLiteral("PANELSET.set"));
    if (existingSize >= 0) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The QFile goes out of scope at the end of this block, which closes it before
        // writePanelFile opens the same path.
        old.write(QByteArray(existingSize, '\x33'));
    }

    QRandomGenerator rng(3);
    PanelSettings record = rz::panel::decodePanel(randomFile(rng));
    // Setting the write-only bit makes sure it reaches the file, since a decoded record always has
    // it at 0.
    record.tvSlopeMinus = 1;
    const QString folder = dir.path() + (trailingSeparator ? QStringLiteral("/") : QString());
    QVERIFY(rz::panel::writePanelFile(record, folder));

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file must hold exactly the encoded image: nothing remains of a longer earlier file, and
    // nothing is missing without the separator.
    QCOMPARE(written.readAll(), rz::panel::encodePanel(record));
}

void TestPanelCodec::writeToUnusableFolderFails_data()
{
    QTest::addColumn<QString>("blocker"); // what stands in the way
    QTest::newRow("folder missing") << QStringLiteral("missing");
    QTest::newRow("folder is a file") << QStringLiteral("file");
    QTest::newRow("PANELSET.set is a folder") << QStringLiteral("dir");
}

void TestPanelCodec::writeToUnusableFolderFails()
{
    QFETCH(QString, blocker);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // For "missing" nothing is created at this path, so the folder does not exist.
    QString folder = dir.filePath(QStringLiteral("target"));
    if (blocker == QLatin1String("file")) {
        // Opening for writing creates an empty regular file named target where the folder should
        // be.
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (blocker == QLatin1String("dir")) {
        // mkpath creates target and, inside it, a directory with the very name the panel file
        // needs.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("target/PANELSET.set")));
    }

    PanelSettings record;
    record.tag = "KX";
    QVERIFY(!rz::panel::writePanelFile(record, folder));
    // In none of the cases may a regular file PANELSET.set be left in the folder; in the "dir"
    // case the directory there is not a file.
    QVERIFY(!QFileInfo(QDir(folder).filePath(QStringLiteral("PANELSET.set"))).isFile());
}

QTEST_GUILESS_MAIN(TestPanelCodec)
#include "tst_panelcodec.moc"
