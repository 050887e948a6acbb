#include "search/textcase.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(TextCase, ConvertsAsciiLettersOnly) {
    struct Case {
        CaseChange change;
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {CaseChange::Mixed, u"HELLO wORLD", u"Hello World"},
        {CaseChange::Mixed, u"o'neil", u"O'Neil"},
        {CaseChange::Mixed, u"3rd", u"3Rd"},
        {CaseChange::Mixed, u"x3y", u"X3Y"},
        {CaseChange::Mixed, u"\u00e9t\u00e9 caf\u00e9x", u"\u00e9T\u00e9 Caf\u00e9X"},
        {CaseChange::Mixed, u"", u""},
        {CaseChange::Upper, u"abc \u00e9\u00df xyz", u"ABC \u00e9\u00df XYZ"},
        {CaseChange::Lower, u"ABC \u00c9 XYZ", u"abc \u00c9 xyz"},
        {CaseChange::Toggle, u"aBc \u00c9\u00e9 1z", u"AbC \u00c9\u00e9 1Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.in).toStdString());
        EXPECT_EQ(changeCase(QString::fromUtf16(c.in), c.change), QString::fromUtf16(c.out));
    }
}

TEST(TextCase, SelectionKeepsItsFormatsAndOnlyItChanges) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("plain "), QTextCharFormat());
    c.insertText(QStringLiteral("Bold"), bold);
    c.insertText(QStringLiteral(" tail\nnext line"), QTextCharFormat());
    QTextCursor sel(&doc);
    sel.setPosition(3);
    sel.setPosition(18, QTextCursor::KeepAnchor); // "in Bold tail\nne"
    changeSelectionCase(sel, CaseChange::Toggle);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plaIN bOLD TAIL\nNExt line"));
    EXPECT_EQ(sel.selectionStart(), 3);
    EXPECT_EQ(sel.selectionEnd(), 18);
    QTextCursor at(&doc);
    at.setPosition(8); // inside "bOLD"
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(12);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    // One undo step puts it back.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain Bold tail\nnext line"));
}

} // namespace
} // namespace scrapwell
