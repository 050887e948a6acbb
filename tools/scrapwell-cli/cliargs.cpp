/*
 * Turns the program's arguments, without the program name, into one CommandLine or a usage error
 * message. parseCommandLine makes one pass that sorts the arguments into options and positional
 * words. An option's value comes after '=' or is the next argument. The first positional word
 * picks the command from kCommands, and each command then checks its own words and takes the
 * options it uses out of the map. Any option still left at the end is reported as not applying to
 * that command. --help or -h yields a default CommandLine, whose kind is Help.
 */
#include "cliargs.h"

#include <map>

namespace scrapwell::cli {

namespace {

// A result without a command is what marks a usage error, and error holds its message.
ParseResult usageError(const QString& error) {
    return {std::nullopt, error};
}

// Lookups use the exact spelling, so "TEXT" or "Html" is an unknown format.
const std::map<QString, ShowFormat> kShowFormats{{QStringLiteral("text"), ShowFormat::Text},
                                                 {QStringLiteral("rtf"), ShowFormat::Rtf},
                                                 {QStringLiteral("html"), ShowFormat::Html},
                                                 {QStringLiteral("raw"), ShowFormat::Raw},
                                                 {QStringLiteral("note"), ShowFormat::Note}};
const std::map<QString, ScriptListFormat> kExportFormats{
    {QStringLiteral("txt"), ScriptListFormat::Txt},
    {QStringLiteral("csv"), ScriptListFormat::Csv},
    {QStringLiteral("html"), ScriptListFormat::Html}};

// Help has no entry here, so it can only be reached through --help or -h.
const std::map<QString, CommandKind> kCommands{
    {QStringLiteral("categories"), CommandKind::Categories},
    {QStringLiteral("list"), CommandKind::List},
    {QStringLiteral("show"), CommandKind::Show},
    {QStringLiteral("add"), CommandKind::Add},
    {QStringLiteral("export"), CommandKind::Export}};

} // namespace

// Returns at the first problem found. Example: ["--format=csv", "export", "k1"] stores --format as
// "csv", takes "export" as the command and "k1" as its category key, and yields Export with the
// Csv format.
ParseResult parseCommandLine(const QStringList& args) {
    std::map<QString, QString> options;
    QStringList positional;
    // After "--", every argument is positional, even "--help" or words that start with '-'.
    bool onlyPositional = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" is a positional word, like any word that does not start with '-'.
        if (onlyPositional || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            positional.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        // Returns at once, so later arguments go unchecked; a bad option before it has already
        // returned its error.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return {CommandLine{}, {}};
        QString name = arg;
        std::optional<QString> value;
        // Splits at the first '=': "--name=a=b" gives the name "--name" and the value "a=b".
        // "--name=" gives an empty value, while a bare "--name" takes the next argument.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        }
        static const QStringList kValued{QStringLiteral("--data-dir"), QStringLiteral("--format"),
                                         QStringLiteral("--category"), QStringLiteral("--name")};
        // Only these long forms take values; any other dash word, such as "-f", is unknown.
        if (!kValued.contains(name))
            return usageError(QStringLiteral("unknown option %1").arg(name));
        if (!value) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 needs a value").arg(name));
            // The next argument is consumed as the value even if it starts with '-' or is "--".
            value = args[++i];
        }
        // A repeated option is rejected even when both values are the same.
        if (options.contains(name))
            return usageError(QStringLiteral("%1 is given twice").arg(name));
        options[name] = *value;
    }

    if (positional.isEmpty())
        return usageError(QStringLiteral("no command given"));
    // takeFirst removes the command word, so positional then holds only that command's arguments.
    const auto command = kCommands.find(positional.takeFirst());
    if (command == kCommands.end())
        return usageError(QStringLiteral("unknown command"));

    CommandLine line;
    line.kind = command->second;
    // Each option take returns is erased, so what remains in options after the switch is exactly
    // what the command did not use.
    const auto take = [&options](const char* name) -> std::optional<QString> {
        const auto it = options.find(QLatin1String(name));
        if (it == options.end())
            return std::nullopt;
        QString v = it->second;
        options.erase(it);
        return v;
    };
    // --data-dir is accepted with every command; an explicit empty value is an error rather than a
    // request for the default.
    if (const auto dir = take("--data-dir")) {
        if (dir->isEmpty())
            return usageError(QStringLiteral("--data-dir needs a folder"));
        line.dataDir = *dir;
    }

    switch (line.kind) {
    case CommandKind::Categories:
        if (!positional.isEmpty())
            return usageError(QStringLiteral("categories takes no arguments"));
        break;
    case CommandKind::List:
        if (positional.size() > 1)
            return usageError(QStringLiteral("list takes at most one category key"));
        // value(0) gives an empty string when no key was given, which stands for all categories.
        line.categoryKey = positional.value(0);
        break;
    case CommandKind::Show: {
        if (positional.size() != 1)
            return usageError(QStringLiteral("show takes one clip key"));
        line.key = positional.front();
        // Without --format, the default Text stays.
        if (const auto format = take("--format")) {
            const auto it = kShowFormats.find(*format);
            if (it == kShowFormats.end())
                return usageError(QStringLiteral("unknown format %1").arg(*format));
            line.showFormat = it->second;
        }
        break;
    }
    case CommandKind::Add:
        if (!positional.isEmpty())
            return usageError(QStringLiteral("add reads the text from standard input"));
        if (const auto category = take("--category")) {
            if (category->isEmpty())
                return usageError(QStringLiteral("--category needs a category key"));
            line.categoryKey = *category;
        }
        // An empty --name is kept as given; only a missing one leaves name unset.
        line.name = take("--name");
        break;
    case CommandKind::Export: {
        if (positional.size() > 1)
            return usageError(QStringLiteral("export takes at most one category key"));
        line.categoryKey = positional.value(0);
        // Unlike show, export has no default format.
        const auto format = take("--format");
        if (!format)
            return usageError(QStringLiteral("export needs --format txt, csv or html"));
        const auto it = kExportFormats.find(*format);
        if (it == kExportFormats.end())
            return usageError(QStringLiteral("unknown format %1").arg(*format));
        line.exportFormat = it->second;
        break;
    }
    // Parsing never yields Help here, because kCommands has no entry for it; the case makes the
    // switch cover every kind.
    case CommandKind::Help:
        break;
    }
    // The map is ordered by key, so the first leftover in that order is named. Example: "list
    // --name x" reports "--name does not apply to this command".
    if (!options.empty())
        return usageError(
            QStringLiteral("%1 does not apply to this command").arg(options.begin()->first));
    return {line, {}};
}

// Describes the commands, options and formats that parseCommandLine accepts, together with the
// exit statuses.
QString usageText() {
    return QStringLiteral(
        "Usage: scrapwell-cli [--data-dir DIR] COMMAND [ARGUMENTS]\n"
        "\n"
        "Commands:\n"
        "  categories              the category tree: one category a line, indented by\n"
        "                          depth, its name, a tab and its category key\n"
        "  list [CATEGORY-KEY]     clips of one category or of all, newest first: clip key,\n"
        "                          type, size, date and name, separated by tabs\n"
        "  show KEY [--format text|rtf|html|raw|note]\n"
        "                          one clip: text (the default) its plain text, rtf its\n"
        "                          rich text, html its HTML source or its text as HTML,\n"
        "                          raw the stored bytes, note its note; an image clip has\n"
        "                          no text, rtf or html (exit status 1): use raw\n"
        "  add [--category KEY] [--name NAME]\n"
        "                          standard input becomes a text clip in the category\n"
        "                          (default: the default category); prints its clip key\n"
        "  export --format txt|csv|html [CATEGORY-KEY]\n"
        "                          the clip list (name, type, size, date, window, URL) of\n"
        "                          one category or of all: tab-separated text with \\t, \\n,\n"
        "                          \\r and \\\\ escaped, RFC 4180 CSV, or an HTML table\n"
        "\n"
        "Options:\n"
        "  --data-dir DIR          the data directory (default: the setting DataDir)\n"
        "  --help                  this text\n"
        "\n"
        "Reading commands work while Scrapwell runs, on its last saved data; add refuses\n"
        "then.\n"
        "\n"
        "Exit status: 0 done; 1 no such clip or category, nothing to add, or an image asked\n"
        "for as text; 2 a store or file error; 3 Scrapwell is running; 64 a usage error.\n");
}

} // namespace scrapwell::cli
