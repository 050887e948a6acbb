#include "model/detailrecord.h"

#include "model/textfield.h"

#include <QStringList>

namespace scrapwell {

namespace {

void putField(QByteArray& record, DetailField field, const QString& text) {
    record.replace(field.offset, field.width, fixedWidthField(text, field.width));
}

QString getField(QByteArrayView record, DetailField field) {
    return readFixedWidthField(record, field.offset, field.width);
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

} // namespace scrapwell
