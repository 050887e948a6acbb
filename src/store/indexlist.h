#pragma once
// The in-memory index of a store: (key, Offset, Size, Flags) entries sorted by key.
//
// Entries are 20 bytes and live in chunks of at most kMaxChunk, so an insertion moves at most
// one chunk; key bytes live in an arena of 1 MiB blocks, addressed by a 32-bit offset. Beside
// the entries each chunk keeps two 8-byte words per entry with case-folded key bytes taken
// after the ASCII beginning that all keys of the list share: searches run over these compact
// words and rarely touch the entries or the arena until the last comparison.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qdb {

// Up to 14 folded key bytes: the 7 after the shared beginning, then the next 7.
struct KeyWord {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
};

struct IndexEntry {
    std::uint32_t keyOff = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::int32_t flags = 0;
    std::uint8_t keyLen = 0;
};

class KeyArena {
public:
    static constexpr unsigned kBlockBits = 20;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;

    // Stores the bytes (at most 255) and returns their offset; throws std::bad_alloc when full.
    std::uint32_t add(std::string_view key);
    std::string_view get(std::uint32_t off, std::uint8_t len) const {
        if (len == 0)
            return {};
        return {blocks_[off >> kBlockBits].get() + (off & (kBlockSize - 1)), len};
    }
    void clear();
    std::uint64_t bytesUsed() const { return used_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint64_t used_ = 0; // global offset of the next free byte
};

class IndexList {
public:
    static constexpr std::size_t kMaxChunk = 1024;
    // 4^13 entries, as the file format's readers expect at most.
    static constexpr std::size_t kMaxEntries = 67108864;

    explicit IndexList(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool caseSensitive() const { return caseSensitive_; }

    std::string_view key(std::size_t pos) const { return keyOf(at(pos)); }
    std::string_view keyOf(const IndexEntry& e) const { return arena_.get(e.keyOff, e.keyLen); }
    // Offset, Size and Flags may be changed through at(); the key may not.
    const IndexEntry& at(std::size_t pos) const {
        const auto [c, i] = locate(pos);
        return chunks_[c].entries[i];
    }
    IndexEntry& at(std::size_t pos) {
        const auto [c, i] = locate(pos);
        return chunks_[c].entries[i];
    }

    // Lowest position whose key is not less than key, and whether it equals key.
    std::pair<std::size_t, bool> find(std::string_view key) const {
        std::string_view stored;
        return find(key, stored);
    }
    // The same, and the stored key when equal: no second search to fetch it.
    std::pair<std::size_t, bool> find(std::string_view key, std::string_view& stored) const;

    // Inserts at pos (the caller found it with find). Throws std::bad_alloc when out of memory.
    void insertAt(std::size_t pos, std::string_view key, std::int32_t offset, std::int32_t size,
                  std::int32_t flags);
    void erase(std::size_t pos);
    void clear();

    // Replaces the contents by loaded entries whose keys are in arena. When the entries are
    // not strictly descending (the file order), they are sorted and de-duplicated, keeping
    // the first of equal keys; returns true in that case.
    bool assignLoaded(std::vector<IndexEntry>&& fileOrder, KeyArena&& arena);

    template <class F> void forEach(F&& f) const {
        for (const auto& chunk : chunks_)
            for (const auto& e : chunk.entries)
                f(e);
    }
    template <class F> void forEachMutable(F&& f) {
        for (auto& chunk : chunks_)
            for (auto& e : chunk.entries)
                f(e);
    }
    template <class F> void forEachReverse(F&& f) const {
        for (auto c = chunks_.rbegin(); c != chunks_.rend(); ++c)
            for (auto e = c->entries.rbegin(); e != c->entries.rend(); ++e)
                f(*e);
    }

private:
    struct Chunk {
        std::vector<IndexEntry> entries;
        std::vector<KeyWord> words; // prefix words of each entry
    };
    struct Probe {
        std::string_view key;
        bool sharesCommon = false;
        KeyWord word;
    };
    Probe probe(std::string_view key) const;
    KeyWord wordOf(std::string_view key) const;
    int cmp(const IndexEntry& e, const KeyWord& word, const Probe& p) const;
    void shrinkCommon(std::string_view key);
    void growIfFull(Chunk& chunk);
    std::pair<std::size_t, std::size_t> locate(std::size_t pos) const;
    void compactArena();
    void rebuildFence();
    void setFence(std::size_t c);

    bool caseSensitive_;
    std::size_t count_ = 0;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> starts_; // position of each chunk's first entry
    // Each chunk's last entry and first word, side by side, for the search among chunks (the
    // first word alone keeps them small enough to stay cached).
    std::vector<IndexEntry> fence_;
    std::vector<std::uint64_t> fenceWords_;
    KeyArena arena_;
    std::uint64_t garbage_ = 0; // arena bytes of erased keys
    std::string common_;        // folded ASCII bytes every key starts with
};

} // namespace qdb
