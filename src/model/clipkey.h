#pragma once
// Clip keys: local date "YYYYMMDD", local time "hhnnss" and the tick count (milliseconds since
// boot, unsigned 32-bit) without leading zeros; 15 to 24 characters.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace scrapwell {

class ClipClock {
public:
    virtual ~ClipClock() = default;
    virtual QDateTime currentDateTime() const = 0; // local time
    virtual quint32 tickCount() const = 0;
};

// Local time and milliseconds since boot (CLOCK_BOOTTIME, wrapping at 2^32 like the 32-bit
// tick count).
class SystemClipClock : public ClipClock {
public:
    QDateTime currentDateTime() const override;
    quint32 tickCount() const override;
};

QString makeClipKey(const QDateTime& localTime, quint32 tickCount);
QString makeClipKey(const ClipClock& clock);

// The capture time to the second that a clip key starts with; nothing for other text.
std::optional<QDateTime> clipKeyTime(QStringView key);

} // namespace scrapwell
