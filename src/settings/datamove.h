#pragma once
// Moving the data files to another folder without ever losing them: everything is written
// into the new folder and read back before the old one is given up.

#include "data/datastores.h"
#include "settings/settingsbackend.h"

#include <QString>

namespace scrapwell {

// %1 the new folder, %2 what failed, %3 the folder still in use.
inline const QString kDataMoveFailedMessage =
    QStringLiteral("The data files could not be moved to %1.\n%2\nScrapwell keeps using %3.");
inline const QString kDataMoveTargetHoldsDataText =
    QStringLiteral("The folder already holds Scrapwell data (%1).");
inline const QString kDataMoveNotFolderText = QStringLiteral("%1 is not a folder.");
inline const QString kDataMoveNoFolderText = QStringLiteral("The folder %1 cannot be made.");
inline const QString kDataMoveWriteFailedText = QStringLiteral("%1 could not be written.");
inline const QString kDataMoveCheckFailedText = QStringLiteral("%1 did not read back the same.");
inline const QString kDataMoveSettingFailedText =
    QStringLiteral("The new location could not be saved in the settings.");
// %1 the new file of a store that changed during the move and could not be written back.
inline const QString kDataMoveStoreStaysText = QStringLiteral(
    "%1 holds changes that could not be written back; it was kept and stays in use.");

struct DataMoveResult {
    bool ok = true;
    bool moved = false; // false: the folder was the current one, nothing to do
    QString error;      // the message for the user when !ok
};

// Writes the six stores (through their save-as operation, which syncs each file) and the rule
// order and category tree files into newDir and checks that each reads back with the same
// content. Only then is "DataDir" saved and flushed, and only after that are the old store and
// list files deleted, so a crash at any point starts on a folder that holds the data. On any
// failure every store goes back to its file in the old folder, which the move never changed,
// what was written into newDir is removed (never a file a store still uses), and the old
// folder stays in use. A folder that already holds a store or list file is refused before
// anything is written.
DataMoveResult moveDataDirectory(DataStores& stores, const QString& newDir,
                                 SettingsBackend& settings);

// The same folder (or file), whatever the spelling of the path.
bool sameFolder(const QString& a, const QString& b);

} // namespace scrapwell
