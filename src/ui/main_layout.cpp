// The window layout values: applied at start-up, read back at close. Width and height are
// those of the window's client area, so that a layout read back gives the same window again
// whatever the frame of the window manager.

#include "model/detailrecord.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "ui/mainlayout.h"

#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace scrapwell {

void TfrmMain::LoadWindowLayout() {
    const WindowLayout layout = readWindowLayout(services_.settings);
    resize(layout.width, layout.height);
    // Without "Left" the window keeps the left edge it had when start-up began.
    if (layout.left || layout.top)
        move(layout.left.value_or(x()), layout.top.value_or(y()));
    for (int c = 0; c < 6; ++c)
        lstDetails->setColumnWidth(c, layout.columns[std::size_t(c)]);
    // The pane sizes need the window laid out: they are applied when it is first shown.
    pendingLayout_ = layout;
}

void TfrmMain::applyPaneLayout() {
    if (!pendingLayout_)
        return;
    const WindowLayout& layout = *pendingLayout_;
    const int across = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({layout.vSplit, std::max(0, across - layout.vSplit)});
    const int listTop = HSplit->mapTo(this, QPoint(0, 0)).y();
    const int down = HSplit->height() - HSplit->handleWidth();
    const int listHeight = std::clamp(layout.hSplit - listTop, 0, std::max(0, down));
    HSplit->setSizes({listHeight, down - listHeight});
    pendingLayout_.reset();
}

WindowLayout TfrmMain::currentLayout() const {
    WindowLayout layout;
    layout.top = y();
    layout.left = x();
    layout.height = height();
    layout.width = width();
    for (int c = 0; c < 6; ++c)
        layout.columns[std::size_t(c)] = lstDetails->columnWidth(c);
    if (pendingLayout_) {
        // Never laid out: the pane sizes are still those read at start-up.
        layout.vSplit = pendingLayout_->vSplit;
        layout.hSplit = pendingLayout_->hSplit;
    } else {
        layout.vSplit = Splitter1->sizes().value(0);
        layout.hSplit = HSplit->mapTo(this, QPoint(0, 0)).y() + HSplit->sizes().value(0);
    }
    return layout;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_ || StartupFailed)
        return;
    shownOnce_ = true;
    // "StartMin" leaves the layout to the first activation; without a tray to start in, the
    // window starts shown, so that is now.
    if (settings_.startMin == 1)
        LoadWindowLayout();
    applyPaneLayout();
    FormShow();
}

namespace {

void applyChange(PaneChange change, QWidget* pane) {
    if (!pane || change == PaneChange::Unchanged)
        return;
    pane->setVisible(change != PaneChange::Hide);
}

} // namespace

void TfrmMain::tc1Change(bool fromUser) {
    const QModelIndexList selected = lstDetails->selectionModel()->selectedRows();
    const bool clipSelected = !selected.isEmpty();
    const bool bitmap =
        clipSelected &&
        clipTypeFromName(clipList->row(selected.first().row()).type) == ClipType::Bitmap;
    const auto tab = ViewerTab(tc1->currentIndex());
    const TabState state = tabStateFor(tab, clipSelected, bitmap);
    if (state.editView == PaneChange::EmptyAndShow)
        EditView->clear();
    applyChange(state.editView, EditView);
    applyChange(state.imageView, ImageView);
    applyChange(state.comments, memoComments);
    applyChange(state.editBar, EditBar);
    // The web pane's parts exist only with the browser control.
    if (WebBrowserAvailable) {
        applyChange(state.web, webbar);
        applyChange(state.web, WebStatus);
    }
    if (state.font) {
        mnuClipFont->setEnabled(*state.font);
        tbFont->setEnabled(*state.font);
    }
    tbReformat->setEnabled(state.reformatButton);
    // A tab the user chose shows the selected clip afresh, in the pane that fits it.
    if (fromUser && tab == ViewerTab::Clip && clipSelected)
        ShowSelectedClip();
}

} // namespace scrapwell
