// A long session on one connection against the kxsim program: 10,000
// captures, 2,000 listings and 1,000 download/upload pairs, one after the
// other. For each kind: resident memory, open file descriptors and time per
// operation at its start and at its end. The goal: memory grows by less than
// 1 MiB over the session, descriptors do not grow, and the time per
// operation stays flat within noise. Prints figures; asserts nothing.
//
//   bench_soak [captures listings pairs]
//
// kxsim runs as a process of its own (on 127.0.0.212), so that its log of
// everything it received is no part of the program's memory.

#include "BenchSupport.h"
#include "core/Core.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{

const QString address = QStringLiteral("127.0.0.212");

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').at(0).toLong();
    return -1;
}

long openDescriptors()
{
    return static_cast<long>(QDir(QStringLiteral("/proc/self/fd"))
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                 .size());
}

// "PCへ保存" answers with the same file every time, and the file dropped
// back replaces the one listed under its name.
class SoakOperator : public SilentOperator
{
public:
    SoakOperator() : SilentOperator(true) {}
    QString target;
    QString chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return target;
    }
};

struct Figures {
    long kb = 0;
    long fds = 0;
    double ms = 0; // mean over a block of operations
};

struct Kind {
    const char* name;
    int count;
    std::function<bool()> once; // one operation, to its end; false when it did not end
};

Figures measure(const Kind& kind, int from, int block, double* total)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < block; ++i)
        if (!kind.once()) {
            std::fprintf(stderr, "bench_soak: %s %d did not end\n", kind.name, from + i);
            std::exit(1);
        }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    *total += ms;
    return {residentKb(), openDescriptors(), ms / block};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto countArg = [&](int i, int fallback) {
        return args.size() > i ? args.at(i).toInt() : fallback;
    };
    const int captures = countArg(1, 10000);
    const int listings = countArg(2, 2000);
    const int pairs = countArg(3, 1000);

    QProcess sim;
    sim.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../kxsim"));
    sim.setArguments({QStringLiteral("--listen"), address});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    if (!sim.waitForReadyRead(5000) || !sim.readAll().contains("listening")) {
        std::fprintf(stderr, "bench_soak: kxsim does not listen on %s:5198\n", qPrintable(address));
        return 1;
    }

    QTemporaryDir dir;
    SoakOperator op;
    rz::core::Core core(op);
    core.setProgramFolder(dir.path());
    auto& s = core.session();
    auto& listing = core.listing();
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    if (!waitUntil(
            [&] {
                return s.flags.connected && s.flags.stepReady &&
                       s.replyHandler() == rz::link::ReplyHandler::ignoreReply;
            },
            5000)) {
        std::fprintf(stderr, "bench_soak: no connection\n");
        return 1;
    }
    const auto idle = [&] {
        return s.replyHandler() == rz::link::ReplyHandler::ignoreReply && core.capture().idle() &&
               !core.transfer().busy();
    };

    // Captures go to the scratch file, one picture per press.
    auto& controls = core.captureControls();
    controls.setAutoChecked(false);
    controls.setSaveChecked(false);
    int pictures = 0;
    QObject::connect(&core.capture(), &rz::capture::CaptureSeries::pictureCompleted,
                     [&] { ++pictures; });
    int listed = 0;
    QObject::connect(&listing, &rz::setupfiles::StoreListing::listingCompleted, [&] { ++listed; });
    listing.selectNode(rz::setupfiles::StoreListing::Internal);
    if (!waitUntil([&] { return listed > 0 && idle(); }, 5000)) return 1;

    // Each pair fetches S0000001.set into a file of the user's and drops that
    // file back, which puts it on the instrument as S0000031.set.
    op.target = dir.filePath(QStringLiteral("S0000031.set"));

    const QList<Kind> kinds{
        {"capture", captures,
         [&] {
             const int before = pictures;
             core.capture().CDSPClick();
             return waitUntil([&] { return pictures > before && idle(); }, 10000);
         }},
        {"listing", listings,
         [&] {
             const int before = listed;
             listing.UpdataButClick();
             return waitUntil([&] { return listed > before && idle(); }, 10000);
         }},
        {"download+upload", pairs,
         [&] {
             listing.setSelectedRow(
                 static_cast<int>(listing.entries().indexOf(QStringLiteral("S0000001.set"))));
             core.transfer().PC1Click();
             if (!waitUntil(idle, 10000)) return false;
             const int before = listed;
             core.dropFiles({op.target});
             return waitUntil([&] { return listed > before && idle(); }, 10000);
         }},
    };

    std::printf("bench_soak against kxsim at %s:5198, one connection\n", qPrintable(address));
    std::printf("%-16s %8s | %10s %5s %10s | %10s %5s %10s\n", "operation", "count", "start kB",
                "fds", "ms/op", "end kB", "fds", "ms/op");
    long firstKb = -1, firstFds = -1;
    Figures last;
    for (const Kind& kind : kinds) {
        // The first and the last tenth (at least 10, at most 200) are
        // measured; what lies between only runs.
        const int block = std::clamp(kind.count / 10, 10, 200);
        double total = 0;
        measure(kind, 0, std::min(block, kind.count), &total); // warm-up
        const Figures start = measure(kind, block, block, &total);
        if (firstKb < 0) {
            firstKb = start.kb;
            firstFds = start.fds;
        }
        for (int i = 2 * block; i < kind.count - block; ++i)
            if (!kind.once()) {
                std::fprintf(stderr, "bench_soak: %s %d did not end\n", kind.name, i);
                return 1;
            }
        const Figures end = measure(kind, kind.count - block, block, &total);
        std::printf("%-16s %8d | %10ld %5ld %10.3f | %10ld %5ld %10.3f\n", kind.name, kind.count,
                    start.kb, start.fds, start.ms, end.kb, end.fds, end.ms);
        std::fflush(stdout);
        last = end;
    }
    std::printf("over the session: resident memory %+ld kB (goal: less than 1024), "
                "descriptors %+ld (goal: 0)\n",
                last.kb - firstKb, last.fds - firstFds);
    core.connection().QuitClick();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
