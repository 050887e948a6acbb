#include "model/categories.h"
#include "model/categorykey.h"
#include "model/detailrecord.h"
#include "model/textfield.h"
#include "rules/purge.h"
#include "store/qdb.h"

#include <QHash>
#include <cstdint>
#include <string>
#include <vector>

namespace scrapwell {

namespace {

struct CategoryRule {
    PurgeCode code;
    int count = 0; // clips of the category kept so far ("L")
};

// A local date and time as the number yyyyMMddhhmmss: the date field holds wall-clock time
// without an offset, so it is compared as wall-clock time.
std::int64_t wallClock(const QDate& d, const QTime& t) {
    return ((std::int64_t(d.year()) * 100 + d.month()) * 100 + d.day()) * 1000000 +
           (t.hour() * 100 + t.minute()) * 100 + t.second();
}

int digits(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// The date field of a detail record: the form this program writes ("dd/MM/yyyy HH:mm:ss")
// read directly, any other form the detail record reader accepts through it.
std::optional<std::int64_t> clipWallClock(const char* field, qsizetype width) {
    qsizetype end = width;
    while (end > 0 && uchar(field[end - 1]) <= 0x20)
        --end;
    if (end == 19 && field[2] == '/' && field[5] == '/' && field[10] == ' ' && field[13] == ':' &&
        field[16] == ':') {
        const int day = digits(field, 2), month = digits(field + 3, 2), year = digits(field + 6, 4),
                  hour = digits(field + 11, 2), minute = digits(field + 14, 2),
                  second = digits(field + 17, 2);
        const QDate date(year, month, day);
        const QTime time(hour, minute, second);
        if (day >= 0 && month >= 0 && year >= 0 && date.isValid() && time.isValid())
            return wallClock(date, time);
    }
    const std::optional<QDateTime> parsed =
        parseDetailDate(decodeStoredText(QByteArrayView(field, end)));
    if (!parsed)
        return std::nullopt;
    return wallClock(parsed->date(), parsed->time());
}

QByteArrayView trimmedField(const std::string& record, DetailField field) {
    if (qsizetype(record.size()) <= field.offset)
        return {};
    qsizetype begin = field.offset;
    qsizetype end = std::min<qsizetype>(qsizetype(record.size()), field.offset + field.width);
    while (begin < end && uchar(record[begin]) <= 0x20)
        ++begin;
    while (end > begin && uchar(record[end - 1]) <= 0x20)
        --end;
    return QByteArrayView(record.data() + begin, end - begin);
}

} // namespace

PurgeResult PurgeCategories(const PurgeStores& stores, const QDateTime& now,
                            const PurgeProgress& progress) {
    PurgeResult result;
    const int total = stores.details.ItemCount();
    try {
        if (total == 0)
            return result;

        // The rules of each category, in ascending record key order: a clip condemned by one
        // is not counted by the next, as if each rule ran over the category in turn.
        QHash<QByteArray, std::vector<CategoryRule>> rules;
        for (const QString& recordKey : categoryRecordKeys(stores.categories)) {
            const std::optional<PurgeCode> code =
                PurgeCode::parse(QStringView(recordKey).left(kPurgeCodeLength));
            if (!code || code->kind == PurgeCode::Kind::Never)
                continue;
            rules[categoryKeyOfRecord(recordKey).toUtf8()].push_back({*code, 0});
        }
        if (rules.isEmpty())
            return result;

        // "D" + n: condemned when older than the midnight n calendar days before today's. The
        // dates are wall-clock times, so whole days are counted on the calendar: a day with a
        // clock change is still one day.
        const auto thresholdOf = [&](int days) {
            return wallClock(now.date().addDays(-days), QTime(0, 0));
        };
        QHash<int, std::int64_t> thresholds;

        std::string record;
        // Removed after the pass, a batch of records per write rather than a write per clip.
        std::vector<std::string> condemnedKeys;
        int lastPercent = -1;
        stores.details.MoveLast();
        for (int pos = total - 1, visited = 0; pos >= 0; --pos, ++visited) {
            if (progress) {
                const int percent = int(qint64(visited) * 100 / total);
                if (percent != lastPercent)
                    progress(lastPercent = percent);
            }
            stores.details.ScanItem(record);
            QByteArrayView category = trimmedField(record, kDetailCategory);
            auto found = rules.find(category.toByteArray());
            if (found == rules.end()) {
                // A record written on Windows holds Windows-1252 bytes.
                const QByteArray utf8 = decodeStoredText(category).toUtf8();
                if (QByteArrayView(utf8) != category)
                    found = rules.find(utf8);
            }
            bool condemned = false;
            if (found != rules.end()) {
                for (CategoryRule& rule : found.value()) {
                    if (rule.code.kind == PurgeCode::Kind::KeepNewest) {
                        condemned = ++rule.count > rule.code.count;
                    } else if (rule.code.kind == PurgeCode::Kind::OlderThanDays) {
                        const std::optional<std::int64_t> date =
                            record.size() > std::size_t(kDetailDate.offset)
                                ? clipWallClock(record.data() + kDetailDate.offset,
                                                std::min<qsizetype>(kDetailDate.width,
                                                                    qsizetype(record.size()) -
                                                                        kDetailDate.offset))
                                : std::nullopt;
                        if (!date) {
                            ++result.unreadableDates;
                            continue;
                        }
                        auto threshold = thresholds.find(rule.code.count);
                        if (threshold == thresholds.end())
                            threshold =
                                thresholds.insert(rule.code.count, thresholdOf(rule.code.count));
                        condemned = *date < threshold.value();
                    }
                    if (condemned)
                        break;
                }
            }
            if (condemned)
                condemnedKeys.push_back(stores.details.CurrentKey());
            if (pos > 0)
                stores.details.MovePrior();
        }
        // The detail records go last.
        for (qdb::TQDB* store : {&stores.clipData, &stores.noteData, &stores.hotKeys})
            store->RemoveKeys(condemnedKeys);
        result.deleted = stores.details.RemoveKeys(condemnedKeys);
        if (progress)
            progress(100);
    } catch (const qdb::EQDBError& e) {
        result.storeError = QString::fromLocal8Bit(e.what());
        result.deleted = total - stores.details.ItemCount();
    }
    return result;
}

} // namespace scrapwell
