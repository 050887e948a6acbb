#pragma once
// The category commands without their widgets: new, rename, delete, set as default, moving a
// category (with its clips, rules and purge code) and moving the newest clip, against the
// stores, with their messages through UserMessages. The tree widget mirrors the results.

#include "data/datastores.h"
#include "model/categories.h"
#include "model/categorytree.h"
#include "platform/messages.h"
#include "settings/settingsbackend.h"

#include <QString>
#include <optional>
#include <vector>

namespace scrapwell {

inline const QString kCategoryIsDefaultMessage =
    QStringLiteral("This category is currently the default category.\nPlease make another "
                   "category the default before deleting this one.");
inline const QString kDeleteCategoryQuestion =
    QStringLiteral("Warning - All items within this category will be deleted.\nAre you sure you "
                   "want to continue?");
inline const QString kOriginalEntryMissingMessage =
    QStringLiteral("Error Locating Original Entry!");
inline const QString kRootOrTrashDefaultMessage =
    QStringLiteral("Root or trash category cannot be default category.");
inline const QString kCategoryNameTooLongMessage =
    QStringLiteral("Category name cannot be longer than 38 characters.");
inline const QString kMovingCategoryText = QStringLiteral("Moving Category ....");

// Enabled and checked states of the "&Categories" menu (CatPop copies them).
struct CategoryCommandStates {
    bool setDefaultEnabled = false;
    bool setDefaultChecked = false;
    bool renameEnabled = false;
    bool deleteEnabled = false;
    friend bool operator==(const CategoryCommandStates&, const CategoryCommandStates&) = default;
};

// selectedKey: the selected item's key, nothing without a selection; treeItemCount: all items.
CategoryCommandStates categoryCommandStates(const std::optional<QString>& selectedKey,
                                            int treeItemCount, const QString& defaultCategoryKey);

// Whether the dragged category may be dropped on the target: never the root or the Trash
// dragged, never onto itself, the Trash, one of its own descendants (targetBelowDragged) or
// its current parent.
bool acceptsCategoryDrop(const CategoryNode& dragged, const CategoryNode& target,
                         bool targetBelowDragged);

// Overwrites the category field of every detail record filed in `from` with `to`; the other
// bytes stay as they are. Returns the number of clips re-filed.
int refileClips(qdb::TQDB& details, const QString& from, const QString& to);

// The keys of the clips filed in a category, in key order.
std::vector<std::string> clipsInCategory(qdb::TQDB& details, const QString& categoryKey);

// Files the newest clip (the last record of Details) in categoryKey and returns the category it
// was in. The store's empty-store error (EQDBNoData) is passed on.
QString MoveLastClip(qdb::TQDB& details, const QString& categoryKey);

// A name as the commands use it: surrounding spaces removed (the detail records' category field
// is read trimmed, so a name ending in a space would lose its clips).
QString cleanCategoryName(const QString& name);
// Too long for a category key: more than kMaxCategoryNameBytes bytes (38 plain characters).
bool categoryNameTooLong(const QString& name);

class CategoryCommands {
public:
    // defaultCategoryKey is the window's DefaultCategoryKey, kept up to date with "DefCat".
    CategoryCommands(DataStores& stores, SettingsBackend& settings, UserMessages& messages,
                     CategoryRecordListener* listener, QString& defaultCategoryKey);

    // A new category under the parent own id, no purge; its key, or nothing when no record was
    // stored (empty name, missing store file).
    std::optional<QString> newCategory(const QString& parentOwnId, const QString& name);

    struct Renamed {
        bool renamed = false;
        QString categoryKey; // the new key when renamed, else the old one
    };
    // The category keeps its own id, parent id and purge code; its clips, rules and the default
    // follow the new key. Refused with a message when the name is taken or the record is gone.
    Renamed renameCategory(const QString& categoryKey, const QString& newName);

    enum class DeleteOutcome { Ignored, IsDefault, Cancelled, Deleted };
    struct Deleted {
        DeleteOutcome outcome = DeleteOutcome::Ignored;
        // The categories that were below the deleted one, moved up to its parent (with their
        // own subtrees), to be shown there.
        std::vector<CategoryNode> movedChildren;
    };
    // Deletes the category, its clips for good (after asking when it holds any) and its record;
    // its rules go to the default category. Categories below it move up to its parent.
    Deleted deleteCategory(const CategoryNode& category);

    // Makes the category the default ("DefCat"); root and Trash are refused with a message.
    bool setDefault(const QString& categoryKey);

    // Moves the category with everything below it under newParentOwnId: every category gets a
    // new own id, keeps its name and purge code, and its clips and rules follow; the default
    // category follows too. Returns the moved copy (icons 0, and 2 for the default); children
    // whose record could not be stored stay where they were and are left out.
    std::optional<CategoryNode> moveCategory(const CategoryNode& category,
                                             const QString& newParentOwnId);

private:
    bool recordExists(const QString& recordKey);
    void removeRecord(const QString& recordKey);
    void followDefault(const QString& from, const QString& to);

    DataStores& stores_;
    SettingsBackend& settings_;
    UserMessages& messages_;
    CategoryRecordListener* listener_;
    QString& defaultCategoryKey_;
};

} // namespace scrapwell
