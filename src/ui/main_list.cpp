// The clip list lstDetails and the viewer panes: filling the list for the selected category,
// the row click, and showing the selected clip and its comments.

#include "content/rtfreader.h"
#include "model/note.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>

namespace scrapwell {

namespace {

QString itemsText(const QString& categoryKey, int count) {
    return categoryKey.mid(2 * kIdLength) + QStringLiteral(" - ") + QString::number(count) +
           QStringLiteral(" items     ");
}

} // namespace

void TfrmMain::FillClipList() {
    QTreeWidgetItem* item = etCategories->currentItem();
    if (!item)
        item = etCategories->topLevelItem(0);
    const QString listed = item ? item->text(1) + item->text(2) + item->text(0) : QString();
    clipList->setRows(readClipRows(stores_->Details, listed));
    lstDetails->setColumnHidden(kClipKeyColumn, true);
    setStatusPanelText(2, itemsText(listed, clipList->rowCount()));
}

void TfrmMain::lstDetailsClick() {
    const QModelIndexList selected = lstDetails->selectionModel()->selectedRows();
    const int row = selected.isEmpty() ? -1 : selected.first().row();
    if (row >= 0 && row != ShownItemIndex) {
        const int tab = tc1->currentIndex();
        ShowSelectedClip();
        tc1->setCurrentIndex(tab);
    }
    ShownItemIndex = row;
}

void TfrmMain::insertTopRow(const ClipListRow& row) {
    clipList->insertTopRow(row);
    lstDetails->clearSelection();
    ShownItemIndex = -1;
    if (!BulkOperation)
        setStatusPanelText(2, itemsText(CurrentCategoryKey, clipList->rowCount()));
}

void TfrmMain::selectTopRow() {
    if (clipList->rowCount() == 0)
        return;
    lstDetails->selectRow(0);
    lstDetailsClick();
}

void TfrmMain::connectListCommands() {}

} // namespace scrapwell
