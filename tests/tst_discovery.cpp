// Finding instruments: the ranges a search reads, the ranges it takes by
// default (from a given list of interfaces; nothing here ever searches the
// machine's own networks), and searches of 127.0.50.0/24 with simulators,
// a listener that never answers and one that answers junk.
#include "AnswerPeer.h"
#include "RawPeer.h"
#include "SimCore.h"

#include "discovery/DefaultRanges.h"
#include "discovery/Discovery.h"
#include "link/Identity.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace rz::discovery;

namespace
{

// Parses dotted text through the code under test and stops the whole run with qFatal on failure,
// so a mistyped fixed address can never quietly become 0.
quint32 ip(const char* text)
{
    quint32 v = 0;
    if (!parseIPv4(QString::fromLatin1(text), &v)) qFatal("bad test address %s", text);
    return v;
}

// Builds simulator options for one address; chunk goes straight to chunkSize, and the default 0 is
// what every host here uses except the one cut into 7-byte pieces.
kxsim::SimOptions instrument(const char* address, const char* serial, const char* firmware,
                             int chunk = 0)
{
    kxsim::SimOptions o;
    o.address = QHostAddress(QString::fromLatin1(address));
    o.serial = serial;
    o.firmware = firmware;
    o.chunkSize = chunk;
    return o;
}

// Pads each field with blanks to 16, 5 and 9 bytes and ends with a line feed, giving 33 bytes for
// short fields. For example, "KX-4104" gets 9 blanks and "1.30" gets 5. leftJustified does not
// truncate, so a longer field stays whole.
QByteArray idnReply(const QByteArray& model, const QByteArray& serial, const QByteArray& version)
{
    return model.leftJustified(16, ' ') + ',' + serial.leftJustified(5, ' ') + ',' +
           version.leftJustified(9, ' ') + '\n';
}

} // namespace

class DiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void ranges_data();
    void ranges();
    void refusedRangesStartNothing();
    void defaults_data();
    void defaults();
    void identification_data();
    void identification();
    void findsTheInstrumentsOfASubnet();
    void eachAnswer_data();
    void eachAnswer();
    void neverAcceptedIsNotReported();
    void cancelClosesEverything();
    void skippedAddressIsNeverAsked();
};

// Each row gives the items as typed. An accepted row gives the count and the lowest and highest
// address. A refused row gives only a piece of the error text.
void DiscoveryTest::ranges_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("error"); // a part of the message; empty: accepted

    const auto ok = [](const char* name, QStringList items, qulonglong n, const char* first,
                       const char* last) {
        QTest::newRow(name) << items << n << QString::fromLatin1(first) << QString::fromLatin1(last)
                            << QString();
    };
    const auto bad = [](const char* name, QStringList items, const char* error) {
        QTest::newRow(name) << items << qulonglong(0) << QString() << QString()
                            << QString::fromLatin1(error);
    };
    ok("/24 without network and broadcast", {"127.0.50.0/24"}, 254, "127.0.50.1", "127.0.50.254");
    ok("/24 written from a host", {"127.168.7.99/24"}, 254, "127.168.7.1", "127.168.7.254");
    ok("/32 one address", {"127.51.2.3/32"}, 1, "127.51.2.3", "127.51.2.3");
    ok("/31 both addresses", {"127.51.2.4/31"}, 2, "127.51.2.4", "127.51.2.5");
    ok("dash inclusive", {"127.50.0.5-127.50.0.9"}, 5, "127.50.0.5", "127.50.0.9");
    ok("dash over an octet", {"127.50.0.250-127.50.1.3"}, 10, "127.50.0.250", "127.50.1.3");
    // The /24 gives .0.1 to .0.254, which is 254. The dash range adds only .0.255 and .1.0 to
    // .1.5, 7 addresses not already there, so 261.
    ok("overlap counted once", {"127.50.0.0/24 127.50.0.100-127.50.1.5"}, 261, "127.50.0.1",
       "127.50.1.5");
    ok("same range twice", {"127.50.0.0/24", "127.50.0.0/24"}, 254, "127.50.0.1", "127.50.0.254");
    ok("commas and blanks", {" 127.50.0.1/32, 127.50.0.3/32 "}, 2, "127.50.0.1", "127.50.0.3");
    // A /20 is 4096 addresses; without its network and broadcast addresses it is 4094, ending at
    // 127.50.15.254.
    ok("/20 is allowed", {"127.50.0.0/20"}, 4094, "127.50.0.1", "127.50.15.254");
    ok("4096 exactly", {"127.50.0.1-127.50.16.0"}, 4096, "127.50.0.1", "127.50.16.0");
    bad("4097", {"127.50.0.1-127.50.16.1"}, "4097 addresses to search, at most 4096");
    bad("/19", {"127.50.0.0/19"}, "at most 4096");
    bad("/8", {"127.50.0.0/8"}, "at most 4096");
    bad("/0", {"127.50.0.0/0"}, "at most 4096");
    // The limit applies to all items together: 4094 from the /20 plus 254 from the /24 is 4348.
    bad("two ranges together", {"127.50.0.0/20", "127.51.0.0/24"},
        "4348 addresses to search, at most 4096");
    bad("three octets", {"127.50.0/24"}, "malformed range \"127.50.0/24\"");
    bad("octet above 255", {"127.50.0.256/24"}, "malformed");
    bad("prefix above 32", {"127.50.0.0/33"}, "malformed");
    bad("empty prefix", {"127.50.0.0/"}, "malformed");
    bad("signed prefix", {"127.50.0.0/+8"}, "malformed");
    bad("backwards", {"127.50.0.9-127.50.0.1"}, "malformed");
    bad("open end", {"127.50.0.1-"}, "malformed");
    bad("leading zero", {"127.050.0.1/32"}, "malformed");
    bad("host name", {"scope.lab/24"}, "malformed");
    bad("bare address", {"127.50.0.1"}, "malformed");
    bad("both forms", {"127.50.0.1-127.50.0.5/24"}, "malformed");
    bad("a good range then a bad one", {"127.50.0.0/24", "x"}, "malformed range \"x\"");
    // Items that are empty or only blanks give no range at all, which is refused rather than
    // accepted as empty.
    bad("nothing", {"", "  "}, "no range");
}

void DiscoveryTest::ranges()
{
    QFETCH(QStringList, items);
    QFETCH(qulonglong, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, error);

    const RangeList list = parseRanges(items);
    // Any refusal must leave no addresses at all, even when earlier items were good.
    if (!error.isEmpty()) {
        QVERIFY2(list.error.contains(error), qPrintable(list.error));
        QVERIFY(list.addresses().isEmpty());
        return;
    }
    QVERIFY2(list.ok(), qPrintable(list.error));
    QCOMPARE(list.addressCount(), count);
    const QList<quint32> all = list.addresses();
    QCOMPARE(qulonglong(all.size()), count);
    QCOMPARE(ipText(all.first()), first);
    QCOMPARE(ipText(all.last()), last);
    // Strictly rising order also proves that overlapping and repeated ranges left no duplicate
    // address.
    for (qsizetype i = 1; i < all.size(); ++i)
        QVERIFY(all[i - 1] < all[i]);
}

void DiscoveryTest::refusedRangesStartNothing()
{
    Discovery d;
    QSignalSpy finished(&d, &Discovery::finished);
    // Both a list over the limit and a malformed list make start return false without emitting
    // finished or opening a connection.
    QVERIFY(!d.start(parseRanges({"127.0.50.0/19"})));
    QVERIFY(!d.start(parseRanges({"127.0.50"})));
    QVERIFY(!d.running());
    QCOMPARE(d.openConnections(), 0);
    QCOMPARE(finished.count(), 0);
}

// Only the addresses and prefixes matter here, plus the third field (false for the interface named
// down) and the fourth (true for lo).
void DiscoveryTest::defaults_data()
{
    QTest::addColumn<QList<InterfaceAddress>>("interfaces");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("ranges");

    // Interface lists for a pure function: nothing here is ever connected to.
    const InterfaceAddress lan{ip("192.168.1.37"), 24, true, false};
    const InterfaceAddress wide{ip("10.5.7.9"), 16, true, false};
    const InterfaceAddress small{ip("172.16.4.40"), 28, true, false};
    const InterfaceAddress down{ip("192.168.9.9"), 24, false, false};
    const InterfaceAddress lo{ip("127.0.50.1"), 8, true, true};
    const InterfaceAddress loNoFlag{ip("127.0.50.1"), 8, true, false};
    const InterfaceAddress lanAgain{ip("192.168.1.200"), 24, true, false};

    QTest::newRow("one network") << QList{lan} << QString() << "192.168.1.0/24";
    QTest::newRow("larger network: the /24 around") << QList{wide} << QString() << "10.5.7.0/24";
    QTest::newRow("smaller network kept") << QList{small} << QString() << "172.16.4.32/28";
    QTest::newRow("down and loopback left out")
        << QList{down, lo, loNoFlag, lan} << QString() << "192.168.1.0/24";
    QTest::newRow("two addresses, one network")
        << QList{lan, lanAgain} << QString() << "192.168.1.0/24";
    QTest::newRow("box inside") << QList{lan} << "192.168.1.100"
                                << "192.168.1.0/24";
    // A box address outside every interface range adds its own /24 after the interface ranges.
    QTest::newRow("box outside") << QList{lan, wide} << "192.168.121.100"
                                 << "192.168.1.0/24 10.5.7.0/24 192.168.121.0/24";
    QTest::newRow("box in the wide network, outside its /24") << QList{wide} << "10.5.99.1"
                                                              << "10.5.7.0/24 10.5.99.0/24";
    // A box value that is not an IPv4 address adds nothing; it is not resolved as a name.
    QTest::newRow("box not an address") << QList{lan} << "scope.lab"
                                        << "192.168.1.0/24";
    QTest::newRow("box alone") << QList<InterfaceAddress>{} << "127.0.50.9"
                               << "127.0.50.0/24";
    QTest::newRow("nothing at all") << QList<InterfaceAddress>{} << QString() << QString();
}

void DiscoveryTest::defaults()
{
    QFETCH(QList<InterfaceAddress>, interfaces);
    QFETCH(QString, box);
    QFETCH(QString, ranges);
    const QList<AddressRange> got = defaultRanges(interfaces, box);
    QCOMPARE(rangesText(got), ranges);
    // What the window shows reads back as the same ranges.
    if (!got.isEmpty()) QCOMPARE(parseRanges({rangesText(got)}).ranges, got);
}

void DiscoveryTest::identification_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("identified");

    QTest::newRow("the instrument's") << idnReply("KX-4104", "10001", "1.30") << true;
    QTest::newRow("old version") << idnReply("KX-4104", "10001", "0.90") << true;
    // The length is given because the data holds zero bytes. 7 + 9 zeros, a comma, 3 + 2 zeros, a
    // comma, then 4 + 5 zeros and a line feed make 33 bytes.
    QTest::newRow("zero bytes in fields")
        << QByteArray("KX-4104\0\0\0\0\0\0\0\0\0,123\0\0,1.20\0\0\0\0\0\n", 33) << true;
    // Cutting at 30 keeps the first 7 bytes of the 9-byte version field. One byte less is refused,
    // so 30 bytes is the least that identifies.
    QTest::newRow("exactly 30 bytes") << idnReply("KX-4104", "10001", "1.30").left(30) << true;
    QTest::newRow("29 bytes") << idnReply("KX-4104", "10001", "1.30").left(29) << false;
    QTest::newRow("web server") << QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n")
                                << false;
    QTest::newRow("binary") << QByteArray(40, '\xff') << false;
    // The reply is judged from its start: a leading short line refuses it even with a full
    // identification after it.
    QTest::newRow("short line first")
        << QByteArray("ERR\nKX-4104         ,10001,1.30     ") << false;
    // A model field of only blanks is refused.
    QTest::newRow("no model") << idnReply("", "10001", "1.30") << false;
    // A letter in front of the version number is refused.
    QTest::newRow("version no number") << idnReply("KX-4104", "10001", "V1.3") << false;
}

void DiscoveryTest::identification()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, identified);
    QCOMPARE(rz::link::Identity::looksLikeIdentification(reply), identified);
}

// The scene the search is for: three instruments and two things that are
// not, somewhere in one /24; everything else refuses.
void DiscoveryTest::findsTheInstrumentsOfASubnet()
{
    // .254 is the last host address of the /24, so it checks that the top of the range is
    // searched.
    kxsim::SimHost a(instrument("127.0.50.10", "20001", "1.30"));
    kxsim::SimHost b(instrument("127.0.50.77", "20002", "1.10"));
    kxsim::SimHost c(instrument("127.0.50.254", "20003", "2.05", 7)); // in pieces of 7 bytes
    for (kxsim::SimHost* s : {&a, &b, &c})
        QVERIFY2(s->start(), "a simulator cannot listen in 127.0.50.0/24");
    // With no reply given, the peer accepts and reads but never answers. The junk peer answers 64
    // bytes of 0x81.
    AnswerPeer silent(QStringLiteral("127.0.50.20"));
    AnswerPeer junk(QStringLiteral("127.0.50.21"), QByteArray(64, '\x81'));
    QVERIFY(silent.listening() && junk.listening());

    Discovery d;
    // At most 16 connections at once and 1.5 s per address, which worstCaseMs turns into the wait
    // bound below.
    d.setInFlight(16);
    d.setTimeoutMs(1500);
    QSignalSpy found(&d, &Discovery::found);
    QSignalSpy progressed(&d, &Discovery::progressed);
    QSignalSpy finished(&d, &Discovery::finished);
    QVERIFY(d.start(parseRanges({"127.0.50.0/24"})));
    QCOMPARE(d.total(), 254);
    // Generous: twice the bound its time-outs give, and some.
    QVERIFY(finished.wait(int(d.worstCaseMs(254)) * 2 + 5000));
    // The argument of finished is false for a run that ended by itself; cancel gives true.
    QCOMPARE(finished.first().first().toBool(), false);

    QMap<QString, Finding> byAddress;
    // QMap orders keys as text, which is why ".254" comes before ".77" in the expected list.
    for (const QList<QVariant>& signal : found)
        byAddress.insert(signal.first().value<Finding>().address, signal.first().value<Finding>());
    QCOMPARE(byAddress.keys(), (QStringList{"127.0.50.10", "127.0.50.20", "127.0.50.21",
                                            "127.0.50.254", "127.0.50.77"}));
    // Five signals for five keys means no address was reported twice, and the 249 refusing
    // addresses were not reported.
    QCOMPARE(found.count(), 5);
    QCOMPARE(d.findings().size(), 5);
    struct Expected {
        const char* address;
        const char* serial;
        const char* version;
        bool older;
    };
    // Model and version keep their blank padding from the reply. Only 1.10 is flagged as the older
    // command set; 1.30 and 2.05 are not.
    for (const Expected& e : {Expected{"127.0.50.10", "20001", "1.30     ", false},
                              Expected{"127.0.50.77", "20002", "1.10     ", true},
                              Expected{"127.0.50.254", "20003", "2.05     ", false}}) {
        const Finding f = byAddress.value(QString::fromLatin1(e.address));
        QVERIFY2(f.identified, e.address);
        QCOMPARE(f.model, QStringLiteral("KX-4104         "));
        QCOMPARE(f.serialNo, QString::fromLatin1(e.serial));
        QCOMPARE(f.version, QString::fromLatin1(e.version));
        QCOMPARE(f.olderCommandSet, e.older);
    }
    QVERIFY(!byAddress.value("127.0.50.20").identified);
    // An accepted connection is reported even when nothing identifiable comes back.
    QVERIFY(!byAddress.value("127.0.50.21").identified);

    // Every address counted once, the last report at 254 of 254.
    QCOMPARE(progressed.last().at(0).toInt(), 254);
    QCOMPARE(d.decided(), 254);
    // Nothing but the identification went on the wire, once to each.
    for (kxsim::SimHost* s : {&a, &b, &c}) {
        // Each simulator sees exactly one connection carrying only "*IDN?\n".
        QCOMPARE(s->received(), QByteArray("*IDN?\n"));
        QCOMPARE(s->connectionCount(), 1);
    }
    QCOMPARE(silent.received(), QByteArray("*IDN?\n"));
    // Nothing held open, on either side; never more at once than allowed.
    QCOMPARE(d.openConnections(), 0);
    // The peers see the close later than Discovery does, hence the retrying compare.
    QTRY_COMPARE(silent.open(), 0);
    QTRY_VERIFY(!a.isConnected() && !b.isConnected() && !c.isConnected());
    QVERIFY(d.peakOpenConnections() <= 16);
    // More than one at a time shows addresses really were asked in parallel.
    QVERIFY(d.peakOpenConnections() > 1);
}

// One address, each way it can answer.
void DiscoveryTest::eachAnswer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("identified");

    const QByteArray id = idnReply("KX-4104", "30001", "1.30");
    QTest::newRow("whole") << id << false << 0 << true;
    QTest::newRow("a byte at a time") << id << false << 1 << true;
    QTest::newRow("then closes at once") << id << true << 0 << true;
    QTest::newRow("exactly 30 bytes and closes") << id.left(30) << true << 0 << true;
    QTest::newRow("silent") << QByteArray() << false << 0 << false;
    QTest::newRow("closes at once") << QByteArray() << true << 0 << false;
    // 20 bytes is under the 30-byte minimum. It fails whether the peer closes or stays open until
    // the time-out.
    QTest::newRow("20 bytes, closes") << id.left(20) << true << 0 << false;
    QTest::newRow("20 bytes, stays") << id.left(20) << false << 0 << false;
    QTest::newRow("junk") << QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n") << false << 0 << false;
}

void DiscoveryTest::eachAnswer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, closeAfter);
    QFETCH(int, piece);
    QFETCH(bool, identified);

    AnswerPeer peer(QStringLiteral("127.0.50.40"), reply, closeAfter, piece);
    QVERIFY(peer.listening());
    Discovery d;
    d.setTimeoutMs(1000);
    QSignalSpy found(&d, &Discovery::found);
    QSignalSpy finished(&d, &Discovery::finished);
    QVERIFY(d.start(parseRanges({"127.0.50.40/32"})));
    QVERIFY(finished.wait(int(d.worstCaseMs(1)) * 2 + 5000));
    // Exactly one finding in every row: the address is reported whether identified or not.
    QCOMPARE(found.count(), 1);
    const Finding f = found.first().first().value<Finding>();
    QCOMPARE(f.address, QStringLiteral("127.0.50.40"));
    QCOMPARE(f.identified, identified);
    if (identified) QCOMPARE(f.serialNo, QStringLiteral("30001"));
    // The peer's side must close too, even when it kept silent and the time-out decided.
    QTRY_COMPARE(peer.open(), 0);
}

// A handshake that is never answered: the connect attempt ends with the
// time-out, and the address is not reported.
void DiscoveryTest::neverAcceptedIsNotReported()
{
    SilentListener unanswered(QStringLiteral("127.0.50.50"));
    QVERIFY(unanswered.ready());
    AnswerPeer beside(QStringLiteral("127.0.50.51"));
    QVERIFY(beside.listening());
    Discovery d;
    d.setTimeoutMs(1000);
    QSignalSpy found(&d, &Discovery::found);
    QSignalSpy finished(&d, &Discovery::finished);
    QVERIFY(d.start(parseRanges({"127.0.50.50-127.0.50.51"})));
    QVERIFY(finished.wait(int(d.worstCaseMs(2)) * 2 + 5000));
    // Both addresses are decided, yet only the one that accepted is reported.
    QCOMPARE(d.decided(), 2);
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.first().first().value<Finding>().address, QStringLiteral("127.0.50.51"));
    QCOMPARE(d.openConnections(), 0);
}

void DiscoveryTest::cancelClosesEverything()
{
    // Three listeners that never answer, and a time-out far beyond the test.
    AnswerPeer p1(QStringLiteral("127.0.50.101"));
    AnswerPeer p2(QStringLiteral("127.0.50.102"));
    AnswerPeer p3(QStringLiteral("127.0.50.103"));
    QVERIFY(p1.listening() && p2.listening() && p3.listening());
    Discovery d;
    // Only two in flight, so .101 and .102 are held while .103 waits in the queue. The 10-minute
    // time-out keeps any of them from ending by itself.
    d.setInFlight(2);
    d.setTimeoutMs(600000);
    QSignalSpy found(&d, &Discovery::found);
    QSignalSpy finished(&d, &Discovery::finished);
    QVERIFY(d.start(parseRanges({"127.0.50.101-127.0.50.110"})));
    QTRY_COMPARE(p1.accepted() + p2.accepted(), 2);
    QTRY_COMPARE(p1.open() + p2.open(), 2);
    QCOMPARE(d.openConnections(), 2);

    d.cancel();
    // cancel works at once: before it returns, connections are closed, running is false and
    // finished has fired once with true.
    QCOMPARE(d.openConnections(), 0);
    QVERIFY(!d.running());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QTRY_COMPARE(p1.open() + p2.open(), 0);
    // Nothing reported and nothing further asked after the cancel.
    QVERIFY(!finished.wait(300));
    QCOMPARE(found.count(), 0);
    QCOMPARE(p3.accepted(), 0);
    QCOMPARE(finished.count(), 1);
}

void DiscoveryTest::skippedAddressIsNeverAsked()
{
    kxsim::SimHost a(instrument("127.0.50.120", "40001", "1.30"));
    kxsim::SimHost b(instrument("127.0.50.121", "40002", "1.30"));
    QVERIFY2(a.start() && b.start(), "a simulator cannot listen on 127.0.50.120 or .121");
    Discovery d;
    // Skipped addresses are set before start and dropped from the total: two in the range, one
    // counted.
    d.setSkipped({ip("127.0.50.120")});
    QSignalSpy finished(&d, &Discovery::finished);
    QVERIFY(d.start(parseRanges({"127.0.50.120-127.0.50.121"})));
    QCOMPARE(d.total(), 1);
    QVERIFY(finished.wait(int(d.worstCaseMs(1)) * 2 + 5000));
    QCOMPARE(d.findings().size(), 1);
    QCOMPARE(d.findings().first().serialNo, QStringLiteral("40002"));
    // The skipped simulator is never even connected to.
    QCOMPARE(a.connectionCount(), 0);
}

QTEST_GUILESS_MAIN(DiscoveryTest)
#include "tst_discovery.moc"
