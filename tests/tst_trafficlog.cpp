// The traffic log: what passes on the link, in order, with the time to the
// millisecond; a bitmap or setup-file block as one line with its length,
// pieces and time, its receives listed only when asked; the latest lines kept; the window that
// records only while shown, clears and saves.
#include "app/TForm1.h"
#include "app/TTrafficLog.h"
#include "link/TrafficLog.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QAction>
#include <QCheckBox>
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

// Address of the simulated instrument; it lies in the 127/8 loopback range, and each test here
// that builds a SimCore passes it this address.
const QString address = QStringLiteral("127.0.1.4");

// Index of the first line from `from` on that goes this way and holds the text.
qsizetype find(const QStringList& lines, QChar direction, const QString& text, qsizetype from = 0)
{
    // A line starts with a 12-character time such as "12:34:56.789" and a space, so index 13 holds
    // the direction mark '<' or '>'. Starting at `from` lets callers chain searches so that
    // success also proves order.
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].mid(13, 1) == direction && lines[i].contains(text)) return i;
    // No line from `from` on matches.
    return -1;
}

// The byte counts of the lines that summarise a kind of data.
int summed(const QStringList& lines, QChar direction, const QString& what)
{
    // `what` is pasted into the pattern as regular-expression text; the callers pass plain words.
    // For example "< 4096 bytes of bitmap data" adds 4096 when `direction` is '<'.
    const QRegularExpression count(QStringLiteral("(\\d+) bytes of ") + what);
    int n = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = count.match(line);
        // Only lines going the asked way count, so received and sent data of the same kind are
        // summed apart.
        if (line.mid(13, 1) == direction && m.hasMatch()) n += m.captured(1).toInt();
    }
    return n;
}

// The log's lines without their time of day, milliseconds taken out.
QStringList untimed(const QStringList& lines)
{
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression ms(QStringLiteral("\\d+ ms"));
    QStringList out;
    for (const QString& line : lines)
        out << line.mid(13).replace(ms, QStringLiteral("N ms"));
    return out;
}

// One step of a scripted link: "H d|g|i" installs the bitmap, setup-file or
// no handler; "R n" receives n binary bytes, "R text" the text; "S text"
// sends; "L" loses the link; "P" shows pieces; "X" stops recording.
void play(rz::link::Session& session, TrafficLog& log, const QStringList& steps)
{
    using rz::link::ReplyHandler;
    for (const QString& step : steps) {
        // The step letter is the first character and its argument starts after the letter and one
        // space.
        const QChar what = step.at(0);
        QString arg = step.mid(2);
        // A written backslash-n becomes a real newline, so data rows can hold a length line such
        // as "204\\nabcd".
        arg.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        bool number = false;
        const int n = arg.toInt(&number);
        // A whole-number argument gives that many 0xaa bytes; anything else, such as "204\nabcd"
        // (8 bytes), is sent as its Latin-1 text. The bytes are worked out for every step but used
        // only by "R" and "S".
        const QByteArray bytes = number ? QByteArray(n, char(0xaa)) : arg.toLatin1();
        // Any argument other than "d" or "g", such as "i", installs ignoreReply.
        if (what == 'H') {
            session.install(arg == QLatin1String("d")   ? ReplyHandler::onDisplayReply
                            : arg == QLatin1String("g") ? ReplyHandler::onGetFileReply
                                                        : ReplyHandler::ignoreReply);
        } else if (what == 'R') {
            // Emitting the session's own signal feeds the log as if the data had come over the
            // link, with no socket involved.
            emit session.bytesReceived(bytes);
        } else if (what == 'S') {
            emit session.bytesSent(bytes);
        } else if (what == 'L') {
            emit session.linkLost();
        } else if (what == 'P') {
            // "P" and "X" act on the log directly, not on the session.
            log.setShowPieces(true);
        } else if (what == 'X') {
            log.setRecording(false);
        }
    }
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name.
class TrafficLogTest : public QObject
{
    Q_OBJECT
private slots:
    void connectAndListingInOrder();
    void blocksByTheirLength();
    void oneLinePerBlock_data();
    void oneLinePerBlock();
    void keepsTheLatestLines();
    void windowRecordsOnlyWhileShown();
    void windowClearsAndSaves();
};

void TrafficLogTest::connectAndListingInOrder()
{
    SimCore t(address);
    // The log is attached and recording before connecting, so the identify exchange itself is
    // captured.
    TrafficLog log(t.session());
    log.setRecording(true);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QStringList lines = log.lines();
    // Every line must start with the time to the millisecond and a direction mark.
    static const QRegularExpression shape(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d [<>] "));
    for (const QString& line : lines)
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    // Each search starts at the previous match, so all four found proves the order: the query, the
    // identity reply, the listing query, then the listing.
    const qsizetype idn = find(lines, '>', QStringLiteral("6 bytes: \"*IDN?\" 0a"));
    const qsizetype identity = find(lines, '<', QStringLiteral("KX-4104"), idn);
    const qsizetype ask = find(lines, '>', QStringLiteral("\":SRAM:STUP:LST?\" 0a"), identity);
    const qsizetype listing = find(lines, '<', QStringLiteral("S0000001.set"), ask);
    // On failure the whole log is printed.
    QVERIFY2(idn >= 0 && identity > idn && ask > identity && listing > ask,
             qPrintable(lines.join('\n')));
}

void TrafficLogTest::blocksByTheirLength()
{
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    // Created only after connecting and listing, so the log holds just the capture, download and
    // upload below.
    TrafficLog log(t.session());
    log.setRecording(true);

    t.core->capture().CDSPClick();
    // The capture may take a while, hence the 10000 ms limit; both the capture and the session
    // must be idle.
    QVERIFY(waitFor([&] { return t.core->capture().idle() && t.waitIdle(); }, 10000));
    const QString copy = t.folder() + QStringLiteral("copy.set");
    t.core->listing().setSelectedRow(0);
    // Downloads the first listed entry to copy.set.
    QCOMPARE(t.core->transfer().downloadTo(t.core->listing().selectedEntry(), copy),
             rz::setupfiles::Transfer::DownloadStart::Started);
    QVERIFY(waitFor([&] { return QFile::exists(copy); }));
    QVERIFY(t.waitIdle());
    const QString upload = t.folder() + QStringLiteral("S0000031.set");
    QVERIFY(writeFile(upload, setupBytes(7)));
    // Dropping a file uploads it; the wait ends once the simulator's store holds exactly those
    // bytes.
    t.core->dropFiles({upload});
    QVERIFY(waitFor([&] { return t.sim->file(Store::Internal, "S0000031") == setupBytes(7); }));
    QVERIFY(t.waitIdle());

    const QStringList lines = log.lines();
    // The bitmap and the block received are a line each.
    static const QRegularExpression bitmap(
        QStringLiteral("^< bitmap 385078 bytes in \\d+ pieces?, N ms$"));
    static const QRegularExpression block(QStringLiteral(
        "^< setup file 204 bytes in \\d+ pieces?, N ms, after 4 bytes: \"204\" 0a$"));
    QCOMPARE(untimed(lines).filter(bitmap).size(), 1);
    QCOMPARE(untimed(lines).filter(block).size(), 1);
    // Without pieces shown there are no per-receive data lines for received bitmap or setup-file
    // data, yet the 204 bytes sent by the upload do appear as data lines.
    QCOMPARE(summed(lines, '<', QStringLiteral("bitmap data")), 0);
    QCOMPARE(summed(lines, '<', QStringLiteral("setup file data")), 0);
    QCOMPARE(summed(lines, '>', QStringLiteral("setup file data")), 204);
    // Even the 385078-byte bitmap must stay a short line, under 200 characters.
    for (const QString& line : lines)
        QVERIFY2(line.size() < 200, qPrintable(line));

    // Pieces shown: each receive as well, adding up to the whole.
    log.clear();
    log.setShowPieces(true);
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle() && t.waitIdle(); }, 10000));
    const QStringList shown = log.lines();
    // The per-receive lines add up to the whole bitmap.
    QCOMPARE(summed(shown, '<', QStringLiteral("bitmap data")), 385078);
    const QStringList summary = untimed(shown).filter(bitmap);
    QCOMPARE(summary.size(), 1);
    // The piece count is read from the summary and must equal the number of per-receive lines.
    const int pieces = QRegularExpression(QStringLiteral("in (\\d+) piece"))
                           .match(summary.first())
                           .captured(1)
                           .toInt();
    QCOMPARE(shown.filter(QStringLiteral("bytes of bitmap data")).size(), pieces);
}

void TrafficLogTest::oneLinePerBlock_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");
    // 4096 + 4096 + 100 = 8292 bytes in 3 receives; switching to ignoreReply ends the bitmap and
    // writes its line.
    QTest::newRow("bitmap, then the handler goes")
        << QStringList{"H d", "R 4096", "R 4096", "R 100", "H i"}
        << QStringList{"< bitmap 8292 bytes in 3 pieces, N ms"};
    // A single receive is written as "1 piece", with no plural.
    QTest::newRow("bitmap of one piece")
        << QStringList{"H d", "R 10", "H i"} << QStringList{"< bitmap 10 bytes in 1 piece, N ms"};
    // Sending the next command closes the bitmap first, so its summary comes before the sent line.
    QTest::newRow("bitmap ended by the next command")
        << QStringList{"H d", "R 4096", "R 7", "S *IDN?\\n"}
        << QStringList{"< bitmap 4103 bytes in 2 pieces, N ms", "> 6 bytes: \"*IDN?\" 0a"};
    // "204\nabcd" is 8 bytes: the 4-byte length line and 4 data bytes; 4 + 200 = 204 data bytes in
    // 2 pieces.
    QTest::newRow("block with its length line")
        << QStringList{"H g", "R 204\\nabcd", "R 200", "H i"}
        << QStringList{"< setup file 204 bytes in 2 pieces, N ms, after 4 bytes: \"204\" 0a"};
    // Changing the handler straight from bitmap to block closes the bitmap; "12\n" is the 3-byte
    // length line and "abcdefghijkl" the 12 data bytes.
    QTest::newRow("bitmap then block, no command between")
        << QStringList{"H d", "R 50", "H g", "R 12\\nabcdefghijkl", "H i"}
        << QStringList{"< bitmap 50 bytes in 1 piece, N ms",
                       "< setup file 12 bytes in 1 piece, N ms, after 3 bytes: \"12\" 0a"};
    // Losing the link still writes the unfinished bitmap's line.
    QTest::newRow("link lost in a bitmap")
        << QStringList{"H d", "R 4096", "L"} << QStringList{"< bitmap 4096 bytes in 1 piece, N ms"};
    // Stopping recording writes the bitmap as received so far; the later 300 bytes are not
    // counted.
    QTest::newRow("recording stopped in a bitmap")
        << QStringList{"H d", "R 300", "X", "R 300", "H i"}
        << QStringList{"< bitmap 300 bytes in 1 piece, N ms"};
    // Per-receive lines come first, and the summary follows when the bitmap ends.
    QTest::newRow("pieces shown") << QStringList{"P", "H d", "R 4096", "R 10", "H i"}
                                  << QStringList{"< 4096 bytes of bitmap data",
                                                 "< 10 bytes of bitmap data",
                                                 "< bitmap 4106 bytes in 2 pieces, N ms"};
    // The first receive shows the length line and then the 2 data bytes that came with it; 2 + 202
    // = 204.
    QTest::newRow("pieces of a block shown")
        << QStringList{"P", "H g", "R 204\\nab", "R 202", "H i"}
        << QStringList{"< 4 bytes: \"204\" 0a, then 2 bytes of setup file data",
                       "< 202 bytes of setup file data",
                       "< setup file 204 bytes in 2 pieces, N ms, after 4 bytes: \"204\" 0a"};
    // Under ignoreReply each receive is its own line with its text; a repeat is not merged.
    QTest::newRow("other replies, a line each")
        << QStringList{"H i", "R OK", "R OK"}
        << QStringList{"< 2 bytes: \"OK\"", "< 2 bytes: \"OK\""};
}

// A session with a scripted operator and no link: play drives its signals and the untimed lines
// must match the row exactly.
void TrafficLogTest::oneLinePerBlock()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    ScriptedOperator op;
    rz::link::Session session(op);
    TrafficLog log(session);
    log.setRecording(true);
    play(session, log, steps);
    QCOMPARE(untimed(log.lines()), lines);
}

void TrafficLogTest::keepsTheLatestLines()
{
    ScriptedOperator op;
    rz::link::Session session(op);
    TrafficLog log(session);
    log.setRecording(true);
    // 50 more sends than the log keeps; each line ends with the sent number in quotes.
    for (int i = 0; i < TrafficLog::maxLines + 50; ++i)
        emit session.bytesSent(QByteArray::number(i));
    QCOMPARE(log.lineCount(), TrafficLog::maxLines);
    // Sends 0 to 49 were dropped, so the oldest kept is "50" and the newest is maxLines + 49.
    QVERIFY(log.lines().first().endsWith(QStringLiteral("\"50\"")));
    QVERIFY(log.lines().last().endsWith(QStringLiteral("\"%1\"").arg(TrafficLog::maxLines + 49)));
    // Once recording stops, a send neither adds a line nor pushes one out.
    log.setRecording(false);
    emit session.bytesSent("more");
    QCOMPARE(log.lineCount(), TrafficLog::maxLines);
    QVERIFY(!log.lines().last().endsWith(QStringLiteral("\"more\"")));
}

void TrafficLogTest::windowRecordsOnlyWhileShown()
{
    SimCore t(address);
    ScriptedOperator op;
    // The temporary folder and settings file keep the form away from real program settings;
    // dialogs go to the scripted operator.
    QTemporaryDir dir;
    rz::app::TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::TForm1 w(options);
    w.show();
    // No log window exists until the menu item is triggered.
    QVERIFY(!w.trafficLog());
    QVERIFY(w.Tool1->actions().contains(w.TrafficLog1));
    QCOMPARE(w.TrafficLog1->text(), QStringLiteral("通信ログ"));
    w.TrafficLog1->trigger();
    rz::app::TTrafficLog* window = w.trafficLog();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("通信ログ"));
    // Opening the window turns recording on.
    QVERIFY(window->log().recording());

    auto& core = w.core();
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    // Connected, and back on ignoreReply, so no reply is still awaited.
    QVERIFY(waitFor([&] {
        return core.session().flags.connected &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    }));
    QVERIFY(core.listing().selectNode(StoreListing::Internal));
    QVERIFY(waitFor([&] { return !core.listing().entries().isEmpty(); }));
    const QStringList lines = window->log().lines();
    QVERIFY(find(lines, '>', QStringLiteral("*IDN?")) >= 0);
    QVERIFY(find(lines, '<', QStringLiteral("S0000001.set")) >= 0);
    // The window's text mirrors the log, one line per entry.
    QCOMPARE(window->LogText->toPlainText(), lines.join(QLatin1Char('\n')));

    // Closed, it asks the link for nothing.
    window->close();
    // Closing the window turns recording off, so the refresh below, which uses the link, leaves
    // the lines as they were.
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
    // The window is built straight on a session; shown, it records, so the two sends give two
    // lines.
    rz::app::TTrafficLog window(session);
    window.show();
    emit session.bytesSent("*IDN?\n");
    emit session.bytesSent(":SRAM:STUP:LST?\n");
    QCOMPARE(window.log().lineCount(), 2);
    // The tick shows the pieces of a bitmap.
    QVERIFY(!window.PiecesBox->isChecked());
    window.PiecesBox->setChecked(true);
    QVERIFY(window.log().showPieces());
    window.PiecesBox->setChecked(false);
    QVERIFY(!window.log().showPieces());

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("log.txt"));
    // A file already at the target must be replaced, not appended to.
    QVERIFY(writeFile(target, "older text"));
    // The scripted save dialog returns the queued path; asked.last() records what the dialog was
    // asked.
    op.fileAnswers.enqueue(target);
    window.SaveBtn->click();
    QCOMPARE(op.asked.last().kind, QStringLiteral("save"));
    QCOMPARE(op.asked.last().text, QStringLiteral("通信ログ.txt"));
    // The saved file is the lines joined by newlines plus a final newline, in UTF-8.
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
    // Clearing empties both the log and the window's text.
    QCOMPARE(window.log().lineCount(), 0);
    QVERIFY(window.LogText->toPlainText().isEmpty());
}

QTEST_MAIN(TrafficLogTest)
#include "tst_trafficlog.moc"
