// kxctl's commands on a store's setup files: list, recall, save, delete, sort.
#include "cli/CommandTable.h"
#include "cli/InstrumentDriver.h"
#include "cli/LocalChecks.h"
#include "core/Core.h"
#include "setupfiles/SetupFileNames.h"

namespace rz::cli
{

namespace
{
// Instrument entries carry this suffix; the messages and the delete lookup add it to a base name.
const QString kSetSuffix = QStringLiteral(".set");
constexpr int kSortSilenceMs = 40000; // beyond the sort's two watchdog periods
} // namespace

// The store word is taken before the argument check, so no other argument may remain after it.
int listCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(0);
    if (!d.args().isEmpty())
        return d.console().fail(UsageError, QStringLiteral("list takes only internal or card"));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    // The entries come straight from the listing that connectAndList filled, and they are printed
    // before the link closes.
    for (const QString& entry : d.core().listing().entries())
        d.console().out(entry);
    d.closeLink();
    return Success;
}

// Connects and lists, checks that the listing allows recall, looks the name up, and passes the
// listed entry string, not the typed name, to the recall operation.
int recallCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(1);
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("recall wants [internal|card] NAME"));
    const QString name = d.args()[0];
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    setupfiles::StoreListing& l = d.core().listing();
    // The older command set offers no recall from the card.
    if (!l.recallEnabled()) {
        // Every failure after connecting closes the link itself before it reports.
        d.closeLink();
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("this instrument (older command set) recalls from "
                                               "the internal store only"));
    }
    // A row from findEntry indexes the listing's entries; a negative row means the name is not
    // listed.
    const int row = d.findEntry(name);
    if (row < 0) {
        d.closeLink();
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("%1: no such file in the %2 store")
                                    .arg(setupfiles::baseName(name) + kSetSuffix, d.storeName()));
    }
    setupfiles::SetupFileOps& ops = d.core().setupOps();
    const QString entry = l.entries().value(row);
    const auto result =
        d.await(&ops, &setupfiles::SetupFileOps::finished, [&] { ops.recall(entry); });
    // A refusal is the instrument's answer, so it is reported as such; no result, or any other
    // result that is not ok, goes through linkFailure instead.
    if (result && result->outcome == link::OperationResult::Outcome::Refused) {
        d.closeLink();
        return d.console().fail(InstrumentFailed, QStringLiteral("the recall was refused"));
    }
    if (!result || !result->ok())
        return d.linkFailure(QStringLiteral("recalling ") + setupfiles::baseName(name));
    d.closeLink();
    return Success;
}

int saveCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(1);
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("save wants [internal|card] NAME"));
    // The argument becomes a base name and is checked against the name rules before any connection
    // is made.
    const QString base = setupfiles::typedSetupName(d.args()[0]);
    const setupfiles::SetupNameFault fault = setupfiles::setupNameFault(base);
    if (fault != setupfiles::SetupNameFault::None)
        return d.console().fail(UsageError, nameProblem(d.args()[0], base, fault));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    setupfiles::StoreListing& l = d.core().listing();
    const bool older = d.core().session().flags.oldFirmware;
    if (!l.saveEnabled()) {
        d.closeLink();
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("this instrument (older command set) saves in the "
                                               "internal store only"));
    }
    // The stricter name check (setupNameFault with true) can run only after connecting, since the
    // command set is known from the session flags.
    if (older && setupfiles::setupNameFault(base, true) != setupfiles::SetupNameFault::None) {
        d.closeLink();
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("this instrument (older command set) saves only "
                                               "under S and 7 digits, such as S0000012"));
    }
    // Over the listed file only when asked for, or as a new one typed into
    // the Save-New dialog.
    const int row = d.findEntry(base);
    // A listed name is overwritten only with --force. The save then targets the listed entry
    // string, while a new name goes through saveNew.
    if (row >= 0 && !d.line().force) {
        d.closeLink();
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("%1 already exists in the %2 store; --force "
                                               "replaces it")
                                    .arg(base + kSetSuffix, d.storeName()));
    }
    setupfiles::SetupFileOps& ops = d.core().setupOps();
    const auto result = d.await(&ops, &setupfiles::SetupFileOps::finished, [&] {
        if (row >= 0)
            ops.save(l.entries().value(row));
        else
            ops.saveNew(base);
    });
    // Any beep or any shown message during the save counts as a refusal, even when the result is
    // ok.
    if (d.op().beeps > 0 || !d.op().shown.isEmpty() ||
        (result && result->outcome == link::OperationResult::Outcome::Refused)) {
        d.closeLink();
        return d.console().fail(InstrumentFailed, QStringLiteral("the save was refused"));
    }
    if (!result || !result->ok()) return d.linkFailure(QStringLiteral("saving ") + base);
    d.closeLink();
    // The name must be listed after the save; a missing entry fails even after an ok result.
    if (d.findEntry(base) < 0)
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("%1 is not listed after the save").arg(base + kSetSuffix));
    return Success;
}

int deleteCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(1);
    if (d.args().size() != 1)
        return d.console().fail(UsageError, QStringLiteral("delete wants [internal|card] NAME"));
    // The name is reduced to its base name plus .set for the lookup and for the messages.
    const QString name = setupfiles::baseName(d.args()[0]) + kSetSuffix;
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    if ((status = d.refuseOlderCommandSet(QStringLiteral("cannot delete")))) return status;
    const int row = d.findEntry(name);
    if (row < 0) {
        d.closeLink();
        return d.console().fail(
            InstrumentFailed,
            QStringLiteral("%1: no such file in the %2 store").arg(name, d.storeName()));
    }
    const QString entry = d.core().listing().entries().value(row);
    // The command line asked for this deletion: a confirmation is answered Yes.
    d.op().yesNoAnswer = true;
    setupfiles::SetupFileOps& ops = d.core().setupOps();
    const auto result =
        d.await(&ops, &setupfiles::SetupFileOps::finished, [&] { ops.deleteEntry(entry); });
    if (result && result->outcome == link::OperationResult::Outcome::Refused) {
        d.closeLink();
        return d.console().fail(InstrumentFailed, QStringLiteral("the delete was refused"));
    }
    if (!result || !result->ok()) return d.linkFailure(QStringLiteral("deleting ") + name);
    d.closeLink();
    // A name still listed after an ok result counts as a failed delete.
    if (d.findEntry(name) >= 0)
        return d.console().fail(InstrumentFailed,
                                QStringLiteral("%1 is still listed after the delete").arg(name));
    return Success;
}

int sortCommand(InstrumentDriver& d)
{
    int status = Success;
    d.takeStore(0);
    if (!d.args().isEmpty())
        return d.console().fail(UsageError, QStringLiteral("sort takes only internal or card"));
    if (!d.takeAddress(true, &status)) return status;
    if ((status = d.connectAndList())) return status;
    if ((status = d.refuseOlderCommandSet(QStringLiteral("cannot delete, so it cannot sort"))))
        return status;
    // The entries are copied before the sort, because the comparison at the end needs the listing
    // as it was before.
    const QStringList listed = d.core().listing().entries();
    const int count = static_cast<int>(listed.size());
    // An empty store has nothing to sort (the sort itself would wait for
    // its watchdog).
    if (count == 0) {
        d.closeLink();
        return Success;
    }
    setupfiles::Sorter& sorter = d.core().sorter();
    // With 5 files the wait expects 11 replies: one listing, five fetches and five write-backs.
    const auto result = d.await(
        &sorter, &setupfiles::Sorter::finished, [&] { sorter.sort(); },
        InstrumentDriver::Wait()
            .silence(kSortSilenceMs)
            // The listing, then every file fetched and written back.
            .forReplies(1 + 2 * count)
            .onBytes([&] {
                // Progress follows the sorter's state on each burst of bytes; other states print
                // nothing.
                if (sorter.state() == setupfiles::Sorter::State::Fetching)
                    d.console().progress(QStringLiteral("sort: fetched %1/%2")
                                             .arg(sorter.fetchedCount())
                                             .arg(count));
                else if (sorter.state() == setupfiles::Sorter::State::WritingBack)
                    d.console().progress(QStringLiteral("sort: written back %1/%2")
                                             .arg(sorter.writtenCount())
                                             .arg(count));
            }));
    d.console().endProgress();
    // Checked once, right after the wait, and used by both failure paths to keep the scratch
    // folder while copies remain in it.
    const bool copiesLeft = d.scratchHoldsSetupFiles();
    if (!result || result->outcome == link::OperationResult::Outcome::LinkLost) {
        const int st = d.linkFailure(QStringLiteral("sorting"));
        if (copiesLeft)
            d.keepScratch(QStringLiteral("files not yet written back exist only as copies"));
        return st;
    }
    d.closeLink();
    if (!result->ok()) {
        if (copiesLeft)
            d.keepScratch(QStringLiteral("files not yet written back exist only as copies"));
        return d.console().fail(InstrumentFailed, QStringLiteral("the sort did not complete"));
    }
    // Names that cannot become local files stay where they are.
    QStringList skipped = listed;
    // Every listed name the sorter did not handle is reported, so listed A, B, C and sorted A, C
    // leaves B. removeAll also drops repeated names.
    for (const QString& name : d.core().sorter().names())
        skipped.removeAll(name);
    if (!skipped.isEmpty())
        d.console().warn(QStringLiteral("left where they were: ") +
                         skipped.join(QStringLiteral(", ")));
    return Success;
}

} // namespace rz::cli
