// The start-up purge on real stores, and the decisions of the "Category Properties" dialog.

#include "model/categories.h"
#include "model/categorykey.h"
#include "model/clipkey.h"
#include "model/detailrecord.h"
#include "rules/purge.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace scrapwell {
namespace {

const QString kKeep = QStringLiteral("000001000000Keep");
const QString kAged = QStringLiteral("000002000000Aged");
const QString kShort = QStringLiteral("000003000000Short");
const QString kOther = QStringLiteral("000004000000Other");
// The moment the purge runs: a Sunday afternoon, local time.
const QDateTime kNow(QDate(2026, 12, 13), QTime(15, 0, 0));

std::string bytes(const QByteArray& b) {
    return std::string(b.constData(), std::size_t(b.size()));
}

// Sets the process's local time zone while it lives; nullptr leaves it as it is.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : set_(zone != nullptr), old_(qgetenv("TZ")) {
        if (set_) {
            wasSet_ = qEnvironmentVariableIsSet("TZ");
            qputenv("TZ", zone);
            tzset();
        }
    }
    ~LocalZone() {
        if (!set_)
            return;
        if (wasSet_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool set_;
    bool wasSet_ = false;
    QByteArray old_;
};

class PurgeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (auto [store, name] : {std::pair{&categories, "categories.qdb"},
                                   {&details, "scrapwell.qdb"},
                                   {&clipData, "clipdata.qdb"},
                                   {&noteData, "notes.qdb"},
                                   {&hotKeys, "hotkeys.qdb"}})
            store->SetFileName(QFile::encodeName(dir.path() + "/" + name).toStdString());
    }

    void category(const QString& code, const QString& key) {
        categories.AddItem(std::string(4, '\0'), (code + key).toStdString());
    }

    // A clip of the category copied at `when`, with content, note and hotkey record; the date
    // field holds dateText when given.
    QString clip(const QString& category, const QDateTime& when, const QString& dateText = {}) {
        const QString key = makeClipKey(when, ++tick);
        DetailRecord record{
            category, "clip", "4", dateText.isEmpty() ? formatDetailDate(when) : dateText,
            "Editor", "Text", ""};
        details.AddItem(bytes(serializeDetailRecord(record)), key.toStdString());
        clipData.AddItem("data", key.toStdString());
        noteData.AddItem("note", key.toStdString());
        hotKeys.AddItem("Ctrl+Alt+1", key.toStdString());
        return key;
    }

    void empty() {
        for (qdb::TQDB* store : {&categories, &details, &clipData, &noteData, &hotKeys}) {
            std::vector<std::string> keys;
            store->ListKeys(keys);
            for (const std::string& key : keys)
                if (store->LocateKey(key))
                    store->RemoveItem();
        }
    }

    static bool has(qdb::TQDB& store, const QString& key) {
        return store.ItemCount() > 0 && store.LocateKey(key.toStdString());
    }

    PurgeResult purge(const PurgeProgress& progress = {}, const QDateTime& now = kNow) {
        return PurgeCategories({categories, details, clipData, noteData, hotKeys}, now, progress);
    }

    // The clips of a category left after the purge, newest first.
    QStringList clipsOf(const QString& category) {
        QStringList keys;
        std::vector<std::string> all;
        details.ListKeys(all);
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            details.LocateKey(*it);
            std::string content;
            details.ReadItem(content);
            if (parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())))
                    .category == category)
                keys << QString::fromStdString(*it);
        }
        return keys;
    }

    QTemporaryDir dir;
    qdb::TQDB categories, details, clipData, noteData, hotKeys;
    quint32 tick = 1000;
};

TEST_F(PurgeFolder, DaysRuleDeletesClipsOlderThanMidnightMinusTheDays) {
    struct Case {
        const char* what;
        QString code;
        QDateTime when;
        QString dateText; // empty: the written form of `when`
        bool kept;
        const char* zone = nullptr; // the local time zone; nullptr: the machine's
        QDateTime now = kNow;
    };
    const QDate today = kNow.date();
    const std::vector<Case> cases{
        {"0 days, yesterday just before midnight",
         "D00000",
         {today.addDays(-1), QTime(23, 59, 59)},
         {},
         false},
        {"0 days, today just after midnight", "D00000", {today, QTime(0, 0, 1)}, {}, true},
        {"0 days, today at midnight exactly", "D00000", {today, QTime(0, 0, 0)}, {}, true},
        {"1 day, yesterday at 10:00", "D00001", {today.addDays(-1), QTime(10, 0)}, {}, true},
        {"1 day, two days ago at 23:59", "D00001", {today.addDays(-2), QTime(23, 59)}, {}, false},
        {"1 day, two days ago at 00:00", "D00001", {today.addDays(-2), QTime(0, 0)}, {}, false},
        {"30 days, 29 days ago", "D00030", {today.addDays(-29), QTime(8, 0)}, {}, true},
        {"30 days, 31 days ago", "D00030", {today.addDays(-31), QTime(8, 0)}, {}, false},
        {"a date in the future", "D00000", {today.addYears(3), QTime(8, 0)}, {}, true},
        {"another form the reader accepts",
         "D00001",
         {today.addDays(-5), QTime(8, 0)},
         "2026-12-08 08:00:00",
         false},
        {"a date that does not read",
         "D00000",
         {today.addDays(-5), QTime(8, 0)},
         "next Tuesday",
         true},
        // Days on the calendar, not 24 hours: 29 March 2026 has 23 hours in London, 25 October
        // 25 hours.
        {"1 day, two days ago at 23:30, the day between lost an hour",
         "D00001",
         {QDate(2026, 3, 28), QTime(23, 30)},
         {},
         false,
         "Europe/London",
         {QDate(2026, 3, 30), QTime(15, 0)}},
        {"1 day, yesterday at 00:30, a day that gained an hour",
         "D00001",
         {QDate(2026, 10, 25), QTime(0, 30)},
         {},
         true,
         "Europe/London",
         {QDate(2026, 10, 26), QTime(15, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty();
        category(c.code, kAged);
        category("N00000", kOther);
        const QString key = clip(kAged, c.when, c.dateText);
        const QString bystander = clip(kOther, c.when, c.dateText);
        const LocalZone zone(c.zone);
        if (c.zone) // the clock change lies between the clip and the purge
            ASSERT_NE(QDateTime(c.when.date(), c.when.time()).offsetFromUtc(),
                      QDateTime(c.now.date(), c.now.time()).offsetFromUtc());
        const PurgeResult result = purge({}, c.now);
        EXPECT_EQ(has(details, key), c.kept);
        EXPECT_EQ(result.deleted, c.kept ? 0 : 1);
        EXPECT_TRUE(has(details, bystander));
        EXPECT_TRUE(result.storeError.isEmpty());
    }
}

TEST_F(PurgeFolder, UnreadableDateKeepsTheClipAndIsCounted) {
    category("D00000", kAged);
    const QString odd = clip(kAged, kNow.addDays(-9), "31/31/2026 99:00:00");
    const QString old = clip(kAged, kNow.addDays(-9));
    const PurgeResult result = purge();
    EXPECT_TRUE(has(details, odd));
    EXPECT_FALSE(has(details, old));
    EXPECT_EQ(result.unreadableDates, 1);
    EXPECT_EQ(result.deleted, 1);
}

TEST_F(PurgeFolder, LatestRuleKeepsTheNewestClipsOfEachCategory) {
    category("L00100", kKeep);
    category("L00100", kShort);
    category("L00000", kAged);
    category("N00000", kOther);
    QStringList keep, shortList, aged, other;
    // Interleaved, so each category's count runs over the other categories' clips.
    for (int i = 0; i < 150; ++i) {
        const QDateTime when = kNow.addSecs(-3600 * (150 - i));
        keep.prepend(clip(kKeep, when));
        if (i % 2 == 0 && shortList.size() < 80)
            shortList.prepend(clip(kShort, when));
        if (i % 10 == 0)
            aged.prepend(clip(kAged, when));
        if (i % 3 == 0)
            other.prepend(clip(kOther, when));
    }
    ASSERT_EQ(shortList.size(), 75);
    for (int i = 0; i < 5; ++i)
        shortList.append(clip(kShort, kNow.addDays(-30 - i)));

    const PurgeResult result = purge();
    EXPECT_EQ(clipsOf(kKeep), keep.mid(0, 100));
    EXPECT_EQ(clipsOf(kShort), shortList);
    EXPECT_TRUE(clipsOf(kAged).isEmpty());
    EXPECT_EQ(clipsOf(kOther), other);
    EXPECT_EQ(result.deleted, 50 + 15);
}

TEST_F(PurgeFolder, DeletedClipTakesItsContentNoteAndHotkeyWithIt) {
    category("L00001", kKeep);
    const QString older = clip(kKeep, kNow.addDays(-2));
    const QString newer = clip(kKeep, kNow.addDays(-1));
    // A clip without note or hotkey record is deleted as well.
    const QString bare = clip(kKeep, kNow.addDays(-3));
    noteData.LocateKey(bare.toStdString());
    noteData.RemoveItem();
    hotKeys.LocateKey(bare.toStdString());
    hotKeys.RemoveItem();

    EXPECT_EQ(purge().deleted, 2);
    for (qdb::TQDB* store : {&details, &clipData, &noteData, &hotKeys}) {
        EXPECT_FALSE(has(*store, older));
        EXPECT_FALSE(has(*store, bare));
        EXPECT_TRUE(has(*store, newer));
    }
}

TEST_F(PurgeFolder, NothingHappensWithoutRulesOrClipsAndProgressEndsAtOneHundred) {
    category("D00000", kAged);
    std::vector<int> steps;
    EXPECT_EQ(purge([&](int p) { steps.push_back(p); }).deleted, 0);
    EXPECT_TRUE(steps.empty()); // no detail records: nothing is visited

    category("N00000", kOther);
    const QString key = clip(kOther, kNow.addYears(-5));
    for (int i = 0; i < 300; ++i)
        clip(kAged, kNow.addDays(-2));
    EXPECT_EQ(purge([&](int p) { steps.push_back(p); }).deleted, 300);
    EXPECT_TRUE(has(details, key));
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.back(), 100);
}

// ---- Category Properties ----------------------------------------------------------------

TEST(CatPropsForm, PresetFromTheStoredCode) {
    struct Case {
        QString code;
        bool never, days, latest;
        QString txtDays, txtLatest;
        bool daysEnabled, latestEnabled;
    };
    const std::vector<Case> cases{
        {"N00000", true, false, false, "", "", false, false},
        {"D00007", false, true, false, "7", "", true, false},
        {"D00000", false, true, false, "0", "", true, false},
        {"L00250", false, false, true, "", "250", false, true},
        {"X12345", false, false, false, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const CatPropsForm f = CatPropsForm::fromPurgeCode(c.code);
        EXPECT_EQ(f.never, c.never);
        EXPECT_EQ(f.days, c.days);
        EXPECT_EQ(f.latest, c.latest);
        EXPECT_EQ(f.txtDays, c.txtDays);
        EXPECT_EQ(f.txtLatest, c.txtLatest);
        EXPECT_EQ(f.daysEnabled, c.daysEnabled);
        EXPECT_EQ(f.latestEnabled, c.latestEnabled);
    }
}

TEST(CatPropsForm, CheckBoxesExcludeEachOtherAndGiveTheCode) {
    CatPropsForm f = CatPropsForm::fromPurgeCode("D00012");
    f.chkLatestClick(true);
    EXPECT_FALSE(f.days);
    EXPECT_FALSE(f.daysEnabled);
    EXPECT_EQ(f.txtDays, "");
    EXPECT_EQ(f.txtLatest, "100");
    EXPECT_EQ(f.purgeCode(), "L00100");

    f.chkDaysClick(true);
    EXPECT_EQ(f.txtDays, "30");
    EXPECT_EQ(f.txtLatest, "");
    f.txtDays = "1234567"; // longer than five digits: the first five count
    EXPECT_EQ(f.purgeCode(), "D12345");
    f.txtDays = "";
    EXPECT_EQ(f.purgeCode(), "D00000");

    // Unticking changes nothing else; with all three unticked the rule is "never".
    f.chkDaysClick(false);
    EXPECT_FALSE(f.never || f.days || f.latest);
    EXPECT_EQ(f.purgeCode(), "N00000");

    f.chkNeverClick(true);
    EXPECT_FALSE(f.daysEnabled || f.latestEnabled);
    EXPECT_EQ(f.purgeCode(), "N00000");
}

TEST(CatPropsForm, NumberBoxesTakeDigitsAndControlKeysOnly) {
    for (QChar c : QStringLiteral("0123456789\b\x7f"))
        EXPECT_TRUE(acceptsNumberKey(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("a -+.٣"))
        EXPECT_FALSE(acceptsNumberKey(c)) << int(c.unicode());
    EXPECT_FALSE(hasCategoryProperties(kRootCategoryKey));
    EXPECT_FALSE(hasCategoryProperties(kTrashCategoryKey));
    EXPECT_TRUE(hasCategoryProperties(kKeep));
}

TEST_F(PurgeFolder, NewCodeReKeysTheCategoryRecordKeepingIdsAndName) {
    MemorySettingsBackend settings;
    settings.writeString("MaxSeq", "000009");
    const QString sub = QStringLiteral("000007000001Sub folder");
    category("N00000", sub);
    category("N00000", kTrashCategoryKey);
    category("N00000", kRootCategoryKey);

    EXPECT_TRUE(SetCategoryPurgeCode(categories, settings, sub, "L00050"));
    EXPECT_EQ(PurgeCodeOf(categories, sub), "L00050");
    EXPECT_EQ(
        categoryRecordKeys(categories),
        (QStringList{"L00050" + sub, "N00000" + kRootCategoryKey, "N00000" + kTrashCategoryKey}));
    EXPECT_EQ(settings.readString("MaxSeq"), "000009");

    // Unchanged code, root, Trash and a category without a record: nothing happens.
    EXPECT_FALSE(SetCategoryPurgeCode(categories, settings, sub, "L00050"));
    EXPECT_FALSE(SetCategoryPurgeCode(categories, settings, kTrashCategoryKey, "D00001"));
    EXPECT_FALSE(SetCategoryPurgeCode(categories, settings, kRootCategoryKey, "D00001"));
    EXPECT_FALSE(SetCategoryPurgeCode(categories, settings, "000008000000Gone", "D00001"));
    EXPECT_EQ(categories.ItemCount(), 3);

    // The new record is written before the old one goes: at no moment is the category
    // without a record.
    QStringList whileRemoving;
    categories.BeforeDelete = [&](qdb::TQDB& store) { whileRemoving = categoryRecordKeys(store); };
    EXPECT_TRUE(SetCategoryPurgeCode(categories, settings, sub, "D00007"));
    categories.BeforeDelete = {};
    EXPECT_TRUE(whileRemoving.contains("D00007" + sub)) << whileRemoving.join('|').toStdString();
    EXPECT_EQ(PurgeCodeOf(categories, sub), "D00007");
    EXPECT_EQ(categories.ItemCount(), 3);
    EXPECT_TRUE(SetCategoryPurgeCode(categories, settings, sub, "L00050"));

    // A category with a second record under the new code keeps its name and that record.
    category("N00000", sub);
    EXPECT_EQ(PurgeCodeOf(categories, sub), "L00050");
    EXPECT_TRUE(SetCategoryPurgeCode(categories, settings, sub, "N00000"));
    EXPECT_EQ(
        categoryRecordKeys(categories),
        (QStringList{"N00000" + kRootCategoryKey, "N00000" + sub, "N00000" + kTrashCategoryKey}));
}

} // namespace
} // namespace scrapwell
