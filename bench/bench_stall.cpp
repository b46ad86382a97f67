// How long the user-interface thread goes unanswered while the program
// works the link: a 5 ms timer on that thread notes the longest gap between
// two of its ticks during each operation against the simulator. Beside it,
// the fixed pauses between the pieces of the commands as the simulator saw
// them arrive, against their designed length.
#include "autorun/StepRunner.h"
#include "BenchSupport.h"
#include "capture/CaptureControls.h"
#include "capture/CaptureSeries.h"
#include "core/Core.h"
#include "discovery/Discovery.h"
#include "panel/PanelExchange.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/Transfer.h"

#include <SimHost.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using rz::setupfiles::SetupFileOps;
using rz::setupfiles::Sorter;
using rz::setupfiles::StoreListing;
using rz::setupfiles::Transfer;

namespace
{

const QString address = QStringLiteral("127.0.86.200");
// The search covers a /24 of loopback addresses only.
const QString searchRange = QStringLiteral("127.0.91.0/24");

QString setupName(int i)
{
    return QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0'));
}

// The longest gap between two ticks of a 5 ms timer, from start() on.
class StallMeter
{
public:
    StallMeter()
    {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            // RZ_STALL_TRACE=1 names every long gap, to find what caused it.
            if (trace_ && now - last_ > 30'000'000)
                std::printf("      gap %.1f ms ending at %.1f ms\n", (now - last_) / 1e6,
                            now / 1e6);
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        timer_.start();
    }
    double stopMs()
    {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return longest_ / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    const bool trace_ = qEnvironmentVariableIsSet("RZ_STALL_TRACE");
};

bool linkQuiet(rz::core::Core& core)
{
    const auto& s = core.session();
    return s.flags.linkIdle && s.replyHandler() == rz::link::ReplyHandler::ignoreReply;
}

// Gaps (ms) in the simulator's log: after each chunk that ends with `after`
// to the next chunk, or before each chunk that starts with `before` from the
// chunk ahead of it.
QList<double> gapsAfter(const QList<kxsim::LogEntry>& log, const QByteArray& after)
{
    QList<double> out;
    for (qsizetype i = 0; i + 1 < log.size(); ++i)
        if (log[i].bytes.endsWith(after)) out << (log[i + 1].usec - log[i].usec) / 1000.0;
    return out;
}

QList<double> gapsBefore(const QList<kxsim::LogEntry>& log, const QByteArray& before)
{
    QList<double> out;
    for (qsizetype i = 1; i < log.size(); ++i)
        if (log[i].bytes.startsWith(before)) out << (log[i].usec - log[i - 1].usec) / 1000.0;
    return out;
}

void printPause(const char* what, int designed, QList<double> gaps)
{
    if (gaps.isEmpty()) {
        std::printf("    %-34s designed %3d ms: none seen\n", what, designed);
        return;
    }
    std::sort(gaps.begin(), gaps.end());
    const bool within = gaps.first() >= designed && gaps.last() <= designed + 10;
    std::printf("    %-34s designed %3d ms: min %7.1f  max %7.1f  (%lld gaps)%s\n", what, designed,
                gaps.first(), gaps.last(), static_cast<long long>(gaps.size()),
                within ? "" : "  OUTSIDE [designed, +10]");
}

struct Result {
    const char* name;
    double stallMs;
    double totalMs;
    bool ok;
};

Result measure(const char* name, const std::function<void()>& start,
               const std::function<bool()>& done, int timeoutMs)
{
    StallMeter meter;
    QElapsedTimer t;
    meter.start();
    t.start();
    start();
    const bool ok = waitUntil(done, timeoutMs);
    const double total = t.nsecsElapsed() / 1e6;
    return {name, meter.stopMs(), total, ok};
}

// As measure(), ending on the operation's result signal rather than a
// condition looked at: `start` arms `finish` and starts the operation.
Result measureUntil(const char* name,
                    const std::function<void(const std::function<void()>& finish)>& start,
                    int timeoutMs)
{
    StallMeter meter;
    QElapsedTimer t;
    QEventLoop loop;
    bool ended = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    meter.start();
    t.start();
    start([&] {
        ended = true;
        loop.quit();
    });
    if (!ended) {
        deadline.start(timeoutMs);
        loop.exec();
    }
    const double total = t.nsecsElapsed() / 1e6;
    return {name, meter.stopMs(), total, ended};
}

void printResult(const Result& r)
{
    std::printf("  %-40s longest gap %9.1f ms   (operation %8.1f ms)%s\n", r.name, r.stallMs,
                r.totalMs, r.ok ? "" : "  DID NOT END");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int sortFiles = argc > 1 ? QByteArray(argv[1]).toInt() : 50;
    const int uploads = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    const int pictures = argc > 3 ? QByteArray(argv[3]).toInt() : 20;
    const int scriptLines = argc > 4 ? QByteArray(argv[4]).toInt() : 20;

    kxsim::SimOptions so;
    so.address = QHostAddress(address);
    kxsim::SimHost sim(so);
    if (!sim.start()) {
        std::fprintf(stderr, "cannot listen on %s:5198\n", qPrintable(address));
        return 1;
    }
    QTemporaryDir dir;
    SilentOperator op(true); // Yes to every question
    rz::core::Core core(op);
    core.setProgramFolder(dir.path());
    core.connection().setAddress(address);
    if (!connectCore(core)) {
        std::fprintf(stderr, "no identification from the simulator\n");
        return 1;
    }
    auto& s = core.session();
    core.listing().selectNode(StoreListing::Internal);
    waitUntil([&] { return linkQuiet(core); }, 5000);

    std::printf("longest gap of a 5 ms timer on the user-interface thread\n");

    // (a) A sort of many files, stored in descending order.
    sim.clearStore(kxsim::Store::Internal);
    for (int i = sortFiles; i >= 1; --i)
        sim.putFile(kxsim::Store::Internal, setupName(i).toLatin1(), QByteArray(204, char(i)));
    core.listing().UpdataButClick();
    waitUntil([&] { return linkQuiet(core); }, 5000);
    sim.clearLog();
    const QString sortLabel = QStringLiteral("sort of %1 files").arg(sortFiles);
    const QByteArray sortName = sortLabel.toLatin1();
    std::optional<rz::link::OperationResult> sortResult;
    QObject::connect(&core.sorter(), &rz::setupfiles::Sorter::finished, &core.sorter(),
                     [&](const rz::link::OperationResult& r) { sortResult = r; });
    const Result sort = measure(
        sortName.constData(), [&] { core.sorter().SortButClick(); },
        [&] { return sortResult && sortResult->ok(); }, sortFiles * 5000);
    printResult(sort);
    const auto sortLog = sim.log();

    // (b) Dropped files uploaded one after the other.
    QStringList paths;
    for (int i = 0; i < uploads; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("U%1.set").arg(i, 7, 10, QLatin1Char('0')));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(204, char('a' + i % 26)));
        paths << path;
    }
    waitUntil([&] { return linkQuiet(core); }, 5000);
    sim.clearLog();
    const QByteArray uploadName =
        QStringLiteral("upload of %1 dropped files").arg(uploads).toLatin1();
    const Result upload = measure(
        uploadName.constData(), [&] { core.transfer().uploadFiles(paths); },
        [&] { return !core.transfer().busy() && linkQuiet(core); }, uploads * 5000);
    printResult(upload);
    const auto uploadLog = sim.log();

    // (c) A capture series, the pictures kept in the scratch file only.
    auto& controls = core.captureControls();
    controls.setAutoChecked(true);
    controls.setSaveChecked(false);
    int shown = 0;
    QObject::connect(&core.capture(), &rz::capture::CaptureSeries::pictureCompleted,
                     [&] { ++shown; });
    const QByteArray captureName =
        QStringLiteral("capture series of %1 pictures").arg(pictures).toLatin1();
    // "ストップ" as the operator would press it: after the receive that
    // completed the picture, while the next one is on its way.
    QObject::connect(&core.capture(), &rz::capture::CaptureSeries::pictureCompleted, [&] {
        if (shown == pictures)
            QTimer::singleShot(0, &core.capture(), [&] { core.capture().StopClick(); });
    });
    const Result capture = measureUntil(
        captureName.constData(),
        [&](const std::function<void()>& finish) {
            QObject::connect(&core.capture(), &rz::capture::CaptureSeries::finished, finish);
            core.capture().CDSPClick();
        },
        pictures * 10000);
    printResult(capture);
    controls.setAutoChecked(false);

    // (d) A script of recalls and saves.
    waitUntil([&] { return linkQuiet(core); }, 5000);
    QFile script(dir.filePath(QStringLiteral("script.txt")));
    script.open(QIODevice::WriteOnly);
    for (int i = 0; i < scriptLines; ++i)
        script.write(i % 2 == 0 ? "RECALL -I S0000001\r\n" : "SAVE -I S0000002\r\n");
    script.close();
    core.setAutoFileText(script.fileName());
    sim.clearLog();
    const QByteArray scriptName =
        QStringLiteral("script of %1 recall/save lines").arg(scriptLines).toLatin1();
    const Result run = measure(
        scriptName.constData(), [&] { core.runner().AutoRunClick(); },
        [&] { return !s.flags.stepsRunning && linkQuiet(core); }, scriptLines * 2000);
    printResult(run);
    const auto scriptLog = sim.log();

    // (e) A panel exchange: the panel file fetched to the PC.
    waitUntil([&] { return linkQuiet(core); }, 5000);
    sim.clearLog();
    const Result panel = measureUntil(
        "panel exchange (fetch)",
        [&](const std::function<void()>& finish) {
            QObject::connect(&core.panelExchange(), &rz::panel::PanelExchange::finished, finish);
            core.panelExchange().panel1Click();
        },
        20000);
    printResult(panel);
    const auto panelLog = sim.log();

    // (f) A search of a /24 of loopback addresses: three simulators answer,
    // the rest refuse.
    std::vector<std::unique_ptr<kxsim::SimHost>> found;
    for (const char* place : {"127.0.91.10", "127.0.91.100", "127.0.91.250"}) {
        kxsim::SimOptions o;
        o.address = QHostAddress(QString::fromLatin1(place));
        found.push_back(std::make_unique<kxsim::SimHost>(o));
        if (!found.back()->start()) {
            std::fprintf(stderr, "cannot listen on %s:5198\n", place);
            return 1;
        }
    }
    rz::discovery::Discovery discovery;
    const QByteArray searchName = QStringLiteral("search of %1").arg(searchRange).toLatin1();
    const Result search = measureUntil(
        searchName.constData(),
        [&](const std::function<void()>& finish) {
            QObject::connect(&discovery, &rz::discovery::Discovery::finished, finish);
            if (!discovery.start(rz::discovery::parseRanges({searchRange}))) finish();
        },
        120000);
    printResult(search);
    std::printf("    (%lld found)\n", static_cast<long long>(discovery.findings().size()));

    std::printf("designed pauses as the simulator saw them (ms)\n");
    std::printf("  sort:\n");
    printPause("name to \";GET?\"", SetupFileOps::namePauseMs, gapsBefore(sortLog, ";GET?\n"));
    printPause("name to \";DEL\"", SetupFileOps::namePauseMs, gapsBefore(sortLog, ";DEL\n"));
    {
        // After every delete but the last the next delete follows.
        QList<double> g = gapsAfter(sortLog, ";DEL\n");
        if (!g.isEmpty()) g.removeLast();
        printPause("\";DEL\" to the next delete", Sorter::deletePauseMs, g);
        const QList<double> last = gapsAfter(sortLog, ";DEL\n").mid(g.size());
        printPause("last \";DEL\" to the first upload",
                   Sorter::deletePauseMs + Transfer::uploadPauseMs, last);
    }
    printPause("name to \";SET 204\"", SetupFileOps::namePauseMs,
               gapsBefore(sortLog, ";SET 204\n"));
    std::printf("  upload:\n");
    printPause("name to \";SET 204\"", SetupFileOps::namePauseMs,
               gapsBefore(uploadLog, ";SET 204\n"));
    {
        // The 204 bytes of a file are a chunk of their own, ahead of the
        // listing that shows it.
        QList<double> g;
        for (qsizetype i = 0; i + 1 < uploadLog.size(); ++i)
            if (uploadLog[i].bytes.size() == Transfer::setupFileSize &&
                uploadLog[i + 1].bytes.contains("LST?"))
                g << (uploadLog[i + 1].usec - uploadLog[i].usec) / 1000.0;
        printPause("file block to the listing", Transfer::uploadPauseMs, g);
    }
    std::printf("  script:\n");
    printPause("name to \";RCL\"", SetupFileOps::namePauseMs, gapsBefore(scriptLog, ";RCL\n"));
    printPause("\";RCL\" to the next command", SetupFileOps::recallPauseMs,
               gapsAfter(scriptLog, ";RCL\n"));
    printPause("name to \";SAV\"", SetupFileOps::namePauseMs, gapsBefore(scriptLog, ";SAV\n"));
    std::printf("  panel exchange:\n");
    printPause("name to \";SAV\"", SetupFileOps::namePauseMs, gapsBefore(panelLog, ";SAV\n"));
    printPause("name to \";GET?\"", SetupFileOps::namePauseMs, gapsBefore(panelLog, ";GET?\n"));

    const bool allOk = sort.ok && upload.ok && capture.ok && run.ok && panel.ok && search.ok;
    return allOk ? 0 : 1;
}
