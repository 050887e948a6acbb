/*
 * Tests the four clip types against their display names, six-character stored names, numeric
 * codes, icons and clipboard MIME formats. The stored name is what fits the 6-byte Type field of a
 * detail record, which is why "Drop Files" is kept as "Drop F". The tests also check that a name
 * written through serializeDetailRecord and read back through parseDetailRecord still maps to its
 * type.
 */
#include "model/cliptype.h"
#include "model/detailrecord.h"

#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

TEST(ClipTypes, NamesAndCodes) {
    // One row per type, giving its display name, stored name and numeric code; the codes run from
    // 4 to 7.
    struct Case {
        ClipType type;
        const char* name;
        const char* stored;
        int code;
    };
    const std::vector<Case> cases{{ClipType::Text, "Text", "Text", 4},
                                  {ClipType::RTF, "RTF", "RTF", 5},
                                  {ClipType::Bitmap, "Bitmap", "Bitmap", 6},
                                  {ClipType::DropFiles, "Drop Files", "Drop F", 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(clipTypeName(c.type), c.name);
        EXPECT_EQ(clipTypeNameBytes(c.type), c.name);
        EXPECT_EQ(storedClipTypeName(c.type), c.stored);
        EXPECT_EQ(ClipTypeCode(c.type), c.code);
        // clipTypeFromName accepts both the display and the stored spelling. Matching is
        // case-sensitive, so "text" and "Drop" below are rejected.
        EXPECT_EQ(clipTypeFromName(QString::fromLatin1(c.name)), c.type);
        EXPECT_EQ(clipTypeFromName(QString::fromLatin1(c.stored)), c.type);
        EXPECT_EQ(clipTypeFromNameBytes(c.name), c.type);
        EXPECT_EQ(clipTypeFromNameBytes(c.stored), c.type);
        EXPECT_EQ(clipTypeFromStoredName(QString::fromLatin1(c.stored)), c.type);
    }
    EXPECT_FALSE(clipTypeFromName(u"text").has_value());
    EXPECT_FALSE(clipTypeFromName(u"").has_value());
    EXPECT_FALSE(clipTypeFromNameBytes("Drop").has_value());
}

TEST(ClipTypes, TheTypeFieldHoldsTheStoredNameAndReadsBack) {
    for (const ClipType type :
         {ClipType::Text, ClipType::RTF, ClipType::Bitmap, ClipType::DropFiles}) {
        DetailRecord record;
        // The display name is written rather than the stored one, to show that the record writer
        // itself cuts it to the field width.
        record.type = clipTypeName(type);
        const DetailRecord back = parseDetailRecord(serializeDetailRecord(record));
        EXPECT_EQ(back.type, storedClipTypeName(type));
        EXPECT_EQ(clipTypeFromStoredName(back.type), type);
    }
}

TEST(ClipTypes, StoredNamesOnlyWhereTheFieldIsRead) {
    // The field cannot hold the full name; a text that is not a stored name is no type.
    for (const char* text : {"Drop Files", "Drop", "text", "Text  ", "", "Bitmap2"})
        EXPECT_FALSE(clipTypeFromStoredName(QString::fromLatin1(text)).has_value()) << text;
}

TEST(ClipTypes, IconsByTypeAndAddress) {
    // A missing type (nullopt) is treated like text in both icon choices.
    struct Case {
        std::optional<ClipType> type;
        bool hasUrl;
        int listIcon;
        PropertiesIcon propertiesIcon;
    };
    const Case cases[] = {
        {ClipType::Text, false, 8, PropertiesIcon::Text},
        {ClipType::RTF, false, 8, PropertiesIcon::Text},
        {ClipType::Bitmap, false, 9, PropertiesIcon::Bitmap},
        {ClipType::DropFiles, false, 16, PropertiesIcon::DropFiles},
        {std::nullopt, false, 8, PropertiesIcon::Text},
        // The list shows the address on every row; the dialog only on text-like clips.
        {ClipType::Text, true, 10, PropertiesIcon::TextWithUrl},
        {ClipType::RTF, true, 10, PropertiesIcon::TextWithUrl},
        {ClipType::Bitmap, true, 10, PropertiesIcon::Bitmap},
        {ClipType::DropFiles, true, 10, PropertiesIcon::DropFiles},
        {std::nullopt, true, 10, PropertiesIcon::TextWithUrl},
    };
    for (const Case& c : cases) {
        const QString label =
            (c.type ? clipTypeName(*c.type) : QStringLiteral("unknown")) + (c.hasUrl ? "+url" : "");
        // With an address, the list icon is 10 for any type, while the properties icon adds the
        // address only for Text, RTF and unknown types.
        EXPECT_EQ(clipListIcon(c.type, c.hasUrl), c.listIcon) << label.toStdString();
        EXPECT_EQ(clipPropertiesIcon(c.type, c.hasUrl), c.propertiesIcon) << label.toStdString();
    }
}

TEST(ClipTypes, ClipboardFormatsPerType) {
    // Text and RTF clips offer the same four formats, in this order.
    const QStringList text{"text/plain", "text/html", "text/rtf", "application/rtf"};
    EXPECT_EQ(clipMimeFormats(ClipType::Text), text);
    EXPECT_EQ(clipMimeFormats(ClipType::RTF), text);
    EXPECT_EQ(clipMimeFormats(ClipType::Bitmap), QStringList{"application/x-qt-image"});
    EXPECT_EQ(clipMimeFormats(ClipType::DropFiles),
              (QStringList{"text/uri-list", "x-special/gnome-copied-files"}));
}

} // namespace
} // namespace scrapwell
