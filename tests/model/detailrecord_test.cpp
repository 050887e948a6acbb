/*
 * Tests the fixed 688-byte detail record, which holds seven space-padded fields in this order:
 * Category 50, Name 200, Size 10, Date 22, Window 200, Type 6 and URL 200 bytes.
 * serializeDetailRecord cuts over-long UTF-8 text at a character boundary and pads each field.
 * parseDetailRecord reads the fields back and trims the padding, falling back to Windows-1252 for
 * bytes that are not UTF-8 and leaving fields empty when the input ends early. The text format of
 * the date and its lenient parser are tested as well.
 */
#include "model/detailrecord.h"

#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

// Every field is filled and fits its width, so a round trip must return the record unchanged.
DetailRecord sample() {
    return DetailRecord{"000001000000Scrapwell",   "Hello world",        "11",
                        "31/01/2026 23:59:59",     "Editor - notes.txt", "Text",
                        "https://example.org/page"};
}

TEST(DetailRecordTest, ExactByteLayout) {
    const QByteArray bytes = serializeDetailRecord(sample());
    ASSERT_EQ(bytes.size(), 688);
    // The offsets are running sums of the widths: 0, 50, 250, 260, 282, 482 and 488, ending at
    // 688.
    auto field = [&](qsizetype offset, qsizetype width) { return bytes.mid(offset, width); };
    auto padded = [](QByteArray text, qsizetype width) { return text.leftJustified(width, ' '); };
    EXPECT_EQ(field(0, 50), padded("000001000000Scrapwell", 50));
    EXPECT_EQ(field(50, 200), padded("Hello world", 200));
    EXPECT_EQ(field(250, 10), padded("11", 10));
    EXPECT_EQ(field(260, 22), padded("31/01/2026 23:59:59", 22));
    EXPECT_EQ(field(282, 200), padded("Editor - notes.txt", 200));
    EXPECT_EQ(field(482, 6), padded("Text", 6));
    EXPECT_EQ(field(488, 200), padded("https://example.org/page", 200));
}

TEST(DetailRecordTest, RoundTripAndDropFilesTypeCut) {
    DetailRecord r = sample();
    // Name holds multi-byte characters, including a 4-byte one, to check that they round-trip
    // through UTF-8.
    r.name = QString::fromUtf8("Grüße – “quoted” 😀");
    r.type = clipTypeName(ClipType::DropFiles);
    const DetailRecord back = parseDetailRecord(serializeDetailRecord(r));
    EXPECT_EQ(back.type, "Drop F");
    EXPECT_EQ(clipTypeFromName(back.type), ClipType::DropFiles);
    // After the Type cut, the six-byte stored type name is the only difference from the input.
    r.type = "Drop F";
    EXPECT_EQ(back, r);
}

TEST(DetailRecordTest, LongFieldsAreCutAtACharacterBoundary) {
    DetailRecord r = sample();
    // 199 ASCII bytes then a 2-byte letter across the 200-byte boundary of Name.
    r.name = QString(199, QLatin1Char('n')) + QChar(0x00E9) + "tail";
    r.window = QString(300, QLatin1Char('w'));
    r.category = QString(60, QLatin1Char('c'));
    const QByteArray bytes = serializeDetailRecord(r);
    ASSERT_EQ(bytes.size(), 688);
    // The 2-byte letter would take bytes 199 and 200 of Name, so it is dropped and byte 199
    // becomes padding. The next field, Size, is untouched.
    EXPECT_EQ(bytes.mid(50, 200), QByteArray(199, 'n') + ' ');
    EXPECT_EQ(bytes.mid(250, 10), QByteArray("11").leftJustified(10, ' '));
    const DetailRecord back = parseDetailRecord(bytes);
    EXPECT_EQ(back.name, QString(199, QLatin1Char('n')));
    EXPECT_EQ(back.window, QString(200, QLatin1Char('w')));
    EXPECT_EQ(back.category, QString(50, QLatin1Char('c')));
    EXPECT_EQ(back.size, "11");
}

TEST(DetailRecordTest, Windows1252BytesReadAsText) {
    QByteArray bytes = serializeDetailRecord(sample());
    // Overwrites the first 11 bytes of Name with bytes that are not valid UTF-8, leaving the rest
    // of the field as spaces.
    bytes.replace(50, 11, QByteArray("Caf\xE9 \x93x\x94 \x80 "));
    EXPECT_EQ(parseDetailRecord(bytes).name, QString::fromUtf8("Café “x” €"));
}

TEST(DetailRecordTest, ShortLongAndDamagedRecords) {
    const QByteArray full = serializeDetailRecord(sample());
    // Longer than 688 bytes: read exactly like its first 688.
    EXPECT_EQ(parseDetailRecord(full + QByteArray(100, 'X')), sample());

    // Cut inside the Date field: the fields before it intact, the rest empty.
    const DetailRecord cut = parseDetailRecord(full.left(270));
    EXPECT_EQ(cut.category, sample().category);
    EXPECT_EQ(cut.name, sample().name);
    EXPECT_EQ(cut.size, sample().size);
    // Only 10 of the 22 Date bytes remain, so Date holds just the day part.
    EXPECT_EQ(cut.date, "31/01/2026");
    EXPECT_EQ(cut.window, "");
    EXPECT_EQ(cut.type, "");
    EXPECT_EQ(cut.url, "");

    // An empty input gives a record with every field empty.
    EXPECT_EQ(parseDetailRecord(QByteArray()), DetailRecord{});

    // Zero bytes and a multi-byte character cut by a field edge.
    QByteArray damaged(688, '\0');
    damaged.replace(0, 5, "abc\xC3\xA9");
    damaged.replace(480, 4, "\xE2\x82\xACT"); // euro split across Window and Type
    const DetailRecord d = parseDetailRecord(damaged);
    // The zero bytes after the letters do not show up in the field.
    EXPECT_EQ(d.category, QString::fromUtf8("abcé"));
    // Window ends with the first two bytes of the euro sign. That truncated sequence is read as
    // Windows-1252, and so is the lone third byte at the start of Type.
    EXPECT_EQ(d.window, QString::fromUtf8("â\u201A"));
    EXPECT_EQ(d.type, QString::fromUtf8("\u00ACT"));
    EXPECT_EQ(d.url, "");
}

TEST(DetailRecordTest, TrashMembership) {
    DetailRecord r = sample();
    EXPECT_FALSE(isInTrash(r));
    // The record counts as trashed by its category text alone; this is the category value the
    // check expects.
    r.category = "999999000000Trash";
    EXPECT_TRUE(isInTrash(r));
}

TEST(DetailDate, WrittenFormFitsAndParsesBack) {
    const QDateTime t(QDate(2026, 1, 31), QTime(23, 59, 59));
    const QString text = formatDetailDate(t);
    EXPECT_EQ(text, "31/01/2026 23:59:59");
    // The written date has 19 characters and must fit the 22-byte Date field.
    EXPECT_LE(text.size(), 22);
    EXPECT_EQ(parseDetailDate(text), t);
    DetailRecord r = sample();
    r.date = text;
    EXPECT_EQ(parseDetailDate(parseDetailRecord(serializeDetailRecord(r)).date), t);
}

TEST(DetailDate, OtherCommonFormsParse) {
    const QDateTime t(QDate(2026, 1, 31), QTime(21, 5, 9));
    const QDateTime noSeconds(QDate(2026, 1, 31), QTime(21, 5));
    const QDateTime early(QDate(2026, 3, 4), QTime(9, 5, 9));
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    // An ambiguous date is read day-first, so " 04/03/2026" gives 4 March. It is read month-first
    // when the second number exceeds 12. Surrounding and repeated spaces are ignored, and a date
    // without a time is rejected.
    const std::vector<Case> cases{
        {"2026-01-31 21:05:09", t},
        {"2026-01-31T21:05:09", t},
        {"31.01.2026 21:05:09", t},
        {"31/1/2026 21:05:09", t},
        {"31-01-2026 21:05:09", t},
        {"2026/01/31 21:05:09", t},
        {"31/01/2026 9:05:09 PM", t},
        {"01/31/2026 21:05:09", t}, // month first, day > 12
        {"31/01/2026 21:05", noSeconds},
        {" 04/03/2026  09:05:09 ", early},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"31/13/2026 21:05:09", std::nullopt},
        {"31/01/2026", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDetailDate(QString::fromLatin1(c.text)), c.expected) << c.text;
}

} // namespace
} // namespace scrapwell
