// The reformat of a text clip and the undo copy of the text from before it.

#include "content/reformat.h"
#include "content/rtfreader.h"
#include "content/rtfwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrapwell {
namespace {

// One row per case: a name for the test, the text before reformatting and the text both
// reformatText and reformatDocument must give. The rows show runs of spaces shrinking to one, a
// break followed by spaces joining into one space, a break right before a word or right after a
// space staying, and nothing at the start being removed.
struct ReformatCase {
    const char* name;
    const char* before;
    const char* after;
};

const ReformatCase kReformatCases[] = {
    {"words, spaces and a broken line", "word  second\n third", "word second third"},
    {"a long run of spaces", "a     b", "a b"},
    {"several indented lines", "one\n  two\n   three", "one two three"},
    {"a break before a word stays", "one\ntwo", "one\ntwo"},
    {"a space before a break stays", "one \ntwo", "one \ntwo"},
    {"the first character is never removed", "  lead", "  lead"},
    {"a space at position 1 before another", "x  ", "x "},
    {"trailing spaces shrink", "end   ", "end "},
    {"an empty text", "", ""},
    {"a break at position 0 is never removed", "\n x", "\n x"},
};

class ReformatTest : public ::testing::TestWithParam<ReformatCase> {};

// Every row runs through both the string function and the document function, so the two must agree
// on each case.
TEST_P(ReformatTest, PlainTextAndDocumentAgree) {
    const ReformatCase& c = GetParam();
    EXPECT_EQ(reformatText(QString::fromUtf8(c.before)), QString::fromUtf8(c.after));
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8(c.before));
    // reformatDocument edits the document in place; toPlainText gives block breaks back as "\n",
    // so the same expected text serves both checks.
    reformatDocument(doc);
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReformatTest, ::testing::ValuesIn(kReformatCases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// The second block starts with a space, so the reformat must join the double space and the break
// while keeping the bold run's format, and a single undo must bring back the whole original text.
TEST(ReformatDocumentTest, KeepsTheFormattingAndIsOneUndoStep) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("plain  "));
    cursor.insertText(QStringLiteral("bold"), bold);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral(" tail"));
    reformatDocument(doc);
    ASSERT_EQ(doc.toPlainText(), QStringLiteral("plain bold tail"));
    const int boldAt = int(doc.toPlainText().indexOf(QStringLiteral("bold")));
    QTextCursor probe(&doc);
    // charFormat reads the character before the cursor, so one past the start of "bold" reads its
    // "b", and position 2 reads the "a" of "plain".
    probe.setPosition(boldAt + 1);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(2);
    EXPECT_NE(probe.charFormat().fontWeight(), QFont::Bold);

    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain  bold\n tail"));
}

class ReformatUndoFileTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("bak.tmp")); }
    // A fresh directory for each test, removed with the fixture, so earlier copies never leak
    // between tests.
    QTemporaryDir dir;
};

// The inner block ends the ReformatUndoFile's life before the last check. restore hands back the
// newest bytes and deletes the file, so a second restore gives nothing.
TEST_F(ReformatUndoFileTest, SavesOwnerOnlyRestoresOnceAndReplacesAnEarlierCopy) {
    {
        ReformatUndoFile undo(path());
        ASSERT_TRUE(undo.save("first")) << undo.errorString().toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
        // Only the permission bits are compared: 0600 is read and write for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        ASSERT_TRUE(undo.save("second copy"));
        EXPECT_EQ(undo.restore(), QByteArray("second copy"));
        EXPECT_FALSE(QFileInfo::exists(path()));
        EXPECT_EQ(undo.restore(), std::nullopt);

        // A copy left by an earlier run with wider permissions is replaced by an owner-only one.
        QFile stale(path());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        ::chmod(QFile::encodeName(path()).constData(), 0644);
        ASSERT_TRUE(undo.save("third"));
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(undo.exists());
    }
    // Going away (shutdown) removes the copy.
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(ReformatUndoFileTest, NeverWritesThroughALinkInItsPlace) {
    const QString target = dir.filePath(QStringLiteral("victim"));
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    // A symbolic link stands at the copy's path and points at another file; save and restore must
    // work while that file keeps its own bytes.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path()).constData()), 0);
    ReformatUndoFile undo(path());
    ASSERT_TRUE(undo.save("copy"));
    EXPECT_EQ(undo.restore(), QByteArray("copy"));
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("keep me"));
}

TEST_F(ReformatUndoFileTest, AFolderThatCannotHoldTheFileIsReported) {
    // The "missing" folder does not exist, so save fails, gives a reason and leaves no copy.
    ReformatUndoFile undo(dir.filePath(QStringLiteral("missing/bak.tmp")));
    EXPECT_FALSE(undo.save("copy"));
    EXPECT_FALSE(undo.errorString().isEmpty());
    EXPECT_FALSE(undo.exists());
}

TEST_F(ReformatUndoFileTest, ARichTextCopyComesBackWithItsFormatting) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("an  "));
    cursor.insertText(QStringLiteral("italic"), italic);
    ReformatUndoFile undo(path());
    ASSERT_TRUE(undo.save(writeRtf(doc)));
    reformatDocument(doc);
    ASSERT_EQ(doc.toPlainText(), QStringLiteral("an italic"));

    const std::optional<QByteArray> copy = undo.restore();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(readRtf(*copy, doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("an  italic"));
    QTextCursor probe(&doc);
    // The text is "an  italic" again, and position 6 reads the character before it, the "t" of
    // "italic".
    probe.setPosition(6);
    EXPECT_TRUE(probe.charFormat().fontItalic());
}

} // namespace
} // namespace scrapwell
