#pragma once
// The quick filter of the clip list: the rows whose name, window or URL contain the typed text,
// ignoring case in all of Unicode (simple case folding). An empty filter keeps every row.

#include <QString>
#include <string>
#include <string_view>

namespace scrapwell {

class QuickFilter {
public:
    QuickFilter() = default;
    explicit QuickFilter(const QString& text);

    bool isEmpty() const { return folded_.isEmpty(); }
    const QString& text() const { return text_; }
    // The texts of a row as UTF-8.
    bool matches(std::string_view name, std::string_view window, std::string_view url) const;

private:
    bool matchesCell(std::string_view utf8) const;

    QString text_;
    QString folded_;
    // The folded text as bytes when it is ASCII: rows in ASCII are compared without decoding.
    std::string ascii_;
    bool asciiOnly_ = false;
};

} // namespace scrapwell
