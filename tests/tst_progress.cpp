// The progress bar's core state against the simulator: a sort counts files
// fetched and written back, an upload queue its files, a capture series its
// pictures and a single picture its bytes; every kind ends hidden, also
// when the work is cut off. Then the main window's bar following it.
#include "app/TForm1.h"
#include "capture/PngFromBitmap.h"
#include "link/Progress.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QProgressBar>
#include <QTest>

using kxsim::Store;
using rz::capture::CaptureSeries;
using rz::link::Progress;
using rz::setupfiles::StoreListing;

namespace
{

// Every test here starts its simulator on this one address.
const QString address = QStringLiteral("127.0.1.2");

// Every state the bar is asked to show, "value/maximum" or "hidden", each
// change once.
struct Recorder {
    QStringList states;
    QMetaObject::Connection c;
    // Adds a state only when its text differs from the last one kept, so the expected lists hold
    // no repeats.
    explicit Recorder(Progress& p)
    {
        // The lambda captures this and p by reference, so the connection must not outlive either;
        // the destructor disconnects it.
        c = QObject::connect(&p, &Progress::changed, [this, &p] {
            const QString s = p.visible() ? QStringLiteral("%1/%2").arg(p.value()).arg(p.maximum())
                                          : QStringLiteral("hidden");
            if (states.isEmpty() || states.last() != s) states << s;
        });
    }
    ~Recorder() { QObject::disconnect(c); }
};

// From/maximum through to/maximum inclusive: counting(0, 6, 6) gives 0/6 up to 6/6, seven entries.
QStringList counting(int from, int to, int maximum)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1/%2").arg(i).arg(maximum);
    return out;
}

bool sortEnded(SimCore& t)
{
    // Waits up to 20000 ms for the sorter to stop, then for the session to go idle; false if
    // either does not happen.
    return waitFor([&] { return !t.core->sorter().running(); }, 20000) && t.waitIdle();
}

} // namespace

class ProgressTest : public QObject
{
    Q_OBJECT
private slots:
    void sortCountsFetchesAndWriteBacks();
    void sortCutOffEndsHidden();
    void uploadQueueCountsFiles();
    void seriesCountsPictures_data();
    void seriesCountsPictures();
    void singlePictureCountsBytes();
    void pictureCutOffEndsHidden();
    void windowBarFollows();
};

void ProgressTest::sortCountsFetchesAndWriteBacks()
{
    SimCore t(address);
    t.sim->clearStore(Store::Internal);
    // Three setups stored out of order (3, 1, 2), so the sort has files to fetch and write back.
    for (char i : {3, 1, 2})
        t.sim->putFile(Store::Internal, "S000000" + QByteArray::number(i), setupBytes(i));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    Recorder r(t.session().progress);
    t.core->sorter().SortButClick();
    QVERIFY(sortEnded(t));
    QCOMPARE(t.session().status(), QStringLiteral("Sort 完了"));
    // Three files, each fetched and written back, give a maximum of 6, counted from 0/6 to 6/6
    // before hidden.
    QCOMPARE(r.states, counting(0, 6, 6) << QStringLiteral("hidden"));
    // Hidden is not enough: the progress must also stop counting as running.
    QVERIFY(!t.session().progress.running());
}

void ProgressTest::sortCutOffEndsHidden()
{
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const int files = static_cast<int>(t.core->listing().entries().size());
    QVERIFY(files >= 2);
    // The link goes with the second fetch.
    t.sim->dropConnectionOn(";GET?", 2);
    Recorder r(t.session().progress);
    t.core->sorter().SortButClick();
    QVERIFY(sortEnded(t));
    QVERIFY(t.session().status().startsWith(QStringLiteral("Sort中断")));
    // The maximum is twice the file count. One fetch completes before the link drops, so with 5
    // files the states are 0/10, 1/10, hidden.
    QCOMPARE(r.states, counting(0, 1, 2 * files) << QStringLiteral("hidden"));
}

void ProgressTest::uploadQueueCountsFiles()
{
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    QStringList paths;
    for (char i = 1; i <= 3; ++i) {
        paths << t.folder() + QStringLiteral("S000002%1.set").arg(int(i));
        QVERIFY(writeFile(paths.last(), setupBytes(i)));
    }
    Recorder r(t.session().progress);
    // Two files start a queue of 2. The third, dropped while it runs, raises the maximum to 3 with
    // the value still 0, giving 0/2 then 0/3.
    t.core->dropFiles(paths.mid(0, 2));
    // A paste while the queue runs joins it.
    t.core->dropFiles(paths.mid(2));
    // Waits for the last file's contents to reach the simulator, then for the progress to stop
    // running.
    QVERIFY(waitFor([&] { return t.sim->file(Store::Internal, "S0000023") == setupBytes(3); }));
    QVERIFY(waitFor([&] { return !t.session().progress.running(); }));
    QVERIFY(t.waitIdle());
    QCOMPARE(r.states, (QStringList{"0/2", "0/3", "1/3", "2/3", "3/3", QStringLiteral("hidden")}));
}

void ProgressTest::seriesCountsPictures_data()
{
    QTest::addColumn<bool>("png");
    QTest::newRow("bitmaps") << false;
    QTest::newRow("PNG") << true;
}

void ProgressTest::seriesCountsPictures()
{
    QFETCH(bool, png);
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    // The encoder is set in both rows; only the PNG row switches the page's format.
    t.core->capture().setPngEncoder(&rz::capture::pngFromBitmap);
    auto& c = t.core->captureControls();
    const QString folder = t.folder() + QStringLiteral("shots");
    QVERIFY(QDir().mkpath(folder));
    c.setFolder(folder);
    c.setSaveChecked(true);
    c.setAutoChecked(true);
    c.setPageNum(3);
    if (png) c.setPictureFormat(rz::capture::CaptureControls::PictureFormat::Png);
    Recorder r(t.session().progress);
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle() && t.waitIdle(); }, 15000));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    // Three pictures count 0/3 up to 3/3, then hidden.
    QCOMPARE(r.states, counting(0, 3, 3) << QStringLiteral("hidden"));
}

void ProgressTest::singlePictureCountsBytes()
{
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    kxsim::SimOptions o = t.sim->options();
    // 100000-byte chunks 5 ms apart make the bitmap arrive in several pieces, so the bar has
    // intermediate byte counts to show.
    o.chunkSize = 100000;
    o.chunkGapMs = 5;
    t.sim->setOptions(o);
    // Shown from the first byte here; the window waits half a second.
    t.core->capture().setBitmapProgressDelayMs(0);
    Recorder r(t.session().progress);
    t.core->capture().CDSPClick();
    QVERIFY(waitFor([&] { return t.core->capture().idle() && t.waitIdle(); }, 15000));
    QCOMPARE(t.session().status(), QStringLiteral("Display表示 1"));
    const int size = CaptureSeries::bitmapSize;
    // At least a start, a full count and hidden: the first state is 0 of bitmapSize, and the one
    // before hidden is full.
    QVERIFY2(r.states.size() >= 3, qPrintable(r.states.join(' ')));
    QCOMPARE(r.states.first(), QStringLiteral("0/%1").arg(size));
    QCOMPARE(r.states.at(r.states.size() - 2), QStringLiteral("%1/%1").arg(size));
    QCOMPARE(r.states.last(), QStringLiteral("hidden"));
    // The bytes only ever grow.
    int before = -1;
    for (const QString& s : r.states.mid(0, r.states.size() - 1)) {
        const int value = s.section(QLatin1Char('/'), 0, 0).toInt();
        QVERIFY2(value > before, qPrintable(r.states.join(' ')));
        before = value;
    }
}

void ProgressTest::pictureCutOffEndsHidden()
{
    SimCore t(address);
    QVERIFY(t.connectAndIdentify());
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = 4096;
    o.chunkGapMs = 1;
    // The simulator closes the link once 100000 bytes beyond the identification reply have gone
    // out, cutting the picture reply short.
    o.closeAfterReplyBytes = t.sim->identification().size() + 100000;
    t.sim->setOptions(o);
    t.core->capture().setBitmapProgressDelayMs(0);
    Recorder r(t.session().progress);
    t.core->capture().CDSPClick();
    // Waits for the capture to go idle and the link to go down; the failed picture must still end
    // hidden and not running.
    QVERIFY(waitFor([&] { return t.core->capture().idle() && !t.session().flags.connected; }));
    QCOMPARE(t.session().status(), QStringLiteral("Display取得失敗"));
    QVERIFY(r.states.size() >= 2);
    QCOMPARE(r.states.last(), QStringLiteral("hidden"));
    QVERIFY(!t.session().progress.running());
}

void ProgressTest::windowBarFollows()
{
    ScriptedOperator op;
    QTemporaryDir dir;
    rz::app::TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    rz::app::TForm1 w(options);
    w.show();
    QProgressBar* bar = w.ProgressBar1;
    QVERIFY(bar->isHidden());
    Progress& p = w.core().session().progress;
    QObject owner;
    // Progress is started by an owner object; a maximum of 4 shows the bar at 0 of 4.
    p.start(&owner, 4);
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->maximum(), 4);
    QCOMPARE(bar->value(), 0);
    p.setValue(&owner, 3);
    QCOMPARE(bar->value(), 3);
    // Another operation's late end leaves the bar alone.
    QObject other;
    p.end(&other);
    QVERIFY(!bar->isHidden());
    p.end(&owner);
    QVERIFY(bar->isHidden());
    // Quick work shows nothing: not yet due.
    p.start(&owner, 10, 60 * 60 * 1000);
    p.setValue(&owner, 5);
    QVERIFY(bar->isHidden());
    p.end(&owner);
    QVERIFY(bar->isHidden());
}

QTEST_MAIN(ProgressTest)
#include "tst_progress.moc"
