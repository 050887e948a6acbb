#pragma once
// TQDB: a keyed single-file store. Keys are short texts (UTF-8 bytes, at most 255, compared
// ignoring case), items are byte strings. Opening reads the header and the index (kept in
// memory), never the contents. Changes are appended to the store file as journal records
// after its index section (store/journal.h), which readers of the layout below never see. With
// SaveOnClose every change commits itself, without it FlushIndex commits; SyncStore also
// flushes them to the disk, and the next start replays what was committed. SaveStore and closing fold them in: a new index after them, then the
// header's data length switched to it, so the file is the old or the new store at every instant.
// Packing and saving under another name write a whole new file and rename it into place.
//
// File layout (integers signed 32-bit little-endian):
//   "QDB\0"  [ "QPW\0" + 20-byte digest ]  D  data[D]  "QIX\0"  I  index[I]
//   index = N, then N x (key bytes, 0, Offset, Size, Flags): hidden entries descending,
//   then main entries descending. Flags bit 0 = hidden, bit 1 = compressed content.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qdb {

// ---- Errors -------------------------------------------------------------------------------

class EQDBError : public std::runtime_error {
public:
    explicit EQDBError(const std::string& message) : std::runtime_error(message) {}
};
class EQDBListError : public EQDBError {
public:
    using EQDBError::EQDBError;
};
class EQDBFileError : public EQDBError {
public:
    using EQDBError::EQDBError;
};
class EQDBIndexError : public EQDBError {
public:
    using EQDBError::EQDBError;
};
class EQDBInvalidPW : public EQDBError {
public:
    using EQDBError::EQDBError;
};
class EQDBNoCompress : public EQDBError {
public:
    using EQDBError::EQDBError;
};
class EQDBBadKey : public EQDBError {
public:
    using EQDBError::EQDBError;
};
class EQDBOutOfBounds : public EQDBIndexError {
public:
    using EQDBIndexError::EQDBIndexError;
};
class EQDBNoData : public EQDBIndexError {
public:
    using EQDBIndexError::EQDBIndexError;
};
class EQDBReadOnly : public EQDBIndexError {
public:
    using EQDBIndexError::EQDBIndexError;
};
class EQDBNoFile : public EQDBIndexError {
public:
    using EQDBIndexError::EQDBIndexError;
};

// ---- Keys ---------------------------------------------------------------------------------

inline constexpr std::size_t kMaxKeyLength = 255;

// Key comparison: Unicode simple case folding, then code point order (digits before letters,
// letters alphabetically), the same on every machine. Bytes that are not valid UTF-8 are read
// as Windows-1252. With caseSensitive, keys that fold equal are ordered by their raw bytes.
// Returns <0, 0 or >0.
int compareKeys(std::string_view a, std::string_view b, bool caseSensitive = false);

// The key as stored: cut at the first 0 byte, then to 255 bytes at a UTF-8 character boundary.
std::string_view normalizeKey(std::string_view key);

// ---- Store --------------------------------------------------------------------------------

enum TProgressOrigin { prStart, prFinish, prSave, prPack, prKeyList, prCompress };

class TQDB;
using TNotifyEvent = std::function<void(TQDB&)>;
using TConfirmEvent = std::function<void(TQDB&, bool& ok)>;
// (store, percentage 0-100, kind of operation)
using TProgressEvent = std::function<void(TQDB&, int, TProgressOrigin)>;
// (store, key, the new content, or nullptr when the item was removed)
using TItemEvent = std::function<void(TQDB&, std::string_view, const std::string_view*)>;

// One index entry as stored in the file (for tools and verification).
struct TQDBEntry {
    std::string key;
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
    std::int32_t Flags = 0; // bit 0 hidden, bit 1 compressed
};

class TQDB {
public:
    static constexpr const char* Version = "2.11";

    TQDB();
    ~TQDB(); // closes the store; errors are swallowed here
    TQDB(const TQDB&) = delete;
    TQDB& operator=(const TQDB&) = delete;

    // Assigning a name closes the open file (rebuilding it) and opens the named one, creating an
    // empty store file when it does not exist. An empty name just closes. On failure the store is
    // left closed with an empty FileName and the error is passed on.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name);
    bool FileAssigned() const;

    // Items. Contents are byte strings; the current item is set by LocateKey, moves and AddItem.
    void AddItem(std::string_view content, std::string_view key);
    void AddItemFromBuffer(const void* buffer, std::size_t length, std::string_view key);
    void ReplaceItem(std::string_view content);
    void ReadItem(std::string& out); // out is replaced by the current item's content
    // ReadItem for a pass over many items: the content is read from the store and not offered
    // to the cache, which would only lose the items in use to items read once.
    void ScanItem(std::string& out);
    // ScanItem without a copy: the content where the store holds it, valid until the next call
    // on this store.
    std::string_view ScanView();
    void RemoveItem();
    // RemoveItem for each of these keys the store holds (others are passed over), a batch of
    // records per write: for passes that remove many items. BeforeDelete, OnDeleted and
    // AfterDelete fire once; the current item stays current, or when it went, the one before
    // its place. Returns how many went; after an error, the batches written before it are gone.
    int RemoveKeys(const std::vector<std::string>& keys);
    bool LocateKey(std::string_view key);
    void ListKeys(std::vector<std::string>& list); // ascending
    // Reads a hidden item by key; EQDBBadKey when there is none.
    void ReadHiddenItem(std::string_view key, std::string& out);

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrior();

    int ItemCount() const;
    const std::string& CurrentKey() const { return currentKey_; }
    int CurrentPosition() const { return position_; }
    bool AtStart() const { return atStart_; }
    bool AtEnd() const { return atEnd_; }
    std::int64_t CurrentItemSize(); // decoded length
    // The current item's index entry without its key, known without reading the item: Size is
    // the stored length (compressed when Flags bit 1 is set). EQDBOutOfBounds when there is no
    // current item.
    TQDBEntry CurrentEntry() const;
    bool Modified() const { return modified_; }

    // Commits the changes made so far (with SaveOnClose each change is committed as it is
    // made): a killed process finds them at the next start.
    void FlushIndex();
    // FlushIndex, and the committed changes flushed to the disk (they survive a power loss).
    void SyncStore();
    // The store file holds the store for any reader of its layout.
    void SaveStore();
    void SaveStoreAs(const std::string& name);
    void PackStore();
    void CompressAll();

    // Update bracket: no OnNavigate while open; ending the outermost fires OnNavigate.
    void BeginUpdate();
    void EndUpdate();

    // Options.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool SaveOnClose() const { return saveOnClose_; }
    void SetSaveOnClose(bool v) { saveOnClose_ = v; }
    bool ExpandedFileNames() const { return expandedFileNames_; }
    void SetExpandedFileNames(bool v) { expandedFileNames_ = v; }
    bool Compression() const { return compression_; }
    void SetCompression(bool v) { compression_ = v; }

    // Content cache: at most CacheSize bytes; CacheFrequency is the hit rate in percent.
    int CacheSize() const;
    void SetCacheSize(int bytes); // empties the cache and its statistics
    // Moves the limit only: least recently used entries go until the rest fits; the
    // statistics stay.
    void ResizeCache(int bytes);
    int CacheFrequency() const;      // 0 without requests
    void SetCacheFrequency(int any); // resets hits, requests and evictions
    std::uint64_t CacheHits() const;
    std::uint64_t CacheRequests() const;
    std::uint64_t CacheEvictions() const;
    std::int64_t CacheTotal() const; // bytes held
    std::size_t CacheCount() const;  // entries held

    TConfirmEvent BeforeOverWrite;
    TProgressEvent ProgressUpdate;
    TNotifyEvent OnAdded, OnChanged, OnDeleted, OnFound, OnNavigate, OnFileAssigned;
    TNotifyEvent BeforeDelete, AfterDelete;
    // Every item added, replaced or removed, RemoveKeys' one by one, once the change is made:
    // for what is kept beside the store. A file assigned is OnFileAssigned.
    TItemEvent OnItemChange;
    // When assigned, called instead of raising EQDBNoData / EQDBOutOfBounds / EQDBReadOnly.
    TNotifyEvent WarnNoData, WarnOutOfBounds, WarnReadOnly;

    // ---- Read-only introspection (tools, verification) ----
    std::vector<std::string> HiddenKeys() const; // ascending
    int HiddenCount() const;
    // Length of the data section, journal records included once they are folded in.
    std::int64_t DataLength() const;
    std::int64_t JournalLength() const; // bytes of records since the last fold
    // Bytes found past the last committed record on opening: a torn write or changes never
    // committed, which the next writer removes.
    std::int64_t TornLength() const;
    // Data bytes not covered by any live entry (overlapping ranges counted once).
    std::int64_t GapBytes() const;
    int CompressedCount() const; // main and hidden entries with Flags bit 1
    // Bytes of the data section that nothing in the file accounts for: no entry of the index,
    // no old index that a save left in a gap (nor what it listed), no journal record. They may
    // be the only copy of a clip that a damaged index lost, and a pack drops them. Reads the
    // gaps: meant for the moment before a pack, not for every opening.
    std::int64_t UnaccountedBytes() const;
    // Keys of the file's index that loading left out because they equal an earlier key (with
    // keys compared ignoring case: differing in case only). A pack drops their contents.
    const std::vector<std::string>& DroppedDuplicateKeys() const;
    bool CaseSensitive() const;
    bool LoadedOutOfOrder() const { return loadedOutOfOrder_; } // main index was resorted
    TQDBEntry MainEntry(int position) const;                    // position 0 .. ItemCount()-1
    TQDBEntry HiddenEntry(int position) const;                  // position 0 .. HiddenCount()-1
    // The stored bytes of an entry (Size bytes at Offset of the data section).
    void ReadStored(const TQDBEntry& entry, std::string& out) const;
    // Decodes stored bytes by Flags into the content; false when a compressed form is damaged.
    static bool DecodeStored(std::string_view stored, std::int32_t flags, std::string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;

    std::string fileName_;
    std::string currentKey_;
    int position_ = 0;
    bool atStart_ = false;
    bool atEnd_ = false;
    bool modified_ = false;
    bool readOnly_ = false;
    bool saveOnClose_ = true;
    bool expandedFileNames_ = true;
    bool compression_ = false;
    bool loadedOutOfOrder_ = false;

    friend struct Impl;
};

} // namespace qdb
