/*
 * Maps a command word to the function that runs it against an InstrumentDriver, and to whether it
 * needs a scratch folder. decode, encode and discover, which commandNames lists, have no entry
 * here, so the lookup gives null for them.
 */
#include "cli/CommandTable.h"

#include <iterator>

namespace rz::cli
{

namespace
{

constexpr InstrumentCommand commands[] = {
    {"identify", identifyCommand, false},
    {"list", listCommand, false},
    {"recall", recallCommand, false},
    {"save", saveCommand, false},
    {"delete", deleteCommand, false},
    {"get", getCommand, true},
    {"put", putCommand, false},
    {"rename", renameCommand, true},
    {"sort", sortCommand, true},
    {"capture", captureCommand, true},
    {"run", runCommand, true},
    {"panel", panelCommand, true},
    {"put-setup", putSetupCommand, true},
    {"backup", backupCommand, true},
    {"restore", restoreCommand, true},
    {"diff", diffInstrumentCommand, true},
};

} // namespace

// A linear search that is exact and case-sensitive: "List" finds nothing.
const InstrumentCommand* findInstrumentCommand(const QString& name)
{
    for (const InstrumentCommand& c : commands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

} // namespace rz::cli
