#pragma once
// The rules list "Rules / Filters" and the list editor "Advanced String Replacement" without
// their widgets.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

inline const QString kRulesCaption = QStringLiteral("Rules / Filters");
inline const QString kRulesOrderGroup = QStringLiteral("Order : ");
inline const QString kFiltersCaption = QStringLiteral("&Filters / Rules");
inline const QString kFiltersHint = QStringLiteral("Edit filters and rules");
inline const QString kFiltersButtonHint = QStringLiteral("Filters/Rules");

class RulesList {
public:
    RulesList(qdb::TQDB& rules, const QString& dataDir);

    // FormShow: the names of "ruleseq.dat" (none when it does not read).
    void FormShow();

    // The name "Edit" opens the editor for; nothing without a selected line.
    std::optional<QString> editName() const;
    // After "New": a saved rule's name is appended (and selected).
    void ruleAdded(const QString& savedName);
    // After "Edit": the line takes the name the editor saved, or keeps the old one when it was
    // cancelled, and stays selected.
    void ruleEdited(const std::optional<QString>& savedName);
    // "Delete": the selected rule's record (when there is one) and line go at once.
    void Button3Click();
    void btnUpClick();
    void btnDownClick();
    // Every close: the list goes to "ruleseq.dat" and the store's index is flushed. False when
    // the file could not be written.
    bool FormClose();

    QStringList names;
    int selected = -1;

private:
    qdb::TQDB& rules_;
    QString dataDir_;
};

// ---- Advanced String Replacement -----------------------------------------------------------

inline const QString kSrchRepCaption = QStringLiteral("Advanced String Replacement");
inline const QString kSearchForCaption = QStringLiteral("Search for:");
inline const QString kReplaceWithListCaption = QStringLiteral("Replace with:");
inline const QString kAddCaption = QStringLiteral("Add");
inline const QString kUpdateCaption = QStringLiteral("Update");
inline const QString kSrchRepNote = QStringLiteral(
    "Add search strings to the list on the left with corresponding replacement strings to the "
    "list on the right.  Search strings can contain regular expressions.");

class SrchRepList {
public:
    // FormShow: the rows from the rule editor's two boxes.
    SrchRepList(const QString& repSrc, const QString& repNew);

    // "Edit": the row's pair into the boxes; "Add" becomes "Update", "Delete" is disabled.
    void btnEditClick(int row);
    // "Add" appends the boxes as a row; "Update" writes them into the edited row.
    void btnAddClick();
    // "Delete": the row goes.
    void btnDelClick(int row);
    // "Save": the search strings and the replacements, each followed by CR.
    std::pair<QString, QString> btnSaveClick() const;

    QString addCaption() const { return editing_ ? kUpdateCaption : kAddCaption; }
    bool deleteEnabled() const { return !editing_; }

    std::vector<std::pair<QString, QString>> rows;
    QString txtSearch;
    QString txtReplace;

private:
    bool editing_ = false;
    int editRow_ = -1;
};

} // namespace scrapwell
