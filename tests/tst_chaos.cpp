// The core against the chaos instrument: a random sequence of the
// operator's actions, a fixed number of steps per seed, over several seeds,
// while the instrument splits its replies anywhere, delays them, loses them,
// cuts the link and sends junk. After every step nothing may stay locked
// beyond the program's own timers (and the stop buttons, which are the
// operator's own way out); after the last, a new connect and a listing work,
// every setup file is on the instrument or whole on the PC, no user file
// changed but the ones an operation writes whole, and no numbered picture is
// partial. Each seed is a row of its own: a failing one names itself, and
// `tst_chaos chaos:"seed 3"` runs it again, the same way.
#include "panel/PanelSettings.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using kxsim::Store;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

const QString address = QStringLiteral("127.0.0.208");
constexpr int bitmapSize = 385078;
constexpr int stepsPerSeed = 20;
constexpr int timerMs = 800;      // Timer1 and Timer2, shortened
constexpr int chaosDelayMs = 600; // the longest delay of a reply
constexpr int stuckMs = 30000;    // far beyond anything the timers allow

enum class Action {
    Connect,
    Disconnect,
    SwitchPage,
    List,
    Recall,
    SaveNew,
    DeleteAnswerNo,
    Download,
    Drop,
    Rename,
    Contents,
    Sort,
    Capture,
    Stop,
    PanelFetch,
    PanelSendBack,
    Script,
    ToolStop,
    Wait,
    Count
};

const char* const actionNames[] = {
    "connect",         "disconnect", "page",      "list", "recall",
    "save new",        "delete?",    "download",  "drop", "rename",
    "contents",        "sort",       "capture",   "stop", "panel fetch",
    "panel send-back", "script",     "tool stop", "wait",
};

struct Chaos {
    SimCore t;
    QRandomGenerator random;
    QString user;
    int page = 1; // "Display取得" is shown at start
    QMap<QByteArray, QByteArray> before;
    QMap<QString, QByteArray> userBefore;
    QString where;

    explicit Chaos(quint64 seed) : t(address), random(static_cast<quint32>(seed)) {}

    bool prepare(quint64 seed)
    {
        if (!t.started()) return false;
        t.sim->clearStore(Store::Internal);
        t.sim->clearStore(Store::Card);
        for (int n : {1, 2, 3})
            t.sim->putFile(Store::Internal, "S000000" + QByteArray::number(n),
                           setupBytes(static_cast<char>(n)));
        for (int n : {10, 11})
            t.sim->putFile(Store::Card, "S00000" + QByteArray::number(n),
                           setupBytes(static_cast<char>(n)));
        for (Store s : {Store::Internal, Store::Card})
            for (const QString& name : t.sim->listing(s)) {
                const QByteArray base = name.left(8).toLatin1();
                before[base] = t.sim->file(s, base);
            }

        user = t.folder() + QStringLiteral("user/");
        QDir().mkpath(user + QStringLiteral("shots"));
        bool ok = true;
        for (int n : {21, 22, 23})
            ok = ok && writeFile(user + QStringLiteral("S00000%1.set").arg(n),
                                 setupBytes(static_cast<char>(n)));
        ok = ok && writeFile(user + QStringLiteral("saved.set"), "old saved") &&
             writeFile(user + QStringLiteral("got.set"), "old got") &&
             writeFile(user + QStringLiteral("shots/D0.bmp"), "old picture") &&
             writeFile(user + QStringLiteral("script.txt"),
                       QStringLiteral("CONNECT %1\r\n"
                                      "RECALL -I S0000001\r\n"
                                      "SAVE -C NEWSET\r\n"
                                      "SET -I %2S0000022.set\r\n"
                                      "GET -I S0000002,%2got.set\r\n"
                                      "DISP -S %2shots\r\n")
                           .arg(address, user)
                           .toUtf8());
        if (!ok) return false;
        userBefore = userFiles();

        auto& s = t.session();
        s.Timer1.setInterval(timerMs);
        s.Timer2.setInterval(timerMs);
        t.core->capture().setStallMs(300);
        if (!t.connectAndIdentify() || !t.list(StoreListing::Internal)) return false;

        kxsim::SimOptions o = t.sim->options();
        o.chaos = true;
        o.chaosSeed = seed;
        o.chaosMaxDelayMs = chaosDelayMs;
        t.sim->setOptions(o);
        return true;
    }

    // The next action: mostly what the page shown offers, and a connect
    // when the link is down.
    Action next()
    {
        if (!t.session().flags.connected && random.bounded(4) > 0) return Action::Connect;
        static const Action setupPage[] = {
            Action::List,           Action::Recall,   Action::SaveNew,
            Action::DeleteAnswerNo, Action::Download, Action::Drop,
            Action::Rename,         Action::Contents, Action::Sort};
        static const Action capturePage[] = {Action::Capture, Action::Capture, Action::Stop};
        static const Action anywhere[] = {
            Action::Disconnect, Action::SwitchPage, Action::PanelFetch, Action::PanelSendBack,
            Action::Script,     Action::ToolStop,   Action::Wait};
        if (random.bounded(3) == 0) return anywhere[random.bounded(7)];
        if (page == 0) return setupPage[random.bounded(9)];
        return random.bounded(2) ? capturePage[random.bounded(3)] : Action::SwitchPage;
    }

    QMap<QString, QByteArray> userFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(user, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files[path] = readFile(path);
        }
        return files;
    }

    // Something holds the window: a run, a sort, a capture, a rename.
    bool locked() const
    {
        const auto& f = t.core->session().flags;
        return f.stepsRunning || t.core->sorter().running() || !t.core->capture().idle() ||
               t.core->transfer().rename().inProgress();
    }

    void selectSomeRow()
    {
        auto& listing = t.core->listing();
        const int rows = static_cast<int>(listing.entries().size());
        listing.setSelectedRow(rows > 0 ? static_cast<int>(random.bounded(rows)) : -1);
    }

    void act(Action action, int step)
    {
        auto& core = *t.core;
        auto& s = t.session();
        auto& listing = core.listing();
        const bool setupPage = page == 0;
        const bool menu = setupPage && listing.popupAttached();
        switch (action) {
        case Action::Connect:
            core.connection().ConnectClick();
            break;
        case Action::Disconnect:
            core.connection().QuitClick();
            break;
        case Action::SwitchPage:
            if (core.mayChangePage()) page = 1 - page;
            break;
        case Action::List: {
            if (!setupPage) break;
            const int node = random.bounded(2) ? StoreListing::Internal : StoreListing::Card;
            if (node == listing.selectedNode())
                listing.UpdataButClick();
            else
                listing.selectNode(node);
            break;
        }
        case Action::Recall:
            if (!menu) break;
            selectSomeRow();
            core.setupOps().Set_RecallClick();
            break;
        case Action::SaveNew:
            if (!menu) break;
            t.op.nameAnswers.enqueue(QStringLiteral("NEWSET"));
            core.setupOps().NewClick();
            t.op.nameAnswers.clear();
            break;
        case Action::DeleteAnswerNo:
            if (!menu) break;
            selectSomeRow();
            core.setupOps().Delete1Click();
            break;
        case Action::Download:
            if (!menu) break;
            selectSomeRow();
            t.op.fileAnswers.enqueue(user + QStringLiteral("saved.set"));
            core.transfer().PC1Click();
            t.op.fileAnswers.clear();
            break;
        case Action::Drop: {
            if (!setupPage) break;
            QStringList files;
            for (int n = 21; n <= 23; ++n)
                if (random.bounded(2)) files << user + QStringLiteral("S00000%1.set").arg(n);
            core.dropFiles(files);
            break;
        }
        case Action::Rename:
            if (!menu) break;
            selectSomeRow();
            if (!core.transfer().Rename1Click()) break;
            // The operator types while the copy arrives; a copy that does not
            // come is given up with a click elsewhere.
            if (waitFor([&] { return s.replyHandler() != ReplyHandler::onGetFileReply; },
                        2 * chaosDelayMs + 500) &&
                core.transfer().rename().inProgress())
                core.transfer().renameEntered(
                    QStringLiteral("R%1.set").arg(step, 7, 10, QLatin1Char('0')));
            else
                core.transfer().abandonRename();
            break;
        case Action::Contents:
            if (!menu) break;
            selectSomeRow();
            core.contents().ContentsClick();
            break;
        case Action::Sort:
            if (setupPage) core.sorter().SortButClick();
            break;
        case Action::Capture: {
            if (setupPage) break;
            auto& c = core.captureControls();
            c.setFolder(user + QStringLiteral("shots"));
            if (c.saveCheckEnabled()) c.setSaveChecked(random.bounded(3) > 0);
            if (c.autoCheckEnabled()) c.setAutoChecked(random.bounded(2));
            c.setManualNumbering(random.bounded(2));
            if (c.pageNumEnabled()) c.setPageNum(1 + static_cast<int>(random.bounded(3)));
            core.capture().CDSPClick();
            break;
        }
        case Action::Stop:
            if (!setupPage) core.capture().StopClick();
            break;
        case Action::PanelFetch:
            core.panelExchange().panel1Click();
            break;
        case Action::PanelSendBack: {
            rz::panel::PanelSettings settings;
            settings.tag = "CHAO";
            settings.channels[0].vdiv = 3;
            core.panelExchange().sendBack(settings);
            break;
        }
        case Action::Script:
            core.setAutoFileText(user + QStringLiteral("script.txt"));
            core.runner().AutoRunClick();
            break;
        case Action::ToolStop:
            core.runner().ToolStopClick();
            break;
        case Action::Wait:
        case Action::Count:
            QTest::qWait(static_cast<int>(random.bounded(chaosDelayMs)));
            break;
        }
    }

    // Until nothing holds the window. A capture whose picture has stopped
    // coming is given up with "ストップ", a run that waits without a
    // time-out (after a store switch) with the tool bar's stop, a rename
    // whose upload is never prompted with "更新": the operator's own ways
    // out, with nothing lost. Anything else must end by itself.
    bool settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (locked()) {
            if (clock.elapsed() > stuckMs) return false;
            waitFor([&] { return !locked(); }, 4 * timerMs + 2 * chaosDelayMs);
            auto& f = t.session().flags;
            if (!t.core->capture().idle() && !f.stepsRunning) t.core->capture().StopClick();
            if (f.stepsRunning && !t.session().Timer2.isActive()) t.core->runner().ToolStopClick();
            // A rename whose upload was never prompted: "更新" takes the link.
            if (t.core->transfer().rename().inProgress() && !f.stepsRunning)
                t.core->listing().UpdataButClick();
        }
        // The operator gives a reply a moment before the next click, but no
        // more: a reply may never come.
        waitFor([&] { return t.session().replyHandler() == ReplyHandler::ignoreReply; },
                chaosDelayMs + 200);
        // Stages queued by the last reply have had their turn.
        QTest::qWait(50);
        return !locked() || settle();
    }
};

} // namespace

class ChaosTest : public QObject
{
    Q_OBJECT

private slots:
    void chaos_data();
    void chaos();
};

void ChaosTest::chaos_data()
{
    QTest::addColumn<quint64>("seed");
    for (quint64 seed : {1, 2, 3, 4, 5, 6})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void ChaosTest::chaos()
{
    QFETCH(quint64, seed);
    Chaos c(seed);
    QVERIFY2(c.prepare(seed), qPrintable(QStringLiteral("no simulator at ") + address));
    auto& s = c.t.session();

    QStringList done;
    for (int step = 0; step < stepsPerSeed; ++step) {
        const Action action = c.next();
        done << QString::fromLatin1(actionNames[static_cast<int>(action)]);
        c.act(action, step);
        QVERIFY2(c.settle(), qPrintable(QStringLiteral("seed %1, step %2 (%3): still held: "
                                                       "run %4, sort %5, capture %6, rename %7")
                                            .arg(seed)
                                            .arg(step)
                                            .arg(done.join(QLatin1String(", ")))
                                            .arg(s.flags.stepsRunning)
                                            .arg(c.t.core->sorter().running())
                                            .arg(!c.t.core->capture().idle())
                                            .arg(c.t.core->transfer().rename().inProgress())));
    }
    qDebug("seed %llu: %lld commands for %s", static_cast<unsigned long long>(seed),
           static_cast<long long>(c.t.sim->commands().size()),
           qPrintable(done.join(QLatin1String(", "))));
    const auto fail = [&](const QString& why) {
        return QStringLiteral("seed %1 after %2: %3")
            .arg(seed)
            .arg(done.join(QLatin1String(", ")), why)
            .toUtf8();
    };

    // The instrument behaves again: a new connect and a listing work.
    kxsim::SimOptions o = c.t.sim->options();
    o.chaos = false;
    c.t.sim->setOptions(o);
    c.t.core->connection().QuitClick();
    c.t.session().flags.stepReady = false;
    QVERIFY2(c.t.connectAndIdentify(), fail(QStringLiteral("cannot connect again")).constData());
    QVERIFY2(c.t.list(StoreListing::Card) && c.t.list(StoreListing::Internal),
             fail(QStringLiteral("cannot list again")).constData());
    QVERIFY2(c.t.core->listing().entries() == c.t.sim->listing(Store::Internal),
             fail(QStringLiteral("listing differs")).constData());
    QVERIFY2(!c.locked() && !c.t.core->transfer().busy(),
             fail(QStringLiteral("still busy")).constData());
    QVERIFY2(c.t.core->mayChangePage() && c.t.core->listing().popupAttached() &&
                 !c.t.core->runner().locked(),
             fail(QStringLiteral("still locked")).constData());

    // Every setup file: on the instrument, or whole on the PC.
    QList<QByteArray> everywhere;
    for (Store st : {Store::Internal, Store::Card})
        for (const QString& name : c.t.sim->listing(st))
            everywhere << c.t.sim->file(st, name.left(name.size() - 4).toLatin1());
    QDirIterator it(c.t.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        everywhere << readFile(it.next());
    for (auto f = c.before.cbegin(); f != c.before.cend(); ++f)
        QVERIFY2(
            everywhere.contains(f.value()),
            fail(QStringLiteral("setup file lost: ") + QString::fromLatin1(f.key())).constData());

    // User files: as they were, or whole where an operation writes; no
    // partial picture.
    const QMap<QString, QByteArray> after = c.userFiles();
    for (auto f = after.cbegin(); f != after.cend(); ++f) {
        if (c.userBefore.value(f.key()) == f.value()) continue;
        const QString name = QFileInfo(f.key()).fileName();
        if (f.key().startsWith(c.user + QStringLiteral("shots/"))) {
            QVERIFY2(name.startsWith(QLatin1Char('D')) && f.value().size() == bitmapSize &&
                         f.value().startsWith("BM6"),
                     fail(QStringLiteral("partial picture: ") + name).constData());
            continue;
        }
        QVERIFY2(name == QLatin1String("saved.set") || name == QLatin1String("got.set"),
                 fail(QStringLiteral("user file changed: ") + name).constData());
    }
    for (auto f = c.userBefore.cbegin(); f != c.userBefore.cend(); ++f)
        QVERIFY2(after.contains(f.key()), fail(QStringLiteral("user file gone")).constData());
}

QTEST_MAIN(ChaosTest)
#include "tst_chaos.moc"
