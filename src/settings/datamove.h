#pragma once
// Moving the data files to another folder without ever losing them: everything is written
// into the new folder and read back before the old one is given up.

#include "data/datastores.h"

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

struct DataMoveResult {
    bool ok = true;
    bool moved = false; // false: the folder was the current one, nothing to do
    QString error;      // the message for the user when !ok
};

// Writes the six stores (through their save-as operation, which syncs each file) and the rule
// order and category tree files into newDir, checks that each reads back with the same
// content, and only then switches the stores to the new folder and deletes the old store and
// list files. On any failure the stores go back to their old files, what was written into
// newDir is removed, and the old folder stays in use. A folder that already holds a store or
// list file is refused before anything is written.
DataMoveResult moveDataDirectory(DataStores& stores, const QString& newDir);

// The same folder, whatever the spelling of the path.
bool sameFolder(const QString& a, const QString& b);

} // namespace scrapwell
