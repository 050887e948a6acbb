#include "rules/widgets/ruledialogs.h"

#include "common/dialogplacement.h"
#include "platform/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scrapwell {

namespace {

constexpr int kKeyRole = Qt::UserRole;

void setText(QLineEdit* box, const QString& text) {
    if (box->text() != text)
        box->setText(text);
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace

// ---- TfrmSrchRepAdv ----------------------------------------------------------------------

TfrmSrchRepAdv::TfrmSrchRepAdv(const QString& repSrc, const QString& repNew, QWidget* parent)
    : QDialog(parent), list_(repSrc, repNew) {
    setWindowTitle(kSrchRepCaption);
    setObjectName(QStringLiteral("frmSrchRepAdv"));
    txtSearch = new QLineEdit(this);
    txtReplace = new QLineEdit(this);
    txtSearch->setAccessibleName(kSearchForCaption);
    txtReplace->setAccessibleName(kReplaceWithListCaption);
    lstSrchRep = new QTreeWidget(this);
    lstSrchRep->setColumnCount(2);
    lstSrchRep->setHeaderLabels({kSearchForCaption, kReplaceWithListCaption});
    lstSrchRep->setRootIsDecorated(false);
    lstSrchRep->setAccessibleName(QStringLiteral("Search and replace pairs"));
    lstSrchRep->header()->setStretchLastSection(true);
    btnAdd = new QPushButton(kAddCaption, this);
    btnDel = new QPushButton(QStringLiteral("Delete"), this);
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    lblNote = new QLabel(kSrchRepNote, this);
    lblNote->setWordWrap(true);

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(kSearchForCaption, this), 0, 0);
    boxes->addWidget(txtSearch, 0, 1);
    boxes->addWidget(new QLabel(kReplaceWithListCaption, this), 1, 0);
    boxes->addWidget(txtReplace, 1, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnDel, btnEdit})
        side->addWidget(b);
    side->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(lstSrchRep, 1);
    middle->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNote);
    layout->addLayout(boxes);
    layout->addLayout(middle);
    layout->addLayout(buttonRow({btnSave, btnCancel}));

    // Every change counts, typed or set by assistive technology.
    connect(txtSearch, &QLineEdit::textChanged, this,
            [this](const QString& t) { list_.txtSearch = t; });
    connect(txtReplace, &QLineEdit::textChanged, this,
            [this](const QString& t) { list_.txtReplace = t; });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 360);
    showList();
}

void TfrmSrchRepAdv::showList() {
    const int current = lstSrchRep->indexOfTopLevelItem(lstSrchRep->currentItem());
    lstSrchRep->clear();
    for (const auto& [search, replace] : list_.rows)
        lstSrchRep->addTopLevelItem(new QTreeWidgetItem(QStringList{search, replace}));
    if (current >= 0 && current < lstSrchRep->topLevelItemCount())
        lstSrchRep->setCurrentItem(lstSrchRep->topLevelItem(current));
    setText(txtSearch, list_.txtSearch);
    setText(txtReplace, list_.txtReplace);
    btnAdd->setText(list_.addCaption());
    btnDel->setEnabled(list_.deleteEnabled());
}

void TfrmSrchRepAdv::btnAddClick() {
    list_.btnAddClick();
    showList();
}

void TfrmSrchRepAdv::btnEditClick() {
    list_.btnEditClick(lstSrchRep->indexOfTopLevelItem(lstSrchRep->currentItem()));
    showList();
}

void TfrmSrchRepAdv::btnDelClick() {
    list_.btnDelClick(lstSrchRep->indexOfTopLevelItem(lstSrchRep->currentItem()));
    showList();
}

void TfrmSrchRepAdv::btnSaveClick() {
    saved_ = list_.btnSaveClick();
    accept();
}

void TfrmSrchRepAdv::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreDialogOverOwner(*this);
}

// ---- TfrmNewRule -------------------------------------------------------------------------

TfrmNewRule::TfrmNewRule(RuleDialogServices services, const QString& ruleName, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), editor_(services_.rules, ruleName),
      tree_(services_.treeFile) {
    setWindowTitle(kNewRuleCaption);
    setObjectName(QStringLiteral("frmNewRule"));
    txtName = new QLineEdit(this);
    txtName->setAccessibleName(QStringLiteral("Rule Name"));
    // The condition rows have no captions: their accessible names say what a screen reader
    // should.
    const auto combo = [this](const QStringList& items, const char* name, const char* spoken) {
        auto* box = new QComboBox(this);
        box->addItems(items);
        box->setCurrentIndex(-1);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(QString::fromLatin1(spoken));
        return box;
    };
    cboField = combo(kRuleFieldItems, "cboField", "Field");
    cboOp = combo(kRuleOpItems, "cboOp", "Operation");
    cboField2 = combo(kRuleFieldItems, "cboField2", "Second field");
    cboOp2 = combo(kRuleOpItems, "cboOp2", "Second operation");
    txtValue = new QLineEdit(this);
    txtValue2 = new QLineEdit(this);
    txtValue->setAccessibleName(QStringLiteral("Value"));
    txtValue2->setAccessibleName(QStringLiteral("Second value"));
    chkAnd = new QCheckBox(kAndCaption, this);
    chkOr = new QCheckBox(kOrCaption, this);
    chkIgnore = new QCheckBox(kIgnoreCaption, this);
    chkTransfer = new QCheckBox(kTransferCaption, this);
    etCategories = new QTreeWidget(this);
    etCategories->setHeaderHidden(true);
    etCategories->setColumnCount(1);
    etCategories->setAccessibleName(QStringLiteral("Categories"));
    btnNewCat = new QPushButton(kNewCategoryCaption, this);
    chkPrompt = new QCheckBox(kPromptCaption, this);
    chkRep = new QCheckBox(kReplaceCaption, this);
    txtRepSrc = new QLineEdit(this);
    lblWith = new QLabel(kReplaceWithCaption, this);
    txtRepNew = new QLineEdit(this);
    txtRepSrc->setAccessibleName(kReplaceCaption);
    txtRepNew->setAccessibleName(QStringLiteral("Replace with"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(kExpandCaption);
    SpeedButton1->setToolTip(kExpandHint);
    SpeedButton1->setAccessibleName(kExpandHint);
    chkPasteWindow = new QCheckBox(kPasteWindowCaption, this);
    txtPasteWindow = new QLineEdit(this);
    txtPasteWindow->setAccessibleName(kPasteWindowCaption);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(kRuleNameLabel, this));
    name->addWidget(txtName, 1);
    auto* conditions = new QGridLayout;
    conditions->addWidget(cboField, 0, 0);
    conditions->addWidget(cboOp, 0, 1);
    conditions->addWidget(txtValue, 0, 2);
    auto* combine = new QHBoxLayout;
    combine->addWidget(chkAnd);
    combine->addWidget(chkOr);
    combine->addStretch();
    conditions->addLayout(combine, 1, 0, 1, 3);
    conditions->addWidget(cboField2, 2, 0);
    conditions->addWidget(cboOp2, 2, 1);
    conditions->addWidget(txtValue2, 2, 2);
    conditions->setColumnStretch(2, 1);
    auto* actions = new QGridLayout;
    actions->addWidget(chkIgnore, 0, 0, 1, 2);
    actions->addWidget(chkTransfer, 1, 0);
    actions->addWidget(btnNewCat, 1, 1, Qt::AlignRight);
    actions->addWidget(etCategories, 2, 0, 1, 2);
    actions->addWidget(chkPrompt, 3, 0, 1, 2);
    auto* replace = new QHBoxLayout;
    replace->addWidget(chkRep);
    replace->addWidget(txtRepSrc, 1);
    replace->addWidget(lblWith);
    replace->addWidget(txtRepNew, 1);
    replace->addWidget(SpeedButton1);
    actions->addLayout(replace, 4, 0, 1, 2);
    auto* paste = new QHBoxLayout;
    paste->addWidget(chkPasteWindow);
    paste->addWidget(txtPasteWindow, 1);
    actions->addLayout(paste, 5, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addLayout(conditions);
    layout->addLayout(actions, 1);
    layout->addLayout(buttonRow({btnSave, btnCancel}));

    // The form follows every change of a box, typed or set by assistive technology: the next
    // showForm() writes the form back into the boxes.
    connect(txtName, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_.form.txtName = t; });
    connect(txtValue, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_.form.txtValue = t; });
    connect(txtValue2, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_.form.txtValue2 = t; });
    connect(txtRepSrc, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_.form.txtRepSrc = t; });
    connect(txtRepNew, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_.form.txtRepNew = t; });
    connect(txtPasteWindow, &QLineEdit::textChanged, this,
            [this](const QString& t) { editor_.form.txtPasteWindow = t; });
    connect(cboField, &QComboBox::activated, this, [this] { cboFieldChange(); });
    connect(cboField2, &QComboBox::activated, this, [this] { cboField2Change(); });
    connect(cboOp, &QComboBox::activated, this, [this](int i) { editor_.form.cboOp = i; });
    connect(cboOp2, &QComboBox::activated, this, [this](int i) { editor_.form.cboOp2 = i; });
    connect(chkAnd, &QCheckBox::clicked, this, [this] { chkAndClick(); });
    connect(chkOr, &QCheckBox::clicked, this, [this] { chkOrClick(); });
    connect(chkIgnore, &QCheckBox::clicked, this, [this] { chkIgnoreClick(); });
    connect(chkTransfer, &QCheckBox::clicked, this, [this] { chkTransferClick(); });
    connect(chkPrompt, &QCheckBox::clicked, this, [this] { chkPromptClick(); });
    // Only the load sets these two marks; saving reads the boxes whatever they say.
    connect(chkRep, &QCheckBox::clicked, this, [this](bool on) { editor_.form.chkRep = on; });
    connect(chkPasteWindow, &QCheckBox::clicked, this,
            [this](bool on) { editor_.form.chkPasteWindow = on; });
    connect(etCategories, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        editor_.form.selectedCategory = item ? item->data(0, kKeyRole).toString() : QString();
    });
    connect(btnNewCat, &QPushButton::clicked, this, [this] { btnNewCatClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    showMessage_ = editor_.FormShow();
    showTree();
    showForm();
    resize(560, 520);
}

void TfrmNewRule::showTree() {
    const QSignalBlocker block(etCategories);
    etCategories->clear();
    const std::function<void(QTreeWidgetItem*, const CategoryNode&)> add =
        [&](QTreeWidgetItem* parent, const CategoryNode& node) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(etCategories);
            item->setText(0, node.text);
            item->setData(0, kKeyRole, node.key());
            if (services_.categoryIcon)
                item->setIcon(0, services_.categoryIcon(node.icon));
            for (const CategoryNode& child : node.children)
                add(item, child);
        };
    for (const CategoryNode& node : tree_.tree().items)
        add(nullptr, node);
    if (etCategories->topLevelItemCount() > 0)
        etCategories->topLevelItem(0)->setExpanded(true);
}

void TfrmNewRule::showForm() {
    const NewRuleForm& f = editor_.form;
    const QSignalBlocker b1(cboField), b2(cboOp), b3(cboField2), b4(cboOp2), b5(etCategories);
    setText(txtName, f.txtName);
    cboField->setCurrentIndex(f.cboField);
    cboOp->setCurrentIndex(f.cboOp);
    setText(txtValue, f.txtValue);
    cboOp->setEnabled(f.opEnabled);
    txtValue->setEnabled(f.opEnabled);
    chkAnd->setChecked(f.chkAnd);
    chkOr->setChecked(f.chkOr);
    cboField2->setCurrentIndex(f.cboField2);
    cboOp2->setCurrentIndex(f.cboOp2);
    setText(txtValue2, f.txtValue2);
    cboField2->setEnabled(f.secondRowEnabled());
    cboOp2->setEnabled(f.secondRowEnabled() && f.op2Enabled);
    txtValue2->setEnabled(f.secondRowEnabled() && f.op2Enabled);
    chkIgnore->setChecked(f.chkIgnore);
    chkTransfer->setChecked(f.chkTransfer);
    etCategories->setVisible(f.treeVisible);
    btnNewCat->setVisible(f.treeVisible);
    QTreeWidgetItem* selected = nullptr;
    for (QTreeWidgetItemIterator it(etCategories); *it && !f.selectedCategory.isEmpty(); ++it)
        if ((*it)->data(0, kKeyRole).toString() == f.selectedCategory) {
            selected = *it;
            break;
        }
    etCategories->setCurrentItem(selected);
    if (selected)
        etCategories->scrollToItem(selected);
    chkPrompt->setChecked(f.chkPrompt);
    chkRep->setChecked(f.chkRep);
    setText(txtRepSrc, f.txtRepSrc);
    setText(txtRepNew, f.txtRepNew);
    for (QWidget* w : std::initializer_list<QWidget*>{txtRepSrc, lblWith, txtRepNew})
        w->setVisible(f.repVisible);
    chkPasteWindow->setChecked(f.chkPasteWindow);
    setText(txtPasteWindow, f.txtPasteWindow);
    txtPasteWindow->setVisible(f.pasteWindowVisible);
}

void TfrmNewRule::cboFieldChange() {
    editor_.cboFieldChange(cboField->currentIndex());
    showForm();
}

void TfrmNewRule::cboField2Change() {
    editor_.cboField2Change(cboField2->currentIndex());
    showForm();
}

void TfrmNewRule::chkAndClick() {
    editor_.chkAndClick(chkAnd->isChecked());
    showForm();
}

void TfrmNewRule::chkOrClick() {
    editor_.chkOrClick(chkOr->isChecked());
    showForm();
}

void TfrmNewRule::chkIgnoreClick() {
    editor_.chkIgnoreClick(chkIgnore->isChecked());
    showForm();
}

void TfrmNewRule::chkTransferClick() {
    editor_.chkTransferClick(chkTransfer->isChecked());
    showForm();
}

void TfrmNewRule::chkPromptClick() {
    editor_.chkPromptClick(chkPrompt->isChecked());
    showForm();
}

void TfrmNewRule::btnNewCatClick() {
    if (!services_.askCategoryName)
        return;
    const QString name = services_.askCategoryName();
    if (name.isEmpty())
        return;
    const std::optional<QString> key =
        tree_.newCategory(services_.categories, services_.settings, services_.categoryListener,
                          editor_.form.selectedCategory, name);
    if (!key)
        return;
    editor_.form.selectedCategory = *key;
    showTree();
    showForm();
    if (services_.categoriesChanged)
        services_.categoriesChanged();
}

void TfrmNewRule::SpeedButton1Click() {
    TfrmSrchRepAdv list(editor_.form.txtRepSrc, editor_.form.txtRepNew, this);
    if (list.exec() != QDialog::Accepted || !list.saved())
        return;
    editor_.form.txtRepSrc = list.saved()->first;
    editor_.form.txtRepNew = list.saved()->second;
    showForm();
}

void TfrmNewRule::btnSaveClick() {
    const NewRuleSave result = editor_.btnSaveClick();
    if (result.saved) {
        savedName_ = result.name;
        accept();
        return;
    }
    services_.messages.showMessage(result.message, MessageIcon::Information);
    QWidget* focus = nullptr;
    switch (result.focus) {
    case NewRuleFocus::Name:
        focus = txtName;
        break;
    case NewRuleFocus::Field:
        focus = cboField;
        break;
    case NewRuleFocus::Op:
        focus = cboOp;
        break;
    case NewRuleFocus::Field2:
        focus = cboField2;
        break;
    case NewRuleFocus::Op2:
        focus = cboOp2;
        break;
    case NewRuleFocus::Tree:
        focus = etCategories;
        break;
    case NewRuleFocus::RepSrc:
        focus = txtRepSrc;
        break;
    case NewRuleFocus::RepNew:
        focus = txtRepNew;
        break;
    case NewRuleFocus::None:
        break;
    }
    if (focus)
        focus->setFocus();
}

void TfrmNewRule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    centreDialogOverOwner(*this);
    txtName->setFocus();
    if (showMessage_)
        services_.messages.showMessage(*showMessage_, MessageIcon::Information);
}

std::optional<QString> TfrmNewRule::edit(const RuleDialogServices& services,
                                         const QString& ruleName, QWidget* parent) {
    TfrmNewRule editor(services, ruleName, parent);
    editor.exec();
    return editor.savedName();
}

// ---- TfrmRules ---------------------------------------------------------------------------

TfrmRules::TfrmRules(RuleDialogServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), list_(services_.rules, services_.dataDir) {
    setWindowTitle(kRulesCaption);
    setObjectName(QStringLiteral("frmRules"));
    lstRules = new QListWidget(this);
    lstRules->setAccessibleName(kRulesCaption);
    btnNew = new QPushButton(QStringLiteral("New"), this);
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    grpOrder = new QGroupBox(kRulesOrderGroup, this);
    btnUp = new QToolButton(grpOrder);
    btnDown = new QToolButton(grpOrder);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown->setArrowType(Qt::DownArrow);
    btnUp->setAccessibleName(QStringLiteral("Move up"));
    btnDown->setAccessibleName(QStringLiteral("Move down"));
    auto* order = new QVBoxLayout(grpOrder);
    order->addWidget(btnUp);
    order->addWidget(btnDown);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnDelete})
        side->addWidget(b);
    side->addWidget(grpOrder);
    side->addStretch();
    side->addWidget(btnOK);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstRules, 1);
    layout->addLayout(side);

    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(lstRules, &QListWidget::itemDoubleClicked, this, [this] { Button2Click(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(); });
    connect(btnDown, &QToolButton::clicked, this, [this] { btnDownClick(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstRules, &QListWidget::currentRowChanged, this,
            [this](int row) { list_.selected = row; });

    list_.FormShow();
    showList();
    resize(420, 320);
}

void TfrmRules::showList() {
    const QSignalBlocker block(lstRules);
    lstRules->clear();
    lstRules->addItems(list_.names);
    lstRules->setCurrentRow(list_.selected);
}

void TfrmRules::btnNewClick() {
    if (const std::optional<QString> saved = TfrmNewRule::edit(services_, QString(), this))
        list_.ruleAdded(*saved);
    showList();
}

void TfrmRules::Button2Click() {
    const std::optional<QString> name = list_.editName();
    if (!name)
        return;
    list_.ruleEdited(TfrmNewRule::edit(services_, *name, this));
    showList();
    lstRules->setFocus();
}

void TfrmRules::Button3Click() {
    list_.Button3Click();
    showList();
}

void TfrmRules::btnUpClick() {
    list_.btnUpClick();
    showList();
    lstRules->setFocus();
}

void TfrmRules::btnDownClick() {
    list_.btnDownClick();
    showList();
    lstRules->setFocus();
}

void TfrmRules::done(int result) {
    if (!closed_) {
        closed_ = true;
        list_.FormClose();
    }
    QDialog::done(result);
}

void TfrmRules::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreDialogOverOwner(*this);
}

} // namespace scrapwell
