// kxsim: the simulated KX oscilloscope on a loopback address.

#include "SimOptions.h"
#include "SimulatedInstrument.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Leaves *out untouched when the option is absent, so the caller's starting value acts as the
// default. It fails, with the range printed, when the text is not an integer or lies outside [min,
// max]; for example, --port 70000 gives "from 1 to 65535".
bool readInt(const QCommandLineParser& p, const QString& name, qint64 min, qint64 max, qint64* out)
{
    if (!p.isSet(name)) return true;
    bool ok = false;
    const qint64 v = p.value(name).toLongLong(&ok);
    if (!ok || v < min || v > max) {
        std::fprintf(stderr, "kxsim: --%s wants a number from %lld to %lld\n", qPrintable(name),
                     static_cast<long long>(min), static_cast<long long>(max));
        return false;
    }
    *out = v;
    return true;
}

} // namespace

// Builds one SimOptions from the options, copies it once per --instrument, and starts one
// listening simulator for each before running the event loop. Bad arguments exit with 2, and a
// port that cannot be bound exits with 1.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kxsim"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Simulated KX oscilloscope (loopback addresses only)."));
    p.addHelpOption();
    p.addOptions({
        {"listen", "Address to listen on, within 127.0.0.0/8 (default 127.0.0.1).", "ADDRESS",
         "127.0.0.1"},
        {"port", "TCP port (default 5198).", "N", "5198"},
        {"firmware",
         "Reported firmware version; below 1.2 is the older command set (default 1.30).", "VERSION",
         "1.30"},
        {"model", "Reported model (default KX-4104).", "M", "KX-4104"},
        {"serial", "Reported serial number, 5 characters (default 10001).", "S", "10001"},
        {"store-folder", "Keep the stores in DIR/internal and DIR/card as <name>.set files.",
         "DIR"},
        {"chunk", "Write replies in chunks of N bytes (0: whole).", "N"},
        {"chunk-gap", "Pause between chunks in ms (default 2).", "MS"},
        {"junk", "Send N junk bytes before each bitmap.", "N"},
        {"silent", "Ignore commands that start with PREFIX.", "PREFIX"},
        {"close-after", "Close the connection after N reply bytes.", "N"},
        {"delay", "Wait MS before each reply.", "MS"},
        {"no-seed", "Start with empty stores instead of a few sample files."},
        {"chaos",
         "Misbehave as decided by SEED: replies split at random points, delayed, now and then "
         "lost, cut short with the connection, or with junk in front. The same seed and the same "
         "commands give the same run.",
         "SEED"},
        {"chaos-delay", "Longest random delay of a reply with --chaos, in ms (default 3000).",
         "MS"},
        {"instrument",
         "One more instrument on ADDRESS (within 127.0.0.0/8) with its own serial number and "
         "firmware version (default: those of --serial and --firmware), and the other options as "
         "given, its stores in memory. Repeat it for each.",
         "ADDRESS[,SERIAL[,VERSION]]"},
    });
    // process prints help and exits for --help, and reports an unknown option and exits, before
    // any value is read.
    p.process(app);

    kxsim::SimOptions o;
    const QString addressText = p.value("listen");
    // "localhost" is mapped explicitly because QHostAddress parses only numeric text, not host
    // names.
    o.address = addressText == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                          : QHostAddress(addressText);
    if (!kxsim::isAllowedListenAddress(o.address)) {
        std::fprintf(stderr, "kxsim: refusing to listen on %s: only 127.0.0.0/8 is allowed\n",
                     qPrintable(addressText));
        return 2;
    }
    qint64 port = 5198, chunk = 0, gap = o.chunkGapMs, junk = 0, closeAfter = -1, delay = 0;
    qint64 chaosSeed = -1, chaosDelay = o.chaosMaxDelayMs;
    // The checks short-circuit, so only the first bad option is reported.
    if (!readInt(p, "port", 1, 65535, &port) || !readInt(p, "chunk", 0, 1 << 24, &chunk) ||
        !readInt(p, "chunk-gap", 0, 60000, &gap) || !readInt(p, "junk", 0, 1 << 24, &junk) ||
        !readInt(p, "close-after", -1, Q_INT64_C(1) << 40, &closeAfter) ||
        !readInt(p, "delay", 0, 600000, &delay) ||
        !readInt(p, "chaos", 0, std::numeric_limits<qint64>::max(), &chaosSeed) ||
        !readInt(p, "chaos-delay", 0, 600000, &chaosDelay))
        return 2;
    // The ranges checked above keep each narrowing in bounds: a port of at most 65535 fits
    // quint16, and values up to 2^24 or 600000 fit int.
    o.port = quint16(port);
    o.chunkSize = int(chunk);
    o.chunkGapMs = int(gap);
    o.junkBeforeBitmap = int(junk);
    o.closeAfterReplyBytes = closeAfter;
    o.replyDelayMs = int(delay);
    o.firmware = p.value("firmware").toLatin1();
    o.model = p.value("model").toLatin1();
    o.serial = p.value("serial").toLatin1();
    o.storeFolder = p.value("store-folder");
    o.silentCommand = p.value("silent").toLatin1();
    // The sample store files are loaded unless --no-seed is given.
    o.seed = !p.isSet("no-seed");
    o.chaos = chaosSeed >= 0;
    o.chaosSeed = o.chaos ? quint64(chaosSeed) : 0;
    o.chaosMaxDelayMs = int(chaosDelay);

    QList<kxsim::SimOptions> all{o};
    for (const QString& more : p.values("instrument")) {
        const QStringList parts = more.split(QLatin1Char(','));
        // Each extra instrument copies every option of the first, then overrides the address and,
        // if given, the serial and firmware.
        kxsim::SimOptions extra = o;
        extra.address = QHostAddress(parts.at(0).trimmed());
        // Extra instruments never share the folder, so their stores stay in memory.
        extra.storeFolder.clear();
        if (parts.size() > 1) extra.serial = parts.at(1).trimmed().toLatin1();
        if (parts.size() > 2) extra.firmware = parts.at(2).trimmed().toLatin1();
        if (parts.size() > 3 || !kxsim::isAllowedListenAddress(extra.address)) {
            std::fprintf(stderr,
                         "kxsim: --instrument wants ADDRESS[,SERIAL[,VERSION]] with an address "
                         "in 127.0.0.0/8, not %s\n",
                         qPrintable(more));
            return 2;
        }
        all.append(extra);
    }

    std::vector<std::unique_ptr<kxsim::SimulatedInstrument>> sims;
    for (const kxsim::SimOptions& each : all) {
        sims.push_back(std::make_unique<kxsim::SimulatedInstrument>(each));
        // The first instrument that cannot bind ends the program; those already listening are
        // destroyed as the vector goes out of scope.
        if (!sims.back()->listen()) {
            std::fprintf(stderr, "kxsim: cannot listen on %s:%u\n",
                         qPrintable(each.address.toString()), unsigned(each.port));
            return 1;
        }
        std::printf("kxsim listening on %s:%u (serial %s, firmware %s)\n",
                    qPrintable(each.address.toString()), unsigned(each.port),
                    each.serial.constData(), each.firmware.constData());
    }
    // Flushed so that a script reading piped output sees the listening lines before the event loop
    // blocks, since piped stdout is buffered.
    std::fflush(stdout);
    return app.exec();
}
