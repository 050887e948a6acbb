/*
 * Checks and formats the fixed-width parts of category keys: six-digit ids, purge codes and the
 * record key that joins them. Each parser checks only the text's shape and gives nothing rather
 * than a partial value.
 */
#include "model/categorykey.h"

#include "model/textfield.h"

namespace scrapwell {

namespace {

// ASCII digits only; empty text counts as all digits.
bool allDigits(QStringView text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool isIdText(QStringView text) {
    return text.size() == kIdLength && allDigits(text);
}

std::optional<QString> idText(int number) {
    if (number < 0 || number > 999999)
        return std::nullopt;
    // Zero-padded to six: 7 gives "000007".
    return QStringLiteral("%1").arg(number, int(kIdLength), 10, QLatin1Char('0'));
}

QString limitCategoryName(const QString& name) {
    return QString::fromUtf8(cutUtf8(name.toUtf8(), kMaxCategoryNameBytes));
}

std::optional<CategoryKey> CategoryKey::parse(QStringView key) {
    // Example: "000007000000Work" gives own id "000007", parent "000000", name "Work"; exactly
    // twelve digits give an empty name.
    if (key.size() < 2 * kIdLength || !allDigits(key.first(2 * kIdLength)))
        return std::nullopt;
    return CategoryKey{key.first(kIdLength).toString(), key.mid(kIdLength, kIdLength).toString(),
                       key.mid(2 * kIdLength).toString()};
}

QString PurgeCode::text() const {
    switch (kind) {
    case Kind::Never:
        return kNoPurgeCode;
    case Kind::OlderThanDays:
        // 30 days gives "D00030".
        return QStringLiteral("D%1").arg(count, 5, 10, QLatin1Char('0'));
    case Kind::KeepNewest:
        return QStringLiteral("L%1").arg(count, 5, 10, QLatin1Char('0'));
    }
    return kNoPurgeCode;
}

std::optional<PurgeCode> PurgeCode::parse(QStringView code) {
    // Checking the digits first means toInt below reads all five.
    if (code.size() != kPurgeCodeLength || !allDigits(code.mid(1)))
        return std::nullopt;
    const int count = code.mid(1).toInt();
    if (code[0] == QLatin1Char('N'))
        return count == 0 ? std::optional<PurgeCode>(never()) : std::nullopt;
    if (code[0] == QLatin1Char('D'))
        return PurgeCode{Kind::OlderThanDays, count};
    if (code[0] == QLatin1Char('L'))
        return PurgeCode{Kind::KeepNewest, count};
    return std::nullopt;
}

std::optional<CategoryRecordKey> CategoryRecordKey::parse(QStringView recordKey) {
    if (recordKey.size() < kPurgeCodeLength)
        return std::nullopt;
    const auto category = CategoryKey::parse(recordKey.mid(kPurgeCodeLength));
    if (!category)
        return std::nullopt;
    return CategoryRecordKey{recordKey.first(kPurgeCodeLength).toString(), *category};
}

} // namespace scrapwell
