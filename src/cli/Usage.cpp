/*
 * Holds the command-line help text: a table maps each command word to a one-line synopsis and a
 * longer description, and two functions build help pages from it. usage() writes the general page.
 * It gives a header, then the synopsis of each command in a fixed display order, then the global
 * options, store and name rules, and exit statuses. commandUsage() gives the page for one command.
 * It puts that command's synopsis after the common option prefix and adds its description below.
 * It returns an empty string for a word not in the table, and runCommand in main.cpp treats that
 * as an unknown-command usage error unless the command word itself was empty.
 */
#include "cli/Usage.h"

#include <QMap>

namespace rz::cli
{

namespace
{

// One command's help as two pointers to string literals, so nothing is owned or freed and copying
// a Help copies only the pointers.
struct Help {
    // The argument form without the program name, such as "list [internal|card]"; it appears both
    // in the command list of usage() and after the option prefix in commandUsage().
    const char* synopsis;
    // The description body, with line breaks already placed at about 72 columns; only
    // commandUsage() prints it, right under the synopsis and a blank line.
    const char* text;
};

// clang-format off
const QMap<QString, Help>& helps()
{
    // A function-local static, so the map is built once on the first call, and C++11 makes that
    // first initialisation thread-safe. QMap keeps its keys sorted, so iterating it would list
    // "backup" first; that is why usage() keeps its own order list instead.
    static const QMap<QString, Help> map{
        {"identify", {"identify",
            "Prints the instrument's model, serial number and firmware, one\n"
            "\"key: value\" line each."}},
        {"list", {"list [internal|card]",
            "Prints the setup files of the store, one name per line, as the\n"
            "instrument lists them."}},
        {"recall", {"recall [internal|card] NAME",
            "Makes the instrument take over the settings of setup file NAME."}},
        {"save", {"save [internal|card] [--force] NAME",
            "Saves the instrument's current settings as setup file NAME (up to 8\n"
            "characters). Refused, before anything is saved, when NAME is already\n"
            "listed in the store; --force saves over it. Instruments with the\n"
            "older command set (firmware below 1.2) save in the internal store\n"
            "only, under names of S and 7 digits."}},
        {"delete", {"delete [internal|card] NAME",
            "Deletes setup file NAME on the instrument (not possible with the\n"
            "older command set)."}},
        {"get", {"get [internal|card] [--force] NAME [FILE|-]",
            "Copies setup file NAME from the instrument to FILE (default: NAME.set\n"
            "in the current folder; \"-\" for standard output). An existing FILE is\n"
            "refused (exit status 3) before anything is sent; --force replaces it,\n"
            "once the whole file has arrived. Without FILE, or with a folder, NAME\n"
            "must make a plain file name there (no \"/\", no \"..\", no control\n"
            "characters); for any other name give FILE. Not possible with the\n"
            "older command set, which has no download by name."}},
        {"put", {"put [internal|card] [--force] FILE...",
            "Copies setup files from the PC into the store, each under its own\n"
            "name: the file name up to its first \".\", 1 to 8 characters (letters,\n"
            "digits, signs; a longer name is refused, never cut). Refused, before\n"
            "anything is sent, when a name is already listed in the store or a file\n"
            "is not 204 bytes long. --force replaces listed files and sends any\n"
            "size: a shorter file filled up with zeros, of a longer one the first\n"
            "204 bytes."}},
        {"rename", {"rename [internal|card] OLD NEW",
            "Renames a setup file: copies it to the PC, deletes it on the\n"
            "instrument and writes it back under the new name (not possible with\n"
            "the older command set)."}},
        {"sort", {"sort [internal|card]",
            "Rewrites the store's setup files in ascending name order (copies\n"
            "every file to the PC, deletes them all, writes them back in order).\n"
            "Not possible with the older command set, which cannot delete."}},
        {"capture", {"capture [-n|--count N] [--format bmp|png] [--name PATTERN] [--with-setup] [-o|--output DIR]",
            "Saves N (1 to 20, default 1) pictures of the instrument's screen into\n"
            "DIR (default: the current folder) as DN.bmp or DN.png, numbered from\n"
            "the lowest number N for which all the names are free. Prints the\n"
            "names of the files written. PATTERN names them instead (default\n"
            "D{n}): {n} the number, {date} 2026-12-13, {time} 101503, {model},\n"
            "{serial}, {address}; a pattern without {n} adds _1, _2 ... when its\n"
            "name is taken. No / \\ : * ? \" < > | or control characters. PNG\n"
            "pictures say in text chunks which instrument they show and when;\n"
            "--with-setup (PNG only) keeps the front-panel settings, fetched once\n"
            "at the start, in each of them."}},
        {"run", {"run SCRIPT",
            "Runs an auto-run script (CONNECT, DISP, RECALL, SAVE, SET, GET lines)\n"
            "and prints its log. A question the script raises stops it."}},
        {"panel", {"panel [--json]",
            "Fetches the instrument's current front-panel settings (it saves them\n"
            "as PANELSET.set in its internal store) and prints them as decode does."}},
        {"put-setup", {"put-setup --force PICTURE.png",
            "Sets the instrument to the front-panel settings a picture taken with\n"
            "--with-setup keeps (uploaded as PANELSET.set into the internal store\n"
            "and recalled). Without --force nothing is sent."}},
        {"decode", {"decode FILE.set|PICTURE.png [--json]",
            "Offline: prints the settings a setup file holds, in the terms of the\n"
            "front-panel window. --json prints every named field with its raw\n"
            "value, the text the window shows for it, and the file's bytes as\n"
            "\"raw\"; encode turns that back into the same file. For a PNG\n"
            "picture: the text it carries (model, serial, version, address, time,\n"
            "program), then the settings it keeps when taken with --with-setup\n"
            "(--json: those settings only)."}},
        {"diff", {"diff A.set B.set [--json] | diff DIR DIR | diff DIR --address A",
            "Offline: prints the settings that differ between two setup files, and\n"
            "the bytes that differ outside them. Two backup folders: the files only\n"
            "in one, and for each file that differs its settings as above. A backup\n"
            "folder and --address: the instrument's stores (and its front-panel\n"
            "record when the folder holds one) against the folder. Exit status 0\n"
            "when none differ, 1 when some do."}},
        {"backup", {"backup [DIR] [--panel]",
            "Fetches every setup file of both stores into a new folder in DIR\n"
            "(default: here) named after the instrument and the time, such as\n"
            "KX-4104_10001_2026-12-13_1015, with internal/, card/ and manifest.json\n"
            "(model, serial, version, address, time; each file's store, listed\n"
            "name, size and SHA-256). --panel adds the front-panel record as\n"
            "panel.set. The folder appears only when whole; a folder of that name\n"
            "already there is left alone and the new one takes the suffix _2, _3...\n"
            "--address may be given several times: one folder per instrument."}},
        {"restore", {"restore DIR [--to internal|card] [--panel] [--force]",
            "Writes a backup folder back: every file to the store it came from, or\n"
            "all to the store --to names; --panel also sends and applies its\n"
            "front-panel record. Every file is checked against the manifest first;\n"
            "a mismatch sends nothing (exit status 2). Names the instrument lists\n"
            "already are replaced only with --force; without it nothing is sent and\n"
            "they are named (exit status 2). The stores are listed afterwards and\n"
            "compared with the manifest. --address may be given several times: the\n"
            "same backup onto each instrument, one after another."}},
        {"encode", {"encode FILE.json [--force] [-o|--output OUT.set]",
            "Offline: the reverse of decode --json. Starts from \"raw\" (zeros\n"
            "without it) and writes every field given over it; \"shown\" texts are\n"
            "ignored. Default OUT: FILE with .set in place of .json. An existing\n"
            "OUT is refused (exit status 3); --force replaces it (never the input)."}},
        {"discover", {"discover [--range RANGE]... [--timeout MS] [--json]",
            "Finds the instruments on the network: asks every address of the ranges\n"
            "for its identification on port 5198, 128 addresses at a time, and\n"
            "prints a line for each address that answers, as it answers: the\n"
            "instrument's model, serial number and firmware, or that it answers on\n"
            "5198 but is not identified (no identification of 30 bytes within the\n"
            "time-out, or junk). Addresses that refuse or never answer are left out.\n"
            "RANGE is A.B.C.D/NN (the network's hosts) or A.B.C.D-E.F.G.H; give\n"
            "--range once for each range; at most 4096 addresses in all. Without\n"
            "--range: the networks of this machine's interfaces (the /24 around its\n"
            "address where a network is larger), and the /24 of --address or\n"
            "KX_ADDRESS when that lies outside them. MS: the time each address has\n"
            "from the connect to its identification (default 1500). --json prints\n"
            "the lines on standard error and, at the end, an array of every address\n"
            "that answered on standard output. Exit status 0 when an instrument was\n"
            "identified, 1 when none was, 2 for a malformed or too large range."}},
    };
    // The reference stays valid until the program exits, because the map is static; callers may
    // look up as often as they like without rebuilding it.
    return map;
}
// clang-format on

} // namespace

// Builds the page in three appends: the fixed header ending in "Commands:", one indented synopsis
// line per command, then the options and rules block.
QString usage()
{
    // The header names the global options that come before COMMAND; the per-command page of
    // commandUsage() repeats the same prefix so both pages read alike.
    QString text =
        QStringLiteral("Usage: kxctl [-a|--address ADDRESS] [--trace] COMMAND [ARGS...]\n"
                       "\n"
                       "Remote control of a KX-series oscilloscope on TCP port 5198, and setup\n"
                       "files read, compared and written offline.\n"
                       "\n"
                       "Commands:\n");
    // The order here is the display order and differs from the table's, placing backup and restore
    // before the offline decode, diff and encode. Each of the 19 names is a key of the table, so
    // value() never falls back to a default Help with null pointers here. QLatin1String reads the
    // synopsis as Latin-1; every synopsis is plain ASCII. Example: "list" gives the line "  list
    // [internal|card]".
    for (const char* name :
         {"identify", "list", "recall", "save", "delete", "get", "put", "rename", "sort", "capture",
          "run", "panel", "put-setup", "backup", "restore", "decode", "diff", "encode", "discover"})
        text += QStringLiteral("  %1\n").arg(QLatin1String(helps().value(name).synopsis));
    // Describes the global options, how a store and a NAME are chosen, how control characters from
    // the instrument are shown, and the meaning of exit statuses 0 to 3. The status numbers given
    // here match UsageError and LocalFailed as main.cpp uses them.
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  -a, --address ADDRESS  the instrument's dotted IPv4 address; without\n"
        "                         it the environment variable KX_ADDRESS\n"
        "  --trace                every command sent and reply received on\n"
        "                         standard error, with the time\n"
        "  -h, --help             this text; \"kxctl COMMAND --help\" for a command\n"
        "  --timeout MS           the deadline of each reply, however much the\n"
        "                         instrument keeps sending (default 60000)\n"
        "\n"
        "The store is internal unless \"card\" is given. NAME may be given with or\n"
        "without \".set\".\n"
        "\n"
        "Text from the instrument is printed with control characters shown as\n"
        "\\xNN.\n"
        "\n"
        "Exit status: 0 success; 1 the instrument or the link failed (refused,\n"
        "time-out, bad reply, file missing on the instrument); 2 usage error\n"
        "(unknown command or option, missing argument, unreadable local file);\n"
        "3 local failure (a folder or file that cannot be written, standard\n"
        "output included, or a file already there that only --force replaces).\n");
    // Returned whole; runCommand writes it as UTF-8 to standard output when --help comes without a
    // command.
    return text;
}

// Returns the help page for one command word, or an empty string when the table does not have the
// word.
QString commandUsage(const QString& command)
{
    // The check comes before value() because a missing key would yield a value-initialised Help
    // whose synopsis and text are null. The empty result is what lets runCommand tell "kxctl bogus
    // --help", which fails with a usage error, from a bare "kxctl --help", which shows usage().
    if (!helps().contains(command)) return {};
    // A second lookup after contains(), cheap for a map of 19 keys. Example: "recall" yields
    // "Usage: kxctl [-a|--address ADDRESS] [--trace] recall [internal|card] NAME", a blank line,
    // then its one-line description and a final newline.
    const Help h = helps().value(command);
    return QStringLiteral("Usage: kxctl [-a|--address ADDRESS] [--trace] %1\n\n%2\n")
        .arg(QLatin1String(h.synopsis), QLatin1String(h.text));
}

} // namespace rz::cli
