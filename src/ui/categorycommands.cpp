/*
 * Category commands of the clip tree, carried out on the store files. A category lives as a record
 * in Categories keyed by its purge code followed by its category key (own id, parent id, name),
 * and each clip's record in Details starts with a fixed-width category field. Because the key
 * holds the name and the parent, renaming or moving adds a new record, then refiles clips,
 * retargets rules and carries the DefCat setting along; a failed add leaves the old record and its
 * clips as they were. Deleting removes the category's clips from four stores, sends its rules to
 * the default category and moves its children up to its parent.
 */
#include "ui/categorycommands.h"

#include "model/categorykey.h"
#include "model/detailrecord.h"
#include "rules/rules.h"

#include <functional>

namespace scrapwell {

namespace {

const QString kDefCat = QStringLiteral("DefCat");

std::string keyBytes(const QString& key) {
    return key.toUtf8().toStdString();
}

QString categoryOf(const std::string& content) {
    return parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size()))).category;
}

// The record with only its category field (the first 50 bytes) replaced.
std::string withCategory(std::string content, const QString& categoryKey) {
    // The key is cut to the field width in UTF-8 bytes and padded with spaces: a 10-byte key in a
    // field of width W becomes those 10 bytes and W - 10 spaces.
    QByteArray field = categoryKey.toUtf8().left(kDetailCategory.width);
    field.append(QByteArray(kDetailCategory.width - field.size(), ' '));
    // A record shorter than the field is padded first, so the replacement always covers exactly
    // the field and the rest of the record keeps its place.
    if (content.size() < std::size_t(kDetailCategory.width))
        content.resize(std::size_t(kDetailCategory.width), ' ');
    content.replace(0, std::size_t(kDetailCategory.width), field.constData(),
                    std::size_t(field.size()));
    return content;
}

// Visits every record of the store in key order; visit may replace the current item.
void forEachRecord(qdb::TQDB& store,
                   const std::function<void(const std::string& key, std::string& content)>& visit) {
    // An empty store is left alone, so MoveFirst and ReadItem are only called with an item to land
    // on.
    if (store.ItemCount() == 0)
        return;
    std::string content;
    store.MoveFirst();
    for (;;) {
        store.ReadItem(content);
        visit(store.CurrentKey(), content);
        // AtEnd is checked after the visit, so the last item is read and visited before the loop
        // stops; a one-item store gives one visit.
        if (store.AtEnd())
            break;
        store.MoveNext();
    }
}

void removeIfPresent(qdb::TQDB& store, const std::string& key) {
    if (store.ItemCount() > 0 && store.LocateKey(key))
        store.RemoveItem();
}

} // namespace

CategoryCommandStates categoryCommandStates(const std::optional<QString>& selectedKey,
                                            int treeItemCount, const QString& defaultCategoryKey) {
    CategoryCommandStates states;
    // With no selection, or with the trash selected, every command keeps its default state; the
    // root can only show whether it is the default.
    if (!selectedKey || *selectedKey == kTrashCategoryKey)
        return states;
    states.setDefaultChecked = *selectedKey == defaultCategoryKey;
    if (*selectedKey == kRootCategoryKey)
        return states;
    states.setDefaultEnabled = true;
    states.renameEnabled = true;
    // Deleting is offered only when the tree holds at least three items.
    states.deleteEnabled = treeItemCount >= 3;
    return states;
}

bool acceptsCategoryDrop(const CategoryNode& dragged, const CategoryNode& target,
                         bool targetBelowDragged) {
    const QString draggedKey = dragged.key();
    if (draggedKey == kRootCategoryKey || draggedKey == kTrashCategoryKey)
        return false;
    // A drop is refused onto the category itself, anywhere in the trash, onto one of its direct
    // children or anything below it, and onto its current parent, where it already is.
    return target.key() != draggedKey && !target.ownId.startsWith(kTrashOwnId) &&
           target.parentId != dragged.ownId && !targetBelowDragged &&
           target.ownId != dragged.parentId;
}

int refileClips(qdb::TQDB& details, const QString& from, const QString& to) {
    int count = 0;
    forEachRecord(details, [&](const std::string&, std::string& content) {
        if (categoryOf(content) != from)
            return;
        details.ReplaceItem(withCategory(content, to));
        ++count;
    });
    return count;
}

std::vector<std::string> clipsInCategory(qdb::TQDB& details, const QString& categoryKey) {
    std::vector<std::string> keys;
    // Keys are collected in a separate pass, so the removals in deleteCategory do not disturb the
    // walk through the same store.
    forEachRecord(details, [&](const std::string& key, std::string& content) {
        if (categoryOf(content) == categoryKey)
            keys.push_back(key);
    });
    return keys;
}

QString MoveLastClip(qdb::TQDB& details, const QString& categoryKey) {
    details.MoveLast();
    std::string content;
    details.ReadItem(content);
    // Returns the category the last clip in key order held before it was refiled.
    const QString old = categoryOf(content);
    details.ReplaceItem(withCategory(content, categoryKey));
    return old;
}

QString cleanCategoryName(const QString& name) {
    return name.trimmed();
}

bool categoryNameTooLong(const QString& name) {
    // Counted in UTF-8 bytes, not characters: each accented letter is two bytes, so such names
    // reach the limit sooner.
    return name.toUtf8().size() > kMaxCategoryNameBytes;
}

CategoryCommands::CategoryCommands(DataStores& stores, SettingsBackend& settings,
                                   UserMessages& messages, CategoryRecordListener* listener,
                                   QString& defaultCategoryKey)
    : stores_(stores), settings_(settings), messages_(messages), listener_(listener),
      defaultCategoryKey_(defaultCategoryKey) {}

bool CategoryCommands::recordExists(const QString& recordKey) {
    return stores_.Categories.ItemCount() > 0 && stores_.Categories.LocateKey(keyBytes(recordKey));
}

void CategoryCommands::removeRecord(const QString& recordKey) {
    removeIfPresent(stores_.Categories, keyBytes(recordKey));
}

void CategoryCommands::followDefault(const QString& from, const QString& to) {
    if (from != defaultCategoryKey_)
        return;
    defaultCategoryKey_ = to;
    settings_.writeString(kDefCat, to);
}

std::optional<QString> CategoryCommands::newCategory(const QString& parentOwnId,
                                                     const QString& name) {
    const QString clean = cleanCategoryName(name);
    if (clean.isEmpty())
        return std::nullopt;
    const AddCategoryResult added =
        AddCategoryRecord(stores_.Categories, settings_, QStringLiteral("0"), parentOwnId, clean,
                          kNoPurgeCode, false, listener_);
    if (!added.stored)
        return std::nullopt;
    return added.categoryKey;
}

CategoryCommands::Renamed CategoryCommands::renameCategory(const QString& categoryKey,
                                                           const QString& newName) {
    const Renamed unchanged{false, categoryKey};
    const std::optional<CategoryKey> old = CategoryKey::parse(categoryKey);
    if (!old || categoryKey == kRootCategoryKey || categoryKey == kTrashCategoryKey)
        return unchanged;
    const QString name = limitCategoryName(cleanCategoryName(newName));
    if (name.isEmpty() || name == old->name)
        return unchanged;

    const QString purgeCode = PurgeCodeOf(stores_.Categories, categoryKey);
    const QString newKey = old->ownId + old->parentId + name;
    // Keys compare ignoring case: a change of case only finds the category's own record.
    if (name.compare(old->name, Qt::CaseInsensitive) != 0 && recordExists(purgeCode + newKey)) {
        messages_.showMessage(kCategoryExistsMessage, MessageIcon::Error);
        return unchanged;
    }
    if (!recordExists(purgeCode + categoryKey)) {
        messages_.showMessage(kOriginalEntryMissingMessage, MessageIcon::Error);
        return unchanged;
    }

    // The old record is removed before the new one is added, so a case-only rename, whose two keys
    // compare equal, does not meet its own old record.
    removeRecord(purgeCode + categoryKey);
    const AddCategoryResult added =
        AddCategoryRecord(stores_.Categories, settings_, old->ownId, old->parentId, name, purgeCode,
                          false, listener_);
    if (!added.stored) {
        // Nothing may point at a category without a record: put the old one back.
        AddCategoryRecord(stores_.Categories, settings_, old->ownId, old->parentId, old->name,
                          purgeCode, false, nullptr);
        return unchanged;
    }
    // Clips, rules and the default follow only once the new record is stored, so none of them
    // names a key without a record.
    refileClips(stores_.Details, categoryKey, added.categoryKey);
    RetargetRules(stores_.Rules, categoryKey, added.categoryKey);
    followDefault(categoryKey, added.categoryKey);
    return {true, added.categoryKey};
}

CategoryCommands::Deleted CategoryCommands::deleteCategory(const CategoryNode& category) {
    Deleted result;
    const QString key = category.key().trimmed();
    if (key == defaultCategoryKey_) {
        messages_.showMessage(kCategoryIsDefaultMessage, MessageIcon::Information);
        result.outcome = DeleteOutcome::IsDefault;
        return result;
    }
    if (key == kRootCategoryKey || key == kTrashCategoryKey)
        return result;
    // The record is looked up under the category's purge code; without a record nothing is deleted
    // and no clip is touched.
    const QString recordKey = PurgeCodeOf(stores_.Categories, key) + key;
    if (!recordExists(recordKey))
        return result;

    const std::vector<std::string> clips = clipsInCategory(stores_.Details, key);
    if (!clips.empty()) {
        if (!messages_.askYesNo(kDeleteCategoryQuestion, {}, MessageIcon::Warning)) {
            result.outcome = DeleteOutcome::Cancelled;
            return result;
        }
        // A clip has the same key in all four stores; stores that lack it are passed over.
        for (const std::string& clip : clips) {
            removeIfPresent(stores_.Details, clip);
            removeIfPresent(stores_.ClipData, clip);
            removeIfPresent(stores_.NoteData, clip);
            removeIfPresent(stores_.HotKeys, clip);
        }
    }
    // The default cannot be the category being deleted, since that case returned above.
    RetargetRules(stores_.Rules, key, defaultCategoryKey_);
    removeRecord(recordKey);
    // Left below a category without a record they would vanish from the tree with their clips.
    for (const CategoryNode& child : category.children)
        if (std::optional<CategoryNode> moved = moveCategory(child, category.parentId))
            result.movedChildren.push_back(std::move(*moved));
    result.outcome = DeleteOutcome::Deleted;
    return result;
}

bool CategoryCommands::setDefault(const QString& categoryKey) {
    if (categoryKey == kRootCategoryKey || categoryKey == kTrashCategoryKey) {
        messages_.showMessage(kRootOrTrashDefaultMessage);
        return false;
    }
    settings_.writeString(kDefCat, categoryKey);
    defaultCategoryKey_ = categoryKey;
    return true;
}

std::optional<CategoryNode> CategoryCommands::moveCategory(const CategoryNode& category,
                                                           const QString& newParentOwnId) {
    const QString oldKey = category.key();
    const QString purgeCode = PurgeCodeOf(stores_.Categories, oldKey);
    // The new record keeps the old purge code and is stored before anything else changes, so a
    // failed add returns with the old record, clips and children untouched.
    const AddCategoryResult added =
        AddCategoryRecord(stores_.Categories, settings_, QStringLiteral("0"), newParentOwnId,
                          category.text, purgeCode, false, listener_);
    if (!added.stored)
        return std::nullopt;
    const QString& newKey = added.categoryKey;

    CategoryNode moved;
    // The new key is own id, parent id, then name, each id kIdLength characters long; the node's
    // text is read back from it, so it shows the name as stored.
    moved.text = newKey.mid(2 * kIdLength);
    moved.ownId = newKey.left(kIdLength);
    moved.parentId = newParentOwnId;
    moved.icon = kIconCategory;

    refileClips(stores_.Details, oldKey, newKey);
    // The old record goes only after its clips name the new key.
    removeRecord(purgeCode + oldKey);
    RetargetRules(stores_.Rules, oldKey, newKey);
    if (oldKey == defaultCategoryKey_) {
        followDefault(oldKey, newKey);
        moved.icon = kIconDefaultCategory;
    }
    // Each child's key holds its parent's id, so every descendant gets a new record too, parented
    // by the moved node's new own id; a child whose add fails is left out of moved.children.
    for (const CategoryNode& child : category.children)
        if (std::optional<CategoryNode> movedChild = moveCategory(child, moved.ownId))
            moved.children.push_back(std::move(*movedChild));
    return moved;
}

} // namespace scrapwell
