// Makes one backup of a data folder the way "Backup Database" does and prints "made FOLDER" or
// "failed", then each message shown. The backup fault test runs it under the fault library.
#include "data/storemaintenance.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace scrapwell;
    if (argc != 2) {
        std::fputs("usage: backup_workload DATADIR\n", stderr);
        return 64;
    }
    // Kept alive to the end: closing the stores is not part of the backup.
    auto* stores = new DataStores;
    if (!stores->open(QFile::decodeName(argv[1])).ok) {
        std::puts("open failed");
        std::exit(3);
    }
    ScriptedUserMessages messages;
    MemorySettingsBackend settings;
    StoreMaintenance maintenance(*stores, messages, settings);
    const QString made = maintenance.BackupData(3);
    std::printf("%s\n", made.isEmpty() ? "failed" : qPrintable(QStringLiteral("made ") + made));
    for (const QString& m : messages.messages())
        std::printf("message: %s\n", qPrintable(m));
    std::fflush(stdout);
    std::exit(made.isEmpty() ? 2 : 0);
}
