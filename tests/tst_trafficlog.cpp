// The traffic log: what passes on the link, in order, with the time to the
// millisecond; bitmap data and setup-file blocks only by their length; the
// latest lines kept; the window that records only while shown, clears and
// saves.
#include "app/TForm1.h"
#include "app/TTrafficLog.h"
#include "link/TrafficLog.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using kxsim::Store;
using rz::link::TrafficLog;
using rz::setupfiles::StoreListing;

namespace
{

const QString address = QStringLiteral("127.0.1.4");

// Index of the first line from `from` on that goes this way and holds the text.
qsizetype find(const QStringList& lines, QChar direction, const QString& text, qsizetype from = 0)
{
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].mid(13, 1) == direction && lines[i].contains(text)) return i;
    return -1;
}

// The byte counts of the lines that summarise a kind of data.
int summed(const QStringList& lines, QChar direction, const QString& what)
{
    const QRegularExpression count(QStringLiteral("(\\d+) bytes of ") + what);
    int n = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = count.match(line);
        if (line.mid(13, 1) == direction && m.hasMatch()) n += m.captured(1).toInt();
    }
    return n;
}

} // namespace

class TrafficLogTest : public QObject
{
    Q_OBJECT
private slots:
    void connectAndListingInOrder();
    void blocksByTheirLength();
    void keepsTheLatestLines();
    void windowRecordsOnlyWhileShown();
    void windowClearsAndSaves();
};

void TrafficLogTest::connectAndListingInOrder()
{
    SimCore t(address);
    TrafficLog log(t.session());
    log.setRecording(true);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QStringList lines = log.lines();
    static const QRegularExpression shape(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d [<>] "));
    for (const QString& line : lines)
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    const qsizetype idn = find(lines, '>', QStringLiteral("6 bytes: \"*IDN?\" 0a"));
    const qsizetype identity = find(lines, '<', QStringLiteral("KX-4104"), idn);
    const qsizetype ask = find(lines, '>', QStringLiteral("\":SRAM:STUP:LST?\" 0a"), identity);
    const qsizetype listing = find(lines, '<', QStringLiteral("S0000001.set"), ask);
    QVERIFY2(idn >= 0 && identity > idn && ask > identity && listing > ask,
             qPrintable(lines.join('\n')));
}

void TrafficLogTest::blocksByTheirLength()
{
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    TrafficLog log(t.session());
    log.setRecording(true);

    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.session().flags.captureIdle && t.waitIdle(); }, 10000));
    const QString copy = t.folder() + QStringLiteral("copy.set");
    t.core->listing().setSelectedRow(0);
    t.session().transferSource = t.core->listing().selectedEntry();
    QCOMPARE(t.core->transfer().downloadTo(copy), rz::setupfiles::Transfer::DownloadStart::Started);
    QVERIFY(waitFor([&] { return QFile::exists(copy); }));
    QVERIFY(t.waitIdle());
    const QString upload = t.folder() + QStringLiteral("S0000031.set");
    QVERIFY(writeFile(upload, setupBytes(7)));
    t.core->dropFiles({upload});
    QVERIFY(waitFor([&] { return t.sim->file(Store::Internal, "S0000031") == setupBytes(7); }));
    QVERIFY(t.waitIdle());

    const QStringList lines = log.lines();
    QCOMPARE(summed(lines, '<', QStringLiteral("bitmap data")), 385078);
    QCOMPARE(summed(lines, '<', QStringLiteral("setup file data")), 204);
    QCOMPARE(summed(lines, '>', QStringLiteral("setup file data")), 204);
    // The header of the block is shown as it came.
    QVERIFY(find(lines, '<', QStringLiteral("\"204\" 0a")) >= 0);
    for (const QString& line : lines)
        QVERIFY2(line.size() < 200, qPrintable(line));
}

void TrafficLogTest::keepsTheLatestLines()
{
    ScriptedOperator op;
    rz::link::Session session(op);
    TrafficLog log(session);
    log.setRecording(true);
    for (int i = 0; i < TrafficLog::maxLines + 50; ++i)
        emit session.bytesSent(QByteArray::number(i));
    QCOMPARE(log.lineCount(), TrafficLog::maxLines);
    QVERIFY(log.lines().first().endsWith(QStringLiteral("\"50\"")));
    QVERIFY(log.lines().last().endsWith(QStringLiteral("\"%1\"").arg(TrafficLog::maxLines + 49)));
    log.setRecording(false);
    emit session.bytesSent("more");
    QCOMPARE(log.lineCount(), TrafficLog::maxLines);
    QVERIFY(!log.lines().last().endsWith(QStringLiteral("\"more\"")));
}

void TrafficLogTest::windowRecordsOnlyWhileShown()
{
    SimCore t(address);
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::app::TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::TForm1 w(options);
    w.show();
    QVERIFY(!w.trafficLog());
    QVERIFY(w.Tool1->actions().contains(w.TrafficLog1));
    QCOMPARE(w.TrafficLog1->text(), QStringLiteral("通信ログ"));
    w.TrafficLog1->trigger();
    rz::app::TTrafficLog* window = w.trafficLog();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("通信ログ"));
    QVERIFY(window->log().recording());

    auto& core = w.core();
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    QVERIFY(waitFor([&] {
        return core.session().flags.connected &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    }));
    QVERIFY(core.listing().selectNode(StoreListing::Internal));
    QVERIFY(waitFor([&] { return !core.listing().entries().isEmpty(); }));
    const QStringList lines = window->log().lines();
    QVERIFY(find(lines, '>', QStringLiteral("*IDN?")) >= 0);
    QVERIFY(find(lines, '<', QStringLiteral("S0000001.set")) >= 0);
    QCOMPARE(window->LogText->toPlainText(), lines.join(QLatin1Char('\n')));

    // Closed, it asks the link for nothing.
    window->close();
    QVERIFY(!window->log().recording());
    core.listing().UpdataButClick();
    QVERIFY(waitFor(
        [&] { return core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply; }));
    QCOMPARE(window->log().lines(), lines);
    core.connection().QuitClick();
}

void TrafficLogTest::windowClearsAndSaves()
{
    ScriptedOperator op;
    rz::link::Session session(op);
    rz::app::TTrafficLog window(session);
    window.show();
    emit session.bytesSent("*IDN?\n");
    emit session.bytesSent(":SRAM:STUP:LST?\n");
    QCOMPARE(window.log().lineCount(), 2);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("log.txt"));
    QVERIFY(writeFile(target, "older text"));
    op.fileAnswers.enqueue(target);
    window.SaveBtn->click();
    QCOMPARE(op.asked.last().kind, QStringLiteral("save"));
    QCOMPARE(op.asked.last().text, QStringLiteral("通信ログ.txt"));
    QCOMPARE(readFile(target), (window.log().lines().join(QLatin1Char('\n')) + '\n').toUtf8());

    // A folder that is not there: a message, and nothing written.
    op.fileAnswers.enqueue(dir.filePath(QStringLiteral("no/such/log.txt")));
    window.SaveBtn->click();
    QCOMPARE(op.count(QStringLiteral("message")), 1);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("no"))));
    // Cancelled: nothing changes.
    op.fileAnswers.enqueue(QString());
    window.SaveBtn->click();
    QCOMPARE(op.count(QStringLiteral("message")), 1);

    window.ClearBtn->click();
    QCOMPARE(window.log().lineCount(), 0);
    QVERIFY(window.LogText->toPlainText().isEmpty());
}

QTEST_MAIN(TrafficLogTest)
#include "tst_trafficlog.moc"
