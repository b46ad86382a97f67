/*
 * Parses kxctl's argument list in two passes. The first walks the words, takes the first
 * non-option word as the command and the rest as arguments, and matches each option against the
 * rule table, keeping its name and value. The second applies the kept options once the command
 * word is known, so an option may stand before or after the command. Each check that fails sets
 * `error` and returns at once, leaving the fields set so far as they are.
 */
#include "cli/CommandLine.h"

#include "capture/PictureNamePattern.h"

namespace rz::cli
{

namespace
{

// One option the parser knows; takesValue decides whether a value is required, given after '=' or
// as the next word.
struct OptionRule {
    const char* shortName; // may be null
    const char* longName;
    bool takesValue;
    QStringList commands; // empty: every command (a global option)
};

// Built once, on first use; the Given entries below hold pointers into this list, which stay valid
// because it never changes.
const QList<OptionRule>& options()
{
    static const QList<OptionRule> list{
        {"-a", "--address", true, {}},
        {nullptr, "--trace", false, {}},
        {"-h", "--help", false, {}},
        {nullptr, "--json", false, {"panel", "decode", "diff", "discover"}},
        {"-o", "--output", true, {"capture", "encode"}},
        {"-n", "--count", true, {"capture"}},
        {nullptr, "--format", true, {"capture"}},
        {nullptr, "--name", true, {"capture"}},
        {nullptr, "--with-setup", false, {"capture"}},
        {nullptr, "--panel", false, {"backup", "restore"}},
        {nullptr, "--to", true, {"restore"}},
        {nullptr, "--range", true, {"discover"}},
        {nullptr,
         "--timeout",
         true,
         {"identify", "list", "recall", "save", "delete", "get", "put", "rename", "sort", "capture",
          "run", "panel", "put-setup", "discover", "backup", "restore", "diff"}},
        {nullptr, "--force", false, {"put", "save", "get", "encode", "put-setup", "restore"}},
    };
    return list;
}

} // namespace

const QStringList& commandNames()
{
    static const QStringList names{"identify", "list",     "recall",    "save",   "delete",
                                   "get",      "put",      "rename",    "sort",   "capture",
                                   "run",      "panel",    "put-setup", "decode", "diff",
                                   "encode",   "discover", "backup",    "restore"};
    return names;
}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine c;
    struct Given {
        const OptionRule* rule;
        QString name;
        QString value;
    };
    QList<Given> given;
    bool optionsEnded = false;
    // First pass: only spelling, known names and values are checked here; whether an option suits
    // the command waits until the command word is known.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A lone "-" is a word, not an option, and after "--" every word is one, even "-x", so it
        // becomes the command or an argument.
        const bool looksLikeOption =
            !optionsEnded && a.startsWith(QLatin1Char('-')) && a != QLatin1String("-");
        if (!looksLikeOption) {
            // The first word becomes the command even when it is no known command; later words are
            // arguments in the order given.
            if (c.command.isEmpty())
                c.command = a;
            else
                c.args << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = a;
        QString value;
        bool valueInline = false;
        // Only long options take "=value"; section splits at the first '=', so "--name=a=b" gives
        // the name "--name" and the value "a=b". "-o=x" stays whole and is refused as an unknown
        // option.
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            name = a.section(QLatin1Char('='), 0, 0);
            value = a.section(QLatin1Char('='), 1);
            valueInline = true;
        }
        const OptionRule* rule = nullptr;
        for (const OptionRule& o : options())
            if ((o.shortName && name == QLatin1String(o.shortName)) ||
                name == QLatin1String(o.longName))
                rule = &o;
        if (!rule) {
            c.error = QStringLiteral("unknown option %1").arg(name);
            return c;
        }
        // A value not given inline is the next word, whatever it looks like: "-o -n" makes "-n"
        // the output.
        if (rule->takesValue && !valueInline) {
            if (i + 1 >= arguments.size()) {
                c.error = QStringLiteral("option %1 needs a value").arg(name);
                return c;
            }
            value = arguments[++i];
        } else if (!rule->takesValue && valueInline) {
            c.error = QStringLiteral("option %1 takes no value").arg(name);
            return c;
        }
        given.append({rule, name, value});
    }

    // Second pass, in the order given, so a later --count or --format replaces an earlier one.
    for (const Given& g : given) {
        const QString longName = QLatin1String(g.rule->longName);
        // c.help is only true here once a --help earlier in the list has been applied. When the
        // command word is empty or unknown, the misplaced option is dropped without an error.
        if (!g.rule->commands.isEmpty() && !g.rule->commands.contains(c.command) && !c.help) {
            // Reported once the command is known to be one.
            if (commandNames().contains(c.command)) {
                c.error = QStringLiteral("option %1 does not apply to %2").arg(g.name, c.command);
                return c;
            }
            continue;
        }
        if (longName == QLatin1String("--address")) {
            c.address = g.value;
            c.addresses << g.value;
        } else if (longName == QLatin1String("--trace")) {
            c.trace = true;
        } else if (longName == QLatin1String("--help")) {
            c.help = true;
        } else if (longName == QLatin1String("--json")) {
            c.json = true;
        } else if (longName == QLatin1String("--force")) {
            c.force = true;
        } else if (longName == QLatin1String("--output")) {
            c.output = g.value;
        } else if (longName == QLatin1String("--count")) {
            // toInt refuses "3x" and an empty value; "-n 0" and "-n 21" fall outside 1 to 20 and
            // are refused too.
            bool ok = false;
            c.count = g.value.toInt(&ok);
            if (!ok || c.count < 1 || c.count > 20) {
                c.error = QStringLiteral("%1 wants a number from 1 to 20").arg(g.name);
                return c;
            }
        } else if (longName == QLatin1String("--name")) {
            using capture::PictureNamePattern;
            // The pattern is checked now, so a bad --name is a usage error before any command
            // runs.
            const PictureNamePattern::Fault fault = PictureNamePattern::check(g.value);
            if (fault != PictureNamePattern::Fault::None) {
                c.error = QStringLiteral("--name %1: %2")
                              .arg(g.value, PictureNamePattern::faultText(fault));
                return c;
            }
            c.namePattern = g.value;
        } else if (longName == QLatin1String("--panel")) {
            c.panel = true;
        } else if (longName == QLatin1String("--to")) {
            // Only these two store names are accepted, exactly as spelled.
            if (g.value != QLatin1String("internal") && g.value != QLatin1String("card")) {
                c.error = QStringLiteral("--to is internal or card, not %1").arg(g.value);
                return c;
            }
            c.toStore = g.value;
        } else if (longName == QLatin1String("--with-setup")) {
            c.withSetup = true;
        } else if (longName == QLatin1String("--range")) {
            c.ranges << g.value;
        } else if (longName == QLatin1String("--timeout")) {
            bool ok = false;
            c.timeoutMs = g.value.toInt(&ok);
            // Zero cannot be given here; it stays the "use the default" value only when --timeout
            // is absent.
            if (!ok || c.timeoutMs < 50 || c.timeoutMs > 60000) {
                c.error = QStringLiteral("%1 wants milliseconds from 50 to 60000").arg(g.name);
                return c;
            }
        } else if (longName == QLatin1String("--format")) {
            // format is set before the check, so on this error it holds the refused value.
            c.format = g.value;
            if (c.format != QLatin1String("bmp") && c.format != QLatin1String("png")) {
                c.error = QStringLiteral("--format is bmp or png, not %1").arg(g.value);
                return c;
            }
        }
    }
    return c;
}

} // namespace rz::cli
