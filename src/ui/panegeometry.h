#pragma once
// The main window's layout as numbers: the panes are rectangles in the window's client
// coordinates (y = 0 at the top of MainDock, under the menu bar), laid out and resized here
// without any widget, then applied to the real ones by TfrmMain.

#include "settings/loadsettings.h"

#include <QString>
#include <optional>

namespace scrapwell {

struct PaneRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const PaneRect&, const PaneRect&) = default;
};

inline constexpr int kSplitter1DesignWidth = 8;
// The width of Splitter1 after a return from full-pane view, and HSplit's height.
inline constexpr int kSplitterThinWidth = 3;
inline constexpr int kAddressBoxMin = 190;
inline constexpr int kAddressBoxMax = 395;

class MainLayout {
public:
    MainLayout();

    // The window as the platform reports it: outer size, width of the vertical border, the
    // client height (under the menu bar), and the heights of MainDock and StatusBar1. Aligns
    // the tree and Splitter1 (left side, dock to status bar) and lays out the rest for the
    // current top of HSplit.
    void setWindow(int outerWidth, int outerHeight, int border, int clientHeight, int dockHeight,
                   int statusHeight);

    // Lays out list, HSplit and tab pane for a splitter top t.
    void RePosition(int t);

    // HSplit drag: press, move (y relative to HSplit, as the mouse event gives it) and release.
    // A move is followed only within the limits; true when it was.
    void beginDrag() { dragging_ = true; }
    bool dragTo(int yInBar);
    void endDrag() { dragging_ = false; }
    bool dragging() const { return dragging_; }

    // Splitter1 moved: the tree takes the new width (kept inside the client width).
    void moveSplitter1(int treeWidth);

    // Full-pane view on or off; the normal layout is remembered while it is on.
    void FullPane();
    bool fullPaneOn() const { return fullPaneOn_; }

    // The layout values read from the settings: tree width and splitter top (the caller
    // sizes the window and the list columns).
    void applyLoaded(int vSplit, int hSplitTop);

    // What the close stores: the tree width and the splitter top of the normal layout.
    int treeWidth() const { return tree.width; }
    int hSplitTop() const { return hSplit.top; }

    // The address box of the web pane's toolbar, for a tab pane width.
    static int addressBoxWidth(int tabPaneWidth);
    // Set by RePosition when the web pane exists.
    bool webBrowser = false;
    int addressBox = 0;

    int outerWidth() const { return outerWidth_; }
    int outerHeight() const { return outerHeight_; }

    PaneRect dock;
    PaneRect tree;      // etCategories
    PaneRect splitter1; // Splitter1
    PaneRect list;      // lstDetails
    PaneRect hSplit;    // HSplit
    PaneRect tabs;      // tc1

private:
    void align();

    int outerWidth_ = 640;
    int outerHeight_ = 480;
    int border_ = 0;
    int clientHeight_ = 480;
    int statusHeight_ = 0;
    bool dragging_ = false;
    bool fullPaneOn_ = false;
    int savedTreeWidth_ = 0;
    int savedSplitter1Left_ = 0;
    int savedHSplitTop_ = 0;
};

// ---- The tab pane's state machine ----

enum class ViewerTab { Clip = 0, Comments = 1, WebBrowser = 2 };

enum class PaneChange { Unchanged, Show, Hide, EmptyAndShow };

struct TabState {
    PaneChange editView = PaneChange::Unchanged;
    PaneChange imageView = PaneChange::Unchanged;
    PaneChange comments = PaneChange::Unchanged;
    PaneChange editBar = PaneChange::Unchanged;
    // The web browser, webbar and WebStatus.
    PaneChange web = PaneChange::Unchanged;
    // "Clip F&ont..." and the "Font" button; nothing when unchanged.
    std::optional<bool> font;
    bool reformatButton = false;
    friend bool operator==(const TabState&, const TabState&) = default;
};

// The panes and commands for the tab shown; clipSelected and bitmapClip describe the list's
// selection.
TabState tabStateFor(ViewerTab tab, bool clipSelected, bool bitmapClip);

// "Clip" goes to "Comments", any other tab to "Clip".
ViewerTab toggledTab(ViewerTab current);

// The long part of a hint ("short|long"), the whole text when there is no bar.
QString longHint(const QString& hint);

} // namespace scrapwell
