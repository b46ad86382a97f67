/*
 * Searches the network for instruments, either on the --range values or on default ranges built
 * from this machine's interfaces and an address from --address or KX_ADDRESS. It then waits in a
 * local event loop until the search reports finished. Each finding is printed as soon as it
 * arrives: on standard output as text, or as a note on standard error when --json is set, in which
 * case the findings, sorted, follow on standard output as one JSON array. The exit status depends
 * only on whether any instrument was identified.
 */
#include "cli/DiscoverCommand.h"

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "discovery/DefaultRanges.h"
#include "discovery/Discovery.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace rz::cli
{

namespace
{

// Fields are trimmed, so padding in the instrument's replies does not show in the line.
QString lineFor(const discovery::Finding& f)
{
    if (!f.identified)
        return f.address + QStringLiteral("  ") + discovery::Finding::notIdentifiedText();
    QString line =
        QStringLiteral("%1  %2  serial %3  firmware %4")
            .arg(f.address, f.model.trimmed(), f.serialNo.trimmed(), f.version.trimmed());
    if (f.olderCommandSet) line += QStringLiteral("  (older command set)");
    return line;
}

// model, serial, firmware and commandSet are present only for an identified finding; other
// addresses carry address and identified alone.
QJsonObject jsonFor(const discovery::Finding& f)
{
    QJsonObject o{{"address", f.address}, {"identified", f.identified}};
    if (f.identified) {
        o.insert("model", f.model.trimmed());
        o.insert("serial", f.serialNo.trimmed());
        o.insert("firmware", f.version.trimmed());
        o.insert("commandSet", f.olderCommandSet ? "older" : "current");
    }
    return o;
}

} // namespace

int discoverCommand(const CommandLine& line, Console& console)
{
    if (!line.args.isEmpty())
        return console.fail(
            UsageError, QStringLiteral("discover takes no arguments; give ranges with --range"));
    discovery::RangeList ranges;
    if (line.ranges.isEmpty()) {
        // --address comes first; the environment variable is used only when it was not given.
        QString box = line.address;
        if (box.isEmpty()) box = qEnvironmentVariable("KX_ADDRESS").trimmed();
        ranges.ranges = discovery::defaultRanges(discovery::systemInterfaces(), box);
        if (ranges.ranges.isEmpty())
            return console.fail(UsageError, QStringLiteral("no network to search: give --range"));
        // The default ranges are refused like given ones when too many.
        ranges = discovery::parseRanges({discovery::rangesText(ranges.ranges)});
    } else {
        ranges = discovery::parseRanges(line.ranges);
    }
    if (!ranges.ok()) return console.fail(UsageError, ranges.error);

    discovery::Discovery search;
    if (line.timeoutMs > 0) search.setTimeoutMs(line.timeoutMs);
    // worstCaseMs is shown in seconds with one decimal: 2500 ms is printed as "2.5".
    const qsizetype count = qsizetype(ranges.addressCount());
    console.note(QStringLiteral("searching %1 (%2, at most %3 s)")
                     .arg(discovery::rangesText(ranges.ranges))
                     .arg(count == 1 ? QStringLiteral("1 address")
                                     : QStringLiteral("%1 addresses").arg(count))
                     .arg(double(search.worstCaseMs(count)) / 1000, 0, 'f', 1));

    QEventLoop loop;
    // The lambda holds line and console by reference, which holds because the loop runs and ends
    // inside this function.
    QObject::connect(&search, &discovery::Discovery::found, &loop,
                     [&](const discovery::Finding& f) {
                         if (line.json)
                             console.note(lineFor(f));
                         else
                             console.out(lineFor(f));
                     });
    QObject::connect(&search, &discovery::Discovery::finished, &loop, &QEventLoop::quit);
    if (!search.start(ranges)) return console.fail(UsageError, QStringLiteral("nothing to search"));
    // exec is skipped when the search is already over after start, since its finished signal would
    // then have gone out before the loop could catch it.
    if (search.running()) loop.exec();

    QList<discovery::Finding> findings = search.findings();
    // Sorted by ip, so the JSON lists addresses in order rather than in the order they answered.
    std::sort(findings.begin(), findings.end(),
              [](const discovery::Finding& a, const discovery::Finding& b) { return a.ip < b.ip; });
    const auto identified = std::count_if(findings.cbegin(), findings.cend(),
                                          [](const discovery::Finding& f) { return f.identified; });
    if (line.json) {
        QJsonArray array;
        for (const discovery::Finding& f : findings)
            array.append(jsonFor(f));
        console.out(QJsonDocument(array).toJson(QJsonDocument::Indented));
    }
    console.note(QStringLiteral("%1 instrument(s) identified, %2 other address(es) answering")
                     .arg(identified)
                     .arg(findings.size() - identified));
    // Addresses that answer but are not identified do not count: with only those found, the status
    // is InstrumentFailed.
    return identified > 0 ? Success : InstrumentFailed;
}

} // namespace rz::cli
