#pragma once
// TfrmFind, the dialog of "&Search Clips...": the search text, the field ("Search : ") and the
// categories searched ("Categories : "). "Find Now" asks for the search; while one runs,
// "Cancel" and Escape stop it instead of closing.

#include "search/clipsearch.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace scrapwell {

class TfrmFind : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFind(QWidget* parent = nullptr);

    QLineEdit* txtSearch = nullptr;
    QButtonGroup* rgSearch = nullptr;     // 0 "Text " ... 4 "Comments"
    QButtonGroup* rgCategories = nullptr; // 0 "Current Category", 1 "All Categories"
    QPushButton* btnFind = nullptr;
    QPushButton* btnCancel = nullptr;

    SearchField searchField() const;
    bool allCategories() const;

    // Set by the search while it runs; a cancel then only asks it to stop.
    void setSearching(bool on);
    bool searching() const { return searching_; }
    bool stopRequested() const { return stopRequested_; }

    void reject() override;

signals:
    void findNowClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool searching_ = false;
    bool stopRequested_ = false;
};

} // namespace scrapwell
