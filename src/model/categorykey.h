#pragma once
// Category keys: own id (6 digits) + parent id (6 digits) + name. In the Categories store each
// category is one record under its purge code (6 characters) + category key.

#include <QString>
#include <QStringView>
#include <optional>

namespace scrapwell {

inline constexpr qsizetype kIdLength = 6;
inline constexpr qsizetype kPurgeCodeLength = 6;
// Name limit in UTF-8 bytes: it keeps every category key within the 50-byte Category field of
// the detail record. A name of 38 single-byte characters is the largest.
inline constexpr qsizetype kMaxCategoryNameBytes = 38;
inline constexpr qsizetype kMaxCategoryKeyBytes = 2 * kIdLength + kMaxCategoryNameBytes;

inline const QString kRootOwnId = QStringLiteral("000000");
inline const QString kTrashOwnId = QStringLiteral("999999");
inline const QString kRootCategoryName = QStringLiteral("Scrapwell");
inline const QString kTrashCategoryName = QStringLiteral("Trash");
inline const QString kRootCategoryKey = QStringLiteral("000000000000Scrapwell");
inline const QString kTrashCategoryKey = QStringLiteral("999999000000Trash");
inline const QString kNoPurgeCode = QStringLiteral("N00000");
inline const QString kTrashRecordKey = QStringLiteral("N00000999999000000Trash");

// Exactly six ASCII digits.
bool isIdText(QStringView text);
// The number as six digits ("000007"); nothing outside 0..999999.
std::optional<QString> idText(int number);

// The name cut to kMaxCategoryNameBytes UTF-8 bytes at a character boundary.
QString limitCategoryName(const QString& name);

struct CategoryKey {
    QString ownId;
    QString parentId;
    QString name;

    QString text() const { return ownId + parentId + name; }
    // Two six-digit ids followed by the name (which may be empty); nothing otherwise.
    static std::optional<CategoryKey> parse(QStringView key);
    friend bool operator==(const CategoryKey&, const CategoryKey&) = default;
};

struct PurgeCode {
    enum class Kind {
        Never,         // "N00000"
        OlderThanDays, // "D" + days: delete clips older than that many days
        KeepNewest,    // "L" + count: keep only that many newest clips
    };
    Kind kind = Kind::Never;
    int count = 0; // 0..99999

    static PurgeCode never() { return {}; }
    QString text() const;
    // "N00000", "D" or "L" followed by five digits; nothing for any other text.
    static std::optional<PurgeCode> parse(QStringView code);
    friend bool operator==(const PurgeCode&, const PurgeCode&) = default;
};

// Purge code + category key.
struct CategoryRecordKey {
    QString purgeCode; // the first six characters as stored
    CategoryKey category;

    QString text() const { return purgeCode + category.text(); }
    // At least 18 characters whose characters 7-18 are digits; the purge code is not checked,
    // so records with an unknown code are still found.
    static std::optional<CategoryRecordKey> parse(QStringView recordKey);
};

// The category key part of a record key (from its 7th character on).
inline QString categoryKeyOfRecord(QStringView recordKey) {
    return recordKey.size() > kPurgeCodeLength ? recordKey.mid(kPurgeCodeLength).toString()
                                               : QString();
}

} // namespace scrapwell
