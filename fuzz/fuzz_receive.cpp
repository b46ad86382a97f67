// The receive path. The input is a sequence of the operator's actions and of
// replies from the instrument; each reply is fed to the session's socketless
// link in pieces cut where the input says, and each piece is read and handled
// exactly as a read from the socket. The actions are those the windows
// offer at that moment (the page shown, the menus a run or a sort leaves),
// so every handler gets installed in turn: identification, listing, bitmap,
// download, upload prompt, and a run waiting for its step.
//
// When the input is used up the instrument cuts the link. Then nothing may
// still be under way or locked, a new connect must work, no file outside the
// program's scratch area may have changed but those an operation writes
// whole, and no numbered picture may be partial.
//
// No socket is opened: the address is a loopback one only so that the
// connect's address rules hold as always.
#include "core/Core.h"
#include "FuzzSupport.h"
#include "panel/PanelSettings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>

#include <cstdlib>
#include <memory>

using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

constexpr int bitmapSize = 385078;
constexpr int maxActions = 48;

// RZ_FUZZ_TRACE=1 prints each action and reply, to read a failing input.
const bool tracing = qEnvironmentVariableIsSet("RZ_FUZZ_TRACE");

void trace(const QString& what)
{
    if (tracing) fprintf(stderr, "  %s\n", qPrintable(what));
}

void check(bool ok, const char* what)
{
    if (ok) return;
    fprintf(stderr, "receive: %s\n", what);
    abort();
}

// What lives for the whole process: the folders with the user's files.
struct Fixture {
    QString address = QStringLiteral("127.0.200.1");
    QString program;
    QString user;
    QMap<QString, QByteArray> userFiles;

    Fixture()
    {
        const QString root = fuzzFolder();
        program = root + QStringLiteral("program/");
        user = root + QStringLiteral("user/");
        QDir().mkpath(program);
        QDir().mkpath(user + QStringLiteral("shots"));
        // A folder named like a setup file: dropping it must send nothing.
        QDir().mkpath(user + QStringLiteral("S0000022.set"));
        QByteArray setup(204, '\0');
        for (int i = 0; i < setup.size(); ++i)
            setup[i] = static_cast<char>(i * 3 + 1);
        userFiles[user + QStringLiteral("S0000021.set")] = setup;
        userFiles[user + QStringLiteral("short.set")] = "short";
        userFiles[user + QStringLiteral("saved.set")] = "old saved";
        userFiles[user + QStringLiteral("got.set")] = "old got";
        userFiles[user + QStringLiteral("shots/D0.bmp")] = "old picture";
        userFiles[user + QStringLiteral("script.txt")] =
            QStringLiteral("/ every kind of step but CONNECT\r\n"
                           "%F=S0000001\r\n"
                           "RECALL -I %F\r\n"
                           "SAVE -C NEWSET\r\n"
                           "SET -I %1S0000021.set\r\n"
                           "GET -I S0000002,%1got.set\r\n"
                           "DISP -S %1shots\r\n"
                           "DISP\r\n")
                .arg(user)
                .toUtf8();
        restoreUserFiles();
    }

    void restoreUserFiles()
    {
        for (auto it = userFiles.cbegin(); it != userFiles.cend(); ++it)
            if (readWhole(it.key()) != it.value()) writeWhole(it.key(), it.value());
    }
};

Fixture& fixture()
{
    static Fixture* f = new Fixture;
    return *f;
}

class Run
{
public:
    explicit Run(FuzzedDataProvider& in) : in_(in), f_(fixture())
    {
        op_.yesBits = in_.ConsumeIntegral<quint32>();
        op_.saveAnswer = f_.user + QStringLiteral("saved.set");
        core_ = std::make_unique<rz::core::Core>(op_);
        core_->setProgramFolder(f_.program);
        core_->connection().setAddress(f_.address);
        auto& s = session();
        s.setSocketless(true);
        // The timers fire only when the input says so.
        s.Timer1.setInterval(never);
        s.Timer2.setInterval(never);
        core_->capture().setStallMs(in_.ConsumeBool() ? 0 : never);
        QObject::connect(&core_->transfer(), &rz::setupfiles::Transfer::renameEnded,
                         [this] { renameField_ = false; });
        programBefore_ = filesUnder(f_.program);
        if (tracing) {
            QObject::connect(&s, &rz::link::Session::handlerInstalled, [](ReplyHandler h) {
                trace(QStringLiteral("    handler %1").arg(static_cast<int>(h)));
            });
            QObject::connect(&s, &rz::link::Session::statusChanged, [](const QString& text) {
                trace(QStringLiteral("    status %1").arg(text));
            });
        }
    }

    ~Run()
    {
        core_.reset();
        QCoreApplication::processEvents();
        QDir(f_.program + QStringLiteral("scratch")).removeRecursively();
        for (const QString& path : filesUnder(f_.user))
            if (!f_.userFiles.contains(path)) QFile::remove(path);
        f_.restoreUserFiles();
    }

    void play()
    {
        connectLink();
        for (int n = 0; n < maxActions && in_.remaining_bytes() > 0; ++n)
            act(in_.ConsumeIntegralInRange(0, 25));
        checkCut();
        checkEnd();
    }

private:
    static constexpr int never = 1 << 30;

    rz::link::Session& session() { return core_->session(); }

    // ConnectClick, and the link opens.
    void connectLink()
    {
        auto& s = session();
        if (s.flags.connected || !s.flags.linkIdle || s.flags.stepsRunning) return;
        core_->connection().ConnectClick();
        s.openSocketless();
        pump();
        check(s.flags.connected, "the connect event did not come");
    }

    // Until the program has taken in everything fed, and the stages it
    // queued have run.
    void pump()
    {
        auto& s = session();
        for (int i = 0; i < 100000; ++i) {
            // A fixed pause holds the reads until its timer; wait for it
            // rather than spin.
            if (s.sequenceWaiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            if (!s.linkOpen() || (s.bytesWaiting() == 0 && !s.sequenceWaiting())) break;
            check(i + 1 < 100000, "the receives never end");
        }
        QCoreApplication::processEvents();
    }

    // One reply, cut into pieces where the input says.
    void deliver(const QByteArray& reply)
    {
        if (!session().linkOpen() || reply.isEmpty()) return;
        QList<qsizetype> cuts;
        const int count = in_.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < count; ++i)
            cuts << in_.ConsumeIntegralInRange<qsizetype>(1, reply.size());
        cuts << reply.size();
        std::sort(cuts.begin(), cuts.end());
        trace(QStringLiteral("reply of %1 bytes: %2")
                  .arg(reply.size())
                  .arg(QString::fromLatin1(reply.left(40).toPercentEncoding(" ,.:;-"))));
        qsizetype from = 0;
        for (qsizetype to : cuts) {
            if (to <= from) continue;
            session().receiveBytes(QByteArrayView(reply).sliced(from, to - from));
            pump();
            from = to;
        }
    }

    QByteArray identification()
    {
        const char* versions[] = {"1.30", "1.10", "1.2", "x"};
        const QByteArray version = versions[in_.ConsumeIntegralInRange(0, 3)];
        return QByteArray("KX-4104").leftJustified(16, ' ') + ',' + "10001" + ',' +
               version.leftJustified(9, ' ') + "   \n";
    }

    QByteArray listing()
    {
        // Twelve bytes each, the zero bytes included.
        static const char* const names[] = {
            "S0000001.set", "S0000002.set", "S0000003.set", "PANELSET.set",   "   MYSET.set",
            "../../ab.set", "a/b/c/de.set", "S000.001.set", "NEWSET\0\0.set", "S0000001.SET",
        };
        QByteArray reply;
        const int count = in_.ConsumeIntegralInRange(0, 6);
        for (int i = 0; i < count; ++i) {
            reply += QByteArray(names[in_.ConsumeIntegralInRange(0, 9)], 12);
            reply += in_.ConsumeBool() ? ',' : static_cast<char>(in_.ConsumeIntegral<char>());
        }
        if (in_.ConsumeBool() || count == 0) reply += '\n';
        return reply;
    }

    QByteArray fileBlock()
    {
        const qint64 lengths[] = {204, 204, 0, 5, 65537, 99999999999};
        qint64 length = lengths[in_.ConsumeIntegralInRange(0, 5)];
        QByteArray header = QByteArray::number(length);
        if (in_.ConsumeBool()) header = in_.ConsumeBytesAsString(3).c_str() + header;
        QByteArray body(static_cast<int>(qMin<qint64>(length, 70000)), 's');
        // Mostly whole, so that what follows a whole file gets its turn.
        if (in_.ConsumeBool())
            body = body.left(in_.ConsumeIntegralInRange<int>(0, static_cast<int>(body.size()) + 8));
        return header + '\n' + body;
    }

    QByteArray bitmap()
    {
        QByteArray junk = QByteArray::fromStdString(in_.ConsumeBytesAsString(8));
        junk.replace("BM6", "BM5");
        const int sizes[] = {bitmapSize, bitmapSize, bitmapSize - 1, bitmapSize + 100, 4000};
        QByteArray bytes(sizes[in_.ConsumeIntegralInRange(0, 4)], 'p');
        bytes.replace(0, 3, "BM6");
        return junk + bytes;
    }

    // Replies from the instrument: made to fit an operation, or any bytes.
    void reply(int kind)
    {
        switch (kind) {
        case 0:
            deliver(identification());
            break;
        case 1:
            deliver(listing());
            break;
        case 2:
            deliver(fileBlock());
            break;
        case 3:
            deliver(bitmap());
            break;
        case 4:
            deliver("OK\n");
            break;
        default:
            deliver(QByteArray::fromStdString(
                in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange(1, 600))));
            break;
        }
    }

    void configureCapture()
    {
        auto& c = core_->captureControls();
        c.setFolder(f_.user + QStringLiteral("shots"));
        if (c.saveCheckEnabled()) c.setSaveChecked(in_.ConsumeBool());
        if (c.autoCheckEnabled()) c.setAutoChecked(in_.ConsumeBool());
        c.setManualNumbering(in_.ConsumeBool());
        if (c.pageNumEnabled()) c.setPageNum(in_.ConsumeIntegralInRange(1, 3));
        c.setSpinFileNum(in_.ConsumeIntegralInRange(0, 4));
    }

    QStringList dropped()
    {
        const QString names[] = {QStringLiteral("S0000021.set"), QStringLiteral("short.set"),
                                 QStringLiteral("S0000022.set"), QStringLiteral("missing.set")};
        QStringList paths;
        const int count = in_.ConsumeIntegralInRange(1, 3);
        for (int i = 0; i < count; ++i)
            paths << f_.user + names[in_.ConsumeIntegralInRange(0, 3)];
        return paths;
    }

    void act(int action)
    {
        auto& s = session();
        trace(QStringLiteral("action %1 (page %2, handler %3, status %4)")
                  .arg(action)
                  .arg(page_)
                  .arg(static_cast<int>(s.replyHandler()))
                  .arg(s.status()));
        auto& listing = core_->listing();
        auto& transfer = core_->transfer();
        const bool setupPage = page_ == 0;
        const bool menu = setupPage && listing.popupAttached();
        switch (action) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            reply(action);
            break;
        case 6:
            if (core_->mayChangePage()) page_ = 1 - page_;
            break;
        case 7: // the tree and the refresh button
            if (!setupPage) break;
            if (in_.ConsumeBool())
                listing.UpdataButClick();
            else
                listing.selectNode(in_.ConsumeIntegralInRange(0, 2));
            break;
        case 8:
            if (setupPage)
                listing.setSelectedRow(
                    in_.ConsumeIntegralInRange(-1, static_cast<int>(listing.entries().size())));
            break;
        case 9: // the list's menu
            if (!menu) break;
            switch (in_.ConsumeIntegralInRange(0, 4)) {
            case 4:
                core_->contents().ContentsClick();
                break;
            case 0:
                core_->setupOps().Set_RecallClick();
                break;
            case 1:
                core_->setupOps().OverWriteClick();
                break;
            case 2:
                core_->setupOps().NewClick();
                break;
            default:
                core_->setupOps().Delete1Click();
                break;
            }
            break;
        case 10:
            if (menu) transfer.PC1Click();
            break;
        case 11: // dropped, or pasted through the menu
            if (setupPage) core_->dropFiles(dropped());
            break;
        case 12:
            if (menu && !renameField_) renameField_ = transfer.Rename1Click();
            break;
        case 13:
            if (renameField_) {
                const QString names[] = {
                    QStringLiteral("S0000009.set"), QStringLiteral("S0000001.set"),
                    QStringLiteral("S0000002.set"), QStringLiteral("../e.set"), QString()};
                transfer.renameEntered(names[in_.ConsumeIntegralInRange(0, 4)]);
            }
            break;
        case 14: // any click elsewhere hides the rename field
            if (renameField_) {
                renameField_ = false;
                transfer.renameAbandoned();
            }
            break;
        case 15:
            if (setupPage) core_->sorter().SortButClick();
            break;
        case 16:
            if (!setupPage) configureCapture();
            break;
        case 17:
            if (!setupPage) core_->capture().CDSPClick();
            break;
        case 18:
            if (!setupPage) core_->capture().StopClick();
            break;
        case 19: // tool bar
            core_->setAutoFileText(f_.user + QStringLiteral("script.txt"));
            core_->runner().AutoRunClick();
            break;
        case 20:
            core_->runner().ToolStopClick();
            break;
        case 21: // tools menu and the front-panel window
            if (core_->runner().locked()) break;
            if (in_.ConsumeBool())
                core_->panelExchange().panel1Click();
            else
                core_->panelExchange().sendBack(rz::panel::PanelSettings{});
            break;
        case 22: // connect button and menu
            if (!s.flags.connected)
                connectLink();
            else if (!core_->runner().locked())
                core_->connection().ConnectClick();
            break;
        case 23:
            if (!core_->runner().locked()) core_->connection().QuitClick();
            break;
        case 24: // the instrument goes away
            cutLink();
            break;
        default: // a timer runs out
            for (QTimer* t : {&s.Timer1, &s.Timer2}) {
                if (!t->isActive()) continue;
                t->start(0);
                QCoreApplication::processEvents();
                t->setInterval(never);
            }
            pump();
            break;
        }
        pump();
    }

    void cutLink()
    {
        auto& s = session();
        s.closeSocketless();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        check(!s.linkOpen(), "a cut link not noticed");
    }

    // Whatever goes on ends when the link is cut under it.
    void checkCut()
    {
        const bool live = session().flags.connected;
        trace(QStringLiteral("cut (handler %1, status %2)")
                  .arg(static_cast<int>(session().replyHandler()))
                  .arg(session().status()));
        cutLink();
        trace(QStringLiteral("after the cut: handler %1, status %2")
                  .arg(static_cast<int>(session().replyHandler()))
                  .arg(session().status()));
        if (!live) return;
        const auto& fl = session().flags;
        check(!fl.stepsRunning, "a run outlives the link");
        check(!core_->sorter().running(), "a sort outlives the link");
        check(core_->capture().idle(), "a capture outlives the link");
        check(!core_->transfer().rename().inProgress(), "a rename outlives the link");
        check(!core_->transfer().busy(), "a transfer outlives the link");
    }

    // The program's own timers run out; a run that started without a link
    // and waits without a time-out is stopped with ストップ, as the operator
    // would.
    void timersRunOut()
    {
        auto& s = session();
        for (int round = 0; round < 4; ++round) {
            for (QTimer* t : {&s.Timer1, &s.Timer2}) {
                if (!t->isActive()) continue;
                t->start(0);
                QCoreApplication::processEvents();
                t->setInterval(never);
            }
            QCoreApplication::processEvents();
        }
        if (s.flags.stepsRunning) {
            trace(QStringLiteral("ストップ"));
            core_->runner().ToolStopClick();
        }
        QCoreApplication::processEvents();
    }

    static QStringList filesUnder(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // After the program's own timers: a new connect works, and then nothing
    // is under way or locked (an operation the operator's own disconnect left
    // waiting ends when the new connection takes the link).
    void checkEnd()
    {
        auto& s = session();
        const auto& fl = s.flags;
        timersRunOut();
        // A click anywhere hides a rename field still open.
        if (renameField_) {
            renameField_ = false;
            core_->transfer().renameAbandoned();
        }
        connectLink();
        deliver(QByteArray("KX-4104").leftJustified(16, ' ') + ",10001,1.30     \n");
        check(s.replyHandler() == ReplyHandler::ignoreReply && s.flags.stepReady,
              "a new connect does not identify");
        check(!fl.stepsRunning, "a run goes on");
        check(!core_->sorter().running(), "a sort goes on");
        check(core_->capture().idle(), "a capture goes on");
        check(!core_->transfer().rename().inProgress(), "a rename goes on");
        check(!core_->transfer().busy(), "a transfer goes on");
        check(core_->mayChangePage(), "pages locked");
        check(core_->listing().KXListChanging(), "tree locked");
        check(core_->listing().popupAttached(), "menu detached");
        check(!core_->runner().locked(), "window locked");
        check(s.keptCount >= 0 && s.keptCount < rz::link::Session::bufferSize, "kept bytes");
        cutLink();

        // User files: as they were, or whole where an operation writes.
        const QString shots = f_.user + QStringLiteral("shots/");
        for (const QString& path : filesUnder(f_.user)) {
            const QByteArray bytes = readWhole(path);
            if (f_.userFiles.value(path) == bytes) continue;
            if (path.startsWith(shots)) {
                const QString name = path.mid(shots.size());
                check(name.startsWith(QLatin1Char('D')) && name.endsWith(QLatin1String(".bmp")),
                      "a file other than a picture in the pictures' folder");
                check(bytes.size() == bitmapSize && bytes.startsWith("BM6"), "a partial picture");
                continue;
            }
            check(path.endsWith(QLatin1String("/saved.set")) ||
                      path.endsWith(QLatin1String("/got.set")),
                  "a user file changed");
        }
        for (auto it = f_.userFiles.cbegin(); it != f_.userFiles.cend(); ++it)
            check(QFileInfo::exists(it.key()), "a user file went");

        // The program's folder: nothing new outside its scratch area, and no
        // picture left half received.
        const QString scratch = s.scratch.folder();
        for (const QString& path : filesUnder(f_.program)) {
            check(programBefore_.contains(path) || path.startsWith(scratch),
                  "a file outside the scratch area");
            check(!path.endsWith(QLatin1String("capture.part")), "a picture part left behind");
        }
    }

    FuzzedDataProvider& in_;
    Fixture& f_;
    FuzzOperator op_;
    std::unique_ptr<rz::core::Core> core_;
    // "Display取得" is the page shown at start.
    int page_ = 1;
    bool renameField_ = false;
    QStringList programBefore_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStart();
    FuzzedDataProvider in(data, size);
    Run run(in);
    run.play();
    return 0;
}
