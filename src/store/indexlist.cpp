#include "store/indexlist.h"

#include "store/qdb.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

namespace qdb {
namespace {

constexpr std::size_t kMaxCommon = 64;
constexpr std::size_t kWordBytes = 7; // key bytes in a word; the low byte says how many count

inline unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Order of two prefix words when the first differing key byte counts for both, else 0.
inline int wordOrder(std::uint64_t x, std::uint64_t y) {
    const std::uint64_t diff = (x ^ y) >> 8;
    if (diff == 0)
        return 0;
    const auto j = static_cast<unsigned>(__builtin_clzll(diff << 8)) / 8;
    if (j < (x & 0xFF) && j < (y & 0xFF))
        return x < y ? -1 : 1;
    return 0;
}

// The same over both words; the second counts only where the first holds 7 deciding bytes
// that are equal.
inline int wordOrder(const KeyWord& x, const KeyWord& y) {
    if (const int r = wordOrder(x.hi, y.hi); r != 0)
        return r;
    if (x.hi != y.hi || (x.hi & 0xFF) != kWordBytes)
        return 0;
    return wordOrder(x.lo, y.lo);
}

// Folded ASCII bytes of key from start, up to 7 and up to the first non-ASCII byte, in the
// high bytes; the low byte counts the bytes that decide.
inline std::uint64_t wordAt(std::string_view key, std::size_t start) {
    std::uint64_t v = 0;
    std::size_t n = 0;
    for (; n < kWordBytes && start + n < key.size(); ++n) {
        const auto c = static_cast<unsigned char>(key[start + n]);
        if (c >= 0x80)
            break;
        v |= std::uint64_t(foldAscii(c)) << (56 - 8 * n);
    }
    const bool ended = start + n >= key.size();
    return v | (ended ? kWordBytes : n);
}

} // namespace

std::uint32_t KeyArena::add(std::string_view key) {
    // Keys never straddle blocks. Measured against the end of the last block, not the offset
    // within it: a block filled to its last byte leaves an offset of 0 there.
    const std::uint64_t end = std::uint64_t(blocks_.size()) << kBlockBits;
    if (blocks_.empty() || used_ + key.size() > end) {
        if (end + kBlockSize > (std::uint64_t(1) << 32))
            throw std::bad_alloc();
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        used_ = end;
    }
    const auto off = static_cast<std::uint32_t>(used_);
    if (!key.empty())
        std::memcpy(blocks_.back().get() + (used_ & (kBlockSize - 1)), key.data(), key.size());
    used_ += key.size();
    return off;
}

void KeyArena::clear() {
    blocks_.clear();
    used_ = 0;
}

// The words hold the folded ASCII bytes after the common beginning, up to the first non-ASCII
// byte (whose folding needs the full comparison). Bytes past the key's end are 0, which orders
// a shorter key first, so they decide too. The second word is used only when the first holds
// 7 deciding bytes.
KeyWord IndexList::wordOf(std::string_view key) const {
    const std::size_t skip = common_.size();
    KeyWord w;
    w.hi = wordAt(key, skip);
    if ((w.hi & 0xFF) == kWordBytes)
        w.lo = wordAt(key, skip + kWordBytes);
    return w;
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
    p.word = wordOf(key);
    return p;
}

__attribute__((always_inline)) inline int IndexList::cmp(const IndexEntry& e, const KeyWord& word,
                                                         const Probe& p) const {
    if (p.sharesCommon) {
        if (const int r = wordOrder(word, p.word); r != 0)
            return r;
    }
    return compareKeys(keyOf(e), p.key, caseSensitive_);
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
    // A key outside the shared part: every word moves. Rare, and at most kMaxCommon times.
    common_.resize(n);
    for (auto& chunk : chunks_)
        for (std::size_t i = 0; i < chunk.entries.size(); ++i)
            chunk.words[i] = wordOf(keyOf(chunk.entries[i]));
    rebuildFence();
}

void IndexList::setFence(std::size_t c) {
    fence_[c] = chunks_[c].entries.back();
    fenceWords_[c] = chunks_[c].words.back().hi;
}

void IndexList::rebuildFence() {
    fence_.resize(chunks_.size());
    fenceWords_.resize(chunks_.size());
    for (std::size_t c = 0; c < chunks_.size(); ++c)
        setFence(c);
}

std::pair<std::size_t, std::size_t> IndexList::locate(std::size_t pos) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    const std::size_t c = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return {c, pos - starts_[c]};
}

std::pair<std::size_t, bool> IndexList::find(std::string_view key, std::string_view& stored) const {
    if (count_ == 0)
        return {0, false};
    const Probe p = probe(key);
    // First chunk whose last key is not less than key.
    std::size_t lo = 0, hi = chunks_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (cmp(fence_[mid], KeyWord{fenceWords_[mid], 0}, p) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == chunks_.size())
        return {count_, false};
    const Chunk& chunk = chunks_[lo];
    const KeyWord* words = chunk.words.data();
    std::size_t a = 0, b = chunk.words.size();
    while (a < b) {
        const std::size_t mid = (a + b) / 2;
        // Fetch both possible next probes while this one is compared.
        __builtin_prefetch(&words[(a + mid) / 2]);
        __builtin_prefetch(&words[(mid + 1 + b) / 2]);
        if (cmp(chunk.entries[mid], words[mid], p) < 0)
            a = mid + 1;
        else
            b = mid;
    }
    if (a == chunk.entries.size())
        return {starts_[lo] + a, false};
    const std::string_view at = keyOf(chunk.entries[a]);
    const bool equal = compareKeys(at, key, caseSensitive_) == 0;
    if (equal)
        stored = at;
    return {starts_[lo] + a, equal};
}

void IndexList::growIfFull(Chunk& chunk) {
    if (chunk.entries.size() < chunk.entries.capacity())
        return;
    // Grow by a quarter, not double: chunks are many and often touched only once.
    const std::size_t cap = chunk.entries.capacity();
    const std::size_t want = std::min(kMaxChunk, cap + std::max<std::size_t>(16, cap / 4));
    chunk.entries.reserve(want);
    chunk.words.reserve(want);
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
    const KeyWord word = wordOf(key);
    if (chunks_.empty()) {
        Chunk first;
        first.entries.reserve(16);
        first.words.reserve(16);
        first.entries.push_back(e);
        first.words.push_back(word);
        chunks_.push_back(std::move(first));
        starts_.assign(1, 0);
        fence_.assign(1, e);
        fenceWords_.assign(1, word.hi);
        ++count_;
        return;
    }
    std::size_t c, i;
    if (pos >= count_) {
        c = chunks_.size() - 1;
        i = chunks_[c].entries.size();
    } else {
        std::tie(c, i) = locate(pos);
    }
    if (chunks_[c].entries.size() >= kMaxChunk) {
        if (i == 0 || i == chunks_[c].entries.size()) {
            // Ascending or descending runs start a fresh chunk instead of splitting a full one.
            const bool atEnd = i != 0;
            const std::size_t at = atEnd ? c + 1 : c;
            const std::size_t start = atEnd ? starts_[c] + chunks_[c].entries.size() : starts_[c];
            Chunk fresh;
            fresh.entries.reserve(16);
            fresh.words.reserve(16);
            fresh.entries.push_back(e);
            fresh.words.push_back(word);
            chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(at), start);
            fence_.insert(fence_.begin() + static_cast<std::ptrdiff_t>(at), e);
            fenceWords_.insert(fenceWords_.begin() + static_cast<std::ptrdiff_t>(at), word.hi);
            for (std::size_t k = at + 1; k < starts_.size(); ++k)
                ++starts_[k];
            ++count_;
            return;
        }
        // Split a full chunk before inserting, so no chunk grows past kMaxChunk entries.
        Chunk upper;
        {
            Chunk& full = chunks_[c];
            const std::size_t half = full.entries.size() / 2;
            upper.entries.reserve(kMaxChunk);
            upper.words.reserve(kMaxChunk);
            upper.entries.assign(full.entries.begin() + static_cast<std::ptrdiff_t>(half),
                                 full.entries.end());
            upper.words.assign(full.words.begin() + static_cast<std::ptrdiff_t>(half),
                               full.words.end());
            full.entries.resize(half);
            full.words.resize(half);
            const std::size_t start = starts_[c] + half;
            chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(upper));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1), start);
            fence_.insert(fence_.begin() + static_cast<std::ptrdiff_t>(c + 1), IndexEntry{});
            fenceWords_.insert(fenceWords_.begin() + static_cast<std::ptrdiff_t>(c + 1), 0);
            setFence(c);
            setFence(c + 1);
            if (i > half) {
                ++c;
                i -= half;
            }
        }
    }
    Chunk& chunk = chunks_[c];
    growIfFull(chunk);
    chunk.entries.insert(chunk.entries.begin() + static_cast<std::ptrdiff_t>(i), e);
    chunk.words.insert(chunk.words.begin() + static_cast<std::ptrdiff_t>(i), word);
    setFence(c);
    for (std::size_t k = c + 1; k < starts_.size(); ++k)
        ++starts_[k];
    ++count_;
}

void IndexList::erase(std::size_t pos) {
    const auto [c, i] = locate(pos);
    Chunk& chunk = chunks_[c];
    garbage_ += chunk.entries[i].keyLen;
    chunk.entries.erase(chunk.entries.begin() + static_cast<std::ptrdiff_t>(i));
    chunk.words.erase(chunk.words.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = c + 1; k < starts_.size(); ++k)
        --starts_[k];
    --count_;
    if (chunk.entries.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
        fence_.erase(fence_.begin() + static_cast<std::ptrdiff_t>(c));
        fenceWords_.erase(fenceWords_.begin() + static_cast<std::ptrdiff_t>(c));
    } else {
        if (chunk.entries.size() < kMaxChunk / 8 && chunk.entries.capacity() > kMaxChunk / 2) {
            chunk.entries.shrink_to_fit();
            chunk.words.shrink_to_fit();
        }
        setFence(c);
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
        for (auto& e : chunk.entries)
            e.keyOff = fresh.add(keyOf(e));
    arena_ = std::move(fresh);
    garbage_ = 0;
    rebuildFence();
}

void IndexList::clear() {
    chunks_.clear();
    starts_.clear();
    fence_.clear();
    fenceWords_.clear();
    arena_.clear();
    common_.clear();
    count_ = 0;
    garbage_ = 0;
}

bool IndexList::assignLoaded(std::vector<IndexEntry>&& fileOrder, KeyArena&& arena) {
    clear();
    arena_ = std::move(arena);
    const std::size_t n = fileOrder.size();
    if (n != 0) {
        const std::string_view first = keyOf(fileOrder.front());
        for (std::size_t k = 0; k < first.size() && k < kMaxCommon; ++k) {
            const auto c = static_cast<unsigned char>(first[k]);
            if (c >= 0x80)
                break;
            common_ += static_cast<char>(foldAscii(c));
        }
        for (const auto& e : fileOrder)
            shrinkCommon(keyOf(e));
    }
    std::vector<KeyWord> words(n);
    for (std::size_t k = 0; k < n; ++k)
        words[k] = wordOf(keyOf(fileOrder[k]));
    const auto compare = [&](std::size_t a, std::size_t b) {
        if (const int r = wordOrder(words[a], words[b]); r != 0)
            return r;
        return compareKeys(keyOf(fileOrder[a]), keyOf(fileOrder[b]), caseSensitive_);
    };
    bool descending = true;
    for (std::size_t k = 1; k < n && descending; ++k)
        descending = compare(k - 1, k) > 0;
    // The ascending order as positions in fileOrder.
    std::vector<std::uint32_t> order(n);
    bool resorted = false;
    if (descending) {
        for (std::size_t k = 0; k < n; ++k)
            order[k] = static_cast<std::uint32_t>(n - 1 - k);
    } else {
        // Written elsewhere or under another collation: sort, keeping the first of equal keys.
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
        const auto last =
            std::unique(order.begin(), order.end(),
                        [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) == 0; });
        for (auto it = last; it != order.end(); ++it)
            garbage_ += fileOrder[*it].keyLen;
        order.erase(last, order.end());
        resorted = true;
    }
    // Half-full chunks leave room for later insertions.
    constexpr std::size_t kLoadChunk = kMaxChunk / 2;
    for (std::size_t k = 0; k < order.size(); k += kLoadChunk) {
        const std::size_t end = std::min(order.size(), k + kLoadChunk);
        Chunk chunk;
        chunk.entries.reserve(end - k);
        chunk.words.reserve(end - k);
        for (std::size_t j = k; j < end; ++j) {
            chunk.entries.push_back(fileOrder[order[j]]);
            chunk.words.push_back(words[order[j]]);
        }
        starts_.push_back(k);
        chunks_.push_back(std::move(chunk));
    }
    count_ = order.size();
    rebuildFence();
    return resorted;
}

} // namespace qdb
