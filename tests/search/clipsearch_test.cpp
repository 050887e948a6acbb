// The clip search over real store files: which clips each field's search finds, in which
// order, and what stopping keeps.

#include "model/detailrecord.h"
#include "model/note.h"
#include "search/clipsearch.h"
#include "store/qdb.h"
#include "testprofile.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace scrapwell {
namespace {

const QString kCategory = QStringLiteral("000001000000Scrapwell");
const QString kOther = QStringLiteral("000002000000Other");

const QByteArray
    kRichText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Rich {\\b needle} in a\\par "
              "caf\\'e9 haystack}");

class ClipSearchTest : public ::testing::Test {
protected:
    ClipSearchTest() {
        for (auto [store, name] : {std::pair{&details_, "details.qdb"},
                                   {&clipData_, "clipdata.qdb"},
                                   {&noteData_, "notedata.qdb"}})
            store->SetFileName((profile_.tmpDir() + u'/' + QLatin1String(name)).toStdString());
    }

    // A clip as the capture stores it: its detail record, and its content and comments when
    // given.
    void store(const char* key, const char* type, const QByteArray& data,
               const QString& category = kCategory, const QString& window = QString(),
               const QString& url = QString(), const QString& note = QString()) {
        const DetailRecord record{category,
                                  QStringLiteral("clip ") + QString::fromLatin1(key),
                                  QString::number(data.size()),
                                  QStringLiteral("01/02/2026 10:00:00"),
                                  window.isEmpty() ? QStringLiteral("Editor") : window,
                                  QString::fromLatin1(type),
                                  url};
        details_.AddItem(serializeDetailRecord(record).toStdString(), key);
        if (!data.isNull())
            clipData_.AddItem(data.toStdString(), key);
        if (!note.isNull())
            noteData_.AddItem(encodeNote(note).toStdString(), key);
    }

    struct Found {
        ClipSearchResult result;
        QStringList keys; // in the order handed over
        std::vector<QByteArray> records;
    };
    Found search(const QString& text, SearchField field, bool all = false,
                 const std::function<bool(int, std::size_t)>& progress = {}) {
        Found found;
        found.result = searchClips(
            details_, clipData_, noteData_, {text, field, all, kCategory},
            [&found](std::string_view key, std::string_view record) {
                found.keys << QString::fromUtf8(key.data(), qsizetype(key.size()));
                found.records.emplace_back(record.data(), qsizetype(record.size()));
            },
            progress);
        return found;
    }

    test::TestProfile profile_;
    qdb::TQDB details_;
    qdb::TQDB clipData_;
    qdb::TQDB noteData_;
};

TEST_F(ClipSearchTest, EngineMatchesEachFieldAsTheListShowsIt) {
    store("20260101100000001", "Text", "plain needle here", kCategory, QStringLiteral("Kate"),
          QStringLiteral("http://example.org/a"));
    store("20260101100000002", "Text", kRichText, kCategory, QStringLiteral("Writer"));
    store("20260101100000003", "RTF", kRichText);
    store("20260101100000004", "Text", "NEEDLE in another category", kOther,
          QStringLiteral("Kate"));
    store("20260101100000005", "Text", "CAF\xc3\x89 upper accent");
    store("20260101100000006", "Text", "tab\xc2\xa0stop\r\nnext\rline");

    struct Case {
        const char* text;
        SearchField field;
        bool all;
        QStringList expected; // newest first
    };
    const Case cases[] = {
        // Text clips only, in the text as shown; the RTF clip with the same text is not found.
        {"NeEdLe", SearchField::Text, false, {"20260101100000002", "20260101100000001"}},
        {"needle",
         SearchField::Text,
         true,
         {"20260101100000004", "20260101100000002", "20260101100000001"}},
        // The formatting codes are not searched; the line break shows as one.
        {"fonttbl", SearchField::Text, true, {}},
        {"needle} in", SearchField::Text, true, {}},
        // ASCII letters only fold: é does not match É.
        {"caf\xc3\xa9", SearchField::Text, true, {"20260101100000002"}},
        {"CAF\xc3\x89", SearchField::Text, true, {"20260101100000005"}},
        {"", SearchField::Text, true, {}},
        // Searched as the editor shows it: a no-break space as a space, CR LF as one break.
        {"TAB STOP", SearchField::Text, true, {"20260101100000006"}},
        {"stop\nnext\nline", SearchField::Text, true, {"20260101100000006"}},
        {"stop\r\nnext", SearchField::Text, true, {}},
        {"kate", SearchField::Window, false, {"20260101100000001"}},
        {"kate", SearchField::Window, true, {"20260101100000004", "20260101100000001"}},
        {"EXAMPLE.ORG", SearchField::Url, true, {"20260101100000001"}},
        {"clip 2026010110000000",
         SearchField::Name,
         false,
         {"20260101100000006", "20260101100000005", "20260101100000003", "20260101100000002",
          "20260101100000001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Found r = search(QString::fromUtf8(c.text), c.field, c.all);
        EXPECT_EQ(r.keys, c.expected);
        EXPECT_EQ(r.result.found, std::size_t(r.keys.size()));
        EXPECT_FALSE(r.result.stopped);
    }
    // A found clip comes with its detail record as stored.
    const Found r = search(QStringLiteral("example"), SearchField::Url, true);
    ASSERT_EQ(r.records.size(), 1);
    const DetailRecord record = parseDetailRecord(r.records[0]);
    EXPECT_EQ(record.window, QStringLiteral("Kate"));
    EXPECT_EQ(record.type, QStringLiteral("Text"));
    EXPECT_EQ(record.url, QStringLiteral("http://example.org/a"));
}

// Contents are found beside the detail records: a record without content, a content without
// record, a content whose key differs in case. Plain text and ASCII rich text are searched as
// stored bytes, with the same results as the shown text.
TEST_F(ClipSearchTest, TextSearchFindsEachClipsContentAndReadsItAsShown) {
    using namespace std::literals;
    const auto details = [&](const char* key) {
        const DetailRecord record{kCategory,
                                  QStringLiteral("clip"),
                                  QStringLiteral("1"),
                                  QStringLiteral("01/02/2026 10:00:00"),
                                  QStringLiteral("Editor"),
                                  QStringLiteral("Text"),
                                  {}};
        details_.AddItem(serializeDetailRecord(record).toStdString(), key);
    };
    store("20260101100000001", "Text", "Windows-1252 caf\xe9 needle");
    details("20260101100000002"); // no content
    clipData_.AddItem("needle without a record", "20260101100000003");
    store("20260101100000004", "Text",
          "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0{\\b bold} needle\\par\r\n"
          "next {\\v hidden}line\\par}");
    details("2026010110000000a");
    clipData_.AddItem("needle under a key in upper case", "2026010110000000A");
    const std::string_view nul = "visible\0needle after a NUL"sv;
    store("20260101100000006", "Text", QByteArray(nul.data(), qsizetype(nul.size())));
    clipData_.AddItem("needle without a record", "20260101100000007");
    const std::string_view noBreak = "no\xA0" "break\0no break after"sv;
    store("20260101100000008", "Text", QByteArray(noBreak.data(), qsizetype(noBreak.size())));

    const struct {
        const char* text;
        QStringList expected; // newest first
    } cases[] = {
        {"NEEDLE", {"2026010110000000a", "20260101100000004", "20260101100000001"}},
        {"bold needle\nnext line", {"20260101100000004"}},
        {"fonttbl", {}},
        {"hidden", {}},
        {"caf\xc3\xa9 n", {"20260101100000001"}},
        {"\xc3\xa9", {"20260101100000001"}},
        {"visible", {"20260101100000006"}},
        {"after a nul", {}},
        {"O BREAK", {"20260101100000008"}},
        {"break after", {}},
        {"record", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(search(QString::fromUtf8(c.text), SearchField::Text, true).keys, c.expected);
    }
}

// ASCII needles are looked for sixteen places at a time, by the needle's first and last bytes
// with the case bit of letters set: a needle at any place of a clip, at its very ends, behind
// places that match only at the ends, and look-alikes that differ in the middle or in the case
// bit of a sign.
TEST_F(ClipSearchTest, ByteWiseTextSearchFindsTheNeedleAtEveryPlace) {
    const auto filler = [](int n) { return std::string(std::size_t(n), '-'); };
    struct Case {
        std::string text;
        bool needle; // holds "needle" in some case
        bool signs;  // holds "@x["
    };
    std::vector<Case> cases;
    for (const int before : {0, 1, 14, 15, 16, 17, 31, 32, 33, 47}) {
        for (const int after : {0, 1, 15, 16}) {
            cases.push_back({filler(before) + "nEeDlE" + filler(after), true, false});
            cases.push_back({filler(before) + "needxe nexdle" + filler(after), false, false});
            cases.push_back({filler(before) + "nxxxxe Needle" + filler(after), true, false});
            cases.push_back({filler(before) + "@X[" + filler(after), false, true});
            cases.push_back({filler(before) + "`x{ @y[ `X[ @x{" + filler(after), false, false});
        }
    }
    cases.push_back({"needle", true, false});
    cases.push_back({"needl", false, false});
    cases.push_back({"nxxxxe nxxxxe nxxxxe nxxxxe needle", true, false});
    cases.push_back({filler(40) + "needl", false, false});
    cases.push_back({filler(20) + "caf\xc3\xa9 NEEDLE \xc3\xa9", true, false});
    cases.push_back({"@x[", false, true});
    int key = 0;
    QStringList withNeedle, withSigns;
    const auto add = [&](const std::string& data, const Case& c) {
        const QByteArray k = QByteArray("2026010110") + QByteArray::number(1000000 + key++);
        store(k.constData(), "Text", QByteArray::fromStdString(data));
        if (c.needle)
            withNeedle.prepend(QString::fromLatin1(k));
        if (c.signs)
            withSigns.prepend(QString::fromLatin1(k));
    };
    for (const Case& c : cases) {
        add(c.text, c);
        // The same text as rich text, read by the one-pass reader.
        if (c.text.find_first_of("{[") == std::string::npos)
            add("{\\rtf1\\ansi " + c.text + "}", c);
    }
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text).keys, withNeedle);
    EXPECT_EQ(search(QStringLiteral("@x["), SearchField::Text).keys, withSigns);
}

// Rich text is looked at while it is read: a needle is found wherever its text runs split it,
// at the end of the text, and in clips whose later text only the full reader reads.
TEST_F(ClipSearchTest, RichTextSearchFindsTheNeedleHoweverItsRunsSplitIt) {
    const auto filler = [](int n) { return std::string(std::size_t(n), '-'); };
    // Each run of the text in a group of its own.
    const auto rich = [](const std::string& text, std::size_t run, const std::string& tail = {}) {
        std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
        for (std::size_t at = 0; at < text.size(); at += run)
            rtf += "{\\b " + text.substr(at, run) + "}";
        return rtf + tail + "}";
    };
    struct Case {
        std::string rtf;
        bool needle;
    };
    std::vector<Case> cases;
    for (const int before : {0, 5, 59, 60, 62, 63, 64, 65, 70, 127, 128, 200}) {
        for (const std::size_t run : {3, 16, 64, 100}) {
            const std::string text = filler(before) + "nEeDlE";
            cases.push_back({rich(text + filler(90), run), true});
            cases.push_back({rich(text, run), true});
            cases.push_back({rich(filler(before) + "needl" + filler(90), run), false});
            // The full reader reads the rest: after a Unicode character, or a paragraph.
            cases.push_back({rich(text, run, "\\u233?"), true});
            cases.push_back({rich(filler(before) + "needl", run, "\\u233?e"), false});
            cases.push_back({rich(filler(before) + "needl", run, "\\par e"), false});
            cases.push_back({rich(filler(before) + "needl", run, "{\\v hidden}e"), true});
        }
    }
    cases.push_back({"{\\rtf1\\ansi \\u233?" + filler(100) + "needle}", true});
    int key = 0;
    QStringList withNeedle;
    for (const Case& c : cases) {
        const QByteArray k = QByteArray("2026010110") + QByteArray::number(1000000 + key++);
        store(k.constData(), "Text", QByteArray::fromStdString(c.rtf));
        if (c.needle)
            withNeedle.prepend(QString::fromLatin1(k));
    }
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, true).keys, withNeedle);
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, false).keys, withNeedle);
}

// Whatever a clip's size and however its content is stored, only clips stored as "Text" are
// found: small contents, large ones past the store's read-ahead block, compressed ones, in all
// categories and in one.
TEST_F(ClipSearchTest, TextSearchFindsOnlyTextClipsWhateverTheirSizeOrStorage) {
    const QByteArray large = QByteArray(100000, 'x') + " needle";
    store("20260101100000001", "Text", large);
    store("20260101100000002", "RTF", large);
    store("20260101100000003", "Bitmap", "BM needle");
    store("20260101100000004", "Drop Files", "/tmp/needle");
    store("20260101100000005", "Text", "small needle");
    store("20260101100000006", "Text", large, kOther);
    store("20260101100000007", "RTF", "{\\rtf1\\ansi rich needle}", kOther);
    const QStringList all{"20260101100000006", "20260101100000005", "20260101100000001"};
    const QStringList one{"20260101100000005", "20260101100000001"};
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, true).keys, all);
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, false).keys, one);
    clipData_.CompressAll();
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, true).keys, all);
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, false).keys, one);
    // Every clip of the search's scope is visited, found or not.
    EXPECT_EQ(search(QStringLiteral("NEEDLE"), SearchField::Text, true).result.visited, 7);
}

TEST_F(ClipSearchTest, CommentsSearchSkipsNotesWithoutClipsAndKeepsTheCategory) {
    store("20260101100000001", "Text", "a", kCategory, {}, {}, QStringLiteral("first\nremember"));
    store("20260101100000002", "Text", "b", kOther, {}, {}, QStringLiteral("Remember too"));
    store("20260101100000003", "Bitmap", "c", kCategory, {}, {}, QStringLiteral("nothing"));
    noteData_.AddItem(encodeNote(QStringLiteral("remember orphan")).toStdString(),
                      "20260101100000009");
    EXPECT_EQ(search(QStringLiteral("REMEMBER"), SearchField::Comments).keys,
              QStringList{"20260101100000001"});
    const Found all = search(QStringLiteral("remember"), SearchField::Comments, true);
    EXPECT_EQ(all.keys, (QStringList{"20260101100000002", "20260101100000001"}));
    EXPECT_EQ(all.result.visited, 4);
}

TEST_F(ClipSearchTest, StoppingKeepsTheRowsFoundSoFar) {
    for (int i = 1; i <= 9; ++i)
        store(qPrintable(QStringLiteral("2026010110000000%1").arg(i)), "Text", "match");
    const Found r = search(QStringLiteral("match"), SearchField::Text, false,
                           [](int, std::size_t found) { return found < 2; });
    EXPECT_TRUE(r.result.stopped);
    EXPECT_EQ(r.keys, (QStringList{"20260101100000009", "20260101100000008"}));
}

} // namespace
} // namespace scrapwell
