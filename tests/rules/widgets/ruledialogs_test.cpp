// The rule dialogs and the category properties dialog as the user drives them, on real stores.

#include "accessiblenames.h"
#include "model/categories.h"
#include "model/categorytree.h"
#include "rules/widgets/catprops.h"
#include "rules/widgets/numberbox.h"
#include "rules/widgets/ruledialogs.h"
#include "rulestestutil.h"
#include "scriptedmessages.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

namespace scrapwell {
namespace {

using test::kWork;

// Runs `step` on the modal dialog of type T once it shows; fails the test when none does.
template <typename T> void whenShown(std::function<void(T&)> step, bool* ran) {
    // A zero-delay timer fires only once an event loop runs, which the dialog's modal loop
    // provides. The call must therefore come before the click that opens the dialog, and the step
    // then finds that dialog as the active modal widget.
    QTimer::singleShot(0, [step, ran] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " shown";
            // Closing whatever modal window is open lets its loop return, so the test fails
            // instead of hanging.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        *ran = true;
        step(*dialog);
    });
}

// setCurrentIndex alone does not emit activated, which is meant for user choices, so the signal is
// emitted here as a user's pick would emit it.
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class RuleDialogsTest : public test::RulesFolder {
protected:
    void SetUp() override {
        RulesFolder::SetUp();
        CategoryTree tree;
        // A root with three children: the default Scrapwell category, Work and Mail, matching the
        // category keys the fixture adds.
        tree.items.push_back({"Scrapwell", "000000", "000000", kIconRoot, {}});
        tree.items[0].children.push_back({"Scrapwell", "000001", "000000", 2, {}});
        tree.items[0].children.push_back({"Work", "000002", "000001", 0, {}});
        tree.items[0].children.push_back({"Mail", "000003", "000001", 0, {}});
        ASSERT_TRUE(writeCategoryTreeFile(treeFile(), tree).ok());
        // The highest sequence handed out so far; the next new category takes the one after it, as
        // the new-category test expects.
        settings.writeString("MaxSeq", "000003");
    }
    QString treeFile() const { return dir.path() + "/cats.dat"; }
    RuleDialogServices services() {
        // Dialog messages go to the scripted messages for the tests to read. The two callbacks let
        // a test answer the name prompt and count tree reloads.
        RuleDialogServices s{rules, categories, settings, messages, dir.path(), treeFile()};
        s.askCategoryName = [this] { return newCategoryName; };
        s.categoriesChanged = [this] { ++treeReloads; };
        return s;
    }
    static QTreeWidgetItem* item(QTreeWidget* tree, const QString& text) {
        const QList<QTreeWidgetItem*> found =
            tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // Takes the last match because "Scrapwell" names both the root and its first child; every
        // other name matches once.
        return found.isEmpty() ? nullptr : found.last();
    }

    ScriptedUserMessages messages;
    QString newCategoryName;
    int treeReloads = 0;
};

TEST_F(RuleDialogsTest, NewRuleFromTheListIsSavedAndAppendedAndTheOrderWrittenOnOK) {
    addRule("First", test::singleRule(kFieldUrl, kOpContains, "x", kWork));
    setOrder({"First"});
    TfrmRules dialog(services());
    EXPECT_EQ(dialog.windowTitle(), "Rules / Filters");
    // The list is filled from the order file.
    ASSERT_EQ(dialog.lstRules->count(), 1);

    bool ran = false;
    whenShown<TfrmNewRule>(
        [&](TfrmNewRule& e) {
            EXPECT_EQ(e.windowTitle(), "Edit Rule");
            // A new rule starts with the transfer box ticked and the second condition disabled
            // until And or Or is chosen.
            EXPECT_TRUE(e.chkTransfer->isChecked());
            EXPECT_FALSE(e.cboField2->isEnabled());
            QTest::keyClicks(e.txtName, "Receipts");
            // Index 1 of the field box is saved as the window field, as the checks below show.
            choose(e.cboField, 1);
            choose(e.cboOp, 0);
            QTest::keyClicks(e.txtValue, "Shop");
            e.chkAnd->click();
            EXPECT_TRUE(e.cboField2->isEnabled());
            choose(e.cboField2, 6); // "Is Image": no operation or value
            EXPECT_FALSE(e.cboOp2->isEnabled());
            EXPECT_FALSE(e.txtValue2->isEnabled());
            e.etCategories->setCurrentItem(item(e.etCategories, "Mail"));
            e.chkPrompt->click();
            // Saving closes the editor, which ends the modal loop started by btnNew.
            e.btnSave->click();
        },
        &ran);
    dialog.btnNew->click();
    ASSERT_TRUE(ran);
    // No message means the save was accepted.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('|').toStdString();
    ASSERT_EQ(dialog.lstRules->count(), 2);
    EXPECT_EQ(dialog.lstRules->item(1)->text(), "Receipts");
    // The order file changes only when the dialog closes.
    EXPECT_EQ(readRuleOrder(dir.path()), QStringList{"First"});

    const RuleRecord saved = parseRuleRecord(storedRule("Receipts"));
    EXPECT_EQ(saved.field1, kFieldWindow);
    EXPECT_EQ(saved.op1, kOpContains);
    EXPECT_EQ(saved.value1, "Shop");
    EXPECT_EQ(saved.combine, kCombineAnd);
    EXPECT_EQ(saved.field2, kFieldIsImage);
    EXPECT_EQ(saved.op2, kRuleUnset);
    EXPECT_EQ(saved.targetCategory, test::kMail);
    EXPECT_TRUE(saved.prompt);
    // New rules are stored in the full 1616-byte layout.
    EXPECT_EQ(storedRule("Receipts").size(), 1616);

    dialog.btnOK->click();
    // OK writes the list as shown, with the new rule last.
    EXPECT_EQ(readRuleOrder(dir.path()), (QStringList{"First", "Receipts"}));
}

TEST_F(RuleDialogsTest, EditingLoadsTheRuleAndARefusedSaveKeepsTheDialogOpen) {
    RuleRecord image;
    image.field1 = kFieldIsImage;
    image.combine = kCombineOr;
    image.field2 = kFieldWindow;
    image.op2 = kOpContains;
    image.value2 = "Paint";
    image.targetCategory = kWork;
    addRule("Pictures", image);
    addRule("Other", test::singleRule(kFieldUrl, kOpContains, "x", kWork));
    // The order puts Pictures in row 1, so row 1 is the rule being edited.
    setOrder({"Other", "Pictures"});
    const QByteArray before = storedRule("Pictures");

    TfrmRules dialog(services());
    dialog.lstRules->setCurrentRow(1);
    bool ran = false;
    whenShown<TfrmNewRule>(
        [&](TfrmNewRule& e) {
            EXPECT_EQ(e.cboField->currentText(), "Is Image");
            // Is Image takes no operation, so the first operation box is disabled.
            EXPECT_FALSE(e.cboOp->isEnabled());
            EXPECT_TRUE(e.chkOr->isChecked());
            EXPECT_EQ(e.cboField2->currentText(), "Window");
            EXPECT_EQ(e.cboOp2->currentText(), "contains");
            EXPECT_TRUE(e.cboOp2->isEnabled());
            EXPECT_EQ(e.txtValue2->text(), "Paint");
            ASSERT_NE(e.etCategories->currentItem(), nullptr);
            EXPECT_EQ(e.etCategories->currentItem()->text(0), "Work");
            // The name of another rule: refused, the dialog stays.
            e.txtName->clear();
            QTest::keyClicks(e.txtName, "Other");
            e.btnSave->click();
            // The refused save keeps the editor open; Cancel then closes it without writing.
            EXPECT_TRUE(e.isVisible());
            e.btnCancel->click();
        },
        &ran);
    dialog.btnEdit->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(messages.messages(),
              QStringList{"There is already a rule with this name, please enter a new name."});
    EXPECT_EQ(dialog.lstRules->item(1)->text(), "Pictures");
    EXPECT_EQ(dialog.lstRules->currentRow(), 1);
    // Neither the record nor the rule count changed, and the list still shows the old name.
    EXPECT_EQ(storedRule("Pictures"), before);
    EXPECT_EQ(rules.ItemCount(), 2);

    // Deleting removes the record at once, the line from the order when the dialog closes.
    dialog.btnDelete->click();
    EXPECT_EQ(storedRule("Pictures"), "<missing>");
    EXPECT_EQ(readRuleOrder(dir.path()), (QStringList{"Other", "Pictures"}));
    // Closing with reject also writes the order, now without the deleted rule.
    dialog.reject();
    EXPECT_EQ(readRuleOrder(dir.path()), QStringList{"Other"});
}

TEST_F(RuleDialogsTest, ExpandRoundTripWritesBothPairsIntoTheBoxes) {
    TfrmNewRule editor(services(), QString());
    // The pair typed into the editor's own boxes contains no CR.
    QTest::keyClicks(editor.txtRepSrc, "a+");
    QTest::keyClicks(editor.txtRepNew, "b");
    bool ran = false;
    whenShown<TfrmSrchRepAdv>(
        [&](TfrmSrchRepAdv& list) {
            EXPECT_EQ(list.windowTitle(), "Advanced String Replacement");
            // The pair typed without a CR is one row.
            ASSERT_EQ(list.lstSrchRep->topLevelItemCount(), 1);
            EXPECT_EQ(list.lstSrchRep->topLevelItem(0)->text(0), "a+");
            QTest::keyClicks(list.txtSearch, "c");
            QTest::keyClicks(list.txtReplace, "d");
            list.btnAdd->click();
            ASSERT_EQ(list.lstSrchRep->topLevelItemCount(), 2);
            list.btnSave->click();
        },
        &ran);
    // SpeedButton1 opens the advanced list, seeded from the two boxes.
    editor.SpeedButton1->click();
    ASSERT_TRUE(ran);
    // The rows go back into the boxes with each string ending in a CR.
    EXPECT_EQ(editor.editor().form.txtRepSrc, "a+\rc\r");
    EXPECT_EQ(editor.editor().form.txtRepNew, "b\rd\r");
    EXPECT_EQ(editor.txtRepSrc->text(), "a+\rc\r");

    // A search string PCRE2 refuses keeps the rule from being saved.
    QTest::keyClicks(editor.txtName, "Rewrite");
    choose(editor.cboField, 4);
    editor.etCategories->setCurrentItem(item(editor.etCategories, "Work"));
    editor.txtRepSrc->setText("x\r[a\r");
    // setText does not emit textEdited, so the signal is emitted here as typing would emit it.
    emit editor.txtRepSrc->textEdited(editor.txtRepSrc->text());
    // The second search string "[a" has an unclosed bracket, so PCRE2 refuses it and the message
    // quotes it.
    editor.btnSaveClick();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].startsWith("The search string \"[a\""));
    // Nothing is stored when a pattern is refused.
    EXPECT_EQ(rules.ItemCount(), 0);
}

TEST_F(RuleDialogsTest, NewCategoryGoesIntoTheEditorsTreeAndTheTreeFile) {
    TfrmNewRule editor(services(), QString());
    editor.etCategories->setCurrentItem(item(editor.etCategories, "Work"));
    // The name that the askCategoryName callback will return.
    newCategoryName = "Receipts";
    editor.btnNewCat->click();
    ASSERT_NE(editor.etCategories->currentItem(), nullptr);
    EXPECT_EQ(editor.etCategories->currentItem()->text(0), "Receipts");
    EXPECT_EQ(editor.etCategories->currentItem()->parent()->text(0), "Work");
    // The new key is the sequence after MaxSeq 000003, then Work's 000002 as the parent, then the
    // name.
    EXPECT_EQ(editor.editor().form.selectedCategory, "000004000002Receipts");
    EXPECT_EQ(treeReloads, 1);
    EXPECT_TRUE(readCategoryTreeFile(treeFile()).tree.find("000004000002Receipts"));
    // A new category gets the purge code N00000 in the categories store.
    EXPECT_EQ(PurgeCodeOf(categories, "000004000002Receipts"), "N00000");

    // "Ignore clip altogether." hides the tree and the boxes of the other actions.
    editor.chkIgnore->click();
    EXPECT_FALSE(editor.etCategories->isVisibleTo(&editor));
    EXPECT_FALSE(editor.btnNewCat->isVisibleTo(&editor));
    EXPECT_FALSE(editor.txtRepSrc->isVisibleTo(&editor));
    EXPECT_FALSE(editor.txtPasteWindow->isVisibleTo(&editor));
    // Ignoring the clip also unticks the transfer box.
    EXPECT_FALSE(editor.chkTransfer->isChecked());
}

// Text put into a box the way assistive technology puts it: no typing, no textEdited.
void setBySpeech(QWidget* box, const QString& text) {
    // Sets the text through the accessibility interface, as a screen reader would. The ASSERT ends
    // only this helper.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr);
    accessible->setText(QAccessible::Value, text);
}

TEST_F(RuleDialogsTest, TextSetByAssistiveTechnologyOutlivesTheNextChange) {
    TfrmNewRule editor(services(), QString());
    // Every box is filled without textEdited, with field and operation choices made in between.
    setBySpeech(editor.txtName, "Spoken");
    choose(editor.cboField, 1);
    setBySpeech(editor.txtValue, "Shop");
    choose(editor.cboOp, 0);
    setBySpeech(editor.txtRepSrc, "a");
    setBySpeech(editor.txtRepNew, "b");
    setBySpeech(editor.txtPasteWindow, "Ledger");
    // Each click shows the form again, from what the editor holds.
    editor.chkAnd->click();
    editor.chkAnd->click();
    // The two clicks leave the And box as it was but redraw the form twice, and the spoken value
    // must still be there.
    EXPECT_EQ(editor.txtValue->text(), "Shop");
    editor.etCategories->setCurrentItem(item(editor.etCategories, "Work"));
    // The save must pick up every spoken value, which shows the values reached the editor's own
    // state and not only the boxes.
    editor.btnSaveClick();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join('|').toStdString();
    const RuleRecord saved = parseRuleRecord(storedRule("Spoken"));
    EXPECT_EQ(saved.value1, "Shop");
    EXPECT_EQ(saved.searchList, "a");
    EXPECT_EQ(saved.replaceList, "b");
    EXPECT_EQ(saved.pasteWindow, "Ledger");

    // Even from empty strings the list holds one row, so the added pair becomes the second row.
    TfrmSrchRepAdv list("", "");
    setBySpeech(list.txtSearch, "c+");
    setBySpeech(list.txtReplace, "d");
    list.btnAdd->click();
    ASSERT_EQ(list.lstSrchRep->topLevelItemCount(), 2);
    EXPECT_EQ(list.lstSrchRep->topLevelItem(1)->text(0), "c+");
    EXPECT_EQ(list.lstSrchRep->topLevelItem(1)->text(1), "d");

    TfrmCatProps props("N00000");
    props.chkDays->click();
    setBySpeech(props.txtDays, "45");
    // Ticking days and then speaking 45 gives D followed by the number padded to five digits.
    EXPECT_EQ(props.form().purgeCode(), "D00045");
}

TEST_F(RuleDialogsTest, EveryControlHasANameAScreenReaderCanSay) {
    TfrmRules rules(services());
    TfrmNewRule editor(services(), QString());
    TfrmSrchRepAdv list("a\r", "b\r");
    TfrmCatProps props("D00010");
    for (QDialog* dialog : std::initializer_list<QDialog*>{&rules, &editor, &list, &props}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // Lists every control in the dialog that assistive technology would find without a name.
        const QStringList unnamed = test::unnamedControls(*dialog);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    }
    // Spot check of one name exactly as it is spoken.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor.cboOp)->text(QAccessible::Name),
              "Operation");
}

TEST(CatPropsDialog, PresetClicksNumberBoxAndTheCodeOfOK) {
    TfrmCatProps dialog("D00012");
    EXPECT_EQ(dialog.windowTitle(), "Category Properties");
    // D00012 ticks the days box and puts 12 in it.
    EXPECT_TRUE(dialog.chkDays->isChecked());
    EXPECT_EQ(dialog.txtDays->text(), "12");
    EXPECT_TRUE(dialog.txtDays->isEnabled());
    EXPECT_FALSE(dialog.txtLatest->isEnabled());

    dialog.chkLatest->click();
    // The boxes act as a group: ticking Latest unticks Days, clears its number and fills Latest
    // with 100.
    EXPECT_FALSE(dialog.chkDays->isChecked());
    EXPECT_EQ(dialog.txtDays->text(), "");
    EXPECT_EQ(dialog.txtLatest->text(), "100");
    dialog.txtLatest->selectAll();
    QTest::keyClicks(dialog.txtLatest, "a7-x5");
    // The number box drops every character that is not a digit.
    EXPECT_EQ(dialog.txtLatest->text(), "75");
    // The code is the letter of the ticked box followed by the number padded to five digits, so 75
    // gives L00075.
    EXPECT_EQ(dialog.form().purgeCode(), "L00075");

    dialog.chkNever->click();
    EXPECT_FALSE(dialog.txtLatest->isEnabled());
    // Never takes no number, so all five digits are zero.
    EXPECT_EQ(dialog.form().purgeCode(), "N00000");

    // Cancel after ticking another box keeps the old rule; OK gives the new one.
    for (bool ok : {false, true}) {
        bool ran = false;
        whenShown<TfrmCatProps>(
            [ok](TfrmCatProps& d) {
                d.chkDays->click();
                (ok ? d.btnOK : d.btnCancel)->click();
            },
            &ran);
        // ask runs the dialog modally and returns the new code on OK and no value on Cancel.
        // Ticking days from an L00020 start gives D00030.
        const std::optional<QString> code = TfrmCatProps::ask("L00020", nullptr);
        ASSERT_TRUE(ran);
        EXPECT_EQ(code, ok ? std::optional<QString>("D00030") : std::nullopt);
    }
}

} // namespace
} // namespace scrapwell
