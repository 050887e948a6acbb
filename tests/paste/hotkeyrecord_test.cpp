#include "paste/hotkeyrecord.h"
#include "platform/globalhotkeys.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(HotkeyRecord, RoundTripsThroughTheFiftyTwoByteLayout) {
    const HotkeyRecord records[] = {
        {QStringLiteral("37"), false, false},
        {QStringLiteral("F12"), true, false},
        {QStringLiteral("1A"), false, true},
        {QStringLiteral("6Z"), true, true},
    };
    for (const HotkeyRecord& record : records) {
        const QByteArray bytes = encodeHotkeyRecord(record);
        ASSERT_EQ(bytes.size(), kHotkeyRecordSize);
        EXPECT_EQ(bytes.left(kHotkeyTextWidth),
                  record.text.toLatin1() + QByteArray(kHotkeyTextWidth - record.text.size(), ' '));
        EXPECT_EQ(bytes[50], record.paste ? '1' : '0');
        EXPECT_EQ(bytes[51], record.typeKeys ? '1' : '0');
        EXPECT_EQ(decodeHotkeyRecord(bytes), record) << record.text.toStdString();
    }
}

TEST(HotkeyRecord, ReadsShortAndForeignRecords) {
    // Only '1' switches a flag on; missing flag bytes are off; the text is trimmed.
    EXPECT_EQ(decodeHotkeyRecord(QByteArray("  2B") + QByteArray(46, ' ') + "1"),
              (HotkeyRecord{QStringLiteral("2B"), true, false}));
    EXPECT_EQ(decodeHotkeyRecord(QByteArray("5C") + QByteArray(48, ' ') + "YN"),
              (HotkeyRecord{QStringLiteral("5C"), false, false}));
    EXPECT_EQ(decodeHotkeyRecord(QByteArray("F3")), (HotkeyRecord{QStringLiteral("F3")}));
    EXPECT_EQ(decodeHotkeyRecord(QByteArray()), HotkeyRecord{});
    // A text longer than the field is cut to it.
    const QByteArray bytes = encodeHotkeyRecord({QString(60, u'x'), true, true});
    EXPECT_EQ(bytes, QByteArray(50, 'x') + "11");
}

struct TextCase {
    const char* text;
    std::optional<ClipHotkeyCombination> combination;
    std::optional<HotkeyChoice> choice;
};

constexpr unsigned kCtrl = kHotkeyControl, kAlt = kHotkeyAlt, kShift = kHotkeyShift;

TEST(HotkeyRecord, TextNamesModifiersAndVirtualKey) {
    const TextCase cases[] = {
        {"37", ClipHotkeyCombination{kCtrl | kShift, '7'}, HotkeyChoice{2, 33}},
        {"F12", ClipHotkeyCombination{0, 123}, HotkeyChoice{17, -1}},
        {"F1", ClipHotkeyCombination{0, 112}, HotkeyChoice{6, -1}},
        {"1A", ClipHotkeyCombination{kCtrl | kAlt, 'A'}, HotkeyChoice{0, 0}},
        {"2Z", ClipHotkeyCombination{kShift | kAlt, 'Z'}, HotkeyChoice{1, 25}},
        {"40", ClipHotkeyCombination{kAlt, '0'}, HotkeyChoice{3, 26}},
        {"5Q", ClipHotkeyCombination{kCtrl, 'Q'}, HotkeyChoice{4, 16}},
        {"69", ClipHotkeyCombination{kShift, '9'}, HotkeyChoice{5, 35}},
        // One key character alone is Ctrl+Alt; lower case is the same key.
        {"K", ClipHotkeyCombination{kCtrl | kAlt, 'K'}, HotkeyChoice{0, 10}},
        {"7", ClipHotkeyCombination{kCtrl | kAlt, '7'}, HotkeyChoice{0, 33}},
        {"3b", ClipHotkeyCombination{kCtrl | kShift, 'B'}, HotkeyChoice{2, 1}},
        {"f5", ClipHotkeyCombination{0, 116}, HotkeyChoice{10, -1}},
        // "F" alone is the key F with Ctrl+Alt, not a function key.
        {"F", ClipHotkeyCombination{kCtrl | kAlt, 'F'}, HotkeyChoice{0, 5}},
        // Texts that name no combination.
        {"", std::nullopt, std::nullopt},
        {"7A", std::nullopt, std::nullopt},
        {"0A", std::nullopt, std::nullopt},
        {"1!", std::nullopt, std::nullopt},
        {"!", std::nullopt, std::nullopt},
        {"F0", std::nullopt, std::nullopt},
        {"F13", std::nullopt, std::nullopt},
        {"F01", std::nullopt, std::nullopt},
        {"1AB", std::nullopt, std::nullopt},
    };
    for (const TextCase& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(parseClipHotkeyText(text), c.combination) << c.text;
        EXPECT_EQ(hotkeyChoiceOf(text), c.choice) << c.text;
    }
}

TEST(HotkeyRecord, DialogChoiceGivesTheStoredText) {
    EXPECT_EQ(hotkeyTextOf({2, 33}), QStringLiteral("37"));
    EXPECT_EQ(hotkeyTextOf({17, -1}), QStringLiteral("F12"));
    // A function key ignores a key left chosen.
    EXPECT_EQ(hotkeyTextOf({6, 4}), QStringLiteral("F1"));
    // The first six modifiers need a key; no modifier gives no text.
    EXPECT_EQ(hotkeyTextOf({0, -1}), std::nullopt);
    EXPECT_EQ(hotkeyTextOf({-1, 3}), std::nullopt);
    EXPECT_EQ(hotkeyTextOf({18, -1}), std::nullopt);
    EXPECT_EQ(hotkeyTextOf({5, 36}), std::nullopt);

    // Every choice of the dialog reads back as itself and names a combination.
    for (int m = 0; m < hotkeyModifierEntries().size(); ++m)
        for (int k = needsKey(m) ? 0 : -1; k < (needsKey(m) ? hotkeyKeyEntries().size() : 0); ++k) {
            const auto text = hotkeyTextOf({m, k});
            ASSERT_TRUE(text) << m << ' ' << k;
            EXPECT_EQ(hotkeyChoiceOf(*text), (HotkeyChoice{m, k})) << text->toStdString();
        }
}

} // namespace
} // namespace scrapwell
