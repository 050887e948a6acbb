// The main window's start-up and close against a private profile: the real FormCreate,
// LoadCategoryTree and close request, with the message boxes answered by a script.

#include "content/rtfreader.h"
#include "data/datastores.h"
#include "internet/widgets/webpane.h"
#include "model/categories.h"
#include "model/categorytree.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "windowparts.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using namespace test::parts;

using test::detailRecords;
using test::fileBytes;

// The key joins the own id, the parent's id and the name, in the same order as the second row of
// kFirstRunTree (000001, 000000, Scrapwell); a first start writes it to DefCat.
const QString kFirstCategory = QStringLiteral("000001000000Scrapwell");

// Each test gets a fresh private profile, settings backend and scripted message boxes as members.
// The window reads and writes through the same settings object the test later inspects, so a test
// sees the window's writes directly.
class MainWindowTest : public ::testing::Test {
protected:
    // Constructing the window runs the whole start-up. Only settings and messages are supplied and
    // the other services are left empty or null. The caller owns the window, and destroying it
    // ends the run.
    std::unique_ptr<TfrmMain> start() {
        return std::make_unique<TfrmMain>(MainWindowServices{settings, messages, {}, {}, nullptr});
    }
    // A whole run: start, show, close, end.
    void run() {
        auto w = start();
        // The failure text joins every scripted message with '|', so a failed start shows why;
        // being an ASSERT in a void helper, it only returns from run and the calling test goes on.
        ASSERT_FALSE(w->startupFailed())
            << messages.messages().join(QLatin1Char('|')).toStdString();
        w->show();
        // Closing is what writes the layout settings that later starts read, so each run leaves a
        // complete data set behind for the next start.
        w->close();
    }
    // Reads one key from the backend the window uses, so the value is whatever the last start or
    // close wrote.
    QString setting(const char* name) { return settings.readString(QString::fromLatin1(name)); }
    // Reads the detail records straight from the details store file, so only clips that have
    // reached disk are counted.
    std::vector<DetailRecord> clips() {
        return detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb")));
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
};

// A tree item reduced to its three text columns and the icon number kept in column 0's user role.
// The defaulted equality and the stream operator let gtest compare whole trees and print them when
// they differ.
struct ShownNode {
    QString text, ownId, parentId;
    int icon;
    friend bool operator==(const ShownNode&, const ShownNode&) = default;
    friend std::ostream& operator<<(std::ostream& os, const ShownNode& n) {
        return os << n.text.toStdString() << ' ' << n.ownId.toStdString() << ' '
                  << n.parentId.toStdString() << " icon " << n.icon;
    }
};

ShownNode shown(const QTreeWidgetItem* item) {
    // Column 0 is the caption, column 1 the own id and column 2 the parent id.
    return {item->text(0), item->text(1), item->text(2), item->data(0, Qt::UserRole).toInt()};
}

// The tree as displayed: the root, then its children in order.
std::vector<ShownNode> shownTree(const TfrmMain& w) {
    std::vector<ShownNode> out;
    // Only the first top-level item and its direct children are read; deeper levels are not
    // listed.
    const QTreeWidgetItem* root = etCategories(w)->topLevelItem(0);
    // An empty widget gives an empty list instead of dereferencing a null root.
    if (!root)
        return out;
    out.push_back(shown(root));
    for (int i = 0; i < root->childCount(); ++i)
        out.push_back(shown(root->child(i)));
    return out;
}

// What a fresh data set shows: the root, the default category and the Trash. Every row has parent
// id 000000, the root included, whose own id is also 000000.
const std::vector<ShownNode> kFirstRunTree{
    {"Scrapwell", "000000", "000000", kIconRoot},
    {"Scrapwell", "000001", "000000", kIconDefaultCategory},
    {"Trash", "999999", "000000", kIconTrash},
};

// The profile starts empty, so construction alone must create the data directory and every store
// file, write DefCat and MaxSeq and add the welcome clip, all without a single message box.
TEST_F(MainWindowTest, FirstStartMakesTheDataAndTheWelcomeClip) {
    auto w = start();
    EXPECT_FALSE(w->startupFailed());
    EXPECT_FALSE(w->databaseFailed());
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(w->dataDir(), profile.dataDir());
    EXPECT_TRUE(QFileInfo(profile.dataDir()).isDir());
    // The file name is streamed on failure so the message says which store file is missing.
    for (const StoreFile& f : kStoreFiles)
        EXPECT_TRUE(QFileInfo::exists(profile.dataFile(QString::fromLatin1(f.fileName))))
            << f.fileName;
    EXPECT_EQ(shownTree(*w), kFirstRunTree);
    EXPECT_EQ(setting("DefCat"), kFirstCategory);
    // MaxSeq holds the last own id handed out, which after a first start is the default category's
    // 000001.
    EXPECT_EQ(setting("MaxSeq"), QStringLiteral("000001"));
    EXPECT_EQ(w->defaultCategoryKey(), kFirstCategory);
    // The first-run flag is expected to be cleared by the time construction returns.
    EXPECT_FALSE(w->firstRun());
    // The Web Browser tab exists only when TWebPane reports itself available, so the count is 3
    // with it and 2 without it.
    EXPECT_EQ(tc1(*w)->count(), TWebPane::available() ? 3 : 2);
    EXPECT_EQ(tc1(*w)->tabText(0), QStringLiteral("Clip"));
    EXPECT_EQ(tc1(*w)->tabText(1), QStringLiteral("Comments"));
    if (TWebPane::available())
        EXPECT_EQ(tc1(*w)->tabText(2), QStringLiteral("Web Browser"));

    // Showing the window selects the default category, which lists and shows the clip.
    w->show();
    // The selection is checked by the own id in column 1, because the root and the default
    // category share the caption Scrapwell.
    EXPECT_EQ(etCategories(*w)->currentItem()->text(1), QStringLiteral("000001"));
    EXPECT_EQ(w->currentCategoryKey(), kFirstCategory);
    ASSERT_EQ(clipList(*w)->rowCount(), 1);
    const ClipListRow& row = clipList(*w)->row(0);
    EXPECT_EQ(row.caption, kWelcomeClipName);
    EXPECT_EQ(row.type, QStringLiteral("Text"));
    EXPECT_EQ(row.window, QStringLiteral("Scrapwell"));
    EXPECT_EQ(row.icon, kIconTextClip);
    // The shown clip key equals the only row's key, so the listed clip was opened into the view.
    EXPECT_EQ(w->shownClipKey(), row.clipKey);
    const QString viewed = EditView(*w)->toPlainText();
    EXPECT_TRUE(viewed.startsWith(QStringLiteral("Welcome to Scrapwell"))) << viewed.toStdString();
    EXPECT_TRUE(viewed.contains(QStringLiteral("Overview")));
    // The status text includes five trailing spaces, and the whole padded string is compared.
    EXPECT_EQ(w->statusPanelText(2), QStringLiteral("Scrapwell - 1 items     "));
    w->close();
    // The files are read only after the window is destroyed, so the checks below see what the run
    // left on disk.
    w.reset();

    // After the run the store files hold the clip: its content is the RTF document, its size
    // the length of the document's plain text.
    const auto records = clips();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, kFirstCategory);
    EXPECT_EQ(records[0].name, kWelcomeClipName);
    EXPECT_EQ(records[0].type, QStringLiteral("Text"));
    EXPECT_EQ(records[0].window, QStringLiteral("Scrapwell"));
    EXPECT_TRUE(records[0].url.isEmpty());
    // storeItems yields key and value pairs; the value of the single pair is the clip's stored
    // content.
    const auto data = test::storeItems(profile.dataFile(QStringLiteral("clipdata.qdb")));
    ASSERT_EQ(data.size(), 1u);
    const QByteArray rtf = QByteArray::fromStdString(data[0].second);
    EXPECT_TRUE(isRtf(rtf));
    scrapwell::EditCache buffer;
    buffer.load(rtf);
    // The size field is text: the plain text length as a decimal string, measured by loading the
    // RTF into an EditCache. For example, 1234 characters of plain text must give the string
    // "1234".
    EXPECT_EQ(records[0].size, QString::number(buffer.plainText().size()));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(MainWindowTest, SecondStartTakesTheTreeFromItsFileAndAddsNoWelcomeClip) {
    run();
    // A category only the tree file knows shows that the tree comes from the file.
    TreeFileResult file = readCategoryTreeFile(profile.dataFile(kCategoryTreeFileName));
    ASSERT_TRUE(file.ok());
    // Own id 000042 appears nowhere in kFirstRunTree. Finding it in the widget therefore proves
    // the tree came from the file and was not rebuilt from the records.
    file.tree.items[0].children.push_back({"Only in file", "000042", "000000", kIconCategory, {}});
    ASSERT_TRUE(writeCategoryTreeFile(profile.dataFile(kCategoryTreeFileName), file.tree).ok());

    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    EXPECT_TRUE(
        etCategories(*w)
            ->findItems(QStringLiteral("Only in file"), Qt::MatchExactly | Qt::MatchRecursive)
            .size() == 1);
    w->show();
    // Still one row, so the second start added no welcome clip.
    EXPECT_EQ(clipList(*w)->rowCount(), 1);
    w->close();
    w.reset();
    EXPECT_EQ(clips().size(), 1u);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(MainWindowTest, DamagedClipDataEndsTheStartAndWritesNothing) {
    run();
    const QString clipData = profile.dataFile(QStringLiteral("clipdata.qdb"));
    {
        QFile f(clipData);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The clip data store is overwritten with text that cannot be read as a store, while the
        // other files stay as the first run left them.
        f.write("this is not a store file at all");
    }
    // Files that must not be touched get an old time stamp, so a rewrite would show.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    const QStringList untouched{QStringLiteral("notes.qdb"), QStringLiteral("hotkeys.qdb"),
                                QStringLiteral("rules.qdb"), kCategoryTreeFileName};
    std::map<QString, QByteArray> before;
    for (const QString& name : untouched) {
        QFile f(profile.dataFile(name));
        // The file is opened only so setFileTime has an open handle; nothing is written to it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        before[name] = fileBytes(f.fileName());
    }
    // A damaged data set is never backed up, whatever the setting says.
    settings.writeString(QStringLiteral("Backup"), QStringLiteral("1"));
    const QByteArray categoriesBefore =
        fileBytes(profile.dataFile(QStringLiteral("categories.qdb")));
    const QByteArray detailsBefore = fileBytes(profile.dataFile(QStringLiteral("scrapwell.qdb")));
    const QByteArray iniBefore = fileBytes(profile.iniFile());

    auto w = start();
    // A failed database start leaves the window already closed when construction returns, with
    // exactly one Information box.
    EXPECT_TRUE(w->startupFailed());
    EXPECT_TRUE(w->databaseFailed());
    EXPECT_TRUE(w->closed());
    // Backup was set to "1" just before the start; the failed start must have switched it off in
    // the window's own settings.
    EXPECT_FALSE(w->settings().backup);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("There is a problem with the Scrapwell database.\nPlease restore "
                             "from a recent backup."));
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Information);
    // The note data store is left closed after the failed start.
    EXPECT_FALSE(w->stores().isOpen(StoreId::NoteData));
    w.reset();

    // Every store file, including the damaged one, must be byte for byte what it was before the
    // start.
    EXPECT_EQ(fileBytes(profile.dataFile(QStringLiteral("categories.qdb"))), categoriesBefore);
    EXPECT_EQ(fileBytes(profile.dataFile(QStringLiteral("scrapwell.qdb"))), detailsBefore);
    EXPECT_EQ(fileBytes(clipData), QByteArray("this is not a store file at all"));
    for (const QString& name : untouched) {
        const QFileInfo info(profile.dataFile(name));
        EXPECT_EQ(fileBytes(info.filePath()), before[name]) << name.toStdString();
        EXPECT_LT(info.lastModified(), old.addSecs(2)) << name.toStdString();
    }
    EXPECT_EQ(fileBytes(profile.iniFile()), iniBefore);
    // No Backups folder may appear, whatever the Backup setting says.
    EXPECT_FALSE(QFileInfo::exists(profile.dataFile(QStringLiteral("Backups"))));
    // An empty temp directory shows the failed start left no work files behind.
    EXPECT_TRUE(QDir(profile.tmpDir()).isEmpty()) << "work files left behind";
}

TEST_F(MainWindowTest, MissingDataDirectoryWarnsAndEndsTheStart) {
    const QString missing = profile.dataHome() + QStringLiteral("/gone/Scrapwell");
    // The data directory points at a path under a folder that was never created.
    settings.writeString(QStringLiteral("DataDir"), missing);
    auto w = start();
    EXPECT_TRUE(w->startupFailed());
    // Two boxes appear in order: the warning about the directory, then the general database
    // message.
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(
        messages.shown()[0].text,
        QStringLiteral("Error - Data directory does not exist. Check Tools/Options/Advanced."));
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages.shown()[1].text, kDatabaseProblemMessage);
    w.reset();
    // The failed start must not create the missing directory.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // No Width key shows the start never reached the close that saves the layout.
    EXPECT_FALSE(settings.contains(QStringLiteral("Width")));
}

TEST_F(MainWindowTest, DefaultCategoryThatNoLongerExistsRebuildsTheTreeAndWelcomesAgain) {
    run();
    // A DefCat key that matches no category makes the start rebuild the tree as on a first run.
    // The rebuild drops the file's extra node, writes the new tree back to the file and adds a
    // second welcome clip.
    settings.writeString(QStringLiteral("DefCat"), QStringLiteral("000007000000Gone"));
    TreeFileResult file = readCategoryTreeFile(profile.dataFile(kCategoryTreeFileName));
    ASSERT_TRUE(file.ok());
    file.tree.items[0].children.push_back({"Only in file", "000042", "000000", kIconCategory, {}});
    ASSERT_TRUE(writeCategoryTreeFile(profile.dataFile(kCategoryTreeFileName), file.tree).ok());

    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    EXPECT_EQ(shownTree(*w), kFirstRunTree);
    EXPECT_EQ(setting("DefCat"), kFirstCategory);
    // The tree file already equals the window's in-memory tree before any close, so the rebuilt
    // tree was saved during the start.
    EXPECT_EQ(readCategoryTreeFile(profile.dataFile(kCategoryTreeFileName)).tree.items,
              w->categoryTree().items);
    w->show();
    // Two rows: the first run's clip and the new welcome clip, both in the first category.
    EXPECT_EQ(clipList(*w)->rowCount(), 2);
    w->close();
    w.reset();
    const auto records = clips();
    ASSERT_EQ(records.size(), 2u);
    for (const DetailRecord& r : records)
        EXPECT_EQ(r.category, kFirstCategory);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A tree file that is gone or cannot be read: the tree comes from the records again, with
// the default category marked, and no welcome clip is added.
class TreeFileTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

// The parameter "deleted" removes the tree file; any other value, here "damaged", overwrites it
// with bytes the reader cannot parse.
TEST_P(TreeFileTest, RebuildsFromTheRecordsWithoutAWelcomeClip) {
    run();
    const QString treeFile = profile.dataFile(kCategoryTreeFileName);
    if (QString::fromLatin1(GetParam()) == QLatin1String("deleted")) {
        ASSERT_TRUE(QFile::remove(treeFile));
    } else {
        QFile f(treeFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\x01\x02 garbage");
    }
    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    EXPECT_EQ(shownTree(*w), kFirstRunTree);
    // The rebuilt tree was written back at start, so the file reads cleanly even while the window
    // still exists.
    EXPECT_TRUE(readCategoryTreeFile(treeFile).ok());
    w.reset();
    // Still one clip, so the rebuild from records added no welcome clip.
    EXPECT_EQ(clips().size(), 1u);
    EXPECT_TRUE(messages.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeFileTest, ::testing::Values("deleted", "damaged"));

TEST_F(MainWindowTest, NoDefaultCategoryWhenTheTrashRecordComesFirst) {
    // A category under a purge code that sorts after the Trash record's: the first record is
    // the Trash, so no default can be chosen.
    QDir().mkpath(profile.dataDir());
    // DataDir points at a directory set up by hand, so the window opens these stores instead of
    // making a fresh data set.
    settings.writeString(QStringLiteral("DataDir"), profile.dataDir());
    {
        // The stores are opened directly and closed before the window starts, so the records are
        // on disk. closeAll returns what failed to close, which must be nothing.
        DataStores stores;
        ASSERT_TRUE(stores.open(profile.dataDir()).ok);
        // Only two categories exist: the Trash with the no-purge code, and one under code P00000
        // whose record comes after the Trash's.
        AddCategoryRecord(stores.Categories, settings, kTrashOwnId, kRootOwnId, kTrashCategoryName,
                          kNoPurgeCode, false, nullptr);
        AddCategoryRecord(stores.Categories, settings, QStringLiteral("000005"), kRootOwnId,
                          QStringLiteral("Other"), QStringLiteral("P00000"), false, nullptr);
        EXPECT_TRUE(stores.closeAll().empty());
    }
    auto w = start();
    ASSERT_FALSE(w->startupFailed());
    // No default key is chosen, one box without an icon asks for a category, and no welcome clip
    // is added, as there is no category to hold it.
    EXPECT_TRUE(w->defaultCategoryKey().isEmpty());
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral(
                  "You do not appear to have a default category, please create one.")});
    EXPECT_EQ(messages.shown()[0].icon, MessageIcon::None);
    w.reset();
    EXPECT_TRUE(clips().empty());
}

TEST_F(MainWindowTest, CloseWritesTheLayoutThatTheNextStartRestores) {
    const std::vector<std::pair<const char*, const char*>> layout{
        {"Height", "530"}, {"Width", "760"},  {"Top", "40"},   {"Left", "30"},
        {"HSplit", "260"}, {"VSplit", "170"}, {"Col0", "210"}, {"Col1", "55"},
        {"Col2", "80"},    {"Col3", "120"},   {"Col4", "60"},  {"Col5", "230"}};
    // A first run makes the data set, so the next start reads the layout keys written below
    // instead of making a first run.
    run(); // a first run makes the data
    for (const auto& [name, value] : layout)
        settings.writeString(QString::fromLatin1(name), QString::fromLatin1(value));

    auto w = start();
    w->show();
    // VSplit sets the category tree's width and ColN the width of column N of the details list, so
    // Col3 is the fourth column.
    EXPECT_EQ(w->width(), 760);
    EXPECT_EQ(w->height(), 530);
    EXPECT_EQ(etCategories(*w)->width(), 170);
    EXPECT_EQ(lstDetails(*w)->columnWidth(3), 120);
    w->close();
    w.reset();
    // The close writes every key back, so each value round-trips unchanged when nothing is moved.
    for (const auto& [name, value] : layout)
        EXPECT_EQ(setting(name), QString::fromLatin1(value)) << name;

    // A changed layout is what the next start finds.
    w = start();
    w->show();
    w->resize(700, 500);
    lstDetails(*w)->setColumnWidth(0, 150);
    // Splitter1Moved is called directly with 120, as a splitter move would call it; the close
    // stores that width as VSplit.
    w->Splitter1Moved(120);
    w->close();
    w.reset();
    EXPECT_EQ(setting("Width"), QStringLiteral("700"));
    EXPECT_EQ(setting("Height"), QStringLiteral("500"));
    EXPECT_EQ(setting("Col0"), QStringLiteral("150"));
    EXPECT_EQ(setting("VSplit"), QStringLiteral("120"));
}

TEST_F(MainWindowTest, StartMinLoadsTheLayoutWhenTheWindowFirstShows) {
    run();
    settings.writeString(QStringLiteral("StartMin"), QStringLiteral("1"));
    settings.writeString(QStringLiteral("Width"), QStringLiteral("720"));
    settings.writeString(QStringLiteral("VSplit"), QStringLiteral("150"));
    auto w = start();
    w->show();
    // The layout waits for the first activation.
    QApplication::processEvents();
    // The layout is read only after processEvents delivers the first activation that follows show.
    EXPECT_EQ(w->width(), 720);
    EXPECT_EQ(etCategories(*w)->width(), 150);
    // Without a tray to start in, the window starts minimised.
    EXPECT_TRUE(w->isMinimized());
    w->close();
    // The close writes back the layout that was loaded on activation.
    EXPECT_EQ(setting("Width"), QStringLiteral("720"));
    EXPECT_EQ(setting("VSplit"), QStringLiteral("150"));
}

class BackupAtCloseTest : public MainWindowTest,
                          public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(BackupAtCloseTest, BackupOnlyWhenTheSettingIsOne) {
    // The first run makes the data. The second run closes with the Backup value under test, so
    // only the second close can make a backup, and it copies the first run's clip.
    const auto [value, backedUp] = GetParam();
    run();
    settings.writeString(QStringLiteral("Backup"), QString::fromLatin1(value));
    run();
    const QDir backups(profile.dataFile(QStringLiteral("Backups")));
    const QStringList folders = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Only "1" makes a folder under Backups in the data directory; "0" and an empty value leave
    // none.
    ASSERT_EQ(folders.size(), backedUp ? 1 : 0) << value;
    if (backedUp) {
        // The copy holds the clip of the first run.
        const auto records =
            detailRecords(backups.filePath(folders[0]) + QStringLiteral("/scrapwell.qdb"));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].name, kWelcomeClipName);
    }
}

// The three cases are "1", "0" and an empty value.
INSTANTIATE_TEST_SUITE_P(Values, BackupAtCloseTest,
                         ::testing::Values(std::pair<const char*, bool>{"1", true},
                                           std::pair<const char*, bool>{"0", false},
                                           std::pair<const char*, bool>{"", false}));

TEST_F(MainWindowTest, ExpandOnStartOnlyForExactlyTrue) {
    run();
    // Only the exact text "True" expands; the lower-case "true" and an empty value do not. Each
    // window is destroyed at the end of its iteration without being closed.
    for (const auto& [value, expanded] :
         std::vector<std::pair<const char*, bool>>{{"True", true}, {"true", false}, {"", false}}) {
        settings.writeString(QStringLiteral("ExpandOnStart"), QString::fromLatin1(value));
        auto w = start();
        EXPECT_EQ(w->expandedOnStart(), expanded) << value;
        EXPECT_EQ(etCategories(*w)->topLevelItem(0)->isExpanded(), expanded) << value;
    }
}

TEST_F(MainWindowTest, RefreshWritesTheTreeFileAndShowsTheDefaultCategory) {
    run();
    auto w = start();
    w->show();
    // The tree file is removed while the window runs, so only Refresh1Click can write it again.
    ASSERT_TRUE(QFile::remove(profile.dataFile(kCategoryTreeFileName)));
    // Selecting the root lists no clips. The count of one after the refresh therefore shows that
    // Refresh moved the selection back to the default category.
    etCategories(*w)->setCurrentItem(etCategories(*w)->topLevelItem(0));
    EXPECT_EQ(clipList(*w)->rowCount(), 0);
    w->Refresh1Click();
    EXPECT_TRUE(readCategoryTreeFile(profile.dataFile(kCategoryTreeFileName)).ok());
    EXPECT_EQ(w->currentCategoryKey(), kFirstCategory);
    EXPECT_EQ(clipList(*w)->rowCount(), 1);
    EXPECT_EQ(shownTree(*w), kFirstRunTree);
}

TEST_F(MainWindowTest, SaveWritesTheStoreFilesWhileRunning) {
    auto w = start();
    w->show();
    // The first run's clip is committed to the store file as it is made: a crash keeps it.
    EXPECT_EQ(clips().size(), 1u);
    // The welcome clip was already on disk before any save or close. Removing the tree file means
    // mnuSave must write it again.
    ASSERT_TRUE(QFile::remove(profile.dataFile(kCategoryTreeFileName)));
    action(*w, "mnuSave")->trigger();
    EXPECT_EQ(clips().size(), 1u);
    EXPECT_TRUE(readCategoryTreeFile(profile.dataFile(kCategoryTreeFileName)).ok());
    // Saving keeps the same clip shown.
    EXPECT_EQ(w->shownClipKey(), clipList(*w)->row(0).clipKey);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(MainWindowTest, ExitRunsTheCloseOnce) {
    auto w = start();
    w->show();
    action(*w, "mnuExit")->trigger();
    EXPECT_TRUE(w->closed());
    EXPECT_FALSE(w->isVisible());
    // Exit ran the close, which wrote the window's current width.
    EXPECT_EQ(setting("Width"), QString::number(w->width()));
    // A later request (the end of the session) finds the close done.
    settings.writeString(QStringLiteral("Width"), QStringLiteral("1"));
    // Width was overwritten with "1" first. closeOrderly must leave it as it is, which proves the
    // close is not run a second time.
    w->closeOrderly();
    EXPECT_EQ(setting("Width"), QStringLiteral("1"));
}

TEST_F(MainWindowTest, CommentsFontComesFromTheSettings) {
    // The comments box takes both the family and the point size from these two keys at start-up.
    settings.writeString(QStringLiteral("CommentFont"), QStringLiteral("Courier New"));
    settings.writeString(QStringLiteral("CommentSize"), QStringLiteral("14"));
    auto w = start();
    EXPECT_EQ(memoComments(*w)->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(memoComments(*w)->font().pointSize(), 14);
}

} // namespace
} // namespace scrapwell
