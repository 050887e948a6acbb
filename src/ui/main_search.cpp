// Searching clips, find and replace within the clip, and case conversion: the feature lives
// in ClipSearchCommands; this hook creates it, connects its commands and is its SearchHost.

#include "search/widgets/filterbox.h"
#include "search/widgets/searchcommands.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace scrapwell {

void TfrmMain::connectSearchCommands() {
    auto* search = new ClipSearchCommands(*this, services_.messages, this);
    search->setObjectName(QStringLiteral("ClipSearchCommands"));
    connect(mnuSearch, &QAction::triggered, search, [search] { search->SearchClips1Click(); });
    // Searching needs no selection: usable from the start.
    mnuSearch->setEnabled(true);
    connect(mnuFindWithin, &QAction::triggered, search,
            [search] { search->FindWithinClipClick(); });
    connect(mnuReplaceWithin, &QAction::triggered, search,
            [search] { search->ReplaceWithinClipClick(); });
    const std::pair<QAction*, CaseChange> conversions[] = {
        {mnuUpperCase, CaseChange::Upper}, {mnuLowerCase, CaseChange::Lower},
        {mnuMixedCase, CaseChange::Mixed}, {mnuToggleCase, CaseChange::Toggle},
        {vpUpperCase, CaseChange::Upper},  {vpLowerCase, CaseChange::Lower},
        {vpMixedCase, CaseChange::Mixed},  {vpToggleCase, CaseChange::Toggle},
    };
    for (const auto& [action, change] : conversions)
        connect(action, &QAction::triggered, search,
                [search, change] { search->changeCaseClick(change); });

    // The quick filter over the rows of the list, in a toolbar of MainDock above the list.
    auto* filterBar = new QToolBar(QStringLiteral("Filter"), this);
    filterBar->setObjectName(QStringLiteral("FilterBar"));
    filterBar->setAccessibleDescription(
        QStringLiteral("Narrows the clip list to the clips whose name, window or URL contain the "
                       "typed text"));
    addToolBar(Qt::TopToolBarArea, filterBar);
    auto* filterBox = new ClipFilterBox(filterBar);
    filterBox->setMaximumWidth(220);
    filterBar->addWidget(filterBox);
    connect(filterBox, &QLineEdit::textChanged, this, [this](const QString& text) {
        completeClipList();
        clipList->setFilter(QuickFilter(text));
        // The rows moved: no row is the shown one any more.
        ShownItemIndex = -1;
        lstDetailsChange();
    });
    // A new list (a category selected, search results) starts unfiltered.
    connect(clipList, &ClipListModel::filterCleared, filterBox, [filterBox] {
        const QSignalBlocker quiet(filterBox);
        filterBox->clear();
    });
}

QWidget* TfrmMain::searchWindow() {
    return this;
}

DataStores& TfrmMain::searchedStores() {
    return stores();
}

QString TfrmMain::searchedCategoryKey() {
    QTreeWidgetItem* item = etCategories->currentItem();
    if (!item)
        item = etCategories->topLevelItem(0);
    return item ? item->text(1) + item->text(2) + item->text(0) : QString();
}

void TfrmMain::searchDialogOpened() {
    BulkOperation = true;
}

void TfrmMain::searchDialogClosed() {
    BulkOperation = false;
    lstDetailsChange();
}

int TfrmMain::listFoundClips(const std::function<void(const FoundClip&)>& search) {
    lstDetails->setUpdatesEnabled(false);
    clipList->setPackedRows({});
    ShownItemIndex = -1;
    std::vector<PackedClipRow> rows;
    search([&rows](std::string_view clipKey, std::string_view record) {
        rows.push_back(packedClipRow(clipKey, record));
    });
    const int count = int(rows.size());
    clipList->setPackedRows(std::move(rows));
    lstDetails->horizontalHeader()->setSortIndicatorShown(false);
    lstDetails->setColumnHidden(kClipKeyColumn, true);
    lstDetails->setUpdatesEnabled(true);
    return count;
}

void TfrmMain::showSearchStatus(const QString& text) {
    setStatusPanelText(2, text);
}

void TfrmMain::showCommentsTab() {
    tc1->setCurrentIndex(int(ViewerTab::Comments));
    tc1Change();
}

void TfrmMain::showClipTab() {
    // Only a change of tab runs the tab change: on "Clip" without a selected row it would
    // empty the very text being worked on.
    if (tc1->currentIndex() != int(ViewerTab::Clip)) {
        tc1->setCurrentIndex(int(ViewerTab::Clip));
        tc1Change();
    }
}

QTextEdit* TfrmMain::clipEditor() {
    return EditView;
}

QString TfrmMain::shownClipKey() {
    return ShownClipKey;
}

} // namespace scrapwell
