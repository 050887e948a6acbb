// The main window's layout and state: the pane arithmetic and the tab state machine without a
// window, then the command set, the hints, full-pane view and the splitter drag on the real
// window.

#include "fileevents.h"
#include "icontheme.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/main.h"
#include "ui/panegeometry.h"
#include "ui/splitterbar.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace scrapwell {

using namespace test::parts;

std::ostream& operator<<(std::ostream& os, const PaneRect& r) {
    return os << '(' << r.left << ',' << r.top << ' ' << r.width << 'x' << r.height
              << (r.visible ? "" : " hidden") << ')';
}

namespace {

// ---- The layout as numbers ----

// A 640 x 480 window without frame: 20 pixels of status bar, a dock of 27.
constexpr int kDock = 27;
constexpr int kStatus = 20;

MainLayout laidOut(int outerWidth = 640, int outerHeight = 480, int border = 0) {
    MainLayout layout;
    layout.setWindow(outerWidth, outerHeight, border, outerHeight, kDock, kStatus);
    return layout;
}

TEST(MainLayout, MissingOrUnreadableValuesGiveTheDefaultLayout) {
    MemorySettingsBackend settings;
    // Not decimal integers: each is taken as missing.
    settings.writeString(QStringLiteral("HSplit"), QStringLiteral("abc"));
    settings.writeString(QStringLiteral("VSplit"), QStringLiteral("12px"));
    settings.writeString(QStringLiteral("Col3"), QString());
    settings.writeString(QStringLiteral("Left"), QStringLiteral("1.5"));
    const WindowLayout read = readWindowLayout(settings);
    EXPECT_EQ(read.height, 480);
    EXPECT_EQ(read.width, 640);
    EXPECT_FALSE(read.top);
    EXPECT_FALSE(read.left);
    EXPECT_EQ(read.hSplit, 190);
    EXPECT_EQ(read.vSplit, 105);
    EXPECT_EQ(read.columns, (std::array<int, 6>{200, 50, 75, 100, 50, 200}));

    MainLayout layout = laidOut();
    layout.applyLoaded(read.vSplit, read.hSplit);
    const int treeHeight = 480 - kDock - kStatus;
    EXPECT_EQ(layout.tree, (PaneRect{0, kDock, 105, treeHeight}));
    EXPECT_EQ(layout.splitter1, (PaneRect{105, kDock, 8, treeHeight}));
    EXPECT_EQ(layout.list, (PaneRect{113, kDock, 527, 190 - kDock}));
    EXPECT_EQ(layout.hSplit, (PaneRect{113, 190, 527, 3}));
    // The tab pane ends where the tree ends.
    EXPECT_EQ(layout.tabs, (PaneRect{113, 193, 527, treeHeight - (190 - kDock) - 3}));
    EXPECT_EQ(layout.tabs.bottom(), layout.tree.bottom());
}

TEST(MainLayout, WindowBorderNarrowsTheRightHandPanes) {
    MainLayout layout = laidOut(640, 480, 4);
    EXPECT_EQ(layout.list.width, 640 - 105 - 8 - 2 * 4);
    EXPECT_EQ(layout.tabs.width, layout.list.width);
    EXPECT_EQ(layout.hSplit.width, layout.list.width);
}

TEST(MainLayout, SplitterDragStaysBetweenTheDockAndTheWindowBottom) {
    // In window coordinates: more than 20 below the dock, less than dock + 50 above the
    // window's outer bottom (480 - 27 - 50 = 403).
    const struct {
        int y;
        bool followed;
    } cases[] = {{47, false}, {48, true}, {300, true}, {402, true}, {403, false}, {-5, false}};
    for (const auto& c : cases) {
        MainLayout layout = laidOut();
        layout.beginDrag();
        // The mouse reports y relative to the bar.
        EXPECT_EQ(layout.dragTo(c.y - layout.hSplit.top), c.followed) << c.y;
        EXPECT_EQ(layout.hSplit.top, c.followed ? c.y : 190) << c.y;
        EXPECT_EQ(layout.list.bottom(), layout.hSplit.top) << c.y;
        EXPECT_EQ(layout.tabs.top, layout.hSplit.bottom()) << c.y;
        layout.endDrag();
    }
    MainLayout layout = laidOut();
    EXPECT_FALSE(layout.dragTo(60)) << "a move without a press does nothing";
    EXPECT_EQ(layout.hSplit.top, 190);
}

TEST(MainLayout, FullPaneFillsTheWindowAndComesBackWithThinSplitters) {
    MainLayout layout = laidOut();
    layout.applyLoaded(150, 230);
    const int treeHeight = layout.tree.height;

    layout.FullPane();
    EXPECT_TRUE(layout.fullPaneOn());
    EXPECT_EQ(layout.tree.width, 0);
    EXPECT_FALSE(layout.tree.visible);
    EXPECT_EQ(layout.list.height, 0);
    EXPECT_EQ(layout.tabs, (PaneRect{0, kDock, 640, treeHeight}));

    layout.FullPane();
    EXPECT_FALSE(layout.fullPaneOn());
    EXPECT_EQ(layout.tree, (PaneRect{0, kDock, 150, treeHeight}));
    EXPECT_EQ(layout.splitter1, (PaneRect{150, kDock, 3, treeHeight}));
    EXPECT_EQ(layout.hSplit, (PaneRect{153, 230, 640 - 153, 3}));
    EXPECT_EQ(layout.list, (PaneRect{153, kDock, 640 - 153, 230 - kDock}));
    EXPECT_EQ(layout.treeWidth(), 150);
    EXPECT_EQ(layout.hSplitTop(), 230);
}

TEST(MainLayout, Splitter1KeepsTheTreeInsideTheWindow) {
    const struct { int asked, tree; } cases[] = {{160, 160}, {-30, 0}, {900, 640 - 8}};
    for (const auto& c : cases) {
        MainLayout layout = laidOut();
        layout.moveSplitter1(c.asked);
        EXPECT_EQ(layout.tree.width, c.tree) << c.asked;
        EXPECT_EQ(layout.list.left, c.tree + 8) << c.asked;
        EXPECT_EQ(layout.list.right(), 640) << c.asked;
    }
}

TEST(MainLayout, AddressBoxStaysBetween190And395) {
    const std::pair<int, int> cases[] = {{0, 190},   {366, 190}, {367, 191},
                                         {500, 324}, {571, 395}, {2000, 395}};
    for (const auto& [pane, box] : cases)
        EXPECT_EQ(MainLayout::addressBoxWidth(pane), box) << pane;
    MainLayout layout = laidOut(1200, 600);
    layout.webBrowser = true;
    layout.RePosition(200);
    EXPECT_EQ(layout.addressBox, 395);
}

// ---- The tab state machine ----

TEST(TabStateMachine, PanesAndCommandsForEachTab) {
    using enum PaneChange;
    const struct {
        ViewerTab tab;
        bool selected, bitmap;
        TabState state;
    } cases[] = {
        {ViewerTab::Clip, false, false, {EmptyAndShow, Unchanged, Hide, Show, Hide, true, true}},
        {ViewerTab::Clip, true, true, {Unchanged, Show, Hide, Hide, Hide, false, false}},
        {ViewerTab::Clip, true, false, {Show, Unchanged, Hide, Show, Hide, true, true}},
        {ViewerTab::Comments, true, true, {Hide, Hide, Show, Hide, Hide, false, false}},
        {ViewerTab::Comments, false, false, {Hide, Hide, Show, Hide, Hide, false, false}},
        {ViewerTab::WebBrowser, true, false, {Hide, Hide, Hide, Hide, Show, std::nullopt, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabStateFor(c.tab, c.selected, c.bitmap), c.state)
            << int(c.tab) << ' ' << c.selected << c.bitmap;
    EXPECT_EQ(toggledTab(ViewerTab::Clip), ViewerTab::Comments);
    EXPECT_EQ(toggledTab(ViewerTab::Comments), ViewerTab::Clip);
    EXPECT_EQ(toggledTab(ViewerTab::WebBrowser), ViewerTab::Clip);
}

TEST(Hints, StatusBarShowsTheLongPart) {
    EXPECT_EQ(longHint(QStringLiteral("Back|Previous Page")), "Previous Page");
    EXPECT_EQ(longHint(QStringLiteral("|Press F1 for Help")), "Press F1 for Help");
    EXPECT_EQ(longHint(QStringLiteral("Compress data")), "Compress data");
}

// ---- The real window ----

class MainWindowLayoutTest : public ::testing::Test {
protected:
    std::unique_ptr<TfrmMain> start() {
        MainWindowServices services{settings, messages, {}, {}, nullptr};
        services.urlLauncher = &launcher;
        services.helpFile = helpFile;
        auto w = std::make_unique<TfrmMain>(services);
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        return w;
    }
    QString setting(const char* name) { return settings.readString(QString::fromLatin1(name)); }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
    FakeUrlLauncher launcher;
    QString helpFile = profile.tmpDir() + QStringLiteral("/help.html");
};

struct Command {
    const char* action;
    const char* caption;
    const char* shortcut;
    bool enabled;
    bool checkable = false;
    bool checked = false;
};

// The menus as the user meets them at start.
const Command kMenuCommands[] = {
    {"mnuNew", "&New (Manual Entry)", "Ctrl+N", true},
    {"mnuSave", "&Save", "", true},
    {"mnuSaveAs", "Save &As ...", "", false},
    {"mnuPageSetup", "Page Set&up ...", "", true},
    {"mnuPrintPreview", "Print Pre&view ...", "", false},
    {"mnuPrint", "&Print ...", "Ctrl+P", false},
    {"mnuPrintSelected", "P&rint Selected Clips", "", false},
    {"mnuMergeToClip", "To New &Clip", "", false},
    {"mnuMergeToFile", "To &File", "", false},
    {"mnuBackup", "&Backup Database", "", true},
    {"mnuExportList", "&Export Category List", "", true},
    {"mnuPostBookmark", "Post to &Pinboard", "", false},
    {"mnuEmail", "Send Clip by Emai&l...", "", false},
    {"mnuHide", "&Hide Scrapwell", "", true},
    {"mnuExit", "E&xit", "", true},
    {"mnuUndo", "&Undo", "Ctrl+Z", true},
    {"mnuCut", "Cu&t", "", false},
    {"mnuCopy", "&Copy", "Ctrl+C", false},
    {"mnuPaste", "&Paste", "Ctrl+V", true},
    {"mnuDelete", "&Delete", "Shift+Del", false},
    {"mnuSelectAll", "Se&lect All", "Ctrl+A", true},
    {"mnuSearch", "&Search Clips...", "Ctrl+Alt+F", true},
    {"mnuFindWithin", "Find Within Clip...", "Ctrl+F", false},
    {"mnuReplaceWithin", "Replace Within Clip...", "Ctrl+R", false},
    {"mnuRefresh", "&Refresh", "F5", true},
    {"mnuHKs", "&HotKey Items Only", "", true, true, false},
    {"mnuToggleClipComments", "&Toggle Clip/Comments", "Ctrl+T", true},
    {"mnuFullPane", "&Full Pane View", "F11", true, true, false},
    {"mnuCatProperties", "Category &Properties", "", false},
    {"mnuNewCategory", "New &Category", "Ctrl+Ins", true},
    {"mnuRenameCategory", "&Rename Category", "", true},
    {"mnuDeleteCategory", "&Delete Category", "Ctrl+Del", true},
    {"mnuProp", "&Item Properties", "", false},
    {"mnuRules", "&Filters / Rules", "", true},
    {"mnuPack", "&Pack Data", "", true},
    {"mnuEmptyTrash", "&Empty Trash", "", false},
    {"mnuLaunchURL", "&Launch URL", "Ctrl+L", false},
    {"mnuViewAsHTML", "View as &HTML", "", false},
    {"mnuReformat", "Reforma&t Clip", "", false},
    {"mnuUpperCase", "&Upper Case", "", false},
    {"mnuSpellCheck", "&Spell Check Clip", "", false},
    {"mnuFilterSelected", "Filte&r Selected Clips", "", false},
    {"mnuCapOn", "Capture O&n", "", true, true, true},
    {"mnuRulesOn", "&Rules Enabled", "", true, true, true},
    {"mnuMagicPaste", "&MagicPaste On", "", true, true, false},
    {"mnuAppendClips", "&Append Clips", "", true, true, false},
    {"mnuLaunchOnSelect", "Launch &URL on Select", "", true, true, false},
    {"mnuCaptureScreen", "Capture Screen", "Shift+F12", true},
    {"mnuCaptureArea", "Capture Screen Area", "Shift+Ctrl+F12", true},
    {"mnuOptions", "&Options ...", "", true},
    {"mnuContents", "&Contents", "", true},
    {"mnuOtherSoftware", "&Other Time Saving Software", "", true},
    {"mnuDonate", "&Donate (&& Help Fund Development)", "", true},
    {"mnuReconnect", "&Reconnect to Clipboard Chain", "", true},
    {"mnuAbout", "&About Scrapwell", "", true},
    {"popCopy", "&Copy Clip", "Ctrl+C", false},
    {"popDelete", "&Delete Clip", "Shift+Del", false},
    {"popPrint", "Print", "", false},
    {"popMergeToFile", "Merge to &File", "", false},
    {"popSelectAll", "Se&lect All", "", true},
    {"popNewCategory", "New &Category", "Ctrl+Ins", true},
    {"popDeleteCategory", "&Delete Category", "Ctrl+Del", true},
    {"vpPaste", "&Paste", "Ctrl+V", true},
    {"vpUndo", "&Undo", "Ctrl+Z", true},
    {"vpSaveAs", "Save &As...", "", false},
    {"vpViewAsHTML", "View as &HTML", "", false},
};

QStringList captions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(MainWindowLayoutTest, CommandsCarryCaptionShortcutAndStartState) {
    // A start without a selected clip and without a category commands' helper interfering:
    // the state straight after creation, before the window shows.
    auto w = start();
    for (const Command& c : kMenuCommands) {
        const QAction* a = action(*w, c.action);
        ASSERT_NE(a, nullptr) << c.caption;
        EXPECT_EQ(a->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.caption;
        EXPECT_EQ(a->isCheckable(), c.checkable) << c.caption;
        EXPECT_EQ(a->isChecked(), c.checked) << c.caption;
        EXPECT_FALSE(a->statusTip().isEmpty()) << c.caption;
    }
    // Initial enabling, where no other concern changes it at start.
    for (const Command& c : kMenuCommands) {
        const QAction* a = action(*w, c.action);
        if (!c.enabled) {
            EXPECT_FALSE(a->isEnabled()) << c.caption;
        }
    }

    // Menu order and separators, and the pop-ups.
    QStringList menus;
    for (const QAction* a : w->menuBar()->actions())
        menus.append(a->text());
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Categories", "&Tools", "&Help"}));
    EXPECT_EQ(captions(menu(*w, "DetPop")),
              (QStringList{"&Copy Clip", "&Delete Clip", "&Item Properties", "-", "Print",
                           "Save As", "&Merge to Clip", "Merge to &File", "Send Clip by &Email",
                           "-", "Se&lect All"}));
    EXPECT_EQ(captions(menu(*w, "CatPop")),
              (QStringList{"&Set as Default", "Category &Properties", "-", "New &Category",
                           "&Rename Category", "&Delete Category"}));
    EXPECT_EQ(captions(menu(*w, "ViewerPop")),
              (QStringList{"&Copy", "&Paste", "&Undo", "&Reformat", "Change Ca&se...",
                           "Save &As...", "-", "View as &HTML", "Show &Formatting"}));
    // Only a large clip stored with formatting offers it.
    EXPECT_FALSE(action(*w, "vpShowFormatting")->isVisible());
    EXPECT_EQ(captions(menu(*w, "mnuChangeCase")),
              (QStringList{"&Upper Case", "&Lower Case", "&Mixed Case", "&Toggle Case"}));
    EXPECT_EQ(action(*w, "mnuSave")->statusTip(), "Save all changes to database");
    EXPECT_EQ(action(*w, "mnuMagicPaste")->statusTip(), "Allow copy to paste into active app");
}

QStringList buttonTexts(const QToolBar* bar) {
    QStringList out;
    for (const QAction* a : bar->actions())
        out.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(MainWindowLayoutTest, ToolbarButtonsRunAndFollowTheirCommand) {
    auto w = start();
    EXPECT_EQ(buttonTexts(mainToolbar(*w, "FileBar")),
              (QStringList{"New Manual Entry", "Save As", "Print", "Send Clip by Email"}));
    EXPECT_EQ(buttonTexts(mainToolbar(*w, "EditBar")),
              (QStringList{"Delete Item", "Copy Item", "Search Clips", "Font"}));
    EXPECT_EQ(buttonTexts(mainToolbar(*w, "ToolsBar")),
              (QStringList{"New Category", "Properties/Edit", "Filters/Rules", "Pack Data",
                           "Empty Trash", "Launch URL", "Reformat Text Clip", "Spell Check Clip",
                           "-", "Help", "Donate"}));
    auto* donate = w->findChild<QAction*>(QStringLiteral("tbDonate"));
    ASSERT_NE(donate, nullptr);
    EXPECT_EQ(donate->statusTip(), "Please donate if you like this software");

    // Each button follows its command's enabled state, both ways.
    auto* tbDelete = w->findChild<QAction*>(QStringLiteral("tbDelete"));
    ASSERT_NE(tbDelete, nullptr);
    EXPECT_EQ(tbDelete->statusTip(), "Delete Item");
    action(*w, "mnuDelete")->setEnabled(true);
    EXPECT_TRUE(tbDelete->isEnabled());
    action(*w, "mnuDelete")->setEnabled(false);
    EXPECT_FALSE(tbDelete->isEnabled());

    // "Help" runs "&Contents".
    QFile help(helpFile);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    w->findChild<QAction*>(QStringLiteral("tbHelp"))->trigger();
    ASSERT_EQ(launcher.opened().size(), 1);
    EXPECT_EQ(launcher.opened()[0], QUrl::fromLocalFile(helpFile));
}

TEST_F(MainWindowLayoutTest, EveryToolbarButtonHasAPictureAndSaysWhatItDoes) {
    // A desktop whose theme has almost nothing: our own icons must stand in everywhere.
    test::TestIconTheme theme;
    auto w = start();
    int buttons = 0;
    for (QToolBar* bar : {mainToolbar(*w, "FileBar"), mainToolbar(*w, "EditBar"),
                          mainToolbar(*w, "ToolsBar"), EditBar(*w)}) {
        EXPECT_FALSE(bar->accessibleDescription().isEmpty()) << bar->objectName().toStdString();
        for (QAction* action : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            if (action->isSeparator() || !button)
                continue;
            ++buttons;
            const std::string name = action->objectName().toStdString();
            EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << name << " is only a word";
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
            const QString description = button->accessibleDescription();
            EXPECT_FALSE(description.isEmpty()) << name;
            EXPECT_NE(description, action->text()) << name << ": the description repeats the name";
        }
    }
    EXPECT_GE(buttons, 18);
    // The theme's picture reaches the button through its command.
    auto* tbCopy = w->findChild<QAction*>(QStringLiteral("tbCopy"));
    ASSERT_NE(tbCopy, nullptr);
    EXPECT_EQ(theme.centre(tbCopy->icon()), theme.red());
}

TEST_F(MainWindowLayoutTest, F1OpensTheHelpFromAnyPane) {
    QFile help(helpFile);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    auto w = start();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (QWidget* pane : std::initializer_list<QWidget*>{lstDetails(*w), etCategories(*w)}) {
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_F1);
    }
    ASSERT_EQ(launcher.opened().size(), 2);
    EXPECT_EQ(launcher.opened()[1], QUrl::fromLocalFile(helpFile));
}

TEST_F(MainWindowLayoutTest, HelpAndAboutGoThroughTheMessages) {
    auto w = start();
    // No help file: said so, nothing opened.
    action(*w, "mnuContents")->trigger();
    EXPECT_TRUE(launcher.opened().isEmpty());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0], kHelpMissingMessage.arg(helpFile));

    // A browser that cannot be started is reported, not passed over.
    QFile help(helpFile);
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    launcher.succeeds = false;
    action(*w, "mnuContents")->trigger();
    EXPECT_EQ(launcher.opened().size(), 1);
    ASSERT_EQ(messages.messages().size(), 2);
    EXPECT_EQ(messages.messages()[1], kHelpNotOpenedMessage.arg(helpFile));
    EXPECT_EQ(messages.shown()[1].icon, MessageIcon::Error);

    action(*w, "mnuAbout")->trigger();
    ASSERT_EQ(messages.shown().size(), 3);
    EXPECT_EQ(messages.shown()[2].caption, "About Scrapwell");
    EXPECT_TRUE(messages.shown()[2].text.startsWith("Scrapwell 0.1.0"));
    EXPECT_TRUE(messages.shown()[2].text.contains("\nNumber of Copies Made: 0"));
}

TEST_F(MainWindowLayoutTest, StatusPanelZeroShowsTheLongHint) {
    auto w = start();
    EXPECT_EQ(w->statusPanelText(0), "Press F1 for Help");
    action(*w, "mnuPack")->showStatusText(w.get());
    EXPECT_EQ(w->statusPanelText(0), "Compress data");
    // Off the item, the window's own hint.
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(etCategories(*w), &leave);
    EXPECT_EQ(w->statusPanelText(0), "Press F1 for Help");
    QStatusTipEvent overList{lstDetails(*w)->statusTip()};
    QApplication::sendEvent(lstDetails(*w), &overList);
    EXPECT_EQ(w->statusPanelText(0), "Press F1 for Help");
    // Nothing of the hints goes over the panels as a temporary message.
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
}

TEST_F(MainWindowLayoutTest, ToggleClipCommentsAndTheTabStates) {
    auto w = start();
    w->show();
    lstDetails(*w)->clearSelection();
    tc1(*w)->setCurrentIndex(0);
    w->tc1Change();
    EditView(*w)->setPlainText(QStringLiteral("left over"));

    action(*w, "mnuToggleClipComments")->trigger();
    EXPECT_EQ(tc1(*w)->currentIndex(), 1);
    EXPECT_FALSE(EditView(*w)->isVisible());
    EXPECT_TRUE(memoComments(*w)->isVisible());
    EXPECT_FALSE(EditBar(*w)->isVisibleTo(w.get()));
    EXPECT_FALSE(action(*w, "mnuClipFont")->isEnabled());
    EXPECT_FALSE(action(*w, "tbFont")->isEnabled());
    EXPECT_FALSE(action(*w, "tbReformat")->isEnabled());
    // The Edit menu offers the font only while the editor shows.
    auto* edit = qobject_cast<QMenu*>(action(*w, "mnuClipFont")->associatedObjects().first());
    ASSERT_NE(edit, nullptr);
    action(*w, "mnuClipFont")->setEnabled(true);
    emit edit->aboutToShow();
    EXPECT_FALSE(action(*w, "mnuClipFont")->isEnabled());

    // Back on "Clip" without a selected clip: the editor is emptied and shown.
    action(*w, "mnuToggleClipComments")->trigger();
    EXPECT_EQ(tc1(*w)->currentIndex(), 0);
    EXPECT_TRUE(EditView(*w)->isVisible());
    EXPECT_TRUE(EditView(*w)->toPlainText().isEmpty());
    EXPECT_TRUE(EditBar(*w)->isVisible());
    EXPECT_TRUE(action(*w, "mnuClipFont")->isEnabled());
    EXPECT_TRUE(action(*w, "tbReformat")->isEnabled());
    emit edit->aboutToShow();
    EXPECT_TRUE(action(*w, "mnuClipFont")->isEnabled());

    // A click on a tab runs the change as well; setting the index alone does not.
    QTabBar* tabs = tc1(*w)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(tc1(*w)->currentIndex(), 1);
    EXPECT_FALSE(EditView(*w)->isVisible());
    EXPECT_FALSE(action(*w, "tbReformat")->isEnabled());
    tc1(*w)->setCurrentIndex(0);
    EXPECT_FALSE(action(*w, "tbReformat")->isEnabled());
    w->tc1Change();
    EXPECT_TRUE(action(*w, "tbReformat")->isEnabled());
}

// Where a pane is, in the layout's client coordinates (y = 0 at the top of MainDock).
PaneRect placed(const TfrmMain& w, const QWidget* pane) {
    const QWidget* host = w.centralWidget();
    const QRect g = pane->geometry();
    return {g.x(), g.y() + w.paneLayout().dock.height, g.width(), g.height(),
            pane->isVisibleTo(host)};
}

void expectPanesWhereTheLayoutSays(const TfrmMain& w) {
    const MainLayout& l = w.paneLayout();
    EXPECT_EQ(placed(w, etCategories(w)), l.tree);
    EXPECT_EQ(placed(w, Splitter1(w)), l.splitter1);
    EXPECT_EQ(placed(w, lstDetails(w)), l.list);
    EXPECT_EQ(placed(w, HSplit(w)), l.hSplit);
    EXPECT_EQ(placed(w, tc1(w)), l.tabs);
}

TEST_F(MainWindowLayoutTest, PanesTakeTheComputedGeometry) {
    {
        auto first = start(); // a first run makes the data
    }
    settings.writeString(QStringLiteral("Width"), QStringLiteral("760"));
    settings.writeString(QStringLiteral("Height"), QStringLiteral("540"));
    settings.writeString(QStringLiteral("VSplit"), QStringLiteral("140"));
    settings.writeString(QStringLiteral("HSplit"), QStringLiteral("220"));
    auto w = start();
    w->show();
    QApplication::processEvents();
    const MainLayout& l = w->paneLayout();
    const QWidget* host = w->centralWidget();
    ASSERT_GT(l.dock.height, 0) << "MainDock holds the toolbars";
    EXPECT_EQ(l.tree.width, 140);
    EXPECT_EQ(l.hSplit.top, 220);
    EXPECT_EQ(l.splitter1.width, 8);
    EXPECT_EQ(l.hSplit.height, 3);
    // The panes fill their host: list and tab pane to its right edge, tab pane to its bottom.
    EXPECT_EQ(l.list.right(), host->width());
    EXPECT_EQ(l.tabs.bottom() - l.dock.height, host->height());
    expectPanesWhereTheLayoutSays(*w);
    EXPECT_EQ(HSplit(*w)->cursor().shape(), Qt::SizeVerCursor);

    // The window grows: the panes follow, the tree and the splitter top stay.
    w->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(l.list.right(), w->centralWidget()->width());
    EXPECT_EQ(l.tree.width, 140);
    EXPECT_EQ(l.hSplit.top, 220);
    expectPanesWhereTheLayoutSays(*w);

    // A drag on HSplit moves it by the pointer's way; one too far up is not followed.
    const auto mouse = [&](QEvent::Type type, int y) {
        QMouseEvent e(type, QPointF(10, y), HSplit(*w)->mapToGlobal(QPointF(10, y)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(HSplit(*w), &e);
    };
    mouse(QEvent::MouseButtonPress, 1);
    // The pointer's y in the bar plus the bar's top is the new top.
    mouse(QEvent::MouseMove, 61);
    EXPECT_EQ(l.hSplit.top, 281);
    mouse(QEvent::MouseMove, l.dock.height + 20 - 281);
    EXPECT_EQ(l.hSplit.top, 281);
    mouse(QEvent::MouseButtonRelease, 0);
    mouse(QEvent::MouseMove, 30);
    EXPECT_EQ(l.hSplit.top, 281) << "no drag after the release";
    expectPanesWhereTheLayoutSays(*w);

    // Splitter1 follows the pointer sideways and the tree takes the width.
    const auto sideways = [&](QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, 5), Splitter1(*w)->mapToGlobal(QPointF(x, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Splitter1(*w), &e);
    };
    EXPECT_EQ(Splitter1(*w)->cursor().shape(), Qt::SizeHorCursor);
    sideways(QEvent::MouseButtonPress, 2);
    sideways(QEvent::MouseMove, 32);
    EXPECT_EQ(l.tree.width, 170);
    EXPECT_EQ(etCategories(*w)->width(), 170);
    EXPECT_EQ(lstDetails(*w)->x(), 178);
    expectPanesWhereTheLayoutSays(*w);

    // Full-pane view: the tab pane takes the whole host; back, the splitters are thin.
    action(*w, "mnuFullPane")->trigger();
    EXPECT_TRUE(w->fullPaneOn());
    EXPECT_TRUE(action(*w, "mnuFullPane")->isChecked());
    EXPECT_FALSE(etCategories(*w)->isVisible());
    EXPECT_EQ(tc1(*w)->geometry(), host->rect());
    expectPanesWhereTheLayoutSays(*w);
    action(*w, "mnuFullPane")->trigger();
    EXPECT_FALSE(w->fullPaneOn());
    EXPECT_FALSE(action(*w, "mnuFullPane")->isChecked());
    EXPECT_TRUE(etCategories(*w)->isVisible());
    EXPECT_EQ(Splitter1(*w)->width(), 3);
    EXPECT_EQ(etCategories(*w)->width(), 170);
    expectPanesWhereTheLayoutSays(*w);
}

TEST_F(MainWindowLayoutTest, ClosingInFullPaneViewStoresTheNormalLayout) {
    { auto first = start(); }
    settings.writeString(QStringLiteral("VSplit"), QStringLiteral("150"));
    settings.writeString(QStringLiteral("HSplit"), QStringLiteral("210"));
    auto w = start();
    w->show();
    w->Splitter1Moved(170);
    w->FullPane();
    ASSERT_TRUE(w->fullPaneOn());
    w->close();
    EXPECT_FALSE(w->fullPaneOn());
    EXPECT_EQ(setting("VSplit"), "170");
    EXPECT_EQ(setting("HSplit"), "210");
}

TEST_F(MainWindowLayoutTest, NoLayoutValuesOpen640By480AtTheStartingLeftEdge) {
    { auto first = start(); }
    for (const char* name : {"Height", "Width", "Top", "Left", "HSplit", "VSplit", "Col0", "Col1",
                             "Col2", "Col3", "Col4", "Col5"})
        settings.writeString(QString::fromLatin1(name), QString());
    auto w = start();
    w->show();
    EXPECT_EQ(w->width(), 640);
    EXPECT_EQ(w->height(), 480);
    EXPECT_EQ(w->paneLayout().treeWidth(), 105);
    EXPECT_EQ(w->paneLayout().hSplitTop(), 190);
    const int widths[] = {200, 50, 75, 100, 50, 200};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(lstDetails(*w)->columnWidth(c), widths[c]) << c;
    w->close();
    // The close writes the twelve values back, in their order.
    EXPECT_EQ(setting("Width"), "640");
    EXPECT_EQ(setting("HSplit"), "190");
    EXPECT_EQ(setting("Col5"), "200");
}

// A damaged or hand-edited file: the window takes what the screen can show, and the close
// writes back what the window had, not the stored values.
TEST_F(MainWindowLayoutTest, HugeOrOffScreenValuesFitTheScreenAndWhatIsUsedIsWritten) {
    { auto first = start(); }
    settings.writeString(QStringLiteral("Height"), QStringLiteral("2147483647"));
    settings.writeString(QStringLiteral("Width"), QStringLiteral("2147483647"));
    settings.writeString(QStringLiteral("Top"), QStringLiteral("-2147483648"));
    settings.writeString(QStringLiteral("Left"), QStringLiteral("2147483647"));
    auto w = start();
    w->show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_FALSE(area.isEmpty());
    EXPECT_LE(w->width(), area.width());
    EXPECT_LE(w->height(), area.height());
    EXPECT_GT(w->width(), 0);
    EXPECT_TRUE(area.contains(w->pos())) << w->x() << ',' << w->y();
    const QSize used = w->size();
    const QPoint at = w->pos();
    w->close();
    EXPECT_EQ(setting("Width"), QString::number(used.width()));
    EXPECT_EQ(setting("Height"), QString::number(used.height()));
    EXPECT_EQ(setting("Left"), QString::number(at.x()));
    EXPECT_EQ(setting("Top"), QString::number(at.y()));
}

// A settings file with a line of 50 MB: the start and the close read it once and save it once
// each, however many settings they read and write.
TEST_F(MainWindowLayoutTest, AHugeSettingsFileIsReadOnceAndSavedOncePerStartAndClose) {
    { auto first = start(); }
    {
        QFile ini(profile.iniFile());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[Junk]\nLine=" + QByteArray(50 * 1024 * 1024, 'x') + "\n");
    }
    // A fresh session, as at the next start.
    QSettingsBackend session;
    test::FileEvents file(QFileInfo(profile.iniFile()).path(), QStringLiteral("Scrapwell.conf"));
    ASSERT_TRUE(file.watching());
    MainWindowServices services{session, messages, {}, {}, nullptr};
    services.urlLauncher = &launcher;
    auto w = std::make_unique<TfrmMain>(services);
    ASSERT_FALSE(w->startupFailed());
    w->show();
    EXPECT_EQ(file.opens(), 1);
    EXPECT_LE(file.saves(), 1);
    file.reset();
    w->close();
    w.reset();
    EXPECT_EQ(file.saves(), 1);
    EXPECT_LE(file.opens(), 1);
    EXPECT_EQ(
        QSettings(profile.iniFile(), QSettings::IniFormat).value("Junk/Line").toByteArray().size(),
        50 * 1024 * 1024);
}

TEST(WindowPlacement, FitsInsideTheScreenArea) {
    const QRect area(0, 0, 1280, 800);
    const struct {
        WindowPlacement wanted;
        WindowPlacement fitted;
    } cases[] = {
        {{10, 20, 640, 480}, {10, 20, 640, 480}},                  // fits: unchanged
        {{0, 0, 2147483647, 2147483647}, {0, 0, 1280, 800}},       // too large
        {{2147483647, -2147483647, 640, 480}, {640, 0, 640, 480}}, // off the screen
        {{1000, 700, 640, 480}, {640, 320, 640, 480}},             // partly off
        {{5, 5, -10, 0}, {5, 5, 1, 1}},                            // no size at all
    };
    for (const auto& c : cases) {
        const WindowPlacement got = fitToScreen(c.wanted, area);
        EXPECT_EQ((QRect(got.left, got.top, got.width, got.height)),
                  (QRect(c.fitted.left, c.fitted.top, c.fitted.width, c.fitted.height)))
            << c.wanted.left << ',' << c.wanted.top << ' ' << c.wanted.width << 'x'
            << c.wanted.height;
    }
    // A second screen to the left: negative positions are on it.
    EXPECT_EQ(fitToScreen({-1500, 10, 800, 600}, QRect(-1920, 0, 1920, 1080)).left, -1500);
    // No screen known: nothing to fit to.
    EXPECT_EQ(fitToScreen({7, 8, 9000, 9000}, QRect()).width, 9000);
}

} // namespace
} // namespace scrapwell
