// Numbered pictures in a folder others write to as well: two series saving
// into one folder at once (two windows' cores, kxctl beside the window, two
// kxctl runs, each on an instrument of its own) keep every picture, and a
// series cut short says which of its pictures it saved.
#include "capture/PngFromBitmap.h"
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using kxsim::Store;
using rz::capture::CaptureControls;
using rz::capture::CaptureSeries;
using rz::link::ReplyHandler;

namespace
{

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The window's capture page, set to save a series under automatic numbers.
void saveSeries(SimCore& t, const QString& folder, int pages, bool png)
{
    CaptureControls& c = t.core->captureControls();
    c.setFolder(folder);
    c.setSaveChecked(true);
    c.setAutoChecked(pages > 1);
    c.setManualNumbering(false);
    c.setPageNum(pages);
    c.setPictureFormat(png ? CaptureControls::PictureFormat::Png
                           : CaptureControls::PictureFormat::Bmp);
    t.core->capture().setPngEncoder(&rz::capture::pngFromBitmap);
}

bool seriesIdle(SimCore& t, int timeoutMs = 15000)
{
    return waitFor(
        [&] {
            return t.core->capture().idle() &&
                   t.session().replyHandler() == ReplyHandler::ignoreReply;
        },
        timeoutMs);
}

// Whether the file holds this instrument's screen: the bitmap itself, or
// a PNG of the same pixels.
bool holdsScreen(const QString& path, const QByteArray& bitmap)
{
    if (!path.endsWith(QLatin1String(".png"))) return readFile(path) == bitmap;
    const QImage png(path, "PNG");
    QImage expected;
    expected.loadFromData(bitmap, "BMP");
    return !png.isNull() && png.convertToFormat(QImage::Format_RGB32) ==
                                expected.convertToFormat(QImage::Format_RGB32);
}

// kxctl capturing into a folder from the instrument at `address`.
std::unique_ptr<QProcess> startKxctl(const QString& address, const QString& folder, int count,
                                     bool png)
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(privateKxctl());
    QStringList args{QStringLiteral("--address"),
                     address,
                     QStringLiteral("capture"),
                     QStringLiteral("-n"),
                     QString::number(count),
                     QStringLiteral("-o"),
                     folder};
    if (png) args << QStringLiteral("--format") << QStringLiteral("png");
    p->setArguments(args);
    p->start();
    return p;
}

QStringList outputLines(QProcess& p)
{
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class CaptureFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void seriesCutShort_data();
    void seriesCutShort();
    void twoCapturesIntoOneFolder_data();
    void twoCapturesIntoOneFolder();
    void agreedOverwriteStillReplaces();
};

void CaptureFolderTest::seriesCutShort_data()
{
    QTest::addColumn<int>("cutInPicture");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("saved");
    QTest::newRow("cut in the first") << 1 << QStringList() << QStringList();
    QTest::newRow("cut in the third") << 3 << QStringList() << QStringList{"D0.bmp", "D1.bmp"};
    // Automatic numbers after files already there: D3 to D7 were planned.
    QTest::newRow("cut in the last, numbers after others")
        << 5 << QStringList{"D0.bmp", "D2.bmp"}
        << QStringList{"D3.bmp", "D4.bmp", "D5.bmp", "D6.bmp"};
}

// A series of five that loses its link in picture N names the pictures it
// saved, and the status bar stops naming the picture that never came.
void CaptureFolderTest::seriesCutShort()
{
    QFETCH(int, cutInPicture);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, saved);
    SimCore t(QStringLiteral("127.0.81.1"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.81.1");
    const QString folder = t.folder() + QStringLiteral("shots");
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : existing)
        QVERIFY(writeFile(folder + QLatin1Char('/') + name, "theirs"));
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = 4096;
    o.chunkGapMs = 0;
    o.closeAfterReplyBytes = t.sim->identification().size() +
                             qint64(cutInPicture - 1) * CaptureSeries::bitmapSize +
                             CaptureSeries::bitmapSize / 2;
    t.sim->setOptions(o);
    saveSeries(t, folder, 5, false);
    QSignalSpy shown(&t.core->capture(), &CaptureSeries::pictureCompleted);
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    QVERIFY(!t.session().flags.connected);

    const QString kept = saved.isEmpty()
                             ? QString()
                             : QStringLiteral(" ") + QDir::toNativeSeparators(folder) +
                                   QStringLiteral(": ") + saved.join(QStringLiteral(", "));
    QCOMPARE(t.session().status(),
             QStringLiteral("Display取得中断: 5枚中%1枚保存").arg(saved.size()) + kept);
    QCOMPARE(t.core->captureControls().statusBarText(), QString());
    QCOMPARE(shown.count(), saved.size());
    QStringList all = existing + saved;
    all.sort();
    QCOMPARE(filesIn(folder), all);
    for (const QString& name : saved)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), t.sim->screenBitmap());
    for (const QString& name : existing)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), QByteArray("theirs"));
}

void CaptureFolderTest::twoCapturesIntoOneFolder_data()
{
    QTest::addColumn<bool>("firstIsKxctl");
    QTest::addColumn<bool>("secondIsKxctl");
    QTest::addColumn<bool>("png");
    QTest::newRow("two windows") << false << false << false;
    QTest::newRow("two windows, PNG") << false << false << true;
    QTest::newRow("kxctl beside the window") << false << true << false;
    QTest::newRow("kxctl beside the window, PNG") << false << true << true;
    QTest::newRow("two kxctl runs") << true << true << false;
}

// Two series of three into one folder, each from an instrument of its own
// showing a screen of its own: six pictures, each under the name its
// program reported, none replacing another.
void CaptureFolderTest::twoCapturesIntoOneFolder()
{
    QFETCH(bool, firstIsKxctl);
    QFETCH(bool, secondIsKxctl);
    QFETCH(bool, png);
    constexpr int count = 3;
    SimCore a(QStringLiteral("127.0.81.2"));
    SimCore b(QStringLiteral("127.0.81.3"));
    QVERIFY2(a.started(), "no simulator at 127.0.81.2");
    QVERIFY2(b.started(), "no simulator at 127.0.81.3");
    b.sim->setPanelRecord(b.sim->file(Store::Internal, "S0000002"));
    QVERIFY(a.sim->screenBitmap() != b.sim->screenBitmap());
    for (SimCore* t : {&a, &b}) {
        // Slow enough that both series have chosen their numbers before
        // either has a picture whole.
        kxsim::SimOptions o = t->sim->options();
        o.chunkSize = 4096;
        o.chunkGapMs = 2;
        t->sim->setOptions(o);
    }
    QTemporaryDir dir;
    const QString folder = dir.path();

    QStringList fromA, fromB;
    QSignalSpy shownA(&a.core->capture(), &CaptureSeries::pictureCompleted);
    QSignalSpy shownB(&b.core->capture(), &CaptureSeries::pictureCompleted);
    std::unique_ptr<QProcess> runA, runB;
    if (!firstIsKxctl) {
        QVERIFY(a.connectAndIdentify());
        saveSeries(a, folder, count, png);
    }
    if (!secondIsKxctl) {
        QVERIFY(b.connectAndIdentify());
        saveSeries(b, folder, count, png);
    }
    if (firstIsKxctl)
        runA = startKxctl(QStringLiteral("127.0.81.2"), folder, count, png);
    else
        a.core->capture().CDSPClick();
    if (secondIsKxctl) {
        runB = startKxctl(QStringLiteral("127.0.81.3"), folder, count, png);
        // Beside the window, the window's series waits meanwhile: it has
        // chosen the same numbers and finds them taken.
        if (!firstIsKxctl) QVERIFY(runB->waitForFinished(30000));
    } else {
        b.core->capture().CDSPClick();
    }
    if (runA) {
        QVERIFY(runA->waitForFinished(30000));
        QCOMPARE(runA->exitCode(), 0);
        fromA = outputLines(*runA);
    } else {
        QVERIFY(seriesIdle(a));
        for (const QList<QVariant>& args : std::as_const(shownA))
            fromA << args.at(0).toString();
    }
    if (runB) {
        QVERIFY(runB->state() == QProcess::NotRunning || runB->waitForFinished(30000));
        QVERIFY2(runB->exitCode() == 0, runB->readAllStandardError().constData());
        fromB = outputLines(*runB);
    } else {
        QVERIFY(seriesIdle(b));
        for (const QList<QVariant>& args : std::as_const(shownB))
            fromB << args.at(0).toString();
    }

    QCOMPARE(fromA.size(), count);
    QCOMPARE(fromB.size(), count);
    QCOMPARE(filesIn(folder).size(), 2 * count);
    for (const QString& path : std::as_const(fromA))
        QVERIFY2(holdsScreen(path, a.sim->screenBitmap()), qPrintable(path));
    for (const QString& path : std::as_const(fromB))
        QVERIFY2(holdsScreen(path, b.sim->screenBitmap()), qPrintable(path));
}

// Manual numbers the operator agreed to replace are replaced whole; a
// number in the series that was free at the question keeps a file that
// another program saved there meanwhile.
void CaptureFolderTest::agreedOverwriteStillReplaces()
{
    SimCore t(QStringLiteral("127.0.81.4"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.81.4");
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = 4096;
    o.chunkGapMs = 1;
    t.sim->setOptions(o);
    const QString folder = t.folder() + QStringLiteral("shots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/D6.bmp"), "old"));
    saveSeries(t, folder, 3, false);
    CaptureControls& c = t.core->captureControls();
    c.setManualNumbering(true);
    c.setSpinFileNum(5);
    t.op.yesNoAnswers.enqueue(true);
    // While the question is open, another program saves D7.
    t.op.onAsk = [&](const ScriptedOperator::Asked&) {
        writeFile(folder + QStringLiteral("/D7.bmp"), "theirs");
    };
    QSignalSpy shown(&t.core->capture(), &CaptureSeries::pictureCompleted);
    t.core->capture().CDSPClick();
    QVERIFY(seriesIdle(t));
    QCOMPARE(t.op.texts(QStringLiteral("yesno")), QStringList{"既存のファイルに上書きしますか。"});
    QCOMPARE(filesIn(folder), (QStringList{"D5.bmp", "D6.bmp", "D7.bmp", "D8.bmp"}));
    const QByteArray screen = t.sim->screenBitmap();
    QCOMPARE(readFile(folder + QStringLiteral("/D5.bmp")), screen);
    QCOMPARE(readFile(folder + QStringLiteral("/D6.bmp")), screen);
    QCOMPARE(readFile(folder + QStringLiteral("/D7.bmp")), QByteArray("theirs"));
    QCOMPARE(readFile(folder + QStringLiteral("/D8.bmp")), screen);
    QCOMPARE(shown.count(), 3);
    QCOMPARE(shown.at(2).at(0).toString(), folder + QStringLiteral("/D8.bmp"));
    QCOMPARE(c.statusBarText(), QStringLiteral("保存先 ") + folder + QStringLiteral("/D8.bmp"));
}

QTEST_MAIN(CaptureFolderTest)
#include "tst_capturefolder.moc"
