#include "model/clipkey.h"

#include <ctime>

namespace scrapwell {

QDateTime SystemClipClock::currentDateTime() const {
    return QDateTime::currentDateTime();
}

quint32 SystemClipClock::tickCount() const {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0 && clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    return static_cast<quint32>(ms);
}

QString makeClipKey(const QDateTime& localTime, quint32 tickCount) {
    // Plain ASCII digits whatever the user's locale.
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QString::asprintf("%04d%02d%02d%02d%02d%02d%u", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second(), static_cast<unsigned>(tickCount));
}

QString makeClipKey(const ClipClock& clock) {
    // Time first: the tick count only orders keys within the same second.
    const QDateTime now = clock.currentDateTime();
    return makeClipKey(now, clock.tickCount());
}

std::optional<QDateTime> clipKeyTime(QStringView key) {
    if (key.size() < 15 || key.size() > 24)
        return std::nullopt;
    for (QChar c : key)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(key.first(14).toString(), QStringLiteral("yyyyMMddHHmmss"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace scrapwell
