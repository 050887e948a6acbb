// The clip list's logic against real stores: filling (with orphans re-filed), the sort
// comparison, deleting, emptying the Trash, moving, the enabling table and the list model.

#include "data/datastores.h"
#include "model/detailrecord.h"
#include "model/textfield.h"
#include "store/qdb.h"
#include "testprofile.h"
#include "ui/clipcommands.h"
#include "ui/cliplistmodel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// Work and Home get category records in SetUp. Gone never does, so clips filed under it are
// orphans.
const QString kWork = QStringLiteral("000001000000Work");
const QString kHome = QStringLiteral("000002000000Home");
const QString kGone = QStringLiteral("000009000000Gone");

// Store keys are UTF-8 std::strings.
std::string bytes(const QString& s) {
    return s.toUtf8().toStdString();
}

class ClipStoresTest : public ::testing::Test {
protected:
    // Opens all stores in a data folder under the profile's temporary directory. Each of Work,
    // Home and the Trash then gets a four-byte category record keyed by kNoPurgeCode followed by
    // its key. FillClipRows treats a category without such a record as missing.
    void SetUp() override {
        const QString dir = profile.tmpDir() + QStringLiteral("/data");
        QDir().mkpath(dir);
        ASSERT_TRUE(stores.open(dir).ok);
        for (const QString& key : {kWork, kHome, kTrashCategoryKey})
            stores.Categories.AddItem(std::string(4, '\0'), bytes(kNoPurgeCode + key));
    }
    // Fields in DetailRecord order: category, name, size "12", date, window "Editor", type and
    // URL. Fill assertions compare against these fixed values.
    DetailRecord record(const QString& category, const QString& name, const char* type = "Text",
                        const char* url = "") {
        return {category,
                name,
                QStringLiteral("12"),
                QStringLiteral("01/02/2026 10:00:00"),
                QStringLiteral("Editor"),
                QString::fromLatin1(type),
                QString::fromLatin1(url)};
    }
    // A clip with data, a note and optionally a hotkey.
    void add(const char* key, const DetailRecord& r, bool hotkey = false) {
        // The detail record, clip data and note share the clip's key. The hotkey record is added
        // only on request, so tests can tell the stores apart.
        stores.Details.AddItem(serializeDetailRecord(r).toStdString(), key);
        stores.ClipData.AddItem("data", key);
        stores.NoteData.AddItem("note", key);
        if (hotkey)
            stores.HotKeys.AddItem("hotkey", key);
    }
    // The name is "clip " plus the key, so a listed row can be matched to its clip.
    void add(const char* key, const QString& category, const char* type = "Text",
             const char* url = "") {
        add(key, record(category, QStringLiteral("clip ") + QString::fromLatin1(key), type, url));
    }
    // The raw detail record, or an empty string when Details lacks the key.
    std::string detail(const char* key) {
        if (!stores.Details.LocateKey(key))
            return {};
        std::string content;
        stores.Details.ReadItem(content);
        return content;
    }
    QString categoryOf(const char* key) {
        const std::string d = detail(key);
        return parseDetailRecord(QByteArrayView(d.data(), qsizetype(d.size()))).category;
    }
    static bool has(qdb::TQDB& store, const char* key) { return store.LocateKey(key); }
    QStringList keysOf(const ClipListFill& fill) {
        QStringList keys;
        for (const PackedClipRow& r : fill.rows)
            keys.append(r.clipKey());
        return keys;
    }

    test::TestProfile profile;
    DataStores stores;
};

// The four Work clips must be listed newest key first. The stored type "Drop F" is shown as "Drop
// Files", and an RTF clip with a URL gets the URL icon. The Home clip stays out.
TEST_F(ClipStoresTest, FillListsTheCategoryNewestFirstWithTypesAndIcons) {
    add("20260101120000100", kWork, "Text");
    add("20260102120000100", kHome, "Text");
    add("20260103120000100", kWork, "Bitmap");
    add("20260104120000100", kWork, "RTF", "https://example.org/a");
    add("20260105120000100", kWork, "Drop F");

    struct Expected {
        const char* key;
        const char* type;
        int icon;
    };
    const std::vector<Expected> expected{{"20260105120000100", "Drop Files", kIconDropFilesClip},
                                         {"20260104120000100", "RTF", kIconUrlClip},
                                         {"20260103120000100", "Bitmap", kIconBitmapClip},
                                         {"20260101120000100", "Text", kIconTextClip}};
    // Arguments are the stores, the category to list and the default category that orphans are
    // re-filed into.
    const ClipListFill fill = FillClipRows(stores, kWork, kWork);
    ASSERT_EQ(fill.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ClipListRow row =
            readClipRow(stores.Details, fill.rows[i].bytes(kClipKeyColumn)).toRow();
        EXPECT_EQ(row.clipKey, QString::fromLatin1(expected[i].key)) << i;
        EXPECT_EQ(row.type, QString::fromLatin1(expected[i].type)) << i;
        EXPECT_EQ(row.icon, expected[i].icon) << i;
        EXPECT_EQ(row.caption, QStringLiteral("clip ") + QString::fromLatin1(expected[i].key));
        EXPECT_EQ(row.size, QStringLiteral("12"));
        EXPECT_EQ(row.date, QStringLiteral("01/02/2026 10:00:00"));
        EXPECT_EQ(row.window, QStringLiteral("Editor"));
    }
    // A filled row is not loaded until it is read, which keeps a long fill cheap.
    EXPECT_FALSE(fill.rows[1].loaded());
    EXPECT_EQ(readClipRow(stores.Details, fill.rows[1].bytes(kClipKeyColumn)).text(kUrlColumn),
              QStringLiteral("https://example.org/a"));
    EXPECT_FALSE(fill.trashSeen);
    EXPECT_EQ(fill.refiled, 0);

    // Each listing takes only its own category's clips. A category with a record but no clips
    // lists nothing.
    EXPECT_EQ(keysOf(FillClipRows(stores, kHome, kWork)), QStringList{"20260102120000100"});
    EXPECT_TRUE(FillClipRows(stores, QStringLiteral("000003000000Other"), kWork).rows.empty());
}

TEST_F(ClipStoresTest, FillOfAnEmptyStoreOrCategoryListsNothing) {
    EXPECT_TRUE(FillClipRows(stores, kWork, kWork).rows.empty());
    // The status text is the part of the key after its first twelve characters, followed by the
    // count and trailing spaces.
    EXPECT_EQ(clipListStatusText(kWork, 0), QStringLiteral("Work - 0 items     "));
}

TEST_F(ClipStoresTest, FillReadsWindows1252FieldsAndNotesTheTrash) {
    // A record written on Windows: the name holds 0xE9 ("é" in Windows-1252).
    QByteArray raw = serializeDetailRecord(record(kWork, QStringLiteral("caf")));
    // The category field takes the record's first 50 bytes, as the refile test shows, so the name
    // starts at byte 50. After "caf", byte 53 is the name's fourth byte.
    raw[50 + 3] = char(0xE9);
    stores.Details.AddItem(raw.toStdString(), "20260101120000100");
    // A Trash clip is not listed under Work, but the fill still reports having seen one.
    add("20260102120000100", kTrashCategoryKey);
    const ClipListFill fill = FillClipRows(stores, kWork, kWork);
    ASSERT_EQ(fill.rows.size(), 1u);
    EXPECT_EQ(readClipRow(stores.Details, fill.rows[0].bytes(kClipKeyColumn)).text(kNameColumn),
              QString::fromUtf8("café"));
    EXPECT_TRUE(fill.trashSeen);
}

// The orphan in Gone must be listed under the default Work and counted once in refiled.
TEST_F(ClipStoresTest, ClipsOfMissingCategoriesAreRefiledIntoTheDefaultOne) {
    // Longer than 688 bytes: the record keeps its length and every other byte.
    QByteArray longRecord = serializeDetailRecord(record(kGone, QStringLiteral("orphan")));
    longRecord += "tail bytes";
    stores.Details.AddItem(longRecord.toStdString(), "20260101120000100");
    add("20260102120000100", kWork);
    add("20260103120000100", kHome);

    const ClipListFill fill = FillClipRows(stores, kWork, kWork);
    EXPECT_EQ(keysOf(fill), (QStringList{"20260102120000100", "20260101120000100"}));
    EXPECT_EQ(fill.refiled, 1);
    const std::string stored = detail("20260101120000100");
    // Re-filing rewrites only the first 50 bytes, the category field, and leaves the length and
    // every later byte as they were.
    ASSERT_EQ(stored.size(), std::size_t(longRecord.size()));
    EXPECT_EQ(QByteArray::fromStdString(stored.substr(0, 50)), fixedWidthField(kWork, 50));
    EXPECT_EQ(stored.substr(50), longRecord.toStdString().substr(50));
    EXPECT_EQ(categoryOf("20260103120000100"), kHome);

    // Without a default category an orphan stays where it is.
    add("20260104120000100", kGone);
    // An empty default category re-files nothing, so the orphan keeps Gone.
    EXPECT_EQ(FillClipRows(stores, kWork, QString()).refiled, 0);
    EXPECT_EQ(categoryOf("20260104120000100"), kGone);
    // Listing a category that has no record (a stale tree) re-files its clips as well.
    const ClipListFill stale = FillClipRows(stores, kGone, kWork);
    EXPECT_TRUE(stale.rows.empty());
    EXPECT_EQ(stale.refiled, 1);
    EXPECT_EQ(categoryOf("20260104120000100"), kWork);
}

// A long category in a short list: only the rows on screen are read when the list shows,
// with the record as it is then; sorting reads them all.
TEST_F(ClipStoresTest, TheListReadsTheRowsItShows) {
    // 300 clips; every third one, i = 0, 3, … 297, goes to Home, so 200 go to Work. keys[299] is
    // the newest Work clip and keys[1] the oldest.
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        keys.push_back("202601011200" + std::to_string(1000 + i));
        add(keys.back().c_str(), i % 3 == 0 ? kHome : kWork);
    }
    ClipListModel model;
    int reads = 0;
    model.setRowReader([&](std::string_view key) {
        ++reads;
        return readClipRow(stores.Details, key);
    });
    // Filling keeps only keys, so no row has been read yet.
    model.setPackedRows(FillClipRows(stores, kWork, kWork).rows);
    ASSERT_EQ(model.rowCount(), 200);
    EXPECT_EQ(reads, 0);
    // Changed after the fill, before it is shown.
    ASSERT_TRUE(stores.Details.LocateKey(keys[299]));
    stores.Details.ReplaceItem(
        serializeDetailRecord(record(kWork, QStringLiteral("renamed"))).toStdString());

    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    // grab() paints the view, which reads only the rows on screen. That is fewer than 30 of the
    // 200.
    view.grab();
    EXPECT_GT(reads, 0);
    EXPECT_LT(reads, 30);
    // The top row was read after the change, so it shows the new name.
    EXPECT_EQ(model.index(0, kNameColumn).data().toString(), QStringLiteral("renamed"));
    EXPECT_EQ(model.row(199).caption, QStringLiteral("clip ") + QString::fromStdString(keys[1]));

    model.sortRows(kNameColumn, false);
    // Sorting by name reads the rows not yet read. Rows already read are not read again, so all
    // 200 rows are read once in total.
    EXPECT_EQ(reads, 200);
    EXPECT_EQ(model.row(0).caption, QStringLiteral("clip ") + QString::fromStdString(keys[1]));
    // Every other name begins "clip ", and 'c' comes before 'r', so "renamed" ends up last.
    EXPECT_EQ(model.row(199).caption, QStringLiteral("renamed"));
}

TEST_F(ClipStoresTest, ReadingARowLeavesTheCurrentClipOfDetails) {
    add("20260101120000100", kWork);
    add("20260102120000100", kHome);
    // Details is positioned on another clip first, to show that reading a row moves Details off it
    // and back.
    ASSERT_TRUE(stores.Details.LocateKey("20260101120000100"));
    EXPECT_EQ(readClipRow(stores.Details, "20260102120000100").text(kNameColumn),
              QStringLiteral("clip 20260102120000100"));
    EXPECT_EQ(stores.Details.CurrentKey(), "20260101120000100");
    // A clip Details lacks shows its key alone.
    const PackedClipRow missing = readClipRow(stores.Details, "20990101120000100");
    EXPECT_TRUE(missing.loaded());
    EXPECT_EQ(missing.clipKey(), QStringLiteral("20990101120000100"));
    EXPECT_TRUE(missing.text(kNameColumn).isEmpty());
}

TEST_F(ClipStoresTest, HotKeyItemsOnlyListsClipsWithAHotkeyRecord) {
    add("20260101120000100", record(kWork, QStringLiteral("a")), true);
    add("20260102120000100", record(kWork, QStringLiteral("b")), false);
    add("20260103120000100", record(kWork, QStringLiteral("c")), true);
    // The fourth argument limits the list to clips that have a hotkey record, still newest first.
    EXPECT_EQ(keysOf(FillClipRows(stores, kWork, kWork, true)),
              (QStringList{"20260103120000100", "20260101120000100"}));
}

TEST_F(ClipStoresTest, DeleteMovesToTheTrashOrRemovesForGood) {
    add("20260101120000100", record(kWork, QStringLiteral("a")), true);
    add("20260102120000100", record(kTrashCategoryKey, QStringLiteral("b")), true);
    add("20260103120000100", record(kWork, QStringLiteral("c")), false);

    // Deleting outside the Trash moves the clip into the Trash. Its data and note stay, and only
    // its hotkey record is removed.
    DeleteClipResult r = DeleteClip(stores, kWork, QStringLiteral("20260101120000100"));
    EXPECT_TRUE(r.toTrash);
    EXPECT_TRUE(r.hotkeyRemoved);
    EXPECT_EQ(categoryOf("20260101120000100"), kTrashCategoryKey);
    EXPECT_TRUE(has(stores.ClipData, "20260101120000100"));
    EXPECT_TRUE(has(stores.NoteData, "20260101120000100"));
    EXPECT_FALSE(has(stores.HotKeys, "20260101120000100"));

    // hotkeyRemoved is false when the clip had no hotkey record.
    r = DeleteClip(stores, kWork, QStringLiteral("20260103120000100"));
    EXPECT_FALSE(r.hotkeyRemoved);

    // Deleting from the Trash removes the clip from all four stores and leaves the other clip
    // alone.
    r = DeleteClip(stores, kTrashCategoryKey, QStringLiteral("20260102120000100"));
    EXPECT_FALSE(r.toTrash);
    EXPECT_TRUE(r.hotkeyRemoved);
    for (qdb::TQDB* store : {&stores.Details, &stores.ClipData, &stores.NoteData, &stores.HotKeys})
        EXPECT_FALSE(has(*store, "20260102120000100"));
    EXPECT_TRUE(has(stores.Details, "20260101120000100"));

    // A row whose detail record is gone is still deleted without an error.
    r = DeleteClip(stores, kTrashCategoryKey, QStringLiteral("20990101120000100"));
    EXPECT_TRUE(r.detailsMissing);
}

TEST_F(ClipStoresTest, EmptyTrashRemovesOnlyTrashClipsWithEverythingTheyOwn) {
    // Trash clips first, last and next to each other.
    add("20260101120000100", record(kTrashCategoryKey, QStringLiteral("t1")), true);
    add("20260102120000100", kWork);
    add("20260103120000100", kTrashCategoryKey);
    add("20260104120000100", kTrashCategoryKey);
    add("20260105120000100", kHome);
    add("20260106120000100", kTrashCategoryKey);

    // EmptyTrash returns how many clips it removed. Details then keeps only the Work and Home
    // clips, in key order.
    EXPECT_EQ(EmptyTrash(stores), 4);
    std::vector<std::string> left;
    stores.Details.ListKeys(left);
    EXPECT_EQ(left, (std::vector<std::string>{"20260102120000100", "20260105120000100"}));
    for (const char* key :
         {"20260101120000100", "20260103120000100", "20260104120000100", "20260106120000100"}) {
        EXPECT_FALSE(has(stores.ClipData, key)) << key;
        EXPECT_FALSE(has(stores.NoteData, key)) << key;
        EXPECT_FALSE(has(stores.HotKeys, key)) << key;
    }
    EXPECT_TRUE(has(stores.ClipData, "20260102120000100"));
    // A second call finds no Trash clips and returns 0.
    EXPECT_EQ(EmptyTrash(stores), 0);
}

TEST_F(ClipStoresTest, SetClipCategoryRewritesOnlyTheCategoryOfAnExistingClip) {
    add("20260101120000100", kWork);
    const std::string before = detail("20260101120000100");
    // Only the first 50 bytes, the category field, change.
    EXPECT_TRUE(SetClipCategory(stores.Details, kHome, QStringLiteral("20260101120000100")));
    const std::string after = detail("20260101120000100");
    EXPECT_EQ(categoryOf("20260101120000100"), kHome);
    EXPECT_EQ(after.substr(50), before.substr(50));
    // An unknown key returns false and adds no record, so the count stays at one.
    EXPECT_FALSE(SetClipCategory(stores.Details, kHome, QStringLiteral("20990101120000100")));
    EXPECT_EQ(stores.Details.ItemCount(), 1);
}

// ---- Sorting ----

PackedClipRow rowWith(int column, const char* text, const char* key = "k") {
    std::array<std::string_view, kClipListColumns> texts{};
    texts[std::size_t(column)] = text;
    if (column != kClipKeyColumn)
        texts[kClipKeyColumn] = key;
    return PackedClipRow(texts, kIconTextClip);
}

// Each result is reduced to its sign with (result > 0) - (result < 0), so only the order counts,
// not the size of the difference.
TEST(ClipSortTest, ComparisonOfEachColumn) {
    struct Case {
        int column;
        const char* a;
        const char* b;
        int sign;
    };
    // Name, window, type and URL compare without case for ASCII letters. Size compares as a
    // number, so "100" beats "20", and text that is not a number sorts first. Dates are read day
    // first, so 31/01 comes before 01/02.
    const Case cases[] = {
        {kNameColumn, "apple", "APPLE", 0},
        {kNameColumn, "apple", "Banana", -1},
        {kNameColumn, "Zebra", "apple", 1},
        // Upper-casing touches ASCII letters only; other bytes compare as they are.
        {kNameColumn, "\xc3\xa9t\xc3\xa9", "zoo", 1},
        {kNameColumn, "ab", "abc", -1},
        {kWindowColumn, "b", "A", 1},
        {kTypeColumn, "Bitmap", "RTF", -1},
        {kUrlColumn, "http://b", "HTTP://A", 1},
        {kClipKeyColumn, "20260101", "20260102", -1},
        {kSizeColumn, "100", "20", 1},
        {kSizeColumn, "7", "7", 0},
        {kSizeColumn, "x", "1", -1},
        {kDateColumn, "31/01/2026 10:00:00", "01/02/2026 09:00:00", -1},
        {kDateColumn, "01/02/2026 10:00:00", "01/02/2026 10:00:00", 0},
        {kDateColumn, "01/02/2026 10:00:01", "01/02/2026 10:00:00", 1},
        // Other forms are read too; a date that cannot be read comes first.
        {kDateColumn, "2026-02-01 10:00:00", "31/01/2026 23:59:59", 1},
        {kDateColumn, "not a date", "01/01/1990 00:00:00", -1},
    };
    for (const Case& c : cases) {
        const int result =
            compareClipRows(rowWith(c.column, c.a), rowWith(c.column, c.b), c.column);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.column << " " << c.a << " " << c.b;
    }
}

// A row of a key alone keeps the key through every copy and move, whether it is kept in place
// (every key a capture makes) or on the heap.
TEST(ClipRowTest, KeyOnlyRowsKeepTheirKeyThroughCopiesAndMoves) {
    // Key lengths 0, 17, 24, 25 and 255. The heapBytes check below shows that keys longer than 24
    // bytes go to the heap and shorter ones stay in place.
    const std::string keys[] = {"", "20260101120000100", std::string(24, '7'), std::string(25, '8'),
                                std::string(255, '9')};
    for (const std::string& key : keys) {
        SCOPED_TRACE(key.size());
        const auto check = [&](const PackedClipRow& row) {
            EXPECT_FALSE(row.loaded());
            EXPECT_EQ(row.bytes(kClipKeyColumn), key);
            for (int c = 0; c < kClipListColumns; ++c)
                if (c != kClipKeyColumn)
                    EXPECT_TRUE(row.bytes(c).empty()) << c;
            EXPECT_EQ(row.clipKey(), QString::fromStdString(key));
        };
        PackedClipRow row = PackedClipRow::keyOnly(key);
        check(row);
        EXPECT_EQ(row.heapBytes() > 0, key.size() > 24);
        const PackedClipRow copy(row);
        check(copy);
        PackedClipRow moved(std::move(row));
        check(moved);
        PackedClipRow over = rowWith(kNameColumn, "a loaded row");
        // A key-only row copied and then moved over a loaded row must leave no loaded texts
        // behind.
        over = moved;
        check(over);
        over = rowWith(kNameColumn, "loaded again");
        EXPECT_EQ(over.bytes(kNameColumn), "loaded again");
        over = std::move(moved);
        check(over);
        // Sorting moves rows of both kinds past each other.
        std::vector<PackedClipRow> rows{rowWith(kClipKeyColumn, "5", "5"), copy,
                                        PackedClipRow::keyOnly("0"),
                                        rowWith(kNameColumn, "x", "~")};
        // The rows are sorted ascending by key. "0" comes first, except when the key is empty,
        // because "" sorts before "0". Only the copy has a key longer than one byte, so only it is
        // checked afterwards.
        sortClipRows(rows, kClipKeyColumn, false);
        EXPECT_EQ(rows[0].bytes(kClipKeyColumn), key.empty() ? "" : "0");
        for (const PackedClipRow& r : rows)
            if (r.bytes(kClipKeyColumn).size() > 1)
                check(r);
    }
}

// Texts of every short length, each byte distinct from its neighbours, in every column, kept
// whole by a row, its copy and a key-only row.
TEST(ClipRowTest, TextsOfEveryLengthAreKeptWhole) {
    // Column c holds n + c bytes, and byte i is 'A' + (i·7 + c) mod 26. Steps of 7 never repeat a
    // letter next to itself, so a shifted or cut text would fail the comparison.
    for (std::size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        std::array<std::string, kClipListColumns> texts;
        std::array<std::string_view, kClipListColumns> views;
        for (int c = 0; c < kClipListColumns; ++c) {
            for (std::size_t i = 0; i < n + std::size_t(c); ++i)
                texts[std::size_t(c)].push_back(char('A' + (i * 7 + std::size_t(c)) % 26));
            views[std::size_t(c)] = texts[std::size_t(c)];
        }
        const PackedClipRow row(views, kIconTextClip);
        const PackedClipRow copy(row);
        for (int c = 0; c < kClipListColumns; ++c) {
            EXPECT_EQ(row.bytes(c), texts[std::size_t(c)]) << c;
            EXPECT_EQ(copy.bytes(c), texts[std::size_t(c)]) << c;
        }
        const std::string key = texts[kNameColumn];
        EXPECT_EQ(PackedClipRow::keyOnly(key).bytes(kClipKeyColumn), key);
    }
}

// Sizes 20, 100, 20 and 3 with keys a, b, c and d. Ascending gives d, a, c, b. Descending gives b,
// a, c, d, so the equal rows a and c keep their order either way. Sorting by key descending gives
// d, c, b, a.
TEST(ClipSortTest, SortKeepsEqualRowsInOrderAndTurnsRound) {
    std::vector<PackedClipRow> rows;
    for (auto [size, key] : std::vector<std::pair<const char*, const char*>>{
             {"20", "a"}, {"100", "b"}, {"20", "c"}, {"3", "d"}}) {
        std::array<std::string_view, kClipListColumns> texts{};
        texts[kSizeColumn] = size;
        texts[kClipKeyColumn] = key;
        rows.emplace_back(texts, kIconTextClip);
    }
    const auto keys = [&] {
        QString s;
        for (const PackedClipRow& r : rows)
            s += r.clipKey();
        return s;
    };
    sortClipRows(rows, kSizeColumn, false);
    EXPECT_EQ(keys(), QStringLiteral("dacb"));
    sortClipRows(rows, kSizeColumn, true);
    EXPECT_EQ(keys(), QStringLiteral("bacd"));
    sortClipRows(rows, kClipKeyColumn, true);
    EXPECT_EQ(keys(), QStringLiteral("dcba"));
}

// ---- Tables ----

TEST(ListCommandStatesTest, EnablingBySelection) {
    using S = CommandState;
    struct Case {
        std::optional<QString> type;
        bool web;
        ListCommandStates expected;
    };
    // Each case is the selected clip's type, with nullopt for no selection, and the web flag,
    // against the four expected command states.
    const Case cases[] = {
        {std::nullopt, false, {S::Disabled, S::Disabled, S::Disabled, S::Enabled}},
        {std::nullopt, true, {S::Disabled, S::Disabled, S::Disabled, S::Enabled}},
        {QStringLiteral("Text"), false, {S::Enabled, S::Enabled, S::Disabled, S::Enabled}},
        {QStringLiteral("Drop Files"), true, {S::Enabled, S::Enabled, S::Enabled, S::Enabled}},
        {QStringLiteral("Bitmap"), false, {S::Enabled, S::Unchanged, S::Disabled, S::Unchanged}},
        {QStringLiteral("Bitmap"), true, {S::Enabled, S::Unchanged, S::Unchanged, S::Unchanged}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listCommandStates(c.type, c.web), c.expected)
            << c.type.value_or(QStringLiteral("none")).toStdString() << " " << c.web;
}

// Only whole texts are opened, after their surrounding spaces are trimmed, and only the http,
// https, ftp and mailto forms shown here. Other schemes, and a scheme with nothing after it, give
// no URL.
TEST(ClipLinksTest, OnlyWholeWebAndMailAddressesOpen) {
    const struct {
        const char* text;
        const char* opened; // nullptr: not opened
    } cases[] = {
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"  http://example.org  ", "http://example.org"},
        {"ftp://files.example.org/x", "ftp://files.example.org/x"},
        {"mailto:anna@example.org", "mailto:anna@example.org"},
        {"plain text", nullptr},
        {"see https://example.org for more", nullptr},
        {"file:///usr/bin/xterm", nullptr},
        {"ssh://host", nullptr},
        {"javascript://%0aalert(1)", nullptr},
        {"https://", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> url = launchableLink(QString::fromLatin1(c.text));
        if (c.opened) {
            ASSERT_TRUE(url) << c.text;
            EXPECT_EQ(url->toString(), QString::fromLatin1(c.opened));
        } else {
            EXPECT_FALSE(url) << c.text;
        }
    }
}

TEST(ClipDropTest, DropsGoToAnotherCategoryButNeverTheRoot) {
    // The first argument is the drop target and the second the category being listed. Any other
    // real category, the Trash included, accepts the drop; the same category, the root and an
    // empty key refuse it.
    EXPECT_TRUE(acceptsClipDrop(kHome, kWork));
    EXPECT_TRUE(acceptsClipDrop(kTrashCategoryKey, kWork));
    EXPECT_FALSE(acceptsClipDrop(kWork, kWork));
    EXPECT_FALSE(acceptsClipDrop(kRootCategoryKey, kWork));
    EXPECT_FALSE(acceptsClipDrop(QString(), kWork));
}

// ---- Model ----

ClipListRow sampleRow(const char* key, const char* name) {
    // The category key goes in as kWork, while the other fields are one-letter texts.
    return clipListRow(QString::fromLatin1(key),
                       DetailRecord{kWork, QString::fromLatin1(name), QStringLiteral("3"),
                                    QStringLiteral("d"), QStringLiteral("w"),
                                    QStringLiteral("Text"), QStringLiteral("u")});
}

TEST(ClipListModelTest, ColumnsAndTheLinkColour) {
    ClipListModel model;
    model.setRows({sampleRow("20260101120000100", "Name")});
    // Six captions plus one empty header.
    const QStringList captions{"Name", "Size", "Date", "Window", "Type", "URL", ""};
    ASSERT_EQ(model.columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
    EXPECT_EQ(model.data(model.index(0, kClipKeyColumn)).toString(),
              QStringLiteral("20260101120000100"));
    EXPECT_EQ(model.row(0), sampleRow("20260101120000100", "Name"));
    // "URLColor" holds blue in its high byte.
    model.setLinkColour(0x0000ff);
    EXPECT_EQ(model.data(model.index(0, 5), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    model.setLinkColour(16711680);
    EXPECT_EQ(model.data(model.index(0, 5), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

// Rows 1 and 3, d and b, are selected.
TEST(ClipListModelTest, RemovingAndSortingKeepTheSelectionOnItsClips) {
    ClipListModel model;
    std::vector<ClipListRow> rows;
    for (const char* n : {"e", "d", "c", "b", "a"})
        rows.push_back(sampleRow(n, n));
    model.setRows(rows);
    QItemSelectionModel selection(&model);
    selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // After sorting, the selection still holds b and d, now at rows 1 and 3 of a, b, c, d, e.
    model.sortRows(kNameColumn, false);
    QStringList selected;
    for (const QModelIndex& i : selection.selectedRows())
        selected.append(model.clipKey(i.row()));
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"b", "d"}));
    EXPECT_EQ(model.clipKey(0), QStringLiteral("a"));

    // Indexes may be unordered and may repeat. 4 counts once, so e, a and c go, and b and d
    // remain.
    model.removeRowsAt({4, 0, 2, 4});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.clipKey(0), QStringLiteral("b"));
    EXPECT_EQ(model.clipKey(1), QStringLiteral("d"));
    EXPECT_EQ(model.findClip(QStringLiteral("d")), 1);
    EXPECT_EQ(model.findClip(QStringLiteral("a")), -1);
}

// A list long enough for its storage to grow and give back room at the top, through the changes a
// list goes through, each applied also to plain vectors of every row and of the shown ones.
class RowsAgainstAReference {
public:
    RowsAgainstAReference() {
        // The reader gets n back from a key. For n = 42 the key is "20261000042", substr(4) gives
        // "1000042", and subtracting 1000000 gives 42. So every read returns the same row the
        // reference holds.
        model.setRowReader([this](std::string_view key) {
            return PackedClipRow(rowOf(std::stoi(std::string(key.substr(4))) - 1000000));
        });
    }
    // Every field is a fixed function of n. Names, sizes, dates and windows differ enough between
    // rows for sorts and the filter to reorder them, and every fifth row has a URL.
    static ClipListRow rowOf(int n) {
        const QDateTime t = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs((n * 3571) % 99991);
        return clipListRow(
            QString::fromLatin1(keyOf(n)),
            DetailRecord{kWork, QStringLiteral("clip %1").arg((n * 7919) % 1000),
                         QString::number((n * 31) % 500), formatDetailDate(t),
                         QStringLiteral("w%1").arg(n % 7), QStringLiteral("Text"),
                         n % 5 == 0 ? QStringLiteral("https://example.org/%1").arg(n) : QString()});
    }
    static std::string keyOf(int n) { return "2026" + std::to_string(1000000 + n); }

    // A new list of count rows that hold their keys only, newest first.
    void fill(int count) {
        std::vector<PackedClipRow> rows;
        all.clear();
        // i runs from count − 1 down to 0, so the highest number, the newest key, comes first,
        // matching a fill's order.
        for (int i = count; i-- > 0;) {
            rows.push_back(PackedClipRow::keyOnly(keyOf(next + i)));
            all.push_back(rowOf(next + i));
        }
        // next keeps growing, so rows from a later fill or capture never share a key with earlier
        // ones.
        next += count;
        model.setPackedRows(std::move(rows));
        shown = all;
    }
    // Each capture goes on top of the model, of every row and of the shown rows.
    void capture(int count) {
        for (int i = 0; i < count; ++i) {
            const ClipListRow row = rowOf(next++);
            model.insertTopRow(row);
            all.insert(all.begin(), row);
            shown.insert(shown.begin(), row);
        }
    }
    // The model gets the indexes as given. The reference sorts them in descending order and drops
    // repeats, so erasing from the back never shifts an index still to come. Each row is also
    // removed from all by value, since keys are unique.
    void remove(std::vector<int> indexes) {
        model.removeRowsAt(indexes);
        std::sort(indexes.begin(), indexes.end(), std::greater<>());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        for (int i : indexes) {
            std::erase(all, shown[std::size_t(i)]);
            shown.erase(shown.begin() + i);
        }
    }
    // The changed row replaces the old one both in all and in shown.
    void rename(int index) {
        ClipListRow row = shown[std::size_t(index)];
        row.caption = QStringLiteral("renamed");
        model.replaceRow(index, row);
        std::replace(all.begin(), all.end(), shown[std::size_t(index)], row);
        shown[std::size_t(index)] = row;
    }
    void sort(int column, bool descending) {
        model.sortRows(column, descending);
        // Both reference lists are sorted with sortClipRows, the comparison the model uses. all
        // and shown are sorted separately and in the same way, so the shown order stays the order
        // its rows have in all.
        for (std::vector<ClipListRow>* rows : {&all, &shown}) {
            std::vector<PackedClipRow> packed(rows->begin(), rows->end());
            sortClipRows(packed, column, descending);
            std::transform(packed.begin(), packed.end(), rows->begin(),
                           [](const PackedClipRow& r) { return r.toRow(); });
        }
    }
    // shown is rebuilt from all with the same QuickFilter. An empty filter shows every row.
    void filter(const QString& text) {
        const QuickFilter filter(text);
        model.setFilter(filter);
        shown.clear();
        for (const ClipListRow& row : all) {
            const PackedClipRow r(row);
            if (filter.isEmpty() ||
                filter.matches(r.bytes(kNameColumn), r.bytes(kWindowColumn), r.bytes(kUrlColumn)))
                shown.push_back(row);
        }
    }
    void expectSame() {
        // Every row must equal its reference. findClip is checked for the first, middle and last
        // shown rows.
        ASSERT_EQ(model.rowCount(), int(shown.size()));
        for (int i = 0; i < model.rowCount(); ++i)
            ASSERT_EQ(model.row(i), shown[std::size_t(i)]) << "row " << i;
        for (std::size_t i : {std::size_t(0), shown.size() / 2, shown.size() - 1})
            EXPECT_EQ(model.findClip(shown[i].clipKey), int(i));
    }

    ClipListModel model;
    // QAbstractItemModelTester checks the model's signals and counts during every step.
    QAbstractItemModelTester tester{&model};
    std::vector<ClipListRow> all;   // every row in list order
    std::vector<ClipListRow> shown; // what the model should show
    // Number given to the next row that is filled or captured.
    int next = 0;
};

TEST(ClipListModelTest, ALongListChangesAsAPlainOneDoes) {
    RowsAgainstAReference list;
    list.fill(1000);
    using L = RowsAgainstAReference;
    // The steps run in order on one list, each starting from the state the previous one left.
    const std::vector<std::pair<const char*, std::function<void(L&)>>> steps{
        {"a capture on top", [](L& l) { l.capture(1); }},
        {"captures past the room kept on top", [](L& l) { l.capture(200); }},
        {"the top rows deleted",
         [](L& l) {
             l.remove({1, 0, 2});
         }},
        {"captures into the room the deletion left", [](L& l) { l.capture(5); }},
        {"rows deleted in the middle and at the end",
         [](L& l) {
             l.remove({10, 11, 500, 700, int(l.shown.size()) - 1});
         }},
        {"a row's texts changed", [](L& l) { l.rename(3); }},
        {"sorted by name", [](L& l) { l.sort(kNameColumn, false); }},
        {"captures after sorting", [](L& l) { l.capture(20); }},
        {"sorted by date, newest first", [](L& l) { l.sort(kDateColumn, true); }},
        {"filtered", [](L& l) { l.filter(QStringLiteral("w3")); }},
        {"captures while filtering", [](L& l) { l.capture(30); }},
        {"the top and other rows deleted while filtering",
         [](L& l) {
             l.remove({0, 5, 6});
         }},
        {"a row's texts changed while filtering", [](L& l) { l.rename(0); }},
        {"sorted by size while filtering", [](L& l) { l.sort(kSizeColumn, false); }},
        {"the filter cleared", [](L& l) { l.filter(QString()); }},
        {"the top row deleted after many captures", [](L& l) { l.remove({0}); }},
        {"a new list", [](L& l) { l.fill(600); }},
        {"captures on the new list", [](L& l) { l.capture(100); }},
    };
    for (const auto& [name, step] : steps) {
        // The step's name is attached to any failure it causes.
        SCOPED_TRACE(name);
        step(list);
        list.expectSame();
    }
}

} // namespace
} // namespace scrapwell
