#pragma once
// The detail record of a clip (Details store), 688 bytes of fixed-width text fields.

#include "model/categorykey.h"
#include "model/cliptype.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

namespace scrapwell {

inline constexpr qsizetype kDetailRecordSize = 688;

struct DetailField {
    qsizetype offset;
    qsizetype width;
};
inline constexpr DetailField kDetailCategory{0, 50};
inline constexpr DetailField kDetailName{50, 200};
inline constexpr DetailField kDetailSize{250, 10};
inline constexpr DetailField kDetailDate{260, 22};
inline constexpr DetailField kDetailWindow{282, 200};
inline constexpr DetailField kDetailType{482, 6};
inline constexpr DetailField kDetailUrl{488, 200};

struct DetailRecord {
    QString category; // category key
    QString name;
    QString size; // decimal byte count as given by the creator
    QString date; // see formatDetailDate
    QString window;
    QString type; // as stored: storedClipTypeName
    QString url;
    friend bool operator==(const DetailRecord&, const DetailRecord&) = default;
};

// Each field as UTF-8, cut at a character boundary to its width and padded with spaces.
QByteArray serializeDetailRecord(const DetailRecord& record);
// Reads the first 688 bytes; a shorter record gives what its bytes hold and empty fields after
// them. Fields are trimmed; bytes that are not UTF-8 are read as Windows-1252.
DetailRecord parseDetailRecord(QByteArrayView bytes);

// One field of stored record bytes as UTF-8, trimmed as readers trim: bytes that are valid
// UTF-8 as they are, others read as Windows-1252 into scratch. For passes over many records,
// where parseDetailRecord would convert every field.
std::string_view detailFieldUtf8(std::string_view record, DetailField field, std::string& scratch);

inline bool isInTrash(const DetailRecord& record) {
    return record.category == kTrashCategoryKey;
}

// The Date field is written as "dd/MM/yyyy HH:mm:ss" (19 characters), the same on every machine
// so that it parses back whatever the locale.
QString formatDetailDate(const QDateTime& localTime);
// Reads the written form and the other common ones: "yyyy-MM-dd HH:mm:ss" (also with 'T'),
// "d/M/yyyy H:mm:ss", "d.M.yyyy H:mm:ss", with or without seconds, 12-hour times with AM/PM,
// and month-first dates when the day-first reading is impossible. Nothing when none fits.
std::optional<QDateTime> parseDetailDate(QStringView text);

} // namespace scrapwell
