// Setup files against the simulator:
// 1. the listing of a store of 1000 entries, from the request to the
//    completed file-list model, beside a plain QTcpSocket reading the same
//    reply in the same run;
// 2. the sort of 20 files, beside the floor set by the protocol's fixed
//    pauses that the sort's commands wait.
#include "BenchSupport.h"
#include "core/Core.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/Transfer.h"

#include <SimHost.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

using rz::setupfiles::SetupFileOps;
using rz::setupfiles::Sorter;
using rz::setupfiles::StoreListing;
using rz::setupfiles::Transfer;

namespace
{

const QString address = QStringLiteral("127.0.0.160");

QString setupName(int i)
{
    return QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0'));
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One listing through the program: request to completed model (ms).
double programListing(rz::core::Core& core, int entries)
{
    QEventLoop loop;
    QObject::connect(&core.listing(), &StoreListing::listingCompleted, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    // A new connection lists nothing until its store is picked.
    core.listing().selectNode(StoreListing::Internal);
    loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    return core.listing().fileList().rowCount() == entries ? ms : -1;
}

// The same reply read by a plain client (ms); the sim takes one connection
// at a time, so this one replaces the program's.
double plainListing(int replyBytes)
{
    QTcpSocket socket;
    socket.connectToHost(address, 5198);
    if (!socket.waitForConnected(5000)) return -1;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QElapsedTimer t;
    t.start();
    socket.write(":SRAM:STUP:LST?\n");
    qint64 got = 0;
    while (got < replyBytes) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(5000)) return -1;
        got += socket.readAll().size();
    }
    return t.nsecsElapsed() / 1e6;
}

int benchListing(kxsim::SimHost& sim, rz::core::Core& core, int entries, int rounds)
{
    sim.clearStore(kxsim::Store::Internal);
    for (int i = 1; i <= entries; ++i)
        sim.putFile(kxsim::Store::Internal, setupName(i).toLatin1(), QByteArray(204, char(i)));
    const int replyBytes = entries * 13 + 1;

    QList<double> program, plain;
    for (int r = 0; r < rounds; ++r) {
        if (!connectCore(core)) {
            std::fprintf(stderr, "reconnect failed: %s\n", qPrintable(core.session().status()));
            return 1;
        }
        const double ms = programListing(core, entries);
        if (ms < 0) {
            std::fprintf(stderr, "listing incomplete\n");
            return 1;
        }
        program << ms;
        const double p = plainListing(replyBytes);
        if (p < 0) {
            std::fprintf(stderr, "plain client got no reply\n");
            return 1;
        }
        plain << p;
        // The program sees its connection taken over before it connects anew.
        waitUntil([&] { return !core.session().flags.connected; }, 5000);
    }
    const double a = median(program);
    const double b = median(plain);
    std::printf("listing of %d entries (%d bytes), median of %d rounds\n", entries, replyBytes,
                rounds);
    std::printf("  program, request to completed FileList model: %8.3f ms (best %.3f)\n", a,
                *std::min_element(program.begin(), program.end()));
    std::printf("  plain QTcpSocket, request to last byte:        %8.3f ms (best %.3f)\n", b,
                *std::min_element(plain.begin(), plain.end()));
    std::printf("  ratio program / plain:                         %8.2f\n", a / b);
    return 0;
}

int benchSort(kxsim::SimHost& sim, rz::core::Core& core, int files)
{
    sim.clearStore(kxsim::Store::Internal);
    // Stored in descending order, so the sort has work to do.
    for (int i = files; i >= 1; --i)
        sim.putFile(kxsim::Store::Internal, setupName(i).toLatin1(), QByteArray(204, char(i)));
    if (!connectCore(core)) {
        std::fprintf(stderr, "reconnect failed: %s\n", qPrintable(core.session().status()));
        return 1;
    }
    auto& s = core.session();
    core.listing().selectNode(StoreListing::Internal);
    if (!waitUntil([&] { return s.replyHandler() == rz::link::ReplyHandler::ignoreReply; }, 5000))
        return 1;
    int watchdogNotes = 0;
    QObject::connect(&s, &rz::link::Session::statusChanged, [&](const QString& text) {
        watchdogNotes += text == QStringLiteral("Sorting....");
    });

    QElapsedTimer t;
    t.start();
    std::optional<rz::link::OperationResult> result;
    QObject::connect(&core.sorter(), &rz::setupfiles::Sorter::finished, &core.sorter(),
                     [&](const rz::link::OperationResult& r) { result = r; });
    core.sorter().SortButClick();
    const bool done = waitUntil([&] { return result && result->ok(); }, files * 5000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!done) {
        std::fprintf(stderr, "sort did not complete (status %s)\n", qPrintable(s.status()));
        return 1;
    }
    QStringList expected;
    for (int i = 1; i <= files; ++i)
        expected << setupName(i) + QStringLiteral(".set");
    const bool ordered = sim.listing(kxsim::Store::Internal) == expected;

    // The pauses each of the sort's commands waits: a fetch's name pause;
    // per delete the sort's pause and the name pause, then one more sort
    // pause; per upload the pause before it, its name pause and the pause
    // after the 204 bytes.
    const int name = SetupFileOps::namePauseMs;
    const int floor = files * name + files * (Sorter::deletePauseMs + name) +
                      Sorter::deletePauseMs + files * (2 * Transfer::uploadPauseMs + name);
    std::printf("sort of %d files%s\n", files, ordered ? "" : " (store NOT in order afterwards)");
    std::printf("  total, press to \"Sort 完了\":   %9.1f ms\n", ms);
    std::printf("  floor, sum of fixed pauses:    %9d ms\n", floor);
    std::printf("  beyond the floor:              %9.1f ms (%.1f ms per file)\n", ms - floor,
                (ms - floor) / files);
    std::printf("  ratio total / floor:           %9.3f\n", ms / floor);
    std::printf("  watchdog notes (\"Sorting....\") during the sort: %d\n", watchdogNotes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    const int files = argc > 3 ? QByteArray(argv[3]).toInt() : 20;

    kxsim::SimOptions so;
    so.address = QHostAddress(address);
    so.seed = false;
    kxsim::SimHost sim(so);
    if (!sim.start()) {
        std::fprintf(stderr, "cannot listen on %s:5198\n", qPrintable(address));
        return 1;
    }
    QTemporaryDir dir;
    SilentOperator op;
    rz::core::Core core(op);
    core.setProgramFolder(dir.path());
    core.connection().setAddress(address);
    if (!connectCore(core)) {
        std::fprintf(stderr, "no identification from the simulator\n");
        return 1;
    }
    core.listing().selectNode(StoreListing::Internal);
    waitUntil([&] { return core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply; },
              5000);

    if (const int rc = benchListing(sim, core, entries, rounds)) return rc;
    return benchSort(sim, core, files);
}
