#include "model/detailrecord.h"

#include "model/textfield.h"

#include <QStringList>
#include <cstdint>
#include <cstring>

namespace scrapwell {

namespace {

void putField(QByteArray& record, DetailField field, const QString& text) {
    record.replace(field.offset, field.width, fixedWidthField(text, field.width));
}

QString getField(QByteArrayView record, DetailField field) {
    return readFixedWidthField(record, field.offset, field.width);
}

std::uint64_t word(const char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

constexpr std::uint64_t kSpaces = 0x2020202020202020ull;

// Surrounding bytes up to 0x20 removed, as readers trim record fields. Fields are mostly
// padding: the spaces at the end are skipped eight at a time.
std::string_view trimmed(std::string_view s) {
    while (s.size() >= 8 && word(s.data() + s.size() - 8) == kSpaces)
        s.remove_suffix(8);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20)
        s.remove_suffix(1);
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20)
        s.remove_prefix(1);
    return s;
}

bool isAscii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8)
        if (word(s.data() + i) & 0x8080808080808080ull)
            return false;
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray serializeDetailRecord(const DetailRecord& record) {
    QByteArray bytes(kDetailRecordSize, ' ');
    putField(bytes, kDetailCategory, record.category);
    putField(bytes, kDetailName, record.name);
    putField(bytes, kDetailSize, record.size);
    putField(bytes, kDetailDate, record.date);
    putField(bytes, kDetailWindow, record.window);
    putField(bytes, kDetailType, record.type);
    putField(bytes, kDetailUrl, record.url);
    return bytes;
}

DetailRecord parseDetailRecord(QByteArrayView bytes) {
    const QByteArrayView record = bytes.first(qMin(bytes.size(), kDetailRecordSize));
    DetailRecord r;
    r.category = getField(record, kDetailCategory);
    r.name = getField(record, kDetailName);
    r.size = getField(record, kDetailSize);
    r.date = getField(record, kDetailDate);
    r.window = getField(record, kDetailWindow);
    r.type = getField(record, kDetailType);
    r.url = getField(record, kDetailUrl);
    return r;
}

QString formatDetailDate(const QDateTime& localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", d.day(), d.month(), d.year(),
                             t.hour(), t.minute(), t.second());
}

std::optional<QDateTime> parseDetailDate(QStringView text) {
    const QString t = text.toString().simplified();
    if (t.isEmpty())
        return std::nullopt;
    static const QStringList dates{QStringLiteral("d/M/yyyy"), QStringLiteral("d.M.yyyy"),
                                   QStringLiteral("d-M-yyyy"), QStringLiteral("yyyy-M-d"),
                                   QStringLiteral("yyyy/M/d"),
                                   // Month first only after every day-first reading failed.
                                   QStringLiteral("M/d/yyyy")};
    static const QStringList times{QStringLiteral(" H:mm:ss"), QStringLiteral(" H:mm"),
                                   QStringLiteral(" h:mm:ss AP"), QStringLiteral(" h:mm AP"),
                                   QStringLiteral("'T'H:mm:ss")};
    for (const QString& date : dates) {
        for (const QString& time : times) {
            const QDateTime parsed = QDateTime::fromString(t, date + time);
            if (parsed.isValid())
                return parsed;
        }
    }
    return std::nullopt;
}

std::string_view detailFieldUtf8(std::string_view record, DetailField field, std::string& scratch) {
    if (record.size() <= std::size_t(field.offset))
        return {};
    const std::string_view raw =
        trimmed(record.substr(std::size_t(field.offset), std::size_t(field.width)));
    if (isAscii(raw) || QByteArrayView(raw.data(), qsizetype(raw.size())).isValidUtf8())
        return raw;
    scratch = trimStored(decodeStoredText(QByteArrayView(raw.data(), qsizetype(raw.size()))))
                  .toUtf8()
                  .toStdString();
    return scratch;
}

} // namespace scrapwell
