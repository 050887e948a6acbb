#include "settings/datamove.h"

#include "data/storemaintenance.h"
#include "model/categorytree.h"
#include "settings/loadsettings.h"
#include "store/storeio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <vector>

namespace scrapwell {

namespace {

QString storePath(const QString& dir, StoreId id) {
    return dir + QLatin1Char('/') + QString::fromLatin1(storeFile(id).fileName);
}

const QStringList& listFiles() {
    static const QStringList files{kRuleOrderFileName, kCategoryTreeFileName};
    return files;
}

// The live store and the file written for it hold the same keys and contents. The live
// store's current item is put back afterwards.
bool sameContent(qdb::TQDB& live, const QString& fileName) {
    qdb::TQDB copy;
    copy.SetReadOnly(true);
    copy.SetSaveOnClose(false);
    copy.SetFileName(fileName.toStdString());
    if (copy.ItemCount() != live.ItemCount())
        return false;
    std::vector<std::string> keys, copyKeys;
    live.ListKeys(keys);
    copy.ListKeys(copyKeys);
    if (keys != copyKeys)
        return false;
    const std::string current = live.CurrentKey();
    bool same = true;
    std::string a, b;
    for (const std::string& key : keys) {
        if (!live.LocateKey(key) || !copy.LocateKey(key)) {
            same = false;
            break;
        }
        live.ReadItem(a);
        copy.ReadItem(b);
        if (a != b) {
            same = false;
            break;
        }
    }
    if (!current.empty())
        live.LocateKey(current);
    return same;
}

// A store that took its new file goes back to its old one. The move never changed that file,
// and its records replay to the store as it was, so reopening it needs no room where writing
// it anew might not fit. Only a store that changed meanwhile (a capture let through by the
// progress display) is written back, and it keeps its new file where that fails.
void returnToOldFile(qdb::TQDB& store, const QString& oldPath, QString& failure) {
    const auto note = [&](const std::exception& e) {
        failure += QLatin1Char('\n') + QString::fromUtf8(e.what());
    };
    bool unchanged = false;
    try {
        unchanged = sameContent(store, oldPath);
    } catch (const std::exception&) {
    }
    if (!unchanged) {
        try {
            store.SaveStoreAs(oldPath.toStdString());
        } catch (const std::exception& e) {
            note(e);
            failure += QLatin1Char('\n') + kDataMoveStoreStaysText.arg(QDir::toNativeSeparators(
                                               QString::fromStdString(store.FileName())));
        }
        return;
    }
    try {
        store.SetFileName(oldPath.toStdString());
    } catch (const std::exception& e) {
        // Closing the new file failed, which leaves the store closed: it still opens the old.
        if (store.FileAssigned()) {
            note(e);
            return;
        }
        try {
            store.SetFileName(oldPath.toStdString());
        } catch (const std::exception& again) {
            note(again);
        }
    }
}

bool usedByAStore(DataStores& stores, const QString& path) {
    for (const StoreFile& f : kStoreFiles) {
        const qdb::TQDB& store = stores.store(f.id);
        if (store.FileAssigned() && sameFolder(QString::fromStdString(store.FileName()), path))
            return true;
    }
    return false;
}

} // namespace

bool sameFolder(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

DataMoveResult moveDataDirectory(DataStores& stores, const QString& target,
                                 SettingsBackend& settings) {
    DataMoveResult result;
    const QString oldDir = stores.dataDir();
    if (target.trimmed().isEmpty() || sameFolder(oldDir, target)) {
        result.moved = false;
        return result;
    }
    const QString newDir = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const auto fail = [&](const QString& what) {
        result.ok = false;
        result.error = kDataMoveFailedMessage.arg(QDir::toNativeSeparators(newDir), what,
                                                  QDir::toNativeSeparators(oldDir));
        return result;
    };

    const QFileInfo info(newDir);
    if (info.exists() && !info.isDir())
        return fail(kDataMoveNotFolderText.arg(newDir));
    // Stores of another data set are never written over.
    for (const StoreFile& f : kStoreFiles) {
        const QString name = QString::fromLatin1(f.fileName);
        if (QFileInfo(newDir + QLatin1Char('/') + name).isFile())
            return fail(kDataMoveTargetHoldsDataText.arg(name));
    }
    for (const QString& name : listFiles())
        if (QFileInfo(newDir + QLatin1Char('/') + name).isFile())
            return fail(kDataMoveTargetHoldsDataText.arg(name));
    const bool created = !info.exists();
    QString existingAncestor = newDir;
    while (!QFileInfo(existingAncestor).isDir())
        existingAncestor = QFileInfo(existingAncestor).path();
    if (created && !makeOwnerOnlyPath(newDir))
        return fail(kDataMoveNoFolderText.arg(newDir));

    std::vector<StoreId> saved;
    QStringList written;
    QString failure;
    try {
        for (StoreId id : kSaveOrder) {
            const QString path = storePath(newDir, id);
            stores.store(id).SaveStoreAs(path.toStdString());
            saved.push_back(id);
            written << path;
        }
        for (const QString& name : listFiles()) {
            const QString from = oldDir + QLatin1Char('/') + name;
            const QString to = newDir + QLatin1Char('/') + name;
            if (!QFileInfo(from).isFile())
                continue;
            if (!copyFileSafely(from, to)) {
                failure = kDataMoveWriteFailedText.arg(to);
                break;
            }
            written << to;
            QFile a(from), b(to);
            if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) ||
                a.readAll() != b.readAll()) {
                failure = kDataMoveCheckFailedText.arg(name);
                break;
            }
        }
        if (failure.isEmpty()) {
            for (StoreId id : kSaveOrder) {
                if (!sameContent(stores.store(id), storePath(newDir, id))) {
                    failure =
                        kDataMoveCheckFailedText.arg(QString::fromLatin1(storeFile(id).fileName));
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }

    // The new folder is recorded on the disk before anything of the old one goes: a crash in
    // between starts on the new folder, which holds everything.
    if (failure.isEmpty()) {
        // The files were flushed with their folder; the folders made for them go to the disk too.
        for (QString dir = newDir; dir != existingAncestor; dir = QFileInfo(dir).path())
            qdb::io::syncDir(QFile::encodeName(QFileInfo(dir).path()).toStdString());
        const QString previousSetting = settings.readString(QStringLiteral("DataDir"));
        settings.writeString(QStringLiteral("DataDir"), newDir);
        if (!settings.flush() || settings.readString(QStringLiteral("DataDir")) != newDir) {
            failure = kDataMoveSettingFailedText;
            settings.writeString(QStringLiteral("DataDir"), previousSetting);
            settings.flush();
        }
    }

    if (!failure.isEmpty()) {
        for (StoreId id : saved)
            returnToOldFile(stores.store(id), storePath(oldDir, id), failure);
        for (const QString& path : written)
            if (!usedByAStore(stores, path))
                QFile::remove(path);
        if (created)
            QDir().rmdir(newDir);
        return fail(failure);
    }

    // The stores already use their new files: this only records the new folder.
    stores.open(newDir);
    for (const StoreFile& f : kStoreFiles)
        if (!usedByAStore(stores, storePath(oldDir, f.id)))
            QFile::remove(storePath(oldDir, f.id));
    for (const QString& name : listFiles())
        QFile::remove(oldDir + QLatin1Char('/') + name);
    result.moved = true;
    return result;
}

} // namespace scrapwell
