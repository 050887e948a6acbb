// "Start Scrapwell when I log in": the autostart entry written and removed.

#include "settings/autostart.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
    QTemporaryDir home;
    QByteArray saved;
};

TEST_F(AutostartTest, EntryIsWrittenAsADesktopEntryAndRemoved) {
    const QString exe = "/opt/my apps/scrap$well";
    EXPECT_FALSE(startsAtLogin());
    ASSERT_TRUE(setStartAtLogin(true, exe));
    EXPECT_EQ(autostartFile(), home.path() + "/autostart/scrapwell.desktop");
    EXPECT_TRUE(startsAtLogin());
    QSettings entry(autostartFile(), QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    EXPECT_EQ(entry.value("Type").toString(), "Application");
    EXPECT_EQ(entry.value("Name").toString(), "Scrapwell");
    QFile file(autostartFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Quoted, with the characters the quoting reserves escaped (and the escapes doubled in
    // the entry's string value).
    EXPECT_TRUE(file.readAll().contains("\nExec=\"/opt/my apps/scrap\\\\$well\"\n"));
    ASSERT_TRUE(setStartAtLogin(false, exe));
    EXPECT_FALSE(startsAtLogin());
    // Removing what is not there is no failure.
    EXPECT_TRUE(setStartAtLogin(false, exe));
}

TEST_F(AutostartTest, PlainPathIsNotQuoted) {
    EXPECT_TRUE(autostartEntry("/usr/bin/scrapwell").contains("\nExec=/usr/bin/scrapwell\n"));
}

} // namespace
} // namespace scrapwell
