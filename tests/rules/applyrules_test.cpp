#include "model/detailrecord.h"
#include "rulestestutil.h"

namespace scrapwell::test {
namespace {

struct Clip {
    QString name = QStringLiteral("Report 2024");
    QString window = QStringLiteral("Mozilla Firefox");
    int type = 4;
    QString text = QStringLiteral("Hello World\r\nsecond line");
    QString url = QStringLiteral("https://example.org/page");
};

class ApplyRulesTest : public RulesFolder {
protected:
    RuleOutcome apply(const Clip& c = {}) {
        return ApplyRules(context, c.name, c.window, c.type, c.text, c.url);
    }
    // Whether the one rule "r" sends the clip to Work.
    bool decides(const RuleRecord& r, const Clip& c) {
        if (rules.LocateKey("r"))
            rules.RemoveItem();
        addRule(QStringLiteral("r"), r);
        setOrder({"r"});
        return apply(c).category == kWork;
    }
};

TEST_F(ApplyRulesTest, ConditionTests) {
    struct Case {
        const char* what;
        char field, op;
        QString value;
        Clip clip;
        bool match;
    };
    const Case cases[] = {
        {"contains ignores ASCII case", kFieldText, kOpContains, "world", {}, true},
        {"value is trimmed", kFieldText, kOpContains, "  WORLD  ", {}, true},
        {"contains across a line break", kFieldText, kOpContains, "world\r\nsecond", {}, true},
        {"empty value never occurs", kFieldText, kOpContains, "", {}, false},
        {"empty value is never contained", kFieldText, kOpNotContains, "", {}, true},
        {"does not contain", kFieldText, kOpNotContains, "xyz", {}, true},
        {"does contain", kFieldText, kOpNotContains, "HELLO", {}, false},
        {"only A-Z fold", kFieldText, kOpContains, "ärger", {.text = "Ärger"}, false},
        {"other letters exact", kFieldText, kOpContains, "Ärger", {.text = "ärger"}, false},
        {"window equals", kFieldWindow, kOpEquals, "mozilla firefox", {}, true},
        {"window equals whole only", kFieldWindow, kOpEquals, "Mozilla", {}, false},
        {"window differs", kFieldWindow, kOpNotEquals, "Mozilla", {}, true},
        {"window same", kFieldWindow, kOpNotEquals, "MOZILLA FIREFOX", {}, false},
        {"url contains", kFieldUrl, kOpContains, "EXAMPLE.ORG", {}, true},
        {"name equals", kFieldName, kOpEquals, "report 2024", {}, true},
        {"name is not trimmed", kFieldName, kOpEquals, "Report", {.name = "Report  "}, false},
        {"is text", kFieldIsText, kRuleUnset, "", {}, true},
        {"is text ignores op and value", kFieldIsText, kOpNotContains, "Hello", {}, true},
        {"is RTF on text", kFieldIsRtf, kOpContains, "", {}, false},
        {"is RTF", kFieldIsRtf, kRuleUnset, "", {.type = 5}, true},
        {"is image", kFieldIsImage, kRuleUnset, "", {.type = 6, .text = ""}, true},
        {"is drop file", kFieldIsDropFile, kRuleUnset, "", {.type = 7}, true},
        {"unknown field", '8', kOpContains, "Hello", {}, false},
        {"unset field", kRuleUnset, kOpContains, "Hello", {}, false},
        {"unset operation", kFieldText, kRuleUnset, "Hello", {}, false},
        {"unknown operation", kFieldText, '4', "Hello", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decides(singleRule(c.field, c.op, c.value, kWork), c.clip), c.match) << c.what;
}

TEST_F(ApplyRulesTest, EachConditionGivesItsOwnResult) {
    struct Case {
        const char* what;
        char combine;
        QString windowValue; // first condition: window contains
        char field2;
        QString value2; // second condition: does not contain
        bool match;
    };
    const Case cases[] = {
        {"and: both hold", kCombineAnd, "Mozilla", kFieldUrl, "other.net", true},
        {"and: second fails", kCombineAnd, "Mozilla", kFieldUrl, "example", false},
        {"and: first fails", kCombineAnd, "Chrome", kFieldName, "Draft", false},
        {"or: second holds", kCombineOr, "Chrome", kFieldName, "Draft", true},
        {"or: first holds", kCombineOr, "Mozilla", kFieldName, "Report", true},
        {"or: neither", kCombineOr, "Chrome", kFieldName, "Report", false},
        {"single ignores the second", kCombineSingle, "Mozilla", kFieldName, "Report", true},
        {"single: first fails", kCombineSingle, "Chrome", kFieldName, "Draft", false},
        {"unknown combine", '3', "Mozilla", kFieldUrl, "other.net", false},
        {"unset combine", kRuleUnset, "Mozilla", kFieldUrl, "other.net", false},
    };
    for (const Case& c : cases) {
        RuleRecord r = singleRule(kFieldWindow, kOpContains, c.windowValue, kWork);
        r.combine = c.combine;
        r.field2 = c.field2;
        r.op2 = kOpNotContains;
        r.value2 = c.value2;
        EXPECT_EQ(decides(r, {}), c.match) << c.what;
    }
}

RuleRecord withActions(RuleRecord r, const QString& window, const QString& search,
                       const QString& replace) {
    r.prompt = true;
    r.pasteWindow = window;
    r.searchList = search;
    r.replaceList = replace;
    return r;
}

TEST_F(ApplyRulesTest, FirstDecidingRuleInFileOrderGivesEverything) {
    addRule("a-second",
            withActions(singleRule(kFieldText, kOpContains, "hello", kMail), "Mail", "b\r", "c\r"));
    RuleRecord first = withActions(singleRule(kFieldText, kOpContains, "world", kWork), "Editor",
                                   "  a\rb  ", "x  ");
    first.prompt = false;
    addRule("z-first", first);
    setOrder({"z-first", "a-second"});

    const RuleOutcome expected{kWork, false, false, "Editor", "a\rb\r", "x\r"};
    EXPECT_EQ(apply(), expected);

    // Lists that are empty after trimming get no CR.
    rules.LocateKey("z-first");
    rules.RemoveItem();
    addRule("z-first",
            withActions(singleRule(kFieldText, kOpContains, "world", kWork), "", "   ", ""));
    EXPECT_EQ(apply(), (RuleOutcome{kWork, false, true, "", "", ""}));
}

TEST_F(ApplyRulesTest, WithoutADecidingRuleTheClipGoesToDefCatUntouched) {
    addRule("last", withActions(singleRule(kFieldText, kOpContains, "absent", kWork), "Editor",
                                "a\r", "b\r"));
    setOrder({"last"});
    const RuleOutcome plain{kDefCat, false, false, "", "", ""};
    EXPECT_EQ(apply(), plain);

    // DefCat is read at every evaluation.
    settings.writeString("DefCat", kMail);
    EXPECT_EQ(apply().category, kMail);
}

TEST_F(ApplyRulesTest, SwitchOffEmptyOrderOrNoStoreAppliesNoRule) {
    addRule("work", withActions(singleRule(kFieldText, kOpContains, "world", kWork), "Editor",
                                "o\r", "0\r"));
    setOrder({"work"});
    ASSERT_EQ(apply().category, kWork);

    const RuleOutcome plain{kDefCat, false, false, "", "", ""};
    rulesSwitch.toggle();
    EXPECT_EQ(apply(), plain) << "switched off";
    rulesSwitch.toggle();

    QFile::remove(ruleOrderPath(dir.path()));
    EXPECT_EQ(apply(), plain) << "no rule order file";

    setOrder({"work"});
    context.rules = nullptr;
    EXPECT_EQ(apply(), plain) << "no rules store";
}

TEST_F(ApplyRulesTest, OrderAndRecordsMeetByName) {
    addRule("listed", singleRule(kFieldText, kOpContains, "second", kMail));
    addRule("unlisted", singleRule(kFieldText, kOpContains, "hello", kWork));
    setOrder({"ghost", "LISTED"}); // no record; a name in another case

    EXPECT_EQ(apply().category, kMail);
    EXPECT_EQ(rules.ItemCount(), 2) << "the unlisted rule stays in the store";
}

TEST_F(ApplyRulesTest, RuleOfADeletedCategoryIsPassedOver) {
    addRule("gone", withActions(singleRule(kFieldText, kOpContains, "hello", "000009000001Gone"),
                                "Gone", "a\r", "b\r"));
    addRule("next", singleRule(kFieldText, kOpContains, "world", kMail));
    setOrder({"gone", "next"});
    EXPECT_EQ(apply(), (RuleOutcome{kMail, false, false, "", "", ""}));

    setOrder({"gone"});
    EXPECT_EQ(apply().category, kDefCat);
    context.categories = nullptr;
    setOrder({"next"});
    EXPECT_EQ(apply().category, kDefCat) << "no category store: no target exists";
}

TEST_F(ApplyRulesTest, IgnoreRuleDropsTheClipEvenWhenItPrompts) {
    RuleRecord drop = singleRule(kFieldWindow, kOpContains, "firefox", QString());
    drop.prompt = true;
    addRule("drop", drop);
    addRule("work", singleRule(kFieldText, kOpContains, "hello", kWork));
    setOrder({"drop", "work"});
    const RuleOutcome outcome = apply();
    EXPECT_TRUE(outcome.ignore);
    EXPECT_TRUE(outcome.category.isEmpty());
    EXPECT_FALSE(apply({.window = "Terminal"}).ignore);
}

TEST_F(ApplyRulesTest, NarrowRecordsGiveWhatTheyHold) {
    addRule(
        "old",
        withActions(singleRule(kFieldText, kOpContains, "hello", kWork), "Editor", "a\r", "b\r"),
        RuleLayout::Old);
    addRule(
        "short",
        withActions(singleRule(kFieldText, kOpContains, "hello", kMail), "Editor", "a\r", "b\r"),
        RuleLayout::Short);
    setOrder({"old"});
    EXPECT_EQ(apply(), (RuleOutcome{kWork, false, true, "Editor", "a\r", "b\r"}));
    setOrder({"short"});
    EXPECT_EQ(apply(), (RuleOutcome{kMail, false, true, "", "", ""}));
}

// ---- Filter Selected Clips ----------------------------------------------------------------

class FilterClips : public ApplyRulesTest {
protected:
    void SetUp() override {
        ApplyRulesTest::SetUp();
        details.SetFileName(local("scrapwell.qdb"));
        clipData.SetFileName(local("clipdata.qdb"));
        addRule("drop", singleRule(kFieldText, kOpContains, "spam", QString()));
        addRule("invoice", singleRule(kFieldText, kOpContains, "invoice", kWork));
        addRule("lines", singleRule(kFieldText, kOpEquals, "alpha\r\nbeta", kWork));
        addRule("home", singleRule(kFieldText, kOpContains, "home", kDefCat));
        addRule("files", singleRule(kFieldIsDropFile, kRuleUnset, "", kMail));
        setOrder({"drop", "invoice", "lines", "home", "files"});
    }

    void addClip(const QString& key, const QString& type, const QByteArray& data,
                 const QString& category = kDefCat) {
        DetailRecord r;
        r.category = category;
        r.name = "clip " + key;
        r.size = QString::number(data.size());
        r.date = "01/02/2026 10:00:00";
        r.window = "Window";
        r.type = type;
        details.AddItem(bytesOf(serializeDetailRecord(r)), keyOf(key));
        clipData.AddItem(bytesOf(data), keyOf(key));
    }

    QByteArray detailBytes(const QString& key) {
        details.LocateKey(keyOf(key));
        std::string content;
        details.ReadItem(content);
        return QByteArray(content.data(), qsizetype(content.size()));
    }

    qdb::TQDB details;
    qdb::TQDB clipData;
};

TEST_F(FilterClips, MovesOnlyClipsWhoseRuleNamesAnotherCategory) {
    addClip("k1", "Text", "invoice 42");
    addClip("k2", "Text", "nothing to see");
    addClip("k3", "Bitmap", "invoice"); // bitmaps have no text
    addClip("k4", "RTF", "{\\rtf1 invoice}");
    addClip("k5", "Text", "spam invoice"); // dropped by its rule: stays
    addClip("k6", "Text", "home invoice"); // the earlier rule decides
    addClip("k7", "Text", "at home");      // goes to the default category: stays
    addClip("k8", "Drop F", "/tmp/file.txt");
    addClip("k9", "Text", "alpha\nbeta\n");
    const QByteArray k1Before = detailBytes("k1");

    std::vector<FilteredClip> seen;
    const auto moves =
        FilterSelectedClips(context, details, clipData,
                            {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "missing"},
                            kDefCat, kDefCat, [&](const FilteredClip& m) { seen.push_back(m); });

    const std::vector<std::pair<QString, QString>> expected{
        {"k1", kWork}, {"k4", kWork}, {"k6", kWork}, {"k8", kMail}, {"k9", kWork}};
    ASSERT_EQ(moves.size(), expected.size());
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(moves[i].clipKey, expected[i].first);
        EXPECT_EQ(moves[i].category, expected[i].second);
        EXPECT_EQ(seen[i].clipKey, expected[i].first);
    }
    for (const QString key : {"k2", "k3", "k5", "k7"})
        EXPECT_EQ(parseDetailRecord(detailBytes(key)).category, kDefCat) << key.toStdString();
    for (const auto& [key, category] : expected)
        EXPECT_EQ(parseDetailRecord(detailBytes(key)).category, category) << key.toStdString();

    QByteArray k1 = k1Before;
    k1.replace(0, 50, QByteArray(kWork.toUtf8()) + QByteArray(50 - kWork.size(), ' '));
    EXPECT_EQ(detailBytes("k1"), k1) << "only the Category field changes";
}

TEST_F(FilterClips, ClipsAlreadyInTheRuleCategoryStay) {
    addClip("k1", "Text", "invoice", kWork);
    EXPECT_TRUE(FilterSelectedClips(context, details, clipData, {"k1"}, kWork, kDefCat).empty());
    rulesSwitch.setEnabled(false);
    addClip("k2", "Text", "invoice");
    EXPECT_TRUE(FilterSelectedClips(context, details, clipData, {"k2"}, kDefCat, kDefCat).empty());
}

TEST(FilterStatus, NameOfTheShownCategoryAndRowsLeft) {
    EXPECT_EQ(filterStatusText("000001000000Scrapwell", 3), "Scrapwell - 3 items     ");
    EXPECT_EQ(filterStatusText("000002000001Work", 0), "Work - 0 items     ");
}

} // namespace
} // namespace scrapwell::test
