// What the traffic log costs the receive path: a continuous capture series
// from the simulated instrument, milliseconds per picture with the log
// closed (nobody listens to the link's bytes), recording, and closed again;
// the lines a recorded picture adds. Prints figures; asserts nothing.

#include "BenchSupport.h"
#include "core/Core.h"
#include "link/TrafficLog.h"
#include "SimHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

const QHostAddress Address(QStringLiteral("127.0.1.5"));
constexpr int Pictures = 100;

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    kxsim::SimOptions o;
    o.address = Address;
    kxsim::SimHost host(o);
    if (!host.start()) {
        std::fprintf(stderr, "bench_trafficlog: cannot listen on %s:5198\n",
                     qPrintable(Address.toString()));
        return 1;
    }
    QTemporaryDir dir;
    SilentOperator op;
    rz::core::Core core(op);
    core.setProgramFolder(dir.path());
    core.connection().setAddress(Address.toString());
    auto& c = core.captureControls();
    c.setAutoChecked(true);
    int pictures = 0;
    QObject::connect(&core.capture(), &rz::capture::CaptureSeries::pictureCompleted, [&] {
        ++pictures;
        host.clearLog();
    });
    core.connection().ConnectClick();
    auto& s = core.session();
    if (!waitUntil([&] { return s.flags.connected && s.flags.stepReady; }, 5000)) return 1;

    rz::link::TrafficLog log(s);
    // ms per picture over `Pictures` pictures of one running series.
    const auto measure = [&](bool recording) {
        log.setRecording(recording);
        const int from = pictures;
        QElapsedTimer t;
        t.start();
        if (!waitUntil([&] { return pictures >= from + Pictures; }, 120000)) return -1.0;
        return double(t.elapsed()) / Pictures;
    };
    core.capture().CDSPClick();
    if (!waitUntil([&] { return pictures >= 5; }, 10000)) return 1;
    const double closed = measure(false);
    const qsizetype before = log.lineCount();
    const double open = measure(true);
    const qsizetype lines = log.lineCount() - before;
    const double closedAgain = measure(false);
    core.capture().StopClick();

    std::printf("bench_trafficlog: %d pictures each, ms per picture\n", Pictures);
    std::printf("  log closed          %8.2f\n", closed);
    std::printf("  log recording       %8.2f  (%lld lines, %.1f per picture, kept %d at most)\n",
                open, static_cast<long long>(lines), double(lines) / Pictures,
                rz::link::TrafficLog::maxLines);
    std::printf("  log closed again    %8.2f\n", closedAgain);
    return closed < 0 || open < 0 || closedAgain < 0 ? 1 : 0;
}
