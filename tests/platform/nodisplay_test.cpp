// Without an X server the desktop services answer "none" instead of failing.
#include "platform/x11/x11desktopwindows.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Removes DISPLAY for each test and restores it afterwards, keeping apart a variable that was
// unset from one that was set but empty.
class WithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("DISPLAY");
        // qgetenv cannot tell unset from empty, so whether the variable existed is recorded
        // separately.
        hadDisplay_ = qEnvironmentVariableIsSet("DISPLAY");
        qunsetenv("DISPLAY");
    }
    void TearDown() override {
        // Restoring also undoes any DISPLAY a test set itself, such as the unreachable one below.
        if (hadDisplay_)
            qputenv("DISPLAY", saved_);
        else
            qunsetenv("DISPLAY");
    }

private:
    QByteArray saved_;
    bool hadDisplay_ = false;
};

// Every query gives its empty answer, while UrlFromAddressBar hands back the fallback URL it was
// given.
TEST_F(WithoutDisplay, WindowsAnswerNone) {
    X11DesktopWindows windows;
    EXPECT_FALSE(windows.connected());
    EXPECT_EQ(windows.foregroundWindow(), kNoWindow);
    EXPECT_EQ(windows.windowTitle(0x400001), QString());
    EXPECT_EQ(windows.windowClass(0x400001), QString());
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("x")), kNoWindow);
    EXPECT_EQ(windows.ExeOfWindow(0x400001), QString());
    EXPECT_EQ(windows.UrlFromAddressBar(QStringLiteral("x"), QStringLiteral("http://a/")),
              QStringLiteral("http://a/"));
    EXPECT_TRUE(windows.topLevelWindows().isEmpty());
}

TEST_F(WithoutDisplay, UnreachableDisplayAnswersNone) {
    // A display name that cannot be reached must also end in a not-connected state rather than an
    // error.
    qputenv("DISPLAY", ":65000");
    X11DesktopWindows windows;
    EXPECT_FALSE(windows.connected());
    EXPECT_EQ(windows.foregroundWindow(), kNoWindow);
}

} // namespace
