// Continuous screen capture from the simulated instrument: pictures per second
// through the program's capture path (without and with the viewer showing
// each picture offscreen) beside a plain socket client that asks for and
// writes the same bitmaps, and the resident memory after 10 and after 500
// pictures. Prints figures; asserts nothing.

#include "BenchSupport.h"
#include "capture/TImageForm.h"
#include "core/Core.h"
#include "SimHost.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace
{

// The simulator, the program's capture and the plain client all use this address on port 5198.
const QHostAddress Address(QStringLiteral("127.0.0.80"));
// Every picture has this size, in the program's series and in the plain client alike.
constexpr int bitmapSize = rz::capture::CaptureSeries::bitmapSize;

// The program's own path: a continuous series into the scratch file.
class ProgramCapture
{
public:
    // op_ is declared before core_, so it is constructed first and outlives core_, which is built
    // on it.
    explicit ProgramCapture(const QString& folder) : core_(op_)
    {
        core_.setProgramFolder(folder);
        core_.connection().setAddress(Address.toString());
        auto& c = core_.captureControls();
        c.setAutoChecked(true);
        c.setSaveChecked(false);
        // Each completed picture raises the counter that run() polls.
        QObject::connect(&core_.capture(), &rz::capture::CaptureSeries::pictureCompleted,
                         [this] { ++pictures_; });
    }

    // Succeeds only if, within 5 s, the session is connected, ready for steps and back to ignoring
    // replies.
    bool connect()
    {
        core_.connection().ConnectClick();
        auto& s = core_.session();
        return waitUntil(
            [&] {
                return s.flags.connected && s.flags.stepReady &&
                       s.replyHandler() == rz::link::ReplyHandler::ignoreReply;
            },
            5000);
    }

    rz::capture::CaptureSeries& series() { return core_.capture(); }
    int pictures() const { return pictures_; }

    // Runs until `count` pictures have been shown; ms per picture, -1 on failure.
    double run(int count, const std::function<void(int)>& at = {})
    {
        // The counter is reset so that only this run's pictures are timed.
        pictures_ = 0;
        QElapsedTimer t;
        t.start();
        series().CDSPClick();
        int seen = 0;
        while (pictures_ < count) {
            // Each new picture must come within 10 s, or the run returns -1 and leaves the series
            // running.
            if (!waitUntil([&] { return pictures_ > seen; }, 10000)) return -1;
            seen = pictures_;
            // `at` receives the latest count, which can skip values when several pictures complete
            // between checks, so callers test with >= rather than ==.
            if (at) at(seen);
        }
        // The average divides by the pictures actually counted, which may be more than `count`.
        const double ms = double(t.nsecsElapsed()) / 1e6 / pictures_;
        // The series ends on its result.
        if (!series().idle()) {
            // The loop ends on the series' finished signal or after 10 s, whichever comes first.
            QEventLoop loop;
            QObject::connect(&series(), &rz::capture::CaptureSeries::finished, &loop,
                             &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            series().StopClick();
            loop.exec();
        }
        // A series still not idle after the stop counts as a failed run.
        if (!series().idle()) return -1;
        return ms;
    }

private:
    SilentOperator op_;
    rz::core::Core core_;
    int pictures_ = 0;
};

// The least a client can do: ask, find the start, write the bitmap, repeat.
double plainClient(const QString& path, int count, kxsim::SimHost& host)
{
    QTcpSocket socket;
    socket.connectToHost(Address, 5198);
    if (!socket.waitForConnected(5000)) return -1;
    // Low delay disables Nagle's algorithm, so the short request goes out at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        // The file is truncated for every picture, so it ends holding only the last bitmap.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
        socket.write(":CDSP?\n");
        socket.flush();
        qint64 got = 0;
        bool started = false;
        const QDeadlineTimer deadline(10000);
        // Each picture gets 10 s in all; a one-second wait without data just tries again until
        // that deadline.
        while (got < bitmapSize && !deadline.hasExpired()) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1000)) continue;
            // At most the bytes still missing are read, so no data past this bitmap is taken.
            QByteArray chunk = socket.read(bitmapSize - got);
            if (!started) {
                // Bytes before the first "BM6" are dropped, and a chunk without it is discarded
                // whole.
                const qsizetype p = chunk.indexOf("BM6");
                if (p < 0) continue;
                chunk.remove(0, p);
                started = true;
            }
            file.write(chunk);
            got += chunk.size();
        }
        if (got != bitmapSize) return -1;
        // The simulator's log is cleared after each picture, as it is on the program's path.
        host.clearLog();
    }
    return double(t.nsecsElapsed()) / 1e6 / count;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is created, so the viewer widget needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kxsim::SimOptions o;
    o.address = Address;
    kxsim::SimHost host(o);
    if (!host.start()) {
        std::fprintf(stderr, "bench_capture: cannot listen on %s:5198\n",
                     qPrintable(Address.toString()));
        return 1;
    }
    QTemporaryDir dir;
    // The simulator logs every command it receives (for tests); that log is
    // no part of the program's memory.
    const auto forgetLog = [&host] { host.clearLog(); };

    // Memory first, so that the peak belongs to the capture with the viewer.
    rz::capture::TImageForm viewer;
    ProgramCapture withViewer(dir.path());
    // The viewer shows every picture of this series, so this run includes the drawing.
    QObject::connect(&withViewer.series(), &rz::capture::CaptureSeries::pictureCompleted, &viewer,
                     &rz::capture::TImageForm::showPicture);
    QObject::connect(&withViewer.series(), &rz::capture::CaptureSeries::pictureCompleted,
                     forgetLog);
    if (!withViewer.connect()) {
        std::fprintf(stderr, "bench_capture: no connection\n");
        return 1;
    }
    long rss10 = 0, hwm10 = 0, rss500 = 0, hwm500 = 0;
    // Memory is sampled once, at the first count of 10 or more; rss10 still 0 marks it as not yet
    // taken.
    const double viewerMs = withViewer.run(500, [&](int n) {
        if (n >= 10 && rss10 == 0) {
            rss10 = statusKiB("VmRSS:");
            hwm10 = statusKiB("VmHWM:");
        }
    });
    rss500 = statusKiB("VmRSS:");
    hwm500 = statusKiB("VmHWM:");

    constexpr int Pictures = 200;
    // The second capture has no viewer connected, only the log clearing.
    ProgramCapture bare(dir.path());
    QObject::connect(&bare.series(), &rz::capture::CaptureSeries::pictureCompleted, forgetLog);
    if (!bare.connect()) return 1;
    const double programMs = bare.run(Pictures);
    // The plain client runs after the program's series has ended, against the same simulator.
    const double plainMs = plainClient(dir.filePath(QStringLiteral("plain.bmp")), Pictures, host);
    if (viewerMs < 0 || programMs < 0 || plainMs < 0) {
        std::fprintf(stderr, "bench_capture: a capture did not complete\n");
        return 1;
    }

    std::printf("pictures of %d bytes from kxsim at %s:5198\n", bitmapSize,
                qPrintable(Address.toString()));
    std::printf("plain QTcpSocket client:        %7.1f pictures/s (%.2f ms each, %d pictures)\n",
                1000.0 / plainMs, plainMs, Pictures);
    std::printf("program, no viewer:             %7.1f pictures/s (%.2f ms each, %d pictures)\n",
                1000.0 / programMs, programMs, Pictures);
    std::printf("program, viewer shows each one: %7.1f pictures/s (%.2f ms each, 500 pictures)\n",
                1000.0 / viewerMs, viewerMs);
    // The figures are ms per picture, so plain over program is the program's pictures per second
    // over the plain client's.
    std::printf("ratio program/plain: %.2f without viewer, %.2f with viewer\n", plainMs / programMs,
                plainMs / viewerMs);
    std::printf("ratio with viewer / without (pictures per second): %.2f\n", programMs / viewerMs);
    std::printf("resident memory with the viewer: after 10 pictures %ld kB (peak %ld kB), "
                "after 500 pictures %ld kB (peak %ld kB)\n",
                rss10, hwm10, rss500, hwm500);
    return 0;
}
