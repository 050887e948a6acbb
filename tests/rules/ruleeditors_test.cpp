// The decisions of the rule editors on real stores: the rules list, the rule editor and the
// list editor of search/replace pairs.

#include "model/categories.h"
#include "model/categorytree.h"
#include "rules/newrule.h"
#include "rules/ruleslist.h"
#include "rulestestutil.h"

#include <QFile>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::kWork;
using test::RulesFolder;

QByteArray padded(const QByteArray& text, qsizetype width) {
    return text + QByteArray(width - text.size(), ' ');
}

class RuleEditorTest : public RulesFolder {
protected:
    NewRuleSave save(NewRuleEditor& editor) { return editor.btnSaveClick(); }
    // A rule on the window title that files clips in Work.
    NewRuleEditor windowRule(const QString& name, const QString& openFor = {}) {
        NewRuleEditor editor(rules, openFor);
        editor.FormShow();
        editor.form.txtName = name;
        editor.cboFieldChange(1);
        editor.form.cboOp = 0;
        editor.form.txtValue = "Editor";
        editor.form.selectedCategory = kWork;
        return editor;
    }
};

TEST_F(RuleEditorTest, NewRuleWritesTheFullRecordByteForByte) {
    NewRuleEditor editor(rules, {});
    EXPECT_FALSE(editor.FormShow());
    // A new rule: nothing chosen, transfer checked, the other actions not.
    EXPECT_EQ(editor.form.cboField, -1);
    EXPECT_TRUE(editor.form.chkTransfer);
    EXPECT_FALSE(editor.form.chkIgnore || editor.form.chkPrompt || editor.form.chkAnd);
    EXPECT_FALSE(editor.form.secondRowEnabled());

    editor.form.txtName = "Invoices";
    editor.cboFieldChange(0);
    editor.form.cboOp = 2;
    editor.form.txtValue = "Grüße"; // UTF-8 bytes in the record
    editor.chkOrClick(true);
    editor.cboField2Change(3);
    editor.form.cboOp2 = 1;
    editor.form.txtValue2 = "draft";
    editor.form.selectedCategory = kWork;
    editor.chkPromptClick(true);
    editor.form.txtPasteWindow = "Ledger";
    editor.form.txtRepSrc = "a+"; // one pair typed directly: stored as typed
    editor.form.txtRepNew = "b";
    const NewRuleSave saved = save(editor);
    ASSERT_TRUE(saved.saved) << saved.message.toStdString();
    EXPECT_EQ(saved.name, "Invoices");

    QByteArray expected = "02" +
                          padded("Gr\xc3\xbc\xc3\x9f"
                                 "e",
                                 255) +
                          "2" + "31" + padded("draft", 255) + padded(kWork.toUtf8(), 50) + "1" +
                          padded("Ledger", 50) + padded("a+", 500) + padded("b", 500);
    ASSERT_EQ(expected.size(), 1616);
    EXPECT_EQ(storedRule("Invoices"), expected);
}

TEST_F(RuleEditorTest, SaveRefusesAnIncompleteRuleWithItsMessageAndFocus) {
    struct Case {
        const char* what;
        std::function<void(NewRuleEditor&)> change;
        QString message;
        NewRuleFocus focus;
    };
    const std::vector<Case> cases{
        {"no name", [](NewRuleEditor& e) { e.form.txtName = "   "; }, kRuleNameMessage,
         NewRuleFocus::Name},
        {"no field", [](NewRuleEditor& e) { e.form.cboField = -1; }, kSelectFieldMessage,
         NewRuleFocus::Field},
        {"text field without operation", [](NewRuleEditor& e) { e.form.cboOp = -1; },
         kSelectOpMessage, NewRuleFocus::Op},
        {"And without a second field", [](NewRuleEditor& e) { e.chkAndClick(true); },
         kSelectField2Message, NewRuleFocus::Field2},
        {"Or with a second text field without operation",
         [](NewRuleEditor& e) {
             e.chkOrClick(true);
             e.cboField2Change(2);
         },
         kSelectOp2Message, NewRuleFocus::Op2},
        {"transfer without a category", [](NewRuleEditor& e) { e.form.selectedCategory.clear(); },
         kSelectFolderMessage, NewRuleFocus::Tree},
        {"a search string that does not compile",
         [](NewRuleEditor& e) {
             e.form.txtRepSrc = "ok\r(ab\r";
             e.form.txtRepNew = "x\ry\r";
         },
         "The search string \"(ab\" is not a valid regular expression:\nmissing closing "
         "parenthesis (at character 4).",
         NewRuleFocus::RepSrc},
        {"the name of another rule", [](NewRuleEditor& e) { e.form.txtName = "OTHER rule"; },
         kRuleNameTakenMessage, NewRuleFocus::Name},
        // 80 strings of 7 bytes: the last CR may go, 559 bytes may not.
        {"a search list longer than its field",
         [](NewRuleEditor& e) {
             for (int i = 0; i < 80; ++i) {
                 e.form.txtRepSrc += QStringLiteral("word%1\r").arg(i, 2, 10, QLatin1Char('0'));
                 e.form.txtRepNew += QStringLiteral("w\r");
             }
         },
         kListTooLongMessage.arg("search", "559", "500", "59"), NewRuleFocus::RepSrc},
        {"a replacement list longer than its field, in bytes",
         [](NewRuleEditor& e) {
             e.form.txtRepSrc = "a\rb\r";
             e.form.txtRepNew = "x\r" + QString(259, QChar(0xe9)) + "\r";
         },
         kListTooLongMessage.arg("replacement", "520", "500", "20"), NewRuleFocus::RepNew},
    };
    addRule("Other rule", test::singleRule(kFieldUrl, kOpContains, "x", kWork));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewRuleEditor editor = windowRule("Fresh");
        c.change(editor);
        const NewRuleSave result = save(editor);
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(rules.ItemCount(), 1);
    }
    // A type field needs no operation; a single condition leaves the second one unset.
    NewRuleEditor editor = windowRule("Pictures");
    editor.cboFieldChange(6);
    EXPECT_FALSE(editor.form.opEnabled);
    EXPECT_EQ(editor.form.cboOp, -1);
    EXPECT_EQ(editor.form.txtValue, "");
    editor.chkAndClick(true);
    editor.cboField2Change(1);
    editor.chkAndClick(false);
    ASSERT_TRUE(save(editor).saved);
    const QByteArray stored = storedRule("Pictures");
    EXPECT_EQ(stored.left(2), "6-");
    EXPECT_EQ(stored.mid(257, 3), "0--");
    EXPECT_EQ(stored.mid(260, 255), QByteArray(255, ' '));
}

TEST_F(RuleEditorTest, ListsThatFillTheirFieldsAreStoredWhole) {
    // 500 bytes each and the last CR past the field: readers trim it and add it back.
    QString search, replace;
    for (int i = 0; i < 99; ++i) {
        search += QStringLiteral("p%1\r").arg(i, 3, 10, QLatin1Char('0'));
        replace += QStringLiteral("r\r");
    }
    search += QStringLiteral("q1234\r");
    const QString last = QString(150, QChar(0xe9)) + QStringLiteral("xy");
    replace += last + QStringLiteral("\r");
    ASSERT_EQ(search.toUtf8().size(), 501);
    ASSERT_EQ(replace.toUtf8().size(), 501);
    NewRuleEditor editor = windowRule("Full lists");
    editor.form.txtRepSrc = search;
    editor.form.txtRepNew = replace;
    const NewRuleSave saved = save(editor);
    ASSERT_TRUE(saved.saved) << saved.message.toStdString();
    const RuleRecord stored = parseRuleRecord(storedRule("Full lists"));
    EXPECT_EQ(stored.searchList + "\r", search);
    EXPECT_EQ(stored.replaceList + "\r", replace);
    EXPECT_EQ(ReplaceByList("p007 q1234", stored.searchList + "\r", stored.replaceList + "\r"),
              "r " + last);
}

TEST_F(RuleEditorTest, SavingUnderItsOwnANewOrAClashingName) {
    addRule("Mail", test::singleRule(kFieldUrl, kOpContains, "mail", kWork));
    RuleRecord kept = test::singleRule(kFieldName, kOpEquals, "x", kWork);
    kept.pasteWindow = "Ledger";
    addRule("Other", kept);
    const QByteArray other = storedRule("Other");

    // Own name, other case: the record is replaced.
    NewRuleEditor own(rules, "Mail");
    ASSERT_FALSE(own.FormShow());
    own.form.txtName = "mail";
    own.form.txtValue = "post";
    ASSERT_TRUE(own.btnSaveClick().saved);
    EXPECT_EQ(rules.ItemCount(), 2);
    EXPECT_EQ(parseRuleRecord(storedRule("mail")).value1, "post");

    // A clash changes nothing; the edited rule stays as it was.
    NewRuleEditor clash(rules, "mail");
    ASSERT_FALSE(clash.FormShow());
    const QByteArray before = storedRule("mail");
    clash.form.txtName = "Other";
    clash.form.txtValue = "changed";
    EXPECT_EQ(clash.btnSaveClick().message, kRuleNameTakenMessage);
    EXPECT_EQ(storedRule("mail"), before);
    EXPECT_EQ(storedRule("Other"), other);

    // A new free name: the old record goes.
    NewRuleEditor renamed(rules, "mail");
    ASSERT_FALSE(renamed.FormShow());
    renamed.form.txtName = "  Letters  ";
    const NewRuleSave saved = renamed.btnSaveClick();
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(saved.name, "Letters");
    EXPECT_EQ(storedRule("mail"), "<missing>");
    EXPECT_EQ(storedRule("Letters"), before);
}

TEST_F(RuleEditorTest, LoadingShowsTheStoredRule) {
    RuleRecord image;
    image.field1 = kFieldIsImage;
    image.op1 = kRuleUnset;
    image.combine = kCombineAnd;
    image.field2 = kFieldWindow;
    image.op2 = kOpContains;
    image.value2 = "  Paint ";
    image.targetCategory = kWork;
    image.pasteWindow = "Album";
    image.searchList = "x\r";
    image.replaceList = "";
    addRule("Pictures", image);
    NewRuleEditor editor(rules, "Pictures");
    ASSERT_FALSE(editor.FormShow());
    const NewRuleForm& f = editor.form;
    EXPECT_EQ(f.txtName, "Pictures");
    EXPECT_EQ(f.cboField, 6);
    EXPECT_EQ(f.cboOp, -1);
    EXPECT_FALSE(f.opEnabled);
    EXPECT_TRUE(f.chkAnd);
    EXPECT_FALSE(f.chkOr);
    EXPECT_TRUE(f.secondRowEnabled());
    EXPECT_EQ(f.cboField2, 1);
    EXPECT_EQ(f.cboOp2, 0);
    EXPECT_TRUE(f.op2Enabled);
    EXPECT_EQ(f.txtValue2, "Paint");
    EXPECT_TRUE(f.chkTransfer && f.treeVisible && !f.chkIgnore);
    EXPECT_EQ(f.selectedCategory, kWork);
    EXPECT_TRUE(f.chkPasteWindow);
    EXPECT_EQ(f.txtPasteWindow, "Album");
    EXPECT_EQ(f.txtRepSrc, "x\r");
    EXPECT_EQ(f.txtRepNew, "\r");
    EXPECT_FALSE(f.chkRep); // the replacement box holds the CR alone

    // An ignoring rule hides the tree and the paste window.
    RuleRecord ignore = test::singleRule(kFieldText, kOpContains, "secret", QString());
    ignore.combine = kCombineOr;
    ignore.field2 = kFieldIsRtf;
    addRule("Drop", ignore);
    NewRuleEditor dropping(rules, "Drop");
    ASSERT_FALSE(dropping.FormShow());
    EXPECT_TRUE(dropping.form.chkIgnore);
    EXPECT_FALSE(dropping.form.chkTransfer || dropping.form.treeVisible ||
                 dropping.form.pasteWindowVisible || dropping.form.chkPasteWindow);
    EXPECT_EQ(dropping.form.cboField2, 5);
    EXPECT_FALSE(dropping.form.op2Enabled);
    EXPECT_EQ(dropping.form.cboOp2, -1);
    // Saved again unchanged, it is the same record.
    const QByteArray before = storedRule("Drop");
    ASSERT_TRUE(dropping.btnSaveClick().saved);
    EXPECT_EQ(storedRule("Drop"), before);

    NewRuleEditor missing(rules, "Gone");
    EXPECT_EQ(missing.FormShow(), kRuleMissingMessage);
}

TEST_F(RuleEditorTest, ActionBoxesDriveEachOther) {
    NewRuleEditor editor = windowRule("Actions");
    editor.chkPromptClick(true);
    editor.form.chkRep = true;
    editor.form.chkPasteWindow = true;

    editor.chkIgnoreClick(true);
    NewRuleForm f = editor.form;
    EXPECT_FALSE(f.chkTransfer || f.treeVisible || f.chkPrompt || f.chkPasteWindow || f.chkRep);
    EXPECT_FALSE(f.pasteWindowVisible || f.repVisible);

    editor.chkIgnoreClick(false);
    f = editor.form;
    EXPECT_TRUE(f.chkTransfer && f.treeVisible && f.pasteWindowVisible && f.repVisible);

    editor.chkTransferClick(false);
    EXPECT_TRUE(editor.form.chkIgnore);
    EXPECT_FALSE(editor.form.treeVisible);
    // Prompting needs a category: the transfer comes back with its tree.
    editor.chkPromptClick(true);
    f = editor.form;
    EXPECT_TRUE(f.chkPrompt && f.chkTransfer && f.treeVisible && !f.chkIgnore);

    // An ignoring rule is saved with an empty target, whatever the hidden boxes hold.
    editor.form.txtPasteWindow = "Ledger";
    editor.chkIgnoreClick(true);
    ASSERT_TRUE(editor.btnSaveClick().saved);
    const RuleRecord r = parseRuleRecord(storedRule("Actions"));
    EXPECT_EQ(r.targetCategory, "");
    EXPECT_EQ(r.pasteWindow, "");
    EXPECT_FALSE(r.prompt);
}

TEST_F(RulesFolder, RulesListDeletesAtOnceAndWritesTheOrderOnClose) {
    for (const char* name : {"One", "Two", "Three"})
        addRule(name, test::singleRule(kFieldText, kOpContains, name, test::kWork));
    setOrder({"One", "Two", "Three"});
    RulesList list(rules, dir.path());
    list.FormShow();
    EXPECT_EQ(list.names, (QStringList{"One", "Two", "Three"}));
    EXPECT_FALSE(list.editName());

    list.selected = 1;
    list.Button3Click();
    EXPECT_EQ(storedRule("Two"), "<missing>");
    EXPECT_EQ(readRuleOrder(dir.path()), (QStringList{"One", "Two", "Three"}));

    list.selected = 1;
    list.btnUpClick();
    EXPECT_EQ(list.names, (QStringList{"Three", "One"}));
    EXPECT_EQ(list.selected, 0);
    list.btnUpClick(); // the first line stays
    EXPECT_EQ(list.selected, 0);
    list.btnDownClick();
    list.btnDownClick(); // the last line stays
    EXPECT_EQ(list.names, (QStringList{"One", "Three"}));
    EXPECT_EQ(list.selected, 1);

    EXPECT_EQ(list.editName(), "Three");
    list.ruleEdited(std::nullopt); // cancelled
    EXPECT_EQ(list.names[1], "Three");
    list.ruleEdited(QString("Four"));
    EXPECT_EQ(list.names, (QStringList{"One", "Four"}));
    list.ruleAdded("Five");
    EXPECT_EQ(list.selected, 2);

    ASSERT_TRUE(list.FormClose());
    EXPECT_EQ(readRuleOrder(dir.path()), (QStringList{"One", "Four", "Five"}));
    QFile file(ruleOrderPath(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "One\r\nFour\r\nFive\r\n");
}

TEST(SrchRepList, FillsEditsAndSavesThePairs) {
    struct Fill {
        QString src, rep;
        std::vector<std::pair<QString, QString>> rows;
    };
    const std::vector<Fill> fills{
        {"abc", "xyz", {{"abc", "xyz"}}},
        {"a\rb\r", "x\r", {{"a", "x"}, {"b", ""}}},
        {"a\rtail", "x\ry\rz\r", {{"a", "x"}}},
    };
    for (const Fill& f : fills)
        EXPECT_EQ(SrchRepList(f.src, f.rep).rows, f.rows) << f.src.toStdString();

    SrchRepList list("abc", "xyz");
    list.txtSearch = "d+";
    list.txtReplace = "D";
    list.btnAddClick();
    EXPECT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.txtSearch, "d+"); // the boxes are not emptied

    list.btnEditClick(0);
    EXPECT_EQ(list.txtSearch, "abc");
    EXPECT_EQ(list.addCaption(), "Update");
    EXPECT_FALSE(list.deleteEnabled());
    list.txtReplace = "ABC";
    list.btnAddClick();
    EXPECT_EQ(list.addCaption(), "Add");
    EXPECT_TRUE(list.deleteEnabled());
    EXPECT_EQ(list.btnSaveClick(), (std::pair<QString, QString>{"abc\rd+\r", "ABC\rD\r"}));

    list.btnDelClick(0);
    EXPECT_EQ(list.btnSaveClick(), (std::pair<QString, QString>{"d+\r", "D\r"}));
}

TEST_F(RulesFolder, NewCategoryOfTheEditorGoesUnderTheSelectedItemAndIntoTheTreeFile) {
    const QString treeFile = dir.path() + "/cats.dat";
    CategoryTree tree;
    tree.items.push_back({"Scrapwell", "000000", "000000", kIconRoot, {}});
    tree.items[0].children.push_back({"Work", "000002", "000001", kIconCategory, {}});
    ASSERT_TRUE(writeCategoryTreeFile(treeFile, tree).ok());
    settings.writeString("MaxSeq", "000003");

    RuleCategoryTree editorTree(treeFile);
    const std::optional<QString> key =
        editorTree.newCategory(categories, settings, nullptr, kWork, "Receipts");
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "000004000002Receipts");
    EXPECT_EQ(PurgeCodeOf(categories, *key), "N00000");
    const TreeFileResult read = readCategoryTreeFile(treeFile);
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read.tree.find(*key));
    EXPECT_EQ(read.tree.items[0].children[0].children.size(), 1u);

    // Without a selection: under the first item.
    const std::optional<QString> top =
        editorTree.newCategory(categories, settings, nullptr, {}, "Top");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->mid(6, 6), "000000");
    EXPECT_FALSE(editorTree.newCategory(categories, settings, nullptr, {}, "  "));
}

} // namespace
} // namespace scrapwell
