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

void TfrmMain::ShowSelectedClip() {
    const QModelIndexList selected = lstDetails->selectionModel()->selectedRows();
    EditView->clear();
    memoComments->clear();
    ShownClipKey.clear();
    if (selected.isEmpty())
        return;
    const ClipListRow& row = clipList->row(selected.first().row());
    ShownClipKey = row.clipKey;
    const std::string key = row.clipKey.toUtf8().toStdString();
    std::string content;
    try {
        if (clipTypeFromName(row.type) != ClipType::Bitmap && stores_->ClipData.LocateKey(key)) {
            stores_->ClipData.ReadItem(content);
            const QByteArray data(content.data(), qsizetype(content.size()));
            if (EditCache.load(data))
                readRtf(data, *EditView->document());
            else
                EditView->setPlainText(EditCache.document().toPlainText());
        }
        if (stores_->NoteData.LocateKey(key)) {
            stores_->NoteData.ReadItem(content);
            memoComments->setPlainText(
                decodeNote(QByteArrayView(content.data(), qsizetype(content.size()))));
        }
    } catch (const qdb::EQDBError& e) {
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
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
