#include "search/textmatch.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(TextMatch, FindNextWrapsToTheStartAndReplaceAllEnds) {
    QTextDocument doc(QStringLiteral("one two One done"));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    TextFindOptions find{QStringLiteral("one"), false, false};
    EXPECT_FALSE(findNextInText(c, find));
    EXPECT_EQ(c.position(), 0);
    EXPECT_FALSE(c.hasSelection());
    const int expected[] = {0, 8, 13};
    for (int at : expected) {
        ASSERT_TRUE(findNextInText(c, find));
        EXPECT_EQ(c.selectionStart(), at);
        EXPECT_EQ(c.selectedText(), doc.toPlainText().mid(at, 3));
    }
    EXPECT_FALSE(findNextInText(c, find));

    c.setPosition(0);
    find.matchCase = true;
    find.wholeWord = true;
    ASSERT_TRUE(findNextInText(c, find));
    EXPECT_EQ(c.selectionStart(), 0);
    EXPECT_FALSE(findNextInText(c, find)); // "One" differs in case, "done" is no whole word

    // A replacement holding the find text: every search starts after it.
    QTextDocument loop(QStringLiteral("a b a"));
    QTextCursor r(&loop);
    const TextFindOptions a{QStringLiteral("a"), false, false};
    int steps = 0;
    bool found = findNextInText(r, a);
    while (found && steps < 10) {
        found = replaceAndFindNext(r, a, QStringLiteral("aa"));
        ++steps;
    }
    EXPECT_EQ(loop.toPlainText(), QStringLiteral("aa b aa"));
    EXPECT_EQ(steps, 2);
}

} // namespace
} // namespace scrapwell
