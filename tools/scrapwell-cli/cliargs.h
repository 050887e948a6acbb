#pragma once
// The command line of scrapwell-cli: one command with its arguments and options.

#include "output/listexport.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace scrapwell::cli {

enum class CommandKind { Help, Categories, List, Show, Add, Export };

enum class ShowFormat { Text, Rtf, Html, Raw, Note };

struct CommandLine {
    CommandKind kind = CommandKind::Help;
    QString dataDir;     // empty: the setting "DataDir"
    QString key;         // show: the clip key
    QString categoryKey; // list, export, add: empty means all (list, export) or "DefCat" (add)
    std::optional<QString> name; // add
    ShowFormat showFormat = ShowFormat::Text;
    ScriptListFormat exportFormat = ScriptListFormat::Txt;
};

struct ParseResult {
    std::optional<CommandLine> command; // nothing: a usage error
    QString error;                      // what was wrong, for the usage error
};

// args without the program name.
ParseResult parseCommandLine(const QStringList& args);

QString usageText();

} // namespace scrapwell::cli
