// The script reader and its argument parser: a script of any bytes, any line
// length, with or without line ends, runs to its end or stops, one line per
// step, without a hang. Every step's operation is taken as complete at once
// (a listing as arrived with a few names), and the questions are answered
// from the input's first bytes. No link: nothing goes on the network, and a
// CONNECT line's address is taken away before it is used.
#include "core/Core.h"
#include "FuzzSupport.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

using rz::link::ReplyHandler;

namespace
{

void check(bool ok, const char* what)
{
    if (ok) return;
    fprintf(stderr, "script: %s\n", what);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStart();
    static const QString folder = fuzzFolder();
    quint32 answers = 0;
    const size_t head = qMin<size_t>(size, sizeof answers);
    std::memcpy(&answers, data, head);
    const QByteArray script(reinterpret_cast<const char*>(data + head),
                            static_cast<qsizetype>(size - head));
    const QString path = folder + QStringLiteral("script.txt");
    check(writeWhole(path, script), "cannot write the script");

    FuzzOperator op;
    op.yesBits = answers;
    rz::core::Core core(op);
    core.setProgramFolder(folder + QStringLiteral("program"));
    auto& connection = core.connection();
    QObject::connect(&connection, &rz::link::Connection::addressChanged, [&](const QString& a) {
        check(a.size() <= rz::autorun::FieldSize::word, "address beyond its field");
        if (!a.isEmpty()) connection.setAddress(QString());
    });
    auto& s = core.session();
    auto& listing = core.listing();
    const QStringList names{QStringLiteral("S0000001.set"), QStringLiteral("PANELSET.set"),
                            QStringLiteral("    AB.set")};

    core.setAutoFileText(path);
    core.runner().AutoRunClick();
    // Each line is at least one byte, and a store switch runs its line once
    // more: anything beyond that is a runner that does not move on.
    const qsizetype bound = 2 * script.size() + 4;
    qsizetype steps = 0;
    while (s.flags.stepsRunning) {
        check(++steps <= bound, "the run does not move on");
        if (s.replyHandler() == ReplyHandler::onListReply) listing.fileList().setStringList(names);
        s.install(ReplyHandler::ignoreReply);
        s.flags.stepReady = true;
        core.runner().run();
    }
    check(!core.runner().locked(), "window still locked");
    QCoreApplication::processEvents();
    return 0;
}
