// The simulated KX instrument, driven over loopback TCP by a plain socket.

#include "PanelRecord.h"
#include "ScreenRenderer.h"
#include "SetupStore.h"
#include "SimHost.h"
#include "SimOptions.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace kxsim;

Q_DECLARE_METATYPE(QList<kxsim::LogEntry>)

namespace
{

// Loopback address of the host that init starts for every test; readings through the folder-backed
// store use SecondAddress instead, so a second host there does not clash with this one on Port.
const QHostAddress SimAddress(QStringLiteral("127.0.0.200"));
const QHostAddress SecondAddress(QStringLiteral("127.0.0.201"));
constexpr quint16 Port = 5198;
// Size of a whole screen capture as bitmapHeader reads it: 14 + 40 + 1024 header bytes = 1078,
// plus 800 × 480 one-byte pixels = 384000, gives 385078.
constexpr qsizetype BitmapSize = 385078;

// Takes an explicit size so embedded NULs are kept; built from a C string alone, the "binary"
// garbage row would stop at its first NUL byte.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

// Builds the NUL padding that follows short names in name fields, e.g. "AB" + nul(6) is eight
// bytes.
QByteArray nul(qsizetype count)
{
    return QByteArray(count, '\0');
}

// A block that holds line feeds and NULs, as setup files do.
QByteArray awkwardBlock(char seed)
{
    // One panel-sized block whose bytes run (i * 7 + seed) % 256, so different seeds give
    // different contents; line feeds and a NUL are then forced in, so any reader that splits the
    // block at line ends or stops at a NUL loses part of it.
    QByteArray b(PanelRecord::Size, '\0');
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char((i * 7 + seed) % 256);
    b[0] = '\n';
    b[1] = '\0';
    b[100] = '\n';
    return b;
}

// Blocking test client on a QTcpSocket: it connects in the constructor, and the caller confirms
// the connection with waitConnected before sending.
class Client
{
public:
    explicit Client(const QHostAddress& address = SimAddress)
    {
        socket.connectToHost(address, Port);
    }

    bool waitConnected() { return socket.waitForConnected(5000); }

    // Flushing after each write hands the bytes to the socket at once, so pieces sent one after
    // another go out as separate writes, as splitCommandIsOneLine and the "pieces" delivery need.
    void send(const QByteArray& data)
    {
        socket.write(data);
        socket.flush();
    }

    // Reads until `size` bytes are there or the time is up; counts the read events.
    QByteArray read(qsizetype size, int timeoutMs = 5000)
    {
        QByteArray out;
        const QDeadlineTimer deadline(timeoutMs);
        while (out.size() < size) {
            // The client waits only when nothing is buffered; each wait that returns data counts
            // as one read event, and a closed socket ends the loop instead of waiting out the
            // deadline.
            if (socket.bytesAvailable() == 0) {
                if (socket.state() != QAbstractSocket::ConnectedState) break;
                // remainingTime() is 0 once the deadline has passed and -1 for a deadline that
                // never expires; clamping to at least 1 ms keeps the wait from being unbounded.
                if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) break;
                ++readEvents;
            }
            // Only the bytes still missing are read, so the start of a later reply stays in the
            // socket for the next call.
            out += socket.read(size - out.size());
            // On timeout the short result is returned, and the caller's comparison fails instead
            // of hanging the test.
            if (deadline.hasExpired()) break;
        }
        return out;
    }

    bool waitClosed()
    {
        // The state is checked first because the host may already have closed the socket, and
        // waitForDisconnected on an unconnected socket returns false.
        return socket.state() == QAbstractSocket::UnconnectedState ||
               socket.waitForDisconnected(5000);
    }

    QTcpSocket socket;
    // Counts the waits in read that brought data; chunkedReplyArrivesInPieces needs more than one
    // to show that a reply came split.
    int readEvents = 0;
};

// BMP header fields are little-endian 32-bit values; this reads one at a byte offset.
quint32 le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Counts pixels of one palette index. The bitmap has 8 bits per pixel, so each byte after the
// header is one pixel, and skipping HeaderSize keeps header bytes out of the count.
qsizetype countColour(const QByteArray& bitmap, quint8 colour)
{
    qsizetype n = 0;
    for (qsizetype i = ScreenRenderer::HeaderSize; i < bitmap.size(); ++i)
        n += quint8(bitmap[i]) == colour;
    return n;
}

} // namespace

class TestSim : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts with a fresh host on default options, so faults, stores and logs left by
    // one test do not carry into the next.
    void init();
    // Destroying the host closes its listening socket, so the next init can bind the same address
    // and port again.
    void cleanup();

    void identification_data();
    void identification();
    void listing_data();
    void listing();
    void getFile_data();
    void getFile();
    void setBlockThenGet_data();
    void setBlockThenGet();
    void saveByName_data();
    void saveByName();
    void recallByName_data();
    void recallByName();
    void deleteByName_data();
    void deleteByName();
    void splitCommandIsOneLine();
    void olderCommandSet();
    void bitmapHeader();
    void repliesQueueInOrder_data();
    void repliesQueueInOrder();
    void chunkedReplyArrivesInPieces();
    void junkBeforeBitmap();
    void garbageDoesNotHang_data();
    void garbageDoesNotHang();
    void overLongLineIsDropped();
    void dropConnectionOn_data();
    void dropConnectionOn();
    void closeAfterReplyBytes();
    void cutReplyOn();
    void silentCommand();
    void replyOverride();
    void newConnectionReplacesOld();
    void portTaken();
    void recallChangesScreen();
    void readout_data();
    void readout();
    void panelRecordLayout();
    void folderBackedStore();
    void hostileNameStaysInFolder();
    void usecBetween_data();
    void usecBetween();
    void listenAddressPolicy_data();
    void listenAddressPolicy();
    void chaosSeedReproducesTheRun();

private:
    void startHost(const SimOptions& options = {});
    std::unique_ptr<Client> connectClient();
    bool idnAnswered(Client& c); // also proves that nothing else was sent before it

    std::unique_ptr<SimHost> m_host;
};

void TestSim::init()
{
    startHost();
}

void TestSim::cleanup()
{
    m_host.reset();
}

void TestSim::startHost(const SimOptions& options)
{
    // The old host is destroyed before the new one is made, so it has released the address and
    // port before the new one binds them.
    m_host.reset();
    SimOptions o = options;
    // Address and port are forced here, so tests can pass options for other things without having
    // to repeat these.
    o.address = SimAddress;
    o.port = Port;
    m_host = std::make_unique<SimHost>(o);
    QVERIFY(m_host->start());
}

std::unique_ptr<Client> TestSim::connectClient()
{
    auto c = std::make_unique<Client>();
    // Returns null when no connection is made within the client's 5 s limit; every caller checks
    // the result with QVERIFY.
    if (!c->waitConnected()) return nullptr;
    return c;
}

bool TestSim::idnAnswered(Client& c)
{
    c.send("*IDN?\n");
    // 33 bytes is the fixed identification length (16 + 1 + 5 + 1 + 9 + 1, see identification);
    // any stray byte sent earlier shifts the read and breaks the match.
    return c.read(33) == m_host->identification();
}

// The identification has fixed-width fields: the model is padded with spaces or cut to 16
// characters, the serial to 5 and the firmware to 9. For example "1234567" becomes "12345" and "7"
// becomes "7    ".
void TestSim::identification_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<QByteArray>("modelField");
    QTest::addColumn<QByteArray>("serialField");
    QTest::addColumn<QByteArray>("versionField");
    QTest::newRow("defaults") << QByteArray("KX-4104") << QByteArray("10001") << QByteArray("1.30")
                              << QByteArray("KX-4104         ") << QByteArray("10001")
                              << QByteArray("1.30     ");
    QTest::newRow("old firmware") << QByteArray("KX-2104") << QByteArray("00042")
                                  << QByteArray("1.10") << QByteArray("KX-2104         ")
                                  << QByteArray("00042") << QByteArray("1.10     ");
    QTest::newRow("long fields cut")
        << QByteArray("KX-4104-WITH-A-LONG-NAME") << QByteArray("1234567")
        << QByteArray("1.30.0001-beta") << QByteArray("KX-4104-WITH-A-L") << QByteArray("12345")
        << QByteArray("1.30.0001");
    QTest::newRow("short serial") << QByteArray("KX") << QByteArray("7") << QByteArray("2")
                                  << QByteArray("KX              ") << QByteArray("7    ")
                                  << QByteArray("2        ");
}

void TestSim::identification()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, serial);
    QFETCH(QByteArray, firmware);
    SimOptions o;
    o.model = model;
    o.serial = serial;
    o.firmware = firmware;
    startHost(o);
    auto c = connectClient();
    QVERIFY(c);
    c->send("*IDN?\n");
    const QByteArray reply = c->read(33);
    QCOMPARE(reply.size(), 33);
    // Offsets: model 0–15, comma at 16, serial 17–21, comma at 22, version 23–31, line feed at 32.
    QTEST(reply.mid(0, 16), "modelField");
    QCOMPARE(reply[16], ',');
    QTEST(reply.mid(17, 5), "serialField");
    QCOMPARE(reply[22], ',');
    QTEST(reply.mid(23, 9), "versionField");
    QCOMPARE(reply[32], '\n');
}

// A seeded host holds S0000001–S0000003 internally and S0000010–S0000011 on the card. Each listed
// name is 12 characters followed by a comma, a short name is right-aligned to eight characters
// before ".set", and an empty store replies with just "\n".
void TestSim::listing_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("store");
    QTest::addColumn<QByteArrayList>("added");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QByteArray>("expected");
    // Store is carried as int in the data table and converted back in the test.
    const int in = int(Store::Internal), card = int(Store::Card);
    QTest::newRow("internal seeded")
        << QByteArray(":SRAM:STUP:LST?\n") << in << QByteArrayList() << false
        << QByteArray("S0000001.set,S0000002.set,S0000003.set,\n");
    QTest::newRow("card seeded") << QByteArray(":CARD:STUP:LST?\n") << card << QByteArrayList()
                                 << false << QByteArray("S0000010.set,S0000011.set,\n");
    QTest::newRow("empty store") << QByteArray(":CARD:STUP:LST?\n") << card << QByteArrayList()
                                 << true << QByteArray("\n");
    QTest::newRow("insertion order, not sorted")
        << QByteArray(":SRAM:STUP:LST?\n") << in << QByteArrayList{"S0000009", "S0000004"} << true
        << QByteArray("S0000009.set,S0000004.set,\n");
    QTest::newRow("short name right-aligned")
        << QByteArray(":SRAM:STUP:LST?\n") << in << QByteArrayList{"ABC"} << true
        << QByteArray("     ABC.set,\n");
}

void TestSim::listing()
{
    QFETCH(QByteArray, command);
    QFETCH(int, store);
    QFETCH(QByteArrayList, added);
    QFETCH(bool, cleared);
    QFETCH(QByteArray, expected);
    const Store s = Store(store);
    // The store is cleared before any files are added, so a cleared row lists only the names added
    // in that row, in the order they were put.
    if (cleared) m_host->clearStore(s);
    for (const QByteArray& name : added)
        m_host->putFile(s, name, awkwardBlock('a'));
    auto c = connectClient();
    QVERIFY(c);
    c->send(command);
    QCOMPARE(c->read(expected.size()), expected);
    // Answering the identification right after shows that the listing reply ended where expected,
    // with nothing extra after it.
    QVERIFY(idnAnswered(*c));
    QStringList listed;
    // The expected reply is walked in 13-byte steps, 12 name characters plus a comma. With three
    // names (40 bytes) k takes 0, 13 and 26 and stops there, since 39 + 12 is past the end; the
    // lone "\n" of an empty store gives an empty list.
    for (qsizetype k = 0; k + 12 < expected.size(); k += 13)
        listed << QString::fromLatin1(expected.mid(k, 12));
    QCOMPARE(m_host->listing(s), listed);
}

// An empty expectedContentOf means the reply carries no file, that is "0\n". Names may be padded
// with NULs or spaces, and a name held only in the other store counts as unknown.
void TestSim::getFile_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expectedContentOf"); // base name in the store, empty: none
    QTest::addColumn<int>("store");
    const int in = int(Store::Internal), card = int(Store::Card);
    QTest::newRow("seeded internal")
        << QByteArray(":SRAM:STUP:NAME S0000001;GET?\n") << QByteArray("S0000001") << in;
    QTest::newRow("seeded card") << QByteArray(":CARD:STUP:NAME S0000011;GET?\n")
                                 << QByteArray("S0000011") << card;
    QTest::newRow("NUL-padded short name") << ":SRAM:STUP:NAME AB" + nul(6) + ";GET?\n"
                                           << QByteArray("AB") << in;
    QTest::newRow("space-padded short name")
        << QByteArray(":SRAM:STUP:NAME       AB;GET?\n") << QByteArray("AB") << in;
    QTest::newRow("unknown name") << QByteArray(":SRAM:STUP:NAME S0000099;GET?\n") << QByteArray()
                                  << in;
    QTest::newRow("card file not in internal")
        << QByteArray(":SRAM:STUP:NAME S0000010;GET?\n") << QByteArray() << in;
}

void TestSim::getFile()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expectedContentOf);
    QFETCH(int, store);
    // "AB" is added to the internal store for the two padded-name rows to find.
    m_host->putFile(Store::Internal, "AB", awkwardBlock('b'));
    const QByteArray content =
        expectedContentOf.isEmpty() ? QByteArray() : m_host->file(Store(store), expectedContentOf);
    QVERIFY(expectedContentOf.isEmpty() || content.size() == PanelRecord::Size);
    // A GET? reply is the decimal length, a line feed, then the bytes: "204\n" followed by 204
    // bytes, or just "0\n" when no file is found.
    const QByteArray expected = QByteArray::number(content.size()) + '\n' + content;

    auto c = connectClient();
    QVERIFY(c);
    c->send(command);
    QCOMPARE(c->read(expected.size()), expected);
    QVERIFY(idnAnswered(*c));
}

// Each row sends the 204-byte block that follows SET 204 in a different way, to show that the host
// counts block bytes rather than reading lines.
void TestSim::setBlockThenGet_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("store");
    QTest::addColumn<QString>("delivery");
    const int in = int(Store::Internal), card = int(Store::Card);
    QTest::newRow("after the acknowledgement")
        << QByteArray(":SRAM:STUP:NAME ") << in << "after-ack";
    QTest::newRow("right behind the command")
        << QByteArray(":SRAM:STUP:NAME ") << in << "same-write";
    QTest::newRow("in three pieces") << QByteArray(":CARD:STUP:NAME ") << card << "pieces";
    QTest::newRow("followed by a command")
        << QByteArray(":CARD:STUP:NAME ") << card << "with-command";
}

void TestSim::setBlockThenGet()
{
    QFETCH(QByteArray, prefix);
    QFETCH(int, store);
    QFETCH(QString, delivery);
    const QByteArray block = awkwardBlock('z');
    auto c = connectClient();
    QVERIFY(c);
    const QByteArray command = prefix + "S0000077;SET 204\n";
    if (delivery == "after-ack") {
        c->send(command);
        QCOMPARE(c->read(3), QByteArray("OK\n"));
        c->send(block);
    } else if (delivery == "same-write") {
        // Command and block arrive in one write here, so the host has to split them at the
        // command's line end and still take the block whole.
        c->send(command + block);
        QCOMPARE(c->read(3), QByteArray("OK\n"));
    } else if (delivery == "pieces") {
        c->send(command);
        QCOMPARE(c->read(3), QByteArray("OK\n"));
        c->send(block.left(10));
        // Each waitForReceived makes sure the earlier piece has reached the host before the next
        // is sent, so the host really gets three separate reads.
        QVERIFY(m_host->waitForReceived(block.left(10)));
        c->send(block.mid(10, 100));
        QVERIFY(m_host->waitForReceived(block.mid(10, 100)));
        c->send(block.mid(110));
    } else {
        c->send(command);
        QCOMPARE(c->read(3), QByteArray("OK\n"));
        // The block contains line feeds, so the identification is answered only if the host takes
        // exactly 204 bytes and then resumes reading commands.
        c->send(block + "*IDN?\n");
        QCOMPARE(c->read(33), m_host->identification());
    }
    QVERIFY(idnAnswered(*c));
    QCOMPARE(m_host->file(Store(store), "S0000077"), block);
    // The command log also records the block as one entry.
    QVERIFY(m_host->commands().contains(block));

    c->send(prefix + "S0000077;GET?\n");
    // The stored block comes back under the same name: 4 bytes of "204\n" plus the 204-byte block.
    QCOMPARE(c->read(4 + 204), "204\n" + block);
}

void TestSim::saveByName_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("store");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("base");
    const int in = int(Store::Internal), card = int(Store::Card);
    // Rows cover a short name padded with NULs, a full eight-character name plus one NUL, and the
    // 12-character listed form of a name already in the store, which must overwrite it.
    QTest::newRow("new name, NUL-padded")
        << QByteArray(":SRAM:STUP:NAME ") << in << "ABC" + nul(6) << QByteArray("ABC");
    QTest::newRow("full name plus NUL")
        << QByteArray(":CARD:STUP:NAME ") << card << "NEWSETUP" + nul(1) << QByteArray("NEWSETUP");
    QTest::newRow("overwrite listed name") << QByteArray(":SRAM:STUP:NAME ") << in
                                           << QByteArray("S0000002.set") << QByteArray("S0000002");
}

void TestSim::saveByName()
{
    QFETCH(QByteArray, prefix);
    QFETCH(int, store);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, base);
    PanelRecord current;
    // A distinctive panel record is set first, so the saved file can be told apart from any seeded
    // file.
    current.setTag("SAVE");
    current.setChannel(4, true, 9, false);
    m_host->setPanelRecord(current.bytes());
    const QStringList before = m_host->listing(Store(store));

    auto c = connectClient();
    QVERIFY(c);
    // Prefix, name field and tail go out as three sends, as the program sends them.
    c->send(prefix);
    c->send(field);
    c->send(";SAV\n");
    QVERIFY(idnAnswered(*c));

    QCOMPARE(m_host->file(Store(store), base), current.bytes());
    const QString listed = QString::fromLatin1(SetupStore::listedName(base));
    QVERIFY(m_host->listing(Store(store)).contains(listed));
    // The listing grows by one entry only when the name was new; an overwrite leaves its length
    // unchanged.
    QCOMPARE(m_host->listing(Store(store)).size(),
             before.size() + (before.contains(listed) ? 0 : 1));
}

void TestSim::recallByName_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("store");
    // The "wrong store" row asks the card for S0000001, which exists only in the internal store,
    // so the panel must stay unchanged.
    QTest::addColumn<QByteArray>("base"); // empty: the panel stays as it was
    const int in = int(Store::Internal), card = int(Store::Card);
    QTest::newRow("internal") << QByteArray(":SRAM:STUP:NAME S0000002;RCL\n") << in
                              << QByteArray("S0000002");
    QTest::newRow("card") << QByteArray(":CARD:STUP:NAME S0000011;RCL\n") << card
                          << QByteArray("S0000011");
    QTest::newRow("NUL-padded") << ":SRAM:STUP:NAME AB" + nul(6) + ";RCL\n"
                                << in << QByteArray("AB");
    QTest::newRow("unknown name") << QByteArray(":SRAM:STUP:NAME S0000099;RCL\n") << in
                                  << QByteArray();
    QTest::newRow("wrong store") << QByteArray(":CARD:STUP:NAME S0000001;RCL\n") << card
                                 << QByteArray();
}

void TestSim::recallByName()
{
    QFETCH(QByteArray, command);
    QFETCH(int, store);
    QFETCH(QByteArray, base);
    // "AB" is put in the internal store for the NUL-padded row.
    m_host->putFile(Store::Internal, "AB", awkwardBlock('r'));
    const QByteArray before = m_host->panelRecord();
    auto c = connectClient();
    QVERIFY(c);
    c->send(command);
    QVERIFY(idnAnswered(*c));
    if (base.isEmpty())
        QCOMPARE(m_host->panelRecord(), before);
    else
        QCOMPARE(m_host->panelRecord(), m_host->file(Store(store), base));
    // This checks that a successful recall really changed the panel, so the equality above is not
    // met only because the file matched the panel already.
    QVERIFY(m_host->panelRecord() != before || base.isEmpty());
}

void TestSim::deleteByName_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("store");
    QTest::addColumn<QStringList>("remaining");
    const int in = int(Store::Internal), card = int(Store::Card);
    // DEL takes the 12-character listed form, so the short name needs its five leading spaces;
    // with the added ABC the internal store holds four files, and an unknown name leaves all four.
    QTest::newRow("12-character name")
        << QByteArray(":SRAM:STUP:NAME S0000001.set;DEL\n") << in
        << QStringList{"S0000002.set", "S0000003.set", "     ABC.set"};
    QTest::newRow("card") << QByteArray(":CARD:STUP:NAME S0000011.set;DEL\n") << card
                          << QStringList{"S0000010.set"};
    QTest::newRow("right-aligned short name")
        << QByteArray(":SRAM:STUP:NAME      ABC.set;DEL\n") << in
        << QStringList{"S0000001.set", "S0000002.set", "S0000003.set"};
    QTest::newRow("unknown name") << QByteArray(":SRAM:STUP:NAME S0000099.set;DEL\n") << in
                                  << QStringList{"S0000001.set", "S0000002.set", "S0000003.set",
                                                 "     ABC.set"};
}

void TestSim::deleteByName()
{
    QFETCH(QByteArray, command);
    QFETCH(int, store);
    QFETCH(QStringList, remaining);
    m_host->putFile(Store::Internal, "ABC", awkwardBlock('d'));
    auto c = connectClient();
    QVERIFY(c);
    c->send(command);
    QVERIFY(idnAnswered(*c));
    QCOMPARE(m_host->listing(Store(store)), remaining);
}

void TestSim::splitCommandIsOneLine()
{
    // The program sends prefix, name and tail as separate pieces, the tail after a pause.
    auto c = connectClient();
    QVERIFY(c);
    c->send(":SRAM:STUP:NAME ");
    // The wait makes sure each piece reaches the host on its own before the next is sent.
    QVERIFY(m_host->waitForReceived(":SRAM:STUP:NAME "));
    c->send("S0000003");
    QVERIFY(m_host->waitForReceived("S0000003"));
    c->send(";RCL\n");
    QVERIFY(idnAnswered(*c));
    QCOMPARE(m_host->panelRecord(), m_host->file(Store::Internal, "S0000003"));
    // The pieces are logged as one command line, without its line feed.
    QCOMPARE(m_host->commands().value(0), QByteArray(":SRAM:STUP:NAME S0000003;RCL"));
    QVERIFY(m_host->log().size() >= 3);
    // usecBetween looks for the second piece only after the first, so the reversed order finds
    // nothing and gives a negative result.
    QVERIFY(m_host->usecBetween("S0000003", ";RCL\n") >= 0);
    QVERIFY(m_host->usecBetween(";RCL\n", "S0000003") < 0);
}

// Firmware 1.10 uses *SAV and *RCL with a seven-digit number, which this test expects to map to
// the internal file "S" + number; the card must stay untouched.
void TestSim::olderCommandSet()
{
    SimOptions o;
    o.firmware = "1.10";
    startHost(o);
    PanelRecord current;
    current.setTag("OLD1");
    m_host->setPanelRecord(current.bytes());
    auto c = connectClient();
    QVERIFY(c);
    c->send("*SAV 0000042\n");
    QVERIFY(idnAnswered(*c));
    QCOMPARE(m_host->file(Store::Internal, "S0000042"), current.bytes());
    QVERIFY(m_host->file(Store::Card, "S0000042").isEmpty());

    c->send("*RCL 0000003\n");
    QVERIFY(idnAnswered(*c));
    QCOMPARE(m_host->panelRecord(), m_host->file(Store::Internal, "S0000003"));
}

void TestSim::bitmapHeader()
{
    auto c = connectClient();
    QVERIFY(c);
    c->send(":CDSP?\n");
    const QByteArray bmp = c->read(BitmapSize);
    QCOMPARE(bmp.size(), BitmapSize);
    // "BM", then the file size 0x0005E036 in little-endian order, which is 385078, the same as
    // BitmapSize.
    QCOMPARE(bmp.left(6), QByteArray::fromHex("424D36E00500"));
    QCOMPARE(le32(bmp, 10), 1078u); // pixels behind 14 + 40 + 1024 header bytes
    // Then come the 40-byte info header, width 800, height 480 and 8 bits per pixel; the 1024
    // palette bytes are 256 entries of 4 bytes each.
    QCOMPARE(le32(bmp, 14), 40u);
    QCOMPARE(le32(bmp, 18), 800u);
    QCOMPARE(le32(bmp, 22), 480u);
    QCOMPARE(quint8(bmp[28]), quint8(8));
    QCOMPARE(bmp, m_host->screenBitmap());
    QVERIFY(idnAnswered(*c));
}

void TestSim::repliesQueueInOrder_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("delay");
    // chunk and delay go into chunkSize and replyDelayMs; the row named "whole" uses chunk 0.
    QTest::newRow("whole") << 0 << 0;
    QTest::newRow("chunks of 4") << 4 << 0;
    QTest::newRow("delayed") << 0 << 10;
    QTest::newRow("chunked and delayed") << 5 << 5;
}

void TestSim::repliesQueueInOrder()
{
    QFETCH(int, chunk);
    QFETCH(int, delay);
    SimOptions o = m_host->options();
    o.chunkSize = chunk;
    o.chunkGapMs = 1;
    o.replyDelayMs = delay;
    m_host->setOptions(o);
    auto c = connectClient();
    QVERIFY(c);
    const QByteArray listing = "S0000001.set,S0000002.set,S0000003.set,\n";
    const QByteArray file = m_host->file(Store::Internal, "S0000002");
    // Four commands in one write; their replies must come back joined in the same order, however
    // they are chunked or delayed.
    c->send("*IDN?\n:SRAM:STUP:LST?\n:SRAM:STUP:NAME S0000002;GET?\n*IDN?\n");
    const QByteArray expected =
        m_host->identification() + listing + "204\n" + file + m_host->identification();
    QCOMPARE(c->read(expected.size()), expected);
}

void TestSim::chunkedReplyArrivesInPieces()
{
    SimOptions o = m_host->options();
    // The 33-byte identification in 7-byte chunks 20 ms apart is five pieces (4 × 7 + 5), spread
    // out enough for the client to see more than one read event.
    o.chunkSize = 7;
    o.chunkGapMs = 20;
    m_host->setOptions(o);
    auto c = connectClient();
    QVERIFY(c);
    c->send("*IDN?\n");
    QCOMPARE(c->read(33), m_host->identification());
    QVERIFY2(c->readEvents > 1, "a chunked reply should not arrive in one piece");
}

void TestSim::junkBeforeBitmap()
{
    SimOptions o = m_host->options();
    // Five junk bytes come before the bitmap; the large chunk size with no gap keeps the read
    // quick.
    o.junkBeforeBitmap = 5;
    o.chunkSize = 4096;
    o.chunkGapMs = 0;
    m_host->setOptions(o);
    auto c = connectClient();
    QVERIFY(c);
    c->send(":CDSP?\n");
    const QByteArray reply = c->read(5 + BitmapSize);
    QCOMPARE(reply.size(), 5 + BitmapSize);
    // "BM6" is the first three bytes of the bitmap header checked in bitmapHeader, so the bitmap
    // must begin right after the junk.
    QCOMPARE(reply.indexOf("BM6"), 5);
    QCOMPARE(reply.mid(5), m_host->screenBitmap());
    QVERIFY(idnAnswered(*c));
}

void TestSim::garbageDoesNotHang_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::newRow("unknown query") << QByteArray("FOO:BAR?\n");
    QTest::newRow("binary") << bytes("\x00\xff\xfe\x1b\n\x01\x02\x80\n", 9);
    QTest::newRow("semicolons only") << QByteArray(";;;\n");
    QTest::newRow("name without action") << QByteArray(":SRAM:STUP:NAME S0000001\n");
    QTest::newRow("unknown action") << QByteArray(":SRAM:STUP:NAME S0000001;FROB\n");
    QTest::newRow("bad block size") << QByteArray(":SRAM:STUP:NAME S0000001;SET lots\n");
    QTest::newRow("empty lines") << QByteArray("\n\n\n");
    // A 100000-byte line, longer than any line the host keeps (see overLongLineIsDropped).
    QTest::newRow("long line") << QByteArray(100000, 'x') + '\n';
}

void TestSim::garbageDoesNotHang()
{
    QFETCH(QByteArray, garbage);
    auto c = connectClient();
    QVERIFY(c);
    c->send(garbage);
    // After the garbage the host must still answer, and the internal store must still hold its
    // three seeded files, so none of the rows changed it.
    QVERIFY(idnAnswered(*c));
    QCOMPARE(m_host->listing(Store::Internal).size(), 3);
}

void TestSim::overLongLineIsDropped()
{
    auto c = connectClient();
    QVERIFY(c);
    // 200000 bytes with no line end; QTRY_COMPARE waits until the host has taken them all before
    // the line is finished.
    const QByteArray flood(200000, 'y');
    c->send(flood);
    QTRY_COMPARE(m_host->received().size(), flood.size());
    c->send("still the same line\n");
    QVERIFY(idnAnswered(*c));
    // No logged command reaches 65536 bytes, and the last one is the identification query, so the
    // over-long line was dropped whole, tail included.
    for (const QByteArray& line : m_host->commands())
        QVERIFY(line.size() < 65536);
    QCOMPARE(m_host->commands().last(), QByteArray("*IDN?"));
}

void TestSim::dropConnectionOn_data()
{
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("nth");
    // Rows: the first GET? is cut, the third is cut after two are answered, and the "by name"
    // needle first appears in the second GET, so one GET is answered.
    QTest::addColumn<int>("answered"); // GET? commands answered before the cut
    QTest::newRow("first GET") << QByteArray(";GET?") << 1 << 0;
    QTest::newRow("third GET") << QByteArray(";GET?") << 3 << 2;
    QTest::newRow("by name") << QByteArray("S0000002") << 1 << 1;
}

void TestSim::dropConnectionOn()
{
    QFETCH(QByteArray, needle);
    QFETCH(int, nth);
    QFETCH(int, answered);
    m_host->dropConnectionOn(needle, nth);
    auto c = connectClient();
    QVERIFY(c);
    QSignalSpy closed(&c->socket, &QAbstractSocket::disconnected);
    const QByteArrayList names = {"S0000001", "S0000002", "S0000003"};
    for (int i = 0; i < answered; ++i) {
        c->send(":SRAM:STUP:NAME " + names[i] + ";GET?\n");
        // 208 bytes is "204\n" plus the 204-byte file.
        QCOMPARE(c->read(208), "204\n" + m_host->file(Store::Internal, names[i]));
    }
    c->send(":SRAM:STUP:NAME " + names[answered] + ";GET?\n");
    QVERIFY(c->waitClosed());
    QCOMPARE(closed.count(), 1);
    // The cut command gets no bytes at all before the close.
    QCOMPARE(c->socket.bytesAvailable(), qint64(0));

    // The rule fired once: a new connection is served normally.
    auto again = connectClient();
    QVERIFY(again);
    again->send(":SRAM:STUP:NAME " + names[answered] + ";GET?\n");
    QCOMPARE(again->read(208), "204\n" + m_host->file(Store::Internal, names[answered]));
    // The host counted two connections, the cut one and this one.
    QCOMPARE(m_host->connectionCount(), 2);
}

void TestSim::closeAfterReplyBytes()
{
    SimOptions o = m_host->options();
    // 40 bytes is the internal listing reply (3 × 13 + 1); the host closes after 1000 more bytes
    // of the bitmap reply.
    o.closeAfterReplyBytes = 40 + 1000;
    o.chunkSize = 256;
    o.chunkGapMs = 0;
    m_host->setOptions(o);
    auto c = connectClient();
    QVERIFY(c);
    c->send(":SRAM:STUP:LST?\n:CDSP?\n");
    QByteArray got;
    // The comma expression gathers whatever has arrived on each retry and stops once the socket
    // has closed; the readAll after it collects any bytes still buffered.
    QTRY_VERIFY(
        (got += c->socket.readAll(), c->socket.state() == QAbstractSocket::UnconnectedState));
    got += c->socket.readAll();
    QCOMPARE(got.size(), 1040);
    QCOMPARE(got.mid(40), m_host->screenBitmap().left(1000));
}

// The reply to the chosen command stops halfway, behind the whole replies
// before it, and the connection closes there.
void TestSim::cutReplyOn()
{
    m_host->cutReplyOn(";GET?", 2);
    auto c = connectClient();
    QVERIFY(c);
    c->send(":SRAM:STUP:LST?\n:SRAM:STUP:NAME S0000001;GET?\n:SRAM:STUP:NAME S0000002;GET?\n");
    QByteArray got;
    QTRY_VERIFY(
        (got += c->socket.readAll(), c->socket.state() == QAbstractSocket::UnconnectedState));
    got += c->socket.readAll();
    const QByteArray whole = m_host->listing(Store::Internal).join(',').toLatin1() + ",\n" +
                             "204\n" + m_host->file(Store::Internal, "S0000001");
    const QByteArray second = "204\n" + m_host->file(Store::Internal, "S0000002");
    // The cut comes on the second GET?, after 208 / 2 = 104 bytes of its reply.
    QCOMPARE(got, whole + second.left(second.size() / 2));
}

void TestSim::silentCommand()
{
    SimOptions o = m_host->options();
    o.silentCommand = ":SRAM:STUP:LST?";
    m_host->setOptions(o);
    auto c = connectClient();
    QVERIFY(c);
    c->send(":SRAM:STUP:LST?\n:CARD:STUP:LST?\n");
    // No reply is sent to the internal listing, so the first bytes read are the card listing: 2 ×
    // 13 + 1 = 27 bytes.
    QCOMPARE(c->read(27), QByteArray("S0000010.set,S0000011.set,\n"));
    QVERIFY(idnAnswered(*c));
}

void TestSim::replyOverride()
{
    auto c = connectClient();
    QVERIFY(c);
    // The default override is used once, as the next identification shows; with false, the GET?
    // override stays until clearFaults.
    m_host->setReplyOverride("*IDN?", "short\n");
    m_host->setReplyOverride(";GET?", "5\nHELLO", false);
    c->send("*IDN?\n");
    QCOMPARE(c->read(6), QByteArray("short\n"));
    QVERIFY(idnAnswered(*c)); // once: back to normal
    for (int i = 0; i < 2; ++i) {
        c->send(":CARD:STUP:NAME S0000010;GET?\n");
        QCOMPARE(c->read(7), QByteArray("5\nHELLO"));
    }
    m_host->clearFaults();
    c->send(":CARD:STUP:NAME S0000010;GET?\n");
    QCOMPARE(c->read(208), "204\n" + m_host->file(Store::Card, "S0000010"));
}

// The host serves one client at a time: a second connection closes the first, and the second
// client is still answered.
void TestSim::newConnectionReplacesOld()
{
    auto first = connectClient();
    QVERIFY(first);
    QVERIFY(idnAnswered(*first));
    auto second = connectClient();
    QVERIFY(second);
    QVERIFY(first->waitClosed());
    QVERIFY(idnAnswered(*second));
    QCOMPARE(m_host->connectionCount(), 2);
    QVERIFY(m_host->isConnected());
}

void TestSim::portTaken()
{
    SimOptions o;
    o.address = SimAddress;
    // Another host asked for SimAddress, where the host from init already listens, must fail to
    // start.
    SimHost other(o);
    QVERIFY(!other.start());
}

void TestSim::recallChangesScreen()
{
    auto c = connectClient();
    QVERIFY(c);
    c->send(":CDSP?\n");
    const QByteArray before = c->read(BitmapSize);
    QCOMPARE(before.size(), BitmapSize);
    // Recalling S0000003 turns CH4 on, so its colour shows up on the screen after the recall.
    QCOMPARE(countColour(before, ScreenRenderer::Ch4), 0); // CH4 is off at power-on

    c->send(":SRAM:STUP:NAME S0000003;RCL\n:CDSP?\n");
    const QByteArray after = c->read(BitmapSize);
    QCOMPARE(after.size(), BitmapSize);
    QVERIFY(after != before);
    QVERIFY(countColour(after, ScreenRenderer::Ch4) > 0);
    QCOMPARE(after, m_host->screenBitmap());
}

void TestSim::readout_data()
{
    // setChannel takes the channel, on, a volts-per-division code and DC, and optionally grounded;
    // setTdivA takes a sweep code. For example volt codes 0, 3, 5 and 9 read 5V, 500mV, 100mV and
    // 5mV, code 12 reads "?", and channels that are off are left out.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("text");
    QTest::newRow("power-on") << PanelRecord().bytes() << "CH1 1V DC  CH2 500mV AC  A 1ms";
    PanelRecord all;
    all.setChannel(1, true, 0, true);
    all.setChannel(2, true, 9, false, true);
    all.setChannel(3, true, 5, false);
    all.setChannel(4, true, 3, true);
    all.setTdivA(1);
    QTest::newRow("all on, extremes")
        << all.bytes() << "CH1 5V DC  CH2 5mV GND  CH3 100mV AC  CH4 500mV DC  A 200ms";
    PanelRecord odd;
    odd.setChannel(1, true, 12, true);
    odd.setChannel(2, false, 3, false);
    odd.setTdivA(0);
    QTest::newRow("codes off the list") << odd.bytes() << "CH1 ? DC  A ?";
    PanelRecord fast;
    fast.setTdivA(24);
    QTest::newRow("fastest sweep") << fast.bytes() << "CH1 1V DC  CH2 500mV AC  A 5ns";
}

void TestSim::readout()
{
    QFETCH(QByteArray, record);
    QTEST(ScreenRenderer::readout(PanelRecord(record)), "text");
}

void TestSim::panelRecordLayout()
{
    // Channel word: vdiv bits 9-6, gnd 5, dc 4, on 3; tdivA bits 15-11 of bytes 124-125.
    PanelRecord r(QByteArray(PanelRecord::Size, '\0'));
    r.setChannel(1, true, 3, true);
    r.setTdivA(8);
    const QByteArray b = r.bytes();
    QCOMPARE(b.mid(10, 2), QByteArray::fromHex("00D8"));
    QCOMPARE(b.mid(124, 2), QByteArray::fromHex("4000"));
    r.setChannel(2, false, 0, false, true, -1);
    // An offset of -1 shows as FFFF at bytes 20–21.
    QCOMPARE(r.bytes().mid(20, 2), QByteArray::fromHex("FFFF"));
    QCOMPARE(r.offset(2), -1);
    QVERIFY(r.grounded(2) && !r.isOn(2));

    const QByteArray power = PanelRecord().bytes();
    QCOMPARE(power.size(), 204);
    QCOMPARE(power.left(4), QByteArray("KX01"));
    // 0x98 = 2 << 6 + DC + on, and 0xC8 = 3 << 6 + on, the power-on readout "CH1 1V DC  CH2 500mV
    // AC".
    QCOMPARE(power.mid(10, 2), QByteArray::fromHex("0098")); // CH1 1V DC on
    QCOMPARE(power.mid(26, 2), QByteArray::fromHex("00C8")); // CH2 500mV AC on
    QCOMPARE(PanelRecord(power).tdivA(), 8);                 // 1ms
    // A two-byte input still gives a full 204-byte record.
    QCOMPARE(PanelRecord(QByteArray("AB")).bytes().size(), 204);
}

void TestSim::folderBackedStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimOptions o;
    // SecondAddress lets this host listen while the host from init still holds SimAddress.
    o.address = SecondAddress;
    o.storeFolder = dir.path();
    {
        SimHost host(o);
        QVERIFY(host.start());
        // Starting the host writes the seeded files into internal/ and card/ as NAME.set.
        QVERIFY(QFile::exists(dir.filePath("internal/S0000001.set")));
        QVERIFY(QFile::exists(dir.filePath("card/S0000011.set")));
        Client c(SecondAddress);
        QVERIFY(c.waitConnected());
        c.send(":CARD:STUP:NAME S0000010.set;DEL\n");
        c.send(":SRAM:STUP:NAME ABC" + nul(6) + ";SAV\n");
        c.send("*IDN?\n");
        QCOMPARE(c.read(33), host.identification());
        QVERIFY(!QFile::exists(dir.filePath("card/S0000010.set")));
        QFile saved(dir.filePath("internal/ABC.set"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), host.panelRecord());
    }
    // A host built on the same folder, without being started, reads the delete and the save back
    // from the files.
    SimHost reopened(o);
    QVERIFY(reopened.listing(Store::Internal).contains("     ABC.set"));
    QCOMPARE(reopened.listing(Store::Card), QStringList{"S0000011.set"});
}

void TestSim::hostileNameStaysInFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimOptions o;
    o.storeFolder = dir.path();
    // seed false starts with empty stores, so only the four added files are in the folder.
    o.seed = false;
    {
        SimHost host(o);
        for (const QByteArray& name :
             {QByteArray("../x"), QByteArray("/tmp/a"), QByteArray(".."), QByteArray("a\\b:c")})
            host.putFile(Store::Internal, name, awkwardBlock('h'));
        // The four names, each with path separators, "..", or a backslash and colon, leave only
        // the card and internal folders at the top, with four files inside internal.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"card", "internal"}));
        QCOMPARE(QDir(dir.filePath("internal")).entryList(QDir::Files).size(), 4);
    }
    SimHost reopened(o);
    // A reopened host maps the stored files back to the names they were put under.
    QCOMPARE(reopened.file(Store::Internal, "../x"), awkwardBlock('h'));
    QCOMPARE(reopened.file(Store::Internal, "a\\b:c"), awkwardBlock('h'));
}

void TestSim::usecBetween_data()
{
    QTest::addColumn<QList<LogEntry>>("log");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<qint64>("usec");
    const QList<LogEntry> pieces = {
        {1000, ":SRAM:STUP:NAME "}, {1200, "S0000001"}, {51300, ";RCL\n"}};
    QTest::newRow("separate pieces")
        << pieces << QByteArray("S0000001") << QByteArray(";RCL\n") << qint64(50100);
    QTest::newRow("same chunk") << QList<LogEntry>{{10, ":SRAM:STUP:NAME S0000001;RCL\n"}}
                                << QByteArray("S0000001") << QByteArray(";RCL\n") << qint64(0);
    QTest::newRow("first piece split over chunks")
        << QList<LogEntry>{{0, "S000"}, {700, "0001"}, {46700, ";RCL\n"}} << QByteArray("S0000001")
        << QByteArray(";RCL\n") << qint64(46000);
    QTest::newRow("second after the first only")
        << QList<LogEntry>{{0, ";RCL\n"}, {100, "S0000001"}, {60100, ";RCL\n"}}
        << QByteArray("S0000001") << QByteArray(";RCL\n") << qint64(60000);
    QTest::newRow("missing second")
        << pieces << QByteArray("S0000001") << QByteArray(";DEL\n") << qint64(-1);
    QTest::newRow("missing first")
        << pieces << QByteArray("S0000002") << QByteArray(";RCL\n") << qint64(-1);
}

void TestSim::usecBetween()
{
    QFETCH(QList<LogEntry>, log);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QTEST(kxsim::usecBetween(log, first, second), "usec");
}

void TestSim::listenAddressPolicy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    // The rows accept 127.x loopback addresses and refuse each other address listed, including the
    // any-addresses and a text that is not an address.
    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("127.0.0.219") << "127.0.0.219" << true;
    QTest::newRow("127.255.255.254") << "127.255.255.254" << true;
    QTest::newRow("instrument default") << "192.168.121.100" << false;
    QTest::newRow("private") << "10.0.0.1" << false;
    QTest::newRow("any") << "0.0.0.0" << false;
    QTest::newRow("128.0.0.1") << "128.0.0.1" << false;
    QTest::newRow("ipv6 any") << "::" << false;
    QTest::newRow("not an address") << "example" << false;
}

void TestSim::listenAddressPolicy()
{
    QFETCH(QString, address);
    QTEST(isAllowedListenAddress(QHostAddress(address)), "allowed");
}

// The same seed and the same commands give the same replies, junk,
// silences and cuts; another seed gives others.
void TestSim::chaosSeedReproducesTheRun()
{
    const auto transcript = [this](bool chaos, quint64 seed) {
        SimOptions o;
        o.chaos = chaos;
        o.chaosSeed = seed;
        // With no added delay, the replies, junk, silences and cuts are all that can differ
        // between runs.
        o.chaosMaxDelayMs = 0;
        startHost(o);
        QByteArray all;
        std::unique_ptr<Client> c;
        const QList<QByteArray> commands{"*IDN?\n", ":SRAM:STUP:LST?\n", ":CARD:STUP:LST?\n",
                                         ":SRAM:STUP:NAME S0000001;GET?\n"};
        for (int round = 0; round < 3; ++round) {
            for (const QByteArray& command : commands) {
                // A cut connection is replaced before the next command, and "<connect>" in the
                // transcript marks where that happened.
                if (!c || c->socket.state() != QAbstractSocket::ConnectedState) {
                    c = connectClient();
                    if (!c) return QByteArray("<no connection>");
                    all += "<connect>";
                }
                c->send(command);
                // The pieces of one reply come at most 30 ms apart.
                while (c->socket.waitForReadyRead(150))
                    all += c->socket.readAll();
                all += c->socket.readAll();
                // "<cut>" marks a command after which the host closed the connection.
                if (c->socket.state() != QAbstractSocket::ConnectedState) all += "<cut>";
            }
        }
        return all;
    };
    const QByteArray plain = transcript(false, 0);
    const QByteArray first = transcript(true, 7);
    // The same seed must give the same transcript, and chaos must differ from a plain run and from
    // another seed.
    QCOMPARE(transcript(true, 7), first);
    QVERIFY(first != plain);
    QVERIFY(transcript(true, 8) != first);
}

QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
