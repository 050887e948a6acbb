// The clip list's rows as read from a Details store.

#include "model/detailrecord.h"
#include "store/qdb.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

const QString kWork = QStringLiteral("000001000000Work");
const QString kHome = QStringLiteral("000002000000Home");

class ClipRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        details.SetFileName((profile.tmpDir() + QStringLiteral("/details.qdb")).toStdString());
    }
    void add(const char* key, const QString& category, const char* type, const char* url = "") {
        DetailRecord r{category,
                       QStringLiteral("clip ") + QString::fromLatin1(key),
                       QStringLiteral("12"),
                       QStringLiteral("01/02/2026 10:00:00"),
                       QStringLiteral("Editor"),
                       QString::fromLatin1(type),
                       QString::fromLatin1(url)};
        details.AddItem(serializeDetailRecord(r).toStdString(), key);
    }

    test::TestProfile profile;
    qdb::TQDB details;
};

TEST_F(ClipRowsTest, ListsTheCategorysClipsNewestFirstWithTheirIcons) {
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
    const std::vector<ClipListRow> rows = readClipRows(details, kWork);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].clipKey, QString::fromLatin1(expected[i].key)) << i;
        EXPECT_EQ(rows[i].type, QString::fromLatin1(expected[i].type)) << i;
        EXPECT_EQ(rows[i].icon, expected[i].icon) << i;
        EXPECT_EQ(rows[i].caption, QStringLiteral("clip ") + QString::fromLatin1(expected[i].key));
        EXPECT_EQ(rows[i].window, QStringLiteral("Editor"));
    }
    EXPECT_EQ(rows[1].url, QStringLiteral("https://example.org/a"));

    ASSERT_EQ(readClipRows(details, kHome).size(), 1u);
    EXPECT_TRUE(readClipRows(details, QStringLiteral("000003000000Other")).empty());
}

TEST_F(ClipRowsTest, EmptyStoreGivesNoRows) {
    EXPECT_TRUE(readClipRows(details, kWork).empty());
}

TEST(ClipListModelTest, ColumnsAndTheLinkColour) {
    ClipListModel model;
    model.setRows({clipListRow(QStringLiteral("20260101120000100"),
                               DetailRecord{kWork, QStringLiteral("Name"), QStringLiteral("3"),
                                            QStringLiteral("d"), QStringLiteral("w"),
                                            QStringLiteral("Text"), QStringLiteral("u")})});
    const QStringList captions{"Name", "Size", "Date", "Window", "Type", "URL", ""};
    ASSERT_EQ(model.columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), captions[c]);
    EXPECT_EQ(model.data(model.index(0, kClipKeyColumn)).toString(),
              QStringLiteral("20260101120000100"));
    // "URLColor" holds blue in its high byte.
    model.setLinkColour(0x0000ff);
    EXPECT_EQ(model.data(model.index(0, 5), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    model.setLinkColour(16711680);
    EXPECT_EQ(model.data(model.index(0, 5), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

} // namespace
} // namespace scrapwell
