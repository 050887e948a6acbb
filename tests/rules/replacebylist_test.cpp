#include "rules/rules.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(ReplaceByListTest, Rewrites) {
    struct Case {
        const char* what;
        QString text, search, replace, expected;
    };
    const Case cases[] = {
        {"every match", "a b a", "a\r", "x\r", "x b x"},
        {"missing replacement deletes", "abcab", "a\rb\r", "x\r", "xcx"},
        {"replacement is literal", "ab", "(a)(b)\r", "$1\\2${1}$0&\r", "$1\\2${1}$0&"},
        {"backslashes kept", "path", "path\r", "C:\\dir\\\r", "C:\\dir\\"},
        {"dot matches line breaks", "a\r\nb", "a.+b\r", "X\r", "X"},
        {"greedy", "<a><b>", "<.*>\r", "X\r", "X"},
        {"case-sensitive", "Abc abc", "abc\r", "X\r", "Abc X"},
        {"^ only at the start", "x\nx", "^x\r", "Y\r", "Y\nx"},
        {"$ only at the very end", "x\nx", "x$\r", "Y\r", "x\nY"},
        {"$ not before a final line break", "x\n", "x$\r", "Y\r", "x\n"},
        {"pairs in turn", "cat", "c\rx\r", "x\ry\r", "yat"},
        {"after the last CR dropped", "ab", "a\rb", "x\ry", "xb"},
        {"empty search string does nothing", "ab", "\ra\r", "1\r2\r", "2b"},
        {"LF is part of a string", "a\nab", "a\n\r", "-\r", "-ab"},
        {"surplus replacements ignored", "ab", "a\r", "x\ry\rz\r", "xb"},
        {"empty matches between characters", "abc", "x*\r", "-\r", "-a-b-c-"},
        {"empty match after a match", "baaac", "a*\r", "X\r", "XbXXcX"},
        {"non-empty match where an empty one was", "aXb", "(?=X)|X\r", "-\r", "a--b"},
        {"dot is one character", "\u00e4b", "^.b$\r", "X\r", "X"},
        {"non-ASCII replacement", "a", "a\r", "\u00e9\u20ac\r", "\u00e9\u20ac"},
        {"no lists", "text", "", "", "text"},
        {"empty text", "", "a\r", "b\r", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceByList(c.text, c.search, c.replace), c.expected) << c.what;
}

TEST(ReplaceByListTest, InvalidExpressionIsReportedWithTheEngineText) {
    struct Case {
        QString search;
        const char* words; // part of the engine's text
    };
    const Case cases[] = {
        {"a(b\r", "missing closing parenthesis"},
        {"ok\r[z-a]\r", "range out of order"},
        {"\\C\r", "\\C"},
        {"*\r", "quantifier does not follow"},
    };
    for (const Case& c : cases) {
        try {
            ReplaceByList("ab", c.search, "x\rx\r");
            ADD_FAILURE() << "no error for " << c.search.toStdString();
        } catch (const RuleExpressionError& e) {
            EXPECT_EQ(e.kind(), RuleExpressionError::Kind::InvalidPattern);
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_FALSE(e.pattern().isEmpty());
        }
    }
}

TEST(ReplaceByListTest, RunawaySearchEndsWithAnError) {
    const QString clip = QString(1024, QChar('a')) + QStringLiteral("b");
    const QString huge(4 << 20, QChar('a'));
    struct Case {
        QString search;
        QString text;
    };
    const Case cases[] = {
        {"(a+)+$\r", clip},
        {"^(a|aa)*$\r", clip},
        {"(.*a){20}$\r", clip},
        {"(?:(a)|b)*c\r", huge}, // one nested repetition per character
    };
    for (const Case& c : cases) {
        try {
            ReplaceByList(c.text, c.search, "x\r");
            ADD_FAILURE() << "no limit for " << c.search.toStdString();
        } catch (const RuleExpressionError& e) {
            EXPECT_EQ(e.kind(), RuleExpressionError::Kind::LimitExceeded) << e.what();
        }
    }
}

// Just under the match limit at every start position: bounded per position, seconds in all.
QString slowEverywhereText() {
    return (QString(26, QChar('a')) + QChar('b')).repeated(1000);
}

TEST(ReplaceByListTest, TheWholeRewriteOfOneTextHasOneBudget) {
    for (const QString& searches : {QStringLiteral("(a|aa)*(?!)\r"),
                                    // a later pair does not start a new budget
                                    QStringLiteral("(a|aa)*(?!)\r(aa|a)*(?!)\r")}) {
        try {
            ReplaceByList(slowEverywhereText(), searches, "x\r");
            ADD_FAILURE() << "no budget for " << searches.toStdString();
        } catch (const RuleExpressionError& e) {
            EXPECT_EQ(e.kind(), RuleExpressionError::Kind::LimitExceeded) << e.what();
            EXPECT_EQ(e.message(), "match limit exceeded");
        }
    }
    // Searches over many start positions that match late or often still work.
    const QString text = QString(100000, QChar('a')) + QStringLiteral("end");
    EXPECT_EQ(ReplaceByList(text, "end\r", "END\r"), QString(100000, QChar('a')) + "END");
    EXPECT_EQ(ReplaceByList(QStringLiteral("\u00e9a\u00e9a").repeated(50), "a\r", "-\r"),
              QStringLiteral("\u00e9-\u00e9-").repeated(50));
    EXPECT_EQ(ReplaceByList(QString(70, QChar('b')), "a*\r", "-\r"),
              "-" + QStringLiteral("b-").repeated(70));
    EXPECT_EQ(ReplaceByList((QChar('b') + QString(40, QChar('a'))).repeated(3), "a+\r", "-\r"),
              QStringLiteral("b-").repeated(3));
}

} // namespace
} // namespace scrapwell
