#pragma once
// The three rule dialogs: TfrmRules ("Rules / Filters"), TfrmNewRule ("Edit Rule") and
// TfrmSrchRepAdv ("Advanced String Replacement"). Views over RulesList, NewRuleEditor and
// SrchRepList.

#include "rules/newrule.h"
#include "rules/ruleslist.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qdb {
class TQDB;
}

namespace scrapwell {

class SettingsBackend;
class UserMessages;
class CategoryRecordListener;

// What the rule dialogs use of the main window.
struct RuleDialogServices {
    qdb::TQDB& rules;
    qdb::TQDB& categories;
    SettingsBackend& settings;
    UserMessages& messages;
    QString dataDir;  // folder of "ruleseq.dat"
    QString treeFile; // "cats.dat"
    // Told when a new category's record exists already.
    CategoryRecordListener* categoryListener = nullptr;
    // Asks for a new category's name (TfrmCategoryName); empty: none given.
    std::function<QString()> askCategoryName;
    // After "&New Category" wrote the tree file: the main window reloads its tree.
    std::function<void()> categoriesChanged;
    // The main window's tree images by icon number.
    std::function<QIcon(int)> categoryIcon;
};

class TfrmSrchRepAdv : public QDialog {
    Q_OBJECT
public:
    TfrmSrchRepAdv(const QString& repSrc, const QString& repNew, QWidget* parent = nullptr);

    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();

    // The two lists after "Save"; nothing otherwise.
    const std::optional<std::pair<QString, QString>>& saved() const { return saved_; }

    QLineEdit* txtSearch = nullptr;
    QLineEdit* txtReplace = nullptr;
    QTreeWidget* lstSrchRep = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNote = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showList();
    SrchRepList list_;
    std::optional<std::pair<QString, QString>> saved_;
};

class TfrmNewRule : public QDialog {
    Q_OBJECT
public:
    // ruleName: the rule to edit; empty for a new one.
    TfrmNewRule(RuleDialogServices services, const QString& ruleName, QWidget* parent = nullptr);

    void cboFieldChange();
    void cboField2Change();
    void chkAndClick();
    void chkOrClick();
    void chkIgnoreClick();
    void chkTransferClick();
    void chkPromptClick();
    void btnNewCatClick();
    void SpeedButton1Click();
    void btnSaveClick();

    const NewRuleEditor& editor() const { return editor_; }
    // The name the rule was saved under; nothing until "Save" succeeded.
    const std::optional<QString>& savedName() const { return savedName_; }

    // Opens the editor modally; the saved name, nothing when cancelled.
    static std::optional<QString> edit(const RuleDialogServices& services, const QString& ruleName,
                                       QWidget* parent);

    QLineEdit* txtName = nullptr;
    QComboBox* cboField = nullptr;
    QComboBox* cboOp = nullptr;
    QLineEdit* txtValue = nullptr;
    QCheckBox* chkAnd = nullptr;
    QCheckBox* chkOr = nullptr;
    QComboBox* cboField2 = nullptr;
    QComboBox* cboOp2 = nullptr;
    QLineEdit* txtValue2 = nullptr;
    QCheckBox* chkIgnore = nullptr;
    QCheckBox* chkTransfer = nullptr;
    QTreeWidget* etCategories = nullptr;
    QPushButton* btnNewCat = nullptr;
    QCheckBox* chkPrompt = nullptr;
    QCheckBox* chkRep = nullptr;
    QLineEdit* txtRepSrc = nullptr;
    QLabel* lblWith = nullptr;
    QLineEdit* txtRepNew = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QCheckBox* chkPasteWindow = nullptr;
    QLineEdit* txtPasteWindow = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showForm();
    void showTree();
    RuleDialogServices services_;
    NewRuleEditor editor_;
    RuleCategoryTree tree_;
    std::optional<QString> showMessage_;
    std::optional<QString> savedName_;
    bool shown_ = false;
};

class TfrmRules : public QDialog {
    Q_OBJECT
public:
    TfrmRules(RuleDialogServices services, QWidget* parent = nullptr);

    void btnNewClick();
    void Button2Click(); // "Edit"
    void Button3Click(); // "Delete"
    void btnUpClick();
    void btnDownClick();

    const RulesList& list() const { return list_; }

    QListWidget* lstRules = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOK = nullptr;
    QGroupBox* grpOrder = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;

    // Every way out writes the order file (FormClose).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showList();
    RuleDialogServices services_;
    RulesList list_;
    bool closed_ = false;
};

} // namespace scrapwell
