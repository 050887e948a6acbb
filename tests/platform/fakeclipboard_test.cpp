// The scripted clipboard behaves like the real one where the capture depends on it.
#include "platform/fake/fakeclipboard.h"

#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Marking a format undeliverable keeps it listed as present while its fetch yields nothing, which
// is the case a real owner can produce.
TEST(FakeClipboardReader, UndeliverableFormatIsPresentButGivesNothing) {
    FakeClipboardReader reader;
    // The text holds an embedded NUL; the later expectation of "a" shows that delivered text stops
    // at the first NUL.
    reader.setText(QStringLiteral("a\0b"));
    reader.setRichText("{\\rtf1}");
    reader.setUndeliverable(ClipboardFormat::Text);
    EXPECT_FALSE(reader.text().has_value()) << "not open";
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Text));
    EXPECT_FALSE(reader.text().has_value());
    EXPECT_EQ(reader.richText(), QByteArray("{\\rtf1}"));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Bitmap));
    reader.setUndeliverable(ClipboardFormat::Text, false);
    EXPECT_EQ(reader.text(), QStringLiteral("a"));
    // Only reads made while open are logged, and a failed fetch is logged too, so the text read
    // before open() is absent while both text attempts appear.
    EXPECT_EQ(reader.fetches(),
              (QList<ClipboardFormat>{ClipboardFormat::Text, ClipboardFormat::RichText,
                                      ClipboardFormat::Text}));
}

// failOpens(n) makes the next n opens fail and a negative n makes every later open fail; openCount
// counts every attempt, failed ones included.
TEST(FakeClipboardReader, ScriptedOpenFailures) {
    FakeClipboardReader reader;
    reader.setText(QStringLiteral("x"));
    reader.failOpens(1);
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(reader.open());
    reader.close();
    // A second close of an already closed reader is not counted, which is why closeCount ends at
    // 1.
    reader.close();
    reader.failOpens(-1);
    EXPECT_FALSE(reader.open());
    EXPECT_FALSE(reader.open());
    EXPECT_EQ(reader.openCount(), 4);
    EXPECT_EQ(reader.failedOpenCount(), 3);
    EXPECT_EQ(reader.closeCount(), 1);
}

} // namespace
