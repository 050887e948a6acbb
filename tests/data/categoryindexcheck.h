#pragma once
// What the category index must list: every detail record read, its key filed under its
// category, in the store's order.

#include "data/categoryindex.h"

#include <map>
#include <string>
#include <vector>

namespace scrapwell::test {

using FiledClips = std::map<std::string, std::vector<std::string>>;

inline FiledClips freshPass(qdb::TQDB& details) {
    FiledClips filed;
    if (details.ItemCount() == 0)
        return filed;
    std::string content, scratch;
    details.MoveFirst();
    for (;;) {
        details.ReadItem(content);
        filed[std::string(ClipCategoryIndex::categoryOf(content, scratch))].push_back(
            details.CurrentKey());
        if (details.AtEnd())
            break;
        details.MoveNext();
    }
    return filed;
}

inline FiledClips indexed(const ClipCategoryIndex& index) {
    FiledClips filed;
    for (const std::string& category : index.categories())
        filed[category] = index.clipsOf(category).keys();
    return filed;
}

} // namespace scrapwell::test
