// kxctl discover as a user runs it, on explicit ranges inside
// 127.0.52.0/24 only: simulators (one kxsim program standing for three
// instruments), a listener that never answers and one that answers junk.
// The default ranges are the machine's own networks: never searched here.
#include "AnswerPeer.h"
#include "SimCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace
{

struct Result {
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;

    QStringList outLines() const
    {
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }
    QString describe() const
    {
        return QStringLiteral("status %1, out [%2], err [%3]")
            .arg(status)
            .arg(QString::fromUtf8(out.left(600)), QString::fromUtf8(err.left(600)));
    }
};

// Runs kxctl while this thread's event loop goes on, so the listeners here
// accept and answer meanwhile.
Result kxctl(const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.setProgram(QStringLiteral(KXCTL_PATH));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KX_ADDRESS"));
    p.setProcessEnvironment(env);
    QSignalSpy finished(&p, &QProcess::finished);
    p.start();
    Result r;
    r.finished = finished.wait(timeoutMs);
    if (!r.finished) p.kill(), p.waitForFinished();
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// kxsim standing for three instruments, each with its own serial number
// and version.
struct SimProgram {
    QProcess p;
    SimProgram()
    {
        p.setProgram(QStringLiteral(KXSIM_PATH));
        p.setArguments({"--listen", "127.0.52.10", "--serial", "70001", "--instrument",
                        "127.0.52.11,70002,1.10", "--instrument", "127.0.52.200,70003,2.05"});
        p.start();
    }
    ~SimProgram()
    {
        p.kill();
        p.waitForFinished();
    }
    // Up once it says so for all three.
    bool ready()
    {
        QByteArray out;
        return waitFor([&] {
            out += p.readAllStandardOutput();
            return out.count("kxsim listening on") == 3;
        });
    }
};

} // namespace

class KxctlDiscoverTest : public QObject
{
    Q_OBJECT

private slots:
    void linesAsReported();
    void json();
    void noInstrument_data();
    void noInstrument();
    void refused_data();
    void refused();
    void announcement_data();
    void announcement();
    void simRefusesOtherAddresses();
};

void KxctlDiscoverTest::linesAsReported()
{
    SimProgram sims;
    QVERIFY(sims.ready());
    AnswerPeer silent(QStringLiteral("127.0.52.20"));
    AnswerPeer junk(QStringLiteral("127.0.52.21"), QByteArray(50, '\x01'));
    QVERIFY(silent.listening() && junk.listening());

    const Result r = kxctl({"discover", "--range", "127.0.52.0/24", "--timeout", "1000"});
    QVERIFY2(r.finished && r.status == 0, qPrintable(r.describe()));
    QCOMPARE(r.outLines(),
             (QStringList{
                 "127.0.52.10  KX-4104  serial 70001  firmware 1.30",
                 "127.0.52.11  KX-4104  serial 70002  firmware 1.10  (older command set)",
                 "127.0.52.20  answers on 5198, not identified",
                 "127.0.52.200  KX-4104  serial 70003  firmware 2.05",
                 "127.0.52.21  answers on 5198, not identified",
             }));
    QVERIFY2(r.err.contains("searching 127.0.52.0/24 (254 addresses"), r.err.constData());
    QCOMPARE(silent.received(), QByteArray("*IDN?\n"));
    QTRY_COMPARE(silent.open(), 0);
}

void KxctlDiscoverTest::json()
{
    SimProgram sims;
    QVERIFY(sims.ready());
    AnswerPeer silent(QStringLiteral("127.0.52.20"));
    QVERIFY(silent.listening());

    // Two ranges that overlap: each address asked once.
    const Result r = kxctl({"discover", "--json", "--range", "127.0.52.1-127.0.52.20", "--range",
                            "127.0.52.15-127.0.52.254", "--timeout", "1000"});
    QVERIFY2(r.finished && r.status == 0, qPrintable(r.describe()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(doc.isArray(), qPrintable(error.errorString() + ": " + r.out));
    const QJsonArray expected{
        QJsonObject{{"address", "127.0.52.10"},
                    {"identified", true},
                    {"model", "KX-4104"},
                    {"serial", "70001"},
                    {"firmware", "1.30"},
                    {"commandSet", "current"}},
        QJsonObject{{"address", "127.0.52.11"},
                    {"identified", true},
                    {"model", "KX-4104"},
                    {"serial", "70002"},
                    {"firmware", "1.10"},
                    {"commandSet", "older"}},
        QJsonObject{{"address", "127.0.52.20"}, {"identified", false}},
        QJsonObject{{"address", "127.0.52.200"},
                    {"identified", true},
                    {"model", "KX-4104"},
                    {"serial", "70003"},
                    {"firmware", "2.05"},
                    {"commandSet", "current"}},
    };
    QCOMPARE(doc.array(), expected);
    // The lines went to standard error, standard output is the array alone.
    QVERIFY2(r.err.contains("127.0.52.11  KX-4104  serial 70002"), r.err.constData());
    QCOMPARE(silent.accepted(), 1);
}

void KxctlDiscoverTest::noInstrument_data()
{
    QTest::addColumn<QStringList>("peers");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("nothing answers") << QStringList{} << QStringList{};
    QTest::newRow("only others") << QStringList{"127.0.52.40", "127.0.52.41"}
                                 << QStringList{"127.0.52.40  answers on 5198, not identified",
                                                "127.0.52.41  answers on 5198, not identified"};
}

void KxctlDiscoverTest::noInstrument()
{
    QFETCH(QStringList, peers);
    QFETCH(QStringList, lines);
    std::vector<std::unique_ptr<AnswerPeer>> listening;
    for (const QString& a : peers)
        listening.push_back(std::make_unique<AnswerPeer>(a, "not an instrument at all\r\n\r\n"));
    const Result r = kxctl({"discover", "--range", "127.0.52.40-127.0.52.60", "--json"});
    QVERIFY2(r.finished && r.status == 1, qPrintable(r.describe()));
    const QJsonArray array = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(array.size(), lines.size());
    for (const QJsonValue& v : array)
        QCOMPARE(v.toObject().value("identified").toBool(true), false);
    const Result plain = kxctl({"discover", "--range", "127.0.52.40-127.0.52.60"});
    QVERIFY2(plain.status == 1, qPrintable(plain.describe()));
    QCOMPARE(plain.outLines(), lines);
}

void KxctlDiscoverTest::announcement_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("note");

    // The bound follows from the default time-out per address (1.5 s) and
    // 128 addresses at a time: a /24 is searched in at most 3 s.
    QTest::newRow("a /24, default time-out")
        << QStringList{"discover", "--range", "127.0.87.0/24"}
        << "kxctl: searching 127.0.87.0/24 (254 addresses, at most 3.0 s)";
    QTest::newRow("one address") << QStringList{"discover", "--range", "127.0.87.7-127.0.87.7"}
                                 << "kxctl: searching 127.0.87.7/32 (1 address, at most 1.5 s)";
    QTest::newRow("time-out given")
        << QStringList{"discover", "--range", "127.0.87.1-127.0.87.129", "--timeout", "200"}
        << "kxctl: searching 127.0.87.1-127.0.87.129 (129 addresses, at most 0.4 s)";
}

// What kxctl announces before a search: how many addresses, and how long
// the search takes at most. Nothing listens in 127.0.87.x here.
void KxctlDiscoverTest::announcement()
{
    QFETCH(QStringList, args);
    QFETCH(QString, note);
    const Result r = kxctl(args);
    QVERIFY2(r.finished, qPrintable(r.describe()));
    QVERIFY2(QString::fromUtf8(r.err).split(QLatin1Char('\n')).contains(note),
             qPrintable(r.describe()));
}

void KxctlDiscoverTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("too large") << QStringList{"discover", "--range", "127.0.0.0/16"}
                               << "kxctl: 65534 addresses to search, at most 4096";
    QTest::newRow("too large together")
        << QStringList{"discover", "--range", "127.0.48.0/20", "--range", "127.0.70.0/24"}
        << "kxctl: 4348 addresses to search, at most 4096";
    QTest::newRow("malformed") << QStringList{"discover", "--range", "127.0.52/24"}
                               << "kxctl: malformed range \"127.0.52/24\"";
    QTest::newRow("malformed second")
        << QStringList{"discover", "--range", "127.0.52.0/24", "--range", "127.0.52.9-127.0.52.1"}
        << "kxctl: malformed range \"127.0.52.9-127.0.52.1\"";
    QTest::newRow("bad time-out") << QStringList{"discover", "--range", "127.0.52.1/32",
                                                 "--timeout", "soon"}
                                  << "kxctl: --timeout wants milliseconds";
    QTest::newRow("an argument") << QStringList{"discover", "127.0.52.1/32"}
                                 << "kxctl: discover takes no arguments";
    QTest::newRow("range elsewhere") << QStringList{"list", "--range", "127.0.52.1/32"}
                                     << "kxctl: option --range does not apply to list";
}

void KxctlDiscoverTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    AnswerPeer peer(QStringLiteral("127.0.52.1"));
    QVERIFY(peer.listening());
    const Result r = kxctl(args);
    QVERIFY2(r.finished && r.status == 2, qPrintable(r.describe()));
    QVERIFY2(QString::fromUtf8(r.err).startsWith(error), qPrintable(r.describe()));
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(peer.accepted(), 0); // nothing asked
}

// kxsim stands for instruments only within 127.0.0.0/8 and exits before it
// listens otherwise. The address given here is a valid one outside that
// block that is still loopback (IPv6's), so even a kxsim that failed to
// refuse would reach nothing beyond this machine; tst_sim's table holds the
// rule itself for every kind of address.
void KxctlDiscoverTest::simRefusesOtherAddresses()
{
    QProcess p;
    p.setProgram(QStringLiteral(KXSIM_PATH));
    p.setArguments({"--listen", "127.0.52.90", "--instrument", "::1,1,1.0"});
    p.start();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("127.0.0.0/8"));
}

QTEST_GUILESS_MAIN(KxctlDiscoverTest)
#include "tst_kxctldiscover.moc"
