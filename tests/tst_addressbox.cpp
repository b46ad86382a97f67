// The address box: "接続" opens the link only to a dotted IPv4 address. Any
// other text is refused with a message before anything happens on the link:
// the open link stays, no connection is attempted, nothing is sent.
#include "link/Connection.h"
#include "SimCore.h"

#include <QCoreApplication>
#include <QTest>

namespace
{
// SimCore starts the first simulator on addressA and connects there first; addressB belongs to a
// second simulator that a typed text may switch the link to.
const QString addressA = QStringLiteral("127.0.87.1");
const QString addressB = QStringLiteral("127.0.87.2");
} // namespace

// Each data row types one text into the address box while the link to A is up, then checks for
// either a switch of the link or a refusal that leaves everything untouched.
class AddressBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void typedText_data();
    void typedText();
};

// Only the two dotted IPv4 rows are accepted. Every other row is a near miss: a wrong count of
// parts, a part out of range or empty, blanks, a port, another number base, a leading zero, a
// sign, non-ASCII digits or an IPv6 form.
void AddressBoxTest::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("another instrument") << addressB << true;
    QTest::newRow("the same instrument again") << addressA << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("host name") << QStringLiteral("localhost") << false;
    QTest::newRow("three numbers") << QStringLiteral("127.0.87") << false;
    QTest::newRow("five numbers") << QStringLiteral("127.0.87.2.1") << false;
    QTest::newRow("one number") << QStringLiteral("2130728706") << false;
    QTest::newRow("number above 255") << QStringLiteral("127.0.87.258") << false;
    QTest::newRow("empty part") << QStringLiteral("127..87.2") << false;
    QTest::newRow("trailing dot") << QStringLiteral("127.0.87.2.") << false;
    QTest::newRow("blank before") << QStringLiteral(" 127.0.87.2") << false;
    QTest::newRow("blank after") << QStringLiteral("127.0.87.2 ") << false;
    QTest::newRow("with port") << QStringLiteral("127.0.87.2:5198") << false;
    QTest::newRow("hexadecimal part") << QStringLiteral("0x7f.0.87.2") << false;
    QTest::newRow("leading zero") << QStringLiteral("127.0.087.2") << false;
    QTest::newRow("sign") << QStringLiteral("127.0.+87.2") << false;
    QTest::newRow("full-width digits") << QStringLiteral("１２７.0.87.2") << false;
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << false;
    QTest::newRow("IPv4 in IPv6") << QStringLiteral("::ffff:127.0.87.2") << false;
}

void AddressBoxTest::typedText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    // The second simulator listens on port 5198, the same port the "with port" row names, so that
    // row is not refused merely because nothing is listening there.
    SimCore t(addressA);
    kxsim::SimOptions options;
    options.address = QHostAddress(addressB);
    options.port = 5198;
    kxsim::SimHost b(options);
    QVERIFY2(b.start(), "no simulator at 127.0.87.2");
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.87.1");
    // Clearing the log after the link is idle leaves commands() holding only what the typed text
    // causes.
    QVERIFY(t.waitIdle());
    t.sim->clearLog();
    // The status is kept so a refusal can be shown to leave it exactly as it was.
    const QString status = t.session().status();
    rz::link::Connection& connection = t.core->connection();

    connection.setAddress(text);
    connection.ConnectClick();

    if (accepted) {
        // The "same instrument again" row reconnects to the first simulator; the identification
        // query arriving at the target proves that a connection was really made.
        kxsim::SimHost& target = text == addressA ? *t.sim : b;
        QVERIFY(target.waitForReceived("*IDN?"));
        // connectedAddress changes only once the new link is up, so it is polled rather than read
        // once.
        QVERIFY(waitFor([&] { return connection.connectedAddress() == text; }));
        QVERIFY(t.op.texts(QStringLiteral("message")).isEmpty());
        return;
    }
    // Told why, at once, naming what was typed.
    const QStringList messages = t.op.texts(QStringLiteral("message"));
    // There is exactly one message, and it quotes the typed text between corner brackets.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("「%1」").arg(text)),
             qPrintable(messages.first()));
    QCOMPARE(t.op.asked.last().caption, QStringLiteral("Error"));
    // The link to A stays as it was; nothing was tried anywhere.
    QCOMPARE(t.session().status(), status);
    // With Timer1 idle, nothing has been started on the session.
    QVERIFY(!t.session().Timer1.isActive());
    QCoreApplication::processEvents(); // a failure the old way came queued
    QVERIFY(t.session().flags.connected);
    QCOMPARE(connection.connectedAddress(), addressA);
    // Still one connection on A means no reconnect happened; the empty command log and b's zero
    // count show that nothing was sent to either simulator.
    QCOMPARE(t.sim->connectionCount(), 1);
    QVERIFY(t.sim->commands().isEmpty());
    QCOMPARE(b.connectionCount(), 0);
}

QTEST_GUILESS_MAIN(AddressBoxTest)
#include "tst_addressbox.moc"
