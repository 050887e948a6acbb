#pragma once
// Saving, packing and backing up the six stores, the progress text of the stores, the close
// steps of the stores, and the start-up conversion of category data of the old format.

#include "data/datastores.h"
#include "platform/messages.h"
#include "platform/settingsbackend.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace scrapwell {

inline const QString kSaveProblem1Message =
    QStringLiteral("There was a problem saving Scrapwell data (1)");
inline const QString kSaveProblem2Message =
    QStringLiteral("There was a problem saving Scrapwell data (2)");
inline const QString kSaveProblem3Message =
    QStringLiteral("There was a problem saving Scrapwell data (3)");
inline const QString kBackupProblemMessage =
    QStringLiteral("There was a problem saving to Backup.");
inline const QString kBackedUpMessagePrefix = QStringLiteral("Database Files Backed Up to ");
inline const QString kPackProblemMessage = QStringLiteral("Error Packing Scrapwell Data.");
// Shown once when stores could not write their files at the end of the run; followed by the
// store files concerned, one per line.
inline const QString kCloseProblemMessage =
    QStringLiteral("There was a problem saving Scrapwell data on close. The unsaved changes are "
                   "kept in the temporary folder for recovery:");

inline const QString kBackupsFolderName = QStringLiteral("Backups");
inline const QString kRuleOrderFileName = QStringLiteral("ruleseq.dat");

// The status text of ShowStoreProgress: "Processing " + name + " - " + percentage + "%", or
// empty for 0 (the operation ended).
QString storeProgressText(const QString& progressName, int percentage);

// Where the progress display shows its text.
class StoreProgressDisplay {
public:
    virtual ~StoreProgressDisplay() = default;
    virtual void setStatusText(const QString& text) = 0; // status panel 1
    virtual void processPendingEvents() = 0;
};

// Nothing while bulkOperation is set; otherwise the progress text, and for 0 the emptied panel
// followed by processing pending events.
void ShowStoreProgress(const QString& progressName, int percentage, bool bulkOperation,
                       StoreProgressDisplay& display);

// The close packs a store only when its gaps (old indexes, removed and replaced contents,
// journal record headers) are more than a quarter of its data section; below that the close
// only folds it, writing its index. A fold leaves the old index as a gap, so a pack comes
// after about a third of the store's size in folds: spread over those closes it costs about
// three folds each, and the data section stays within 4/3 of its packed size. "&Pack Data"
// packs whatever the gaps.
inline constexpr int kClosePackGapShare = 4;
bool gapsWorthPacking(const qdb::TQDB& store);

class StoreMaintenance {
public:
    StoreMaintenance(DataStores& stores, UserMessages& messages, SettingsBackend& settings);

    // Local time of backup folder names; the current time unless set.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // After every capture. saveWhen 2 rebuilds every store file; any other value writes the
    // indexes to their work files only. FlushIndex / SaveStore errors are passed on.
    void tbSaveClick(int saveWhen);

    // "&Save": rebuilds every store file in the data directory. false after an error (the
    // message is shown). The caller restores the status panel, writes "cats.dat" and shows
    // the first clip.
    bool Save1Click();

    // "&Pack Data": compresses and packs every store; errors are silent and the next store
    // follows. Returns the stores that failed.
    std::vector<StoreId> mnuPackClick();

    // "&Backup Database": BackupData, then the message naming the folder. Returns the folder
    // name as BackupData gives it.
    QString BackupDatabase1Click(int numBaks);

    // Copies the six stores, "ruleseq.dat" and "cats.dat" into "/Backups/" + time stamp under
    // the data directory and rotates "BakFiles" to keep numBaks folders. Returns the folder
    // name relative to the data directory ("/Backups/yyyymmddhhnnss"); empty when the backup
    // failed (the message was shown).
    QString BackupData(int numBaks);

    // The close request, after the tree and layout were written: the backup when backup is
    // set, then packing of every store but the hotkeys. Not called when the stores failed to
    // open.
    void closeQuery(bool backup, int numBaks);
    // The packing step of the close request: the stores whose gaps are worth it
    // (gapsWorthPacking); the first error ends it with kPackProblemMessage. Returns false
    // after an error.
    bool packOnClose();
    // The end of the run: closes every store; failures are shown once with
    // kCloseProblemMessage. Returns false when a store could not write its file.
    bool closeStores();

private:
    DataStores& stores_;
    UserMessages& messages_;
    SettingsBackend& settings_;
    std::function<QDateTime()> now_;
};

// %1 the category store file, %2 the keys that are not of the current form, one a line.
inline const QString kUpgradeDamagedMessage = QStringLiteral(
    "The categories in %1 are damaged: some of their records are neither of the current form "
    "nor of the form of older versions. Nothing was converted or changed; Scrapwell uses the "
    "categories it can read. Damaged records:\n%2");

struct UpgradeResult {
    bool converted = false; // old-format data was found and converted
    int maxSeq = 0;         // the value written to "MaxSeq" when converted
    QString damaged;        // kUpgradeDamagedMessage when the store is neither old nor current
};

// Start-up conversion of an old data directory whose categories are keyed by their plain
// names. Only a store whose every key is of that old form is converted. Does nothing when
// "categories.qdb" is missing, empty or of the current form; a store that mixes the forms is
// damaged: it is reported in the result and nothing is changed. Store errors are passed on.
UpgradeResult UpgradeDataFiles(const QString& dataDir, SettingsBackend& settings);

// Copies a file safely: a new owner-only file beside the target, synced, then renamed over
// it. false when the source cannot be read or the copy cannot be written.
bool copyFileSafely(const QString& source, const QString& target);

// Removes what killed backups left in the data directory's backup folder: unfinished copies
// and backup folders never completed. Opening the data directory does this.
void removeUnfinishedBackups(const QString& dataDir);

} // namespace scrapwell
