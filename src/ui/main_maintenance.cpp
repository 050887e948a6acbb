// The store commands of the menus: "&Save", "&Backup Database" and "&Pack Data".

#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QApplication>
#include <QTableView>

namespace scrapwell {

// Panel 1's text is put back after the save. The category tree file is written after the store
// save, and then the top row is selected and shown.
void TfrmMain::Save1Click() {
    const QString previous = statusPanelText(1);
    maintenance_->Save1Click();
    setStatusPanelText(1, previous);
    writeCategoryTreeFile(treeFileName(), categoryTree());
    if (clipList->rowCount() > 0) {
        lstDetails->selectRow(0);
        ShowSelectedClip();
    }
}

void TfrmMain::BackupDatabase1Click() {
    maintenance_->BackupDatabase1Click(settings_.numBaks);
}

void TfrmMain::mnuPackClick() {
    // Panel 1's text is restored after packing, as in Save1Click, and the wait cursor is shown
    // while it runs.
    const QString previous = statusPanelText(1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    maintenance_->mnuPackClick();
    QApplication::restoreOverrideCursor();
    setStatusPanelText(1, previous);
}

} // namespace scrapwell
