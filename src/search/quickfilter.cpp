/*
 * Decides whether a row's name, window or URL contains the filter text, ignoring case. The
 * constructor folds the text once and keeps its bytes when they are ASCII. Each cell is then
 * compared byte by byte when both sides are ASCII, or decoded to UTF-16 and folded otherwise.
 */
#include "search/quickfilter.h"

#include <algorithm>

namespace scrapwell {

namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

} // namespace

QuickFilter::QuickFilter(const QString& text) : text_(text), folded_(text.toCaseFolded()) {
    const QByteArray bytes = folded_.toUtf8();
    asciiOnly_ = isAscii(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (asciiOnly_)
        ascii_.assign(bytes.constData(), std::size_t(bytes.size()));
}

bool QuickFilter::matchesCell(std::string_view utf8) const {
    if (isAscii(utf8)) {
        // Folding ASCII gives ASCII: a text beyond it cannot be in there.
        if (!asciiOnly_ || utf8.size() < ascii_.size())
            return false;
        // The filter bytes are already folded to lower case, so only the cell side is lowered: the
        // filter "ab" matches the cell "xABy" starting at its second byte.
        const auto it = std::search(utf8.begin(), utf8.end(), ascii_.begin(), ascii_.end(),
                                    [](char a, char b) { return lowerAscii(a) == b; });
        return it != utf8.end();
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toCaseFolded().contains(folded_);
}

bool QuickFilter::matches(std::string_view name, std::string_view window,
                          std::string_view url) const {
    return folded_.isEmpty() || matchesCell(name) || matchesCell(window) || matchesCell(url);
}

} // namespace scrapwell
