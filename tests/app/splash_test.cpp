// The splash window and the main window's creation behind it.

#include "app/application.h"
#include "app/splash.h"
#include "app/startup.h"
#include "scriptedmessages.h"
#include "testprofile.h"
#include "windowparts.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

TEST(SplashTest, ShowsThePictureOrTheErrorText) {
    test::TestProfile profile;
    const QString picture = profile.tmpDir() + QStringLiteral("/splash.jpg");
    QImage image(404, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture, "JPG"));

    TfrmSplash withPicture(picture);
    EXPECT_TRUE(withPicture.hasPicture());
    EXPECT_TRUE(withPicture.picture()->text().isEmpty());
    EXPECT_EQ(withPicture.size(), QSize(404, 212));
    EXPECT_TRUE(withPicture.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(withPicture.progressBar()->minimum(), 0);
    EXPECT_EQ(withPicture.progressBar()->maximum(), 100);

    TfrmSplash without(profile.tmpDir() + QStringLiteral("/missing.jpg"));
    EXPECT_FALSE(without.hasPicture());
    EXPECT_EQ(without.picture()->text(), QStringLiteral("Error loading splash image"));
}

// The clock of the welcome clip is read in the middle of the main window's start-up: there
// it looks for the splash and its progress.
class SplashWatchingClock : public ClipClock {
public:
    QDateTime currentDateTime() const override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<TfrmSplash*>(w); splash && splash->isVisible())
                seenProgress = splash->progressBar()->value();
        return QDateTime::currentDateTime();
    }
    quint32 tickCount() const override { return 1234; }
    mutable int seenProgress = -1;
};

class SplashSettingTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(SplashSettingTest, SplashShowsUnlessTheSettingIsExactlyN) {
    const auto [value, splashShown] = GetParam();
    test::TestProfile profile;
    QSettingsBackend settings;
    if (value)
        settings.writeString(QStringLiteral("SplashScreen"), QString::fromLatin1(value));
    ScriptedUserMessages messages;
    SplashWatchingClock clock;

    auto w = createMainWindow(MainWindowServices{settings, messages, {}, {}, &clock},
                              profile.tmpDir() + QStringLiteral("/splash.jpg"));
    ASSERT_FALSE(w->startupFailed());
    EXPECT_EQ(clock.seenProgress, splashShown ? 80 : -1);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmSplash*>(top), nullptr) << "splash left behind";
    // The start is the same either way.
    EXPECT_EQ(w->defaultCategoryKey(), QStringLiteral("000001000000Scrapwell"));
    EXPECT_TRUE(messages.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Values, SplashSettingTest,
                         ::testing::Values(std::pair<const char*, bool>{nullptr, true},
                                           std::pair<const char*, bool>{"Y", true},
                                           std::pair<const char*, bool>{"n", true},
                                           std::pair<const char*, bool>{"N", false}));

} // namespace
} // namespace scrapwell

namespace scrapwell {
namespace {

TEST(GeneralErrorHandlerTest, ShowsTheErrorAndGoesOn) {
    ScriptedUserMessages messages;
    EXPECT_TRUE(TApplication::guarded(&messages, [] { return true; }));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(TApplication::guarded(
        &messages, []() -> bool { throw qdb::EQDBFileError("Unable to open file."); }));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Unable to open file."));
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Error);
}

} // namespace
} // namespace scrapwell
