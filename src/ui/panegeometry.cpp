/*
 * Computes the main window's pane rectangles from window metrics alone. align places the dock
 * across the top, with the tree and Splitter1 down the left side. RePosition then fits the list
 * above HSplit and the tab pane below it, right of Splitter1. Because RePosition reads the tree
 * and splitter rectangles, each mutator calls align before it. Drags, Splitter1 moves, full-pane
 * toggling and loaded settings each come down to a new tree width or splitter top. Free functions
 * map the shown tab to pane changes and pick the long part of a hint.
 */
#include "ui/panegeometry.h"

#include <algorithm>

namespace scrapwell {

MainLayout::MainLayout() {
    // Starting sizes come from WindowLayout's default values.
    const WindowLayout defaults;
    splitter1.width = kSplitter1DesignWidth;
    hSplit.height = kSplitterThinWidth;
    tree.width = defaults.vSplit;
    hSplit.top = defaults.hSplit;
    outerWidth_ = defaults.width;
    outerHeight_ = defaults.height;
    clientHeight_ = defaults.height;
    align();
    RePosition(hSplit.top);
}

void MainLayout::setWindow(int outerWidth, int outerHeight, int border, int clientHeight,
                           int dockHeight, int statusHeight) {
    outerWidth_ = outerWidth;
    outerHeight_ = outerHeight;
    border_ = border;
    clientHeight_ = clientHeight;
    statusHeight_ = statusHeight;
    dock.height = dockHeight;
    align();
    RePosition(hSplit.top);
}

void MainLayout::align() {
    // MainDock across the top; the tree and Splitter1 aligned left from the dock down to the
    // status bar.
    dock.left = 0;
    dock.top = 0;
    dock.width = outerWidth_ - 2 * border_;
    tree.left = 0;
    tree.top = dock.bottom();
    // The tree spans the client height less the dock and the status bar, never below zero.
    tree.height = std::max(0, clientHeight_ - dock.height - statusHeight_);
    splitter1.left = tree.right();
    splitter1.top = tree.top;
    splitter1.height = tree.height;
}

void MainLayout::RePosition(int t) {
    list.top = tree.top;
    list.left = splitter1.left + splitter1.width;
    // Example: outer width 640, tree 150, splitter 8 and border 4 give a list width of 474.
    list.width = std::max(0, outerWidth_ - tree.width - splitter1.width - 2 * border_);
    hSplit.left = list.left;
    hSplit.width = list.width;
    hSplit.top = t;
    // A splitter above the list's top leaves the list empty, not negative.
    list.height = std::max(0, hSplit.top - dock.height);
    tabs.top = hSplit.bottom();
    tabs.width = list.width;
    tabs.left = list.left;
    // The tab pane takes what remains of the tree height. Example: tree 400, list 200 and HSplit 3
    // leave 197.
    tabs.height = std::max(0, tree.height - list.height - hSplit.height);
    if (webBrowser)
        addressBox = addressBoxWidth(tabs.width);
}

int MainLayout::addressBoxWidth(int tabPaneWidth) {
    // 176 pixels are kept for the rest of the toolbar. Example: a 500 pane gives 324, while a 300
    // pane gives 124, which is raised to 190.
    return std::clamp(tabPaneWidth - 176, kAddressBoxMin, kAddressBoxMax);
}

bool MainLayout::dragTo(int yInBar) {
    if (!dragging_)
        return false;
    // Converts the bar-relative y into client coordinates.
    const int y = yInBar + hSplit.top;
    // A move is accepted only more than 20 pixels below the dock and more than dock height plus 50
    // above the outer bottom. Outside that range the bar stays where it was.
    if (dock.top + dock.height + 20 < y && y < outerHeight_ - dock.height - 50) {
        RePosition(y);
        return true;
    }
    return false;
}

void MainLayout::moveSplitter1(int treeWidth) {
    // The upper bound keeps room for Splitter1 inside the client width.
    tree.width = std::clamp(treeWidth, 0, std::max(0, outerWidth_ - 2 * border_ - splitter1.width));
    align();
    RePosition(hSplit.top);
}

void MainLayout::FullPane() {
    // The normal layout is saved only when full-pane view turns on, and restored when it turns
    // off.
    fullPaneOn_ = !fullPaneOn_;
    if (fullPaneOn_) {
        savedTreeWidth_ = tree.width;
        savedSplitter1Left_ = splitter1.left;
        savedHSplitTop_ = hSplit.top;
        tree.width = 0;
        splitter1.width = 0;
        hSplit.height = 0;
        align();
        // A splitter top at the dock's height gives the list zero height, so the tab pane fills
        // the space.
        hSplit.top = dock.height;
    } else {
        splitter1.width = kSplitterThinWidth;
        hSplit.height = kSplitterThinWidth;
        tree.width = savedTreeWidth_;
        align();
        // Restored after align because align recomputes splitter1.left from tree.right().
        splitter1.left = savedSplitter1Left_;
        hSplit.top = savedHSplitTop_;
    }
    tree.visible = !fullPaneOn_;
    splitter1.visible = !fullPaneOn_;
    hSplit.visible = !fullPaneOn_;
    RePosition(hSplit.top);
}

void MainLayout::applyLoaded(int vSplit, int hSplitTop) {
    tree.width = std::max(0, vSplit);
    align();
    RePosition(hSplitTop);
}

TabState tabStateFor(ViewerTab tab, bool clipSelected, bool bitmapClip) {
    using enum PaneChange;
    switch (tab) {
    case ViewerTab::Clip:
        if (clipSelected && bitmapClip)
            return {Unchanged, Show, Hide, Hide, Hide, false, false};
        // The edit view is emptied as well as shown when no clip is selected.
        return {clipSelected ? Show : EmptyAndShow, Unchanged, Hide, Show, Hide, true, true};
    case ViewerTab::Comments:
        return {Hide, Hide, Show, Hide, Hide, false, false};
    case ViewerTab::WebBrowser:
        // A nullopt font leaves the font commands as they are.
        return {Hide, Hide, Hide, Hide, Show, std::nullopt, false};
    }
    // Reached only for a value outside the enum; every pane is then left Unchanged.
    return {};
}

ViewerTab toggledTab(ViewerTab current) {
    return current == ViewerTab::Clip ? ViewerTab::Comments : ViewerTab::Clip;
}

QString longHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // The text after the first bar. Example: "Save|Save the clip" gives "Save the clip".
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace scrapwell
