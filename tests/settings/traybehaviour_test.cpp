// Hiding and showing the main window through the tray, without a display.

#include "settings/traybehaviour.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

class FakeWindow : public TrayWindow {
public:
    void hideWindow() override {
        visible = false;
        calls << "hide";
    }
    void showWindow() override {
        visible = true;
        calls << "show";
    }
    void raiseWindow() override { calls << "raise"; }
    int windowLeft() const override { return left; }
    int screenWidth() const override { return 1280; }
    void moveLeftEdge(int l) override { left = l; }
    bool modalDialogOpen() const override { return modal; }

    bool visible = true;
    bool modal = false;
    int left = 100;
    QStringList calls;
};

TEST(TrayBehaviour, ShowHideItemTogglesAndNamesWhatItWillDo) {
    FakeWindow window;
    TrayBehaviour tray(window);
    EXPECT_EQ(tray.showHideCaption(), "Hide Scrapwell");
    tray.ShowScrapwell1Click();
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(tray.HiddenToTray());
    EXPECT_EQ(tray.showHideCaption(), "Show Scrapwell");
    tray.ShowScrapwell1Click();
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(tray.HiddenToTray());
}

TEST(TrayBehaviour, ModalDialogBlocksShowHideAndSingleClickButNotDoubleClick) {
    FakeWindow window;
    TrayBehaviour tray(window);
    tray.mnuHideClick();
    window.modal = true;
    window.calls.clear();
    tray.ShowScrapwell1Click();
    tray.systraySimpelFunction();
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_TRUE(tray.HiddenToTray());
    tray.systrayDefaultFunction();
    EXPECT_EQ(window.calls, QStringList{"show"});
    EXPECT_FALSE(tray.HiddenToTray());
}

TEST(TrayBehaviour, SingleClickRaisesOnlyAShownWindow) {
    FakeWindow window;
    TrayBehaviour tray(window);
    tray.systraySimpelFunction();
    EXPECT_EQ(window.calls, QStringList{"raise"});
    tray.mnuHideClick();
    window.calls.clear();
    tray.systraySimpelFunction();
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST(TrayBehaviour, DoubleClickBringsBackAWindowBeyondTheScreen) {
    for (const auto& [left, expected] :
         {std::pair{2560, 200}, std::pair{1280, 1280}, std::pair{40, 40}}) {
        FakeWindow window;
        window.left = left;
        TrayBehaviour tray(window);
        tray.systrayDefaultFunction();
        EXPECT_EQ(window.left, expected) << left;
    }
}

TEST(TrayBehaviour, CloseButtonHidesOnlyWithTheSettingOn) {
    FakeWindow window;
    TrayBehaviour tray(window);
    EXPECT_FALSE(tray.closeButton(0));
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(tray.closeButton(1));
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(tray.HiddenToTray());
}

TEST(RecentClipItems, ColumnsOfTwentyThenTwentyOneAndCaptionsCut) {
    QStringList names;
    for (int i = 0; i < 50; ++i)
        names << QString("clip %1 ").arg(i) + QString(100, QLatin1Char('x'));
    const auto items = recentClipItems(names);
    ASSERT_EQ(items.size(), 50u);
    std::vector<int> breaks;
    for (const RecentClipItem& item : items)
        if (item.newColumn)
            breaks.push_back(item.tag);
    // 20 + 21 + 9
    EXPECT_EQ(breaks, (std::vector<int>{21, 42}));
    EXPECT_EQ(items.front().tag, 1);
    EXPECT_EQ(items.front().caption.size(), 70);
    EXPECT_TRUE(items.front().caption.startsWith("clip 0 "));
    EXPECT_EQ(recentClipItems({"a", "b", "c"}).size(), 3u);
    EXPECT_TRUE(recentClipItems({}).empty());
}

} // namespace
} // namespace scrapwell
