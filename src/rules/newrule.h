#pragma once
// The rule editor "Edit Rule" without its widgets: what each control holds, which controls are
// enabled and visible, what "Save" checks and the record it writes, and the editor's own
// category tree with "&New Category".

#include "model/categorytree.h"
#include "rules/rules.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qdb {
class TQDB;
}

namespace scrapwell {

class SettingsBackend;
class CategoryRecordListener;

inline const QString kNewRuleCaption = QStringLiteral("Edit Rule");
inline const QString kRuleNameLabel = QStringLiteral("Rule Name : ");
inline const QStringList kRuleFieldItems{QStringLiteral("Text"),     QStringLiteral("Window"),
                                         QStringLiteral("URL"),      QStringLiteral("Name"),
                                         QStringLiteral("Is Text"),  QStringLiteral("Is RTF"),
                                         QStringLiteral("Is Image"), QStringLiteral("Is DropFile")};
inline const QStringList kRuleOpItems{
    QStringLiteral("contains"), QStringLiteral("does not contain"), QStringLiteral("is equal to"),
    QStringLiteral("does not equal")};
inline const QString kAndCaption = QStringLiteral("And");
inline const QString kOrCaption = QStringLiteral("Or");
inline const QString kIgnoreCaption = QStringLiteral("Ignore clip altogether.");
inline const QString kTransferCaption = QStringLiteral("Transfer to category ...");
inline const QString kNewCategoryCaption = QStringLiteral("&New Category");
inline const QString kPromptCaption = QStringLiteral("Prompt for comments.");
inline const QString kReplaceCaption = QStringLiteral("Replace all occurences of");
inline const QString kReplaceWithCaption = QStringLiteral("with");
inline const QString kExpandCaption = QStringLiteral(">>");
inline const QString kExpandHint = QStringLiteral("Expand...");
inline const QString kPasteWindowCaption = QStringLiteral("Paste into this window:");

inline const QString kRuleMissingMessage = QStringLiteral("Error locating Rule Data for Editing");
inline const QString kRuleNameMessage =
    QStringLiteral("Please enter a name to identify this rule.");
inline const QString kSelectFieldMessage = QStringLiteral("Please select a field.");
inline const QString kSelectOpMessage = QStringLiteral("Please select an operation.");
inline const QString kSelectField2Message = QStringLiteral("Please select a second field.");
inline const QString kSelectOp2Message = QStringLiteral("Please select a second operation.");
inline const QString kSelectFolderMessage =
    QStringLiteral("Please select a folder for the transfer.");
inline const QString kRuleNameTakenMessage =
    QStringLiteral("There is already a rule with this name, please enter a new name.");
// %1 the search string, %2 the engine's error, %3 the character position (from 1).
inline const QString kBadSearchMessage = QStringLiteral(
    "The search string \"%1\" is not a valid regular expression:\n%2 (at character %3).");

// A list that does not fit its field. %1 "search" or "replacement", %2 the bytes the list takes,
// %3 the field's width, %4 the bytes to remove.
inline const QString kListTooLongMessage = QStringLiteral(
    "The %1 strings take %2 bytes, but a rule holds at most %3 bytes of them (each line break "
    "counts as one byte, a letter outside plain ASCII as two to four). Please remove %4 bytes.");

// The first four fields test text, the others the clip type.
inline bool isTextField(int position) {
    return position <= 3;
}

// The controls of the editor as the user sees them.
struct NewRuleForm {
    QString txtName;
    int cboField = -1;
    int cboOp = -1;
    QString txtValue;
    bool opEnabled = true; // cboOp and txtValue
    bool chkAnd = false;
    bool chkOr = false;
    int cboField2 = -1;
    int cboOp2 = -1;
    QString txtValue2;
    bool op2Enabled = true; // cboOp2 and txtValue2, inside the second row
    bool chkIgnore = false;
    bool chkTransfer = true;
    bool treeVisible = true;  // etCategories and btnNewCat
    QString selectedCategory; // key of the selected tree item; empty: none
    bool chkPrompt = false;
    bool chkRep = false;
    QString txtRepSrc;
    QString txtRepNew;
    bool repVisible = true; // txtRepSrc and txtRepNew
    bool chkPasteWindow = false;
    QString txtPasteWindow;
    bool pasteWindowVisible = true;

    // The second condition's controls are usable exactly with And or Or.
    bool secondRowEnabled() const { return chkAnd || chkOr; }
};

// Where "Save" puts the focus after a refusal.
enum class NewRuleFocus { None, Name, Field, Op, Field2, Op2, Tree, RepSrc, RepNew };

struct NewRuleSave {
    bool saved = false;
    QString message; // shown in an information box when not saved
    NewRuleFocus focus = NewRuleFocus::None;
    QString name; // the name saved under
};

class NewRuleEditor {
public:
    // ruleName: the rule to edit; empty for a new rule. categories and settings serve
    // "&New Category"; treeFile is "cats.dat".
    NewRuleEditor(qdb::TQDB& rules, const QString& ruleName);

    // FormShow: the form for a new rule or the stored one. The message to show when the rule
    // has no record (the form then stays as for a new rule).
    std::optional<QString> FormShow();

    void cboFieldChange(int position);
    void cboField2Change(int position);
    void chkAndClick(bool checked);
    void chkOrClick(bool checked);
    void chkIgnoreClick(bool checked);
    void chkTransferClick(bool checked);
    void chkPromptClick(bool checked);

    // The record the form gives (Save's step 7).
    RuleRecord record() const;
    // Checks the form and, when it passes, writes the record: the edited rule's record is
    // removed and the new one added under the name.
    NewRuleSave btnSaveClick();

    const QString& ruleName() const { return ruleName_; }
    NewRuleForm form;

private:
    void setIgnore(bool checked);
    void setTransfer(bool checked);

    qdb::TQDB& rules_;
    QString ruleName_;
};

// The editor's category tree: loaded from "cats.dat", and "&New Category" under the selected
// item (the first item when none is selected).
class RuleCategoryTree {
public:
    // An empty tree when the file does not exist or does not read.
    explicit RuleCategoryTree(const QString& treeFile);

    // Creates the category (new own id, "N00000") under the parent item's own id, adds it to
    // the tree as the parent's last child and writes the tree file. The new item's key, or
    // nothing when no record was stored (empty name, missing store file).
    std::optional<QString> newCategory(qdb::TQDB& categories, SettingsBackend& settings,
                                       CategoryRecordListener* listener, const QString& selectedKey,
                                       const QString& name);

    const CategoryTree& tree() const { return tree_; }
    const QString& treeFile() const { return treeFile_; }

private:
    QString treeFile_;
    CategoryTree tree_;
};

} // namespace scrapwell
