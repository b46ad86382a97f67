#pragma once

#include <QString>
#include <QStringList>

namespace rz::cli
{

// kxctl's command line: the global options (anywhere), the command word, its
// own options and its arguments.
struct CommandLine {
    QString command; // empty when none was given
    QStringList args;

    QString address;       // --address, else empty (the last when given several times)
    QStringList addresses; // every --address, in order (backup, restore: one after another)
    bool trace = false;
    bool help = false;

    bool json = false;                      // panel, decode, diff, discover
    QString output;                         // -o: capture's folder, encode's file
    int count = 1;                          // capture -n
    QString format = QStringLiteral("bmp"); // capture --format
    QString namePattern;                    // capture --name; empty: D{n}
    bool withSetup = false;                 // capture --with-setup
    QStringList ranges;                     // discover --range, each as given
    int timeoutMs = 0;  // --timeout: discover's wait, or a reply's deadline; 0: the default
    bool force = false; // put, save, get, encode, restore --force
    bool panel = false; // backup, restore --panel: the front-panel record too
    QString toStore;    // restore --to internal|card; empty: each file's own store

    // A usage error; empty when the line is well formed so far.
    QString error;

    static CommandLine parse(const QStringList& arguments);
};

// The commands kxctl knows, in the order the usage lists them.
const QStringList& commandNames();

} // namespace rz::cli
