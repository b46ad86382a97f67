// Instruments that misbehave on purpose, each against kxctl and against the
// core as the window drives it: names that are paths or hold control bytes,
// replies that never end, junk where a bitmap should begin, blocks that are
// empty, short or announced far too long. Whatever the instrument does, the
// operation ends with a message that says why, holds a bounded amount of
// what was sent, writes nothing outside the folder it was given and the
// scratch area, and leaves the link idle (or closed, when it went beyond a
// bound and cannot be read any further).
#include "HostilePeer.h"
#include "KxctlCopy.h"
#include "ScriptedOperator.h"
#include "SimCore.h"
#include "TestFiles.h"

#include "capture/CaptureSeries.h"
#include "setupfiles/StoreListing.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using rz::capture::CaptureSeries;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

// What the window does with the instrument.
enum class Drive { Connect, List, Sort, Capture, Download, ScriptGet };

// A 13-byte listing item.
QByteArray item(const QByteArray& name)
{
    return name + ".set,";
}

QByteArray block(const QByteArray& content)
{
    return QByteArray::number(content.size()) + '\n' + content;
}

// Every file below `root`, relative to it.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

bool onlyControlFree(const QByteArray& text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) return false;
    return true;
}

// An endless reply reaches the program at loopback speed; a program that
// stops at its bound has taken in far less than this.
constexpr qint64 kHeldAtMost = 8LL << 20;

} // namespace

class HostileTest : public QObject
{
    Q_OBJECT

private slots:
    void hostileInstrument_data();
    void hostileInstrument();
};

void HostileTest::hostileInstrument_data()
{
    QTest::addColumn<QString>("address");
    // The peer's rules: key, reply, endless unit.
    QTest::addColumn<QList<QByteArrayList>>("rules");
    QTest::addColumn<QStringList>("kxctl");
    QTest::addColumn<int>("kxctlStatus");
    // What standard error must say (case-insensitive); empty: nothing.
    QTest::addColumn<QString>("kxctlSays");
    QTest::addColumn<int>("drive");
    // What the window shows, in its status or a box.
    QTest::addColumn<QString>("windowSays");
    // The connection is given up: what follows cannot be read.
    QTest::addColumn<bool>("closes");

    const QByteArray one = item("S0000001");
    const QByteArray setup(204, 'k');
    const QByteArray junkId = "\x1b]0;owned\x07\x1b[2J\x1b"
                              "c..........................\n";

    QTest::newRow("names that are paths")
        << "127.0.83.10"
        << QList<QByteArrayList>{{"LST?", item("../../xx") + one + "\n", {}},
                                 {";GET?", block(setup), {}},
                                 {";SET 204", "\n", {}}}
        << QStringList{"get", "../../xx"} << 2 << "FILE" << int(Drive::Sort) << "Sort" << false;
    QTest::newRow("names with control bytes")
        << "127.0.83.11"
        << QList<QByteArrayList>{{"LST?",
                                  item("\x1b[2J\x1b"
                                       "cab") +
                                      one + "\n",
                                  {}}}
        << QStringList{"list"} << 0 << "" << int(Drive::List) << "List" << false;
    QTest::newRow("junk for an identification")
        << "127.0.83.12" << QList<QByteArrayList>{{"*IDN?", junkId, {}}} << QStringList{"identify"}
        << 1 << "not identified" << int(Drive::Connect) << "" << false;
    QTest::newRow("an endless listing")
        << "127.0.83.13" << QList<QByteArrayList>{{"LST?", {}, one}} << QStringList{"list"} << 1
        << QString::number(StoreListing::maxListingItems) << int(Drive::List)
        << QString::number(StoreListing::maxListingItems) << true;
    QTest::newRow("junk after :CDSP? that never starts a bitmap")
        << "127.0.83.14" << QList<QByteArrayList>{{":CDSP?", {}, "BM5 junk, no bitmap. "}}
        << QStringList{"capture", "-o", "."} << 1
        << QString::number(CaptureSeries::maxBytesBeforeBitmap) << int(Drive::Capture)
        << QString::number(CaptureSeries::maxBytesBeforeBitmap) << true;
    QTest::newRow("an empty block")
        << "127.0.83.15" << QList<QByteArrayList>{{"LST?", one + "\n", {}}, {";GET?", "0\n", {}}}
        << QStringList{"get", "S0000001", "got.set"} << 1 << "empty" << int(Drive::ScriptGet)
        << "ERROR|停止" << false;
    QTest::newRow("a short block, then silence")
        << "127.0.83.16"
        << QList<QByteArrayList>{{"LST?", one + "\n", {}}, {";GET?", "204\n" + setup.left(100), {}}}
        << QStringList{"get", "S0000001", "got.set"} << 1 << "within 2 s" << int(Drive::ScriptGet)
        << "ERROR|停止" << false;
    QTest::newRow("a header announcing 10^12 bytes")
        << "127.0.83.17"
        << QList<QByteArrayList>{{"LST?", one + "\n", {}},
                                 {";GET?", "1000000000000\n" + QByteArray(65536, 'z'), {}}}
        << QStringList{"get", "S0000001", "got.set"} << 1 << "1000000000000|too (large|long)"
        << int(Drive::Download) << "Error" << false;
}

void HostileTest::hostileInstrument()
{
    QFETCH(QString, address);
    QFETCH(QList<QByteArrayList>, rules);
    QFETCH(QStringList, kxctl);
    QFETCH(int, kxctlStatus);
    QFETCH(QString, kxctlSays);
    QFETCH(int, drive);
    QFETCH(QString, windowSays);
    QFETCH(bool, closes);
    const bool endless = std::any_of(rules.begin(), rules.end(),
                                     [](const QByteArrayList& r) { return !r[2].isEmpty(); });

    // kxctl, run in a folder of its own two levels down.
    {
        HostilePeer peer(address);
        QVERIFY2(peer.listening(), qPrintable(address));
        for (const QByteArrayList& r : rules)
            peer.answer(r[0], r[1], r[2]);
        QTemporaryDir root;
        const QString named = root.filePath(QStringLiteral("run/a/b"));
        QVERIFY(QDir().mkpath(named));
        const QString scratch =
            QFileInfo(privateKxctl()).absolutePath() + QStringLiteral("/scratch");
        const auto runFolders = [&] {
            return QDir(scratch).entryList({QStringLiteral("kxctl-*")}, QDir::Dirs);
        };
        const QStringList foldersBefore = runFolders();

        QProcess p;
        p.setProgram(privateKxctl());
        p.setArguments(QStringList{"--address", address, "--timeout", "2000"} + kxctl);
        p.setWorkingDirectory(named);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KX_ADDRESS"));
        p.setProcessEnvironment(env);
        p.start();
        // The peer answers in this thread while kxctl runs.
        QVERIFY(waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        const QString said = QStringLiteral("status %1, out [%2], err [%3]")
                                 .arg(p.exitCode())
                                 .arg(QString::fromUtf8(out.left(300).toPercentEncoding(" /.:,")),
                                      QString::fromUtf8(err.left(400)));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == kxctlStatus, qPrintable(said));
        if (!kxctlSays.isEmpty())
            QVERIFY2(QString::fromUtf8(err).contains(
                         QRegularExpression(kxctlSays, QRegularExpression::CaseInsensitiveOption)),
                     qPrintable(said));
        // The instrument's bytes never reach the terminal as they came.
        QVERIFY2(onlyControlFree(out) && onlyControlFree(err), qPrintable(said));
        // Nothing written anywhere: not beside the folder, not in it.
        QCOMPARE(filesBelow(root.path()), QStringList{});
        QCOMPARE(runFolders(), foldersBefore);
        // kxctl let go of the link; an endless reply was cut off by it.
        QVERIFY(waitFor([&] { return peer.open() == 0; }));
        QVERIFY2(peer.sent() < kHeldAtMost && !peer.capReached(),
                 qPrintable(QStringLiteral("the peer sent %1 bytes").arg(peer.sent())));
    }

    // The window's way, on a core of its own.
    HostilePeer peer(address);
    QVERIFY2(peer.listening(), qPrintable(address));
    for (const QByteArrayList& r : rules)
        peer.answer(r[0], r[1], r[2]);
    ScriptedOperator op;
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    const QString named = root.filePath(QStringLiteral("named"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(named));
    rz::core::Core core(op);
    core.setProgramFolder(program);
    core.setSettingsPath(program + QStringLiteral("/rezarudo.INI"));
    auto& s = core.session();
    s.Timer2.setInterval(1500);
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    QVERIFY(waitFor([&] {
        return s.flags.connected && s.replyHandler() == ReplyHandler::ignoreReply &&
               s.flags.stepReady;
    }));
    const auto idleOrClosed = [&] {
        return (!s.flags.connected || s.replyHandler() == ReplyHandler::ignoreReply) &&
               !s.flags.stepsRunning && !core.sorter().running() && core.capture().idle();
    };
    StoreListing& listing = core.listing();
    if (drive != int(Drive::Connect) && drive != int(Drive::Capture)) {
        listing.selectNode(StoreListing::Internal);
        QVERIFY(waitFor(idleOrClosed, 10000));
    }
    // Rows in the list model: never more than a store can hold.
    QVERIFY(listing.fileList().rowCount() <= StoreListing::maxListingItems);
    const QString target = named + QStringLiteral("/got.set");
    switch (Drive(drive)) {
    case Drive::Connect:
    case Drive::List:
        break;
    case Drive::Sort:
        core.sorter().SortButClick();
        break;
    case Drive::Capture: {
        auto& c = core.captureControls();
        c.setSaveChecked(true);
        c.setManualNumbering(false);
        c.setFolder(named);
        core.capture().CDSPClick();
        break;
    }
    case Drive::Download:
        QVERIFY(writeFile(target, "old"));
        listing.setSelectedRow(0);
        op.fileAnswers.enqueue(target);
        core.transfer().PC1Click();
        break;
    case Drive::ScriptGet: {
        const QString script = program + QStringLiteral("/script.txt");
        QVERIFY(writeFile(script, "GET -I S0000001.set," + target.toUtf8() + "\r\n"));
        core.setAutoFileText(script);
        core.runner().AutoRunClick();
        break;
    }
    }
    QVERIFY(waitFor(idleOrClosed, 15000));
    QTest::qWait(50);
    QVERIFY(idleOrClosed());

    QStringList shown{s.status()};
    for (const auto& asked : op.asked)
        shown << asked.text;
    const QString said = shown.join(QStringLiteral(" | "));
    if (!windowSays.isEmpty())
        QVERIFY2(said.contains(QRegularExpression(windowSays)), qPrintable(said));
    QCOMPARE(s.flags.connected, !closes);
    QVERIFY(s.flags.linkIdle);
    QVERIFY(!s.transferFile.isOpen());
    QVERIFY(s.socket().bytesAvailable() <= rz::link::Session::bufferSize);
    QVERIFY(listing.fileList().rowCount() <= StoreListing::maxListingItems);
    if (closes) {
        QCOMPARE(listing.fileList().rowCount(), 0);
        QVERIFY(waitFor([&] { return peer.open() == 0; }));
    }
    if (endless)
        QVERIFY2(peer.sent() < kHeldAtMost && !peer.capReached(),
                 qPrintable(QStringLiteral("the peer sent %1 bytes").arg(peer.sent())));
    // Nothing outside the program's scratch area, and in the named folder
    // only what was there before, unchanged.
    const QString scratchArea = QDir(root.path()).relativeFilePath(s.scratch.folder());
    QStringList outside;
    for (const QString& f : filesBelow(root.path()))
        if (!f.startsWith(scratchArea + QLatin1Char('/')) &&
            f != QStringLiteral("program/script.txt"))
            outside << f;
    if (drive == int(Drive::Download)) {
        QCOMPARE(outside, QStringList{"named/got.set"});
        QCOMPARE(readFile(target), QByteArray("old"));
    } else {
        QCOMPARE(outside, QStringList{});
    }
}

QTEST_GUILESS_MAIN(HostileTest)
#include "tst_hostile.moc"
