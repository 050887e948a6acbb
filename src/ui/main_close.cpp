// Shutdown: the close request writes the tree file and the layout, backs up and packs the
// stores; the stores write their files when the window is destroyed.

#include "ui/main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace scrapwell {

bool TfrmMain::FormCloseQuery() {
    UnregisterPastePickerHotKey();
    // No hotkey is handled once the close has begun.
    stopHotkeys();
    // No capture and no timer work may start while the stores are written and packed.
    if (capture_)
        capture_->leaveChain();
    if (Timer1)
        Timer1->stop();
    // Store progress stays silent from here on.
    BulkOperation = true;
    if (!DatabaseFailed) {
        // An edit still in progress reaches the stores before they are backed up and packed,
        // not only at the focus change that hiding the window brings.
        if (EditView && EditView->hasFocus())
            EditViewExit();
        else if (EditView)
            keepShownClipEdit();
        if (memoComments && memoComments->hasFocus())
            memoCommentsExit();
        writeCategoryTreeFile(treeFileName(), categoryTree());
        // The normal layout is stored, not the zeros of full-pane view.
        if (FullPaneOn)
            FullPane();
        writeWindowLayout(services_.settings, currentLayout());
        // Data that could not be written has not changed since the last backup: a new one
        // (which saves the stores first) would fail, or push an older one out of the rotation.
        maintenance_->closeQuery(settings_.backup && !dataReadOnly_, settings_.numBaks);
    }
    return true;
}

void TfrmMain::closeOrderly() {
    if (closeDone_)
        return;
    closeDone_ = true;
    FormCloseQuery();
    hide();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The window's own close button; "E&xit" and the session's end close for good.
    if (event->spontaneous() && closeButtonHides()) {
        event->ignore();
        return;
    }
    closeOrderly();
    event->accept();
    // With an icon in the tray the last window closing does not end the application.
    if (trayIcon())
        QCoreApplication::quit();
}

} // namespace scrapwell
