#include "search/quickfilter.h"

#include <gtest/gtest.h>
#include <string_view>

namespace scrapwell {
namespace {

// A row's texts as the list keeps them (UTF-8).
struct Row {
    std::string_view name;
    std::string_view window;
    std::string_view url;
};

TEST(QuickFilter, MatchesNameWindowOrUrlIgnoringCaseInUnicode) {
    const Row row{"R\xc3\xa9sum\xc3\xa9 draft", "Kate", "https://Example.org/x"};
    const Row kelvin{"\xe2\x84\xaa"
                     "elvin scale",
                     "", ""};
    struct Case {
        const char16_t* filter;
        const Row& row;
        bool matches;
    };
    const Case cases[] = {
        {u"", row, true},          {u"RÉSUMÉ", row, true},      {u"DRAFT", row, true},
        {u"kAtE", row, true},      {u"example.ORG", row, true}, {u"resume", row, false},
        {u"kelvin", kelvin, true}, // KELVIN SIGN folds to k
        {u"é", kelvin, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.filter).toStdString());
        EXPECT_EQ(
            QuickFilter(QString::fromUtf16(c.filter)).matches(c.row.name, c.row.window, c.row.url),
            c.matches);
    }
}

} // namespace
} // namespace scrapwell
