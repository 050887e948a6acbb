// The internet commands in the real main window (offscreen): e-mail needs its settings,
// "&Launch URL" and the Help menu's web items open addresses through the launcher, clip
// addresses of other kinds are refused, bookmark posting.

#include "data/datastores.h"
#include "fakedesktop.h"
#include "internet/bookmark.h"
#include "internet/productlinks.h"
#include "internet/smtpmessage.h"
#include "internet/urllaunching.h"
#include "internet/widgets/webpane.h"
#include "mappedlibraries.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/clipcommands.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

const QString kWork = QStringLiteral("000002000000Work");

class InternetWindowTest : public ::testing::Test, protected test::FakeDesktop {
protected:
    void SetUp() override {
        start().reset();
        DataStores stores;
        ASSERT_TRUE(stores.open(profile.dataDir()).ok);
        stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + kWork).toStdString());
        addClip(stores, "20260101120000100", "local", "file:///etc/passwd");
        addClip(stores, "20260102120000100", "Fish & Chips", "https://example.org/g?a=1");
        stores.closeAll();
        QFile::remove(profile.dataFile(kCategoryTreeFileName));
    }
    static void addClip(DataStores& stores, const char* key, const char* name, const char* url) {
        const DetailRecord r{kWork,
                             QString::fromUtf8(name),
                             QStringLiteral("10"),
                             QStringLiteral("01/02/2026 10:00:00"),
                             QStringLiteral("Browser"),
                             QStringLiteral("Text"),
                             QString::fromUtf8(url)};
        test::addClip(stores, key, r, QByteArray("notes of ") + name);
    }
    std::unique_ptr<TfrmMain> start() {
        auto w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop, nullptr, &launcher});
        EXPECT_FALSE(w->startupFailed()) << messages.messages().join('|').toStdString();
        return w;
    }
    // The window, shown, with the row of the clip named name selected.
    std::unique_ptr<TfrmMain> startWith(const QString& name) {
        auto w = start();
        w->show();
        const auto items = etCategories(*w)->findItems(QStringLiteral("Work"),
                                                       Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_FALSE(items.isEmpty());
        if (!items.isEmpty())
            etCategories(*w)->setCurrentItem(items.first());
        for (int row = 0; row < clipList(*w)->rowCount(); ++row) {
            if (clipList(*w)->packedRow(row).text(kNameColumn) == name) {
                lstDetails(*w)->selectRow(row);
                w->lstDetailsClick();
            }
        }
        return w;
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
    FakeUrlLauncher launcher;
};

TEST_F(InternetWindowTest, TheStartLoadsNoBrowserEngineNorOpenGl) {
    // A build without the engine has no module (the web module's own tests find it).
    const bool engine = TWebPane::available();
    auto w = startWith(QStringLiteral("Fish & Chips"));
    QApplication::processEvents();
    EXPECT_EQ(tc1(*w)->count(), engine ? 3 : 2);
    EXPECT_EQ(action(*w, "mnuViewAsHTML")->isEnabled(), engine);
    EXPECT_EQ(test::mappedLibraries(test::kBrowserLibraries).join(" ").toStdString(), "");
}

// Without a usable browser module the window is that of a build without the engine: no "Web
// Browser" tab, no "View as HTML", web addresses open on the desktop. A module that is found but
// does not load says so when first used.
TEST_F(InternetWindowTest, AMissingOrBrokenBrowserModuleLeavesTheWebPaneOut) {
    const auto reset = qScopeGuard([] { TWebPane::setModuleDirs(std::nullopt); });
    QTemporaryDir empty;
    QTemporaryDir garbage;
    QFile junk(garbage.filePath(QStringLiteral("scrapwell_webengine.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    const struct {
        const char* name;
        QString dir;
        bool failsWhenUsed;
    } cases[] = {
        {"no module", empty.path(), false},
        {"not a library", garbage.path(), false},
        {"does not load", QStringLiteral(SCRAPWELL_BROKEN_WEB_MODULE_DIR), true},
    };
    settings.writeString(QStringLiteral("URLLaunch"), QStringLiteral("1"));
    const QUrl clipAddress(QStringLiteral("https://example.org/g?a=1"));
    const bool engine = TWebPane::available();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the engine no module is looked for.
        if (c.failsWhenUsed && !engine)
            continue;
        TWebPane::setModuleDirs(QStringList{c.dir});
        messages.clear();
        const qsizetype opened = launcher.opened().size();
        auto w = startWith(QStringLiteral("Fish & Chips"));
        EXPECT_EQ(tc1(*w)->count(), c.failsWhenUsed ? 3 : 2);
        EXPECT_EQ(action(*w, "mnuViewAsHTML")->isEnabled(), c.failsWhenUsed);
        if (c.failsWhenUsed) {
            action(*w, "mnuViewAsHTML")->trigger();
            QApplication::processEvents();
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Error);
            const QString text = messages.shown()[0].text;
            EXPECT_TRUE(text.startsWith(kWebBrowserNotLoadedMessage.section('(', 0, 0)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("scrapwell_symbol_nobody_defines")))
                << text.toStdString();
            EXPECT_EQ(tc1(*w)->count(), 2);
            EXPECT_FALSE(action(*w, "mnuViewAsHTML")->isEnabled());
            EXPECT_FALSE(action(*w, "vpViewAsHTML")->isEnabled());
        } else {
            EXPECT_TRUE(messages.shown().isEmpty());
        }
        action(*w, "mnuLaunchURL")->trigger();
        ASSERT_EQ(launcher.opened().size(), opened + 1);
        EXPECT_EQ(launcher.opened().back(), clipAddress);
        EXPECT_EQ(messages.shown().size(), c.failsWhenUsed ? 1 : 0);
    }
}

TEST_F(InternetWindowTest, EmailWithoutServerShowsTheMessageAndNoDialog) {
    settings.writeString(QStringLiteral("email"), QStringLiteral("me@example.org"));
    auto w = startWith(QStringLiteral("Fish & Chips"));
    ASSERT_TRUE(action(*w, "mnuEmail")->isEnabled());
    // Should a dialog open after all, it is closed again so the test ends.
    bool dialogOpened = false;
    QTimer::singleShot(2000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogOpened = true;
            modal->close();
        }
    });
    action(*w, "mnuEmail")->trigger();
    EXPECT_FALSE(dialogOpened);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, kEmailSettingsMissingMessage);
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Information);
}

TEST_F(InternetWindowTest, LaunchUrlOpensTheClipsAddressAndRefusesOtherKinds) {
    auto w = startWith(QStringLiteral("Fish & Chips"));
    ASSERT_TRUE(action(*w, "mnuLaunchURL")->isEnabled());
    action(*w, "mnuLaunchURL")->trigger();
    EXPECT_EQ(launcher.opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.org/g?a=1"))});

    w = startWith(QStringLiteral("local"));
    ASSERT_TRUE(action(*w, "mnuLaunchURL")->isEnabled());
    action(*w, "mnuLaunchURL")->trigger();
    EXPECT_EQ(launcher.opened().size(), 1);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0], kRefusedAddressMessage.arg("file:///etc/passwd"));
}

TEST_F(InternetWindowTest, HelpMenuWebItemsOpenTheProjectsPages) {
    auto w = start();
    ASSERT_TRUE(action(*w, "mnuDonate")->isEnabled());
    action(*w, "mnuDonate")->trigger();
    action(*w, "mnuOtherSoftware")->trigger();
    EXPECT_EQ(launcher.opened(), (QList<QUrl>{QUrl(kDonateAddress), QUrl(kOtherSoftwareAddress)}));
}

TEST_F(InternetWindowTest, BookmarkPostingNeedsTheUserNameThenOpensTheEncodedAddress) {
    {
        auto w = startWith(QStringLiteral("Fish & Chips"));
        ASSERT_TRUE(action(*w, "mnuPostBookmark")->isEnabled());
        action(*w, "mnuPostBookmark")->trigger();
        EXPECT_TRUE(launcher.opened().isEmpty());
        EXPECT_EQ(messages.messages(), QStringList{bookmarkMissingUserMessage()});
    }
    settings.writeString(QStringLiteral("delicious"), QStringLiteral("anna"));
    auto w = startWith(QStringLiteral("Fish & Chips"));
    action(*w, "mnuPostBookmark")->trigger();
    ASSERT_EQ(launcher.opened().size(), 1);
    const QUrlQuery query(launcher.opened()[0]);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded),
              QStringLiteral("https://example.org/g?a=1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded),
              QStringLiteral("Fish & Chips"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("description"), QUrl::FullyDecoded),
              QStringLiteral("notes of Fish & Chips"));
}

} // namespace
} // namespace scrapwell
