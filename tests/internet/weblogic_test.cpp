// The web pane's and LaunchURL's decisions, the address histories and bookmark addresses.
#include "internet/bookmark.h"
#include "internet/historyfile.h"
#include "internet/urllaunching.h"
#include "internet/webpanemodel.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace scrapwell {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class HistoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(HistoryTest, VisitedAddressesAreAddedOnceWithCrLfAndOwnerOnly) {
    WebPaneModel model([this] { return dir.path(); });
    EXPECT_TRUE(model.navigationComplete(QStringLiteral("https://b.example/")));
    EXPECT_FALSE(model.navigationComplete(QStringLiteral("https://b.example/")));
    // A prefix of a known address is an address of its own.
    EXPECT_TRUE(model.navigationComplete(QStringLiteral("https://b.example")));
    EXPECT_TRUE(model.navigationComplete(QStringLiteral("https://a.example/")));
    EXPECT_EQ(fileBytes(path(kWebHistoryFileName)),
              "https://b.example/\r\nhttps://b.example\r\nhttps://a.example/\r\n");
    EXPECT_EQ(modeOf(path(kWebHistoryFileName)), 0600u);
    EXPECT_EQ(model.currentAddress(), QStringLiteral("https://a.example/"));
    EXPECT_EQ(model.addresses(),
              (QStringList{"https://a.example/", "https://b.example", "https://b.example/"}));
}

TEST_F(HistoryTest, DeletingTheHistoryThenVisitingLeavesExactlyThatAddress) {
    WebPaneModel model([this] { return dir.path(); });
    model.navigationComplete(QStringLiteral("https://a.example/"));
    model.navigationComplete(QStringLiteral("https://b.example/"));
    model.deleteHistory();
    EXPECT_TRUE(model.addresses().isEmpty());
    model.navigationComplete(QStringLiteral("https://b.example/"));
    EXPECT_EQ(fileBytes(path(kWebHistoryFileName)), "https://b.example/\r\n");
    EXPECT_EQ(model.addresses(), QStringList{"https://b.example/"});
}

TEST_F(HistoryTest, RecipientsUseAPlainSubstringTest) {
    HistoryFile history(path(kEmailHistoryFileName));
    EXPECT_TRUE(history.entries().isEmpty());
    EXPECT_TRUE(history.addRecipient(QStringLiteral("anna.berg@example.org")));
    struct Case {
        const char* recipient;
        bool added;
    } cases[] = {
        {"anna.berg@example.org", false}, // already there
        {"anna.berg", false},             // the beginning of an earlier recipient
        {"berg@example.org", false},      // its end
        {"bo@example.org", true},
        {"line\r\nbreak@example.org", false}, // never two entries in one
    };
    for (const Case& c : cases)
        EXPECT_EQ(history.addRecipient(QString::fromUtf8(c.recipient)), c.added) << c.recipient;
    EXPECT_EQ(history.entries(), (QStringList{"anna.berg@example.org", "bo@example.org"}));
    EXPECT_EQ(modeOf(history.fileName()), 0600u);
}

TEST_F(HistoryTest, AFileWithoutFinalLineEndKeepsEntriesApart) {
    QFile f(path(kEmailHistoryFileName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old@example.org");
    f.close();
    HistoryFile history(f.fileName());
    EXPECT_TRUE(history.addRecipient(QStringLiteral("new@example.org")));
    EXPECT_EQ(history.entries(), (QStringList{"old@example.org", "new@example.org"}));
}

TEST_F(HistoryTest, AnUnwritableHistoryThrows) {
    HistoryFile history(path(QStringLiteral("missing/") + kWebHistoryFileName));
    EXPECT_THROW(history.addVisitedAddress(QStringLiteral("https://a.example/")),
                 std::runtime_error);
}

TEST(AddressBox, WwwBecomesHttpWww) {
    EXPECT_EQ(WebPaneModel::addressTyped(QStringLiteral("www.")), QStringLiteral("http://www."));
    for (const char* text : {"www", "WWW.", "www.a", "http://www.", ""})
        EXPECT_FALSE(WebPaneModel::addressTyped(QString::fromUtf8(text))) << text;
}

TEST(AddressBox, OnlyAChoiceAfterTheDropDownOpenedNavigates) {
    WebPaneModel model([] { return QString(); });
    EXPECT_FALSE(model.addressChanged(QStringLiteral("https://a.example/")));
    model.dropDownOpened();
    EXPECT_EQ(model.addressChanged(QStringLiteral("https://a.example/")),
              QStringLiteral("https://a.example/"));
    // The flag is consumed by that change.
    EXPECT_FALSE(model.addressChanged(QStringLiteral("https://b.example/")));
}

TEST(ViewAsHtml, CommentsWithHtmlWinOverTheClipText) {
    struct Case {
        const char* comments;
        const char* clip;
        const char* shown;
    } cases[] = {
        {"<html><body>page</body></html>", "page", "<html><body>page</body></html>"},
        {"Version:1.0 <B>Html</B> fragment", "text", "Version:1.0 <B>Html</B> fragment"},
        {"just a note", "<b>clip</b>", "<b>clip</b>"},
        {"", "<b>clip</b>", "<b>clip</b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewAsHtmlSource(QString::fromUtf8(c.comments), QString::fromUtf8(c.clip)),
                  QString::fromUtf8(c.shown))
            << c.comments;
}

TEST(HomePage, WrittenOnceOwnerOnlyWithItsHeading) {
    QTemporaryDir dir;
    const QString path = ensureHomePage(dir.path());
    EXPECT_EQ(path, dir.filePath(kHomePageFileName));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(fileBytes(path).contains("Welcome to Scrapwell"));
    EXPECT_TRUE(fileBytes(path).contains("navy"));
    // A page the user changed stays.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("mine");
    f.close();
    ensureHomePage(dir.path());
    EXPECT_EQ(fileBytes(path), "mine");
    EXPECT_THROW(ensureHomePage(dir.filePath(QStringLiteral("missing"))), std::runtime_error);
}

TEST(LaunchableAddress, WebAndMailOnly) {
    struct Case {
        const char* address;
        const char* opened; // nullptr: refused
    } cases[] = {
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"http://example.org", "http://example.org"},
        {"ftp://ftp.example.org/pub", "ftp://ftp.example.org/pub"},
        {"mailto:anna@example.org", "mailto:anna@example.org"},
        // Mail programs attach the files named by "attach" or "attachment".
        {"mailto:anna@example.org?subject=Hi&attach=/home/u/.ssh/id_rsa&body=B%26C",
         "mailto:anna@example.org?subject=Hi&body=B%26C"},
        {"mailto:anna@example.org?ATTACHMENT=%2Fetc%2Fpasswd&%61ttach=x&CC=bo@example.org#f",
         "mailto:anna@example.org?CC=bo@example.org"},
        {"mailto:anna@example.org?attach=/x", "mailto:anna@example.org"},
        {"mailto:anna@example.org?to=bo@example.org&bcc=cy@example.org",
         "mailto:anna@example.org?to=bo@example.org&bcc=cy@example.org"},
        {"  www.example.org/page ", "http://www.example.org/page"},
        {"file:///etc/passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"JavaScript:alert(1)", nullptr},
        {"data:text/html,<script>x</script>", nullptr},
        {"steam://run/1", nullptr},
        {"http:///nohost", nullptr},
        {"https://a.example/\nhttps://b.example/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = launchableAddress(QString::fromUtf8(c.address));
        if (c.opened) {
            ASSERT_TRUE(url) << c.address;
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.opened));
        } else {
            EXPECT_FALSE(url) << c.address;
        }
    }
}

class RecordingPane : public WebPaneHost {
public:
    void navigate(const QUrl& url) override { navigated.append(url); }
    void showWebTab() override { ++tabShown; }
    QList<QUrl> navigated;
    int tabShown = 0;
};

TEST(LaunchUrl, TheSettingAndThePaneChooseWhereAnAddressOpens) {
    struct Case {
        int urlLaunch;
        bool pane;
        const char* address;
        bool showTab;
        bool external;
        bool inPane;
        bool tab;
    } cases[] = {
        {0, true, "https://a.example/", true, true, false, false},
        {1, true, "https://a.example/", true, false, true, true},
        // Launch on select: the pane navigates, the tab stays.
        {1, true, "https://a.example/", false, false, true, false},
        // "URLLaunch" 1 without a pane: the external browser.
        {1, false, "https://a.example/", true, true, false, false},
        // Mail and file transfer go to the desktop's programs even with the pane.
        {1, true, "mailto:anna@example.org", true, true, false, false},
        {1, true, "ftp://ftp.example.org/pub", true, true, false, false},
        {2, true, "https://a.example/", true, true, false, false},
    };
    for (const Case& c : cases) {
        FakeUrlLauncher launcher;
        ScriptedUserMessages messages;
        RecordingPane pane;
        UrlLaunching launching(launcher, messages);
        launching.setUrlLaunch(c.urlLaunch);
        if (c.pane)
            launching.setWebPane(&pane);
        EXPECT_TRUE(launching.LaunchURL(QString::fromUtf8(c.address), c.showTab));
        const QUrl expected(QString::fromUtf8(c.address));
        EXPECT_EQ(launcher.opened(), c.external ? QList<QUrl>{expected} : QList<QUrl>{})
            << c.urlLaunch << c.address;
        EXPECT_EQ(pane.navigated, c.inPane ? QList<QUrl>{expected} : QList<QUrl>{})
            << c.urlLaunch << c.address;
        EXPECT_EQ(pane.tabShown, c.tab ? 1 : 0) << c.urlLaunch << c.address;
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

TEST(LaunchUrl, MailAddressesKeepOnlyTheMessagesOwnFields) {
    FakeUrlLauncher launcher;
    ScriptedUserMessages messages;
    UrlLaunching launching(launcher, messages);
    const QString address =
        QStringLiteral("mailto:anna@example.org?subject=Keys&attachment=file:///root/.ssh/id_rsa");
    EXPECT_TRUE(launching.LaunchURL(address));
    EXPECT_TRUE(launching.LaunchURL(QUrl(address)));
    const QUrl expected(QStringLiteral("mailto:anna@example.org?subject=Keys"));
    EXPECT_EQ(launcher.opened(), (QList<QUrl>{expected, expected}));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST(LaunchUrl, OtherSchemesAreRefusedWithAMessage) {
    for (int urlLaunch : {0, 1}) {
        FakeUrlLauncher launcher;
        ScriptedUserMessages messages;
        RecordingPane pane;
        UrlLaunching launching(launcher, messages);
        launching.setUrlLaunch(urlLaunch);
        launching.setWebPane(&pane);
        EXPECT_FALSE(launching.LaunchURL(QStringLiteral("file:///home/anna/.ssh/id_rsa")));
        EXPECT_FALSE(launching.LaunchURL(QUrl(QStringLiteral("javascript:alert(1)"))));
        EXPECT_TRUE(launcher.opened().isEmpty());
        EXPECT_TRUE(pane.navigated.isEmpty());
        ASSERT_EQ(messages.shown().size(), 2);
        EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("id_rsa")));
    }
}

TEST(Bookmark, EachValueIsEncodedSoNothingLeaksIntoOtherParameters) {
    const QString page = QStringLiteral("https://example.org/a?x=1&y=2#top");
    const QString title = QStringLiteral("Fish & Chips #1? 100%");
    const QString notes = QStringLiteral("line one\r\nline two&tags=spam\nline +three");
    const QUrl address = bookmarkPostAddress(page, title, notes);
    ASSERT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    EXPECT_EQ(address.host(), QStringLiteral("pinboard.in"));
    EXPECT_EQ(address.path(), QStringLiteral("/add"));
    EXPECT_FALSE(address.hasFragment());
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 3);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), page);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded), title);
    // Line breaks travel encoded, unchanged.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("description"), QUrl::FullyDecoded), notes);
    EXPECT_TRUE(address.toEncoded().contains("%0D%0A"));
    EXPECT_FALSE(address.toEncoded().contains('\n'));
}

TEST(Bookmark, CaptionAndMissingUserMessageNameTheService) {
    EXPECT_EQ(bookmarkCommandCaption(), QStringLiteral("Post to &Pinboard"));
    EXPECT_EQ(bookmarkMissingUserMessage(),
              QStringLiteral("You need to enter your Pinboard username in Settings \r\nbefore "
                             "you can post to Pinboard.  Select Tools/Options and then "
                             "Internet."));
}

} // namespace
} // namespace scrapwell
