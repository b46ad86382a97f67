// Whole-instrument backups against the simulator: a backup of 100 + 100
// setup files, then the restore of that folder onto an empty instrument,
// each beside the floor set by the fixed pauses its commands wait, and the
// resident memory before, between and after (peak too).
#include "BenchSupport.h"
#include "core/Core.h"
#include "setupfiles/Backup.h"
#include "setupfiles/Restore.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Transfer.h"

#include <SimHost.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <optional>

using rz::link::OperationResult;
using rz::setupfiles::Backup;
using rz::setupfiles::Restore;
using rz::setupfiles::SetupFileOps;
using rz::setupfiles::Transfer;

namespace
{

const QString sourceAddress = QStringLiteral("127.0.95.160");
const QString targetAddress = QStringLiteral("127.0.95.161");
// Files in each store; the first argument changes it.
int filesPerStore = 100;

// Bytes the allocator hands out now, every thread's arena counted: what
// resident memory would hold without the allocator's own keeping.
long heapKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

// Resident memory split as /proc says: anonymous (the heap, stacks) and
// file-backed (code and data of the libraries, touched once on first use);
// then the anonymous part once the allocator has given back what it only
// keeps, which is what a leak would still hold.
struct Memory {
    long rss = -1;
    long anon = -1;
    long file = -1;
    long anonTrimmed = -1;
    long heap = -1;
};

Memory snapshot()
{
    Memory m;
    m.rss = statusKiB("VmRSS:");
    m.anon = statusKiB("RssAnon:");
    m.file = statusKiB("RssFile:");
    m.heap = heapKiB();
    malloc_trim(0);
    m.anonTrimmed = statusKiB("RssAnon:");
    return m;
}

template <typename Op, typename Start>
std::optional<OperationResult> timed(Op& op, void (Op::*finished)(const OperationResult&),
                                     Start start, double* ms)
{
    std::optional<OperationResult> result;
    QObject::connect(&op, finished, [&](const OperationResult& r) {
        if (!result) result = r;
    });
    QElapsedTimer t;
    t.start();
    start();
    waitUntil([&] { return result.has_value(); }, 600000);
    *ms = t.nsecsElapsed() / 1e6;
    return result;
}

void report(const char* what, double ms, int floor)
{
    std::printf("%s\n", what);
    std::printf("  total:                         %9.1f ms\n", ms);
    std::printf("  floor, sum of fixed pauses:    %9d ms\n", floor);
    std::printf("  beyond the floor:              %9.1f ms (%.2f ms per file)\n", ms - floor,
                (ms - floor) / (2 * filesPerStore));
    std::printf("  ratio total / floor:           %9.3f\n", ms / floor);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1) filesPerStore = qBound(1, QByteArray(argv[1]).toInt(), 9999999);
    kxsim::SimOptions options;
    options.seed = false;
    options.address = QHostAddress(sourceAddress);
    kxsim::SimHost source(options);
    options.address = QHostAddress(targetAddress);
    kxsim::SimHost target(options);
    if (!source.start() || !target.start()) {
        std::fprintf(stderr, "the simulators cannot listen on %s and %s\n",
                     qPrintable(sourceAddress), qPrintable(targetAddress));
        return 1;
    }
    for (int i = 1; i <= filesPerStore; ++i) {
        QByteArray bytes(Transfer::setupFileSize, '\0');
        for (int k = 0; k < bytes.size(); ++k)
            bytes[k] = char(i + k);
        source.putFile(kxsim::Store::Internal,
                       QByteArray("S") + QByteArray::number(i).rightJustified(7, '0'), bytes);
        bytes[0] = char(~bytes[0]);
        source.putFile(kxsim::Store::Card,
                       QByteArray("C") + QByteArray::number(i).rightJustified(7, '0'), bytes);
    }
    QTemporaryDir program;
    QTemporaryDir parent;
    SilentOperator op;
    rz::core::Core from(op);
    from.setProgramFolder(program.path());
    SilentOperator op2;
    rz::core::Core to(op2);
    to.setProgramFolder(program.path());
    from.connection().setAddress(sourceAddress);
    to.connection().setAddress(targetAddress);
    if (!connectCore(from) || !connectCore(to)) {
        std::fprintf(stderr, "no connection to the simulators\n");
        return 1;
    }
    const Memory start = snapshot();
    const int files = 2 * filesPerStore;
    const int name = SetupFileOps::namePauseMs;

    double backupMs = 0;
    const auto made = timed(
        from.backup(), &Backup::finished, [&] { from.backup().start(parent.path(), false); },
        &backupMs);
    if (!made || !made->ok()) {
        std::fprintf(stderr, "the backup failed: %s\n",
                     made ? qPrintable(made->detail) : "no result");
        return 1;
    }
    // The simulators' logs of every byte are theirs, not the program's.
    source.clearLog();
    target.clearLog();
    const Memory between = snapshot();
    // Each fetch waits its name pause.
    report(qPrintable(QStringLiteral("backup of %1 + %1 setup files").arg(filesPerStore)), backupMs,
           files * name);

    double restoreMs = 0;
    const auto back = timed(
        to.restore(), &Restore::finished,
        [&] { to.restore().start(from.backup().folder(), 0, false); }, &restoreMs);
    if (!back || !back->ok()) {
        std::fprintf(stderr, "the restore failed: %s\n",
                     back ? qPrintable(back->detail) : "no result");
        return 1;
    }
    // Each upload waits the pause before it, its name pause and the pause
    // after its block.
    report("restore of the same onto an empty instrument", restoreMs,
           files * (2 * Transfer::uploadPauseMs + name));
    source.clearLog();
    target.clearLog();
    const Memory after = snapshot();
    // A second backup and restore of the same: memory that stays where the
    // first left it is no growth per file.
    double againMs = 0;
    const auto again = timed(
        from.backup(), &Backup::finished, [&] { from.backup().start(parent.path(), false); },
        &againMs);
    target.clearStore(kxsim::Store::Internal);
    target.clearStore(kxsim::Store::Card);
    const auto backAgain = timed(
        to.restore(), &Restore::finished,
        [&] { to.restore().start(from.backup().folder(), 0, false); }, &againMs);
    source.clearLog();
    target.clearLog();
    const Memory againMem = snapshot();
    const bool same =
        target.listing(kxsim::Store::Internal) == source.listing(kxsim::Store::Internal) &&
        target.listing(kxsim::Store::Card) == source.listing(kxsim::Store::Card);
    std::printf("stores identical after the restore: %s\n", same ? "yes" : "NO");
    std::printf("memory, KiB        start  after backup  after restore  after both again\n");
    const auto row = [&](const char* what, long Memory::*field) {
        std::printf("%-17s %6ld  %12ld  %13ld  %16ld\n", what, start.*field, between.*field,
                    after.*field, againMem.*field);
    };
    row("resident", &Memory::rss);
    row("  anonymous", &Memory::anon);
    row("  file-backed", &Memory::file);
    row("anonymous, trimmed", &Memory::anonTrimmed);
    row("heap in use", &Memory::heap);
    std::printf("peak resident: %ld KiB\n", statusKiB("VmHWM:"));
    const bool secondOk = again && again->ok() && backAgain && backAgain->ok();
    if (!secondOk) std::printf("the second backup or restore failed\n");
    return same && secondOk ? 0 : 1;
}
