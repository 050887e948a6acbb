#include "data/datastores.h"

#include "data/storemaintenance.h"

namespace scrapwell {

namespace {
std::string toLocal(const QString& path) {
    return path.toStdString();
}
} // namespace

const StoreFile& storeFile(StoreId id) {
    for (const StoreFile& f : kStoreFiles)
        if (f.id == id)
            return f;
    return kStoreFiles.front(); // unreachable: every id is listed
}

DataStores::DataStores() {
    for (const StoreFile& f : kStoreFiles) {
        qdb::TQDB& s = store(f.id);
        s.SetCacheSize(65536);
        s.SetCacheFrequency(0);
        s.SetCompression(false);
        s.SetReadOnly(false);
        s.SetSaveOnClose(true);
        s.SetExpandedFileNames(true);
        const QString name = QString::fromLatin1(f.progressName);
        s.ProgressUpdate = [this, name](qdb::TQDB&, int percentage, qdb::TProgressOrigin) {
            if (progress_)
                progress_(name, percentage);
        };
    }
}

DataStores::~DataStores() {
    // The progress handler may belong to a window that is already gone.
    progress_ = nullptr;
    closeAll();
}

void DataStores::setProgressHandler(StoreProgressHandler handler) {
    progress_ = std::move(handler);
}

qdb::TQDB& DataStores::store(StoreId id) {
    switch (id) {
    case StoreId::Categories:
        return Categories;
    case StoreId::Details:
        return Details;
    case StoreId::ClipData:
        return ClipData;
    case StoreId::NoteData:
        return NoteData;
    case StoreId::HotKeys:
        return HotKeys;
    case StoreId::Rules:
        return Rules;
    }
    return Categories;
}

QString DataStores::filePath(StoreId id) const {
    return dataDir_ + QLatin1Char('/') + QString::fromLatin1(storeFile(id).fileName);
}

bool DataStores::isOpen(StoreId id) {
    return store(id).FileAssigned();
}

DataStores::OpenResult DataStores::open(const QString& dataDir) {
    dataDir_ = dataDir;
    while (dataDir_.size() > 1 && dataDir_.endsWith(QLatin1Char('/')))
        dataDir_.chop(1);
    OpenResult result;
    for (const StoreFile& f : kStoreFiles) {
        try {
            store(f.id).SetFileName(toLocal(filePath(f.id)));
        } catch (const std::exception& e) {
            result.ok = false;
            result.failedStore = f.id;
            result.error = QString::fromUtf8(e.what());
            return result;
        }
    }
    removeUnfinishedBackups(dataDir_);
    return result;
}

std::vector<DataStores::CloseFailure> DataStores::closeAll() {
    std::vector<CloseFailure> failures;
    for (const StoreFile& f : kStoreFiles) {
        qdb::TQDB& s = store(f.id);
        if (!s.FileAssigned())
            continue;
        try {
            s.SetFileName(std::string());
        } catch (const std::exception& e) {
            failures.push_back({f.id, QString::fromUtf8(e.what())});
        }
    }
    return failures;
}

} // namespace scrapwell
