/*
 * Drives ClipCreator against real stores opened in a temporary directory, with a fixed clock, a
 * list view that records rows and a scripted comments prompt standing in for the interface. Each
 * test fills the edit or image cache, calls AddClip, then reads the Details, ClipData and NoteData
 * stores back by key and inspects recorded rows, selections and messages. A key is the clock's
 * date-time digits followed by its tick count, so tests set the tick to predict keys or to force
 * clashes.
 */
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "model/note.h"
#include "scriptedmessages.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Returns whatever time and tick the test sets, so every generated key can be predicted.
struct FixedClock : ClipClock {
    QDateTime time{QDate(2026, 1, 31), QTime(23, 59, 59)};
    quint32 tick = 4000;
    QDateTime currentDateTime() const override { return time; }
    quint32 tickCount() const override { return tick; }
};

// Prepends inserted rows so front() is the top row, and counts selections and event pumps so tests
// can tell whether a row was shown.
struct RecordingList : ClipListView {
    QString selected;
    QList<ClipListRow> rows;
    int selections = 0;
    int processed = 0;
    QString selectedCategoryKey() override { return selected; }
    void insertTopRow(const ClipListRow& row) override { rows.prepend(row); }
    void selectTopRow() override { ++selections; }
    void processPendingEvents() override { ++processed; }
};

// Returns the scripted answer and counts calls; an empty optional stands for the dialog being
// closed.
struct AnsweringPrompt : ClipCommentsPrompt {
    std::optional<QString> answer;
    int asked = 0;
    std::optional<QString> askComments() override {
        ++asked;
        return answer;
    }
};

const QString kWork = QStringLiteral("000001000000Work");
const QString kHome = QStringLiteral("000002000000Home");

class ClipCreationFixture : public ::testing::Test {
protected:
    // Work is the shown category, so clips added to it get a row unless a test changes selected.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(stores.open(tmp.path()).ok);
        creator.setListView(&list);
        creator.setCommentsPrompt(&prompt);
        list.selected = kWork;
    }

    // Gives nothing when the key is absent, so a missing item is told apart from an empty one.
    std::optional<std::string> item(qdb::TQDB& store, const QString& key) {
        if (!store.LocateKey(key.toStdString()))
            return std::nullopt;
        std::string content;
        store.ReadItem(content);
        return content;
    }
    // Adds the edit cache's text with its character count as size, no prompt, no HTML and no URL.
    AddClipResult addText(const QString& text, const QString& category,
                          const QString& type = QStringLiteral("Text")) {
        editCache.setText(text);
        return creator.AddClip("clip " + text, QString::number(text.size()), false, {}, category,
                               {}, type, "Editor");
    }

    QTemporaryDir tmp;
    DataStores stores;
    EditCache editCache;
    ImageCache imageCache;
    ScriptedUserMessages messages;
    FixedClock clock;
    RecordingList list;
    AnsweringPrompt prompt;
    // Declared last so every object passed to its constructor is already built.
    ClipCreator creator{
        {stores.Details, stores.ClipData, stores.NoteData}, editCache, imageCache, messages, clock};
};

TEST_F(ClipCreationFixture, EachTypeStoresItsRecordContentAndListRow) {
    struct Case {
        const char* label;
        QString type;
        QString storedType;
        QString url;
        std::function<void(EditCache&, ImageCache&)> fill;
        int icon;
    };
    const std::vector<Case> cases = {
        {"text", "Text", "Text", "",
         [](EditCache& e, ImageCache&) {
             e.setMode(EditCache::Mode::Plain);
             e.setText("first line\nsecond line");
         },
         kIconTextClip},
        {"rich text", "RTF", "RTF", "",
         [](EditCache& e, ImageCache&) {
             e.setMode(EditCache::Mode::Rich);
             e.pasteRichText(R"({\rtf1\ansi {\b bold} words\par})");
         },
         kIconTextClip},
        {"file list", "Drop Files", "Drop F", "",
         [](EditCache& e, ImageCache&) {
             e.setMode(EditCache::Mode::Plain);
             e.setText("/home/u/a.txt\n/home/u/b.png");
         },
         kIconDropFilesClip},
        {"bitmap", "Bitmap", "Bitmap", "",
         [](EditCache&, ImageCache& i) {
             QImage img(3, 2, QImage::Format_RGB32);
             img.fill(QColor(10, 200, 30));
             i.setImage(img);
         },
         kIconBitmapClip},
        {"web text", "Text", "Text", "https://example.org/page",
         [](EditCache& e, ImageCache&) {
             e.setMode(EditCache::Mode::Plain);
             e.setText("from the web");
         },
         kIconUrlClip},
    };
    // Ticks 100 to 104 give each case its own key, which the checks after the loop use to find the
    // text, RTF and bitmap contents.
    quint32 tick = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        clock.tick = tick++;
        c.fill(editCache, imageCache);
        // Bitmaps are stored as BMP bytes from the image cache, every other type as the edit
        // cache's serialised content.
        const QByteArray content = c.type == "Bitmap" ? imageCache.toBmp() : editCache.serialise();
        ASSERT_FALSE(content.isEmpty());
        const AddClipResult r = creator.AddClip("Name of " + QString(c.label), "1234", false, {},
                                                kWork, c.url, c.type, "Window title");
        ASSERT_EQ(r.outcome, AddClipResult::Outcome::Added);
        EXPECT_EQ(r.key, "20260131235959" + QString::number(clock.tick));

        // The record holds the shortened stored type, "Drop F" for "Drop Files", and the date as
        // day/month/year, while the list row keeps the full type.
        const DetailRecord expected{kWork,          "Name of " + QString(c.label),
                                    "1234",         "31/01/2026 23:59:59",
                                    "Window title", c.storedType,
                                    c.url};
        const auto stored = item(stores.Details, r.key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(QByteArray::fromStdString(*stored), serializeDetailRecord(expected));
        // All five cases serialise to 688 bytes, so the record size does not vary with its fields.
        EXPECT_EQ(stored->size(), 688u);
        EXPECT_EQ(r.record, expected);
        EXPECT_EQ(item(stores.ClipData, r.key), content.toStdString());
        // With no HTML and no prompt, no note is written.
        EXPECT_FALSE(item(stores.NoteData, r.key));

        ASSERT_FALSE(list.rows.isEmpty());
        // A non-empty URL gives the URL icon even for plain text.
        const ClipListRow row{"Name of " + QString(c.label),
                              "1234",
                              "31/01/2026 23:59:59",
                              "Window title",
                              c.type,
                              c.url,
                              r.key,
                              c.icon};
        EXPECT_EQ(list.rows.front(), row);
    }
    EXPECT_EQ(list.selections, int(cases.size()));
    // Plain-text line breaks are stored as CRLF.
    EXPECT_EQ(*item(stores.ClipData, "20260131235959100"), "first line\r\nsecond line");
    EXPECT_TRUE(item(stores.ClipData, "20260131235959101")->starts_with("{\\rtf"));
    EXPECT_TRUE(item(stores.ClipData, "20260131235959103")->starts_with("BM"));
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(ClipCreationFixture, ALongNameIsCutTo200BytesInTheRecordAndTheRow) {
    editCache.setText("x");
    // 150 a plus 100 é is 350 UTF-8 bytes; cutting at 200 bytes keeps 150 a plus 25 é (50 bytes),
    // and the 300-character window title keeps 200.
    const QString name = QString(150, u'a') + QString(100, QChar(0x00E9)); // é is 2 bytes
    const AddClipResult r =
        creator.AddClip(name, "1", false, {}, kWork, {}, "Text", QString(300, u'w'));
    const QString cut = QString(150, u'a') + QString(25, QChar(0x00E9));
    EXPECT_EQ(r.record.name, cut);
    EXPECT_EQ(list.rows.front().caption, cut);
    EXPECT_EQ(list.rows.front().window, QString(200, u'w'));
}

TEST_F(ClipCreationFixture, TheNoteIsTheHtmlOrThePromptedComments) {
    struct Case {
        const char* label;
        bool prompt;
        QString html;
        std::optional<QString> answer;
        std::optional<QByteArray> note;
        int asked;
    };
    // HTML lines get CRLF endings, a final one included; a prompted answer replaces the HTML, and
    // a closed dialog leaves no note even when HTML was given.
    const std::vector<Case> cases = {
        {"html", false, "<p>a</p>\n<p>b</p>", {}, QByteArray("<p>a</p>\r\n<p>b</p>\r\n"), 0},
        {"nothing", false, "", {}, std::nullopt, 0},
        {"comments", true, "", "seen\nin a talk", QByteArray("seen\r\nin a talk\r\n"), 1},
        {"comments beat html", true, "<p>a</p>", "mine", QByteArray("mine\r\n"), 1},
        {"dialog closed", true, "<p>a</p>", std::nullopt, std::nullopt, 1},
    };
    quint32 tick = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        clock.tick = tick++;
        // Reset per case so asked counts only this AddClip.
        prompt.asked = 0;
        prompt.answer = c.answer;
        editCache.setText("text");
        const AddClipResult r = creator.AddClip("n", "4", c.prompt, c.html, kWork, {}, "Text", "w");
        EXPECT_EQ(prompt.asked, c.asked);
        const auto note = item(stores.NoteData, r.key);
        EXPECT_EQ(note.has_value(), c.note.has_value());
        if (note && c.note)
            EXPECT_EQ(QByteArray::fromStdString(*note), *c.note);
    }
}

// Two clips in one tick of the same second: the second moves to the next free tick.
TEST_F(ClipCreationFixture, AClashingKeyMovesToTheNextFreeTick) {
    // An orphaned note under the next key must not be taken over either.
    stores.NoteData.AddItem("orphan", "20260131235959" + std::to_string(clock.tick + 1));
    // The first clip takes the clock's tick; the second finds tick + 1 occupied only by the note
    // and moves to tick + 2, so a key counts as taken in the note store too.
    const AddClipResult a = addText("one", kWork);
    const AddClipResult b = addText("two", kWork);
    EXPECT_EQ(a.key, "20260131235959" + QString::number(clock.tick));
    EXPECT_EQ(b.key, "20260131235959" + QString::number(clock.tick + 2));
    EXPECT_EQ(item(stores.ClipData, a.key), "one");
    EXPECT_EQ(item(stores.ClipData, b.key), "two");
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(ClipCreationFixture, NoFreeKeyShowsTheDuplicateMessageAndStoresNothing) {
    // Fills Details with every key from the tick to 999 ticks later, so none of them is free.
    for (quint32 i = 0; i < 1000; ++i)
        stores.Details.AddItem("taken", "20260131235959" + std::to_string(clock.tick + i));
    const AddClipResult r = addText("lost?", kWork);
    EXPECT_EQ(r.outcome, AddClipResult::Outcome::DuplicateKey);
    EXPECT_EQ(messages.messages(), QStringList{kDuplicateKeyMessage});
    EXPECT_EQ(messages.shown().front().icon, MessageIcon::Information);
    // Details holds only the 1000 fillers and the other stores stay empty, so no part of the clip
    // was stored.
    EXPECT_EQ(stores.Details.ItemCount(), 1000);
    EXPECT_EQ(stores.ClipData.ItemCount(), 0);
    EXPECT_EQ(stores.NoteData.ItemCount(), 0);
    EXPECT_TRUE(list.rows.isEmpty());
    EXPECT_EQ(list.selections, 0);
}

TEST_F(ClipCreationFixture, AppendClipsJoinsNewTextToTheNewestClipOfTheCategory) {
    clock.tick = 1;
    const AddClipResult older = addText("older", kWork);
    clock.tick = 2;
    const AddClipResult newest = addText("newest", kWork);
    clock.tick = 3;
    const AddClipResult other = addText("other category", kHome);
    const auto newestRecord = item(stores.Details, newest.key);
    const int rows = list.rows.size();
    const int selections = list.selections;

    // From here a Text clip is joined to the newest clip of its category; the clock moves a day on
    // to show the detail record keeps its size and date.
    creator.setAppendClips(true);
    clock.tick = 4;
    clock.time = clock.time.addDays(1);
    const AddClipResult appended = addText("added\nlater", kWork);
    EXPECT_EQ(appended.outcome, AddClipResult::Outcome::Appended);
    EXPECT_EQ(appended.key, newest.key);
    // The new text joins with a CRLF, and its own LF becomes CRLF as well.
    EXPECT_EQ(item(stores.ClipData, newest.key), "newest\r\nadded\r\nlater");
    EXPECT_EQ(item(stores.Details, newest.key), newestRecord) << "size and date stay";
    EXPECT_EQ(item(stores.ClipData, older.key), "older");
    EXPECT_EQ(item(stores.ClipData, other.key), "other category");
    EXPECT_EQ(stores.Details.ItemCount(), 3);
    EXPECT_EQ(list.rows.size(), rows);
    // No row is added, yet the top row is selected once more.
    EXPECT_EQ(list.selections, selections + 1);

    // Other types are stored as new clips.
    const AddClipResult rich = addText("rich", kWork, "RTF");
    EXPECT_EQ(rich.outcome, AddClipResult::Outcome::Added);
    // A category without clips gets a new clip instead of losing the text.
    const AddClipResult first = addText("first", "000003000000Empty");
    EXPECT_EQ(first.outcome, AddClipResult::Outcome::Added);
    EXPECT_EQ(item(stores.ClipData, first.key), "first");
    EXPECT_EQ(stores.Details.ItemCount(), 5);
}

TEST_F(ClipCreationFixture, OnlyTheShownCategoryGetsARow) {
    // An empty selection and a different category both mean the clip is stored without a row.
    for (const QString& shown : {QString(), kHome}) {
        list.selected = shown;
        const AddClipResult r = addText("quiet", kWork);
        EXPECT_EQ(r.outcome, AddClipResult::Outcome::Added);
        EXPECT_TRUE(list.rows.isEmpty());
        EXPECT_EQ(list.selections, 0);
        // Keeps each clip on its own key.
        ++clock.tick;
    }
    // Events are processed once per clip whether or not a row is added.
    EXPECT_EQ(list.processed, 2);
}

TEST_F(ClipCreationFixture, AClipWithoutItsContentLeavesNoDetailRecord) {
    // With no file name, the content store's write throws; Details must stay empty and no row may
    // appear, so no detail record outlives a failed content write.
    stores.ClipData.SetFileName(std::string());
    EXPECT_THROW(addText("text", kWork), qdb::EQDBError);
    EXPECT_EQ(stores.Details.ItemCount(), 0);
    EXPECT_TRUE(list.rows.isEmpty());
}

} // namespace
