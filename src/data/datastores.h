#pragma once
// The six stores of the data directory, owned together: opened in order at start-up, saved in
// the maintenance order, closed at the end of the run.

#include "data/categoryindex.h"
#include "model/stores.h"
#include "store/qdb.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace scrapwell {

// Order in which the store files are rebuilt by every save, so that a run that ends in the
// middle of a save never leaves a detail record whose content or note is missing from the files:
// the categories first, then the clip contents and notes, then the clip details.
inline constexpr std::array<StoreId, 6> kSaveOrder{StoreId::Categories, StoreId::ClipData,
                                                   StoreId::NoteData,   StoreId::Details,
                                                   StoreId::Rules,      StoreId::HotKeys};

inline const QString kDatabaseProblemMessage =
    QStringLiteral("There is a problem with the Scrapwell database.\nPlease restore from a "
                   "recent backup.");

// (progress name, percentage 0-100); the kind of operation is not passed on.
using StoreProgressHandler = std::function<void(const QString& progressName, int percentage)>;

const StoreFile& storeFile(StoreId id);

class DataStores {
public:
    DataStores();
    // Closes every open store; errors cannot be reported here, so call closeAll() first.
    ~DataStores();
    DataStores(const DataStores&) = delete;
    DataStores& operator=(const DataStores&) = delete;

    // Every store's ProgressUpdate goes to this one handler (may be empty).
    void setProgressHandler(StoreProgressHandler handler);

    struct OpenResult {
        bool ok = true;
        std::optional<StoreId> failedStore; // the store that raised the error
        QString error;                      // the store's error text
    };
    // Opens the stores in the order of kStoreFiles from dataDir + "/" + file name. When one
    // fails, the stores after it are not opened and those before it stay open. The caller
    // shows kDatabaseProblemMessage and sets StartupFailed / DatabaseFailed.
    OpenResult open(const QString& dataDir);

    // The data directory given to open().
    const QString& dataDir() const { return dataDir_; }
    // dataDir + "/" + the store's file name.
    QString filePath(StoreId id) const;
    bool isOpen(StoreId id);

    qdb::TQDB& store(StoreId id);

    struct CloseFailure {
        StoreId store;
        QString error;
    };
    // Closes every open store (each rebuilds its file from its work files), in the order of
    // kStoreFiles. A failing store does not stop the others; its work files stay behind.
    std::vector<CloseFailure> closeAll();

    qdb::TQDB Categories;
    qdb::TQDB Details;
    qdb::TQDB ClipData;
    qdb::TQDB NoteData;
    qdb::TQDB HotKeys;
    qdb::TQDB Rules;
    // The clips of each category of Details, following every change of it.
    ClipCategoryIndex categoryIndex{Details};

private:
    QString dataDir_;
    StoreProgressHandler progress_;
};

} // namespace scrapwell
