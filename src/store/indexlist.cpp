#include "store/indexlist.h"

#include "store/qdb.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qdb {

std::uint32_t KeyArena::add(std::string_view key) {
    std::uint64_t inBlock = used_ & (kBlockSize - 1);
    if (blocks_.empty() || inBlock + key.size() > kBlockSize) {
        // Keys never straddle blocks.
        const std::uint64_t next = std::uint64_t(blocks_.size()) << kBlockBits;
        if (next + kBlockSize > (std::uint64_t(1) << 32))
            throw std::bad_alloc();
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        used_ = next;
        inBlock = 0;
    }
    const auto off = static_cast<std::uint32_t>(used_);
    if (!key.empty())
        std::memcpy(blocks_.back().get() + inBlock, key.data(), key.size());
    used_ += key.size();
    return off;
}

void KeyArena::clear() {
    blocks_.clear();
    used_ = 0;
}

int IndexList::cmp(std::string_view a, std::string_view b) const {
    return compareKeys(a, b, caseSensitive_);
}

std::pair<std::size_t, std::size_t> IndexList::locate(std::size_t pos) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    const std::size_t c = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return {c, pos - starts_[c]};
}

std::pair<std::size_t, bool> IndexList::find(std::string_view key) const {
    if (count_ == 0)
        return {0, false};
    // First chunk whose last key is not less than key.
    std::size_t lo = 0, hi = chunks_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (cmp(keyOf(chunks_[mid].back()), key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == chunks_.size())
        return {count_, false};
    const auto& chunk = chunks_[lo];
    std::size_t a = 0, b = chunk.size();
    while (a < b) {
        const std::size_t mid = (a + b) / 2;
        if (cmp(keyOf(chunk[mid]), key) < 0)
            a = mid + 1;
        else
            b = mid;
    }
    const bool equal = a < chunk.size() && cmp(keyOf(chunk[a]), key) == 0;
    return {starts_[lo] + a, equal};
}

void IndexList::insertAt(std::size_t pos, std::string_view key, std::int32_t offset,
                         std::int32_t size, std::int32_t flags) {
    IndexEntry e;
    e.keyLen = static_cast<std::uint8_t>(key.size());
    e.keyOff = arena_.add(key);
    e.offset = offset;
    e.size = size;
    e.flags = flags;
    if (chunks_.empty()) {
        chunks_.emplace_back();
        chunks_.back().reserve(16);
        starts_.push_back(0);
    }
    std::size_t c, i;
    if (pos >= count_) {
        c = chunks_.size() - 1;
        i = chunks_[c].size();
    } else {
        std::tie(c, i) = locate(pos);
    }
    if (chunks_[c].size() >= kMaxChunk && (i == 0 || i == chunks_[c].size())) {
        // Ascending or descending runs start a fresh chunk instead of splitting a full one.
        const bool atEnd = i != 0;
        const std::size_t at = atEnd ? c + 1 : c;
        std::vector<IndexEntry> fresh;
        fresh.reserve(16);
        fresh.push_back(e);
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(at),
                       atEnd ? starts_[c] + chunks_[c].size() : starts_[c]);
        for (std::size_t k = at + 1; k < starts_.size(); ++k)
            ++starts_[k];
        ++count_;
        return;
    }
    auto& chunk = chunks_[c];
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(i), e);
    for (std::size_t k = c + 1; k < starts_.size(); ++k)
        ++starts_[k];
    ++count_;
    if (chunk.size() > kMaxChunk) {
        const std::size_t half = chunk.size() / 2;
        std::vector<IndexEntry> upper;
        upper.reserve(kMaxChunk);
        upper.assign(chunk.begin() + static_cast<std::ptrdiff_t>(half), chunk.end());
        chunk.resize(half);
        const std::size_t start = starts_[c] + half;
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(upper));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1), start);
    }
}

void IndexList::erase(std::size_t pos) {
    const auto [c, i] = locate(pos);
    auto& chunk = chunks_[c];
    garbage_ += chunk[i].keyLen;
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = c + 1; k < starts_.size(); ++k)
        --starts_[k];
    --count_;
    if (chunk.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
    } else if (chunk.size() < kMaxChunk / 8 && chunk.capacity() > kMaxChunk / 2) {
        chunk.shrink_to_fit();
    }
    if (count_ == 0) {
        clear();
        return;
    }
    if (garbage_ > (std::uint64_t(1) << 22) && garbage_ * 2 > arena_.bytesUsed())
        compactArena();
}

void IndexList::compactArena() {
    KeyArena fresh;
    for (auto& chunk : chunks_)
        for (auto& e : chunk)
            e.keyOff = fresh.add(keyOf(e));
    arena_ = std::move(fresh);
    garbage_ = 0;
}

void IndexList::clear() {
    chunks_.clear();
    starts_.clear();
    arena_.clear();
    count_ = 0;
    garbage_ = 0;
}

bool IndexList::assignLoaded(std::vector<IndexEntry>&& fileOrder, KeyArena&& arena) {
    clear();
    arena_ = std::move(arena);
    const auto keyOfE = [this](const IndexEntry& e) { return arena_.get(e.keyOff, e.keyLen); };
    bool descending = true;
    for (std::size_t k = 1; k < fileOrder.size() && descending; ++k)
        descending = cmp(keyOfE(fileOrder[k - 1]), keyOfE(fileOrder[k])) > 0;
    bool resorted = false;
    if (descending) {
        std::reverse(fileOrder.begin(), fileOrder.end());
    } else {
        // Written elsewhere or under another collation: sort, keeping the first of equal keys.
        std::stable_sort(fileOrder.begin(), fileOrder.end(),
                         [&](const IndexEntry& a, const IndexEntry& b) {
                             return cmp(keyOfE(a), keyOfE(b)) < 0;
                         });
        auto last = std::unique(fileOrder.begin(), fileOrder.end(),
                                [&](const IndexEntry& a, const IndexEntry& b) {
                                    return cmp(keyOfE(a), keyOfE(b)) == 0;
                                });
        for (auto it = last; it != fileOrder.end(); ++it)
            garbage_ += it->keyLen;
        fileOrder.erase(last, fileOrder.end());
        resorted = true;
    }
    // Half-full chunks leave room for later insertions.
    constexpr std::size_t kLoadChunk = kMaxChunk / 2;
    for (std::size_t k = 0; k < fileOrder.size(); k += kLoadChunk) {
        const std::size_t end = std::min(fileOrder.size(), k + kLoadChunk);
        starts_.push_back(k);
        chunks_.emplace_back(fileOrder.begin() + static_cast<std::ptrdiff_t>(k),
                             fileOrder.begin() + static_cast<std::ptrdiff_t>(end));
    }
    count_ = fileOrder.size();
    return resorted;
}

} // namespace qdb
