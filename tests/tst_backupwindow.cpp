// ファイル → バックアップ… and 復元… in the main window: the dialog's
// answers start the operation, the progress bar counts its files, and one
// summary says what was done or why not. A refusal beeps without a dialog;
// a declined question says nothing more and sends nothing.
#include "app/BackupBinding.h"
#include "app/TForm1.h"
#include "link/Progress.h"
#include "ScriptedOperator.h"
#include "SimCore.h"
#include "TestFiles.h"

#include "setupfiles/BackupManifest.h"
#include "setupfiles/TBackupDlg.h"

#include <SimHost.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <sys/stat.h>

using kxsim::Store;
using rz::app::TForm1;
using rz::setupfiles::TBackupDlg;

namespace
{

const QString kSource = QStringLiteral("127.0.97.2");
const QString kTarget = QStringLiteral("127.0.97.3");
const QString kCut = QStringLiteral("127.0.97.4");

std::unique_ptr<kxsim::SimHost> startSim(const QString& address, bool seed = true)
{
    kxsim::SimOptions options;
    options.address = QHostAddress(address);
    options.seed = seed;
    auto sim = std::make_unique<kxsim::SimHost>(options);
    if (!sim->start()) {
        qCritical("the simulator cannot listen on %s:5198", qPrintable(address));
        sim.reset();
    }
    return sim;
}

// The main window with a scripted operator, in a folder of its own.
struct Window {
    ScriptedOperator op;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> w;
    QStringList progress; // every state of the bar, "value/maximum" or "hidden"

    Window()
    {
        TForm1::Options options;
        options.programFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
        options.op = &op;
        w = std::make_unique<TForm1>(options);
        rz::link::Progress& p = w->core().session().progress;
        QObject::connect(&p, &rz::link::Progress::changed, [this, &p] {
            const QString s = p.visible() ? QStringLiteral("%1/%2").arg(p.value()).arg(p.maximum())
                                          : QStringLiteral("hidden");
            if (progress.isEmpty() || progress.last() != s) progress << s;
        });
    }

    bool connectTo(const QString& address)
    {
        w->core().connection().setAddress(address);
        w->ConnectBtn->click();
        // The title names the address once the instrument there is identified.
        return waitFor([&] {
            return w->windowTitle().endsWith(QStringLiteral("(%1)").arg(address)) &&
                   w->core().session().flags.linkIdle;
        });
    }
    TBackupDlg* dialog() const { return w->backups()->dialog(); }
    // Waits for the summary: the one message of the operation.
    bool summary(int timeoutMs = 20000)
    {
        return waitFor([&] { return op.count(QStringLiteral("message")) > 0; }, timeoutMs);
    }
};

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class BackupWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void backupThenRestoreOntoAnother();
    void refusedWithoutDialog();
    void dialogRefusesWhatIsNoBackup_data();
    void dialogRefusesWhatIsNoBackup();
    void declinedRestoreSaysNothingAndSendsNothing();
    void cutBackupSaysWhyAndLeavesNoFolder();
    void restoreGoesOnlyWhereTheDialogSaid();
};

void BackupWindowTest::backupThenRestoreOntoAnother()
{
    auto source = startSim(kSource);
    auto target = startSim(kTarget, false);
    QVERIFY(source && target);
    source->clearStore(Store::Card);
    source->putFile(Store::Card, "CARD0001", setupBytes(7));
    QVERIFY(source->listing(Store::Internal).size() > 1);
    QByteArray panel = source->panelRecord();
    panel[100] = char(panel[100] ^ 0x01); // a record of this instrument, not the seed's
    source->setPanelRecord(panel);

    Window x;
    QTemporaryDir backups;
    QVERIFY(x.connectTo(kSource));
    x.w->Backup1->trigger();
    TBackupDlg* d = x.dialog();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->mode(), TBackupDlg::Mode::Backup);
    d->Folder->setText(backups.path());
    d->PanelCheck->setChecked(true);
    QVERIFY(d->OkBtn->isEnabled());
    d->OkBtn->click();
    QVERIFY(x.summary());
    const QStringList made = namesIn(backups.path());
    QCOMPARE(made.size(), 1);
    const QString folder = backups.filePath(made.first());
    const int total = source->listing(Store::Internal).size() + 1;
    QCOMPARE(x.op.asked.last().caption, QStringLiteral("バックアップ"));
    QCOMPARE(x.op.asked.last().text,
             QStringLiteral("バックアップしました。\n%1\nInternal: %2 個、Card: 1 個\n"
                            "前面パネルの設定: panel.set")
                 .arg(QDir::toNativeSeparators(folder))
                 .arg(total - 1));
    // The bar counted every file and went.
    QVERIFY2(x.progress.contains(QStringLiteral("%1/%1").arg(total)),
             qPrintable(x.progress.join(' ')));
    QCOMPARE(x.progress.last(), QStringLiteral("hidden"));

    // Onto the empty instrument: the dialog proposes the backup just made.
    QVERIFY(x.connectTo(kTarget));
    x.op.asked.clear();
    x.progress.clear();
    x.w->Restore1->trigger();
    QVERIFY(d->isVisible());
    QCOMPARE(d->mode(), TBackupDlg::Mode::Restore);
    QCOMPARE(d->folder(), folder);
    QVERIFY(d->Info->text().contains(QStringLiteral("KX-4104 10001")));
    QVERIFY(d->PanelCheck->isEnabled());
    d->PanelCheck->setChecked(true);
    d->OkBtn->click();
    QVERIFY(x.summary());
    QCOMPARE(x.op.count(QStringLiteral("yesno")), 0);
    QVERIFY2(x.op.asked.last().text.startsWith(
                 QStringLiteral("復元しました。\n%1\n%2 個のファイルを送りました。")
                     .arg(QDir::toNativeSeparators(folder))
                     .arg(total)),
             qPrintable(x.op.asked.last().text));
    QVERIFY(x.op.asked.last().text.endsWith(QStringLiteral("前面パネルの設定も戻しました。")));
    for (Store s : {Store::Internal, Store::Card}) {
        QCOMPARE(target->listing(s), source->listing(s));
        for (const QString& listed : source->listing(s)) {
            const QByteArray base = listed.left(listed.size() - 4).trimmed().toLatin1();
            QCOMPARE(target->file(s, base), source->file(s, base));
        }
    }
    QCOMPARE(target->panelRecord(), panel);
    QVERIFY2(x.progress.contains(QStringLiteral("%1/%1").arg(total)),
             qPrintable(x.progress.join(' ')));
    QCOMPARE(x.progress.last(), QStringLiteral("hidden"));

    // The next backup is proposed where this one was made.
    x.w->Backup1->trigger();
    QCOMPARE(d->mode(), TBackupDlg::Mode::Backup);
    QCOMPARE(d->folder(), backups.path());
    d->reject();
}

// Not connected: a beep, as for the other instrument operations, and no
// dialog to fill in for nothing.
void BackupWindowTest::refusedWithoutDialog()
{
    Window x;
    for (QAction* item : {x.w->Backup1, x.w->Restore1}) {
        x.op.asked.clear();
        item->trigger();
        QCOMPARE(x.op.count(QStringLiteral("beep")), 1);
        QVERIFY(!x.dialog() || !x.dialog()->isVisible());
    }
}

void BackupWindowTest::dialogRefusesWhatIsNoBackup_data()
{
    QTest::addColumn<QByteArray>("manifest"); // empty: none written
    QTest::addColumn<QString>("why");
    QTest::newRow("no manifest") << QByteArray() << QStringLiteral("manifest.json");
    QTest::newRow("not json") << QByteArray("{ half") << QString();
    QTest::newRow("a file outside the folder")
        << QByteArray(R"({"model":"KX-4104","files":[{"store":"internal","name":"A.set",)"
                      R"("file":"../A.set","size":204,"sha256":"00"}]})")
        << QString();
    // Typing the folder's name reads its manifest at once: a pipe there
    // would hold the window for ever.
    QTest::newRow("a pipe for a manifest")
        << QByteArray("<fifo>") << QStringLiteral("no plain file");
}

void BackupWindowTest::dialogRefusesWhatIsNoBackup()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, why);
    auto sim = startSim(kSource);
    QVERIFY(sim);
    QTemporaryDir folder;
    const QString manifestPath = folder.filePath(QStringLiteral("manifest.json"));
    if (manifest == "<fifo>")
        QVERIFY(::mkfifo(QFile::encodeName(manifestPath).constData(), 0600) == 0);
    else if (!manifest.isEmpty())
        QVERIFY(writeFile(manifestPath, manifest));
    Window x;
    QVERIFY(x.connectTo(kSource));
    x.w->Restore1->trigger();
    TBackupDlg* d = x.dialog();
    QVERIFY(d && d->isVisible());
    d->Folder->setText(folder.path());
    QVERIFY(!d->OkBtn->isEnabled());
    QVERIFY(!d->PanelCheck->isEnabled());
    QVERIFY2(d->Info->text().startsWith(QStringLiteral("バックアップフォルダではありません。")),
             qPrintable(d->Info->text()));
    if (!why.isEmpty()) QVERIFY(d->Info->text().contains(why));
    d->reject();
    QVERIFY(!sim->received().contains(":STUP:LST?"));
}

// The names are listed on the instrument already: No to the question, and
// nothing goes out and no summary follows the operator's own answer.
void BackupWindowTest::declinedRestoreSaysNothingAndSendsNothing()
{
    auto sim = startSim(kSource);
    QVERIFY(sim);
    Window x;
    QTemporaryDir backups;
    QVERIFY(x.connectTo(kSource));
    x.w->backups()->backupInto(backups.path(), false);
    QVERIFY(x.summary());
    const QString folder = backups.filePath(namesIn(backups.path()).value(0));
    x.op.asked.clear();
    sim->clearLog();
    x.op.yesNoAnswers.enqueue(false);
    x.w->Restore1->trigger();
    QCOMPARE(x.dialog()->folder(), folder);
    x.dialog()->OkBtn->click();
    QVERIFY(waitFor([&] { return !x.w->core().session().owner(); }));
    QVERIFY(waitFor([&] { return x.op.count(QStringLiteral("yesno")) == 1; }));
    QTest::qWait(50);
    QCOMPARE(x.op.count(QStringLiteral("message")), 0);
    QVERIFY(!sim->received().contains(";SET "));
    QVERIFY(!sim->received().contains(";DEL"));
}

void BackupWindowTest::cutBackupSaysWhyAndLeavesNoFolder()
{
    auto sim = startSim(kCut);
    QVERIFY(sim);
    Window x;
    QTemporaryDir backups;
    QVERIFY(x.connectTo(kCut));
    sim->dropConnectionOn("GET?", 2);
    x.w->backups()->backupInto(backups.path(), false);
    QVERIFY(x.summary());
    QVERIFY2(x.op.asked.last().text.startsWith(
                 QStringLiteral("バックアップできませんでした。\n接続が切れました。")),
             qPrintable(x.op.asked.last().text));
    QCOMPARE(namesIn(backups.path()), QStringList());
    QCOMPARE(x.progress.last(), QStringLiteral("hidden"));
}

// The dialog names the instrument it writes to; connected to another one
// while it was open, its OK writes to neither.
void BackupWindowTest::restoreGoesOnlyWhereTheDialogSaid()
{
    auto source = startSim(kSource);
    auto target = startSim(kTarget, false);
    QVERIFY(source && target);
    Window x;
    QTemporaryDir backups;
    QVERIFY(x.connectTo(kSource));
    x.w->backups()->backupInto(backups.path(), false);
    QVERIFY(x.summary());
    x.op.asked.clear();
    x.w->Restore1->trigger();
    TBackupDlg* d = x.dialog();
    QCOMPARE(d->Target->text(), QStringLiteral("復元先の測定器: KX-4104 10001 (%1)").arg(kSource));
    QVERIFY(d->OkBtn->isEnabled());
    QVERIFY(x.connectTo(kTarget));
    source->clearLog();
    target->clearLog();
    d->OkBtn->click();
    QVERIFY(x.summary());
    QCOMPARE(x.op.asked.last().text,
             QStringLiteral("接続先が変わったため、復元しませんでした。\n%1").arg(kSource));
    QTest::qWait(100);
    QVERIFY(!source->received().contains(":STUP:"));
    QVERIFY(!target->received().contains(":STUP:"));
    QCOMPARE(x.w->core().session().owner(), std::nullopt);
}

QTEST_MAIN(BackupWindowTest)
#include "tst_backupwindow.moc"
