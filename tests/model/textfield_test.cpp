/*
 * Tests the byte-level text helpers: cutting UTF-8 to a byte limit without splitting a character,
 * padding to a fixed width with spaces, decoding stored bytes as UTF-8 with a per-byte
 * Windows-1252 fallback, and the CRLF line form of notes.
 */
#include "model/note.h"
#include "model/textfield.h"

#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

TEST(CutUtf8, NeverEndsInsideACharacter) {
    struct Case {
        QByteArray input;
        qsizetype max;
        QByteArray expected;
    };
    const QByteArray euro = "\xE2\x82\xAC";      // 3 bytes
    const QByteArray smile = "\xF0\x9F\x98\x80"; // 4 bytes
    // Each cut keeps the longest prefix that is at most max bytes and ends on a character
    // boundary. For example, "ab" plus the euro with max 4 keeps only "ab", since the euro would
    // end at byte 5.
    const std::vector<Case> cases{
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"ab" + euro, 4, "ab"}, // cut after the first byte of the euro
        {"ab" + euro, 3, "ab"},
        {"ab" + euro, 5, "ab" + euro}, // ends exactly at the boundary
        {"a" + smile + "b", 4, "a"},
        {"a" + smile + "b", 5, "a" + smile},
        {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
        {"abc", 0, ""},
        // Not UTF-8 (Windows-1252 bytes): cut by bytes.
        {"\xE9\xE9\xE9", 2, "\xE9\xE9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutUtf8(c.input, c.max), c.expected) << c.input.toHex().toStdString();
}

TEST(FixedWidthField, PadsWithSpacesAndCutsAtABoundary) {
    EXPECT_EQ(fixedWidthField("ab", 5), QByteArray("ab   "));
    // After "x" the euro needs three more bytes, four in all, so it is dropped and two spaces pad
    // the field to 3.
    EXPECT_EQ(fixedWidthField(QString::fromUtf8("x€"), 3), QByteArray("x  "));
    EXPECT_EQ(fixedWidthField("abcdef", 4), QByteArray("abcd"));
}

TEST(DecodeStoredText, Utf8WithWindows1252Fallback) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Valid UTF-8 sequences decode as UTF-8. Each byte of an invalid, truncated, overlong or
    // surrogate sequence decodes on its own as Windows-1252, so one string can mix both.
    const std::vector<Case> cases{
        {"plain", "plain"},
        {"caf\xC3\xA9", QString::fromUtf8("café")},
        {"caf\xE9", QString::fromUtf8("café")},                   // Latin-1 range
        {"\x80 \x93quoted\x94", QString::fromUtf8("€ “quoted”")}, // 0x80..0x9F table
        {"\x81", QString(QChar(0x81))},                           // unassigned: C1 control
        {"\xE2\x82", QString::fromUtf8("â\u201A")},               // truncated sequence
        {"\xC0\xAF", QString::fromUtf8("À¯")},                    // overlong form
        {"\xED\xA0\x80", QString::fromUtf8("í\u00A0\u20AC")},     // surrogate
        {"\xF0\x9F\x98\x80!", QString::fromUtf8("😀!")},
        {"mixed \xC3\xA9 and \xE9", QString::fromUtf8("mixed é and é")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeStoredText(c.bytes), c.text) << c.bytes.toHex().toStdString();
}

TEST(Note, LinesAreEndedByCrLfAndReadBack) {
    EXPECT_EQ(encodeNote("a\nb"), QByteArray("a\r\nb\r\n"));
    // A lone CR, a lone LF and CRLF all become CRLF, and the last line is terminated as well.
    EXPECT_EQ(encodeNote("a\r\nb\rc\n"), QByteArray("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(encodeNote(""), QByteArray());
    EXPECT_EQ(encodeNote("\n"), QByteArray("\r\n"));
    // decodeNote drops the final line end and reads bytes that are not UTF-8 as Windows-1252.
    EXPECT_EQ(decodeNote("a\r\nb\r\n"), "a\nb");
    EXPECT_EQ(decodeNote("caf\xE9\r\n"), QString::fromUtf8("café"));
    const QString text = QString::fromUtf8("<p>ü</p>\n\nend");
    EXPECT_EQ(decodeNote(encodeNote(text)), text);
}

} // namespace
} // namespace scrapwell
