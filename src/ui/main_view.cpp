// The viewer and editor panes: showing the selected clip, editing it, the edit bar.

#include "content/rtfreader.h"
#include "model/note.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace scrapwell {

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

void TfrmMain::connectViewerCommands() {}

} // namespace scrapwell
