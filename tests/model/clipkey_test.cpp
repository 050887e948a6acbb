/*
 * Checks the clip key, which is the clip time as yyyyMMddHHmmss followed by a tick count in
 * decimal with no padding, so keys run from 15 to 24 digits. A fixed clock replaces the system
 * clock so that both parts are known, and the last test compares the real tick count with
 * /proc/uptime.
 */
#include "model/clipkey.h"

#include <QFile>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// Returns the same time and tick on every call, so each expected key can be written out in full.
class FixedClock : public ClipClock {
public:
    FixedClock(QDateTime time, quint32 tick) : time_(std::move(time)), tick_(tick) {}
    QDateTime currentDateTime() const override { return time_; }
    quint32 tickCount() const override { return tick_; }

private:
    QDateTime time_;
    quint32 tick_;
};

TEST(ClipKey, DateTimeAndTickCountWithoutLeadingZeros) {
    const QDateTime t(QDate(2026, 1, 31), QTime(9, 5, 7));
    EXPECT_EQ(makeClipKey(FixedClock(t, 5)), "202601310905075");
    EXPECT_EQ(makeClipKey(FixedClock(t, 0)), "202601310905070");
    // 4294967295 is the largest quint32, so it gives the longest key: 14 time digits plus 10 tick
    // digits.
    EXPECT_EQ(makeClipKey(FixedClock(t, 4294967295u)), "202601310905074294967295");
    const QDateTime late(QDate(2026, 1, 31), QTime(23, 59, 59));
    EXPECT_EQ(makeClipKey(late, 123456789), "20260131235959123456789");
}

TEST(ClipKey, TimeReadsBackFromTheKey) {
    const QDateTime t(QDate(2026, 12, 13), QTime(0, 30, 1));
    // Only the first 14 digits carry the time, so the tick of 42 does not change the value read
    // back.
    EXPECT_EQ(clipKeyTime(makeClipKey(t, 42)), t);
    EXPECT_FALSE(clipKeyTime(u"2026121300300").has_value());             // too short
    EXPECT_FALSE(clipKeyTime(u"2026121300300x1").has_value());           // not digits
    EXPECT_FALSE(clipKeyTime(u"202613130030011").has_value());           // month 13
    EXPECT_FALSE(clipKeyTime(u"2026121300300112345678901").has_value()); // too long
}

TEST(ClipKey, SystemTickCountIsMillisecondsSinceBoot) {
    QFile uptime("/proc/uptime");
    ASSERT_TRUE(uptime.open(QIODevice::ReadOnly));
    const double seconds = uptime.readAll().split(' ').value(0).toDouble();
    // The milliseconds are masked to 32 bits, so the expected value wraps the same way a quint32
    // tick count does.
    const quint64 expected = static_cast<quint64>(seconds * 1000.0) & 0xFFFFFFFFu;
    const quint32 tick = SystemClipClock().tickCount();
    // /proc/uptime counts suspend too (like CLOCK_BOOTTIME) and has 10 ms resolution.
    EXPECT_NEAR(static_cast<double>(tick), static_cast<double>(expected), 2000.0);
}

} // namespace
} // namespace scrapwell
