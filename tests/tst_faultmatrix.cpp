// Every operation that talks to the instrument, run once as it should go and
// then once for each command it sends with the link cut there, and once for
// each reply with the link cut in its middle. After each run: every setup
// file is still on the instrument or whole on the PC, no user file outside
// the scratch area changed, the program is idle (a new connect and a
// listing work, nothing stays locked), and no other operation's message was
// shown.
#include "panel/PanelSettings.h"
#include "setupfiles/SetupFilesPanel.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

using kxsim::Store;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

// The same address is written into the script's %ADR line and into the settings file beside the
// program, so the core, the script and the simulator of every Bench all use this one address.
const QString address = QStringLiteral("127.0.0.230");
// A changed user file whose allowed content is empty passes only if it has exactly this many bytes
// and starts with "BM6", so a half-written screen picture fails.
constexpr int bitmapSize = 385078;

// The seed is narrowed to char before setupBytes sees it, and every seed used in this file fits in
// a char.
QByteArray setupNamed(int seed)
{
    return setupBytes(static_cast<char>(seed));
}

// A script with every kind of step.
QString scriptText(const QString& user)
{
    // %1 is the user folder, which ends in "/", so "%1S0000022.set" is a full path. The GET line
    // writes got.set and the DISP line writes into shots, and these are the two targets the
    // "script" operation's mayWrite allows.
    return QStringLiteral("/ every kind of step\r\n"
                          "%ADR=127.0.0.230\r\n"
                          "CONNECT %ADR\r\n"
                          "RECALL -I S0000001\r\n"
                          "SAVE -C NEWSET\r\n"
                          "SET -I %1S0000022.set\r\n"
                          "GET -I S0000002,%1got.set\r\n"
                          "DISP -S %1shots\r\n")
        .arg(user);
}

// One run: a core with its folder of user files, and the simulator.
struct Bench {
    // A SimCore is built with the address, and started() tells prepare whether its simulator came
    // up.
    SimCore t{address};
    // The panel is created in prepare because it needs the listing's file list, which exists only
    // once the core does.
    std::unique_ptr<rz::setupfiles::SetupFilesPanel> panel;
    // This is the user folder under the program folder, with a trailing "/" so that names can be
    // appended directly.
    QString user;

    // Every run starts from the same state: both instrument stores hold known files, the user
    // files are written, the link is connected and identified, and the Internal listing is shown.
    // Any failure returns false, which the matrix reports as no simulator.
    bool prepare()
    {
        if (!t.started()) return false;
        t.sim->clearStore(Store::Internal);
        t.sim->clearStore(Store::Card);
        // The Internal files are stored in the order 3, 1, 2, not in name order. Card names get
        // one digit less padding, so "S00000" + "10" gives S0000010.
        for (int n : {3, 1, 2})
            t.sim->putFile(Store::Internal, "S000000" + QByteArray::number(n), setupNamed(n));
        for (int n : {10, 11})
            t.sim->putFile(Store::Card, "S00000" + QByteArray::number(n), setupNamed(n));

        // Beside the program: files of the user's that share names with
        // the program's own scratch files or with listed setup files.
        const QString f = t.folder();
        user = f + QStringLiteral("user/");
        QDir().mkpath(user + QStringLiteral("shots"));
        // The chain of && stops at the first write that fails, and ok then stays false.
        bool ok = writeFile(f + QStringLiteral("notes.txt"), "notes") &&
                  writeFile(f + QStringLiteral("S0000003.set"), setupNamed(33)) &&
                  writeFile(f + QStringLiteral("stocfile.set"), "user stoc") &&
                  writeFile(f + QStringLiteral("PANELSET.set"), "user panel") &&
                  writeFile(f + QStringLiteral("bmpfile.bmp"), "user bmp") &&
                  writeFile(f + QStringLiteral("rezarudo.INI"), "[Form]\r\nText=127.0.0.230\r\n");
        // Once ok is false, later writes are skipped and prepare returns false.
        for (int n : {21, 22, 23})
            ok = ok && writeFile(user + QStringLiteral("S00000%1.set").arg(n), setupNamed(n));
        ok = ok && writeFile(user + QStringLiteral("saved.set"), "old saved") &&
             writeFile(user + QStringLiteral("got.set"), "old got") &&
             writeFile(user + QStringLiteral("shots/D0.bmp"), "old picture");
        ok = ok && writeFile(user + QStringLiteral("script.txt"), scriptText(user).toUtf8());
        if (!ok) return false;

        // The session's timers and the capture's stall limit are set to the same fixed values
        // before every run, so all runs use the same timing.
        auto& s = t.session();
        s.Timer1.setInterval(2000);
        s.Timer2.setInterval(2000);
        t.core->capture().setStallMs(100);
        // The panel is bound to five parts of the core. The "paste" operation reaches the
        // clipboard only through this panel.
        panel = std::make_unique<rz::setupfiles::SetupFilesPanel>(t.core->listing().fileList());
        panel->bind({t.core->listing(), t.core->setupOps(), t.core->transfer(), t.core->sorter(),
                     t.core->contents()});
        // selectEntry depends on the Internal listing that this last step loads.
        return t.connectAndIdentify() && t.list(StoreListing::Internal);
    }

    void selectEntry(const QString& entry)
    {
        // An entry that is not listed gives indexOf -1, and that -1 is passed on as the row.
        t.core->listing().setSelectedRow(
            static_cast<int>(t.core->listing().entries().indexOf(entry)));
    }

    // Files outside the scratch area, with their bytes.
    QMap<QString, QByteArray> userFiles() const
    {
        // The map is keyed by full path. Comparing two snapshots therefore shows new files as keys
        // missing from the first snapshot, and deleted files as keys missing from the second.
        QMap<QString, QByteArray> files;
        const QString scratch = t.core->session().scratch.folder();
        // The walk includes hidden files and subfolders, so files under user/shots are covered
        // too.
        QDirIterator it(t.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(scratch)) files[path] = readFile(path);
        }
        return files;
    }

    // Every file under the program's folder, the scratch area included.
    QList<QByteArray> everyLocalContent() const
    {
        // Unlike userFiles, scratch copies are included here, so a setup file whose only copy sits
        // in the scratch area still counts as kept.
        QList<QByteArray> all;
        QDirIterator it(t.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << readFile(it.next());
        return all;
    }

    // The instrument's listing names carry a four-character extension such as ".set". It is cut
    // off to get the base name that file() expects.
    QList<QByteArray> everyInstrumentContent() const
    {
        QList<QByteArray> all;
        for (Store s : {Store::Internal, Store::Card})
            for (const QString& name : t.sim->listing(s))
                all << t.sim->file(s, name.left(name.size() - 4).toLatin1());
        return all;
    }

    // Nothing under way: no reply awaited (or no link), no run, sort,
    // capture, rename or transfer.
    bool idle()
    {
        // A pending reply handler counts only while connected. After a cut, a handler left set on
        // a dead link does not make the program busy.
        const auto& f = t.session().flags;
        const bool waiting = f.connected && t.session().replyHandler() != ReplyHandler::ignoreReply;
        return !waiting && !f.stepsRunning && !t.core->sorter().running() &&
               t.core->capture().idle() && !t.core->transfer().rename().running() &&
               !t.core->transfer().busy();
    }

    // Idle, and still idle a moment later (queued stages have had their turn).
    bool settle(int timeoutMs = 15000)
    {
        // The function returns true only if the program is idle and still idle 300 ms later. If a
        // queued stage makes it busy again, the loop waits again until the total time runs out.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (waitFor([&] { return idle(); }, timeoutMs)) {
                QTest::qWait(300);
                if (idle()) return true;
            }
        }
        return false;
    }
};

// One operation of the matrix.
struct Operation {
    // start only begins the operation and returns at once; settle waits for the operation to end.
    std::function<void(Bench&)> start;
    // User files it may write: either untouched, or exactly this content
    // (an empty content: any whole screen picture).
    std::function<QMap<QString, QByteArray>(Bench&)> mayWrite;
    // Setup files it may replace or delete on purpose (store, base name).
    QList<QPair<Store, QByteArray>> mayReplace;
    // The only questions and messages it may show.
    QStringList mayShow;
};

// With an empty map, any change to a user file is a failure.
QMap<QString, QByteArray> nothing(Bench&)
{
    return {};
}

// Pictures are saved into user/shots with automatic numbering. continuous selects a single capture
// or a series, and pages sets how many pages are taken.
void configureCapture(Bench& b, bool continuous, int pages)
{
    auto& c = b.t.core->captureControls();
    c.setFolder(b.user + QStringLiteral("shots"));
    c.setSaveChecked(true);
    c.setAutoChecked(continuous);
    c.setManualNumbering(false);
    c.setPageNum(pages);
}

QMap<QString, Operation> operations()
{
    QMap<QString, Operation> ops;
    // D1 to D4 may appear as whole bitmaps. D0.bmp already holds "old picture" and is not in this
    // map, so automatic numbering must never overwrite it.
    const auto pictures = [](Bench& b) {
        QMap<QString, QByteArray> m;
        for (int i = 1; i <= 4; ++i)
            m[b.user + QStringLiteral("shots/D%1.bmp").arg(i)] = QByteArray();
        return m;
    };
    // Selecting the Card node sends the card listing request.
    ops["listing"] = {
        [](Bench& b) { b.t.core->listing().selectNode(StoreListing::Card); }, nothing, {}, {}};
    ops["recall"] = {[](Bench& b) {
                         b.selectEntry(QStringLiteral("S0000001.set"));
                         b.t.core->setupOps().Set_RecallClick();
                     },
                     nothing,
                     {},
                     {}};
    // Overwriting S0000001 may legitimately change it, so mayReplace leaves it out of the loss
    // check.
    ops["save"] = {[](Bench& b) {
                       b.selectEntry(QStringLiteral("S0000001.set"));
                       b.t.core->setupOps().OverWriteClick();
                   },
                   nothing,
                   {{Store::Internal, "S0000001"}},
                   {}};
    ops["save-new"] = {[](Bench& b) {
                           // The name prompt takes its answer from this queue, so NewClick never
                           // waits for input.
                           b.t.op.nameAnswers.enqueue(QStringLiteral("NEWSET"));
                           b.t.core->setupOps().NewClick();
                       },
                       nothing,
                       {},
                       {}};
    // The confirmation is answered yes ahead of time, and its exact text is the only question this
    // operation may show.
    ops["delete"] = {[](Bench& b) {
                         b.selectEntry(QStringLiteral("S0000001.set"));
                         b.t.op.yesNoAnswers.enqueue(true);
                         b.t.core->setupOps().Delete1Click();
                     },
                     nothing,
                     {{Store::Internal, "S0000001"}},
                     {QStringLiteral("S0000001.set を削除しますか？")}};
    // saved.set may only stay "old saved" or become exactly S0000002's content. Anything in
    // between fails the "not whole" check.
    ops["download"] = {
        [](Bench& b) {
            b.selectEntry(QStringLiteral("S0000002.set"));
            b.t.op.fileAnswers.enqueue(b.user + QStringLiteral("saved.set"));
            b.t.core->transfer().PC1Click();
        },
        [](Bench& b) {
            return QMap<QString, QByteArray>{{b.user + QStringLiteral("saved.set"), setupNamed(2)}};
        },
        {},
        {}};
    ops["upload"] = {
        [](Bench& b) { b.t.core->dropFiles({b.user + QStringLiteral("S0000021.set")}); },
        nothing,
        {},
        {}};
    ops["drop of three"] = {[](Bench& b) {
                                QStringList files;
                                for (int n : {21, 22, 23})
                                    files << b.user + QStringLiteral("S00000%1.set").arg(n);
                                b.t.core->dropFiles(files);
                            },
                            nothing,
                            {},
                            {}};
    ops["paste"] = {[](Bench& b) {
                        // QClipboard::setMimeData takes ownership of this object, so it is not
                        // deleted here.
                        auto* mime = new QMimeData;
                        mime->setUrls(
                            {QUrl::fromLocalFile(b.user + QStringLiteral("S0000022.set")),
                             QUrl::fromLocalFile(b.user + QStringLiteral("S0000023.set"))});
                        QGuiApplication::clipboard()->setMimeData(mime);
                        b.panel->Paste1Click();
                    },
                    nothing,
                    {},
                    {}};
    // If Rename1Click refuses, nothing else is done. Otherwise the new name is entered only after
    // the copy has been fetched (no reply is awaited) or the link has dropped.
    ops["rename"] = {[](Bench& b) {
                         b.selectEntry(QStringLiteral("S0000001.set"));
                         if (!b.t.core->transfer().Rename1Click()) return;
                         waitFor([&] {
                             return !b.t.session().flags.connected ||
                                    b.t.session().replyHandler() == ReplyHandler::ignoreReply;
                         });
                         b.t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
                     },
                     nothing,
                     {},
                     {}};
    ops["sort"] = {[](Bench& b) { b.t.core->sorter().SortButClick(); }, nothing, {}, {}};
    ops["capture once"] = {[](Bench& b) {
                               configureCapture(b, false, 1);
                               b.t.core->capture().CDSPClick();
                           },
                           pictures,
                           {},
                           {}};
    ops["capture series"] = {[](Bench& b) {
                                 configureCapture(b, true, 3);
                                 b.t.core->capture().CDSPClick();
                             },
                             pictures,
                             {},
                             {}};
    ops["panel fetch"] = {
        [](Bench& b) { b.t.core->panelExchange().panel1Click(); }, nothing, {}, {}};
    // The send-back uses default-constructed settings.
    ops["panel send-back"] = {[](Bench& b) {
                                  rz::panel::PanelSettings settings;
                                  b.t.core->panelExchange().sendBack(settings);
                              },
                              nothing,
                              {},
                              {}};
    ops["script"] = {[](Bench& b) {
                         b.t.core->setAutoFileText(b.user + QStringLiteral("script.txt"));
                         b.t.core->runner().AutoRunClick();
                     },
                     [=](Bench& b) {
                         QMap<QString, QByteArray> m = pictures(b);
                         m[b.user + QStringLiteral("got.set")] = setupNamed(2);
                         return m;
                     },
                     {},
                     {}};
    return ops;
}

// How a command's bytes show in the simulator's log, and whether a reply
// comes back for it.
bool hasReply(const QByteArray& command)
{
    // A "mid-reply" cut is added only for commands that match here, because only these get an
    // answer that can be cut in its middle.
    return command.endsWith("LST?") || command.endsWith("GET?") || command.endsWith("SET 204") ||
           command == "*IDN?" || command == ":CDSP?";
}

QString shown(const QByteArray& command)
{
    // Data blocks of 204 bytes that do not start with ':' are printed as a placeholder. NUL bytes
    // are escaped so that failure messages stay readable.
    if (command.size() == 204 && !command.startsWith(':'))
        return QStringLiteral("<204-byte block>");
    QByteArray printable = command;
    printable.replace('\0', "\\0");
    return QString::fromLatin1(printable);
}

} // namespace

class FaultMatrixTest : public QObject
{
    Q_OBJECT

private slots:
    void matrix_data();
    void matrix();
};

void FaultMatrixTest::matrix_data()
{
    QTest::addColumn<QString>("operation");
    // There is one row per operation, named by its key, so rows run in the map's key order.
    for (const QString& name : operations().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void FaultMatrixTest::matrix()
{
    // This first run has no fault. It records the commands the operation sends, and these define
    // where the later runs cut the link.
    QFETCH(QString, operation);
    const Operation op = operations().value(operation);

    // The run as it should go tells which commands the operation sends.
    QList<QByteArray> commands;
    {
        Bench b;
        QVERIFY2(b.prepare(), qPrintable(QStringLiteral("no simulator at ") + address));
        b.t.sim->clearLog();
        b.t.op.asked.clear();
        op.start(b);
        QVERIFY2(b.settle(), "the operation does not end");
        commands = b.t.sim->commands();
        // An operation that sends nothing would give a matrix without any cuts.
        QVERIFY(!commands.isEmpty());
    }

    // A cut is placed at the nth command containing command. midReply chooses between cutting
    // inside that command's reply and dropping the link when the command arrives.
    struct Cut {
        QByteArray command;
        int nth;
        bool midReply;
    };
    QList<Cut> cuts{{QByteArray(), 0, false}}; // first the run without a fault
    // Each command k counts how many of commands 0..k contain it, so a command repeated twice gets
    // nth 1 and then 2. For example, three commands of which two expect replies give 1 + 3 + 2 = 6
    // runs.
    for (qsizetype k = 0; k < commands.size(); ++k) {
        int nth = 0;
        for (qsizetype j = 0; j <= k; ++j)
            nth += commands[j].contains(commands[k]);
        cuts.append({commands[k], nth, false});
        if (hasReply(commands[k])) cuts.append({commands[k], nth, true});
    }

    for (const Cut& cut : cuts) {
        // The label reads, for example, "at :CDSP? #1" or "mid-reply of <204-byte block> #2".
        const QString where =
            cut.command.isEmpty()
                ? QStringLiteral("no cut")
                : QStringLiteral("%1 %2 #%3")
                      .arg(cut.midReply ? QStringLiteral("mid-reply of") : QStringLiteral("at"),
                           shown(cut.command))
                      .arg(cut.nth);
        const auto fail = [&](const QString& why) {
            return (operation + QStringLiteral(", ") + where + QStringLiteral(": ") + why).toUtf8();
        };
        // Each cut gets a fresh Bench, so neither faults nor files carry over from one run to the
        // next.
        Bench b;
        QVERIFY2(b.prepare(), fail(QStringLiteral("no simulator")).constData());
        // The snapshot is keyed by base name alone. The two stores use different names (S0000001–3
        // and S0000010–11), so no entry overwrites another.
        QMap<QByteArray, QByteArray> kxBefore;
        for (Store s : {Store::Internal, Store::Card})
            for (const QString& name : b.t.sim->listing(s)) {
                const QByteArray base = name.left(name.size() - 4).toLatin1();
                if (!op.mayReplace.contains({s, base})) kxBefore[base] = b.t.sim->file(s, base);
            }
        // Both snapshots are taken after prepare, so user paths exist and the script file is
        // already written.
        const QMap<QString, QByteArray> userBefore = b.userFiles();
        const QMap<QString, QByteArray> mayWrite = op.mayWrite(b);
        b.t.op.asked.clear();
        // The fault is armed before start, so even the operation's first command can be cut.
        if (cut.midReply)
            b.t.sim->cutReplyOn(cut.command, cut.nth);
        else if (!cut.command.isEmpty())
            b.t.sim->dropConnectionOn(cut.command, cut.nth);

        op.start(b);
        // Without a cut the program must still end idle. With a cut, the link must then be down,
        // which proves the armed fault really fired.
        QVERIFY2(b.settle(), fail(QStringLiteral("never idle again")).constData());
        if (!cut.command.isEmpty())
            QVERIFY2(!b.t.session().flags.connected,
                     fail(QStringLiteral("the cut did not happen")).constData());

        // Every setup file: on the instrument, or whole on the PC.
        const QList<QByteArray> onKx = b.everyInstrumentContent();
        const QList<QByteArray> onPc = b.everyLocalContent();
        // Setup files are matched by content anywhere, on either store or in any local file, so a
        // file moved mid-transfer still counts as kept.
        for (auto it = kxBefore.cbegin(); it != kxBefore.cend(); ++it)
            QVERIFY2(onKx.contains(it.value()) || onPc.contains(it.value()),
                     fail(QStringLiteral("setup file lost: ") + QString::fromLatin1(it.key()))
                         .constData());

        // User files: untouched, or whole where the operation writes.
        const QMap<QString, QByteArray> userAfter = b.userFiles();
        for (auto it = userAfter.cbegin(); it != userAfter.cend(); ++it) {
            const QByteArray before = userBefore.value(it.key(), QByteArray("<none>"));
            if (it.value() == before) continue;
            QVERIFY2(mayWrite.contains(it.key()),
                     fail(QStringLiteral("changed: ") + it.key()).constData());
            const QByteArray allowed = mayWrite.value(it.key());
            // An empty allowed value means any whole screen picture. Any other value must match
            // byte for byte.
            const bool whole = allowed.isEmpty()
                                   ? it.value().size() == bitmapSize && it.value().startsWith("BM6")
                                   : it.value() == allowed;
            QVERIFY2(whole, fail(QStringLiteral("not whole: ") + it.key()).constData());
        }
        // No user file may disappear, even ones the operation may write.
        for (auto it = userBefore.cbegin(); it != userBefore.cend(); ++it)
            QVERIFY2(userAfter.contains(it.key()),
                     fail(QStringLiteral("deleted: ") + it.key()).constData());

        // Only this operation's own questions.
        for (const auto& asked : b.t.op.asked) {
            // Only messages and yes/no questions are checked. Beeps and other kinds of prompt are
            // allowed from any run.
            if (asked.kind != QLatin1String("message") && asked.kind != QLatin1String("yesno"))
                continue;
            QVERIFY2(op.mayShow.contains(asked.text),
                     fail(QStringLiteral("shown: ") + asked.text).constData());
        }

        // Idle: nothing locked, and a new connect and a listing work.
        if (!b.t.session().flags.connected)
            QVERIFY2(b.t.session().connectStatus() == QStringLiteral("Non Connect"),
                     fail(QStringLiteral("ConnectStatus says ") + b.t.session().connectStatus())
                         .constData());
        // A run that stopped in the middle must not leave the pages, the tree, the popup menu or
        // the runner locked.
        QVERIFY2(b.t.core->mayChangePage(), fail(QStringLiteral("pages locked")).constData());
        QVERIFY2(b.t.core->listing().KXListChanging(),
                 fail(QStringLiteral("tree locked")).constData());
        QVERIFY2(b.t.core->listing().popupAttached(),
                 fail(QStringLiteral("menu detached")).constData());
        QVERIFY2(!b.t.core->runner().locked(), fail(QStringLiteral("window locked")).constData());
        // The armed fault is removed first; otherwise the reconnect below could be cut too.
        b.t.sim->clearFaults();
        QVERIFY2(b.t.connectAndIdentify(),
                 fail(QStringLiteral("cannot connect again")).constData());
        // The Internal listing is fetched last, so entries() must equal the simulator's Internal
        // store.
        QVERIFY2(b.t.list(StoreListing::Card) && b.t.list(StoreListing::Internal),
                 fail(QStringLiteral("cannot list again")).constData());
        QVERIFY2(b.t.core->listing().entries() == b.t.sim->listing(Store::Internal),
                 fail(QStringLiteral("listing differs from the instrument")).constData());
    }
}

// QTEST_MAIN creates a QApplication, which the clipboard used by "paste" requires.
QTEST_MAIN(FaultMatrixTest)
#include "tst_faultmatrix.moc"
