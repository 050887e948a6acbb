/*
 * Checks reading and writing of the rule order file, which holds one rule name per line, through
 * readRuleOrder and writeRuleOrder, with ruleOrderPath naming the file inside a temporary folder.
 * Reading copes with mixed line ends, both encodings, blank and NUL lines, a missing file and an
 * oversized line. Writing either replaces the whole file or fails and leaves it as it was.
 */
#include "rulestestutil.h"

#include <QFileInfo>

namespace scrapwell::test {
namespace {

// Writes the bytes exactly as given, so a case can hold line ends and encodings the writer itself
// would not produce. The ASSERT ends only this helper, not the calling test.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(RuleOrderFile, ReadsTolerantly) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList names;
    };
    // The NUL case passes an explicit length of 11 bytes because a plain literal would stop at the
    // embedded NUL. The two café cases show that a lone 0xE9 byte and the UTF-8 pair decode to the
    // same name.
    const Case cases[] = {
        {"CR LF lines", "first\r\nsecond\r\n", {"first", "second"}},
        {"no line end at the end", "first\r\nsecond", {"first", "second"}},
        {"LF and lone CR", "a\nb\rc\r\n", {"a", "b", "c"}},
        {"empty lines skipped", "\r\n\r\na\r\n\r\n", {"a"}},
        {"inner blanks kept", " a b \r\n", {" a b "}},
        {"NUL lines skipped", QByteArray("a\r\nb\0x\r\nc\r\n", 11), {"a", "c"}},
        {"Windows-1252 name", "caf\xE9\r\n", {QStringLiteral("caf\u00e9")}},
        {"UTF-8 name", "caf\xC3\xA9\r\n", {QStringLiteral("caf\u00e9")}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so no file left by an earlier case can be read.
        QTemporaryDir dir;
        writeRaw(ruleOrderPath(dir.path()), c.bytes);
        EXPECT_EQ(readRuleOrder(dir.path()), c.names) << c.what;
    }
}

TEST(RuleOrderFile, MissingOrUnreadableGivesNoOrder) {
    QTemporaryDir dir;
    EXPECT_TRUE(readRuleOrder(dir.path()).isEmpty());
    EXPECT_TRUE(readRuleOrder(dir.path() + "/nowhere").isEmpty());
    QDir().mkdir(ruleOrderPath(dir.path())); // a folder where the file should be
    EXPECT_TRUE(readRuleOrder(dir.path()).isEmpty());
}

TEST(RuleOrderFile, OversizedFileIsReadUpToACompleteLine) {
    QTemporaryDir dir;
    QByteArray bytes = "first\r\n";
    // 2 << 20 is 2,097,152 bytes. The reader keeps the complete line before it and drops both the
    // long line and everything after it, so "last" is not returned.
    bytes += QByteArray(2 << 20, 'x'); // one line far beyond any rule name
    bytes += "\r\nlast\r\n";
    writeRaw(ruleOrderPath(dir.path()), bytes);
    EXPECT_EQ(readRuleOrder(dir.path()), QStringList{"first"});
}

TEST(RuleOrderFile, WriteReplacesTheFileWithOwnerOnlyAccess) {
    QTemporaryDir dir;
    const QString path = ruleOrderPath(dir.path());
    writeRaw(path, "old\r\n");
    // Group and other read access is granted here so the test can check that the write removes it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther | QFileDevice::ReadGroup);

    ASSERT_TRUE(writeRuleOrder(dir.path(), {"b rule", QStringLiteral("caf\u00e9")}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each name is written as UTF-8 and ends with CR LF, the last one included.
    EXPECT_EQ(f.readAll(), "b rule\r\ncaf\xC3\xA9\r\n");
    EXPECT_EQ(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ruleseq.dat"})
        << "no temporary file left";
    EXPECT_EQ(readRuleOrder(dir.path()), (QStringList{"b rule", QStringLiteral("caf\u00e9")}));

    // An empty list is a valid write and leaves a file that reads back as no names.
    ASSERT_TRUE(writeRuleOrder(dir.path(), {}));
    EXPECT_TRUE(readRuleOrder(dir.path()).isEmpty());
}

TEST(RuleOrderFile, NamesThatCannotBeALineLeaveTheFileAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeRuleOrder(dir.path(), {"keep"}));
    for (const QString& bad : {QString(), QStringLiteral("a\rb"), QStringLiteral("a\nb"),
                               QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        // An empty name, a CR, an LF or a NUL makes the whole write fail, even with a valid name
        // beside it, and the earlier content stays.
        EXPECT_FALSE(writeRuleOrder(dir.path(), {"x", bad}));
        EXPECT_EQ(readRuleOrder(dir.path()), QStringList{"keep"});
    }
    EXPECT_FALSE(writeRuleOrder(dir.path() + "/nowhere", {"x"}));
}

} // namespace
} // namespace scrapwell::test
