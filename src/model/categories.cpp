/*
 * Adds and looks up category records in the Categories store, whose keys are purge code + category
 * key and whose data is four zero bytes. Lookups by category key scan the whole key list, because
 * the store is keyed by the full record key and the purge code in front is not known in advance.
 * AddCategoryRecord allocates own ids from "MaxSeq" and the ids in use, and renames a clashing
 * name with a number. rebuildCategoryTree makes sure the Trash and a first category exist, then
 * hands the key list to buildCategoryTree.
 */
#include "model/categories.h"

#include "model/textfield.h"
#include "store/qdb.h"

#include <QSet>
#include <string>
#include <vector>

namespace scrapwell {

namespace {

const QString kMaxSeq = QStringLiteral("MaxSeq");
constexpr int kMaxAllocatableId = 999998; // 999999 is the Trash
// Once this many names have been tried for one record, the suffix search is skipped and only the
// fallback count is used.
constexpr int kMaxCandidates = 1000;

std::string toKeyBytes(const QString& key) {
    // Keys longer than the store allows are cut to qdb::kMaxKeyLength UTF-8 bytes, so a stored key
    // can be shorter than the text it was made from.
    const QByteArray bytes = cutUtf8(key.toUtf8(), static_cast<qsizetype>(qdb::kMaxKeyLength));
    return bytes.toStdString();
}

QString fromKeyBytes(const std::string& key) {
    return decodeStoredText(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
}

// Records that do not parse are ignored, and so is the Trash's 999999, so that it never counts
// toward allocation.
int highestOwnIdInUse(const QStringList& recordKeys) {
    int highest = 0;
    for (const QString& record : recordKeys) {
        const auto parsed = CategoryRecordKey::parse(record);
        if (!parsed)
            continue;
        const int id = parsed->category.ownId.toInt();
        if (id <= kMaxAllocatableId)
            highest = std::max(highest, id);
    }
    return highest;
}

// name + suffix, the name cut so that the whole stays within the name limit.
QString nameWithSuffix(const QString& name, int n) {
    const QByteArray suffix = QByteArray::number(n);
    // Example: for a 38-byte name and n = 12, the suffix takes 2 bytes, so the name is cut to 36
    // bytes before "12" is added.
    const QByteArray base = cutUtf8(name.toUtf8(), kMaxCategoryNameBytes - suffix.size());
    return QString::fromUtf8(base + suffix);
}

bool recordExists(qdb::TQDB& categories, const QString& categoryKey) {
    // The lookup uses the purge code the category already has; with no record of that category
    // PurgeCodeOf gives "N00000" and the lookup fails.
    return categories.LocateKey(toKeyBytes(PurgeCodeOf(categories, categoryKey) + categoryKey));
}

} // namespace

QStringList categoryRecordKeys(qdb::TQDB& categories) {
    std::vector<std::string> keys;
    categories.ListKeys(keys);
    QStringList result;
    result.reserve(static_cast<qsizetype>(keys.size()));
    for (const std::string& key : keys)
        result.append(fromKeyBytes(key));
    return result;
}

QString PurgeCodeOf(qdb::TQDB& categories, const QString& categoryKey) {
    for (const QString& record : categoryRecordKeys(categories))
        if (categoryKeyOfRecord(record) == categoryKey)
            return record.left(kPurgeCodeLength);
    return kNoPurgeCode;
}

bool CategoryExists(qdb::TQDB& categories, const QString& categoryKey) {
    for (const QString& record : categoryRecordKeys(categories))
        if (categoryKeyOfRecord(record) == categoryKey)
            return true;
    return false;
}

AddCategoryResult AddCategoryRecord(qdb::TQDB& categories, SettingsBackend& settings,
                                    const QString& ownIdArgument, const QString& parentId,
                                    const QString& name, const QString& purgeCode, bool report,
                                    CategoryRecordListener* listener) {
    QString ownId = ownIdArgument;
    bool allocated = false;
    // Any text that does not read as a nonzero number, empty or non-numeric included, asks for a
    // new id.
    if (ownIdArgument.trimmed().toInt() == 0) {
        // Above both "MaxSeq" and every id in use, so that an id lost from the settings (or an
        // upgrade's plain number) is never handed out twice.
        const int maxSeq = settings.readString(kMaxSeq).trimmed().toInt();
        // Example: "MaxSeq" reads 41 and the highest id in use is 57, so the new id is 58, written
        // "000058".
        const int next = std::max(maxSeq, highestOwnIdInUse(categoryRecordKeys(categories))) + 1;
        if (next > kMaxAllocatableId)
            throw CategoryIdsExhausted();
        // next lies in 1..999998 here, so idText always gives a value.
        ownId = *idText(next);
        allocated = true;
    }

    AddCategoryResult result;
    QString candidate = limitCategoryName(name);
    auto recordKeyOf = [&](const QString& candidateName) {
        return purgeCode + ownId + parentId + candidateName;
    };
    std::string recordKey = toKeyBytes(recordKeyOf(candidate));
    // Taken back from the key as cut to the store's limit, so it matches what is stored, and it is
    // set even when nothing is stored.
    result.categoryKey = categoryKeyOfRecord(fromKeyBytes(recordKey));

    if (!candidate.isEmpty()) {
        if (!categories.FileAssigned()) {
            if (listener)
                listener->categoryStoreMissing();
        } else {
            bool told = false;
            QSet<QString> tried;
            int fallback = 1;
            // Each pass checks the exact key with the caller's purge code; the listener hears of
            // the clash only on the first pass.
            while (categories.LocateKey(recordKey)) {
                if (report && !told && listener)
                    listener->categoryAlreadyExists();
                told = true;
                tried.insert(candidate);
                QString next;
                // Example: "Work" is taken and "Work1" is free, so n stays 1 and "Work2" is tried
                // next; if that is taken too, the next search appends to "Work2".
                if (tried.size() < kMaxCandidates) {
                    int n = 1;
                    // recordExists checks name + n under whatever purge code that category already
                    // has, not the caller's.
                    while (
                        recordExists(categories, ownId + parentId + nameWithSuffix(candidate, n)))
                        ++n;
                    next = nameWithSuffix(candidate, n + 1);
                }
                // Cut names can lead back to a name already tried: count up from the name given.
                while (next.isEmpty() || tried.contains(next))
                    next = nameWithSuffix(limitCategoryName(name), ++fallback);
                candidate = next;
                recordKey = toKeyBytes(recordKeyOf(candidate));
            }
            const char zeros[4] = {0, 0, 0, 0};
            // Only a missing file is handled; any other store error leaves the function before
            // "MaxSeq" is written.
            try {
                categories.AddItemFromBuffer(zeros, sizeof zeros, recordKey);
            } catch (const qdb::EQDBNoFile&) {
                if (listener)
                    listener->categoryStoreMissing();
            }
            result.stored = categories.LocateKey(recordKey);
            result.categoryKey = categoryKeyOfRecord(fromKeyBytes(recordKey));
        }
    }

    // An allocated id is recorded even when nothing was stored, so it is not handed out again.
    if (allocated)
        settings.writeString(kMaxSeq, ownId);
    return result;
}

BuiltCategoryTree rebuildCategoryTree(qdb::TQDB& categories, SettingsBackend& settings,
                                      const QString& defaultCategoryKey,
                                      CategoryRecordListener* listener) {
    // The Trash is added first so that, with only the Trash present, the count below is 1 and a
    // first category is still added; report is false for both.
    if (!categories.LocateKey(
            toKeyBytes(PurgeCodeOf(categories, kTrashCategoryKey) + kTrashCategoryKey)))
        AddCategoryRecord(categories, settings, kTrashOwnId, kRootOwnId, kTrashCategoryName,
                          kNoPurgeCode, false, listener);
    if (categories.ItemCount() < 2)
        AddCategoryRecord(categories, settings, kRootOwnId, kRootOwnId, kRootCategoryName,
                          kNoPurgeCode, false, listener);
    BuiltCategoryTree built = buildCategoryTree(categoryRecordKeys(categories), defaultCategoryKey);
    if (built.defaultChosen)
        settings.writeString(QStringLiteral("DefCat"), built.defaultCategoryKey);
    return built;
}

} // namespace scrapwell
