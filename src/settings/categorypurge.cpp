#include "settings/categorypurge.h"

#include "model/categories.h"
#include "model/categorykey.h"
#include "store/qdb.h"

namespace scrapwell {

PurgeChoice categoryPurgeChoice(qdb::TQDB& categories, const QString& categoryKey) {
    return purgeChoiceOf(PurgeCodeOf(categories, categoryKey));
}

bool applyCategoryPurge(qdb::TQDB& categories, SettingsBackend& settings,
                        const QString& categoryKey, const QString& oldCode,
                        const PurgeChoice& chosen) {
    const std::optional<QString> code = changedPurgeCode(oldCode, chosen);
    const std::optional<CategoryKey> key = CategoryKey::parse(categoryKey);
    if (!code || !key)
        return false;
    if (!categories.LocateKey((oldCode + categoryKey).toUtf8().toStdString()))
        return false;
    categories.RemoveItem();
    // The same own id, parent and name: only the purge code changes.
    return AddCategoryRecord(categories, settings, key->ownId, key->parentId, key->name, *code,
                             false, nullptr)
        .stored;
}

} // namespace scrapwell
