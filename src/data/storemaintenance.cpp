#include "data/storemaintenance.h"

#include "model/categorykey.h"
#include "model/categorytree.h"
#include "model/detailrecord.h"
#include "model/textfield.h"
#include "store/storeio.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace scrapwell {

namespace {

constexpr std::array<StoreId, 6> kFlushOrder{StoreId::ClipData,   StoreId::Details,
                                             StoreId::Categories, StoreId::NoteData,
                                             StoreId::HotKeys,    StoreId::Rules};
constexpr std::array<StoreId, 6> kPackOrder{StoreId::Details,  StoreId::Categories,
                                            StoreId::ClipData, StoreId::NoteData,
                                            StoreId::HotKeys,  StoreId::Rules};
// The hotkey store is not packed at close.
constexpr std::array<StoreId, 5> kClosePackOrder{
    StoreId::ClipData, StoreId::Details, StoreId::Categories, StoreId::NoteData, StoreId::Rules};

constexpr int kRuleRecordOldSize = 566;
constexpr DetailField kRuleTargetCategory{515, 50};

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool sameFile(const std::string& storeFileName, const std::string& path) {
    return QDir::cleanPath(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath()) ==
           QDir::cleanPath(QFile::decodeName(storeFileName.c_str()));
}

QString fileNameOf(StoreId id) {
    return QString::fromLatin1(storeFile(id).fileName);
}

bool makePrivateDir(const QString& path) {
    if (::mkdir(local(path).c_str(), 0700) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::stat(local(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Files a backup folder holds.
QStringList backupFileNames() {
    QStringList names;
    for (const StoreFile& f : kStoreFiles)
        names.append(QString::fromLatin1(f.fileName));
    names.append(kRuleOrderFileName);
    names.append(kCategoryTreeFileName);
    return names;
}

// "/Backups/" + 14 digits; names written on Windows use backslashes.
std::optional<QString> backupFolderOf(const QString& line) {
    static const QRegularExpression pattern(QStringLiteral("^/Backups/[0-9]{14}$"));
    QString name = line.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!pattern.match(name).hasMatch())
        return std::nullopt;
    return name;
}

// A copy in the making has this prefix and is locked by the backup writing it.
constexpr const char* kCopyPrefix = ".copy";
// A new backup folder is filled under this name and renamed when complete.
const QString kPartialSuffix = QStringLiteral(".partial");

void removeUnlockedCopies(const QString& dir) {
    QDirIterator copies(dir, {QString::fromLatin1(kCopyPrefix) + QStringLiteral("*.tmp")},
                        QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (copies.hasNext())
        qdb::io::removeIfUnlocked(local(copies.next()));
}

void removeBackupFolder(const QString& dataDir, const QString& folder) {
    const QString dir = dataDir + folder;
    for (const QString& name : backupFileNames())
        ::unlink(local(dir + QLatin1Char('/') + name).c_str());
    removeUnlockedCopies(dir);
    // Only an emptied folder goes; anything else the user put there stays.
    ::rmdir(local(dir).c_str());
}

} // namespace

bool copyFileSafely(const QString& source, const QString& target) {
    const int in = ::open(local(source).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const QFileInfo info(target);
    const std::string dir = local(info.absolutePath());
    std::string tmp;
    // Locked while written: a copy found unlocked was left by a killed backup.
    const int out = qdb::io::createLockedOutput(dir, kCopyPrefix, tmp);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = qdb::io::copyRange(in, 0, out, 0, st.st_size);
    ::close(in);
    // The target is either the old or the complete new file.
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    if (ok && ::rename(tmp.c_str(), local(target).c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Its name may not survive a power loss: no copy is made.
    if (!qdb::io::syncDir(dir)) {
        ::unlink(local(target).c_str());
        return false;
    }
    return true;
}

QString storeProgressText(const QString& progressName, int percentage) {
    if (percentage == 0)
        return QString();
    return QStringLiteral("Processing ") + progressName + QStringLiteral(" - ") +
           QString::number(percentage) + QLatin1Char('%');
}

void ShowStoreProgress(const QString& progressName, int percentage, bool bulkOperation,
                       StoreProgressDisplay& display) {
    if (bulkOperation)
        return;
    display.setStatusText(storeProgressText(progressName, percentage));
    if (percentage == 0)
        display.processPendingEvents();
}

StoreMaintenance::StoreMaintenance(DataStores& stores, UserMessages& messages,
                                   SettingsBackend& settings)
    : stores_(stores), messages_(messages), settings_(settings),
      now_([] { return QDateTime::currentDateTime(); }) {}

void StoreMaintenance::tbSaveClick(int saveWhen) {
    if (saveWhen == 2) {
        // The clip's changes are committed and on the disk before the capture ends; the store
        // files take them into their index at "&Save", backups and close. The cost is the
        // clip's, whatever the size of the history.
        for (StoreId id : kSaveOrder)
            stores_.store(id).SyncStore();
        // A store that lost its file to another program, or that a failed backup left in the
        // backup folder, is written to the data directory again.
        for (StoreId id : kSaveOrder) {
            qdb::TQDB& store = stores_.store(id);
            const std::string own = local(stores_.filePath(id));
            if (sameFile(store.FileName(), own))
                continue;
            try {
                store.SaveStoreAs(own);
            } catch (const std::exception&) {
                messages_.showMessage(kSaveProblem1Message, MessageIcon::Information);
                return;
            }
        }
        return;
    }
    for (StoreId id : kFlushOrder)
        stores_.store(id).FlushIndex();
}

bool StoreMaintenance::Save1Click() {
    for (StoreId id : kSaveOrder) {
        try {
            stores_.store(id).SaveStoreAs(local(stores_.filePath(id)));
        } catch (const std::exception&) {
            messages_.showMessage(kSaveProblem2Message, MessageIcon::Information);
            return false;
        }
    }
    return true;
}

std::vector<StoreId> StoreMaintenance::mnuPackClick() {
    std::vector<StoreId> failed;
    for (StoreId id : kPackOrder) {
        try {
            stores_.store(id).CompressAll();
        } catch (const std::exception&) {
            failed.push_back(id);
        }
    }
    return failed;
}

QString StoreMaintenance::BackupDatabase1Click(int numBaks) {
    const QString f = BackupData(numBaks);
    // Success is reported only for a backup that was made.
    if (!f.isEmpty())
        messages_.showMessage(kBackedUpMessagePrefix + stores_.dataDir() + f,
                              MessageIcon::Information);
    return f;
}

QString StoreMaintenance::BackupData(int numBaks) {
    const QString dataDir = stores_.dataDir();
    const QString backupsFolder = dataDir + QLatin1Char('/') + kBackupsFolderName;
    const bool backupsExisted = QFileInfo(backupsFolder).isDir();
    makePrivateDir(backupsFolder);
    const QString stamp = now_().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString backups = QStringLiteral("/") + kBackupsFolderName + QLatin1Char('/');
    const QString f = backups + stamp;
    const QString folder = dataDir + f;
    const bool folderExisted = QFileInfo(folder).isDir();
    // A new folder is filled under a hidden name and appears complete or not at all; a
    // backup killed half-way leaves the hidden folder, which the next start removes.
    QString fill = folderExisted ? f : backups + QLatin1Char('.') + stamp + kPartialSuffix;
    const QString fillFolder = dataDir + fill;
    const bool folderOk = makePrivateDir(fillFolder);

    // The stores rebuild their own files first and the backup copies those, so a store never
    // belongs to a backup folder that rotation may delete later.
    for (StoreId id : kSaveOrder) {
        try {
            stores_.store(id).SaveStoreAs(local(stores_.filePath(id)));
        } catch (const std::exception&) {
            messages_.showMessage(kSaveProblem3Message, MessageIcon::Information);
            messages_.showMessage(kBackupProblemMessage, MessageIcon::Information);
            if (folderOk && !folderExisted)
                removeBackupFolder(dataDir, fill);
            return QString();
        }
    }
    bool copied = folderOk;
    for (StoreId id : kSaveOrder) {
        if (!copied)
            break;
        copied =
            copyFileSafely(stores_.filePath(id), fillFolder + QLatin1Char('/') + fileNameOf(id));
    }
    for (const QString& name : {kRuleOrderFileName, kCategoryTreeFileName}) {
        if (!copied)
            break;
        const QString source = dataDir + QLatin1Char('/') + name;
        if (QFileInfo::exists(source))
            copied = copyFileSafely(source, fillFolder + QLatin1Char('/') + name);
    }
    if (copied && !folderExisted) {
        copied = ::rename(local(fillFolder).c_str(), local(folder).c_str()) == 0;
        if (copied)
            fill = f;
        // A backup whose names may not survive a power loss is not reported as made.
        copied = copied && qdb::io::syncDir(local(backupsFolder)) &&
                 (backupsExisted || qdb::io::syncDir(local(dataDir)));
    }
    if (!copied) {
        messages_.showMessage(kBackupProblemMessage, MessageIcon::Information);
        if (folderOk && !folderExisted)
            removeBackupFolder(dataDir, fill);
        return QString();
    }

    // A folder made twice within one second is listed once: listing it twice would let the
    // rotation delete the backup just made.
    QStringList lines;
    for (const QString& line :
         settings_.readString(QStringLiteral("BakFiles"))
             .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        const auto name = backupFolderOf(line);
        if (!name || *name != f)
            lines.append(line);
    }
    lines.append(f);
    // At least the backup just made is kept; older ones go until numBaks remain.
    const int keep = std::max(numBaks, 1);
    while (lines.size() > keep) {
        const QString oldest = lines.takeFirst();
        if (const auto name = backupFolderOf(oldest))
            removeBackupFolder(dataDir, *name);
    }
    settings_.writeString(QStringLiteral("BakFiles"),
                          lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return f;
}

void StoreMaintenance::closeQuery(bool backup, int numBaks) {
    if (backup)
        BackupData(numBaks);
    packOnClose();
}

bool gapsWorthPacking(const qdb::TQDB& store) {
    return store.FileAssigned() && store.GapBytes() * kClosePackGapShare > store.DataLength();
}

bool StoreMaintenance::packOnClose() {
    // A store holding bytes that nothing in its file accounts for, or keys its index lists
    // twice, may hold the only copy of a clip that a damaged index lost: its file is kept as
    // it was, beside it, before the pack drops them; without that copy it is not packed.
    QStringList kept;
    const auto keepAsItWas = [&](qdb::TQDB& store) {
        if (!store.FileAssigned() ||
            (store.DroppedDuplicateKeys().empty() && store.UnaccountedBytes() == 0))
            return true;
        const QFileInfo file(QFile::decodeName(store.FileName().c_str()));
        const QString copy = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
                             QStringLiteral(".unpacked-") +
                             now_().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') +
                             file.suffix();
        if (!copyFileSafely(file.absoluteFilePath(), copy))
            return false;
        QString line = copy;
        for (const std::string& key : store.DroppedDuplicateKeys())
            line += QStringLiteral("\n  key listed twice: ") + QString::fromUtf8(key);
        kept.append(line);
        return true;
    };
    bool ok = true;
    for (StoreId id : kClosePackOrder) {
        // A store opened read-only holds no change and refuses to be rewritten. A store below
        // the threshold is folded when it closes: a fold writes the new index and leaves its
        // gaps, which every reader of the layout passes over.
        const qdb::TQDB& store = stores_.store(id);
        if (store.ReadOnly() || !gapsWorthPacking(store))
            continue;
        try {
            if (keepAsItWas(stores_.store(id)))
                stores_.store(id).PackStore();
            else
                ok = false;
        } catch (const std::exception&) {
            ok = false;
        }
        if (!ok) {
            messages_.showMessage(kPackProblemMessage, MessageIcon::Information);
            break;
        }
    }
    if (!kept.isEmpty())
        messages_.showMessage(QStringLiteral("Scrapwell found data that the index of its store "
                                             "does not list. Before packing, each such store "
                                             "file was kept as it was (qdb reads it):\n") +
                                  kept.join(QLatin1Char('\n')),
                              MessageIcon::Warning);
    return ok;
}

bool StoreMaintenance::closeStores() {
    const auto failures = stores_.closeAll();
    if (failures.empty())
        return true;
    QString text = kCloseProblemMessage;
    for (const auto& failure : failures)
        text += QLatin1Char('\n') + stores_.filePath(failure.store) + QStringLiteral(": ") +
                failure.error;
    messages_.showMessage(text, MessageIcon::Error);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Old-format category data

namespace {

void copyOrThrow(const QString& source, const QString& target) {
    if (!copyFileSafely(source, target))
        throw std::runtime_error("Could not copy " + local(source) + " to " + local(target));
}

void openStore(qdb::TQDB& store, const QString& path, bool readOnly) {
    store.SetReadOnly(readOnly);
    store.SetFileName(local(path));
}

} // namespace

UpgradeResult UpgradeDataFiles(const QString& dataDir, SettingsBackend& settings) {
    const auto path = [&](const char* name) {
        return dataDir + QLatin1Char('/') + QLatin1String(name);
    };
    if (!QFileInfo::exists(path("categories.qdb")))
        return {};
    // The old stores are only read: opened read-only, their closes write nothing, so no copy
    // of the old data appears beside the converted files.
    qdb::TQDB oldCategories;
    openStore(oldCategories, path("categories.qdb"), true);
    std::vector<std::string> rawKeys;
    oldCategories.ListKeys(rawKeys);
    QStringList keys;
    for (const std::string& k : rawKeys)
        keys.append(decodeStoredText(QByteArray::fromStdString(k)));
    for (const QString& k : keys)
        if (categoryKeyOfRecord(k) == kTrashCategoryKey)
            return {};
    // Only data that is old as a whole is converted: converting current records would bury
    // every clip under categories made of record keys. Keys that all read as purge code +
    // category key are current even without the Trash record; an empty store has nothing to
    // convert.
    QStringList notCurrent;
    qsizetype oldKeys = 0;
    for (const QString& k : keys) {
        // An old key is a plain name; one with the ids of a record but no purge code is a
        // damaged current key.
        const auto record = CategoryRecordKey::parse(k);
        if (!record)
            ++oldKeys;
        if (!record || !PurgeCode::parse(record->purgeCode))
            notCurrent.append(k);
    }
    if (notCurrent.isEmpty())
        return {};
    if (oldKeys != keys.size()) {
        UpgradeResult damaged;
        damaged.damaged =
            kUpgradeDamagedMessage.arg(path("categories.qdb"), notCurrent.join(QLatin1Char('\n')));
        return damaged;
    }

    copyOrThrow(path("categories.qdb"), path("categories.bak"));
    if (QFileInfo::exists(path("scrapwell.qdb")))
        copyOrThrow(path("scrapwell.qdb"), path("scrapwell.bak"));
    if (QFileInfo::exists(path("rules.qdb")))
        copyOrThrow(path("rules.qdb"), path("rules.bak"));

    // Leftovers of an interrupted conversion would mix into this one.
    ::unlink(local(path("new_categories.qdb")).c_str());
    ::unlink(local(path("new_scrapwell.qdb")).c_str());
    qdb::TQDB newCategories, oldDetails, newDetails, rules;
    openStore(newCategories, path("new_categories.qdb"), false);
    openStore(oldDetails, path("scrapwell.qdb"), true);
    openStore(newDetails, path("new_scrapwell.qdb"), false);
    openStore(rules, path("rules.qdb"), false);

    const QDateTime now = QDateTime::currentDateTime();
    const auto addDetail = [&](const std::string& key, DetailRecord record) {
        record.date = formatDetailDate(now);
        const QByteArray bytes = serializeDetailRecord(record);
        newDetails.AddItem(std::string_view(bytes.constData(), bytes.size()), key);
    };

    int s = 1;
    std::string content;
    for (const QString& k : keys) {
        const int id = s++;
        if (k == kTrashCategoryName)
            continue;
        const QString idText = QStringLiteral("%1").arg(id % 1000000, 6, 10, QLatin1Char('0'));
        if (k.left(12) == idText + kRootOwnId)
            continue;
        // The old key becomes the name; cut like every name so the key fits the detail record.
        const QString c = idText + kRootOwnId + limitCategoryName(k);
        try {
            const QByteArray recordKey = (kNoPurgeCode + c).toUtf8();
            newCategories.AddItem(std::string_view("\0\0\0\0", 4),
                                  std::string_view(recordKey.constData(), recordKey.size()));
        } catch (const qdb::EQDBError&) {
            // A record that exists already stays as it is.
        }
        if (oldDetails.ItemCount() > 0) {
            oldDetails.MoveLast();
            for (;;) {
                oldDetails.ReadItem(content);
                DetailRecord record =
                    parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())));
                if (record.category == k) {
                    record.category = c;
                    addDetail(oldDetails.CurrentKey(), record);
                }
                if (oldDetails.AtStart())
                    break;
                oldDetails.MovePrior();
            }
        }
        if (rules.ItemCount() > 0) {
            rules.MoveFirst();
            for (;;) {
                rules.ReadItem(content);
                QByteArray record = QByteArray::fromStdString(content);
                if (record.size() < kRuleRecordOldSize)
                    record.append(QByteArray(kRuleRecordOldSize - record.size(), ' '));
                if (readFixedWidthField(record, kRuleTargetCategory.offset,
                                        kRuleTargetCategory.width) == k) {
                    // Only the category field changes; whatever follows it stays.
                    record.replace(kRuleTargetCategory.offset, kRuleTargetCategory.width,
                                   fixedWidthField(c, kRuleTargetCategory.width));
                    rules.ReplaceItem(std::string_view(record.constData(), record.size()));
                }
                if (rules.AtEnd())
                    break;
                rules.MoveNext();
            }
        }
    }

    // The Trash record marks the data as converted at once: without it a start that ends before
    // the category tree adds it would convert the converted data again.
    try {
        const QByteArray trash = kTrashRecordKey.toUtf8();
        newCategories.AddItem(std::string_view("\0\0\0\0", 4),
                              std::string_view(trash.constData(), trash.size()));
    } catch (const qdb::EQDBError&) {
    }

    // Clips no category claimed are kept: those in the old Trash go to the Trash, the others
    // keep their record.
    if (oldDetails.ItemCount() > 0) {
        oldDetails.MoveFirst();
        for (;;) {
            if (!newDetails.LocateKey(oldDetails.CurrentKey())) {
                oldDetails.ReadItem(content);
                DetailRecord record =
                    parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())));
                if (record.category == kTrashCategoryName) {
                    record.category = kTrashCategoryKey;
                    addDetail(oldDetails.CurrentKey(), record);
                } else {
                    newDetails.AddItem(content, oldDetails.CurrentKey());
                }
            }
            if (oldDetails.AtEnd())
                break;
            oldDetails.MoveNext();
        }
    }

    for (qdb::TQDB* store : {&newCategories, &newDetails, &rules}) {
        store->SaveStore();
        store->PackStore();
        store->SetFileName(std::string());
    }
    copyOrThrow(path("new_categories.qdb"), path("categories.qdb"));
    copyOrThrow(path("new_scrapwell.qdb"), path("scrapwell.qdb"));
    settings.writeString(QStringLiteral("MaxSeq"), QString::number(s));
    return {true, s};
}

void removeUnfinishedBackups(const QString& dataDir) {
    const QString backups = dataDir + QLatin1Char('/') + kBackupsFolderName;
    QDirIterator folders(backups,
                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (folders.hasNext()) {
        const QString name = QFileInfo(folders.next()).fileName();
        if (name.startsWith(QLatin1Char('.')) && name.endsWith(kPartialSuffix))
            removeBackupFolder(dataDir,
                               QStringLiteral("/") + kBackupsFolderName + QLatin1Char('/') + name);
        else
            removeUnlockedCopies(backups + QLatin1Char('/') + name);
    }
}

} // namespace scrapwell
