// How long a search of a /24 takes on loopback (127.0.53.0/24 only), and how
// many connections it holds at once: three simulated instruments and
// addresses that refuse; then every address accepting and never answering,
// the case its time-out bounds. Prints figures; asserts nothing.

#include "BenchSupport.h"
#include "discovery/Discovery.h"
#include "SimHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace rz::discovery;

namespace
{

// seconds stays -1 when the search fails to start or does not end; others counts findings that
// answered but were not identified.
struct Run {
    double seconds = -1;
    int identified = 0;
    int others = 0;
    int peak = 0;
    qint64 boundMs = 0;
};

Run search(const QString& range)
{
    Discovery d;
    const RangeList ranges = parseRanges({range});
    Run r;
    // The time-out bound depends on the number of addresses in the range.
    r.boundMs = d.worstCaseMs(qsizetype(ranges.addressCount()));
    QElapsedTimer t;
    t.start();
    if (!d.start(ranges)) return r;
    // The wait allows four times the bound plus 10 s; a bound of 3000 ms gives 22000 ms. On
    // time-out the search is cancelled and seconds stays -1.
    if (!waitUntil([&] { return !d.running(); }, int(r.boundMs) * 4 + 10000)) {
        d.cancel();
        return r;
    }
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    // Each finding is counted exactly once, either as identified or as other.
    for (const Finding& f : d.findings())
        (f.identified ? r.identified : r.others) += 1;
    r.peak = d.peakOpenConnections();
    return r;
}

void print(const char* what, const Run& r)
{
    // Prints the peak of connections in flight beside the discovery's default limit.
    std::printf("%s: %.2f s (bound from the time-outs %.1f s), %d identified, %d answering "
                "unidentified, peak %d connections in flight (limit %d)\n",
                what, r.seconds, double(r.boundMs) / 1000, r.identified, r.others, r.peak,
                Discovery::DefaultInFlight);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString range = QStringLiteral("127.0.53.0/24");

    {
        // The simulators live only in this block and are destroyed at its end, so their addresses
        // are free for the silent servers.
        std::vector<std::unique_ptr<kxsim::SimHost>> sims;
        // Three addresses inside the range, given the distinct serials 80001, 80002 and 80003.
        const char* places[] = {"127.0.53.10", "127.0.53.100", "127.0.53.250"};
        int serial = 80001;
        for (const char* place : places) {
            kxsim::SimOptions o;
            o.address = QHostAddress(QString::fromLatin1(place));
            o.serial = QByteArray::number(serial++);
            sims.push_back(std::make_unique<kxsim::SimHost>(o));
            if (!sims.back()->start()) {
                std::fprintf(stderr, "cannot listen on %s:5198\n", place);
                return 1;
            }
        }
        print("/24, three simulators, the rest refusing", search(range));
    }

    {
        // Every address of the /24 accepts and keeps silent.
        std::vector<std::unique_ptr<QTcpServer>> silent;
        // Hosts 1 to 254 are every address of the /24 except .0 and .255.
        for (int host = 1; host <= 254; ++host) {
            auto server = std::make_unique<QTcpServer>();
            // Nothing reads from or writes to connections accepted by these servers, so each
            // search probe meets silence and ends only by its time-out.
            if (!server->listen(QHostAddress(QStringLiteral("127.0.53.%1").arg(host)), 5198)) {
                std::fprintf(stderr, "cannot listen on 127.0.53.%d:5198\n", host);
                return 1;
            }
            silent.push_back(std::move(server));
        }
        print("/24, every address accepting and silent", search(range));
    }
    return 0;
}
