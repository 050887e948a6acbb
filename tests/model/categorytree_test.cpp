#include "model/categorytree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace scrapwell {
namespace {

// The tree as indented lines "text ownId parentId icon", one level per two spaces.
void outline(const std::vector<CategoryNode>& items, int depth, QStringList& lines) {
    for (const CategoryNode& item : items) {
        lines << QString(depth * 2, QLatin1Char(' ')) +
                     QStringLiteral("%1 %2 %3 %4")
                         .arg(item.text, item.ownId, item.parentId)
                         .arg(item.icon);
        outline(item.children, depth + 1, lines);
    }
}

QStringList outline(const CategoryTree& tree) {
    QStringList lines;
    outline(tree.items, 0, lines);
    return lines;
}

TEST(BuildCategoryTree, FirstRunRecordsGiveRootDefaultAndTrash) {
    const BuiltCategoryTree built =
        buildCategoryTree({"N00000000001000000Scrapwell", "N00000999999000000Trash"}, "");
    EXPECT_TRUE(built.defaultChosen);
    EXPECT_EQ(built.defaultCategoryKey, "000001000000Scrapwell");
    EXPECT_EQ(outline(built.tree),
              (QStringList{"Scrapwell 000000 000000 15", "  Scrapwell 000001 000000 2",
                           "  Trash 999999 000000 3"}));
}

TEST(BuildCategoryTree, HierarchyOrderAndDefault) {
    struct Case {
        const char* what;
        QStringList records;
        QString defaultKey;
        QStringList expected;
        QString expectedDefault;
        bool chosen;
    };
    const std::vector<Case> cases{
        {"children in record order under their parents",
         {"N00000000001000000Home", "N00000000002000001Letters", "N00000000003000000Work",
          "N00000000004000001Bills", "N00000000005000004Paid", "N00000999999000000Trash"},
         "000003000000Work",
         {"Scrapwell 000000 000000 15", "  Home 000001 000000 0", "    Letters 000002 000001 0",
          "    Bills 000004 000001 0", "      Paid 000005 000004 0", "  Work 000003 000000 2",
          "  Trash 999999 000000 3"},
         "000003000000Work",
         false},
        {"a child whose record sorts before its parent's stays under it",
         {"D00030000005000009Old", "N00000000009000000Archive", "N00000999999000000Trash"},
         "000009000000Archive",
         {"Scrapwell 000000 000000 15", "  Archive 000009 000000 2", "    Old 000005 000009 0",
          "  Trash 999999 000000 3"},
         "000009000000Archive",
         false},
        {"orphans and a loop of parents go under the root",
         {"N00000000001000000Home", "N00000000002000077Lost", "N00000000003000004Ping",
          "N00000000004000003Pong", "N00000000005000005Self"},
         "000001000000Home",
         {"Scrapwell 000000 000000 15", "  Home 000001 000000 2", "  Lost 000002 000077 0",
          "  Ping 000003 000004 0", "    Pong 000004 000003 0", "  Self 000005 000005 0",
          "  Trash 999999 000000 3"},
         "000001000000Home",
         false},
        {"trash record first: no default is chosen",
         {"D00010999999000000Trash", "N00000000001000000Work"},
         "",
         {"Scrapwell 000000 000000 15", "  Work 000001 000000 0", "  Trash 999999 000000 3"},
         "",
         false},
        {"a stored root record is not listed; only the first trash record is skipped",
         {"N00000000000000000Scrapwell", "N00000000001000000Work", "N00000999999000000Trash",
          "N00001", "N00001999999000000Trash"},
         "000001000000Work",
         {"Scrapwell 000000 000000 15", "  Work 000001 000000 2", "  Trash 999999 000000 0",
          "  Trash 999999 000000 3"},
         "000001000000Work",
         false},
        {"a default that matches nothing leaves every icon 0",
         {"N00000000001000000Work"},
         "000042000000Gone",
         {"Scrapwell 000000 000000 15", "  Work 000001 000000 0", "  Trash 999999 000000 3"},
         "000042000000Gone",
         false},
        {"no records at all",
         {},
         "",
         {"Scrapwell 000000 000000 15", "  Trash 999999 000000 3"},
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuiltCategoryTree built = buildCategoryTree(c.records, c.defaultKey);
        EXPECT_EQ(outline(built.tree), c.expected);
        EXPECT_EQ(built.defaultCategoryKey, c.expectedDefault);
        EXPECT_EQ(built.defaultChosen, c.chosen);
    }
}

TEST(BuildCategoryTree, FindsItemsByKeyInTreeOrder) {
    const BuiltCategoryTree built = buildCategoryTree(
        {"N00000000001000000Home", "N00000000002000001Letters"}, "000001000000Home");
    const CategoryNode* letters = built.tree.find("000002000001Letters");
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters->text, "Letters");
    EXPECT_NE(built.tree.find("000000000000Scrapwell"), nullptr);
    EXPECT_NE(built.tree.find("999999000000Trash"), nullptr);
    EXPECT_EQ(built.tree.find("000003000000Nothing"), nullptr);
}

TEST(BuildCategoryTree, DeepChainDoesNotRecurse) {
    QStringList records;
    for (int i = 1; i <= 3000; ++i)
        records << QStringLiteral("N00000%1%2C%3")
                       .arg(i, 6, 10, QLatin1Char('0'))
                       .arg(i - 1, 6, 10, QLatin1Char('0'))
                       .arg(i);
    const BuiltCategoryTree built = buildCategoryTree(records, "");
    const CategoryNode* node = &built.tree.items.front();
    int depth = 0;
    while (!node->children.empty() && node->children.front().ownId != "999999") {
        node = &node->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, 3000);
}

class TreeFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name = "cats.dat") const { return dir.filePath(name); }
    void writeRaw(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(TreeFileTest, RoundTripKeepsTextsColumnsIconsHierarchyAndOrder) {
    CategoryTree tree = buildCategoryTree({"N00000000003000000Zeta", "N00000000001000000Alpha",
                                           "N00000000002000003Child"},
                                          "000003000000Zeta")
                            .tree;
    // Order as the user arranged it, not sorted, and names that need escaping.
    tree.items.front().children.front().text = QString::fromUtf8("Zeta \"quoted\" – ü\\");
    tree.items.push_back(CategoryNode{"Second top", "000010", "000000", 0, {}});
    ASSERT_TRUE(writeCategoryTreeFile(path(), tree).ok());
    const TreeFileResult back = readCategoryTreeFile(path());
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.tree, tree);
    EXPECT_EQ(outline(back.tree), outline(tree));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TreeFileTest, RewritingReplacesTheFileAndMakesItPrivate) {
    writeRaw("old");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    const CategoryTree tree = buildCategoryTree({}, "").tree;
    ASSERT_TRUE(writeCategoryTreeFile(path(), tree).ok());
    EXPECT_EQ(readCategoryTreeFile(path()).tree, tree);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cats.dat"});
}

TEST_F(TreeFileTest, WriteIntoAMissingFolderFails) {
    const TreeFileResult result =
        writeCategoryTreeFile(dir.filePath("missing/cats.dat"), buildCategoryTree({}, "").tree);
    EXPECT_EQ(result.status, TreeFileStatus::WriteFailed);
}

TEST_F(TreeFileTest, MissingAndUnreadableFiles) {
    EXPECT_EQ(readCategoryTreeFile(path()).status, TreeFileStatus::Missing);
    ASSERT_TRUE(QDir(dir.path()).mkdir("cats.dat")); // a folder where the file should be
    EXPECT_EQ(readCategoryTreeFile(path()).status, TreeFileStatus::Unreadable);
}

TEST_F(TreeFileTest, DamagedFilesAreRefused) {
    const QByteArray item =
        R"({"text":"Scrapwell","columns":["000000","000000"],"icon":15,"children":[]})";
    auto file = [](const QByteArray& version, const QByteArray& items) {
        return R"({"format":"Scrapwell category tree","version":)" + version + R"(,"items":[)" +
               items + "]}";
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        TreeFileStatus status;
    };
    const std::vector<Case> cases{
        {"valid", file("1", item), TreeFileStatus::Ok},
        {"empty file", "", TreeFileStatus::Damaged},
        {"binary", QByteArray("\x00\x01\xFF\xFE", 4), TreeFileStatus::Damaged},
        {"truncated", file("1", item).left(60), TreeFileStatus::Damaged},
        {"other JSON", R"({"a":1})", TreeFileStatus::Damaged},
        {"array", "[1,2]", TreeFileStatus::Damaged},
        {"newer version", file("2", item), TreeFileStatus::UnknownVersion},
        {"version as text", file("\"1\"", item), TreeFileStatus::Damaged},
        {"no items", file("1", ""), TreeFileStatus::Damaged},
        {"item not an object", file("1", "7"), TreeFileStatus::Damaged},
        {"missing icon", file("1", R"({"text":"x","columns":["000000","000000"],"children":[]})"),
         TreeFileStatus::Damaged},
        {"one column", file("1", R"({"text":"x","columns":["000000"],"icon":0,"children":[]})"),
         TreeFileStatus::Damaged},
        {"column not an id",
         file("1", R"({"text":"x","columns":["00000a","000000"],"icon":0,"children":[]})"),
         TreeFileStatus::Damaged},
        {"negative icon",
         file("1", R"({"text":"x","columns":["000000","000000"],"icon":-1,"children":[]})"),
         TreeFileStatus::Damaged},
        {"fractional icon",
         file("1", R"({"text":"x","columns":["000000","000000"],"icon":1.5,"children":[]})"),
         TreeFileStatus::Damaged},
        {"damaged child",
         file("1", R"({"text":"x","columns":["000000","000000"],"icon":15,"children":[)"
                   R"({"text":5,"columns":["000001","000000"],"icon":0,"children":[]}]})"),
         TreeFileStatus::Damaged},
        {"deep nesting", QByteArray(100000, '['), TreeFileStatus::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(c.bytes);
        const TreeFileResult result = readCategoryTreeFile(path());
        EXPECT_EQ(result.status, c.status) << result.error.toStdString();
        if (c.status != TreeFileStatus::Ok) {
            EXPECT_TRUE(result.tree.items.empty());
            EXPECT_FALSE(result.error.isEmpty());
        }
    }
}

} // namespace
} // namespace scrapwell
