// How fast the simulated instrument draws its screen and delivers ":CDSP?"
// over loopback, whole and in chunks. Prints figures; asserts nothing.

#include "PanelRecord.h"
#include "ScreenRenderer.h"
#include "SimHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <cstdio>

using namespace kxsim;

namespace
{

const QHostAddress Address(QStringLiteral("127.0.0.203"));

// A single connection asks `count` times in turn. The result is ms per bitmap on average, or -1 if
// the connection fails or a reply comes up short.
double fetchBitmaps(int count)
{
    QTcpSocket socket;
    socket.connectToHost(Address, 5198);
    if (!socket.waitForConnected(5000)) return -1;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        socket.write(":CDSP?\n");
        socket.flush();
        qint64 got = 0;
        const QDeadlineTimer deadline(10000);
        // Each bitmap gets 10 s; a one-second wait without data just tries again until that
        // deadline.
        while (got < ScreenRenderer::BitmapSize && !deadline.hasExpired()) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1000)) continue;
            got += socket.readAll().size();
        }
        // Any total other than BitmapSize fails the whole fetch.
        if (got != ScreenRenderer::BitmapSize) return -1;
    }
    return double(t.nsecsElapsed()) / 1e6 / count;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    const PanelRecord record;
    constexpr int Renders = 50;
    QElapsedTimer t;
    t.start();
    // The sizes are summed and printed so that the result of each render is used.
    qsizetype sink = 0;
    for (int i = 0; i < Renders; ++i)
        sink += ScreenRenderer::render(record).size();
    std::printf("render: %.2f ms per 385078-byte bitmap (%d renders, %lld bytes)\n",
                double(t.nsecsElapsed()) / 1e6 / Renders, Renders, static_cast<long long>(sink));

    SimOptions o;
    o.address = Address;
    SimHost host(o);
    if (!host.start()) {
        std::fprintf(stderr, "bench_sim: cannot listen on %s:5198\n",
                     qPrintable(Address.toString()));
        return 1;
    }
    // chunk 0 means the reply is sent whole; gap is in ms between chunks; count is the number of
    // fetches.
    struct Case {
        const char* name;
        int chunk;
        int gap;
        int count;
    };
    for (const Case& c : {Case{"whole", 0, 0, 20}, Case{"chunks of 4096, no gap", 4096, 0, 10},
                          Case{"chunks of 4096, 2 ms gaps", 4096, 2, 3}}) {
        // Before each case, only the chunk shape of the host's current options is changed, then
        // applied.
        SimOptions shape = host.options();
        shape.chunkSize = c.chunk;
        shape.chunkGapMs = c.gap;
        host.setOptions(shape);
        const double ms = fetchBitmaps(c.count);
        // A failed case is reported and the remaining cases still run.
        if (ms < 0) {
            std::printf(":CDSP? %s: failed\n", c.name);
            continue;
        }
        // Bytes per ms divided by 1000 gives MB/s: 400000 bytes in 10 ms is 40 MB/s.
        std::printf(":CDSP? %s: %.1f ms per bitmap (%.1f MB/s, %d fetches)\n", c.name, ms,
                    ScreenRenderer::BitmapSize / ms / 1000.0, c.count);
    }
    return 0;
}
