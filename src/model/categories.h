#pragma once
// Category records in the Categories store: adding one, the purge code of a category and
// whether a category exists.

#include "model/categorykey.h"
#include "model/categorytree.h"
#include "platform/settingsbackend.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace qdb {
class TQDB;
}

namespace scrapwell {

inline const QString kCategoryExistsMessage = QStringLiteral("Category already exists.");
inline const QString kCategoryFileMissingMessage =
    QStringLiteral("Error - Category.qdb File is missing.");

// What the main window shows or changes when a category is added.
class CategoryRecordListener {
public:
    virtual ~CategoryRecordListener() = default;
    // Show kCategoryExistsMessage (error, OK). Called at most once per AddCategoryRecord.
    virtual void categoryAlreadyExists() = 0;
    // Show kCategoryFileMissingMessage (error, OK) and set the in-memory "Backup" to "0", so
    // no backup is made at close.
    virtual void categoryStoreMissing() = 0;
};

// No own id is left to allocate (all of 000001..999998 are taken).
class CategoryIdsExhausted : public std::runtime_error {
public:
    CategoryIdsExhausted() : std::runtime_error("No category ids are left.") {}
};

struct AddCategoryResult {
    QString categoryKey; // own id + parent id + name as stored
    bool stored = false; // false: empty name, or no store file
};

// Adds the record purgeCode + ownId + parentId + name (4 zero bytes) to the Categories store.
// An own id that reads as the number 0 asks for a new one: one above both "MaxSeq" and the
// highest own id in use (never 999999), written to "MaxSeq" as six digits. An own id given by
// the caller is used unchanged and leaves "MaxSeq" alone. The name is cut to
// kMaxCategoryNameBytes. When the record exists, the listener is told once (with report set)
// and the category is stored under the name with a number appended: one above the first n for
// which name + n is free (so "Work" becomes "Work2" when "Work1" is free), repeated while that
// name is taken too. Store errors other than a missing file are passed on.
AddCategoryResult AddCategoryRecord(qdb::TQDB& categories, SettingsBackend& settings,
                                    const QString& ownId, const QString& parentId,
                                    const QString& name, const QString& purgeCode, bool report,
                                    CategoryRecordListener* listener);

// The first six characters of the first record key (ascending) whose text from the 7th
// character equals the category key; "N00000" when there is none.
QString PurgeCodeOf(qdb::TQDB& categories, const QString& categoryKey);

// True when some record key from its 7th character equals the category key exactly.
bool CategoryExists(qdb::TQDB& categories, const QString& categoryKey);

// Rebuilds the category tree from the records: adds the Trash record when missing, then a
// first category "Scrapwell" (new own id) when the store holds fewer than 2 records, and builds
// the tree (buildCategoryTree). When it chose the default category, "DefCat" is written.
BuiltCategoryTree rebuildCategoryTree(qdb::TQDB& categories, SettingsBackend& settings,
                                      const QString& defaultCategoryKey,
                                      CategoryRecordListener* listener);

// All record keys of the store in ascending order, decoded.
QStringList categoryRecordKeys(qdb::TQDB& categories);

} // namespace scrapwell
