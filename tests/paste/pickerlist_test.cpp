// The Paste Picker's logic without a display: shortcut texts, the rows from the detail store
// with Trash clips left out, and the picker's place inside the work area.

#include "model/categorykey.h"
#include "model/detailrecord.h"
#include "paste/hotkeytext.h"
#include "paste/pickerlist.h"
#include "platform/globalhotkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(HotkeyText, ParsesPrefixesAndKeyNamesWithoutRegardToCase) {
    constexpr unsigned S = kHotkeyShift, C = kHotkeyControl, A = kHotkeyAlt;
    struct Case {
        const char* text;
        HotkeyCombination expected;
    };
    const Case cases[] = {
        {"Ctrl+V", {C, 'V'}},
        {"CTRL+V", {C, 'V'}},
        {"ctrl+v", {C, 'V'}},
        {"Shift+Ctrl+Alt+Z", {S | C | A, 'Z'}},
        {"Alt+Ctrl+Z", {C | A, 'Z'}},
        {"Shift+7", {S, '7'}},
        {"Q", {0, 'Q'}},
        {"Ctrl+F1", {C, 0x70}},
        {"Alt+f12", {A, 0x7B}},
        {"Ctrl+BkSp", {C, 0x08}},
        {"Ctrl+Tab", {C, 0x09}},
        {"Ctrl+Esc", {C, 0x1B}},
        {"Ctrl+Enter", {C, 0x0D}},
        {"Ctrl+Space", {C, 0x20}},
        {"Ctrl+PgUp", {C, 0x21}},
        {"Ctrl+PgDn", {C, 0x22}},
        {"Ctrl+End", {C, 0x23}},
        {"Ctrl+Home", {C, 0x24}},
        {"Ctrl+Left", {C, 0x25}},
        {"Ctrl+UP", {C, 0x26}},
        {"Ctrl+Right", {C, 0x27}},
        {"Ctrl+Down", {C, 0x28}},
        {"Shift+INS", {S, 0x2D}},
        {"Ctrl+del", {C, 0x2E}},
        // Texts without a key it knows name nothing at all.
        {"", {}},
        {"Ctrl+", {}},
        {"Ctrl+Shift", {}},
        {"Ctrl+F13", {}},
        {"Ctrl+F0", {}},
        {"Ctrl+F+1", {}},
        {"Ctrl+Insert", {}},
        {"Ctrl+VV", {}},
        {"Ctrl+%", {}},
        {"Win+V", {}},
        {"Ctrl+Ctrl+V", {}},
        {" Ctrl+V", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HotkeyCombination parsed = parseHotkeyText(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.modifiers, c.expected.modifiers);
        EXPECT_EQ(parsed.virtualKey, c.expected.virtualKey);
    }
}

// A detail store of clips named "clip N", N counting up in key order; some of them in the
// Trash.
class PickerRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store's work files go here too.
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        details.SetFileName(dir.filePath(QStringLiteral("scrapwell.qdb")).toStdString());
    }
    void addClips(int count, const std::set<int>& inTrash = {}) {
        for (int n = 1; n <= count; ++n) {
            DetailRecord record;
            record.category =
                inTrash.contains(n) ? kTrashCategoryKey : QStringLiteral("000002000000Default");
            record.name = QStringLiteral("clip %1").arg(n);
            record.type = QStringLiteral("Text");
            const QByteArray bytes = serializeDetailRecord(record);
            details.AddItem(bytes.toStdString(), keyOf(n).toStdString());
        }
    }
    static QString keyOf(int n) { return QStringLiteral("20261213%1").arg(n, 10, 10, QChar('0')); }
    static std::vector<PickerRow> expected(std::initializer_list<int> numbers) {
        std::vector<PickerRow> rows;
        for (const int n : numbers)
            rows.push_back({QStringLiteral("clip %1").arg(n), keyOf(n)});
        return rows;
    }

    // Earlier tests may leave TMPDIR naming a profile folder that is gone.
    static QString tempRoot() {
        return QFileInfo(QDir::tempPath()).isDir() ? QDir::tempPath() : QStringLiteral("/tmp");
    }
    QTemporaryDir dir{tempRoot() + QStringLiteral("/pickerrows-XXXXXX")};
    qdb::TQDB details;
};

TEST_F(PickerRowsTest, NewestFirstWithinNumClipsTrashLeftOut) {
    // Twelve clips; 12, 9 and 5 of the ten newest are in the Trash, and 1 as well.
    addClips(12, {1, 5, 9, 12});
    const std::vector<PickerRow> rows = pickerRows(details, 10, false);
    EXPECT_EQ(rows, expected({11, 10, 8, 7, 6, 4, 3}));
    // The fourth row is the fourth clip outside the Trash, not the fourth newest record.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3].clipKey, keyOf(7));

    // Shown Trash clips stand in their place in time order.
    EXPECT_EQ(pickerRows(details, 10, true), expected({12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(pickerRows(details, 3, true), expected({12, 11, 10}));
    EXPECT_EQ(pickerRows(details, 1, false), expected({}));
    EXPECT_EQ(pickerRows(details, 0, true), expected({}));
}

TEST_F(PickerRowsTest, FewerClipsThanNumClipsAreListedOnceEach) {
    addClips(3);
    EXPECT_EQ(pickerRows(details, 10, false), expected({3, 2, 1}));
    EXPECT_EQ(pickerRows(details, 3, false), expected({3, 2, 1}));
}

TEST_F(PickerRowsTest, EmptyStoreOrOnlyTrashGivesNoRows) {
    EXPECT_TRUE(pickerRows(details, 10, true).empty());
    addClips(2, {1, 2});
    EXPECT_TRUE(pickerRows(details, 10, false).empty());
    EXPECT_EQ(pickerRows(details, 10, true), expected({2, 1}));
}

TEST(PickerPosition, StaysInsideTheWorkArea) {
    const QSize size(187, 76);
    // 1280 x 800 with a 28-pixel panel at the bottom.
    const QRect bottomPanel(0, 0, 1280, 772);
    // A 60-pixel panel at the left and one at the top.
    const QRect leftTopPanels(60, 30, 1220, 770);
    struct Case {
        const char* what;
        std::optional<QPoint> caret;
        QRect workArea;
        QPoint expected;
    };
    const Case cases[] = {
        {"caret in the open", QPoint(300, 200), bottomPanel, QPoint(300, 200)},
        {"near the bottom-right corner", QPoint(1270, 790), bottomPanel, QPoint(1093, 696)},
        {"just fits", QPoint(1093, 696), bottomPanel, QPoint(1093, 696)},
        {"one pixel over", QPoint(1094, 697), bottomPanel, QPoint(1093, 696)},
        {"under the bottom panel only", QPoint(10, 760), bottomPanel, QPoint(10, 696)},
        {"left of a left panel", QPoint(5, 5), leftTopPanels, QPoint(60, 30)},
        {"no caret", std::nullopt, bottomPanel, QPoint(546, 348)},
        {"no caret, panels", std::nullopt, leftTopPanels, QPoint(576, 377)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = pickerPosition(c.caret, size, c.workArea);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(c.workArea.contains(QRect(at, size)));
    }
}

} // namespace
} // namespace scrapwell
