/*
 * Edits one stored rule through a form model and writes it back, and maintains the rule editor's
 * category tree. FormShow loads the record named at construction into form, the click and change
 * handlers keep the boxes consistent, record() builds a RuleRecord from the visible sections, and
 * btnSaveClick validates it, serializes it and stores it under the cleaned name in place of the
 * record it was opened on. RuleCategoryTree reads the tree file, and newCategory adds a category
 * record under the selected node and writes the file again.
 */
#include "rules/newrule.h"

#include "model/categories.h"
#include "model/categorykey.h"
#include "model/textfield.h"
#include "store/qdb.h"

#include <QFileInfo>
#include <tuple>

namespace scrapwell {

namespace {

std::string keyBytes(const QString& name) {
    return name.toUtf8().toStdString();
}

// A list position as its code: the first character of its decimal form, "-" for none.
char codeOf(int position) {
    // Position 3 gives '3' and a negative position gives kRuleUnset; only one digit is kept, so 12
    // gives '2'.
    return position < 0 ? kRuleUnset : char('0' + position % 10);
}

// '3' with 5 items gives 3, while '3' with 3 items, or any non-digit, gives -1.
int positionOf(char code, qsizetype items) {
    if (code < '0' || code > '9')
        return -1;
    const int position = code - '0';
    return position < items ? position : -1;
}

// The name as a store key and a line of "ruleseq.dat": no line breaks or NUL characters, no
// surrounding blanks, at most 255 bytes.
QString cleanRuleName(const QString& typed) {
    // Line breaks and NUL become blanks. The name is trimmed, cut by cutUtf8 to qdb::kMaxKeyLength
    // bytes, and trimmed again, since the cut can leave a trailing blank.
    QString name = typed;
    for (QChar& c : name)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    return QString::fromUtf8(cutUtf8(name.trimmed().toUtf8(), qdb::kMaxKeyLength)).trimmed();
}

// The list as the evaluation will read it back: cut to the field, trimmed, one CR added.
QString storedList(const QString& list) {
    // The list is cut to kRuleSearchList.width bytes as storage would cut it, then decoded and
    // trimmed, so the compile check sees the text evaluation will see.
    const QString stored =
        trimStored(decodeStoredText(fixedWidthField(list, kRuleSearchList.width)));
    return stored.isEmpty() ? stored : stored + QLatin1Char('\r');
}

// The bytes of the list's field that a reader keeps: readers trim the padding, so a last line
// end past the width is not needed.
qsizetype storedListBytes(const QString& list) {
    // Trailing bytes up to 0x20 (blanks, CR, LF, other control bytes) are not counted: "a"
    // followed by CR counts 1 byte.
    QByteArray bytes = list.toUtf8();
    while (!bytes.isEmpty() && uchar(bytes.back()) <= 0x20)
        bytes.chop(1);
    return bytes.size();
}

// The engine counts the position in UTF-8 bytes; the message counts characters from 1.
QString badSearchMessage(const RuleExpressionError& error) {
    // The byte offset becomes characters by decoding the pattern's first offset bytes: in "éa" an
    // offset of 2 bytes is 1 character, reported as position 2. A negative offset is clamped to 0
    // and reported as position 1.
    const qsizetype characters =
        QString::fromUtf8(error.pattern().toUtf8().left(qMax<qsizetype>(error.offset(), 0))).size();
    return kBadSearchMessage.arg(error.pattern(), error.message(), QString::number(characters + 1));
}

} // namespace

NewRuleEditor::NewRuleEditor(qdb::TQDB& rules, const QString& ruleName)
    : rules_(rules), ruleName_(ruleName) {}

// Always starts from an empty form. No name means a new rule with nothing to load; a name without
// a record gives kRuleMissingMessage.
std::optional<QString> NewRuleEditor::FormShow() {
    form = NewRuleForm{};
    if (ruleName_.isEmpty())
        return std::nullopt;
    if (rules_.ItemCount() == 0 || !rules_.LocateKey(keyBytes(ruleName_)))
        return kRuleMissingMessage;
    std::string content;
    rules_.ReadItem(content);
    const RuleRecord r = parseRuleRecord(QByteArrayView(content.data(), qsizetype(content.size())));
    const qsizetype fields = kRuleFieldItems.size();
    const qsizetype ops = kRuleOpItems.size();

    form.txtName = ruleName_;
    form.txtValue = r.value1;
    form.txtValue2 = r.value2;
    form.cboField = positionOf(r.field1, fields);
    // Non-text fields take no operator, so the operator box is disabled and left unselected.
    if (isTextField(form.cboField)) {
        form.cboOp = positionOf(r.op1, ops);
    } else {
        form.opEnabled = false;
        form.cboOp = -1;
    }
    // The second field and operator are filled in only for combined rules.
    const bool combined = r.combine != kCombineSingle;
    if (combined) {
        form.cboField2 = positionOf(r.field2, fields);
        form.op2Enabled = isTextField(form.cboField2);
    }
    if (combined && isTextField(form.cboField2))
        form.cboOp2 = positionOf(r.op2, ops);
    form.chkAnd = r.combine == kCombineAnd;
    form.chkOr = r.combine == kCombineOr;
    form.chkPrompt = r.prompt;
    // A rule with a target is a transfer rule; one without a target is an ignore rule.
    if (!r.targetCategory.isEmpty()) {
        form.chkTransfer = true;
        form.chkIgnore = false;
        form.treeVisible = true;
        form.selectedCategory = r.targetCategory;
        form.txtPasteWindow = r.pasteWindow;
        form.chkPasteWindow = !r.pasteWindow.isEmpty();
        // The lists get their closing CR back, and the replace box counts as used only when both
        // lists have text.
        form.txtRepSrc = r.searchList + QLatin1Char('\r');
        form.txtRepNew = r.replaceList + QLatin1Char('\r');
        form.chkRep =
            form.txtRepSrc != QLatin1String("\r") && form.txtRepNew != QLatin1String("\r");
    } else {
        form.chkIgnore = true;
        form.chkTransfer = false;
        form.treeVisible = false;
        form.pasteWindowVisible = false;
        form.chkPasteWindow = false;
    }
    return std::nullopt;
}

// Switching to a non-text field clears the operator and value, so no leftover operator or value is
// stored with it.
void NewRuleEditor::cboFieldChange(int position) {
    form.cboField = position;
    form.opEnabled = isTextField(position);
    if (!form.opEnabled) {
        form.cboOp = -1;
        form.txtValue.clear();
    }
}

void NewRuleEditor::cboField2Change(int position) {
    form.cboField2 = position;
    form.op2Enabled = isTextField(position);
    if (!form.op2Enabled) {
        form.cboOp2 = -1;
        form.txtValue2.clear();
    }
}

void NewRuleEditor::chkAndClick(bool checked) {
    form.chkAnd = checked;
    if (checked)
        form.chkOr = false;
}

void NewRuleEditor::chkOrClick(bool checked) {
    form.chkOr = checked;
    if (checked)
        form.chkAnd = false;
}

// Changing one of the two action boxes changes the other as a click on it would, so the tree
// is visible exactly while "Transfer to category ..." is checked.
void NewRuleEditor::setIgnore(bool checked) {
    // This check ends the mutual calls between chkIgnoreClick and chkTransferClick once both boxes
    // agree.
    if (form.chkIgnore != checked)
        chkIgnoreClick(checked);
}

void NewRuleEditor::setTransfer(bool checked) {
    if (form.chkTransfer != checked)
        chkTransferClick(checked);
}

// Checking Ignore clears the options only a transfer uses and hides their sections; unchecking
// shows them again.
void NewRuleEditor::chkIgnoreClick(bool checked) {
    form.chkIgnore = checked;
    if (checked) {
        setTransfer(false);
        form.treeVisible = false;
        form.chkPrompt = false;
        form.chkPasteWindow = false;
        form.chkRep = false;
        form.pasteWindowVisible = false;
        form.repVisible = false;
    } else {
        setTransfer(true);
        form.treeVisible = true;
        form.pasteWindowVisible = true;
        form.repVisible = true;
    }
}

void NewRuleEditor::chkTransferClick(bool checked) {
    form.chkTransfer = checked;
    setIgnore(!checked);
    form.treeVisible = checked;
}

// Checking the prompt forces the action to Transfer; unchecking leaves the action alone.
void NewRuleEditor::chkPromptClick(bool checked) {
    form.chkPrompt = checked;
    if (checked) {
        setIgnore(false);
        setTransfer(true);
    }
}

// Only the visible sections reach the record: a hidden tree gives an empty target, which
// ApplyRules treats as Ignore, and a hidden paste window or hidden lists stay empty.
RuleRecord NewRuleEditor::record() const {
    RuleRecord r;
    r.field1 = codeOf(form.cboField);
    r.op1 = codeOf(form.cboOp);
    r.value1 = form.txtValue;
    // And wins when both boxes are set, although the click handlers keep at most one of them
    // checked.
    if (form.chkAnd || form.chkOr) {
        r.combine = form.chkAnd ? kCombineAnd : kCombineOr;
        r.field2 = codeOf(form.cboField2);
        r.op2 = codeOf(form.cboOp2);
        r.value2 = form.txtValue2;
    } else {
        // A single condition leaves the second one unset.
        r.combine = kCombineSingle;
        r.field2 = kRuleUnset;
        r.op2 = kRuleUnset;
    }
    if (form.treeVisible)
        r.targetCategory = form.selectedCategory;
    r.prompt = form.chkPrompt;
    if (form.pasteWindowVisible)
        r.pasteWindow = form.txtPasteWindow;
    if (form.repVisible) {
        r.searchList = form.txtRepSrc;
        r.replaceList = form.txtRepNew;
    }
    return r;
}

// The checks run in form order, and the first failure is returned with the box to focus.
NewRuleSave NewRuleEditor::btnSaveClick() {
    const auto refuse = [](const QString& message, NewRuleFocus focus) {
        return NewRuleSave{false, message, focus, {}};
    };
    const QString name = cleanRuleName(form.txtName);
    if (name.isEmpty())
        return refuse(kRuleNameMessage, NewRuleFocus::Name);
    if (form.cboField < 0)
        return refuse(kSelectFieldMessage, NewRuleFocus::Field);
    if (isTextField(form.cboField) && form.cboOp < 0)
        return refuse(kSelectOpMessage, NewRuleFocus::Op);
    if (form.chkAnd || form.chkOr) {
        if (form.cboField2 < 0)
            return refuse(kSelectField2Message, NewRuleFocus::Field2);
        if (isTextField(form.cboField2) && form.cboOp2 < 0)
            return refuse(kSelectOp2Message, NewRuleFocus::Op2);
    }
    if (form.chkTransfer && (!form.treeVisible || form.selectedCategory.isEmpty()))
        return refuse(kSelectFolderMessage, NewRuleFocus::Tree);
    // A list cut to its field would lose pairs, and a cut replacement list would delete what
    // the later search strings find.
    const RuleRecord r = record();
    for (const auto& [list, kind, width, focus] :
         {std::tuple{r.searchList, "search", kRuleSearchList.width, NewRuleFocus::RepSrc},
          std::tuple{r.replaceList, "replacement", kRuleReplaceList.width, NewRuleFocus::RepNew}}) {
        // The message reports bytes - width, which is how many bytes have to be removed.
        const qsizetype bytes = storedListBytes(list);
        if (bytes > width)
            return refuse(kListTooLongMessage.arg(QLatin1String(kind), QString::number(bytes),
                                                  QString::number(width),
                                                  QString::number(bytes - width)),
                          focus);
    }
    // A search string that does not compile would stop every capture the rule decides.
    if (const std::optional<RuleExpressionError> bad = CheckSearchList(storedList(r.searchList)))
        return refuse(badSearchMessage(*bad), NewRuleFocus::RepSrc);
    // Keys are compared by the store's rule, so a rename that changes only case still counts as
    // the rule's own name and is not refused as taken.
    const bool ownName =
        !ruleName_.isEmpty() && qdb::compareKeys(keyBytes(name), keyBytes(ruleName_)) == 0;
    if (!ownName && rules_.ItemCount() > 0 && rules_.LocateKey(keyBytes(name)))
        return refuse(kRuleNameTakenMessage, NewRuleFocus::Name);

    const QByteArray bytes = serializeRuleRecord(r);
    const std::string_view content(bytes.constData(), std::size_t(bytes.size()));
    // Removes the record the editor was opened on, if it is still there.
    const auto removeEdited = [this] {
        if (!ruleName_.isEmpty() && rules_.ItemCount() > 0 && rules_.LocateKey(keyBytes(ruleName_)))
            rules_.RemoveItem();
    };
    if (ownName) {
        // The same key: the name may change its case, so the record is stored anew.
        removeEdited();
        rules_.AddItem(content, keyBytes(name));
    } else {
        // The new record first: a store error leaves the old rule in place.
        rules_.AddItem(content, keyBytes(name));
        removeEdited();
    }
    // Later saves treat the saved name as the rule's own.
    ruleName_ = name;
    form.txtName = name;
    return {true, {}, NewRuleFocus::None, name};
}

// ---- The editor's category tree ---------------------------------------------------------

RuleCategoryTree::RuleCategoryTree(const QString& treeFile) : treeFile_(treeFile) {
    // A missing or unreadable file leaves the tree empty, and newCategory then adds nothing.
    if (QFileInfo(treeFile).isFile()) {
        TreeFileResult read = readCategoryTreeFile(treeFile);
        if (read.ok())
            tree_ = std::move(read.tree);
    }
}

namespace {

// Searches depth first and returns the first node with the key.
CategoryNode* findNode(std::vector<CategoryNode>& nodes, const QString& key) {
    for (CategoryNode& node : nodes) {
        if (node.key() == key)
            return &node;
        if (CategoryNode* found = findNode(node.children, key))
            return found;
    }
    return nullptr;
}

} // namespace

std::optional<QString> RuleCategoryTree::newCategory(qdb::TQDB& categories,
                                                     SettingsBackend& settings,
                                                     CategoryRecordListener* listener,
                                                     const QString& selectedKey,
                                                     const QString& name) {
    // A blank name or an empty tree gives nullopt; an unknown or empty selection falls back to the
    // first top-level node.
    const QString clean = name.trimmed();
    if (clean.isEmpty() || tree_.items.empty())
        return std::nullopt;
    CategoryNode* parent = selectedKey.isEmpty() ? nullptr : findNode(tree_.items, selectedKey);
    if (!parent)
        parent = &tree_.items.front();
    const AddCategoryResult added = AddCategoryRecord(
        categories, settings, kRootOwnId, parent->ownId, clean, kNoPurgeCode, true, listener);
    // The new node is built from the key AddCategoryRecord stored, not from the typed text, and
    // the tree file is written only after the record is stored.
    if (!added.stored)
        return std::nullopt;
    const std::optional<CategoryKey> key = CategoryKey::parse(added.categoryKey);
    if (!key)
        return std::nullopt;
    parent->children.push_back({key->name, key->ownId, key->parentId, kIconCategory, {}});
    writeCategoryTreeFile(treeFile_, tree_);
    return added.categoryKey;
}

} // namespace scrapwell
