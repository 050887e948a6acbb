#include "store/indexlist.h"

#include "store/qdb.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qdb {
namespace {

constexpr std::size_t kMaxCommon = 64;

inline unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

} // namespace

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

// The prefix holds the folded ASCII bytes after the common part, up to 8 and up to the first
// non-ASCII byte (whose folding needs the full comparison). Bytes past the key's end are 0,
// which orders a shorter key first, so they decide too.
void IndexList::setPrefix(IndexEntry& e, std::string_view key) const {
    const std::size_t skip = common_.size();
    std::uint64_t v = 0;
    std::size_t n = 0;
    for (; n < 8 && skip + n < key.size(); ++n) {
        const auto c = static_cast<unsigned char>(key[skip + n]);
        if (c >= 0x80)
            break;
        v |= std::uint64_t(foldAscii(c)) << (56 - 8 * n);
    }
    const bool ended = skip + n >= key.size();
    e.preHi = static_cast<std::uint32_t>(v >> 32);
    e.preLo = static_cast<std::uint32_t>(v);
    e.preValid = static_cast<std::uint8_t>(ended ? 8 : n);
}

IndexList::Probe IndexList::probe(std::string_view key) const {
    Probe p;
    p.key = key;
    if (key.size() < common_.size())
        return p;
    for (std::size_t i = 0; i < common_.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c >= 0x80 || foldAscii(c) != static_cast<unsigned char>(common_[i]))
            return p;
    }
    p.sharesCommon = true;
    setPrefix(p.pre, key);
    return p;
}

namespace {
// Sign of the prefix comparison when the first differing byte is decisive for both, else 0.
inline int prefixOrder(const IndexEntry& a, const IndexEntry& b) {
    const std::uint64_t x = a.prefix(), y = b.prefix();
    if (x == y)
        return 0;
    const auto j = static_cast<unsigned>(__builtin_clzll(x ^ y)) / 8;
    if (j < a.preValid && j < b.preValid)
        return x < y ? -1 : 1;
    return 0;
}
} // namespace

int IndexList::cmpEntry(const IndexEntry& e, const Probe& p) const {
    if (p.sharesCommon) {
        if (const int r = prefixOrder(e, p.pre); r != 0)
            return r;
    }
    return compareKeys(keyOf(e), p.key, caseSensitive_);
}

int IndexList::cmpEntries(const IndexEntry& a, const IndexEntry& b) const {
    if (const int r = prefixOrder(a, b); r != 0)
        return r;
    return compareKeys(keyOf(a), keyOf(b), caseSensitive_);
}

void IndexList::shrinkCommon(std::string_view key) {
    std::size_t n = 0;
    while (n < common_.size() && n < key.size()) {
        const auto c = static_cast<unsigned char>(key[n]);
        if (c >= 0x80 || foldAscii(c) != static_cast<unsigned char>(common_[n]))
            break;
        ++n;
    }
    if (n == common_.size())
        return;
    // A key outside the shared part: every prefix moves. Rare, and at most kMaxCommon times.
    common_.resize(n);
    for (auto& chunk : chunks_)
        for (auto& e : chunk)
            setPrefix(e, keyOf(e));
    rebuildFence();
}

void IndexList::rebuildFence() {
    fence_.resize(chunks_.size());
    for (std::size_t c = 0; c < chunks_.size(); ++c)
        fence_[c] = chunks_[c].back();
}

std::pair<std::size_t, std::size_t> IndexList::locate(std::size_t pos) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    const std::size_t c = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return {c, pos - starts_[c]};
}

std::pair<std::size_t, bool> IndexList::find(std::string_view key) const {
    if (count_ == 0)
        return {0, false};
    const Probe p = probe(key);
    // First chunk whose last key is not less than key.
    std::size_t lo = 0, hi = chunks_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        __builtin_prefetch(&fence_[(lo + mid) / 2]);
        __builtin_prefetch(&fence_[(mid + 1 + hi) / 2]);
        if (cmpEntry(fence_[mid], p) < 0)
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
        // Fetch both possible next probes while this one is compared.
        __builtin_prefetch(&chunk[(a + mid) / 2]);
        __builtin_prefetch(&chunk[(mid + 1 + b) / 2]);
        if (cmpEntry(chunk[mid], p) < 0)
            a = mid + 1;
        else
            b = mid;
    }
    const bool equal = a < chunk.size() && compareKeys(keyOf(chunk[a]), key, caseSensitive_) == 0;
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
    if (count_ == 0) {
        common_.clear();
        for (std::size_t n = 0; n < key.size() && n < kMaxCommon; ++n) {
            const auto c = static_cast<unsigned char>(key[n]);
            if (c >= 0x80)
                break;
            common_ += static_cast<char>(foldAscii(c));
        }
    } else {
        shrinkCommon(key);
    }
    setPrefix(e, key);
    if (chunks_.empty()) {
        chunks_.emplace_back();
        chunks_.back().reserve(16);
        chunks_.back().push_back(e);
        starts_.push_back(0);
        fence_.assign(1, e);
        ++count_;
        return;
    }
    std::size_t c, i;
    if (pos >= count_) {
        c = chunks_.size() - 1;
        i = chunks_[c].size();
    } else {
        std::tie(c, i) = locate(pos);
    }
    if (chunks_[c].size() >= kMaxChunk) {
        if (i == 0 || i == chunks_[c].size()) {
            // Ascending or descending runs start a fresh chunk instead of splitting a full one.
            const bool atEnd = i != 0;
            const std::size_t at = atEnd ? c + 1 : c;
            std::vector<IndexEntry> fresh;
            fresh.reserve(16);
            fresh.push_back(e);
            chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(at),
                           atEnd ? starts_[c] + chunks_[c].size() : starts_[c]);
            fence_.insert(fence_.begin() + static_cast<std::ptrdiff_t>(at), e);
            for (std::size_t k = at + 1; k < starts_.size(); ++k)
                ++starts_[k];
            ++count_;
            return;
        }
        // Split a full chunk before inserting, so no chunk grows past kMaxChunk entries.
        auto& full = chunks_[c];
        const std::size_t half = full.size() / 2;
        std::vector<IndexEntry> upper;
        upper.reserve(kMaxChunk);
        upper.assign(full.begin() + static_cast<std::ptrdiff_t>(half), full.end());
        full.resize(half);
        const std::size_t start = starts_[c] + half;
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(upper));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1), start);
        fence_.insert(fence_.begin() + static_cast<std::ptrdiff_t>(c), chunks_[c].back());
        if (i > half) {
            ++c;
            i -= half;
        }
    }
    auto& chunk = chunks_[c];
    if (chunk.size() == chunk.capacity()) {
        // Grow by a quarter, not double: chunks are many and often touched only once.
        const std::size_t cap = chunk.capacity();
        chunk.reserve(std::min(kMaxChunk, cap + std::max<std::size_t>(16, cap / 4)));
    }
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(i), e);
    fence_[c] = chunk.back();
    for (std::size_t k = c + 1; k < starts_.size(); ++k)
        ++starts_[k];
    ++count_;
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
        fence_.erase(fence_.begin() + static_cast<std::ptrdiff_t>(c));
    } else {
        if (chunk.size() < kMaxChunk / 8 && chunk.capacity() > kMaxChunk / 2)
            chunk.shrink_to_fit();
        fence_[c] = chunk.back();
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
    rebuildFence();
}

void IndexList::clear() {
    chunks_.clear();
    starts_.clear();
    fence_.clear();
    arena_.clear();
    common_.clear();
    count_ = 0;
    garbage_ = 0;
}

bool IndexList::assignLoaded(std::vector<IndexEntry>&& fileOrder, KeyArena&& arena) {
    clear();
    arena_ = std::move(arena);
    if (!fileOrder.empty()) {
        const std::string_view first = keyOf(fileOrder.front());
        for (std::size_t n = 0; n < first.size() && n < kMaxCommon; ++n) {
            const auto c = static_cast<unsigned char>(first[n]);
            if (c >= 0x80)
                break;
            common_ += static_cast<char>(foldAscii(c));
        }
        for (const auto& e : fileOrder)
            shrinkCommon(keyOf(e));
        for (auto& e : fileOrder)
            setPrefix(e, keyOf(e));
    }
    bool descending = true;
    for (std::size_t k = 1; k < fileOrder.size() && descending; ++k)
        descending = cmpEntries(fileOrder[k - 1], fileOrder[k]) > 0;
    bool resorted = false;
    if (descending) {
        std::reverse(fileOrder.begin(), fileOrder.end());
    } else {
        // Written elsewhere or under another collation: sort, keeping the first of equal keys.
        std::stable_sort(
            fileOrder.begin(), fileOrder.end(),
            [&](const IndexEntry& a, const IndexEntry& b) { return cmpEntries(a, b) < 0; });
        auto last = std::unique(
            fileOrder.begin(), fileOrder.end(),
            [&](const IndexEntry& a, const IndexEntry& b) { return cmpEntries(a, b) == 0; });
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
    rebuildFence();
    return resorted;
}

} // namespace qdb
