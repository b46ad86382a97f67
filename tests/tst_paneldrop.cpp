// Files dropped on the front-panel window: a setup file, or a PNG picture
// that keeps a setup, is sent to the instrument only after a Yes; what the
// file holds is decided before anything is asked.
#include "capture/PictureText.h"
#include "panel/PanelExchange.h"
#include "panel/PanelFile.h"
#include "panel/SetupSource.h"
#include "panel/TPanelControl.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using rz::panel::PanelSettings;
using rz::panel::SetupSource;
using rz::panel::TPanelControl;

namespace
{

// Loopback address the fixture's SimCore is started on; the connected tests print it when the
// simulator fails to start, so a failed run names the address.
const QString kAddress = QStringLiteral("127.0.96.7");

// A panel as an instrument might keep it; `mode` and `tdivA` tell records apart.
QByteArray panel(int mode, int tdivA)
{
    // Any field not set below keeps its PanelSettings default, and encodePanel packs the lot into
    // a full record. The too-short row cuts it to 203 bytes and expects a mention of 204, so the
    // record is 204 bytes long.
    PanelSettings p;
    p.tag = "KX01";
    const int vdivs[4] = {2, 3, 3, 5};
    for (int c = 0; c < 4; ++c) {
        p.channels[c].vdiv = quint8(vdivs[c]);
        p.channels[c].dc = 1;
        p.channels[c].on = 1;
    }
    // Callers use (0, 8) for the panel the window opens on and (1, 10) for a dropped record, so
    // the two records always differ in these bytes.
    p.mode = quint8(mode);
    p.tdivA = quint8(tdivA);
    p.tdivB = 11;
    p.sweepMode = 1;
    p.aIntensity = 2048;
    return rz::panel::encodePanel(p);
}

// Encodes an 8×6 dark-blue image as PNG in memory, then adds the text chunks of a PictureText
// whose setup holds the given bytes. An empty setup makes a picture that keeps no setup, which the
// "without setup" rows need.
QByteArray picture(const QByteArray& setup)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The save goes through the QBuffer into `bytes`, so the PNG never touches the disk before
    // withTextChunks extends it.
    image.save(&buffer, "PNG");
    rz::capture::PictureText text;
    text.setup = setup;
    return rz::capture::withTextChunks(bytes, text.entries());
}

// Through the window's own drag-and-drop handling; whether it took the drag.
bool drop(QWidget& w, const QStringList& paths)
{
    // Each path becomes a local-file URL, so the window sees the same mime data as for files
    // dragged from a file manager.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starting unaccepted means only the window's drag-enter handler can accept it. A refused
    // enter returns before any drop is sent, which onlyOneSetupFileIsTaken relies on.
    enter.setAccepted(false);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    // The window asks once the drop has ended.
    QCoreApplication::processEvents();
    return true;
}

// The window open on a fetched panel, beside a simulator that may be
// connected.
struct Fixture {
    // t is declared before w and members are built in declaration order, so w can take t.core's
    // panel exchange and operator.
    SimCore t{kAddress};
    TPanelControl w{t.core->panelExchange(), t.core->session().op()};

    // The work file is written before show(), so the window shows panel(0, 8). Fails if the write
    // fails, the window stays hidden, or the operator was asked anything on the way.
    bool open()
    {
        if (!writeFile(t.core->panelExchange().panelWorkFile(), panel(0, 8))) return false;
        w.show();
        return w.isVisible() && t.op.asked.isEmpty();
    }
    // Writes into the simulator's temporary folder. On a failed write the path comes back empty,
    // and the later drop of that path fails instead.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = t.dir.filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }
    // Idle means both the exchange's own state and the simulator link, so a send that has ended in
    // one but not the other does not count.
    bool exchangeIdle()
    {
        return t.core->panelExchange().state() == rz::panel::PanelExchange::State::Idle &&
               t.waitIdle();
    }
};

} // namespace

class PanelDropTest : public QObject
{
    Q_OBJECT

private slots:
    void recordOfAFile_data();
    void recordOfAFile();
    void answeredNoSendsNothing();
    void answeredYesSendsTheRecord_data();
    void answeredYesSendsTheRecord();
    void fileWithoutRecordSendsNothing_data();
    void fileWithoutRecordSendsNothing();
    void withoutLinkBeeps();
    void onlyOneSetupFileIsTaken();
};

// A null `bytes` means no file is written at all; `text` is the question for a sendable file and
// the fault for the rest.
void PanelDropTest::recordOfAFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file at all
    QTest::addColumn<bool>("sendable");
    QTest::addColumn<QString>("text"); // the question, or why nothing is sent
    // recordOfAFile compares every sendable record against panel(1, 10), the same bytes as r.
    const QByteArray r = panel(1, 10);
    QTest::newRow("setup file") << "S0000001.set" << r << true
                                << "このファイルの設定を測定器に送りますか？\nS0000001.set";
    QTest::newRow("picture") << "D0.PNG" << picture(r) << true
                             << "この画像の設定を測定器に送りますか？\nD0.PNG";
    QTest::newRow("setup file too short")
        << "S.set" << r.left(203) << false
        << "S.set は 203 バイトで、設定ファイルの 204 バイトではありません";
    // One byte over the 204-byte record: r plus 'x' is 205 bytes.
    QTest::newRow("setup file too long")
        << "S.set" << r + 'x' << false << "S.set は 204 バイトより長く、設定ファイルではありません";
    QTest::newRow("picture without setup")
        << "D1.png" << picture({}) << false << "D1.png には設定が保存されていません";
    QTest::newRow("no file") << "gone.set" << QByteArray() << false << "ファイルが開けません";
}

// SetupSource::read decides what a file holds with no window or instrument. The record is empty
// exactly when the file cannot be sent; a sendable file has no fault and asks its question, any
// other gives its fault as the text.
void PanelDropTest::recordOfAFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sendable);
    QFETCH(QString, text);
    // The temporary folder and the file in it go away when dir leaves scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!bytes.isNull()) QVERIFY(writeFile(path, bytes));
    const SetupSource s = SetupSource::read(path);
    QCOMPARE(s.name, name);
    QCOMPARE(s.record().isEmpty(), !sendable);
    if (sendable) {
        QCOMPARE(s.record(), panel(1, 10));
        QCOMPARE(s.sendFault(), QString());
        QCOMPARE(s.sendQuestion(), text);
    } else {
        QCOMPARE(s.sendFault(), text);
    }
}

// No Yes is queued for the operator. The question must be asked exactly once, with No as its
// default, and no byte may reach the simulator.
void PanelDropTest::answeredNoSendsNothing()
{
    Fixture f;
    QVERIFY2(f.t.started(), qPrintable(kAddress));
    QVERIFY(f.t.connectAndIdentify());
    QVERIFY(f.open());
    const QByteArray before = f.t.sim->panelRecord();
    const QString shot = f.file(QStringLiteral("shot.png"), picture(panel(1, 10)));
    // Clearing the log here makes received() cover only what the drop causes.
    f.t.sim->clearLog();
    QVERIFY(drop(f.w, {shot}));
    QCOMPARE(f.t.op.count(QStringLiteral("yesno")), 1);
    const auto& asked = f.t.op.asked.last();
    QCOMPARE(asked.text, QStringLiteral("この画像の設定を測定器に送りますか？\nshot.png"));
    QCOMPARE(asked.caption, QStringLiteral("PanelControl"));
    QVERIFY(asked.noByDefault);
    // Nothing signals that a send did not happen, so the test waits a fixed time before looking.
    QTest::qWait(300);
    // The simulator's log is the witness: not a byte went out.
    QCOMPARE(f.t.sim->received(), QByteArray());
    QCOMPARE(f.t.sim->panelRecord(), before);
    // The window still shows the panel it was opened on.
    QCOMPARE(rz::panel::encodePanel(f.w.settings()), panel(0, 8));
}

void PanelDropTest::answeredYesSendsTheRecord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPicture");
    QTest::newRow("picture") << "shot.png" << true;
    QTest::newRow("setup file") << "S0000009.set" << false;
}

// A Yes is queued, and the dropped record must reach the simulator, be stored under PANELSET and
// be shown by the window. The question is asked once, with no message and no beep.
void PanelDropTest::answeredYesSendsTheRecord()
{
    QFETCH(QString, name);
    QFETCH(bool, isPicture);
    Fixture f;
    QVERIFY2(f.t.started(), qPrintable(kAddress));
    QVERIFY(f.t.connectAndIdentify());
    QVERIFY(f.open());
    const QByteArray r = panel(1, 10);
    // The record must differ at first, or the wait below would prove nothing about the send.
    QVERIFY(f.t.sim->panelRecord() != r);
    const QString path = f.file(name, isPicture ? picture(r) : r);
    // The Yes must be queued before drop(), because the question comes up during drop()'s
    // processEvents.
    f.t.op.yesNoAnswers.enqueue(true);
    QVERIFY(drop(f.w, {path}));
    QVERIFY(waitFor([&] { return f.t.sim->panelRecord() == r; }));
    QVERIFY(waitFor([&] { return f.exchangeIdle(); }));
    QCOMPARE(f.t.sim->file(kxsim::Store::Internal, "PANELSET"), r);
    // The window shows what it sent.
    QCOMPARE(rz::panel::encodePanel(f.w.settings()), r);
    // Mode 1 reads as NORMAL, as in the readout tests.
    QCOMPARE(f.w.Mode->currentText(), QStringLiteral("NORMAL"));
    QCOMPARE(f.t.op.count(QStringLiteral("yesno")), 1);
    QCOMPARE(f.t.op.count(QStringLiteral("message")), 0);
    QCOMPARE(f.t.op.count(QStringLiteral("beep")), 0);
}

// A picture whose setup is too short and a setup file of the same length get different wording.
void PanelDropTest::fileWithoutRecordSendsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("picture without setup")
        << "shot.png" << picture({}) << "shot.png には設定が保存されていません";
    QTest::newRow("picture keeping 100 bytes")
        << "shot.png" << picture(panel(1, 10).left(100))
        << "shot.png の設定は 100 バイトで、設定ファイルの 204 バイトではありません";
    QTest::newRow("setup file of 100 bytes")
        << "S.set" << panel(1, 10).left(100)
        << "S.set は 100 バイトで、設定ファイルの 204 バイトではありません";
}

// Files that cannot be sent get a message with the PanelControl caption, and never a question.
void PanelDropTest::fileWithoutRecordSendsNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY2(f.t.started(), qPrintable(kAddress));
    QVERIFY(f.t.connectAndIdentify());
    QVERIFY(f.open());
    const QString path = f.file(name, bytes);
    f.t.sim->clearLog();
    // Even a Yes waiting would not be asked for.
    f.t.op.yesNoAnswers.enqueue(true);
    QVERIFY(drop(f.w, {path}));
    QCOMPARE(f.t.op.count(QStringLiteral("yesno")), 0);
    QCOMPARE(f.t.op.texts(QStringLiteral("message")), QStringList{message});
    QCOMPARE(f.t.op.asked.last().caption, QStringLiteral("PanelControl"));
    QTest::qWait(300);
    QCOMPARE(f.t.sim->received(), QByteArray());
}

// The simulator runs, but no connection is made. A dropped picture with a setup gives one beep and
// no connection, the window keeps its panel, and no send file is written.
void PanelDropTest::withoutLinkBeeps()
{
    Fixture f;
    QVERIFY2(f.t.started(), qPrintable(kAddress));
    QVERIFY(f.open());
    const QString path = f.file(QStringLiteral("shot.png"), picture(panel(1, 10)));
    f.t.op.yesNoAnswers.enqueue(true);
    QVERIFY(drop(f.w, {path}));
    QCOMPARE(f.t.op.count(QStringLiteral("beep")), 1);
    QCOMPARE(f.t.sim->connectionCount(), 0);
    QCOMPARE(rz::panel::encodePanel(f.w.settings()), panel(0, 8));
    QVERIFY(!QFile::exists(f.t.core->panelExchange().panelSendFile()));
}

// No simulator is started, since nothing may get past drag-enter. A lone .bmp and a .set dropped
// together with a .png are both refused, and the operator is never asked.
void PanelDropTest::onlyOneSetupFileIsTaken()
{
    Fixture f;
    QVERIFY(f.open());
    const QString set = f.file(QStringLiteral("a.set"), panel(1, 10));
    const QString png = f.file(QStringLiteral("b.png"), picture(panel(1, 10)));
    // Two bytes are enough: the extension is what is refused here.
    const QString bmp = f.file(QStringLiteral("c.bmp"), QByteArray("BM"));
    QVERIFY(!drop(f.w, {bmp}));
    QVERIFY(!drop(f.w, {set, png}));
    QCOMPARE(f.t.op.asked.size(), 0);
}

QTEST_MAIN(PanelDropTest)
#include "tst_paneldrop.moc"
