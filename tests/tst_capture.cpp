// Screen captures: series, numbering, the bitmap reply in pieces, and what
// happens when the link or the disk fails, against the simulator (and a raw
// peer where the exact receive boundaries matter).
#include "capture/PngFromBitmap.h"
#include "RawPeer.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using rz::capture::CaptureControls;
using rz::capture::CaptureSeries;
using rz::link::ReplyHandler;

namespace
{

// The size every synthetic bitmap must have, taken from the capture series so that the pieces fed
// to it add up to exactly one picture.
constexpr int bitmapSize = CaptureSeries::bitmapSize;
// The backspace control character; the key filter must let it through even when the field is
// already full.
const QChar backspace(8);

// A bitmap of the instrument's size whose bytes tell their position.
QByteArray syntheticBitmap()
{
    // Every byte is written below, so the zero fill is never seen in the result.
    QByteArray b(bitmapSize, '\0');
    const char head[] = {'B', 'M', 0x36, char(0xE0), 0x05, 0x00};
    // The first six bytes form a fixed header that begins with the "BM" signature the receiver
    // looks for. Every later byte is (i*31)%251, so a dropped, doubled or shifted byte changes the
    // content and shows up in the comparison.
    for (int i = 0; i < bitmapSize; ++i)
        b[i] = i < 6 ? head[i] : static_cast<char>((i * 31) % 251);
    return b;
}

// Returns only capture names of the form D*.bmp, sorted by name as strings, so "D10.bmp" sorts
// before "D2.bmp".
QStringList capturedFiles(const QString& folder)
{
    // Plain files only; the scratch folder and other entries are left out.
    return QDir(folder).entryList({QStringLiteral("D*.bmp")}, QDir::Files, QDir::Name);
}

// Counts the picture requests in the simulator's command log. Commands logged before the last
// clearLog are not counted.
int requests(SimCore& t)
{
    int n = 0;
    for (const QByteArray& c : t.sim->commands())
        n += c == ":CDSP?";
    return n;
}

// A series has really finished only when the series reports idle and the session has gone back to
// ignoring replies. Checking idle alone could pass while a reply handler is still installed.
bool seriesIdle(SimCore& t)
{
    return waitFor([&] {
        return t.core->capture().idle() && t.session().replyHandler() == ReplyHandler::ignoreReply;
    });
}

// Reads the simulator's options, changes only the reply chunking and the junk placed before the
// bitmap, and writes them back, so any other option set earlier in the test is kept.
void setChunks(SimCore& t, int chunkSize, int gapMs, int junk = 0)
{
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = chunkSize;
    o.chunkGapMs = gapMs;
    o.junkBeforeBitmap = junk;
    t.sim->setOptions(o);
}

// The capture page as a test wants it. The defaults are both boxes off, automatic numbering, one
// page and start number 0. Tests set only the fields they need with designated initialisers.
struct Setup {
    bool continuous = false;
    bool save = false;
    bool manual = false;
    int pages = 1;
    int start = 0;
};

// Sets the page as a user would: boxes first, then the fields.
QString configure(SimCore& t, const Setup& s)
{
    // Setting the page through the same controls the window uses means the rules that link boxes
    // and fields run just as they would for a user.
    CaptureControls& c = t.core->captureControls();
    // The folder is built by plain string concatenation onto the test's folder, so that folder
    // path must already end with a separator.
    const QString folder = t.folder() + QStringLiteral("shots");
    // Created first, so that saving tests start with an existing, empty folder.
    QDir().mkpath(folder);
    c.setFolder(folder);
    c.setSaveChecked(s.save);
    c.setAutoChecked(s.continuous);
    c.setManualNumbering(s.manual);
    // Page count and start number come after the boxes. Turning continuous off puts the count back
    // to one, so setting the count earlier would lose it.
    c.setPageNum(s.pages);
    c.setSpinFileNum(s.start);
    return folder;
}

// A core connected to a raw peer that answers the identification.
struct PeerCore {
    // The operator, temporary folder and core are declared before the peer. Members are built in
    // this order, so the core exists before the peer starts listening.
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::core::Core core{op};
    RawPeer peer;

    // The peer listens on the address before anything connects. Tests check listening() before
    // calling connect().
    explicit PeerCore(const QString& address) : peer(address)
    {
        core.setProgramFolder(dir.path());
        core.connection().setAddress(address);
    }
    bool connect()
    {
        // The connect click starts the connection; accept() then takes it on the raw peer side,
        // and the wait covers the core seeing the link up.
        core.connection().ConnectClick();
        if (!peer.accept()) return false;
        auto& s = core.session();
        if (!waitFor([&] { return s.flags.connected; })) return false;
        // The identification reply is fixed-width. The model is padded to 16 characters, followed
        // by ",10001,1.30", and the whole line is padded to 34 characters before the newline.
        QByteArray id = QByteArray("KX-4104").leftJustified(16, ' ') + ",10001,1.30";
        peer.write(id.leftJustified(34, ' ') + '\n');
        // Identification is complete when the session goes back to ignoring replies. Only then is
        // the link free for a capture request.
        return waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; });
    }
};

} // namespace

// Each slot builds its own simulator or raw peer on its own loopback address, together with a
// fresh core and folder, so no test depends on what an earlier one left behind.
class CaptureTest : public QObject
{
    Q_OBJECT
private slots:
    void keyFilter_data();
    void keyFilter();
    void numberFieldValue_data();
    void numberFieldValue();
    void controlRules_data();
    void controlRules();
    void nameLabels();
    void autoNumberSearch_data();
    void autoNumberSearch();

    void bothBoxesOff();
    void continuousUntilStop();
    void automaticNumbering_data();
    void automaticNumbering();
    void manualOverwriteQuestion_data();
    void manualOverwriteQuestion();
    void manualSingleCapturesRaiseStart();
    void stopAfterSecondOfFive_data();
    void stopAfterSecondOfFive();
    void highestStartNumber();
    void bitmapFromSimulator_data();
    void bitmapFromSimulator();
    void bitmapInPieces_data();
    void bitmapInPieces();
    void pressWhileBitmapArrives();
    void linkCutMidBitmap_data();
    void linkCutMidBitmap();
    void operatorDisconnectMidBitmap();
    void otherOperationsDuringASeries_data();
    void otherOperationsDuringASeries();
    void notConnectedOnlyBeeps();
    void folderThatCannotBeWritten();
    void runStepTakesOnePicture();
    void diskFullLeavesNoPicture();
    void pngSeries_data();
    void pngSeries();
    void pngWithoutEncoderWritesNothing();
    void pngCutMidPictureLeavesNoFile();
};

void CaptureTest::keyFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<bool>("accepted");
    // Only digits and backspace pass. A digit is refused once the field already holds seven
    // characters, while backspace is still accepted.
    QTest::newRow("digit") << "12" << QChar('5') << true;
    QTest::newRow("letter") << "12" << QChar('a') << false;
    QTest::newRow("minus") << "12" << QChar('-') << false;
    QTest::newRow("blank") << "12" << QChar(' ') << false;
    QTest::newRow("empty field takes a digit") << "" << QChar('0') << true;
    QTest::newRow("empty field refuses a letter") << "" << QChar('x') << false;
    QTest::newRow("six characters take a seventh") << "999999" << QChar('9') << true;
    QTest::newRow("seven characters: no digit") << "9999999" << QChar('1') << false;
    QTest::newRow("seven characters: backspace") << "9999999" << backspace << true;
    QTest::newRow("backspace") << "1" << backspace << true;
}

void CaptureTest::keyFilter()
{
    QFETCH(QString, text);
    QFETCH(QChar, key);
    QFETCH(bool, accepted);
    QCOMPARE(CaptureControls::acceptKey(text, key), accepted);
}

void CaptureTest::numberFieldValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    const int top = CaptureControls::spinFileNumMaximum;
    // normalisedValue parses the text and clamps it to [minimum, maximum]. For example, "25" with
    // range 1..20 gives 20, and "0" with range 1..20 gives 1.
    QTest::newRow("leading zeros") << "007" << 0 << top << 7;
    QTest::newRow("above the maximum") << "9999999" << 0 << top << top;
    // Text that does not parse gives the minimum: empty gives 0 or 1 depending on the range, and
    // "1a" gives 1.
    QTest::newRow("empty") << "" << 0 << top << 0;
    QTest::newRow("empty count") << "" << 1 << 20 << 1;
    QTest::newRow("count zero") << "0" << 1 << 20 << 1;
    QTest::newRow("count 25") << "25" << 1 << 20 << 20;
    QTest::newRow("not a number") << "1a" << 1 << 20 << 1;
    // Twenty nines overflow the integer parse. They give the minimum, 0, and not the clamped
    // maximum that "9999999" gets.
    QTest::newRow("too long for any integer") << "99999999999999999999" << 0 << top << 0;
}

void CaptureTest::numberFieldValue()
{
    QFETCH(QString, text);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QCOMPARE(CaptureControls::normalisedValue(text, minimum, maximum), value);
}

void CaptureTest::controlRules_data()
{
    // Expected: PageNum enabled, PageNum visible, nonAutoEdit visible,
    // radio buttons enabled, SpinFileNum and its labels enabled, ～D label visible.
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<QList<bool>>("expected");
    using L = QList<bool>;
    // Saving without continuous: the count is enabled but hidden, the single-name field is shown,
    // the numbering radios are enabled, the start number is disabled (automatic numbering) and the
    // range label is hidden.
    QTest::newRow("save") << false << true << false << L{true, false, true, true, false, false};
    QTest::newRow("save, continuous")
        << false << true << true << L{true, true, false, true, false, true};
    QTest::newRow("save, manual") << true << true << false
                                  << L{true, false, true, true, true, false};
    // With saving off, manual numbering enables nothing. The start number stays disabled even
    // though manual is checked, because the radios themselves are disabled.
    QTest::newRow("manual, saving off")
        << true << false << true << L{false, true, false, false, false, true};
    QTest::newRow("continuous only")
        << false << false << true << L{false, true, false, false, false, true};
}

void CaptureTest::controlRules()
{
    QFETCH(bool, manual);
    QFETCH(bool, save);
    QFETCH(bool, continuous);
    QFETCH(QList<bool>, expected);
    // The controls are tested on their own, without a core or a link.
    CaptureControls c;
    // Both boxes on first, so every row reaches its state by a change.
    c.setSaveChecked(true);
    c.setAutoChecked(true);
    // A count of 7 set while continuous is on. The last check uses it to show whether turning
    // continuous off reset the count.
    c.setPageNum(7);
    c.setManualNumbering(manual);
    c.setSaveChecked(save);
    c.setAutoChecked(continuous);
    const QList<bool> got{c.pageNumEnabled(),     c.pageNumVisible(),
                          c.nonAutoEditVisible(), c.radioAutoEnabled() && c.radioManEnabled(),
                          c.spinFileNumEnabled(), c.staticText7Visible()};
    QCOMPARE(got, expected);
    // The single-name field is enabled exactly when saving is on, whatever the other boxes say.
    QCOMPARE(c.nonAutoEditEnabled(), save);
    const bool labels = c.staticText3Enabled() && c.staticText4Enabled() &&
                        c.staticText5Enabled() && c.staticText7Enabled();
    // The four labels next to the start number follow its enabled state in every row.
    QCOMPARE(labels, c.spinFileNumEnabled());
    // Continuous off puts the count back to one picture.
    QCOMPARE(c.pageNum(), continuous ? 7 : 1);
}

void CaptureTest::nameLabels()
{
    CaptureControls c;
    QSignalSpy changed(&c, &CaptureControls::changed);
    // Saving and continuous are on and numbering is automatic, so the range label shows the first
    // automatic name.
    c.setSaveChecked(true);
    c.setAutoChecked(true);
    c.setPageNum(5);
    // Automatic numbering: the count does not touch the labels.
    QCOMPARE(c.staticText7(), QStringLiteral("～D1.bmp"));
    c.setStatusBarText(QStringLiteral("保存先 x"));
    // Switching numbering clears the status text that showed the last saved name.
    c.setManualNumbering(true);
    QCOMPARE(c.statusBarText(), QString());
    c.setSpinFileNum(12);
    // The labels show the range start..start+pages−1. A start of 12 with 5 pages ends at D16; with
    // 20 pages it ends at D31.
    QCOMPARE(c.staticText5(), QStringLiteral("D12.bmp"));
    QCOMPARE(c.staticText7(), QStringLiteral("～D16.bmp"));
    c.setPageNum(20);
    QCOMPARE(c.staticText7(), QStringLiteral("～D31.bmp"));
    // A start above the maximum is clamped. The checks at the end show the clamped value is
    // 9999980: setting 9999980 afterwards changes nothing. The range with 20 pages then ends at
    // 9999980+19 = 9999999.
    c.setSpinFileNum(9999999);
    QCOMPARE(c.spinFileNum(), CaptureControls::spinFileNumMaximum);
    QCOMPARE(c.staticText7(), QStringLiteral("～D9999999.bmp"));
    // A count of 0 is clamped up to one picture. The range label is not checked after this.
    c.setPageNum(0);
    QCOMPARE(c.pageNum(), 1);
    QVERIFY(changed.count() > 0);
    const int before = changed.count();
    c.setSpinFileNum(9999980);
    // changed is emitted only when a value really changes; setting the same start number again
    // stays silent.
    QCOMPARE(changed.count(), before); // no change, no signal
}

void CaptureTest::autoNumberSearch_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("base");
    // autoNumberSearch returns the lowest start with `pages` free numbers in a row. An empty
    // folder gives 0 for any count.
    QTest::newRow("empty folder") << QList<int>{} << 3 << 0;
    // With D0 and D2 present, the gap at 1 holds only one number. Two pages therefore go after D2,
    // starting at 3, while one page fits at 1.
    QTest::newRow("D0, D2; two pages") << QList<int>{0, 2} << 2 << 3;
    QTest::newRow("D0, D2; one page") << QList<int>{0, 2} << 1 << 1;
    // With D0, D3 and D5 present, numbers 1 and 2 are free, so two pages start at 1 even though
    // later gaps exist.
    QTest::newRow("gap too small") << QList<int>{0, 3, 5} << 2 << 1;
    // With no gap before the last file, the run starts at last+1 = 4 whatever the count.
    QTest::newRow("run after the last") << QList<int>{0, 1, 2, 3} << 20 << 4;
}

void CaptureTest::autoNumberSearch()
{
    QFETCH(QList<int>, present);
    QFETCH(int, pages);
    QFETCH(int, base);
    QTemporaryDir dir;
    // Only the names count for the search: each file holds one byte.
    for (int n : present)
        QVERIFY(writeFile(CaptureSeries::captureFileName(dir.path(), n), "x"));
    QCOMPARE(CaptureSeries::autoNumberSearch(dir.path(), pages), base);
}

void CaptureTest::bothBoxesOff()
{
    SimCore t(QStringLiteral("127.0.0.60"));
    QVERIFY(t.connectAndIdentify());
    // Neither box is checked: one picture, no numbered file. The bitmap goes to the scratch file,
    // and pictureCompleted names that file.
    configure(t, {});
    t.sim->clearLog();
    QSignalSpy status(&t.session(), &rz::link::Session::statusChanged);
    QSignalSpy shown(&t.core->capture(), &CaptureSeries::pictureCompleted);
    // Cleared before the press so that the final check can show the series itself set it again
    // when its reply finished.
    t.session().flags.stepReady = false;
    t.core->capture().CDSPClick();
    QVERIFY(!t.core->capture().idle());
    QVERIFY(seriesIdle(t));
    // The only traffic is one request for the screen; the log was cleared after identification.
    QCOMPARE(t.sim->received(), QByteArray(":CDSP?\n"));
    const QString scratch = t.folder() + QStringLiteral("scratch/bmpfile.bmp");
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), scratch);
    QCOMPARE(readFile(scratch), t.sim->screenBitmap());
    // One picture gives exactly two status texts: fetching 1, then showing 1.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Display取得中 1"));
    QCOMPARE(status.at(1).at(0).toString(), QStringLiteral("Display表示 1"));
    QCOMPARE(t.core->captureControls().statusBarText(), QString());
    QVERIFY(!t.session().transferFile.isOpen());
    QVERIFY(t.session().flags.stepReady); // the series ended on its reply
}

void CaptureTest::continuousUntilStop()
{
    SimCore t(QStringLiteral("127.0.0.61"));
    QVERIFY(t.connectAndIdentify());
    // Continuous without saving runs until stopped. Each picture overwrites the same scratch file
    // and none goes to the shots folder.
    configure(t, {.continuous = true});
    t.sim->clearLog();
    QSignalSpy status(&t.session(), &rz::link::Session::statusChanged);
    QSignalSpy shown(&t.core->capture(), &CaptureSeries::pictureCompleted);
    t.core->capture().CDSPClick();
    // Waits for at least three pictures so that the stop lands in a running series and not at its
    // start.
    QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 3, 10000);
    QVERIFY(!t.core->capture().idle());
    t.core->capture().StopClick();
    QVERIFY(seriesIdle(t));
    const int pictures = static_cast<int>(shown.count());
    // Equal counts prove the stop sent no further request: every request that went out became a
    // shown picture.
    QCOMPARE(requests(t), pictures); // nothing asked for after the stop
    QStringList expected;
    for (int i = 1; i <= pictures; ++i)
        expected << QStringLiteral("Display取得中 %1").arg(i)
                 << QStringLiteral("Display表示 %1").arg(i);
    QStringList got;
    for (const auto& args : status)
        got << args.at(0).toString();
    QCOMPARE(got, expected);
    QCOMPARE(readFile(t.folder() + QStringLiteral("scratch/bmpfile.bmp")), t.sim->screenBitmap());
    QVERIFY(capturedFiles(t.folder() + QStringLiteral("shots")).isEmpty());
}

void CaptureTest::automaticNumbering_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("empty folder, three pages")
        << QList<int>{} << true << 3 << QStringList{"D0.bmp", "D1.bmp", "D2.bmp"};
    QTest::newRow("D0 and D2 present, two pages")
        << QList<int>{0, 2} << true << 2 << QStringList{"D3.bmp", "D4.bmp"};
    QTest::newRow("D0 and D2 present, one page")
        << QList<int>{0, 2} << true << 1 << QStringList{"D1.bmp"};
    // With continuous off the page count of 5 is ignored. One picture is taken, and the search for
    // a single free number gives D1.
    QTest::newRow("D0 and D2 present, continuous off")
        << QList<int>{0, 2} << false << 5 << QStringList{"D1.bmp"};
}

void CaptureTest::automaticNumbering()
{
    QFETCH(QList<int>, present);
    QFETCH(bool, continuous);
    QFETCH(int, pages);
    QFETCH(QStringList, written);
    SimCore t(QStringLiteral("127.0.0.62"));
    QVERIFY(t.connectAndIdentify());
    const QString folder = configure(t, {.continuous = continuous, .save = true, .pages = pages});
    // Files of the taken numbers hold "old". The checks after the series prove they were skipped
    // and not overwritten.
    for (int n : present)
        QVERIFY(writeFile(CaptureSeries::captureFileName(folder, n), "old"));
    t.sim->clearLog();
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    QCOMPARE(requests(t), written.size());
    for (const QString& name : written)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), t.sim->screenBitmap());
    for (int n : present)
        QCOMPARE(readFile(CaptureSeries::captureFileName(folder, n)), QByteArray("old"));
    QCOMPARE(capturedFiles(folder).size(), present.size() + written.size());
    // The status text names the folder and the last file written, joined with '/'.
    QCOMPARE(t.core->captureControls().statusBarText(),
             QStringLiteral("保存先 ") + folder + QLatin1Char('/') + written.last());
    // Automatic numbering never asks about overwriting.
    QVERIFY(t.op.asked.isEmpty());
}

void CaptureTest::manualOverwriteQuestion_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("startAfter");
    // Start 5 with 3 pages covers D5 to D7, and D6 already exists. "No" writes nothing and sends
    // no request. "Yes" writes all three and moves the start to 8, one past D7.
    QTest::newRow("No") << false << QStringList{} << 7;
    QTest::newRow("Yes") << true << QStringList{"D5.bmp", "D6.bmp", "D7.bmp"} << 8;
}

void CaptureTest::manualOverwriteQuestion()
{
    QFETCH(bool, answer);
    QFETCH(QStringList, written);
    QFETCH(int, startAfter);
    SimCore t(QStringLiteral("127.0.0.63"));
    QVERIFY(t.connectAndIdentify());
    const QString folder =
        configure(t, {.continuous = true, .save = true, .manual = true, .pages = 3, .start = 5});
    QVERIFY(writeFile(folder + QStringLiteral("/D6.bmp"), "old"));
    t.op.yesNoAnswers.enqueue(answer);
    t.sim->clearLog();
    t.core->capture().CDSPClick();
    // The question comes synchronously from the press, before any request, so it is counted
    // without waiting.
    QCOMPARE(t.op.count(QStringLiteral("yesno")), 1);
    QCOMPARE(t.op.asked.at(0).text, QStringLiteral("既存のファイルに上書きしますか。"));
    QCOMPARE(t.op.asked.at(0).caption, QStringLiteral("REZarudo"));
    QVERIFY(seriesIdle(t));
    QCOMPARE(requests(t), written.size());
    for (const QString& name : written)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), t.sim->screenBitmap());
    if (written.isEmpty()) QCOMPARE(capturedFiles(folder), QStringList{"D6.bmp"});
    QCOMPARE(t.core->captureControls().spinFileNum(), startAfter);
}

void CaptureTest::manualSingleCapturesRaiseStart()
{
    SimCore t(QStringLiteral("127.0.0.64"));
    QVERIFY(t.connectAndIdentify());
    // Manual numbering without continuous takes one picture per press whatever the count of 4.
    // Each press writes the start number and then raises it by one: 3, then 4, leaving 5.
    const QString folder = configure(t, {.save = true, .manual = true, .pages = 4, .start = 3});
    for (int press = 0; press < 2; ++press) {
        t.core->capture().CDSPClick();
        QVERIFY(seriesIdle(t));
    }
    QCOMPARE(capturedFiles(folder), (QStringList{"D3.bmp", "D4.bmp"}));
    QCOMPARE(t.core->captureControls().spinFileNum(), 5);
    // Saving off: the start number stays, even with manual numbering checked.
    t.core->captureControls().setSaveChecked(false);
    // With saving off the picture goes to the scratch file and the start number stays at 5.
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    QCOMPARE(t.core->captureControls().spinFileNum(), 5);
    QVERIFY(t.op.asked.isEmpty());
}

void CaptureTest::stopAfterSecondOfFive_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("written");
    // Both rows stop in the second of five pictures. The picture being fetched is still completed,
    // so three files are written. In manual mode the start stays at 10 after a stopped series.
    QTest::newRow("manual") << true << QStringList{"D10.bmp", "D11.bmp", "D12.bmp"};
    QTest::newRow("automatic") << false << QStringList{"D0.bmp", "D1.bmp", "D2.bmp"};
}

void CaptureTest::stopAfterSecondOfFive()
{
    QFETCH(bool, manual);
    QFETCH(QStringList, written);
    SimCore t(QStringLiteral("127.0.0.65"));
    QVERIFY(t.connectAndIdentify());
    // 20000-byte chunks 2 ms apart keep each bitmap in transit long enough for the stop to arrive
    // mid-series.
    setChunks(t, 20000, 2);
    const QString folder =
        configure(t, {.continuous = true, .save = true, .manual = manual, .pages = 5, .start = 10});
    QSignalSpy shown(&t.core->capture(), &CaptureSeries::pictureCompleted);
    auto& series = t.core->capture();
    // The operator presses "ストップ" as soon as the second picture shows.
    connect(&series, &CaptureSeries::pictureCompleted, this, [&] {
        // The stop is queued instead of called here, so it runs after the series has finished
        // handling its own completion signal.
        if (shown.count() == 2)
            QMetaObject::invokeMethod(
                &series, [&] { series.StopClick(); }, Qt::QueuedConnection);
    });
    series.CDSPClick();
    QVERIFY(seriesIdle(t));
    // Three pictures, not two: the picture requested when the second finished was still completed.
    QCOMPARE(shown.count(), 3);
    QCOMPARE(capturedFiles(folder), written);
    for (const QString& name : written)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), t.sim->screenBitmap());
    QCOMPARE(t.core->captureControls().spinFileNum(), 10);
}

void CaptureTest::highestStartNumber()
{
    SimCore t(QStringLiteral("127.0.0.66"));
    QVERIFY(t.connectAndIdentify());
    // The highest start number with 20 pages reaches exactly D9999999. The start stays at 9999980
    // afterwards.
    const QString folder = configure(
        t, {.continuous = true, .save = true, .manual = true, .pages = 20, .start = 9999980});
    t.core->capture().CDSPClick();
    // Twenty full bitmaps need a longer wait than the default. Idle alone is enough here because
    // the handler is not checked.
    QVERIFY(waitFor([&] { return t.core->capture().idle(); }, 20000));
    QStringList expected;
    for (int n = 9999980; n <= 9999999; ++n)
        expected << QStringLiteral("D%1.bmp").arg(n);
    // Sorted because capturedFiles sorts by name, and all these names have the same length.
    expected.sort();
    QCOMPARE(capturedFiles(folder), expected);
    QCOMPARE(readFile(folder + QStringLiteral("/D9999999.bmp")), t.sim->screenBitmap());
    QCOMPARE(t.core->captureControls().spinFileNum(), 9999980);
}

void CaptureTest::bitmapFromSimulator_data()
{
    QTest::addColumn<int>("junk");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("surplus");
    QTest::newRow("signature at offset 10") << 10 << 0 << QByteArray();
    // Ten junk bytes and 11-byte chunks put the junk plus 'B' in the first chunk and 'M' at the
    // start of the second, so the signature search must carry across receives.
    QTest::newRow("signature across a chunk boundary") << 10 << 11 << QByteArray();
    QTest::newRow("many small chunks") << 5 << 997 << QByteArray();
    // The override sends junk, the screen bitmap and trailing bytes as one reply. The series must
    // cut the picture at the bitmap size and drop the rest.
    QTest::newRow("surplus after the bitmap") << 3 << 0 << QByteArray("SURPLUS BYTES");
    QTest::newRow("surplus in chunks") << 0 << 4000 << QByteArray(5000, 's');
}

void CaptureTest::bitmapFromSimulator()
{
    QFETCH(int, junk);
    QFETCH(int, chunk);
    QFETCH(QByteArray, surplus);
    SimCore t(QStringLiteral("127.0.0.67"));
    QVERIFY(t.connectAndIdentify());
    setChunks(t, chunk, 0, junk);
    if (!surplus.isEmpty())
        t.sim->setReplyOverride(":CDSP?", QByteArray(junk, 'j') + t.sim->screenBitmap() + surplus);
    // Two pictures: surplus bytes of the first must not become the second.
    const QString folder = configure(t, {.continuous = true, .save = true, .pages = 2});
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle(); }, 20000));
    QCOMPARE(capturedFiles(folder), (QStringList{"D0.bmp", "D1.bmp"}));
    QCOMPARE(readFile(folder + QStringLiteral("/D0.bmp")), t.sim->screenBitmap());
    QCOMPARE(readFile(folder + QStringLiteral("/D1.bmp")), t.sim->screenBitmap());
    // The last status counts both pictures.
    QCOMPARE(t.session().status(), QStringLiteral("Display表示 2"));
}

void CaptureTest::bitmapInPieces_data()
{
    const QByteArray bmp = syntheticBitmap();
    QTest::addColumn<QList<QByteArray>>("pieces");
    // Pieces go through a raw peer, so each element is one receive. Ten digits put the signature
    // at offset 10.
    QTest::newRow("signature at offset 10") << QList<QByteArray>{"0123456789" + bmp};
    // The first receive ends right after a lone 'B' that belongs to the signature.
    QTest::newRow("cut after B") << QList<QByteArray>{"junkjunkjB", bmp.mid(1)};
    QTest::newRow("cut after BM") << QList<QByteArray>{"BM", bmp.mid(2)};
    QTest::newRow("receive without signature")
        << QList<QByteArray>{"no start here", "nor here", bmp};
    // A stray "BM" whose next byte differs from the header's third byte is not a start; the real
    // bitmap follows after that byte.
    QTest::newRow("BM not followed by 6") << QList<QByteArray>{"xxBM", "7" + bmp};
    QTest::newRow("surplus in the last receive") << QList<QByteArray>{bmp + "surplus"};
    // Two receives: the first 4000 bytes, then the rest with trailing bytes that must be dropped.
    QTest::newRow("two receives, surplus behind")
        << QList<QByteArray>{bmp.left(4000), bmp.mid(4000) + "after"};
}

void CaptureTest::bitmapInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    PeerCore p(QStringLiteral("127.0.0.74"));
    QVERIFY(p.peer.listening());
    QVERIFY(p.connect());
    QSignalSpy shown(&p.core.capture(), &CaptureSeries::pictureCompleted);
    p.core.capture().CDSPClick();
    // The request must have arrived before any reply bytes are written, or they would not be read
    // as its answer.
    QVERIFY(waitFor([&] { return p.peer.readAll() == ":CDSP?\n"; }));
    auto& s = p.core.session();
    // Each piece is received before the next is written.
    QSignalSpy received(&s.socket(), &QTcpSocket::readyRead);
    for (const QByteArray& piece : pieces) {
        const qint64 before = received.count();
        p.peer.write(piece);
        QVERIFY(
            waitFor([&] { return received.count() > before && s.socket().bytesAvailable() == 0; }));
    }
    QVERIFY(waitFor([&] { return shown.count() == 1; }));
    QVERIFY(p.core.capture().idle());
    QCOMPARE(s.replyHandler(), ReplyHandler::ignoreReply);
    // Without saving the bitmap lands in the session's scratch file. It must match byte for byte
    // whatever the pieces were.
    QCOMPARE(readFile(p.core.session().scratch.folder() + QStringLiteral("bmpfile.bmp")),
             syntheticBitmap());
}

void CaptureTest::pressWhileBitmapArrives()
{
    SimCore t(QStringLiteral("127.0.0.70"));
    QVERIFY(t.connectAndIdentify());
    // 4096-byte chunks 1 ms apart spread each bitmap over many receives so that the presses land
    // mid-transfer.
    setChunks(t, 4096, 1);
    const QString folder = configure(t, {.continuous = true, .save = true, .pages = 3});
    t.sim->clearLog();
    auto& series = t.core->capture();
    series.CDSPClick();
    series.CDSPClick(); // before any byte of the reply
    // The byte counter shows the first bitmap is well under way.
    QVERIFY(waitFor([&] { return t.session().blockReceived > 50000; }));
    series.CDSPClick(); // in the middle of the bitmap
    // Waits until the series has moved to a later picture and that picture's bytes have started,
    // so the press lands inside it.
    QVERIFY(waitFor([&] { return series.captureIndex() == 2 && t.session().blockReceived > 0; }));
    series.CDSPClick(); // in the last picture
    QVERIFY(seriesIdle(t));
    // Four presses but only three requests: presses during a series neither start a new one nor
    // stop the running one.
    QCOMPARE(requests(t), 3);
    QCOMPARE(capturedFiles(folder), (QStringList{"D0.bmp", "D1.bmp", "D2.bmp"}));
    for (const QString& name : capturedFiles(folder))
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), t.sim->screenBitmap());
    // Idle again: the next press starts a series.
    series.CDSPClick();
    QVERIFY(seriesIdle(t));
    // The new series of three finds D0 to D2 taken and writes three more files, six in all.
    QCOMPARE(capturedFiles(folder).size(), 6);
}

void CaptureTest::linkCutMidBitmap_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("status");
    // A series of three cut in its first picture has saved none of them.
    QTest::newRow("numbered file") << true << QStringLiteral("Display取得中断: 3枚中0枚保存");
    QTest::newRow("scratch file") << false << QStringLiteral("Display取得失敗");
}

void CaptureTest::linkCutMidBitmap()
{
    QFETCH(bool, save);
    QFETCH(QString, status);
    SimCore t(QStringLiteral("127.0.0.68"));
    QVERIFY(t.connectAndIdentify());
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = 4096;
    o.chunkGapMs = 1;
    // The count includes the identification reply, so the simulator closes 100000 bytes into the
    // bitmap.
    o.closeAfterReplyBytes = t.sim->identification().size() + 100000;
    t.sim->setOptions(o);
    const QString folder =
        configure(t, {.continuous = true, .save = save, .manual = true, .pages = 3, .start = 5});
    const QString file = save ? folder + QStringLiteral("/D5.bmp")
                              : t.folder() + QStringLiteral("scratch/bmpfile.bmp");
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle(); }));
    // The cut link is seen as disconnected. The partial file is removed and no transfer file is
    // left open.
    QVERIFY(!t.session().flags.connected);
    QCOMPARE(t.session().status(), status);
    QCOMPARE(t.core->captureControls().statusBarText(), QString());
    QVERIFY(!t.session().transferFile.isOpen());
    QVERIFY(!QFile::exists(file));
    QCOMPARE(t.session().replyHandler(), ReplyHandler::ignoreReply);

    // After reconnecting, a new series finds the start of its bitmap again.
    t.core->captureControls().setAutoChecked(false);
    o.closeAfterReplyBytes = -1;
    t.sim->setOptions(o);
    t.session().flags.stepReady = false;
    QVERIFY(t.connectAndIdentify());
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle(); }, 10000));
    // A new series after reconnecting finds the start of its bitmap again and writes the whole
    // file to the same name.
    QCOMPARE(readFile(file), t.sim->screenBitmap());
}

void CaptureTest::operatorDisconnectMidBitmap()
{
    SimCore t(QStringLiteral("127.0.0.69"));
    QVERIFY(t.connectAndIdentify());
    setChunks(t, 4096, 2);
    // One picture, saved manually as D5, with chunks slowed so the quit lands in the middle.
    const QString folder = configure(t, {.save = true, .manual = true, .start = 5});
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.session().blockReceived > 20000; }));
    // The operator's disconnect during the bitmap ends the series without leaving D5 behind.
    t.core->connection().QuitClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle(); }));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/D5.bmp")));
    QVERIFY(!t.session().transferFile.isOpen());
    QCOMPARE(t.session().replyHandler(), ReplyHandler::ignoreReply);
}

void CaptureTest::otherOperationsDuringASeries_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("run from the tool bar") << QStringLiteral("run");
    QTest::newRow("connect to the same address") << QStringLiteral("connect");
    QTest::newRow("another reply awaited") << QStringLiteral("handler");
}

// While a series runs, a run and a new identification are refused: their
// replies would be read from the picture's bytes. Should another operation
// still take the link, the series ends there and locks nothing.
void CaptureTest::otherOperationsDuringASeries()
{
    // "run" starts the script, "connect" clicks connect again and "handler" resynchronises the
    // session. All three happen mid-bitmap.
    QFETCH(QString, other);
    SimCore t(QStringLiteral("127.0.0.205"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.0.205");
    setChunks(t, 4096, 5);
    const QString folder = configure(t, {.continuous = true, .save = true, .pages = 2});
    const QString script = t.folder() + QStringLiteral("script.txt");
    // The script holds a command the run would send if the run were not refused.
    QVERIFY(writeFile(script, "SAVE -I NEWSET\r\n"));
    t.core->setAutoFileText(script);
    auto& s = t.session();
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return s.blockReceived > 20000; }));
    if (other == QLatin1String("run"))
        t.core->runner().AutoRunClick();
    else if (other == QLatin1String("connect"))
        t.core->connection().ConnectClick();
    else
        s.resynchronise();

    // Resynchronising takes the link from the series. The series ends at once, the page may
    // change, and neither numbered files nor a partial scratch file remain.
    if (other == QLatin1String("handler")) {
        QVERIFY(t.core->capture().idle());
        QVERIFY(t.core->mayChangePage());
        QVERIFY(waitFor([&] { return s.replyHandler() == ReplyHandler::ignoreReply; }));
        QVERIFY(capturedFiles(folder).isEmpty());
        QVERIFY(t.scratchPath(QStringLiteral("capture.part")).isEmpty());
        return;
    }
    // Only the run beeps; the repeated connect is refused without one.
    QCOMPARE(t.op.count(QStringLiteral("beep")), other == QLatin1String("run") ? 1 : 0);
    QVERIFY(!s.flags.stepsRunning);
    QVERIFY(seriesIdle(t));
    QCOMPARE(capturedFiles(folder), (QStringList{"D0.bmp", "D1.bmp"}));
    for (const QString& name : capturedFiles(folder))
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), t.sim->screenBitmap());
    // The log still holds the first identification. Only two picture requests follow: no second
    // identification and no script command was sent.
    QCOMPARE(t.sim->commands(), (QList<QByteArray>{"*IDN?", ":CDSP?", ":CDSP?"}));
    QVERIFY(!s.flags.oldFirmware);
}

void CaptureTest::notConnectedOnlyBeeps()
{
    SimCore t(QStringLiteral("127.0.0.71"));
    // Not connected: only a beep, and no dialog or message.
    const QString folder = configure(t, {.save = true});
    t.core->capture().CDSPClick();
    QCOMPARE(t.op.texts(QStringLiteral("beep")).size(), 1);
    QVERIFY(t.core->capture().idle());
    QCOMPARE(t.session().replyHandler(), ReplyHandler::ignoreReply);
    QVERIFY(capturedFiles(folder).isEmpty());
    QVERIFY(!t.session().transferFile.isOpen());
}

void CaptureTest::folderThatCannotBeWritten()
{
    SimCore t(QStringLiteral("127.0.0.75"));
    QVERIFY(t.connectAndIdentify());
    configure(t, {.save = true});
    // A folder that does not exist cannot take the file. The message comes before any request, and
    // the series is idle again at once.
    t.core->captureControls().setFolder(t.folder() + QStringLiteral("gone/away"));
    t.sim->clearLog();
    t.core->capture().CDSPClick();
    QCOMPARE(t.op.count(QStringLiteral("message")), 1);
    // The message has an empty caption, unlike the overwrite question's.
    QCOMPARE(t.op.asked.at(0).text, QStringLiteral("ファイルが開けません"));
    QCOMPARE(t.op.asked.at(0).caption, QString());
    QVERIFY(t.core->capture().idle());
    QCOMPARE(t.session().replyHandler(), ReplyHandler::ignoreReply);
    // The next capture into a folder that exists is the first request.
    t.core->captureControls().setFolder(t.folder());
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    // The log was cleared before the failed press, so one request and one command in all prove the
    // failed press sent nothing.
    QCOMPARE(requests(t), 1);
    QCOMPARE(t.sim->commands().size(), 1);
}

void CaptureTest::runStepTakesOnePicture()
{
    SimCore t(QStringLiteral("127.0.0.72"));
    QVERIFY(t.connectAndIdentify());
    const QString folder = configure(t, {.continuous = true, .save = true, .pages = 5});
    auto& f = t.session().flags;
    int steps = 0;
    // The step runner is replaced by a counter. Its clearing of stepReady plays the part of the
    // next step starting.
    t.session().setStepRunner([&] {
        ++steps;
        f.stepReady = false;
    });
    f.stepsRunning = true;
    f.stepReady = false;
    // A step takes one picture even though continuous is on with five pages, then hands back to
    // the step runner.
    t.core->capture().captureStep();
    QVERIFY(waitFor([&] { return steps == 1; }));
    QVERIFY(t.core->capture().idle());
    QCOMPARE(capturedFiles(folder), QStringList{"D0.bmp"});
    // The next step goes on with automatic numbering, giving D1 after D0.
    t.core->capture().captureStep();
    QVERIFY(waitFor([&] { return steps == 2; }));
    QCOMPARE(capturedFiles(folder), (QStringList{"D0.bmp", "D1.bmp"}));
    f.stepsRunning = false;
}

void CaptureTest::diskFullLeavesNoPicture()
{
    SimCore t(QStringLiteral("127.0.0.73"));
    QVERIFY(t.connectAndIdentify());
    const QString folder = configure(t, {.save = true, .manual = true, .start = 1});
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    // SIGXFSZ is ignored so that going over the size limit makes the write fail instead of ending
    // the test process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 100000-byte file size limit for this process, below the bitmap size the byte-count waits
    // in other tests go past.
    small.rlim_cur = 100000;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QSignalSpy shown(&t.core->capture(), &CaptureSeries::pictureCompleted);
    t.core->capture().CDSPClick();
    const bool ended = waitFor([&] { return t.core->capture().idle(); });
    // The limit and the signal are restored before any check. A failing QVERIFY returns at once
    // and would otherwise leave them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY(ended);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(t.session().status(), QStringLiteral("Display取得失敗"));
    // The failed write leaves no file and no completed picture, and the status shows the failure.
    QVERIFY(capturedFiles(folder).isEmpty());
    QCOMPARE(t.session().replyHandler(), ReplyHandler::ignoreReply);
}

// The same picture, PNG: every pixel, and the palette as the bitmap's.
void comparePictures(const QByteArray& png, const QByteArray& bitmap)
{
    // Starts with the PNG file signature; an encoder writing bitmap bytes under a .png name fails
    // here.
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage a = QImage::fromData(png, "PNG");
    const QImage b = QImage::fromData(bitmap, "BMP");
    QVERIFY(!a.isNull() && !b.isNull());
    QCOMPARE(a.size(), b.size());
    // Eight-bit indexed with the bitmap's color table: the palette is kept, not converted.
    QCOMPARE(a.format(), QImage::Format_Indexed8);
    QCOMPARE(a.colorTable(), b.colorTable());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
}

void CaptureTest::pngSeries_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<bool>("asked"); // whether overwriting was asked about
    // Automatic numbering searches only names with the chosen extension. D1.bmp and D2.bmp do not
    // block D1.png and D2.png.
    QTest::newRow("automatic, empty folder")
        << false << QStringList{} << QStringList{"D0.png", "D1.png"} << false;
    QTest::newRow("automatic looks for PNG names only")
        << false << QStringList{"D0.png", "D1.bmp", "D2.bmp"} << QStringList{"D1.png", "D2.png"}
        << false;
    QTest::newRow("manual, bitmaps of those numbers are no PNG")
        << true << QStringList{"D5.bmp", "D6.bmp"} << QStringList{"D5.png", "D6.png"} << false;
    // Only an existing file of the same extension prompts the overwrite question.
    QTest::newRow("manual over a PNG asks first")
        << true << QStringList{"D6.png"} << QStringList{"D5.png", "D6.png"} << true;
}

void CaptureTest::pngSeries()
{
    QFETCH(bool, manual);
    QFETCH(QStringList, present);
    QFETCH(QStringList, written);
    QFETCH(bool, asked);
    SimCore t(QStringLiteral("127.0.1.3"));
    QVERIFY(t.connectAndIdentify());
    // The PNG encoder must be installed for PNG saving; pngWithoutEncoderWritesNothing covers the
    // case where it is not.
    t.core->capture().setPngEncoder(&rz::capture::pngFromBitmap);
    const QString folder =
        configure(t, {.continuous = true, .save = true, .manual = manual, .pages = 2, .start = 5});
    CaptureControls& c = t.core->captureControls();
    c.setPictureFormat(CaptureControls::PictureFormat::Png);
    // The labels switch extension with the format.
    QCOMPARE(c.staticText5(), QStringLiteral("D5.png"));
    QCOMPARE(c.staticText7(), QStringLiteral("～D6.png"));
    for (const QString& name : present)
        QVERIFY(writeFile(folder + QLatin1Char('/') + name, "old"));
    // A Yes is always queued but is consumed only in the row that asks.
    t.op.yesNoAnswers.enqueue(true);
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    QCOMPARE(t.op.count(QStringLiteral("yesno")), asked ? 1 : 0);
    QCOMPARE(requests(t), written.size());
    const QByteArray bitmap = t.sim->screenBitmap();
    for (const QString& name : written) {
        comparePictures(readFile(folder + QLatin1Char('/') + name), bitmap);
        // QCOMPARE inside comparePictures returns only from that helper, so the failure is checked
        // here to stop.
        if (QTest::currentTestFailed()) return;
    }
    for (const QString& name : present)
        if (!written.contains(name))
            QCOMPARE(readFile(folder + QLatin1Char('/') + name), QByteArray("old"));
    QStringList all = present + written;
    all.removeDuplicates();
    all.sort();
    QStringList found = QDir(folder).entryList(QDir::Files, QDir::Name);
    found.sort();
    QCOMPARE(found, all);
    // No scratch file is left over from conversion.
    QCOMPARE(t.scratchFiles(), QStringList{});
    QCOMPARE(t.op.count(QStringLiteral("message")), 0);
}

void CaptureTest::pngWithoutEncoderWritesNothing()
{
    SimCore t(QStringLiteral("127.0.1.3"));
    QVERIFY(t.connectAndIdentify());
    const QString folder = configure(t, {.save = true});
    t.core->captureControls().setPictureFormat(CaptureControls::PictureFormat::Png);
    t.sim->clearLog();
    // PNG without an encoder is refused before any request, with the same message as an unwritable
    // folder.
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    QCOMPARE(t.op.texts(QStringLiteral("message")), QStringList{"ファイルが開けません"});
    QCOMPARE(requests(t), 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{});
}

void CaptureTest::pngCutMidPictureLeavesNoFile()
{
    SimCore t(QStringLiteral("127.0.1.3"));
    QVERIFY(t.connectAndIdentify());
    t.core->capture().setPngEncoder(&rz::capture::pngFromBitmap);
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = 4096;
    o.chunkGapMs = 1;
    // As in linkCutMidBitmap, the link closes 100000 bytes into the bitmap.
    o.closeAfterReplyBytes = t.sim->identification().size() + 100000;
    t.sim->setOptions(o);
    const QString folder = configure(t, {.save = true});
    t.core->captureControls().setPictureFormat(CaptureControls::PictureFormat::Png);
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle(); }));
    QVERIFY(!t.session().flags.connected);
    QCOMPARE(t.session().status(), QStringLiteral("Display取得失敗"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{});
    // A cut picture leaves neither a PNG nor a scratch bitmap.
    QCOMPARE(t.scratchFiles(), QStringList{});
}

QTEST_MAIN(CaptureTest)
#include "tst_capture.moc"
