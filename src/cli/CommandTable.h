#pragma once

#include <QString>

namespace rz::cli
{

class InstrumentDriver;

// One command that talks to the instrument.
struct InstrumentCommand {
    const char* name;
    int (*run)(InstrumentDriver& driver);
    // Whether it makes files of its own (copies, pictures, work files) in a
    // scratch folder of the run's own; the others leave the scratch area
    // alone.
    bool needsScratch;
};

// The command of this name; null when there is none.
const InstrumentCommand* findInstrumentCommand(const QString& name);

// The commands, grouped by file.
int identifyCommand(InstrumentDriver& d);
int listCommand(InstrumentDriver& d);
int recallCommand(InstrumentDriver& d);
int saveCommand(InstrumentDriver& d);
int deleteCommand(InstrumentDriver& d);
int sortCommand(InstrumentDriver& d);
int getCommand(InstrumentDriver& d);
int putCommand(InstrumentDriver& d);
int renameCommand(InstrumentDriver& d);
int captureCommand(InstrumentDriver& d);
// The front-panel record a picture keeps, sent back to the instrument.
int putSetupCommand(InstrumentDriver& d);
int runCommand(InstrumentDriver& d);
// Whole-instrument backups (BackupCommands.cpp).
int backupCommand(InstrumentDriver& d);
int restoreCommand(InstrumentDriver& d);
// diff DIR --address A: a backup folder against the instrument.
int diffInstrumentCommand(InstrumentDriver& d);
int panelCommand(InstrumentDriver& d);

} // namespace rz::cli
