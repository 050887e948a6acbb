// scrapwell-cli: reads a Scrapwell data directory for scripts and for rescue, and adds text
// clips while the application is not running.

#include "cliargs.h"
#include "clicommands.h"
#include "settings/settingsbackend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace scrapwell;
using namespace scrapwell::cli;

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// The rich-text buffer needs fonts, hence a GUI application.
bool needsGui(const CommandLine& line) {
    return line.kind == CommandKind::Add ||
           (line.kind == CommandKind::Show && line.showFormat != ShowFormat::Raw &&
            line.showFormat != ShowFormat::Note);
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const ParseResult parsed = parseCommandLine(args);
    if (!parsed.command) {
        print(stderr, QStringLiteral("scrapwell-cli: %1\n\n").arg(parsed.error) + usageText());
        return kExitUsage;
    }
    if (parsed.command->kind == CommandKind::Help) {
        print(stdout, usageText());
        return kExitOk;
    }

    // The lock file names the executable; the application tells a live holder from a dead one
    // by it.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QCoreApplication::setApplicationName(
        QFileInfo(executable.isEmpty() ? QString::fromLocal8Bit(argv[0]) : executable).fileName());

    // Qt takes options such as -platform from the arguments: it gets none of ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(*parsed.command)) {
        // The tool shows no window; fonts and the document layout work without a display, and
        // a stale DISPLAY must not stop a rescue.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    }

    QSettingsBackend settings;
    return runCommand(*parsed.command, settings);
}
