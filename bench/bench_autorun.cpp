// A 500-line RECALL script against the simulator: time per line beyond the
// protocol's fixed pauses (50 ms inside the name-addressed command, 100 ms
// after the recall).
#include "BenchSupport.h"
#include "core/Core.h"
#include "setupfiles/SetupFileOps.h"

#include <SimHost.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first argument sets the number of script lines; without it the script has 500. A
    // non-numeric argument converts to 0.
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    kxsim::SimOptions so;
    so.address = QHostAddress(QStringLiteral("127.0.0.90"));
    kxsim::SimHost sim(so);
    if (!sim.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.90:5198\n");
        return 1;
    }
    // The temporary folder is both the program folder and the place of the script, and is removed
    // with everything in it when main returns.
    QTemporaryDir dir;
    SilentOperator op(true);
    rz::core::Core core(op);
    core.setProgramFolder(dir.path());
    core.connection().setAddress(QStringLiteral("127.0.0.90"));
    // Lines are run only once the session reports it is ready for steps, and once the listing of
    // the internal store has been answered and the reply handler is back to ignoring replies.
    core.connection().ConnectClick();
    auto& s = core.session();
    if (!waitUntil([&] { return s.flags.stepReady; }, 5000)) return 1;
    core.listing().selectNode(rz::setupfiles::StoreListing::Internal);
    waitUntil([&] { return s.replyHandler() == rz::link::ReplyHandler::ignoreReply; }, 5000);

    QFile script(dir.filePath(QStringLiteral("recall.txt")));
    script.open(QIODevice::WriteOnly);
    for (int i = 0; i < lines; ++i)
        script.write("RECALL -I S0000001\r\n");
    script.close();
    core.setAutoFileText(script.fileName());

    QElapsedTimer t;
    t.start();
    core.runner().AutoRunClick();
    // The time-out allows one second per line (500 s for 500 lines), well above the fixed pauses
    // of 150 ms per line.
    if (!waitUntil([&] { return !s.flags.stepsRunning; }, lines * 1000)) {
        std::fprintf(stderr, "the run did not end\n");
        return 1;
    }
    const double totalMs = t.nsecsElapsed() / 1e6;
    using Ops = rz::setupfiles::SetupFileOps;
    // With 500 lines this floor is 500 × (50 + 100) = 75000 ms.
    const double floorMs = double(lines) * (Ops::namePauseMs + Ops::recallPauseMs);
    std::printf("lines                 %d (status \"%s\")\n", lines,
                s.status().toUtf8().constData());
    std::printf("total                 %.1f ms\n", totalMs);
    std::printf("fixed pauses (floor)  %.1f ms\n", floorMs);
    std::printf("beyond the pauses     %.3f ms per line\n", (totalMs - floorMs) / lines);
    std::printf("ratio total / floor   %.4f\n", totalMs / floorMs);
    return 0;
}
