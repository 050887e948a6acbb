/*
 * Checks the fixed-width rule record. serializeRuleRecord places each field at a set offset,
 * padded with spaces, in the full 1616-byte layout or in the narrower Old (716) and Short (566)
 * layouts, and parseRuleRecord reads any of them back, trimming each field. UpgradeRuleRecords
 * widens stored records to the full length in place. RetargetRules rewrites only the 50-byte
 * target field of rules that point at a given category key. Both run on the RulesFolder fixture
 * and return how many records they changed.
 */
#include "rulestestutil.h"

#include <QFileInfo>

namespace scrapwell::test {
namespace {

// Sets every field to a distinct non-empty value, so a field written at the wrong offset shows up
// in the layout checks. The search list contains a CR, which the record keeps as it is.
RuleRecord fullRule() {
    RuleRecord r;
    r.field1 = kFieldWindow;
    r.op1 = kOpContains;
    r.value1 = QStringLiteral("Mozilla");
    r.combine = kCombineAnd;
    r.field2 = kFieldUrl;
    r.op2 = kOpNotContains;
    r.value2 = QStringLiteral("example.org");
    r.targetCategory = kWork;
    r.prompt = true;
    r.pasteWindow = QStringLiteral("Notes - Editor");
    r.searchList = QStringLiteral("foo\rbar");
    r.replaceList = QStringLiteral("x");
    return r;
}

// Pads text with spaces up to width, the way each text field is stored. width must be at least the
// text length.
QByteArray padded(const QByteArray& text, qsizetype width) {
    return text + QByteArray(width - text.size(), ' ');
}

TEST(RuleRecordLayout, EveryFieldAtItsOffset) {
    const QByteArray bytes = serializeRuleRecord(fullRule());
    ASSERT_EQ(bytes.size(), 1616);
    struct Case {
        qsizetype offset;
        QByteArray expected;
    };
    // Full layout: field1 at 0, op1 at 1, value1 at 2 for 255 bytes, combine at 257, field2 at
    // 258, op2 at 259, value2 at 260 for 255 bytes, target at 515 for 50, prompt at 565, paste
    // window at 566 for 50, then the search and replace lists of 500 bytes each at 616 and 1116,
    // ending at 1616.
    const Case cases[] = {
        {0, "1"},
        {1, "0"},
        {2, padded("Mozilla", 255)},
        {257, "1"},
        {258, "2"},
        {259, "1"},
        {260, padded("example.org", 255)},
        {515, padded("000002000001Work", 50)},
        {565, "1"},
        {566, padded("Notes - Editor", 50)},
        {616, padded("foo\rbar", 500)},
        {1116, padded("x", 500)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes.mid(c.offset, c.expected.size()), c.expected) << "offset " << c.offset;
}

TEST(RuleRecordLayout, OlderLayoutsHoldShorterListsOrNone) {
    // Old shares the first 616 bytes but gives each list only 50 bytes, so 616 + 50 + 50 = 716.
    // Short stops at 566, right after the prompt byte, and equals the start of Old.
    const QByteArray old = serializeRuleRecord(fullRule(), RuleLayout::Old);
    ASSERT_EQ(old.size(), 716);
    EXPECT_EQ(old.left(616), serializeRuleRecord(fullRule()).left(616));
    EXPECT_EQ(old.mid(616, 50), padded("foo\rbar", 50));
    EXPECT_EQ(old.mid(666, 50), padded("x", 50));
    const QByteArray shortest = serializeRuleRecord(fullRule(), RuleLayout::Short);
    ASSERT_EQ(shortest.size(), 566);
    EXPECT_EQ(shortest, old.left(566));
}

TEST(RuleRecordLayout, SingleConditionRuleStoresUnsetSecondCondition) {
    const QByteArray bytes =
        serializeRuleRecord(singleRule(kFieldText, kOpContains, QStringLiteral("x"), {}));
    // A single-condition rule still fills the combine, second field and second operation bytes,
    // and leaves the second value as spaces.
    EXPECT_EQ(bytes.mid(257, 3), "0--");
    EXPECT_EQ(bytes.mid(260, 255), QByteArray(255, ' '));
    EXPECT_EQ(bytes.mid(515, 50), QByteArray(50, ' ')) << "ignore rules have no target";
}

TEST(RuleRecordLayout, RoundTripInEachLayout) {
    const RuleRecord full = fullRule();
    EXPECT_EQ(parseRuleRecord(serializeRuleRecord(full)), full);

    EXPECT_EQ(parseRuleRecord(serializeRuleRecord(full, RuleLayout::Old)), full);

    RuleRecord listsWithCr = full; // the reader trims each field
    listsWithCr.searchList = QStringLiteral(" a\rb\r");
    listsWithCr.replaceList = QStringLiteral("x \r");
    // The leading blank and the trailing CRs are trimmed, so " a\rb\r" comes back as "a\rb" while
    // the inner CR stays.
    const RuleRecord back = parseRuleRecord(serializeRuleRecord(listsWithCr));
    EXPECT_EQ(back.searchList, QStringLiteral("a\rb"));
    EXPECT_EQ(back.replaceList, QStringLiteral("x"));

    // Short holds no paste window and no lists, so those read back empty while every earlier field
    // survives.
    RuleRecord shortest = full;
    shortest.pasteWindow.clear();
    shortest.searchList.clear();
    shortest.replaceList.clear();
    EXPECT_EQ(parseRuleRecord(serializeRuleRecord(full, RuleLayout::Short)), shortest);
}

TEST(RuleRecordLayout, TextIsCutAtACharacterBoundary) {
    RuleRecord r;
    r.value1 = QString(254, QChar('a')) + QStringLiteral("é"); // 256 bytes in UTF-8
    r.searchList = QString(600, QChar('s'));
    const QByteArray bytes = serializeRuleRecord(r);
    ASSERT_EQ(bytes.size(), 1616);
    // The é needs two bytes but only one is left in the 255-byte field. It is dropped whole, and
    // the last byte is a pad space rather than half a character.
    EXPECT_EQ(bytes.mid(2, 255), QByteArray(254, 'a') + ' ');
    const RuleRecord back = parseRuleRecord(bytes);
    EXPECT_EQ(back.value1, QString(254, QChar('a')));
    EXPECT_EQ(back.searchList, QString(500, QChar('s'))) << "a longer list is cut at 500";
}

TEST(RuleRecordLayout, WindowsBytesAndCutRecordsAreRead) {
    QByteArray bytes = serializeRuleRecord(fullRule());
    // Replacing "Mozi" with "caf" plus a lone 0xE9 byte makes value1 invalid UTF-8. It is read as
    // Windows-1252, giving "café" followed by the untouched "lla".
    bytes.replace(2, 4, "caf\xE9");
    EXPECT_EQ(parseRuleRecord(bytes).value1, QStringLiteral("caf\u00e9lla"));

    // Cut inside the paste window: the fields before it are read, the rest count as empty.
    const RuleRecord cut = parseRuleRecord(serializeRuleRecord(fullRule()).left(600));
    EXPECT_EQ(cut.targetCategory, kWork);
    EXPECT_TRUE(cut.prompt);
    // The paste window text lies within the first 600 bytes yet reads as empty. A field that is
    // cut short is dropped whole rather than read in part.
    EXPECT_TRUE(cut.pasteWindow.isEmpty());
    EXPECT_TRUE(cut.searchList.isEmpty());
    // Empty input and a single space parse to the same record.
    EXPECT_EQ(parseRuleRecord(QByteArray()), parseRuleRecord(QByteArray(" ")));
}

// ---- UpgradeRuleRecords -------------------------------------------------------------------

class UpgradeRules : public RulesFolder {};

// Two Old records and one Short record are stored; the returned count is the number of records
// widened.
TEST_F(UpgradeRules, OlderStoreIsWidenedWholeAndKeepsItsLists) {
    RuleRecord a = fullRule();
    RuleRecord b = singleRule(kFieldText, kOpContains, QStringLiteral("x"), kMail);
    b.searchList = QStringLiteral("a\rb\r");
    b.replaceList = QStringLiteral("z\r");
    addRule(QStringLiteral("alpha"), a, RuleLayout::Old);
    addRule(QStringLiteral("beta"), b, RuleLayout::Old);
    addRule(QStringLiteral("gamma"), a, RuleLayout::Short);
    const QByteArray oldAlpha = storedRule(QStringLiteral("alpha"));

    EXPECT_EQ(UpgradeRuleRecords(rules), 3);

    const QByteArray alpha = storedRule(QStringLiteral("alpha"));
    ASSERT_EQ(alpha.size(), 1616);
    EXPECT_EQ(alpha.left(616), oldAlpha.left(616));
    // Each 50-byte Old list moves to its 500-byte slot and gains 450 pad spaces, so its text is
    // unchanged.
    EXPECT_EQ(alpha.mid(616, 500), oldAlpha.mid(616, 50) + QByteArray(450, ' '));
    EXPECT_EQ(alpha.mid(1116, 500), oldAlpha.mid(666, 50) + QByteArray(450, ' '));
    const RuleRecord beta = parseRuleRecord(storedRule(QStringLiteral("beta")));
    EXPECT_EQ(beta.searchList, QStringLiteral("a\rb"));
    EXPECT_EQ(beta.replaceList, QStringLiteral("z"));

    const QByteArray gamma = storedRule(QStringLiteral("gamma"));
    ASSERT_EQ(gamma.size(), 1616);
    EXPECT_EQ(gamma.left(566), serializeRuleRecord(a, RuleLayout::Short));
    // A Short record is padded by 1616 - 566 = 1050 spaces, leaving the paste window and both
    // lists empty.
    EXPECT_EQ(gamma.mid(566), QByteArray(1050, ' '));

    EXPECT_EQ(UpgradeRuleRecords(rules), 0) << "a second run changes nothing";
}

TEST_F(UpgradeRules, CurrentRecordsStayAsTheyAreAndNarrowOnesAmongThemAreWidened) {
    addRule(QStringLiteral("a-old"), fullRule(), RuleLayout::Old);
    addRule(QStringLiteral("z-new"), fullRule());
    // A full record cut at 1000 bytes, inside the search list, is stored directly, bypassing the
    // addRule helper.
    QByteArray cut = serializeRuleRecord(fullRule()).left(1000);
    rules.AddItem(bytesOf(cut), "m-cut");
    const QByteArray current = storedRule(QStringLiteral("z-new"));

    // Only the Old record and the cut record count. A record that is already 1616 bytes long stays
    // byte for byte.
    EXPECT_EQ(UpgradeRuleRecords(rules), 2);
    EXPECT_EQ(storedRule(QStringLiteral("z-new")), current);
    EXPECT_EQ(storedRule(QStringLiteral("a-old")).size(), 1616);
    // Widening only appends spaces: 1000 + 616 = 1616.
    EXPECT_EQ(storedRule(QStringLiteral("m-cut")), cut + QByteArray(616, ' '));
}

TEST_F(UpgradeRules, DataFolderStoreIsWrittenAndAMissingOneIsNotCreated) {
    addRule(QStringLiteral("alpha"), fullRule(), RuleLayout::Old);
    rules.SetFileName(std::string()); // write and close

    // Given a folder, the function opens rules.qdb there itself. The fixture's handle is therefore
    // closed first and reopened afterwards to see the result.
    EXPECT_EQ(UpgradeRuleRecords(dir.path()), 1);
    rules.SetFileName(local("rules.qdb"));
    EXPECT_EQ(storedRule(QStringLiteral("alpha")).size(), 1616);

    QTemporaryDir empty;
    // A folder without a store yields 0, and no empty store is created.
    EXPECT_EQ(UpgradeRuleRecords(empty.path()), 0);
    EXPECT_FALSE(QFileInfo::exists(empty.path() + "/rules.qdb"));
}

// ---- RetargetRules ------------------------------------------------------------------------

class Retarget : public RulesFolder {};

TEST_F(Retarget, RenamedCategoryMovesItsRulesAndKeepsEverythingElse) {
    // The new key keeps the same leading digits as kWork and differs only in the name.
    const QString renamed = QStringLiteral("000002000001Projects");
    RuleRecord r = fullRule();
    addRule(QStringLiteral("one"), r);
    r.pasteWindow = QStringLiteral("Other");
    addRule(QStringLiteral("two"), r, RuleLayout::Old);
    addRule(QStringLiteral("three"), r, RuleLayout::Short);
    r.targetCategory = kMail;
    addRule(QStringLiteral("mail"), r);
    r.targetCategory.clear();
    addRule(QStringLiteral("drop"), r);
    // Snapshots the three Work rules in the Full, Old and Short layouts, plus a Mail rule and an
    // ignore rule with an empty target.
    const QByteArray before[] = {storedRule("one"), storedRule("two"), storedRule("three")};
    const QByteArray mail = storedRule("mail"), drop = storedRule("drop");

    EXPECT_EQ(RetargetRules(rules, kWork, renamed), 3);

    const QByteArray after[] = {storedRule("one"), storedRule("two"), storedRule("three")};
    for (int i = 0; i < 3; ++i) {
        QByteArray expected = before[i];
        // Only the 50-byte target field at 515 changes. The Old and Short records keep their
        // length and are not widened.
        expected.replace(515, 50, padded(renamed.toUtf8(), 50));
        EXPECT_EQ(after[i], expected) << i;
    }
    EXPECT_EQ(storedRule("mail"), mail);
    EXPECT_EQ(storedRule("drop"), drop);
}

TEST_F(Retarget, DeletedCategoryPointsToTheDefaultAndIgnoreRulesNeverFollow) {
    addRule(QStringLiteral("work"), fullRule());
    RuleRecord drop = fullRule();
    drop.targetCategory.clear();
    addRule(QStringLiteral("drop"), drop);
    const QByteArray dropBytes = storedRule("drop");

    // A removed category's rules are pointed at the default key. The ignore rule, whose target is
    // empty, does not match.
    EXPECT_EQ(RetargetRules(rules, kWork, kDefCat), 1);
    EXPECT_EQ(parseRuleRecord(storedRule("work")).targetCategory, kDefCat);
    // An empty old key matches nothing, so ignore rules are never given a target.
    EXPECT_EQ(RetargetRules(rules, QString(), kMail), 0);
    EXPECT_EQ(storedRule("drop"), dropBytes);
}

TEST_F(Retarget, EmptyStoreAndOverlongKey) {
    EXPECT_EQ(RetargetRules(rules, kWork, kMail), 0);
    addRule(QStringLiteral("work"), fullRule());
    const QString longKey = QStringLiteral("000002000001") + QString(60, QChar('n'));
    // A 72-character key is cut to the field's 50 bytes, and the record keeps its 1616-byte
    // length.
    EXPECT_EQ(RetargetRules(rules, kWork, longKey), 1);
    const QByteArray bytes = storedRule("work");
    EXPECT_EQ(bytes.size(), 1616);
    EXPECT_EQ(parseRuleRecord(bytes).targetCategory, longKey.left(50));
}

} // namespace
} // namespace scrapwell::test
