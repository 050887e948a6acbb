#pragma once
// The clips of each category of Details, kept in memory beside the store: built by one pass
// over the detail records, then kept current by every change the store makes (its
// OnItemChange), whoever makes it. Opening a category then reads its own records only. The pass
// may go in steps, newest clip first, so that the newest clips of a category are known long
// before the oldest are read.

#include "store/qdb.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace scrapwell {

// Clip keys in the store's order, packed: the bytes of each key once in one block, the order
// as offsets into it (a history of a million clips holds a million keys).
class ClipKeyList {
public:
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    // The i-th key in the store's order (ascending).
    std::string_view at(std::size_t i) const;
    bool contains(std::string_view key) const;
    // Keeps the order: a key that sorts after or before every other (the newest clip, or the
    // next one of a pass going newest first) is put at its end without a search. Does nothing
    // when the key is there.
    void insert(std::string_view key);
    // False when the key is not there.
    bool erase(std::string_view key);
    std::vector<std::string> keys() const;

private:
    // The position of the first key not before key.
    std::size_t lowerBound(std::string_view key) const;
    std::string block_;                // per key: its length (one byte), its bytes
    std::deque<std::uint32_t> order_;  // where each key starts in block_
    std::size_t unused_ = 0;           // bytes of block_ held by erased keys
};

class ClipCategoryIndex {
public:
    // Follows the changes of details from now on; built on first use.
    explicit ClipCategoryIndex(qdb::TQDB& details);
    ~ClipCategoryIndex();
    ClipCategoryIndex(const ClipCategoryIndex&) = delete;
    ClipCategoryIndex& operator=(const ClipCategoryIndex&) = delete;

    // Every detail record is indexed.
    bool built() const { return built_; }
    // A pass is under way: the records from the newest down to passedTo() are indexed, the
    // older ones not yet (a change to them is left to the pass, which reads them later).
    bool passing() const { return passing_; }
    const std::string& passedTo() const { return cursor_; }
    // Reads up to records more detail records, newest first, starting a pass when none is under
    // way (the store's current item moves). True once the index is built. A store error is
    // passed on and leaves the index unbuilt, with no pass.
    bool buildSome(std::size_t records);
    // The pass to its end (a whole one when none is under way).
    void build();
    // The next use reads the store again: the store's file was assigned, or a change could not
    // be followed.
    void clear();

    // The keys of the clips whose Category field (trimmed, as UTF-8) is category, in the
    // store's order: the newest clip last. Valid until the next change of the store.
    const ClipKeyList& clipsOf(std::string_view category) const;
    // The categories that hold clips, as UTF-8.
    std::vector<std::string> categories() const;

    // The category a detail record is filed under: its Category field trimmed, as UTF-8.
    static std::string_view categoryOf(std::string_view record, std::string& scratch);

private:
    void changed(std::string_view key, const std::string_view* content);
    void forget(std::string_view key, std::string_view except);

    qdb::TQDB& details_;
    std::map<std::string, ClipKeyList, std::less<>> byCategory_;
    bool built_ = false;
    bool passing_ = false;
    std::string cursor_; // the oldest key read by the pass; empty before its first record
};

} // namespace scrapwell
