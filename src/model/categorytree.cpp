/*
 * Builds the category tree shown to the user from the store's record keys, and saves it to or
 * loads it from a JSON file. buildCategoryTree turns each ordinary record into a node, links it to
 * its parent by own id, cuts loops, then attaches nodes deepest first under a fixed root that ends
 * with the Trash. The file holds a format mark, a version and the items, each with its text, its
 * two ids as "columns", an icon number and its children. Reading checks every item and gives
 * either the whole tree or a failure.
 */
#include "model/categorytree.h"

#include "model/categorykey.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <sys/stat.h>

namespace scrapwell {

namespace {

const QString kFormatMark = QStringLiteral("Scrapwell category tree");
constexpr qint64 kMaxTreeFileBytes = 64 * 1024 * 1024;
constexpr int kMaxIcon = 255;

// Depth-first, a node before its children, so the first node with the key wins.
const CategoryNode* findIn(const std::vector<CategoryNode>& items, const QString& key) {
    for (const CategoryNode& item : items) {
        if (item.key() == key)
            return &item;
        if (const CategoryNode* found = findIn(item.children, key))
            return found;
    }
    return nullptr;
}

// Only the first record with the key is found, so a second Trash or root record becomes an
// ordinary node.
qsizetype firstRecordOf(const QStringList& recordKeys, const QString& categoryKey) {
    for (qsizetype i = 0; i < recordKeys.size(); ++i)
        if (categoryKeyOfRecord(recordKeys[i]) == categoryKey)
            return i;
    return -1;
}

QJsonObject toJson(const CategoryNode& node) {
    QJsonArray children;
    for (const CategoryNode& child : node.children)
        children.append(toJson(child));
    // Columns hold own id then parent id, the order fromJson reads them back in.
    return QJsonObject{{QStringLiteral("text"), node.text},
                       {QStringLiteral("columns"), QJsonArray{node.ownId, node.parentId}},
                       {QStringLiteral("icon"), node.icon},
                       {QStringLiteral("children"), children}};
}

bool fromJson(const QJsonValue& value, CategoryNode& node, QString& error) {
    if (!value.isObject()) {
        error = QStringLiteral("an item is not an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue text = object.value(QStringLiteral("text"));
    const QJsonValue columns = object.value(QStringLiteral("columns"));
    const QJsonValue icon = object.value(QStringLiteral("icon"));
    const QJsonValue children = object.value(QStringLiteral("children"));
    if (!text.isString() || !columns.isArray() || columns.toArray().size() != 2 ||
        !icon.isDouble() || !children.isArray()) {
        error = QStringLiteral("an item lacks its text, columns, icon or children");
        return false;
    }
    const QJsonArray ids = columns.toArray();
    if (!ids[0].isString() || !ids[1].isString() || !isIdText(ids[0].toString()) ||
        !isIdText(ids[1].toString())) {
        error = QStringLiteral("an item's column texts are not six-digit ids");
        return false;
    }
    const double iconNumber = icon.toDouble();
    // The range test comes first, so the cast only sees values in 0..255; 3.5 then fails as not
    // whole.
    if (iconNumber < 0 || iconNumber > kMaxIcon || iconNumber != static_cast<int>(iconNumber)) {
        error = QStringLiteral("an item's icon is not an icon number");
        return false;
    }
    node.text = text.toString();
    node.ownId = ids[0].toString();
    node.parentId = ids[1].toString();
    node.icon = static_cast<int>(iconNumber);
    // On a failing child the node is left half filled; the caller drops it by returning a failure.
    node.children.clear();
    for (const QJsonValue& child : children.toArray()) {
        node.children.emplace_back();
        if (!fromJson(child, node.children.back(), error))
            return false;
    }
    return true;
}

TreeFileResult failure(TreeFileStatus status, const QString& error) {
    TreeFileResult result;
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

const CategoryNode* CategoryTree::find(const QString& key) const {
    return findIn(items, key);
}

BuiltCategoryTree buildCategoryTree(const QStringList& recordKeys,
                                    const QString& defaultCategoryKey) {
    BuiltCategoryTree built;
    built.defaultCategoryKey = defaultCategoryKey;

    const qsizetype trashRecord = firstRecordOf(recordKeys, kTrashCategoryKey);
    const qsizetype rootRecord = firstRecordOf(recordKeys, kRootCategoryKey);
    // Purge code 6 + two ids 12 = 18; a shorter record cannot hold both ids and is skipped, and
    // the id texts are not checked for digits here.
    constexpr qsizetype kIdsEnd = kPurgeCodeLength + 2 * kIdLength;

    std::vector<CategoryNode> nodes;
    for (qsizetype i = 0; i < recordKeys.size(); ++i) {
        const QString& record = recordKeys[i];
        if (i == trashRecord || i == rootRecord || record.size() < kIdsEnd)
            continue;
        CategoryNode node;
        node.ownId = record.mid(kPurgeCodeLength, kIdLength);
        node.parentId = record.mid(kPurgeCodeLength + kIdLength, kIdLength);
        node.text = record.mid(kIdsEnd);
        // Only the store's first record can become the default, and only when no default was given
        // and that record is an ordinary one.
        if (i == 0 && built.defaultCategoryKey.isEmpty()) {
            built.defaultCategoryKey = node.key();
            built.defaultChosen = true;
        }
        node.icon = node.key() == built.defaultCategoryKey ? kIconDefaultCategory : kIconCategory;
        nodes.push_back(std::move(node));
    }

    // Parent of each node: the first node owning its parent id, or the root (-1).
    const qsizetype n = static_cast<qsizetype>(nodes.size());
    QHash<QString, qsizetype> byOwnId;
    // Going backwards lets the earlier index overwrite: with nodes 2 and 5 owning "000007", its
    // value is 2.
    for (qsizetype i = n - 1; i >= 0; --i)
        byOwnId.insert(nodes[i].ownId, i);
    std::vector<qsizetype> parent(n, -1);
    // A parent id no node owns leaves the node under the root; a node naming its own id as parent
    // is a loop of one, cut below.
    for (qsizetype i = 0; i < n; ++i)
        if (nodes[i].parentId != kRootOwnId)
            parent[i] = byOwnId.value(nodes[i].parentId, -1);
    // A loop of parents is cut at its first node in record order, which goes under the root.
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype current = parent[i];
        // At most n + 1 steps, because a node leading into a loop it is not part of would walk
        // forever; after this pass no chain loops, which the depth count below needs to end.
        for (qsizetype steps = 0; current != -1 && steps <= n; ++steps) {
            // Example: node 0 has parent 1 and node 1 has parent 0; at i = 0 the walk returns to
            // 0, so node 0 goes under the root with node 1 under it.
            if (current == i) {
                parent[i] = -1;
                break;
            }
            current = parent[current];
        }
    }

    // Attach deepest nodes first so that every node is complete when it moves to its parent;
    // siblings keep record order. No recursion: depth is bounded only by the records.
    std::vector<qsizetype> depth(n, -1);
    for (qsizetype i = 0; i < n; ++i) {
        // 0 for a node directly under the root.
        qsizetype d = 0;
        for (qsizetype current = parent[i]; current != -1; current = parent[current])
            ++d;
        depth[i] = d;
    }
    std::vector<qsizetype> order(n);
    for (qsizetype i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return depth[a] > depth[b]; });

    // Made with the fixed name, whatever the root record's text.
    CategoryNode root{kRootCategoryName, kRootOwnId, kRootOwnId, kIconRoot, {}};
    for (qsizetype i : order) {
        // A parent is shallower and so still in nodes when its children move in; a moved-from
        // child entry is never read again.
        CategoryNode& target = parent[i] == -1 ? root : nodes[parent[i]];
        target.children.push_back(std::move(nodes[i]));
    }
    // The Trash goes in last, after all categories, with no children.
    root.children.push_back(
        CategoryNode{kTrashCategoryName, kTrashOwnId, kRootOwnId, kIconTrash, {}});
    built.tree.items.push_back(std::move(root));
    return built;
}

TreeFileResult readCategoryTreeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists())
        return failure(TreeFileStatus::Missing, QStringLiteral("the tree file does not exist"));
    if (!file.open(QIODevice::ReadOnly))
        return failure(TreeFileStatus::Unreadable, file.errorString());
    if (file.size() > kMaxTreeFileBytes)
        return failure(TreeFileStatus::Unreadable, QStringLiteral("the tree file is too large"));
    // One byte past the limit is asked for, so a file that grew after the size check is still
    // refused.
    const QByteArray bytes = file.read(kMaxTreeFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxTreeFileBytes)
        return failure(TreeFileStatus::Unreadable, file.errorString());

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failure(TreeFileStatus::Damaged, QStringLiteral("not a category tree file"));
    const QJsonObject top = document.object();
    if (top.value(QStringLiteral("format")).toString() != kFormatMark)
        return failure(TreeFileStatus::Damaged, QStringLiteral("not a category tree file"));
    const QJsonValue version = top.value(QStringLiteral("version"));
    if (!version.isDouble())
        return failure(TreeFileStatus::Damaged, QStringLiteral("the version is missing"));
    // Only this exact version is read; any other number, higher or lower, is UnknownVersion.
    if (version.toDouble() != kCategoryTreeFileVersion)
        return failure(TreeFileStatus::UnknownVersion,
                       QStringLiteral("unknown tree file version %1").arg(version.toDouble()));
    const QJsonValue items = top.value(QStringLiteral("items"));
    // An empty list is damaged: a built tree has at least the root.
    if (!items.isArray() || items.toArray().isEmpty())
        return failure(TreeFileStatus::Damaged, QStringLiteral("the tree has no items"));

    TreeFileResult result;
    for (const QJsonValue& item : items.toArray()) {
        result.tree.items.emplace_back();
        QString error;
        // One bad item fails the whole read, with no partial tree returned.
        if (!fromJson(item, result.tree.items.back(), error))
            return failure(TreeFileStatus::Damaged, error);
    }
    return result;
}

TreeFileResult writeCategoryTreeFile(const QString& fileName, const CategoryTree& tree) {
    QJsonArray items;
    for (const CategoryNode& item : tree.items)
        items.append(toJson(item));
    const QJsonObject top{{QStringLiteral("format"), kFormatMark},
                          {QStringLiteral("version"), kCategoryTreeFileVersion},
                          {QStringLiteral("items"), items}};

    // QSaveFile writes to a temporary file and replaces fileName only at commit, so a failed write
    // leaves the old file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failure(TreeFileStatus::WriteFailed, file.errorString());
    // The new file is owner-only before anything is written into it.
    if (::fchmod(file.handle(), 0600) != 0) {
        file.cancelWriting();
        return failure(TreeFileStatus::WriteFailed,
                       QStringLiteral("cannot make the tree file private"));
    }
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failure(TreeFileStatus::WriteFailed, file.errorString());
    TreeFileResult result;
    // On success the result carries a copy of the tree as written.
    result.tree = tree;
    return result;
}

} // namespace scrapwell
