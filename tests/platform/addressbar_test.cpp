// Finding a browser's address among window texts.
#include "platform/addressbar.h"

#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// The flag true marks a top-level window's title and false a text inside the most recent top-level
// window, as the cases below read the list: texts are walked in order, and a child belongs to the
// top entry above it.
WindowText top(const char* text) {
    return {true, QString::fromUtf8(text)};
}
WindowText child(const char* text) {
    return {false, QString::fromUtf8(text)};
}

struct AddressCase {
    const char* name;
    QList<WindowText> texts;
    QString title;
    QString expected;
    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class AddressBar : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressBar, FindsTheAddressOfTheNamedWindow) {
    const AddressCase& c = GetParam();
    // The third argument comes back unchanged when no address is found, which is what the
    // noWindows, walkEndsAtTheNextWindow and titleIsCaseSensitive cases expect.
    EXPECT_EQ(urlFromWindowTexts(c.texts, c.title, QStringLiteral("http://before.example/")),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressBar,
    ::testing::Values(
        AddressCase{"childOfTheBrowser",
                    {top("Mail"), child("http://mail.example/"), top("News - Browser"),
                     child("Back"), child("Address https://news.example/a b"), top("Other"),
                     child("http://other.example/")},
                    "News - Browser",
                    "https://news.example/a b"},
        AddressCase{"firstChildWins",
                    {top("B"), child("http://one.example/"), child("http://two.example/")},
                    "B",
                    "http://one.example/"},
        AddressCase{"lastChildWinsForMyIE2",
                    {top("Page - MyIE2"), child("http://one.example/"),
                     child("http://two.example/"), top("Next"), child("http://next.example/")},
                    "Page - MyIE2",
                    "http://two.example/"},
        AddressCase{"prefixesInOrder",
                    {top("B"), child("see ftp://f.example or http://h.example")},
                    "B",
                    "http://h.example"},
        AddressCase{"fileAddress",
                    {top("B"), child("file:///tmp/page.html")},
                    "B",
                    "file:///tmp/page.html"},
        AddressCase{"twoOfThreeDotsRemoved",
                    {top("B"), child("http://x.example/long...")},
                    "B",
                    "http://x.example/long."},
        AddressCase{"walkEndsAtTheNextWindow",
                    {top("B"), child("Back"), top("C"), child("http://c.example/")},
                    "B",
                    "http://before.example/"},
        AddressCase{"titleHoldsTheAddress",
                    {top("Files"), top("http://t.example/p?q=1 \u2014 Browser"), child("Back")},
                    "http://t.example/p?q=1 \u2014 Browser",
                    "http://t.example/p?q=1"},
        AddressCase{"titleIsCaseSensitive",
                    {top("B"), child("http://b.example/")},
                    "b",
                    "http://before.example/"},
        AddressCase{"noWindows", {}, "B", "http://before.example/"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// The dot rule also applies to the kept value: "x.." loses two dots and becomes "x", while ".."
// itself, only two long, is left alone. An empty title with an empty kept value gives an empty
// result.
TEST(AddressBarDots, OnlyResultsLongerThanTwoLoseThem) {
    EXPECT_EQ(urlFromWindowTexts({}, QStringLiteral("B"), QStringLiteral("..")),
              QStringLiteral(".."));
    EXPECT_EQ(urlFromWindowTexts({}, QStringLiteral("B"), QStringLiteral("x..")),
              QStringLiteral("x"));
    EXPECT_EQ(urlFromWindowTexts({}, QString(), QString()), QString());
}

} // namespace
