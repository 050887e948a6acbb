#pragma once
// The category tree as data: items with a text (the category name), two column texts (own id,
// parent id), an icon number and children in order. Built from the category records, or read
// from the tree file "cats.dat" in the data directory.

#include <QString>
#include <QStringList>
#include <vector>

namespace scrapwell {

inline constexpr int kIconCategory = 0;
inline constexpr int kIconDefaultCategory = 2;
inline constexpr int kIconTrash = 3;
inline constexpr int kIconRoot = 15;

inline const QString kCategoryTreeFileName = QStringLiteral("cats.dat");

struct CategoryNode {
    QString text;
    QString ownId;    // column 0
    QString parentId; // column 1
    int icon = kIconCategory;
    std::vector<CategoryNode> children;

    // Column 0 + column 1 + text.
    QString key() const { return ownId + parentId + text; }
    friend bool operator==(const CategoryNode&, const CategoryNode&) = default;
};

struct CategoryTree {
    // Top-level items in order; the root is the first.
    std::vector<CategoryNode> items;

    // The first item in tree order (depth first, parents before children) with that key.
    const CategoryNode* find(const QString& key) const;
    friend bool operator==(const CategoryTree&, const CategoryTree&) = default;
};

struct BuiltCategoryTree {
    CategoryTree tree;
    // The default category after the build: the one given, or the first record's category when
    // none was given (then defaultChosen is set and the caller writes "DefCat").
    QString defaultCategoryKey;
    bool defaultChosen = false;
};

// The tree rebuilt from the record keys of the Categories store, in ascending key order (as
// ListKeys gives them): the root "Scrapwell" (000000, 000000, icon 15), under it the categories
// and last the Trash (999999, 000000, icon 3). The Trash record and a stored root record (the
// first record of each key, as PurgeCodeOf finds it) are not listed as categories; record keys
// too short to hold both ids are skipped. Each category goes under the category whose own id
// is its parent id, wherever that record stands in the list, children in record order; a
// category whose parent does not exist, or whose parents form a loop, goes under the root.
// With no default category given, the first record's category becomes the default (unless that
// record is the Trash or a root record, when no default is chosen).
BuiltCategoryTree buildCategoryTree(const QStringList& recordKeys,
                                    const QString& defaultCategoryKey);

enum class TreeFileStatus {
    Ok,
    Missing,        // no file
    Unreadable,     // cannot be opened or read, or too large
    Damaged,        // not a tree file, or an item is malformed
    UnknownVersion, // a tree file of another format version
    WriteFailed,
};

struct TreeFileResult {
    TreeFileStatus status = TreeFileStatus::Ok;
    QString error; // a short English explanation when not Ok
    CategoryTree tree;
    bool ok() const { return status == TreeFileStatus::Ok; }
};

inline constexpr int kCategoryTreeFileVersion = 1;

// Reads a tree file. Anything but a well-formed file of this version gives a failure status and
// an empty tree, so that the caller rebuilds the tree from the records.
TreeFileResult readCategoryTreeFile(const QString& fileName);
// Writes the tree atomically (a complete new file replaces the old one), owner-only.
TreeFileResult writeCategoryTreeFile(const QString& fileName, const CategoryTree& tree);

} // namespace scrapwell
