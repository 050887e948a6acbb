// The purge rules of the default category and the Trash after the Options dialog.

#include "model/categories.h"
#include "model/categorykey.h"
#include "settings/categorypurge.h"
#include "testprofile.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(CategoryPurge, KeepLatestRuleSurvivesAnUntickedBoxAndDaysReplaceIt) {
    test::TestProfile profile;
    MemorySettingsBackend settings;
    qdb::TQDB categories;
    categories.SetFileName((profile.dataHome() + "/categories.qdb").toStdString());
    const QString work = "000001000000Work";
    ASSERT_TRUE(AddCategoryRecord(categories, settings, "000001", "000000", "Work", "L00020", false,
                                  nullptr)
                    .stored);

    EXPECT_EQ(categoryPurgeChoice(categories, work).letter, QLatin1Char('L'));
    EXPECT_FALSE(applyCategoryPurge(categories, settings, work, "L00020", PurgeChoice{}));
    EXPECT_EQ(PurgeCodeOf(categories, work), "L00020");

    EXPECT_TRUE(applyCategoryPurge(categories, settings, work, "L00020", {QLatin1Char('D'), "30"}));
    EXPECT_EQ(PurgeCodeOf(categories, work), "D00030");
    // One record for the category, under its new code; the id counter is left alone.
    EXPECT_EQ(categoryRecordKeys(categories), QStringList{"D00030" + work});
    EXPECT_EQ(settings.readString("MaxSeq"), "");

    // A record that is not there under the old code is not made up.
    EXPECT_FALSE(applyCategoryPurge(categories, settings, "000002000000Gone", "N00000",
                                    {QLatin1Char('D'), "5"}));
    EXPECT_EQ(categories.ItemCount(), 1);
}

} // namespace
} // namespace scrapwell
