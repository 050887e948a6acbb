#include "store/qdb.h"

#include "store/codec.h"
#include "store/indexlist.h"
#include "store/journal.h"
#include "store/storeio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace qdb {
namespace {

constexpr char kSignature[4] = {'Q', 'D', 'B', '\0'};
constexpr char kPassword[4] = {'Q', 'P', 'W', '\0'};
constexpr char kIndexMarker[4] = {'Q', 'I', 'X', '\0'};
constexpr std::int32_t kFlagHidden = 1;
constexpr std::int32_t kFlagCompressed = 2;
constexpr std::size_t kEntryFixed = 12; // Offset, Size, Flags
constexpr std::size_t kIndexBuffer = 32768;
constexpr const char* kCaseSensitiveKey = "QDBCaseSensitive";

std::string fmt(const char* pattern, const std::string& arg) {
    std::string s(pattern);
    if (const auto at = s.find("%s"); at != std::string::npos)
        s.replace(at, 2, arg);
    return s;
}

const char* const kMsgNoFile = "Illegal operation - no file assigned";
const char* const kMsgReadOnly = "%s is marked as read-only";
const char* const kMsgEmpty = "File %s is empty";
const char* const kMsgOutOfBounds = "The list index is out of bounds";
const char* const kMsgDuplicate = "Duplicate keys are not allowed";
const char* const kMsgNoMemory = "Not enough memory to extend the index to %s";
const char* const kMsgCorrupt = "The file %s is corrupt. Disable automatic backups and restore.";
const char* const kMsgNoTemp = "Could not create a necessary temporary file";
const char* const kMsgExtend = "Unable to extend the file %s";
const char* const kMsgPassword = "The password you have provided is invalid";
const char* const kMsgBadKey = "The key '%s' does not exist";
const char* const kMsgBusy = "%s cannot be changed from its own progress report while an operation "
                             "on it is under way";

// The open/create failure kinds of the platform, by errno. The drive messages say which store
// and, given op ("appending to"), what failed; the others name the file already.
[[noreturn]] void throwFileError(int err, const std::string& name, const char* op = nullptr) {
    const auto drive = [&](const char* text) {
        return EQDBFileError(std::string(text) + " (" + (op ? std::string(op) + " " : "") + name +
                             ")");
    };
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        throw EQDBFileError(fmt("Could not find the file %s", name));
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EIO:
        throw drive("The drive you are trying to access is not ready");
    case EMFILE:
    case ENFILE:
        throw EQDBFileError("No more file handles are available");
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EROFS:
    case EISDIR:
    case EWOULDBLOCK:
        throw EQDBFileError(fmt("The file %s seems to be in use by another program", name));
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw drive("The drive is full");
    default:
        throw EQDBFileError(fmt("Unidentified problem -  %s", std::to_string(err)));
    }
}

// flock reports a file system that cannot lock (NFS without its lock service, some FUSE and
// network mounts) by these.
bool noLocking(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// The writer's lock could not be taken. Without locking, nothing keeps a second writer (another
// Scrapwell on the same home folder, a qdb) from appending at the same time and cutting the
// other's records, so such a file system is not written.
[[noreturn]] void throwLockError(int err, const std::string& name) {
    if (noLocking(err))
        throw EQDBFileError("The file " + name +
                            " cannot be locked: its file system does not support file locking, "
                            "so Scrapwell does not write to it. Use a data folder on a file "
                            "system with locking (for NFS, run its lock service) - error " +
                            std::to_string(err));
    throwFileError(err, name, "locking");
}

// Which file, at which state. File systems with coarse time stamps (1 s, 2 s on FAT, SMB)
// give a file that another writer grew within the same tick its old time: the size tells the
// growth. (Not the change time: chmod, extended attributes and the rename that replaces the
// file change it too.)
struct FileStamp {
    bool known = false;
    std::int64_t sec = 0, nsec = 0, size = 0;
    dev_t dev = 0;
    ino_t ino = 0;

    static FileStamp of(const struct stat& st) {
        FileStamp s;
        s.known = true;
        s.sec = st.st_mtim.tv_sec;
        s.nsec = st.st_mtim.tv_nsec;
        s.size = st.st_size;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        return s;
    }
    bool same(const FileStamp& o) const {
        return known == o.known && sec == o.sec && nsec == o.nsec && size == o.size &&
               dev == o.dev && ino == o.ino;
    }
};

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Content cache: least recently used entries go first; keys compare exactly. Entries are kept
// in use order (stamps only grow), so the least recently used one is always at the front and a
// hit moves its entry to the back without allocating.
class ContentCache {
public:
    std::int64_t limit = 65536;
    std::int64_t total = 0;
    std::uint64_t counter = 0, hits = 0, requests = 0, evictions = 0;

    void offer(std::string_view key, std::string_view content) {
        try {
            const auto len = static_cast<std::int64_t>(content.size());
            if (len >= limit)
                return;
            while (len + total > limit && !lru_.empty())
                evict();
            ++counter;
            if (index_.find(key) != index_.end())
                return;
            lru_.push_back(Entry{std::string(key), std::string(content), counter});
            try {
                index_.emplace(lru_.back().key, std::prev(lru_.end()));
            } catch (...) {
                lru_.pop_back();
                throw;
            }
            total += len;
            ++requests;
        } catch (const std::bad_alloc&) {
            // Not cached; the caller goes on.
        }
    }
    bool hit(std::string_view key, std::string& out) {
        const auto it = index_.find(key);
        if (it == index_.end())
            return false;
        out.assign(it->second->content);
        lru_.splice(lru_.end(), lru_, it->second);
        it->second->stamp = ++counter;
        ++hits;
        ++requests;
        return true;
    }
    const std::string* peek(std::string_view key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->content;
    }
    void drop(std::string_view key) {
        const auto it = index_.find(key);
        if (it == index_.end())
            return;
        const auto entry = it->second;
        total -= static_cast<std::int64_t>(entry->content.size());
        index_.erase(it);
        lru_.erase(entry);
    }
    void clear() {
        index_.clear();
        lru_.clear();
        total = 0;
    }
    // A new limit that keeps the entries within it and the statistics.
    void resize(std::int64_t newLimit) {
        limit = newLimit;
        while (total > limit && !lru_.empty())
            evict();
    }
    void resetAll(std::int64_t newLimit) {
        clear();
        limit = newLimit;
        counter = hits = requests = evictions = 0;
    }
    std::size_t count() const { return index_.size(); }

private:
    struct Entry {
        std::string key;
        std::string content;
        std::uint64_t stamp = 0;
    };
    void evict() {
        const auto entry = lru_.begin();
        total -= static_cast<std::int64_t>(entry->content.size());
        index_.erase(std::string_view(entry->key));
        lru_.erase(entry);
        ++evictions;
    }
    // Keys are views of the entries' own key strings, which list nodes keep in place.
    std::list<Entry> lru_;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

// Where the data section starts in the store file: signature and data length.
constexpr std::int64_t kDataStart = 8;

// Removes files named PREFIX*.tmp in dir that no open store or output holds, and with each
// its twin named with twinPrefix.
void removeUnlockedLeftovers(const std::string& dir, const char* prefix, const char* twinPrefix) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 8 || name.compare(0, 3, prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        if (io::removeIfUnlocked(it->path().string()) && twinPrefix != nullptr)
            ::unlink((dir + "/" + twinPrefix + name.substr(3)).c_str());
    }
}

// What killed runs left: rebuild outputs beside the store file, and the work files that
// earlier versions kept in the temporary folder (data work files are locked while in use).
// Each folder once per process: what a run of this process leaves, it removes itself.
void removeLeftovers(const std::string& storeDir) {
    static std::mutex lock;
    static std::set<std::string> cleaned;
    const std::string temp = io::tempDir();
    const std::lock_guard<std::mutex> guard(lock);
    if (cleaned.insert("QDD " + storeDir).second)
        removeUnlockedLeftovers(storeDir, "QDD", nullptr);
    if (cleaned.insert("QDB " + temp).second)
        removeUnlockedLeftovers(temp, "QDB", "QIX");
}

} // namespace

struct TQDB::Impl {
    TQDB& q;
    IndexList main{false};
    IndexList hidden{false};
    bool assigned = false;
    // The store file itself, held open while the store is: contents are read from it and new
    // ones appended to it as journal records after the index section.
    Fd file;
    bool writable = false;         // opened for writing
    bool locked = false;           // holds the writer's lock: only one store appends to a file
    FileStamp stamp;               // of the store file after this store last read or wrote it
    std::int64_t sectionLen = 0;   // D of the header
    std::int64_t indexEnd = 0;     // end of the index section, where the journal starts
    std::int64_t committedEnd = 0; // end of the last committing record
    std::int64_t tailEnd = 0;      // where the next record goes
    std::int64_t tornBytes = 0;    // bytes past the last commit found on opening
    bool unsynced = false;         // records not yet flushed to the disk
    // A flush of the file failed: what was written since the last good one may read back from
    // memory but never reach the disk. Nothing more is written (a fold would make those bytes
    // part of the store) until the store is opened again and replays what the disk holds.
    bool flushFailed = false;
    bool uncommitted() const { return tailEnd > committedEnd; } // records after the last commit
    ContentCache cache;
    int updateCount = 0;
    std::int64_t progressStep = 1;
    TProgressOrigin progressKind = prStart;
    int reporting = 0;       // progress callbacks running
    int reportingMidway = 0; // of them, those reported in the middle of an operation

    explicit Impl(TQDB& owner) : q(owner) {}

    // ---- errors and notifications ----
    std::string corruptMsg() const { return fmt(kMsgCorrupt, q.fileName_); }
    void notify(const TNotifyEvent& f) {
        if (f)
            f(q);
    }
    void itemChanged(std::string_view key, const std::string_view* content) {
        if (q.OnItemChange)
            q.OnItemChange(q, key, content);
    }
    void navigated() {
        if (updateCount == 0)
            notify(q.OnNavigate);
    }
    void requireFile() const {
        if (!assigned)
            throw EQDBNoFile(kMsgNoFile);
    }
    // False when the warning handler took the place of the error.
    bool refuseReadOnly() {
        if (!q.readOnly_)
            return false;
        if (q.WarnReadOnly) {
            q.WarnReadOnly(q);
            return true;
        }
        throw EQDBReadOnly(fmt(kMsgReadOnly, q.fileName_));
    }
    bool refuseEmpty() {
        if (assigned && !main.empty())
            return false;
        if (q.WarnNoData) {
            q.WarnNoData(q);
            return true;
        }
        throw EQDBNoData(fmt(kMsgEmpty, q.fileName_));
    }
    bool refuseOutOfBounds() {
        if (q.position_ >= 0 && static_cast<std::size_t>(q.position_) < main.size())
            return false;
        if (q.WarnOutOfBounds) {
            q.WarnOutOfBounds(q);
            return true;
        }
        throw EQDBOutOfBounds(kMsgOutOfBounds);
    }

    // ---- progress ----
    // The application lets pending events run from its progress handler, so a capture can
    // change the store from inside a report. Midway (an index being walked or built, a file
    // half written, a change half made) such a change is refused; at the start and at the end
    // of an operation it is made like any other and the operation takes it in.
    void report(int percent, bool midway) {
        if (!q.ProgressUpdate)
            return;
        ++reporting;
        reportingMidway += midway;
        struct Done {
            Impl& d;
            bool midway;
            ~Done() {
                --d.reporting;
                d.reportingMidway -= midway;
            }
        } done{*this, midway};
        q.ProgressUpdate(q, percent, progressKind);
    }
    void refuseFromReport(bool closing = false) const {
        if (reportingMidway > 0 || (closing && reporting > 0))
            throw EQDBError(fmt(kMsgBusy, q.fileName_));
    }
    void progressStart(std::int64_t count, TProgressOrigin kind) {
        progressStep = count / 10 + 1;
        progressKind = kind;
    }
    void progress(std::int64_t i) {
        if (i % progressStep == 0)
            report(static_cast<int>(i * 10 / progressStep), true);
    }
    // Step 0 of a save or close, reported before the operation looks at the index.
    void progressBegin(TProgressOrigin kind) {
        progressKind = kind;
        report(0, false);
    }
    void progressEnd(bool midway = false) { report(0, midway); }

    // ---- positions ----
    void setPosition(std::size_t pos) {
        q.position_ = static_cast<int>(pos);
        q.currentKey_.assign(main.key(pos));
    }
    void updateFlags() {
        const int n = static_cast<int>(main.size());
        q.atStart_ = n > 0 && q.position_ == 0;
        q.atEnd_ = n > 0 && q.position_ == n - 1;
    }
    void resetIndexes() {
        main.clear();
        hidden.clear();
        cache.clear();
        forgetScan();
        q.position_ = 0;
        q.currentKey_.clear();
        q.atStart_ = q.atEnd_ = false;
        q.modified_ = false;
        q.loadedOutOfOrder_ = false;
        droppedKeys.clear();
    }
    void resetState() {
        resetIndexes();
        file.reset();
        writable = locked = false;
        sectionLen = indexEnd = committedEnd = tailEnd = tornBytes = 0;
        unsynced = false;
        flushFailed = false;
        assigned = false;
    }

    // Length of the data section the file has, or will have once the journal is folded in.
    std::int64_t dataLength() const {
        return tailEnd > indexEnd ? tailEnd - kDataStart : sectionLen;
    }

    // ---- stored contents ----
    void readStored(const IndexEntry& e, std::string& out) const {
        out.resize(static_cast<std::size_t>(e.size));
        if (e.size > 0 && !io::preadAll(file.get(), out.data(), out.size(), kDataStart + e.offset))
            throw EQDBIndexError(corruptMsg());
    }
    // ScanItem's read-ahead: a pass over entries stored next to each other (the usual order
    // of a store written clip by clip) reads them a block at a time. Contents written as
    // journal records have a record's header and key between them, folded or not: that much
    // space still counts as next to each other. Every write forgets it.
    // The block is mapped where the system allows, a larger one: the pass then reads the
    // bytes where the kernel keeps them, without a copy, and bytes between the entries cost
    // nothing, so entries a few deleted ones apart still count as next to each other. Every
    // write, and anything that cuts the file shorter, releases the mapping first. (Another
    // program cutting the file in place under a mapped block would fault the reading process
    // where a read gives an error; the file is locked against this system's other writers.)
    static constexpr std::int64_t kScanBlock = 65536;
    static constexpr std::int64_t kMappedBlock = 1 << 20;
    static constexpr std::int64_t kScanSlack = journal::kHeaderSize + kMaxKeyLength;
    static constexpr std::int64_t kMappedSlack = 16384;
    std::string scanBlock;
    io::MappedRange scanMap;
    std::string_view scanWindow; // scanBlock or scanMap's bytes
    std::int64_t scanBlockAt = 0;
    std::int64_t scanLastOffset = -1, scanLastEnd = -1;
    void forgetScan() {
        scanBlock.clear();
        scanMap.reset();
        scanWindow = {};
        scanLastOffset = scanLastEnd = -1;
    }
    // Maps or reads [from, to) of the data section around an entry from offset to end, as
    // the pass goes backward or forward.
    bool readAhead(bool backward, std::int64_t offset, std::int64_t end, std::int64_t block) {
        const std::int64_t from = backward ? std::max<std::int64_t>(0, end - block) : offset;
        const std::int64_t to = backward ? end : std::min(dataLength(), offset + block);
        // The block before goes whatever happens: a failed mapping has released its mapping.
        scanWindow = {};
        scanBlock.clear();
        if (block > kScanBlock) {
            if (!scanMap.map(file.get(), kDataStart + from, std::size_t(to - from)))
                return false;
            scanWindow = scanMap.bytes();
        } else {
            scanMap.reset();
            scanBlock.resize(std::size_t(to - from));
            if (!io::preadAll(file.get(), scanBlock.data(), scanBlock.size(), kDataStart + from)) {
                scanBlock.clear();
                return false;
            }
            scanWindow = scanBlock;
        }
        scanBlockAt = from;
        return true;
    }
    // Whether the read-ahead block holds the entry's stored bytes, read ahead now when the
    // entry lies next to the one scanned before.
    bool scanBlockHolds(const IndexEntry& e) {
        const std::int64_t offset = e.offset, end = std::int64_t(e.offset) + e.size;
        const bool backward = scanLastOffset >= end;
        const std::int64_t gap =
            backward ? scanLastOffset - end : scanLastEnd >= 0 ? offset - scanLastEnd : -1;
        scanLastOffset = offset;
        scanLastEnd = end;
        if (offset >= scanBlockAt && end <= scanBlockAt + std::int64_t(scanWindow.size()))
            return true;
        return gap >= 0 && gap <= kMappedSlack && e.size > 0 && e.size < kScanBlock &&
               end <= dataLength() &&
               (readAhead(backward, offset, end, kMappedBlock) ||
                (gap <= kScanSlack && readAhead(backward, offset, end, kScanBlock)));
    }
    std::string_view inScanBlock(const IndexEntry& e) const {
        return scanWindow.substr(std::size_t(e.offset - scanBlockAt), std::size_t(e.size));
    }
    // Passes go newest first: the item before is asked for next. Its first bytes are fetched
    // into the processor's cache while the caller works on this one.
    void prefetchBefore(std::size_t pos) const {
        if (pos == 0)
            return;
        const IndexEntry& e = main.at(pos - 1);
        if (e.offset < scanBlockAt || e.offset - scanBlockAt >= std::int64_t(scanWindow.size()))
            return;
        const std::size_t from = std::size_t(e.offset - scanBlockAt);
        const std::size_t to = std::min({scanWindow.size(), from + std::size_t(e.size), from + 1024});
        for (std::size_t at = from; at < to; at += 64)
            __builtin_prefetch(scanWindow.data() + at);
    }
    void scanStored(const IndexEntry& e, std::string& out) {
        if (scanBlockHolds(e))
            out.assign(inScanBlock(e));
        else
            readStored(e, out);
    }
    // ScanView's content when it is not in the read-ahead block as it is.
    std::string scanned;
    // An entry's content from its stored bytes, which `read` fetches (with read-ahead or not).
    template <class Read> void contentOf(const IndexEntry& e, std::string& out, Read read) const {
        if ((e.flags & kFlagCompressed) == 0) {
            read(e, out);
            return;
        }
        std::string stored;
        read(e, stored);
        if (!DecodeStored(stored, e.flags, out))
            throw EQDBIndexError(corruptMsg());
    }
    void scanContent(const IndexEntry& e, std::string& out) {
        contentOf(e, out, [this](const IndexEntry& x, std::string& o) { scanStored(x, o); });
    }
    void readContent(const IndexEntry& e, std::string& out) const {
        contentOf(e, out, [this](const IndexEntry& x, std::string& o) { readStored(x, o); });
    }
    std::string encode(std::string_view content) const {
        try {
            return compressContent(content);
        } catch (const std::bad_alloc&) {
            throw EQDBNoCompress("Insufficient memory to compress or expand");
        }
    }

    // ---- open ----
    void createEmpty(const std::string& name);
    static void completeCutEmpty(int fd);
    void open();
    void load();
    void loadIndex(const std::string& buf, std::int64_t dataSize);
    void noteDroppedKeys(const std::string& buf, std::int64_t n);
    std::vector<std::string> droppedKeys; // by loading, from the file's index
    std::int64_t unaccountedBytes() const;
    void replayJournal(std::int64_t fileSize);
    bool recordAt(std::int64_t pos, std::int64_t end, journal::Header& h, std::string& key,
                  std::string& chunk) const;
    void applyRecord(const journal::Header& h, std::string_view key, std::int64_t contentPos);

    // ---- writing ----
    void refreshStamp() {
        struct stat st {};
        if (::fstat(file.get(), &st) == 0)
            stamp = FileStamp::of(st);
    }
    void ensureWritable();
    void checkUnchanged();
    std::int32_t appendRecord(journal::RecordType type, std::string_view key, std::int32_t flags,
                              std::string_view content, std::int64_t* recordStart = nullptr);
    void undoRecord(std::int64_t recordStart);
    void prepareAppend();
    std::int64_t appendBytes(std::string_view bytes, std::string_view more, bool commits);
    void removeKeys(const std::vector<std::string>& keys);
    void commit() {
        if (uncommitted())
            appendRecord(journal::RecordType::Commit, {}, 0, {});
    }
    void sync() {
        refuseAfterFailedFlush();
        if (!unsynced)
            return;
        if (::fdatasync(file.get()) != 0)
            failFlush(errno);
        unsynced = false;
    }
    [[noreturn]] void failFlush(int err);
    void refuseAfterFailedFlush() const;
    void dropUncommitted();
    void buildIndexSection(std::string& out, bool report, const std::vector<std::int32_t>* hiddenAt,
                           const std::vector<std::int32_t>* mainAt);
    void fold(TProgressOrigin kind);
    void rebuildInto(const std::string& target, bool packed, TProgressOrigin kind);
    void rebuildElsewhere(const std::string& target, bool packed, TProgressOrigin kind);
    bool changedBehindUs() const;
    void followReplacedFile();
    std::string overwriteTarget();
    void saveToOwnFile(TProgressOrigin kind);
    bool packedAlready() const;
    void close();
};

// ---------------------------------------------------------------------------------------------
// Open

namespace {

constexpr char kEmptyStore[21] = {'Q', 'D', 'B', 0, 0, 0, 0, 0, 'Q', 'I', 'X', 0, 5, 0, 0, 0};

// A file shorter than the empty store that holds its first bytes: a store whose creation was
// cut short (earlier versions wrote the new file in place).
bool cutEmptyStore(int fd, std::int64_t size) {
    char head[sizeof kEmptyStore];
    return size < std::int64_t(sizeof kEmptyStore) &&
           (size == 0 || io::preadAll(fd, head, std::size_t(size), 0)) &&
           std::memcmp(head, kEmptyStore, std::size_t(size)) == 0;
}

} // namespace

// A new store file appears complete or not at all: it is written under a locked temporary name
// beside it (what a killed run leaves there goes at the next opening) and then linked into
// place, which keeps a store that another process created meanwhile.
void TQDB::Impl::createEmpty(const std::string& name) {
    const std::string dir = io::dirOf(name);
    std::string tmp;
    Fd out(io::createLockedOutput(dir, "QDD", tmp));
    if (out.get() < 0)
        throwFileError(errno, name, "creating");
    if (!io::pwriteAll(out.get(), kEmptyStore, sizeof kEmptyStore, 0) || ::fsync(out.get()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throwFileError(err, name, "creating");
    }
    bool made = ::link(tmp.c_str(), name.c_str()) == 0;
    if (made || errno == EEXIST) {
        ::unlink(tmp.c_str());
    } else if (::rename(tmp.c_str(), name.c_str()) == 0) {
        made = true; // file systems without hard links take the rename
    } else {
        const int err = errno;
        ::unlink(tmp.c_str());
        throwFileError(err, name, "creating");
    }
    // Its name may not survive a power loss: no store is made.
    if (made && !io::syncDir(dir)) {
        const int err = errno;
        ::unlink(name.c_str());
        throwFileError(err, name, "creating");
    }
}

// The empty store that a cut creation meant, when no other process holds the file.
void TQDB::Impl::completeCutEmpty(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !cutEmptyStore(fd, st.st_size) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    if (::fstat(fd, &st) == 0 && cutEmptyStore(fd, st.st_size) &&
        io::pwriteAll(fd, kEmptyStore, sizeof kEmptyStore, 0))
        ::fsync(fd);
    ::flock(fd, LOCK_UN);
}

void TQDB::Impl::open() {
    const std::string& name = q.fileName_;
    // Not blocking: a FIFO or device in the store's place must fail, not hang.
    const auto openStore = [&](int mode) {
        return ::open(name.c_str(), mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    };
    Fd f(openStore(q.readOnly_ ? O_RDONLY : O_RDWR));
    if (f.get() < 0 && errno == ENOENT) {
        createEmpty(name);
        f.reset(openStore(q.readOnly_ ? O_RDONLY : O_RDWR));
    }
    if (f.get() < 0 && !q.readOnly_ && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        f.reset(openStore(O_RDONLY));
        if (f.get() >= 0)
            q.readOnly_ = true;
    }
    if (f.get() < 0)
        throwFileError(errno, name);
    struct stat st {};
    if (::fstat(f.get(), &st) != 0)
        throwFileError(errno, name);
    if (!S_ISREG(st.st_mode))
        throwFileError(EISDIR, name);
    if ((st.st_mode & S_IWUSR) == 0)
        q.readOnly_ = true;
    writable = !q.readOnly_;
    if (writable)
        completeCutEmpty(f.get());
    file.reset(f.release());
    load();
    assigned = true;
    if (writable) {
        removeLeftovers(io::dirOf(name));
        // A record torn by a killed writer goes now (taking the writer's lock cuts it off),
        // unless another store writes this file.
        if (tornBytes > 0) {
            try {
                ensureWritable();
            } catch (const EQDBError&) {
            }
        }
    }
}

// Reads header, index and journal of the open store file into the indexes.
void TQDB::Impl::load() {
    resetIndexes();
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throwFileError(errno, q.fileName_);
    stamp = FileStamp::of(st);
    const std::int64_t fileSize = st.st_size;
    const int fd = file.get();
    if (!writable && cutEmptyStore(fd, fileSize)) {
        // Read as the empty store it was meant to be; a writer completes it first.
        sectionLen = 0;
        indexEnd = tailEnd = committedEnd = fileSize;
        tornBytes = 0;
        return;
    }

    char word[4];
    std::int64_t pos = 0;
    if (fileSize < 4 || !io::preadAll(fd, word, 4, 0) || std::memcmp(word, kSignature, 4) != 0)
        throw EQDBFileError(corruptMsg());
    pos = 4;
    if (fileSize >= 8 && io::preadAll(fd, word, 4, pos) && std::memcmp(word, kPassword, 4) == 0) {
        if (fileSize < pos + 24)
            throw EQDBFileError(corruptMsg());
        throw EQDBInvalidPW(kMsgPassword);
    }
    if (fileSize < pos + 4 || !io::preadAll(fd, word, 4, pos))
        throw EQDBFileError(corruptMsg());
    const std::int64_t dataSize = io::getLE32(word);
    pos += 4;
    // The data section and the index header must be in the file.
    if (dataSize < 0 || dataSize > fileSize - pos - 8)
        throw EQDBFileError(corruptMsg());
    pos += dataSize;
    if (!io::preadAll(fd, word, 4, pos) || std::memcmp(word, kIndexMarker, 4) != 0)
        throw EQDBFileError(corruptMsg());
    pos += 4;
    if (!io::preadAll(fd, word, 4, pos))
        throw EQDBFileError(corruptMsg());
    const std::int64_t indexSize = io::getLE32(word);
    pos += 4;
    if (indexSize < 0 || indexSize > fileSize - pos)
        throw EQDBIndexError(corruptMsg());
    std::string buf;
    buf.resize(static_cast<std::size_t>(indexSize));
    if (indexSize > 0 && !io::preadAll(fd, buf.data(), buf.size(), pos))
        throw EQDBIndexError(corruptMsg());
    sectionLen = dataSize;
    indexEnd = tailEnd = committedEnd = pos + indexSize;
    loadIndex(buf, dataSize);
    replayJournal(fileSize);
}

void TQDB::Impl::loadIndex(const std::string& buf, std::int64_t dataSize) {
    const std::string corrupt = corruptMsg();
    if (buf.size() < 4)
        throw EQDBIndexError(corrupt);
    const std::int64_t n = io::getLE32(buf.data());
    // Every entry needs at least its 0 byte and three integers.
    const std::int64_t room = static_cast<std::int64_t>((buf.size() - 4) / (kEntryFixed + 1));
    if (n < 0 || n > room || n > static_cast<std::int64_t>(IndexList::kMaxEntries))
        throw EQDBIndexError(corrupt);
    progressStart(n, prStart);
    std::vector<IndexEntry> mainEntries, hiddenEntries;
    KeyArena mainKeys, hiddenKeys;
    try {
        mainEntries.reserve(static_cast<std::size_t>(n));
        const char* p = buf.data() + 4;
        const char* const end = buf.data() + buf.size();
        for (std::int64_t k = 1; k <= n; ++k) {
            const auto* zero =
                static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
            if (zero == nullptr || zero - p > static_cast<std::ptrdiff_t>(kMaxKeyLength) ||
                static_cast<std::size_t>(end - zero - 1) < kEntryFixed)
                throw EQDBIndexError(corrupt);
            const std::string_view key(p, static_cast<std::size_t>(zero - p));
            IndexEntry e;
            e.offset = io::getLE32(zero + 1);
            e.size = io::getLE32(zero + 5);
            e.flags = io::getLE32(zero + 9);
            if (e.offset < 0 || e.size < 0 ||
                std::int64_t(e.offset) + std::int64_t(e.size) > dataSize)
                throw EQDBIndexError(corrupt);
            e.keyLen = static_cast<std::uint8_t>(key.size());
            if (e.flags & kFlagHidden) {
                e.keyOff = hiddenKeys.add(key);
                hiddenEntries.push_back(e);
            } else {
                e.keyOff = mainKeys.add(key);
                mainEntries.push_back(e);
            }
            p = zero + 1 + kEntryFixed;
            progress(k);
        }
        const std::size_t inFile = mainEntries.size() + hiddenEntries.size();
        hidden.assignLoaded(std::move(hiddenEntries), std::move(hiddenKeys));
        // The case rule comes from a hidden item and decides the main index's order.
        bool sensitive = false;
        if (const auto [pos, found] = hidden.find(kCaseSensitiveKey); found) {
            const IndexEntry& e = hidden.at(pos);
            std::string content;
            readContent(e, content);
            sensitive = content.size() == 1 && content[0] == 1;
        }
        main = IndexList(sensitive);
        q.loadedOutOfOrder_ = main.assignLoaded(std::move(mainEntries), std::move(mainKeys));
        if (main.size() + hidden.size() < inFile)
            noteDroppedKeys(buf, n);
    } catch (const std::bad_alloc&) {
        main.clear();
        hidden.clear();
        throw EQDBIndexError(fmt(kMsgNoMemory, q.fileName_));
    }
    q.position_ = 0;
    q.modified_ = false;
    if (main.empty())
        q.currentKey_.clear();
    else
        q.currentKey_.assign(main.key(0));
    progressEnd(true);
}

// Loading keeps the first of keys that compare equal (differing in case only, with keys that
// ignore case): the others are remembered, to be reported and kept before a pack drops them.
void TQDB::Impl::noteDroppedKeys(const std::string& buf, std::int64_t n) {
    const char* p = buf.data() + 4;
    for (std::int64_t k = 0; k < n; ++k) {
        const auto* zero = static_cast<const char*>(
            std::memchr(p, 0, static_cast<std::size_t>(buf.data() + buf.size() - p)));
        const std::string_view key(p, static_cast<std::size_t>(zero - p));
        const std::int32_t offset = io::getLE32(zero + 1), size = io::getLE32(zero + 5);
        const IndexList& list = (io::getLE32(zero + 9) & kFlagHidden) ? hidden : main;
        const auto [pos, found] = list.find(key);
        if (!found || list.keyOf(list.at(pos)) != key || list.at(pos).offset != offset ||
            list.at(pos).size != size)
            droppedKeys.emplace_back(key);
        p = zero + 1 + kEntryFixed;
    }
}

// Applies the records after the index up to the last one that commits. What follows it (a
// record cut short by a crash, or changes never committed) is not part of the store.
void TQDB::Impl::replayJournal(std::int64_t fileSize) {
    struct Pending {
        journal::Header header;
        std::string key;
        std::int64_t contentPos;
    };
    std::vector<Pending> pending;
    std::int64_t pos = indexEnd;
    std::string chunk;
    std::string key;
    try {
        while (fileSize - pos >= std::int64_t(journal::kHeaderSize)) {
            journal::Header h;
            if (!recordAt(pos, fileSize, h, key, chunk))
                break;
            const std::int64_t size = std::int64_t(h.recordSize());
            const std::int64_t contentPos = pos + std::int64_t(journal::kHeaderSize) + h.keyLength;
            if (contentPos - kDataStart + h.size > INT32_MAX || key != normalizeKey(key))
                break;
            pos += size;
            if (h.type != journal::RecordType::Commit)
                pending.push_back({h, key, contentPos});
            if (h.commits || h.type == journal::RecordType::Commit) {
                for (const Pending& p : pending)
                    applyRecord(p.header, p.key, p.contentPos);
                pending.clear();
                committedEnd = pos;
            }
        }
    } catch (const std::bad_alloc&) {
        throw EQDBIndexError(fmt(kMsgNoMemory, q.fileName_));
    }
    tailEnd = committedEnd;
    tornBytes = fileSize - committedEnd;
    if (committedEnd > indexEnd) {
        q.position_ = 0;
        if (main.empty())
            q.currentKey_.clear();
        else
            q.currentKey_.assign(main.key(0));
    }
}

// A whole journal record at file position pos, ending by end, its CRC right.
bool TQDB::Impl::recordAt(std::int64_t pos, std::int64_t end, journal::Header& h, std::string& key,
                          std::string& chunk) const {
    char head[journal::kHeaderSize];
    if (end - pos < std::int64_t(sizeof head) ||
        !io::preadAll(file.get(), head, sizeof head, pos) || !journal::decodeHeader(head, h) ||
        std::int64_t(h.recordSize()) > end - pos)
        return false;
    const std::int64_t contentPos = pos + std::int64_t(journal::kHeaderSize) + h.keyLength;
    key.assign(h.keyLength, '\0');
    if (h.keyLength > 0 &&
        !io::preadAll(file.get(), key.data(), key.size(), pos + std::int64_t(journal::kHeaderSize)))
        return false;
    journal::RecordCrc crc(head);
    crc.add(key);
    for (std::int64_t done = 0; done < h.size;) {
        chunk.resize(std::size_t(std::min<std::int64_t>(h.size - done, 1 << 20)));
        if (!io::preadAll(file.get(), chunk.data(), chunk.size(), contentPos + done))
            return false;
        crc.add(chunk);
        done += std::int64_t(chunk.size());
    }
    return crc.value() == h.crc;
}

void TQDB::Impl::applyRecord(const journal::Header& h, std::string_view key,
                             std::int64_t contentPos) {
    IndexList& list = (h.flags & kFlagHidden) ? hidden : main;
    const auto [pos, found] = list.find(key);
    if (h.type == journal::RecordType::Remove) {
        if (found)
            list.erase(pos);
        return;
    }
    const auto offset = static_cast<std::int32_t>(contentPos - kDataStart);
    if (found) {
        IndexEntry& e = list.at(pos);
        e.offset = offset;
        e.size = h.size;
        e.flags = h.flags;
    } else {
        list.insertAt(pos, key, offset, h.size, h.flags);
    }
}

// ---------------------------------------------------------------------------------------------
// Accounting for the gaps

namespace {

// Ranges [from, to) of the data section, merged on demand.
class Coverage {
public:
    void add(std::int64_t from, std::int64_t length) {
        if (length > 0)
            ranges_.emplace_back(from, from + length);
    }
    // The ranges of [0, end) that nothing covers.
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps(std::int64_t end) {
        std::sort(ranges_.begin(), ranges_.end());
        std::vector<std::pair<std::int64_t, std::int64_t>> merged, out;
        for (const auto& r : ranges_) {
            if (!merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        }
        ranges_ = merged;
        std::int64_t at = 0;
        for (const auto& [from, to] : merged) {
            if (from > at && at < end)
                out.emplace_back(at, std::min(from, end));
            at = std::max(at, to);
        }
        if (at < end)
            out.emplace_back(at, end);
        return out;
    }

    std::int64_t uncovered(std::int64_t end) {
        std::int64_t total = 0;
        for (const auto& [from, to] : gaps(end))
            total += to - from;
        return total;
    }

private:
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
};

} // namespace

// A fold leaves the previous index in the data section, and the journal records it folded in;
// the index lists what the store held then, items removed later included, and each record
// holds its key and content. Bytes that none of these, the current index nor the index the
// header points to accounts for were written by no fold of a store: the index lost them
// (N lowered, an offset moved) or another program left them.
std::int64_t TQDB::Impl::unaccountedBytes() const {
    const std::int64_t end = sectionLen;
    Coverage covered;
    const auto cover = [&](const IndexEntry& e) { covered.add(e.offset, e.size); };
    main.forEach(cover);
    hidden.forEach(cover);
    std::string block, key, chunk;
    // An index block at data offset at, listing only what lies before it: its length, or 0.
    const auto indexAt = [&](std::int64_t at, std::int64_t limit) -> std::int64_t {
        char head[8];
        if (limit - at < 12 || !io::preadAll(file.get(), head, 8, kDataStart + at) ||
            std::memcmp(head, kIndexMarker, 4) != 0)
            return 0;
        const std::int64_t length = io::getLE32(head + 4);
        if (length < 4 || length > limit - at - 8)
            return 0;
        block.resize(std::size_t(length));
        if (!io::preadAll(file.get(), block.data(), block.size(), kDataStart + at + 8))
            return 0;
        const std::int64_t n = io::getLE32(block.data());
        if (n < 0)
            return 0;
        std::vector<std::pair<std::int64_t, std::int64_t>> listed;
        const char* p = block.data() + 4;
        const char* const stop = block.data() + block.size();
        for (std::int64_t k = 0; k < n; ++k) {
            const auto* zero = static_cast<const char*>(std::memchr(p, 0, std::size_t(stop - p)));
            if (zero == nullptr || zero - p > std::ptrdiff_t(kMaxKeyLength) ||
                std::size_t(stop - zero - 1) < kEntryFixed)
                return 0;
            const std::int64_t offset = io::getLE32(zero + 1), size = io::getLE32(zero + 5);
            if (offset < 0 || size < 0 || offset + size > at)
                return 0;
            listed.emplace_back(offset, size);
            p = zero + 1 + kEntryFixed;
        }
        for (const auto& [offset, size] : listed)
            covered.add(offset, size);
        covered.add(at, 8 + length);
        return 8 + length;
    };
    const auto recordLength = [&](std::int64_t at) -> std::int64_t {
        journal::Header h;
        if (!recordAt(kDataStart + at, kDataStart + end, h, key, chunk))
            return 0;
        covered.add(at, std::int64_t(h.recordSize()));
        return std::int64_t(h.recordSize());
    };
    // The next place in [from, to) where an index block or a record may start, or to.
    const auto nextMark = [&](std::int64_t from, std::int64_t to) {
        constexpr std::int64_t kStep = 1 << 20;
        for (std::int64_t at = from; to - at >= 4; at += kStep) {
            chunk.resize(std::size_t(std::min(kStep + 3, to - at)));
            if (!io::preadAll(file.get(), chunk.data(), chunk.size(), kDataStart + at))
                return to;
            for (std::size_t i = 0; i + 4 <= chunk.size(); ++i) {
                if (chunk[i] == 'Q' && chunk[i + 3] == '\0' &&
                    ((chunk[i + 1] == 'I' && chunk[i + 2] == 'X') ||
                     (chunk[i + 1] == 'J' && chunk[i + 2] == 'R')))
                    return at + std::int64_t(i);
            }
        }
        return to;
    };
    indexAt(end, indexEnd - kDataStart);
    for (;;) {
        const auto gaps = covered.gaps(end);
        bool found = false;
        for (const auto& [from, to] : gaps) {
            for (std::int64_t at = nextMark(from, to); at < to;) {
                std::int64_t length = indexAt(at, end);
                if (length == 0)
                    length = recordLength(at);
                found = found || length > 0;
                at = nextMark(at + std::max<std::int64_t>(length, 1), to);
            }
        }
        if (!found)
            return covered.uncovered(end);
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

// The first write takes the writer's lock. The file must still be the one read: a store that
// another program wrote since must not append to it.
void TQDB::Impl::ensureWritable() {
    if (locked)
        return;
    if (!writable)
        throwFileError(EROFS, q.fileName_);
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        throwLockError(errno, q.fileName_);
    // Unchanged includes the size: bytes past the last commit are cut off only when they were
    // there when this store read the file (torn by a killed writer), never bytes that another
    // writer appended since.
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !stamp.same(FileStamp::of(st)) ||
        st.st_size < committedEnd) {
        ::flock(file.get(), LOCK_UN);
        throwFileError(EBUSY, q.fileName_);
    }
    if (st.st_size > tailEnd && ::ftruncate(file.get(), tailEnd) != 0) {
        const int err = errno;
        ::flock(file.get(), LOCK_UN);
        throwFileError(err, q.fileName_, "cutting off the torn end of");
    }
    locked = true;
    refreshStamp();
}

void TQDB::Impl::checkUnchanged() {
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throwFileError(errno, q.fileName_);
    if (st.st_size != tailEnd || !stamp.same(FileStamp::of(st)))
        throwFileError(EBUSY, q.fileName_);
}

// What every append checks first: the lock, the file unchanged, and before the first record of
// a commit, the file still the one its name leads to.
void TQDB::Impl::prepareAppend() {
    refuseAfterFailedFlush();
    ensureWritable();
    if (tailEnd == committedEnd) {
        // One status of the name answers both when it is still our file, as we left it: the
        // inode we hold open cannot be another file's meanwhile.
        struct stat atPath {};
        if (::stat(q.fileName_.c_str(), &atPath) == 0 && atPath.st_size == tailEnd &&
            stamp.same(FileStamp::of(atPath)))
            return;
        checkUnchanged();
        followReplacedFile();
        return;
    }
    checkUnchanged();
}

// Appends one record; returns the data-section offset of its content.
std::int32_t TQDB::Impl::appendRecord(journal::RecordType type, std::string_view key,
                                      std::int32_t flags, std::string_view content,
                                      std::int64_t* recordStart) {
    prepareAppend();
    // A store that keeps its changes at close (SaveOnClose) keeps them at a crash too: each
    // record commits itself. Without SaveOnClose only FlushIndex commits, and closing drops the
    // rest.
    const bool commits = type == journal::RecordType::Commit || q.saveOnClose_;
    std::string head = journal::encodeHeader(type, commits, key, flags, content);
    head.append(key);
    const std::int64_t contentPos = tailEnd + std::int64_t(head.size());
    // Small contents go in one write with their header.
    const bool together = content.size() <= 65536;
    if (together)
        head.append(content);
    const std::int64_t start = appendBytes(head, together ? std::string_view() : content, commits);
    if (recordStart != nullptr)
        *recordStart = start;
    return static_cast<std::int32_t>(contentPos - kDataStart);
}

// Writes bytes, then more (a large content in a write of its own), at the end of the journal;
// what a failed write left is cut off again. Returns where they start.
std::int64_t TQDB::Impl::appendBytes(std::string_view bytes, std::string_view more, bool commits) {
    const std::int64_t start = tailEnd;
    const std::int64_t end = start + std::int64_t(bytes.size() + more.size());
    if (end - kDataStart > INT32_MAX)
        throw EQDBFileError(fmt(kMsgExtend, q.fileName_));
    forgetScan();
    if (!io::pwriteAll(file.get(), bytes.data(), bytes.size(), start) ||
        (!more.empty() && !io::pwriteAll(file.get(), more.data(), more.size(),
                                         start + std::int64_t(bytes.size())))) {
        const int err = errno;
        (void)::ftruncate(file.get(), start);
        refreshStamp();
        throwFileError(err, q.fileName_, "appending to");
    }
    tailEnd = end;
    if (commits)
        committedEnd = end;
    unsynced = true;
    refreshStamp();
    return start;
}

// Removes the main items of these keys with Remove records appended about 1 MiB at a time:
// a pass that removes many items costs a write per batch, not per item. Each record commits
// as RemoveItem's does; the items of a batch leave the index once its write is made.
void TQDB::Impl::removeKeys(const std::vector<std::string>& keys) {
    constexpr std::size_t kBatchBytes = 1 << 20;
    std::string batch;
    std::vector<std::string_view> batchKeys;
    const bool commits = q.saveOnClose_;
    const auto write = [&] {
        prepareAppend();
        appendBytes(batch, {}, commits);
        for (const std::string_view key : batchKeys) {
            const auto [pos, found] = main.find(key);
            if (found) {
                cache.drop(key);
                main.erase(pos);
                itemChanged(key, nullptr);
            }
        }
        batch.clear();
        batchKeys.clear();
    };
    for (const std::string& raw : keys) {
        const std::string_view key = normalizeKey(raw);
        if (!main.find(key).second)
            continue;
        batch += journal::encodeHeader(journal::RecordType::Remove, commits, key, 0, {});
        batch.append(key);
        batchKeys.push_back(key);
        if (batch.size() >= kBatchBytes)
            write();
    }
    if (!batch.empty())
        write();
}

// Takes back the record just appended (its index change could not be made).
void TQDB::Impl::undoRecord(std::int64_t recordStart) {
    if (::ftruncate(file.get(), recordStart) == 0) {
        tailEnd = recordStart;
        refreshStamp();
    }
}

// The flush failed, and with it possibly what was written since the last good one.
void TQDB::Impl::failFlush(int err) {
    flushFailed = true;
    std::string cause;
    try {
        throwFileError(err, q.fileName_);
    } catch (const EQDBFileError& e) {
        cause = e.what();
    }
    throw EQDBFileError("Changes to " + q.fileName_ + " could not be flushed to the drive (" +
                        cause + "). Nothing more is written to it until it is opened again.");
}

void TQDB::Impl::refuseAfterFailedFlush() const {
    if (flushFailed)
        throw EQDBFileError(fmt("%s is not written to since a flush to the drive failed; open it "
                                "again to go on.",
                                q.fileName_));
}

// Closing without saving: the records after the last commit go, and the store is what the
// file holds up to it.
void TQDB::Impl::dropUncommitted() {
    ensureWritable();
    forgetScan();
    if (::ftruncate(file.get(), committedEnd) != 0)
        throwFileError(errno, q.fileName_);
    refreshStamp();
    load();
}

// "QIX" 0, I, then the index: N, hidden entries descending, main entries descending. With
// hiddenAt/mainAt the entries get those offsets (in ascending order of their lists).
void TQDB::Impl::buildIndexSection(std::string& out, bool report,
                                   const std::vector<std::int32_t>* hiddenAt,
                                   const std::vector<std::int32_t>* mainAt) {
    out.clear();
    out.append(kIndexMarker, 4);
    out.append(4, '\0');
    char head[4];
    io::putLE32(head, static_cast<std::int32_t>(main.size() + hidden.size()));
    out.append(head, 4);
    const auto put = [&](const IndexList& list, const IndexEntry& e, std::int32_t offset) {
        char fixed[1 + kEntryFixed];
        fixed[0] = 0;
        io::putLE32(fixed + 1, offset);
        io::putLE32(fixed + 5, e.size);
        io::putLE32(fixed + 9, e.flags);
        out.append(list.keyOf(e));
        out.append(fixed, sizeof fixed);
    };
    std::size_t k = hidden.size();
    hidden.forEachReverse([&](const IndexEntry& e) {
        --k;
        put(hidden, e, hiddenAt ? (*hiddenAt)[k] : e.offset);
    });
    k = main.size();
    std::int64_t i = 0;
    main.forEachReverse([&](const IndexEntry& e) {
        // Step 0 comes from the caller, before the walk starts.
        if (report && i > 0)
            progress(i);
        ++i;
        --k;
        put(main, e, mainAt ? (*mainAt)[k] : e.offset);
    });
    if (out.size() - 8 > INT32_MAX)
        throwFileError(EFBIG, q.fileName_);
    io::putLE32(out.data() + 4, static_cast<std::int32_t>(out.size() - 8));
}

// The journal becomes part of the data section: a new index after it, flushed, and then the
// header's data length switched to it in one small write. Until that write the file reads as
// before; the old index is a gap from then on.
void TQDB::Impl::fold(TProgressOrigin kind) {
    refuseAfterFailedFlush();
    ensureWritable();
    checkUnchanged();
    progressStart(static_cast<std::int64_t>(main.size()), kind);
    std::string section;
    buildIndexSection(section, kind != prFinish, nullptr, nullptr);
    const std::int64_t at = tailEnd;
    if (at - kDataStart > INT32_MAX)
        throw EQDBFileError(fmt(kMsgExtend, q.fileName_));
    // The header does not point at the new index yet: it can go.
    const auto undo = [&](int err, bool flushing) {
        (void)::ftruncate(file.get(), at);
        refreshStamp();
        if (flushing)
            failFlush(err);
        throwFileError(err, q.fileName_);
    };
    if (!io::pwriteAll(file.get(), section.data(), section.size(), at))
        undo(errno, false);
    if (::fdatasync(file.get()) != 0)
        undo(errno, true);
    char length[4];
    io::putLE32(length, static_cast<std::int32_t>(at - kDataStart));
    // From here the disk may hold either data length, and both make a whole store: the new
    // index stays whatever fails (the replay stops at it, the next writer cuts it off).
    if (!io::pwriteAll(file.get(), length, 4, 4) || ::fdatasync(file.get()) != 0)
        failFlush(errno);
    sectionLen = at - kDataStart;
    indexEnd = tailEnd = committedEnd = at + std::int64_t(section.size());
    unsynced = false;
    tornBytes = 0;
    refreshStamp();
}

// Writes the whole store file anew at target (replacing what is there) and makes it the
// store's file. Packed: only the live contents, hidden items first, each list in key order;
// otherwise the data section as it is, journal included.
void TQDB::Impl::rebuildInto(const std::string& target, bool packed, TProgressOrigin kind) {
    const std::string dir = io::dirOf(target);
    std::string outPath;
    // Locked while written: a start that finds it unlocked knows a killed run left it.
    Fd out(io::createLockedOutput(dir, "QDD", outPath));
    if (out.get() < 0) {
        if (errno == EEXIST)
            throw EQDBIndexError(kMsgNoTemp);
        throwFileError(errno, target, "writing");
    }
    const auto fail = [&](int err) {
        out.reset();
        ::unlink(outPath.c_str());
        if (err == 0)
            throw EQDBIndexError(corruptMsg());
        throwFileError(err, target, "writing");
    };
    std::int64_t length = 0;
    std::vector<std::int32_t> hiddenAt, mainAt;
    if (packed) {
        try {
            hiddenAt.reserve(hidden.size());
            mainAt.reserve(main.size());
        } catch (const std::bad_alloc&) {
            fail(ENOMEM);
        }
        progressStart(static_cast<std::int64_t>(main.size()), prPack);
        const auto copy = [&](const IndexEntry& e, std::vector<std::int32_t>& at) {
            at.push_back(static_cast<std::int32_t>(length));
            if (e.size > 0 && !io::copyRange(file.get(), kDataStart + e.offset, out.get(),
                                             kDataStart + length, e.size))
                fail(errno);
            length += e.size;
            if (length > INT32_MAX)
                fail(EFBIG);
        };
        hidden.forEach([&](const IndexEntry& e) { copy(e, hiddenAt); });
        std::int64_t i = 0;
        main.forEach([&](const IndexEntry& e) {
            progress(++i);
            copy(e, mainAt);
        });
    } else {
        length = dataLength();
        if (!io::copyRange(file.get(), kDataStart, out.get(), kDataStart, length))
            fail(errno);
        progressStart(static_cast<std::int64_t>(main.size()), kind);
    }
    char head[8];
    std::memcpy(head, kSignature, 4);
    io::putLE32(head + 4, static_cast<std::int32_t>(length));
    std::string section;
    buildIndexSection(section, !packed && kind != prFinish, packed ? &hiddenAt : nullptr,
                      packed ? &mainAt : nullptr);
    if (!io::pwriteAll(out.get(), head, 8, 0) ||
        !io::pwriteAll(out.get(), section.data(), section.size(), kDataStart + length) ||
        ::fsync(out.get()) != 0)
        fail(errno);
    // The file at target is always either the old or the new complete file.
    if (::rename(outPath.c_str(), target.c_str()) != 0)
        fail(errno);
    const bool renameKept = io::syncDir(dir);
    const int dirErr = errno;
    forgetScan();
    file.reset(out.release());
    writable = locked = true;
    sectionLen = length;
    indexEnd = tailEnd = committedEnd = kDataStart + length + std::int64_t(section.size());
    unsynced = false;
    tornBytes = 0;
    refreshStamp();
    if (packed) {
        std::size_t k = 0;
        hidden.forEachMutable([&](IndexEntry& e) { e.offset = hiddenAt[k++]; });
        k = 0;
        main.forEachMutable([&](IndexEntry& e) { e.offset = mainAt[k++]; });
    }
    // The store is the new file now, but the rename may not survive a power loss, and with it
    // anything written after it.
    if (!renameKept) {
        q.fileName_ = target;
        failFlush(dirErr);
    }
}

// Sync clients, restores and packs of other processes replace a store file by rename: records
// appended to the open file would then go to a deleted one. Before the first record of each
// commit, a name that no longer leads to the open file gets the store written whole where the
// overwrite guard says, and the records follow it there.
void TQDB::Impl::followReplacedFile() {
    struct stat atPath {};
    struct stat held {};
    if (::stat(q.fileName_.c_str(), &atPath) == 0 && ::fstat(file.get(), &held) == 0 &&
        atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino)
        return;
    // Inside a change: nothing may change the store from this report.
    progressKind = prSave;
    report(0, true);
    rebuildElsewhere(overwriteTarget(), false, prSave);
}

bool TQDB::Impl::changedBehindUs() const {
    if (!stamp.known)
        return false;
    struct stat st {};
    return ::stat(q.fileName_.c_str(), &st) != 0 || !stamp.same(FileStamp::of(st));
}

// Another program changed or removed the store file since we last read or wrote it: unless
// BeforeOverWrite allows overwriting it, the store is written as "1." + its name, and belongs
// to that file once it is written.
std::string TQDB::Impl::overwriteTarget() {
    bool ok = false;
    if (q.BeforeOverWrite)
        q.BeforeOverWrite(q, ok);
    if (ok)
        return q.fileName_;
    const auto slash = q.fileName_.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : q.fileName_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? q.fileName_ : q.fileName_.substr(slash + 1);
    struct stat probe {};
    do {
        base = "1." + base;
    } while (::lstat((folder + base).c_str(), &probe) == 0);
    return folder + base;
}

void TQDB::Impl::rebuildElsewhere(const std::string& target, bool packed, TProgressOrigin kind) {
    rebuildInto(target, packed, kind);
    q.fileName_ = target;
}

// Makes the store file hold the store: the journal folded in, or, when another program took
// the file away, the whole store written where the overwrite guard says.
void TQDB::Impl::saveToOwnFile(TProgressOrigin kind) {
    refuseAfterFailedFlush();
    // Close reports its steps itself.
    if (kind != prFinish && (tailEnd > indexEnd || changedBehindUs())) {
        progressBegin(kind);
        refuseAfterFailedFlush();
    }
    if (changedBehindUs()) {
        rebuildElsewhere(overwriteTarget(), false, kind);
        return;
    }
    if (tailEnd > indexEnd)
        fold(kind);
}

// The file holds exactly the live contents in pack order and their index, nothing else.
bool TQDB::Impl::packedAlready() const {
    if (tailEnd != indexEnd || tornBytes != 0)
        return false;
    std::int64_t at = 0, indexBytes = 4;
    bool packed = true;
    const auto follow = [&](const IndexList& list, const IndexEntry& e) {
        packed = packed && e.offset == at;
        at += e.size;
        indexBytes += std::int64_t(list.keyOf(e).size() + 1 + kEntryFixed);
    };
    hidden.forEach([&](const IndexEntry& e) { follow(hidden, e); });
    main.forEach([&](const IndexEntry& e) { follow(main, e); });
    return packed && at == sectionLen && indexEnd == kDataStart + sectionLen + 8 + indexBytes;
}

void TQDB::Impl::close() {
    if (!assigned)
        return;
    if (flushFailed) {
        // Said when the flush failed. Cached pages that never reached the disk go, so that the
        // next opening reads what the disk holds.
        (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
        resetState();
        stamp = FileStamp{};
        return;
    }
    try {
        // Dropping reloads the store (its own progress), so the close reports start after it.
        if (!q.readOnly_ && !q.saveOnClose_ && uncommitted())
            dropUncommitted();
        if (!main.empty())
            progressBegin(prFinish);
        progressStart(static_cast<std::int64_t>(main.size()), prFinish);
        for (std::size_t i = 1; i < main.size(); ++i)
            progress(static_cast<std::int64_t>(i));
        cache.clear();
        q.modified_ = false;
        if (!q.readOnly_) {
            commit();
            saveToOwnFile(prFinish);
        }
    } catch (...) {
        // The store file keeps what was committed; the next start recovers it.
        resetState();
        stamp = FileStamp{};
        throw;
    }
    progressEnd();
    resetState();
    stamp = FileStamp{};
}

// ---------------------------------------------------------------------------------------------
// TQDB

TQDB::TQDB() : d_(std::make_unique<Impl>(*this)) {}

TQDB::~TQDB() {
    try {
        d_->close();
    } catch (...) {
        // A destructor cannot report; the committed records stay in the file for the next start.
    }
}

bool TQDB::FileAssigned() const {
    return d_->assigned;
}

namespace {
std::string expandName(const std::string& name) {
    std::error_code ec;
    auto p = std::filesystem::absolute(name, ec);
    if (ec)
        return name;
    return p.lexically_normal().string();
}
} // namespace

void TQDB::SetFileName(const std::string& name) {
    std::string n = name;
    if (expandedFileNames_ && !n.empty())
        n = expandName(n);
    if (n == fileName_)
        return;
    // Closing under an operation's feet: never from the store's own report.
    d_->refuseFromReport(true);
    if (d_->assigned) {
        try {
            d_->close();
        } catch (...) {
            fileName_.clear();
            throw;
        }
    }
    fileName_.clear();
    if (!n.empty()) {
        const auto slash = n.rfind('/');
        const std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
        const auto dot = base.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
            n += ".QDB";
        fileName_ = n;
        try {
            d_->open();
        } catch (...) {
            d_->resetState();
            d_->stamp = FileStamp{};
            fileName_.clear();
            throw;
        }
    }
    d_->notify(OnFileAssigned);
}

int TQDB::ItemCount() const {
    return static_cast<int>(d_->main.size());
}

void TQDB::AddItemFromBuffer(const void* buffer, std::size_t length, std::string_view key) {
    AddItem(std::string_view(static_cast<const char*>(buffer), length), key);
}

void TQDB::AddItem(std::string_view content, std::string_view rawKey) {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (d.refuseReadOnly())
        return;
    const std::string_view key = normalizeKey(rawKey);
    const auto [pos, found] = d.main.find(key);
    if (found)
        throw EQDBIndexError(kMsgDuplicate);
    if (d.main.size() >= IndexList::kMaxEntries)
        throw EQDBListError(kMsgOutOfBounds);
    std::string compressed;
    std::string_view stored = content;
    const bool compress = compression_ && content.size() <= kMaxContentSize;
    if (compress) {
        compressed = d.encode(content);
        stored = compressed;
    }
    const std::int32_t flags = compress ? kFlagCompressed : 0;
    std::int64_t recordStart = 0;
    const std::int32_t offset =
        d.appendRecord(journal::RecordType::Put, key, flags, stored, &recordStart);
    try {
        d.main.insertAt(pos, key, offset, static_cast<std::int32_t>(stored.size()), flags);
    } catch (const std::bad_alloc&) {
        d.undoRecord(recordStart);
        throw EQDBIndexError(fmt(kMsgNoMemory, fileName_));
    }
    position_ = static_cast<int>(pos);
    currentKey_.assign(key);
    d.cache.offer(key, content);
    modified_ = true;
    d.itemChanged(key, &content);
    d.notify(OnAdded);
    d.navigated();
}

void TQDB::ReplaceItem(std::string_view content) {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (d.refuseEmpty() || d.refuseReadOnly() || d.refuseOutOfBounds())
        return;
    const auto pos = static_cast<std::size_t>(position_);
    const std::string key(d.main.key(pos));
    d.cache.drop(key);
    std::string compressed;
    std::string_view stored = content;
    // Larger contents stay plain: decoding refuses them.
    const bool compress = compression_ && content.size() <= kMaxContentSize;
    if (compress) {
        compressed = d.encode(content);
        stored = compressed;
    }
    // The new content always goes to the end: the bytes of the old one belong to the state
    // the file holds until the next fold.
    IndexEntry& e = d.main.at(pos);
    const std::int32_t flags =
        compress ? (e.flags | kFlagCompressed) : (e.flags & ~kFlagCompressed);
    e.offset = d.appendRecord(journal::RecordType::Put, key, flags, stored);
    e.size = static_cast<std::int32_t>(stored.size());
    e.flags = flags;
    d.cache.offer(key, content);
    modified_ = true;
    d.itemChanged(key, &content);
    d.notify(OnChanged);
}

void TQDB::ReadItem(std::string& out) {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseEmpty()) {
        out.clear();
        return;
    }
    if (d.refuseOutOfBounds()) {
        out.clear();
        return;
    }
    const auto pos = static_cast<std::size_t>(position_);
    const std::string_view key = d.main.key(pos);
    if (d.cache.hit(key, out))
        return;
    d.readContent(d.main.at(pos), out);
    d.cache.offer(key, out);
}

void TQDB::ScanItem(std::string& out) {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseEmpty() || d.refuseOutOfBounds()) {
        out.clear();
        return;
    }
    d.scanContent(d.main.at(static_cast<std::size_t>(position_)), out);
}

std::string_view TQDB::ScanView() {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseEmpty() || d.refuseOutOfBounds())
        return {};
    const IndexEntry& e = d.main.at(static_cast<std::size_t>(position_));
    if ((e.flags & kFlagCompressed) == 0 && d.scanBlockHolds(e)) {
        d.prefetchBefore(static_cast<std::size_t>(position_));
        return d.inScanBlock(e);
    }
    d.scanContent(e, d.scanned);
    return d.scanned;
}

void TQDB::ReadHiddenItem(std::string_view rawKey, std::string& out) {
    Impl& d = *d_;
    const std::string_view key = normalizeKey(rawKey);
    const auto [pos, found] = d.hidden.find(key);
    if (!d.assigned || !found)
        throw EQDBBadKey(fmt(kMsgBadKey, std::string(rawKey)));
    d.readContent(d.hidden.at(pos), out);
}

void TQDB::RemoveItem() {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    d.notify(BeforeDelete);
    if (d.refuseReadOnly() || d.refuseEmpty() || d.refuseOutOfBounds())
        return;
    const auto pos = static_cast<std::size_t>(position_);
    d.appendRecord(journal::RecordType::Remove, d.main.key(pos), 0, {});
    d.cache.drop(d.main.key(pos));
    const std::string removed(OnItemChange ? d.main.key(pos) : std::string_view());
    d.main.erase(pos);
    if (pos > 0) {
        d.setPosition(pos - 1);
    } else {
        position_ = 0;
        currentKey_.clear();
    }
    modified_ = true;
    d.itemChanged(removed, nullptr);
    d.notify(OnDeleted);
    d.updateFlags();
    d.notify(AfterDelete);
}

int TQDB::RemoveKeys(const std::vector<std::string>& keys) {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseReadOnly() || d.main.empty())
        return 0;
    d.notify(BeforeDelete);
    const std::string current = currentKey_;
    const std::size_t before = d.main.size();
    // Batches written before an error are gone as well.
    const auto settle = [&] {
        if (d.main.size() == before)
            return;
        modified_ = true;
        // The current item stays current; when it went, the one before its place does.
        if (d.main.empty()) {
            position_ = 0;
            currentKey_.clear();
        } else {
            const auto [pos, found] = d.main.find(current);
            d.setPosition(found || pos == 0 ? std::min(pos, d.main.size() - 1) : pos - 1);
        }
        d.notify(OnDeleted);
        d.updateFlags();
        d.notify(AfterDelete);
    };
    try {
        d.removeKeys(keys);
    } catch (...) {
        settle();
        throw;
    }
    settle();
    return static_cast<int>(before - d.main.size());
}

bool TQDB::LocateKey(std::string_view rawKey) {
    Impl& d = *d_;
    if (!d.assigned || d.main.empty())
        return false;
    std::string_view stored;
    const auto [pos, found] = d.main.find(normalizeKey(rawKey), stored);
    if (!found)
        return false;
    position_ = static_cast<int>(pos);
    currentKey_.assign(stored);
    d.navigated();
    d.notify(OnFound);
    return true;
}

void TQDB::ListKeys(std::vector<std::string>& list) {
    Impl& d = *d_;
    list.clear();
    d.progressStart(static_cast<std::int64_t>(d.main.size()), prKeyList);
    list.reserve(d.main.size());
    std::int64_t i = 0;
    d.main.forEach([&](const IndexEntry& e) {
        list.emplace_back(d.main.keyOf(e));
        d.progress(++i);
    });
    d.progressEnd();
}

void TQDB::MoveFirst() {
    Impl& d = *d_;
    if (d.refuseEmpty())
        return;
    d.setPosition(0);
    d.updateFlags();
    d.navigated();
}

void TQDB::MoveLast() {
    Impl& d = *d_;
    if (d.refuseEmpty())
        return;
    d.setPosition(d.main.size() - 1);
    d.updateFlags();
    d.navigated();
}

void TQDB::MoveNext() {
    Impl& d = *d_;
    if (!d.assigned || d.main.empty()) {
        atStart_ = atEnd_ = false;
        return;
    }
    auto pos = static_cast<std::size_t>(std::max(position_, 0));
    if (pos + 1 < d.main.size())
        ++pos;
    d.setPosition(std::min(pos, d.main.size() - 1));
    d.updateFlags();
    d.navigated();
}

void TQDB::MovePrior() {
    Impl& d = *d_;
    if (!d.assigned || d.main.empty()) {
        atStart_ = atEnd_ = false;
        return;
    }
    auto pos = static_cast<std::size_t>(std::max(position_, 0));
    pos = std::min(pos, d.main.size() - 1);
    if (pos > 0)
        --pos;
    d.setPosition(pos);
    d.updateFlags();
    d.navigated();
}

std::int64_t TQDB::CurrentItemSize() {
    Impl& d = *d_;
    if (d.refuseEmpty() || d.refuseOutOfBounds())
        return 0;
    const auto pos = static_cast<std::size_t>(position_);
    const IndexEntry& e = d.main.at(pos);
    if ((e.flags & kFlagCompressed) == 0)
        return e.size;
    if (const std::string* cached = d.cache.peek(d.main.key(pos)))
        return static_cast<std::int64_t>(cached->size());
    std::string content;
    ReadItem(content);
    return static_cast<std::int64_t>(content.size());
}

void TQDB::FlushIndex() {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (readOnly_ || (!modified_ && !d.uncommitted()))
        return;
    d.progressKind = prSave;
    d.commit();
    modified_ = false;
    d.progressEnd();
}

void TQDB::SyncStore() {
    Impl& d = *d_;
    d.refuseFromReport();
    FlushIndex();
    if (readOnly_)
        return;
    // Records appended to a file that another program removed or replaced would be lost: the
    // store is written whole where the overwrite guard says (flushed like every rebuild).
    if (d.changedBehindUs()) {
        d.saveToOwnFile(prSave);
        d.progressEnd();
        return;
    }
    d.sync();
}

void TQDB::SaveStore() {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (readOnly_)
        return;
    d.commit();
    if (d.tailEnd == d.indexEnd && !d.changedBehindUs()) {
        modified_ = false;
        return;
    }
    // Modified stays on until the store file holds the store, so a failed save can be retried.
    d.saveToOwnFile(prSave);
    modified_ = false;
    d.progressEnd();
}

void TQDB::SaveStoreAs(const std::string& name) {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (d.refuseReadOnly())
        return;
    d.refuseAfterFailedFlush();
    FlushIndex();
    std::string n = expandName(name);
    const auto slash = n.rfind('/');
    const std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
        n += ".QDB";
    if (n == fileName_ && !d.changedBehindUs()) {
        if (d.tailEnd > d.indexEnd) {
            d.progressBegin(prSave);
            d.fold(prSave);
        }
        modified_ = false;
        d.progressEnd();
        return;
    }
    // Before the store takes the new name: a change made from this report goes with it.
    d.progressBegin(prSave);
    d.refuseAfterFailedFlush();
    const std::string oldName = fileName_;
    fileName_ = n;
    try {
        d.rebuildInto(n, false, prSave);
    } catch (...) {
        // The store still belongs to its previous file, unless the new one took its place and
        // only flushing the folder failed.
        if (!d.flushFailed)
            fileName_ = oldName;
        throw;
    }
    modified_ = false;
    d.progressEnd();
}

void TQDB::PackStore() {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (d.refuseReadOnly())
        return;
    const int savedPosition = position_;
    d.refuseAfterFailedFlush();
    // Packing replaces the store file, so it needs the writer's lock like any write.
    d.ensureWritable();
    const bool changed = d.changedBehindUs();
    if (d.packedAlready() && !changed) {
        d.progressStart(static_cast<std::int64_t>(d.main.size()), prPack);
        for (std::size_t i = 1; i <= d.main.size(); ++i)
            d.progress(static_cast<std::int64_t>(i));
    } else {
        d.rebuildElsewhere(changed ? d.overwriteTarget() : fileName_, true, prPack);
        d.droppedKeys.clear();
    }
    modified_ = false;
    if (savedPosition > 0 && static_cast<std::size_t>(savedPosition) < d.main.size())
        d.setPosition(static_cast<std::size_t>(savedPosition));
    d.progressKind = prPack;
    d.progressEnd();
}

void TQDB::CompressAll() {
    Impl& d = *d_;
    d.refuseFromReport();
    d.requireFile();
    if (d.refuseReadOnly())
        return;
    compression_ = true;
    BeginUpdate();
    try {
        d.progressStart(static_cast<std::int64_t>(d.main.size()), prCompress);
        std::string content;
        for (std::size_t i = 0; i < d.main.size(); ++i) {
            d.progress(static_cast<std::int64_t>(i + 1));
            const IndexEntry& e = d.main.at(i);
            if ((e.flags & kFlagCompressed) || std::size_t(e.size) > kMaxContentSize)
                continue;
            d.setPosition(i);
            ReadItem(content);
            ReplaceItem(content);
        }
        d.progressEnd();
        PackStore();
    } catch (...) {
        --d.updateCount;
        throw;
    }
    EndUpdate();
}

void TQDB::BeginUpdate() {
    ++d_->updateCount;
}

void TQDB::EndUpdate() {
    if (d_->updateCount > 0 && --d_->updateCount == 0)
        d_->notify(OnNavigate);
}

int TQDB::CacheSize() const {
    return static_cast<int>(d_->cache.limit);
}
void TQDB::SetCacheSize(int bytes) {
    d_->cache.resetAll(bytes);
}
void TQDB::ResizeCache(int bytes) {
    d_->cache.resize(bytes);
}

int TQDB::CacheFrequency() const {
    const auto& c = d_->cache;
    if (c.requests == 0)
        return 0;
    const std::uint64_t scaled = c.hits * 100;
    std::uint64_t q = scaled / c.requests;
    const std::uint64_t r = scaled % c.requests;
    // Nearest integer, halves to even.
    if (2 * r > c.requests || (2 * r == c.requests && (q & 1) != 0))
        ++q;
    return static_cast<int>(q);
}

void TQDB::SetCacheFrequency(int) {
    auto& c = d_->cache;
    c.hits = c.requests = c.evictions = 0;
}

std::uint64_t TQDB::CacheHits() const {
    return d_->cache.hits;
}
std::uint64_t TQDB::CacheRequests() const {
    return d_->cache.requests;
}
std::uint64_t TQDB::CacheEvictions() const {
    return d_->cache.evictions;
}
std::int64_t TQDB::CacheTotal() const {
    return d_->cache.total;
}
std::size_t TQDB::CacheCount() const {
    return d_->cache.count();
}

// ---------------------------------------------------------------------------------------------
// Introspection

std::vector<std::string> TQDB::HiddenKeys() const {
    std::vector<std::string> keys;
    keys.reserve(d_->hidden.size());
    d_->hidden.forEach([&](const IndexEntry& e) { keys.emplace_back(d_->hidden.keyOf(e)); });
    return keys;
}

int TQDB::HiddenCount() const {
    return static_cast<int>(d_->hidden.size());
}

std::int64_t TQDB::DataLength() const {
    return d_->dataLength();
}

std::int64_t TQDB::JournalLength() const {
    return d_->tailEnd - d_->indexEnd;
}

std::int64_t TQDB::TornLength() const {
    return d_->tornBytes;
}

std::int64_t TQDB::GapBytes() const {
    Coverage covered;
    const auto add = [&](const IndexEntry& e) { covered.add(e.offset, e.size); };
    d_->main.forEach(add);
    d_->hidden.forEach(add);
    return covered.uncovered(d_->dataLength());
}

int TQDB::CompressedCount() const {
    int n = 0;
    const auto count = [&](const IndexEntry& e) { n += (e.flags & kFlagCompressed) ? 1 : 0; };
    d_->main.forEach(count);
    d_->hidden.forEach(count);
    return n;
}

bool TQDB::CaseSensitive() const {
    return d_->main.caseSensitive();
}

TQDBEntry TQDB::MainEntry(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= d_->main.size())
        throw EQDBOutOfBounds(kMsgOutOfBounds);
    const IndexEntry& e = d_->main.at(static_cast<std::size_t>(position));
    return {std::string(d_->main.keyOf(e)), e.offset, e.size, e.flags};
}

TQDBEntry TQDB::CurrentEntry() const {
    if (!d_->assigned || position_ < 0 || static_cast<std::size_t>(position_) >= d_->main.size())
        throw EQDBOutOfBounds(kMsgOutOfBounds);
    const IndexEntry& e = d_->main.at(static_cast<std::size_t>(position_));
    return {{}, e.offset, e.size, e.flags};
}

TQDBEntry TQDB::HiddenEntry(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= d_->hidden.size())
        throw EQDBOutOfBounds(kMsgOutOfBounds);
    const IndexEntry& e = d_->hidden.at(static_cast<std::size_t>(position));
    return {std::string(d_->hidden.keyOf(e)), e.offset, e.size, e.flags};
}

void TQDB::ReadStored(const TQDBEntry& entry, std::string& out) const {
    d_->requireFile();
    if (entry.Offset < 0 || entry.Size < 0 ||
        std::int64_t(entry.Offset) + entry.Size > d_->dataLength())
        throw EQDBIndexError(d_->corruptMsg());
    IndexEntry e;
    e.offset = entry.Offset;
    e.size = entry.Size;
    d_->readStored(e, out);
}

std::int64_t TQDB::UnaccountedBytes() const {
    return d_->assigned ? d_->unaccountedBytes() : 0;
}

const std::vector<std::string>& TQDB::DroppedDuplicateKeys() const {
    return d_->droppedKeys;
}

bool TQDB::DecodeStored(std::string_view stored, std::int32_t flags, std::string& out) {
    if ((flags & kFlagCompressed) == 0) {
        out.assign(stored);
        return true;
    }
    try {
        return decompressContent(stored, out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace qdb
