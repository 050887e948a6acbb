// The category commands against real stores in a private data directory, the category name
// dialog's limit, and the placement of the chooser and the dialog.

#include "data/datastores.h"
#include "model/categories.h"
#include "model/detailrecord.h"
#include "rules/rules.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/categorycommands.h"
#include "ui/categoryname.h"
#include "ui/moveclip.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// Exercises the category commands against real DataStores opened in a TestProfile data directory,
// along with the command enabling, drop acceptance, dialog and chooser placement helpers and the
// category name dialog. SetUp adds the Trash record and the categories Work and Inbox through
// AddCategoryRecord, and makes Inbox's key the default. CategoryCommands is built over the same
// stores, settings, scripted messages, listener and defaultKey, and the tests expect a change made
// on either side to be seen by the other. Results are read back from the stores: a category record
// key is a six-character purge code followed by the category key, whose first six characters are
// its own id, the next six its parent id, and the rest its name. RecordingListener counts its
// exists and missing callbacks so a test can assert that neither fired.
struct RecordingListener : CategoryRecordListener {
    void categoryAlreadyExists() override { ++exists; }
    void categoryStoreMissing() override { ++missing; }
    int exists = 0;
    int missing = 0;
};

// Store keys are UTF-8 byte strings, and every helper converts QString keys through here so
// lookups use the same bytes the writes did.
std::string bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

// Callers pass only well-formed keys, because the parsed optional is dereferenced directly. The
// node has no children, so tests that need a subtree attach the children themselves.
CategoryNode node(const QString& key) {
    const std::optional<CategoryKey> parsed = CategoryKey::parse(key);
    return {parsed->name, parsed->ownId, parsed->parentId};
}

class CategoryCommandsTest : public ::testing::Test {
protected:
    // The directory must exist before the stores open. The Trash record takes its fixed own id
    // under the root, and then Work and Inbox are added with generated ids.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(profile.dataDir()));
        ASSERT_TRUE(stores.open(profile.dataDir()).ok);
        AddCategoryRecord(stores.Categories, settings, kTrashOwnId, kRootOwnId, kTrashCategoryName,
                          kNoPurgeCode, false, &listener);
        work = addCategory(kRootOwnId, QStringLiteral("Work"));
        defaultKey = addCategory(kRootOwnId, QStringLiteral("Inbox"));
    }

    // Passes "0" as the own id and returns the key from the result. Tests use the first six
    // characters of that key as a parent id, so it carries the id that was actually assigned.
    QString addCategory(const QString& parentOwnId, const QString& name,
                        const QString& purgeCode = kNoPurgeCode) {
        return AddCategoryRecord(stores.Categories, settings, QStringLiteral("0"), parentOwnId,
                                 name, purgeCode, false, &listener)
            .categoryKey;
    }
    // Writes a Details record filed under the category, plus a placeholder item with the same key
    // in ClipData, NoteData and HotKeys. The delete tests then check that a clip leaves, or stays
    // in, all four stores together.
    void addClip(const QString& key, const QString& category) {
        DetailRecord record;
        record.category = category;
        record.name = QStringLiteral("clip ") + key;
        record.size = QStringLiteral("4");
        record.type = QStringLiteral("Text");
        record.url = QStringLiteral("https://example.org/") + key;
        stores.Details.AddItem(serializeDetailRecord(record).toStdString(), bytes(key));
        for (qdb::TQDB* store : {&stores.ClipData, &stores.NoteData, &stores.HotKeys})
            store->AddItem("x", bytes(key));
    }
    // Returns the raw Details record, or an empty string when the key is absent, so tests can
    // compare bytes before and after a command.
    std::string detailBytes(const QString& key) {
        std::string content;
        if (stores.Details.LocateKey(bytes(key)))
            stores.Details.ReadItem(content);
        return content;
    }
    // Parses the stored record, so the check sees what was written and not any cached value.
    QString categoryOfClip(const QString& key) {
        const std::string content = detailBytes(key);
        return parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())))
            .category;
    }
    // A one-condition rule keyed by its name; the only field the tests check is its target
    // category.
    void addRule(const QString& name, const QString& target) {
        RuleRecord rule;
        rule.op1 = kOpContains;
        rule.value1 = QStringLiteral("x");
        rule.targetCategory = target;
        stores.Rules.AddItem(serializeRuleRecord(rule).toStdString(), bytes(name));
    }
    // Reads back the target of a rule the test added beforehand.
    QString ruleTarget(const QString& name) {
        std::string content;
        stores.Rules.LocateKey(bytes(name));
        stores.Rules.ReadItem(content);
        return parseRuleRecord(QByteArrayView(content.data(), qsizetype(content.size())))
            .targetCategory;
    }
    // An empty store answers false before any lookup is attempted.
    static bool has(qdb::TQDB& store, const QString& key) {
        return store.ItemCount() > 0 && store.LocateKey(bytes(key));
    }
    // Each entry is the purge code followed by the category key.
    QStringList records() { return categoryRecordKeys(stores.Categories); }

    test::TestProfile profile;
    DataStores stores;
    MemorySettingsBackend settings;
    ScriptedUserMessages messages;
    RecordingListener listener;
    // Rename, move and setDefault update this value, and a test may reassign it to make another
    // category the default.
    QString defaultKey;
    QString work;
    // Declared last because members are constructed in declaration order, so every object passed
    // to commands already exists when commands is built.
    CategoryCommands commands{stores, settings, messages, &listener, defaultKey};
};

// ---- Command enabling and drop acceptance ----

TEST(CategoryCommandStatesTest, FollowsTheSelectedItem) {
    // Keys in own id, parent id, name form. def is also passed as the default key, so only the
    // default-category case reports checked.
    const QString other = QStringLiteral("000001000000Work");
    const QString def = QStringLiteral("000002000000Inbox");
    struct Case {
        const char* what;
        std::optional<QString> selected;
        int items;
        CategoryCommandStates expected; // set default, checked, rename, delete
    };
    // Root, Trash and no selection disable everything. Any other category can be renamed and made
    // the default, delete needs at least three items, and checked is set only for the default
    // category.
    const Case cases[] = {
        {"no selection", std::nullopt, 5, {false, false, false, false}},
        {"Trash", kTrashCategoryKey, 5, {false, false, false, false}},
        {"root", kRootCategoryKey, 5, {false, false, false, false}},
        {"category, two items", other, 2, {true, false, true, false}},
        {"category, three items", other, 3, {true, false, true, true}},
        {"default category", def, 4, {true, true, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryCommandStates(c.selected, c.items, def), c.expected) << c.what;
}

TEST(CategoryDropTest, RefusesItselfItsParentItsDescendantsAndTheTrash) {
    // The root's own id and parent id are both kRootOwnId.
    const CategoryNode root{QStringLiteral("Scrapwell"), kRootOwnId, kRootOwnId};
    const CategoryNode trash{kTrashCategoryName, kTrashOwnId, kRootOwnId};
    const CategoryNode a{QStringLiteral("A"), QStringLiteral("000001"), kRootOwnId};
    const CategoryNode b{QStringLiteral("B"), QStringLiteral("000002"), kRootOwnId};
    const CategoryNode aChild{QStringLiteral("C"), QStringLiteral("000003"),
                              QStringLiteral("000001")};
    const CategoryNode aGrandChild{QStringLiteral("D"), QStringLiteral("000004"),
                                   QStringLiteral("000003")};
    struct Case {
        const char* what;
        CategoryNode dragged, target;
        bool below;
        bool accepted;
    };
    // below marks a target inside the dragged subtree. A category dropped onto its direct parent,
    // for example a top-level category onto the root, is refused, and so is dragging the root or
    // the Trash.
    const Case cases[] = {
        {"onto a sibling", a, b, false, true},
        {"child onto the root", aChild, root, false, true},
        {"child onto its parent's sibling", aChild, b, false, true},
        {"onto itself", a, a, false, false},
        {"onto the Trash", a, trash, false, false},
        {"onto its child", a, aChild, true, false},
        {"onto a grandchild", a, aGrandChild, true, false},
        {"onto its parent", aChild, a, false, false},
        {"top level onto the root", a, root, false, false},
        {"the root", root, b, false, false},
        {"the Trash", trash, b, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptsCategoryDrop(c.dragged, c.target, c.below), c.accepted) << c.what;
}

// ---- New ----

TEST_F(CategoryCommandsTest, NewCategoriesGetOwnIdsSoSiblingsMayShareAName) {
    // The two Notes categories get different keys because each receives its own id. The child is
    // keyed under the first one's own id, and its padded name is trimmed.
    const std::optional<QString> first = commands.newCategory(kRootOwnId, QStringLiteral("Notes"));
    const std::optional<QString> second = commands.newCategory(kRootOwnId, QStringLiteral("Notes"));
    const std::optional<QString> child =
        commands.newCategory(first->left(6), QStringLiteral(" Sub "));
    ASSERT_TRUE(first && second && child);
    EXPECT_NE(*first, *second);
    // Characters 6 to 11 of a key are the parent id.
    EXPECT_EQ(first->mid(6, 6), kRootOwnId);
    EXPECT_EQ(child->mid(6), first->left(6) + QStringLiteral("Sub"));
    // A new record carries kNoPurgeCode as its six-character prefix.
    EXPECT_TRUE(records().contains(kNoPurgeCode + *second));
    EXPECT_EQ(listener.exists, 0);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// An empty name and an all-space name both return nullopt and add no record.
TEST_F(CategoryCommandsTest, BlankNamesCreateNothing) {
    const QStringList before = records();
    for (const QString& name : {QString(), QStringLiteral("   ")})
        EXPECT_FALSE(commands.newCategory(kRootOwnId, name));
    EXPECT_EQ(records(), before);
}

// ---- Rename ----

TEST_F(CategoryCommandsTest, RenameKeepsIdsAndPurgeCodeAndTakesClipsRulesAndDefaultAlong) {
    // Old carries purge code D00030 and becomes the default, so the rename must carry the code,
    // the clip, the rule and the default setting along together.
    const QString purged = addCategory(kRootOwnId, QStringLiteral("Old"), QStringLiteral("D00030"));
    defaultKey = purged;
    addClip(QStringLiteral("20260101120000000001"), purged);
    addClip(QStringLiteral("20260101120000000002"), work);
    addRule(QStringLiteral("r1"), purged);
    addRule(QStringLiteral("r2"), work);
    // Snapshot used to show that only the clip's category field changes.
    const std::string otherBytes = detailBytes(QStringLiteral("20260101120000000001"));

    const CategoryCommands::Renamed renamed =
        commands.renameCategory(purged, QStringLiteral("New name"));

    // The first twelve characters, the own id and the parent id, stay the same; only the name part
    // is replaced.
    const QString expected = purged.left(12) + QStringLiteral("New name");
    ASSERT_TRUE(renamed.renamed);
    EXPECT_EQ(renamed.categoryKey, expected);
    EXPECT_TRUE(records().contains(QStringLiteral("D00030") + expected));
    EXPECT_FALSE(records().contains(QStringLiteral("D00030") + purged));
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000001")), expected);
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000002")), work);
    // Only the category field changed.
    const std::string after = detailBytes(QStringLiteral("20260101120000000001"));
    // The old key has 15 characters and the new one 20, yet the record size is the same, so the
    // category sits in a fixed-width field. Every byte from offset 50 on must match.
    ASSERT_EQ(after.size(), otherBytes.size());
    EXPECT_EQ(after.substr(50), otherBytes.substr(50));
    EXPECT_EQ(ruleTarget(QStringLiteral("r1")), expected);
    EXPECT_EQ(ruleTarget(QStringLiteral("r2")), work);
    EXPECT_EQ(defaultKey, expected);
    // The persisted default under DefCat follows the rename as well.
    EXPECT_EQ(settings.readString(QStringLiteral("DefCat")), expected);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A name that differs only in case is a real rename and is not refused as an existing category.
TEST_F(CategoryCommandsTest, RenameToACaseVariantRenames) {
    const CategoryCommands::Renamed renamed = commands.renameCategory(work, QStringLiteral("WORK"));
    EXPECT_TRUE(renamed.renamed);
    EXPECT_EQ(renamed.categoryKey, work.left(12) + QStringLiteral("WORK"));
    EXPECT_TRUE(records().contains(kNoPurgeCode + renamed.categoryKey));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(CategoryCommandsTest, RenameRefusalsLeaveEverythingAsItWas) {
    // A stray record already holds the new key; and a category whose record is gone.
    AddCategoryRecord(stores.Categories, settings, work.left(6), kRootOwnId,
                      QStringLiteral("Taken"), kNoPurgeCode, false, &listener);
    // No record exists for this key.
    const QString gone = QStringLiteral("000077000000Gone");
    addClip(QStringLiteral("20260101120000000001"), work);
    const QStringList before = records();
    struct Case {
        QString key, name, message;
    };
    // Only the taken name and the missing record produce an error message. An unchanged, blank,
    // root or Trash rename returns quietly, and every refusal returns the original key.
    const Case cases[] = {
        {work, QStringLiteral("Taken"), kCategoryExistsMessage},
        {gone, QStringLiteral("Back"), kOriginalEntryMissingMessage},
        {work, QStringLiteral("Work"), QString()},
        {work, QStringLiteral("  "), QString()},
        {kRootCategoryKey, QStringLiteral("Top"), QString()},
        {kTrashCategoryKey, QStringLiteral("Bin"), QString()},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty message log, so the comparison sees only that case's
        // output.
        messages.clear();
        const CategoryCommands::Renamed renamed = commands.renameCategory(c.key, c.name);
        EXPECT_FALSE(renamed.renamed) << c.name.toStdString();
        EXPECT_EQ(renamed.categoryKey, c.key);
        EXPECT_EQ(messages.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.name.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
        }
    }
    EXPECT_EQ(records(), before);
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000001")), work);
}

// ---- Delete ----

TEST_F(CategoryCommandsTest, DeleteRefusesTheDefaultAndIgnoresRootTrashAndMissingRecords) {
    const QStringList before = records();
    // The default category cannot be deleted: one information message is shown and nothing is
    // removed.
    EXPECT_EQ(commands.deleteCategory(node(defaultKey)).outcome,
              CategoryCommands::DeleteOutcome::IsDefault);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("This category is currently the default category.\nPlease make "
                             "another category the default before deleting this one."));
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Information);
    messages.clear();
    // The root, the Trash and a key with no record are ignored without any message.
    for (const QString& key :
         {kRootCategoryKey, kTrashCategoryKey, QStringLiteral("000077000000Gone")})
        EXPECT_EQ(commands.deleteCategory(node(key)).outcome,
                  CategoryCommands::DeleteOutcome::Ignored);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(records(), before);
}

TEST_F(CategoryCommandsTest, DeletingAnEmptyCategoryAsksNothing) {
    // Work has no clips, so it is deleted without a question, and the rule aimed at it is
    // retargeted to the default key.
    addRule(QStringLiteral("r"), work);
    EXPECT_EQ(commands.deleteCategory(node(work)).outcome,
              CategoryCommands::DeleteOutcome::Deleted);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(records().contains(kNoPurgeCode + work));
    EXPECT_EQ(ruleTarget(QStringLiteral("r")), defaultKey);
}

TEST_F(CategoryCommandsTest, DeletingACategoryWithClipsAsksAndNoKeepsEverything) {
    addClip(QStringLiteral("20260101120000000001"), work);
    // Scripts the answer the next yes/no question receives.
    messages.answerYesNo(false);
    EXPECT_EQ(commands.deleteCategory(node(work)).outcome,
              CategoryCommands::DeleteOutcome::Cancelled);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().kind, ScriptedUserMessages::Kind::YesNo);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("Warning - All items within this category will be deleted.\nAre "
                             "you sure you want to continue?"));
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Warning);
    EXPECT_TRUE(records().contains(kNoPurgeCode + work));
    // Answering no leaves both the category record and its clip in place.
    EXPECT_TRUE(has(stores.Details, QStringLiteral("20260101120000000001")));
}

TEST_F(CategoryCommandsTest, DeleteYesRemovesItsClipsForGoodAndMovesItsChildrenUp) {
    // node() builds a childless node, so the child is attached by hand.
    CategoryNode category = node(work);
    const QString child =
        addCategory(work.left(6), QStringLiteral("Child"), QStringLiteral("L00005"));
    category.children.push_back(node(child));
    const QString mine = QStringLiteral("20260101120000000001");
    const QString childs = QStringLiteral("20260101120000000002");
    const QString others = QStringLiteral("20260101120000000003");
    addClip(mine, work);
    addClip(childs, child);
    addClip(others, defaultKey);
    addRule(QStringLiteral("r"), child);
    messages.answerYesNo(true);

    const CategoryCommands::Deleted deleted = commands.deleteCategory(category);

    ASSERT_EQ(deleted.outcome, CategoryCommands::DeleteOutcome::Deleted);
    // Only the deleted category's own clip leaves every store; the child's clip and the default
    // category's clip stay.
    for (qdb::TQDB* store :
         {&stores.Details, &stores.ClipData, &stores.NoteData, &stores.HotKeys}) {
        EXPECT_FALSE(has(*store, mine));
        EXPECT_TRUE(has(*store, childs));
        EXPECT_TRUE(has(*store, others));
    }
    EXPECT_FALSE(records().contains(kNoPurgeCode + work));
    // The child now hangs under the root with its clips, rules and purge code.
    ASSERT_EQ(deleted.movedChildren.size(), 1u);
    const CategoryNode& moved = deleted.movedChildren.front();
    EXPECT_EQ(moved.text, QStringLiteral("Child"));
    EXPECT_EQ(moved.parentId, kRootOwnId);
    // The child's record is rewritten under its new key with the L00005 prefix, and the record
    // under the old key is gone.
    EXPECT_TRUE(records().contains(QStringLiteral("L00005") + moved.key()));
    EXPECT_FALSE(records().contains(QStringLiteral("L00005") + child));
    EXPECT_EQ(categoryOfClip(childs), moved.key());
    EXPECT_EQ(ruleTarget(QStringLiteral("r")), moved.key());
}

// ---- Set as default ----

TEST_F(CategoryCommandsTest, SetDefaultRefusesRootAndTrash) {
    // The root and the Trash are refused with the same message, and DefCat is never written.
    for (const QString& key : {kRootCategoryKey, kTrashCategoryKey}) {
        messages.clear();
        EXPECT_FALSE(commands.setDefault(key));
        EXPECT_EQ(messages.messages(), QStringList{QStringLiteral(
                                           "Root or trash category cannot be default category.")});
    }
    EXPECT_FALSE(settings.contains(QStringLiteral("DefCat")));
    // An ordinary category is accepted and updates both the shared defaultKey and the DefCat
    // setting.
    EXPECT_TRUE(commands.setDefault(work));
    EXPECT_EQ(defaultKey, work);
    EXPECT_EQ(settings.readString(QStringLiteral("DefCat")), work);
}

// ---- Move ----

TEST_F(CategoryCommandsTest, MovedCategoryTakesItsSubtreeClipsRulesPurgeCodeAndDefault) {
    // Builds a three-level chain A > B > C in which A carries purge code D00007 and C is made the
    // default.
    const QString a = addCategory(kRootOwnId, QStringLiteral("A"), QStringLiteral("D00007"));
    const QString b = addCategory(a.left(6), QStringLiteral("B"));
    const QString c = addCategory(b.left(6), QStringLiteral("C"));
    CategoryNode category = node(a);
    CategoryNode nodeB = node(b);
    nodeB.children.push_back(node(c));
    category.children.push_back(nodeB);
    defaultKey = c;
    addClip(QStringLiteral("20260101120000000001"), a);
    addClip(QStringLiteral("20260101120000000002"), c);
    addClip(QStringLiteral("20260101120000000003"), work);
    addRule(QStringLiteral("r"), b);

    // Moves A under Work; the returned node describes the rebuilt subtree.
    const std::optional<CategoryNode> moved = commands.moveCategory(category, work.left(6));

    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->parentId, work.left(6));
    // A gets a new own id, and each descendant's parent id follows the new ids down the chain.
    EXPECT_NE(moved->ownId, a.left(6));
    ASSERT_EQ(moved->children.size(), 1u);
    const CategoryNode& movedB = moved->children.front();
    ASSERT_EQ(movedB.children.size(), 1u);
    const CategoryNode& movedC = movedB.children.front();
    EXPECT_EQ(movedB.parentId, moved->ownId);
    EXPECT_EQ(movedC.parentId, movedB.ownId);
    // Icons are recomputed, and C, as the default, gets the default icon.
    EXPECT_EQ(movedC.icon, kIconDefaultCategory);
    EXPECT_EQ(moved->icon, kIconCategory);

    // The new records keep each category's purge code, and no old key remains.
    const QStringList keys = records();
    EXPECT_TRUE(keys.contains(QStringLiteral("D00007") + moved->key()));
    EXPECT_TRUE(keys.contains(kNoPurgeCode + movedB.key()));
    EXPECT_TRUE(keys.contains(kNoPurgeCode + movedC.key()));
    for (const QString& old : {a, b, c})
        EXPECT_FALSE(CategoryExists(stores.Categories, old)) << old.toStdString();
    // Clips, the rule and the default follow the new keys; Work's own clip is untouched.
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000001")), moved->key());
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000002")), movedC.key());
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000003")), work);
    EXPECT_EQ(ruleTarget(QStringLiteral("r")), movedB.key());
    EXPECT_EQ(defaultKey, movedC.key());
    EXPECT_EQ(settings.readString(QStringLiteral("DefCat")), movedC.key());
}

// ---- Move last clip ----

TEST_F(CategoryCommandsTest, MoveLastClipFilesTheNewestClipAndReportsAnEmptyStore) {
    // An empty Details store throws EQDBNoData.
    EXPECT_THROW(MoveLastClip(stores.Details, work), qdb::EQDBNoData);
    addClip(QStringLiteral("20260101120000000001"), defaultKey);
    // This key sorts after the first one, and the test expects this clip, not the first, to be
    // refiled.
    addClip(QStringLiteral("20260102120000000001"), defaultKey);
    const std::string before = detailBytes(QStringLiteral("20260102120000000001"));

    // Returns the category the clip was taken from.
    EXPECT_EQ(MoveLastClip(stores.Details, work), defaultKey);

    EXPECT_EQ(categoryOfClip(QStringLiteral("20260102120000000001")), work);
    EXPECT_EQ(categoryOfClip(QStringLiteral("20260101120000000001")), defaultKey);
    // As with rename, the record keeps its size.
    EXPECT_EQ(detailBytes(QStringLiteral("20260102120000000001")).size(), before.size());
}

// ---- The name dialog ----

TEST(CategoryNameDialogTest, AcceptsThirtyEightCharactersAndRefusesMore) {
    struct Case {
        QString name;
        bool accepted;
    };
    // The limit is counted in key bytes, not characters: 38 single-byte characters pass, 39 fail,
    // and 20 two-byte characters fail at 40 bytes. The dialog itself accepts an empty name.
    const Case cases[] = {
        {QString(38, QLatin1Char('a')), true},
        {QString(39, QLatin1Char('a')), false},
        // Twenty characters of two bytes each would not fit the key's 38 bytes.
        {QString(20, QChar(0xE9)), false},
        {QString(), true},
    };
    // A refused name leaves the dialog open with an empty result and exactly one too-long message.
    // An accepted name closes the dialog and sets CategoryNameResult.
    for (const Case& c : cases) {
        ScriptedUserMessages messages;
        // Opened with no initial name.
        TfrmCategoryName dialog(messages, QString());
        dialog.show();
        dialog.txtName->setText(c.name);
        dialog.btnOK->click();
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.name.size();
        EXPECT_EQ(dialog.CategoryNameResult, c.accepted ? c.name : QString());
        EXPECT_EQ(messages.messages(),
                  c.accepted ? QStringList() : QStringList{kCategoryNameTooLongMessage});
    }
}

TEST(CategoryNameDialogTest, CancelGivesNoName) {
    ScriptedUserMessages messages;
    // Given an initial name, the dialog is titled for editing and its field is prefilled. Cancel
    // closes it without a result.
    TfrmCategoryName dialog(messages, QStringLiteral("Work"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Category Edit"));
    dialog.show();
    EXPECT_EQ(dialog.txtName->text(), QStringLiteral("Work"));
    dialog.btnCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.CategoryNameResult.isEmpty());
}

// ---- Placement ----

TEST(PlacementTest, DialogCentresOnTheOwnerOrOnTheScreen) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    // Inside the owner, the owner's centre (300, 250) minus half the dialog size (100, 50) gives
    // (200, 200).
    EXPECT_EQ(centredDialogPosition(QRect(100, 100, 400, 300), size, screen), QPoint(200, 200));
    // Beyond the right edge, or starting above the screen: centred on the screen.
    EXPECT_EQ(centredDialogPosition(QRect(850, 100, 200, 300), size, screen), QPoint(400, 350));
    // Both fallbacks give the screen centre (500, 400) minus (100, 50), which is (400, 350).
    EXPECT_EQ(centredDialogPosition(QRect(100, -200, 400, 300), size, screen), QPoint(400, 350));
}

TEST(PlacementTest, ChooserSitsAtThePointerClearOfThePanel) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(150, 155);
    // The pointer is near the bottom-right corner, so the chooser opens up and to the left: with
    // no panel, (990 - 150, 790 - 155) = (840, 635).
    const QPoint pointer(990, 790);
    struct Case {
        const char* what;
        QRect available;
        QPoint expected;
    };
    // A bottom or right panel pulls that edge of the chooser in to the available area. A left or
    // top panel puts the chooser at the available area's left or top edge.
    const Case cases[] = {
        {"no panel", screen, QPoint(840, 635)},
        {"bottom", QRect(0, 0, 1000, 770), QPoint(840, 770 - 155)},
        {"right", QRect(0, 0, 960, 800), QPoint(960 - 150, 635)},
        {"left", QRect(40, 0, 960, 800), QPoint(40, 635)},
        {"top", QRect(0, 30, 1000, 770), QPoint(840, 30)},
    };
    // taskbarOf derives the panel from the gap between the screen and the available area.
    for (const Case& c : cases)
        EXPECT_EQ(chooserPosition(pointer, size, taskbarOf(screen, c.available)), c.expected)
            << c.what;
}

} // namespace
} // namespace scrapwell
