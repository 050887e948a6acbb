#include "model/categorykey.h"

#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

TEST(CategoryKeyTest, ParsesIdsAndName) {
    struct Case {
        const char* key;
        bool ok;
        const char* ownId;
        const char* parentId;
        const char* name;
    };
    const std::vector<Case> cases{
        {"000001000000Scrapwell", true, "000001", "000000", "Scrapwell"},
        {"999999000000Trash", true, "999999", "000000", "Trash"},
        {"000012000003", true, "000012", "000003", ""},
        {"000012000003Two words 12", true, "000012", "000003", "Two words 12"},
        {"00001200000", false, "", "", ""},
        {"0000a2000003Name", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto parsed = CategoryKey::parse(QString::fromUtf8(c.key));
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed->ownId, c.ownId);
        EXPECT_EQ(parsed->parentId, c.parentId);
        EXPECT_EQ(parsed->name, QString::fromUtf8(c.name));
        EXPECT_EQ(parsed->text(), QString::fromUtf8(c.key));
    }
}

TEST(CategoryKeyTest, WellKnownKeys) {
    EXPECT_EQ(kRootCategoryKey, kRootOwnId + kRootOwnId + kRootCategoryName);
    EXPECT_EQ(kTrashCategoryKey, kTrashOwnId + kRootOwnId + kTrashCategoryName);
    EXPECT_EQ(kTrashRecordKey, kNoPurgeCode + kTrashCategoryKey);
}

TEST(PurgeCodeTest, ParsesAndWritesTheThreeForms) {
    struct Case {
        const char* text;
        bool ok;
        PurgeCode::Kind kind;
        int count;
    };
    using K = PurgeCode::Kind;
    const std::vector<Case> cases{
        {"N00000", true, K::Never, 0},        {"D00030", true, K::OlderThanDays, 30},
        {"L00100", true, K::KeepNewest, 100}, {"D99999", true, K::OlderThanDays, 99999},
        {"L00000", true, K::KeepNewest, 0},   {"N00001", false, K::Never, 0},
        {"X00000", false, K::Never, 0},       {"D0003", false, K::Never, 0},
        {"D000300", false, K::Never, 0},      {"D0003a", false, K::Never, 0},
        {"d00030", false, K::Never, 0},       {"", false, K::Never, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto code = PurgeCode::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(code.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(code->kind, c.kind);
        EXPECT_EQ(code->count, c.count);
        EXPECT_EQ(code->text(), c.text);
    }
    EXPECT_EQ(PurgeCode::never().text(), "N00000");
}

TEST(CategoryRecordKeyTest, SplitsPurgeCodeAndCategoryKey) {
    const auto r = CategoryRecordKey::parse(u"D00007000004000001Letters");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->purgeCode, "D00007");
    EXPECT_EQ(r->category, (CategoryKey{"000004", "000001", "Letters"}));
    EXPECT_EQ(r->text(), "D00007000004000001Letters");
    EXPECT_FALSE(CategoryRecordKey::parse(u"N0000000000100000").has_value());
    EXPECT_EQ(categoryKeyOfRecord(u"N00000999999000000Trash"), kTrashCategoryKey);
    EXPECT_EQ(categoryKeyOfRecord(u"N0000"), QString());
}

TEST(CategoryNameLimit, KeepsEveryKeyWithinTheCategoryField) {
    const QString ascii(50, QLatin1Char('a'));
    EXPECT_EQ(limitCategoryName(ascii), QString(38, QLatin1Char('a')));
    // 20 two-byte letters are 40 bytes: 19 of them fit, never half of one.
    const QString umlauts(20, QChar(0x00FC));
    EXPECT_EQ(limitCategoryName(umlauts), QString(19, QChar(0x00FC)));
    const CategoryKey key{"000001", "000000", limitCategoryName(umlauts)};
    EXPECT_LE(key.text().toUtf8().size(), kMaxCategoryKeyBytes);
    EXPECT_EQ(idText(7), "000007");
    EXPECT_EQ(idText(999999), "999999");
    EXPECT_FALSE(idText(1000000).has_value());
    EXPECT_FALSE(idText(-1).has_value());
}

} // namespace
} // namespace scrapwell
