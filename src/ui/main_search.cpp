// Searching clips, find and replace within the clip, and case conversion: the feature lives
// in ClipSearchCommands; this hook creates it and connects its commands.

#include "ui/cliplistmodel.h"
#include "ui/filterbox.h"
#include "ui/main.h"
#include "ui/searchcommands.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolBar>

namespace scrapwell {

void TfrmMain::connectSearchCommands() {
    auto* search = new ClipSearchCommands(*this, services_.messages);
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

} // namespace scrapwell
