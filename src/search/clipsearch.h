#pragma once
// The clip search of "&Search Clips..." without widgets: which clips of Details match the
// search text in the chosen field, newest first.

#include <QString>
#include <functional>
#include <string_view>

namespace qdb {
class TQDB;
}

namespace scrapwell {

// The "Search : " choices, in the dialog's order.
enum class SearchField { Text = 0, Name = 1, Window = 2, Url = 3, Comments = 4 };

struct ClipSearchQuery {
    QString text;
    SearchField field = SearchField::Text;
    bool allCategories = false;
    // The category searched when not all are.
    QString categoryKey;
};

struct ClipSearchResult {
    std::size_t found = 0; // clips handed to the caller
    int visited = 0;       // the count the progress shows
    bool stopped = false;  // the progress asked to stop
};

// A clip that matches: its key and its detail record as stored, both valid only during the
// call. The caller makes of it what it lists.
using FoundClip = std::function<void(std::string_view clipKey, std::string_view record)>;

// Containment as the search tests it: both sides with ASCII letters in upper case, then a plain
// substring test. An empty needle is contained in nothing.
bool searchContains(QStringView haystack, QStringView needle);

// Runs the search, handing each matching clip to onFound, newest first. progress is called after
// each clip counted, with the count so far and the clips found so far; returning false stops
// the search, keeping those found. A store error ends the search the same way.
ClipSearchResult
searchClips(qdb::TQDB& details, qdb::TQDB& clipData, qdb::TQDB& noteData,
            const ClipSearchQuery& query, const FoundClip& onFound,
            const std::function<bool(int visited, std::size_t found)>& progress = {});

} // namespace scrapwell
