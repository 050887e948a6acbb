// The window's layout on the real widgets: the rectangles of MainLayout applied to the panes,
// the splitter drags, full-pane view, the layout values read at start-up and written at
// close, the first activation and the tab state machine.
//
// Width and height of the window are those of its client area (Qt's geometry), so that a
// layout read back gives the same window again whatever the frame of the window manager.

#include "model/detailrecord.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "ui/panegeometry.h"
#include "ui/splitterbar.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <exception>

namespace scrapwell {

void TfrmMain::LoadWindowLayout() {
    const WindowLayout layout = readWindowLayout(services_.settings);
    // Without "Top" the window keeps its top; without "Left" it takes the left edge it had
    // when start-up began. It fits on the screen it is shown on; what it gets is what the
    // close writes back.
    const WindowPlacement wanted{layout.left.value_or(startLeft_), layout.top.value_or(y()),
                                 layout.width, layout.height};
    const QScreen* screen = QGuiApplication::screenAt(QPoint(wanted.left, wanted.top));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const WindowPlacement placed =
        fitToScreen(wanted, screen ? screen->availableGeometry() : QRect());
    resize(placed.width, placed.height);
    move(placed.left, placed.top);
    for (int c = 0; c < 6; ++c)
        lstDetails->setColumnWidth(c, layout.columns[std::size_t(c)]);
    layout_.applyLoaded(layout.vSplit, layout.hSplit);
    applyLayout();
}

WindowLayout TfrmMain::currentLayout() const {
    WindowLayout layout;
    layout.top = y();
    layout.left = x();
    layout.height = height();
    layout.width = width();
    layout.hSplit = layout_.hSplitTop();
    layout.vSplit = layout_.treeWidth();
    for (int c = 0; c < 6; ++c)
        layout.columns[std::size_t(c)] = lstDetails->columnWidth(c);
    return layout;
}

void TfrmMain::RePosition(int t) {
    layout_.RePosition(t);
    applyLayout();
}

void TfrmMain::Splitter1Moved(int treeWidth) {
    layout_.moveSplitter1(treeWidth);
    applyLayout();
}

void TfrmMain::updateWindowFrame() {
    if (!panes_)
        return;
    // The layout's client coordinates start under the menu bar, at the top of MainDock.
    const QWidget* menu = menuWidget();
    const int clientTop = menu && !menu->isHidden() ? menu->geometry().bottom() + 1 : 0;
    const QRect panes = panes_->geometry();
    const QRect frame = frameGeometry();
    const int border = std::max(0, (frame.width() - width()) / 2);
    const int dockHeight = std::max(0, panes.top() - clientTop);
    const int statusHeight = std::max(0, height() - panes.bottom() - 1);
    layout_.setWindow(frame.width(), frame.height(), border, height() - clientTop, dockHeight,
                      statusHeight);
    applyLayout();
}

void TfrmMain::applyLayout() {
    if (!panes_)
        return;
    // Rectangles are in client coordinates; the panes' host starts under MainDock.
    const int dy = -layout_.dock.height;
    const auto place = [dy](QWidget* pane, const PaneRect& r) {
        pane->setGeometry(r.left, r.top + dy, r.width, r.height);
        pane->setVisible(r.visible);
    };
    place(etCategories, layout_.tree);
    place(Splitter1, layout_.splitter1);
    place(lstDetails, layout_.list);
    place(HSplit, layout_.hSplit);
    place(tc1, layout_.tabs);
    if (EditView->isVisible())
        EditView->viewport()->update();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The panes' host moves when toolbars come, go or wrap, and resizes with the window.
    if (watched == panes_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        try {
            updateWindowFrame();
        } catch (const std::exception&) {
            // A layout failure leaves the panes where they were.
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::connectSplitters() {
    Splitter1->pressed = [this](QPoint at) { splitter1Grab_ = at.x(); };
    Splitter1->moved = [this](QPoint at) {
        Splitter1Moved(Splitter1->x() + at.x() - splitter1Grab_);
    };
    HSplit->pressed = [this](QPoint) { layout_.beginDrag(); };
    HSplit->moved = [this](QPoint at) {
        if (layout_.dragTo(at.y()))
            applyLayout();
    };
    HSplit->released = [this] { layout_.endDrag(); };
}

void TfrmMain::FullPane() {
    setUpdatesEnabled(false);
    try {
        layout_.FullPane();
        applyLayout();
    } catch (const std::exception&) {
    }
    FullPaneOn = layout_.fullPaneOn();
    mnuFullPane->setChecked(FullPaneOn);
    setUpdatesEnabled(true);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_ || StartupFailed)
        return;
    shownOnce_ = true;
    FormShow();
    // The first activation follows once the window is up.
    QMetaObject::invokeMethod(
        this, [this] { firstActivation(); }, Qt::QueuedConnection);
}

void TfrmMain::firstActivation() {
    if (!firstActivation_ || DatabaseFailed || closed())
        return;
    // "StartMin": the window goes to the tray (or is minimised without one); the layout waited
    // for this moment (and is applied first: a minimised window keeps its size).
    if (settings_.startMin == 1) {
        LoadWindowLayout();
        RePosition(layout_.hSplitTop());
        mnuHideClick();
    }
    activateTray();
    firstActivation_ = false;
    lstDetailsClick();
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
    if (state.editView == PaneChange::EmptyAndShow) {
        keepShownClipEdit();
        EditView->clear();
    }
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
