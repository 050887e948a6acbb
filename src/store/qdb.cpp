#include "store/qdb.h"

#include "store/codec.h"
#include "store/indexlist.h"
#include "store/storeio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <list>
#include <map>
#include <new>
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

// The open/create failure kinds of the platform, by errno.
[[noreturn]] void throwFileError(int err, const std::string& name) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        throw EQDBFileError(fmt("Could not find the file %s", name));
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EIO:
        throw EQDBFileError("The drive you are trying to access is not ready");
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
        throw EQDBFileError("The drive is full");
    default:
        throw EQDBFileError(fmt("Unidentified problem -  %s", std::to_string(err)));
    }
}

struct FileStamp {
    bool known = false;
    std::int64_t sec = 0, nsec = 0;
    dev_t dev = 0;
    ino_t ino = 0;

    static FileStamp of(const struct stat& st) {
        FileStamp s;
        s.known = true;
        s.sec = st.st_mtim.tv_sec;
        s.nsec = st.st_mtim.tv_nsec;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        return s;
    }
    bool same(const FileStamp& o) const {
        return known == o.known && sec == o.sec && nsec == o.nsec && dev == o.dev && ino == o.ino;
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

} // namespace

struct TQDB::Impl {
    TQDB& q;
    IndexList main{false};
    IndexList hidden{false};
    bool assigned = false;
    Fd data;
    std::int64_t dataLen = 0;
    FileStamp stamp;
    ContentCache cache;
    bool sharedRanges = false; // some entries share data bytes: never overwrite in place
    // Data length when the index work file was last written: bytes below it may be referenced
    // by that index. With SaveOnClose off closing rebuilds from that index, so those bytes must
    // still hold what it describes; indexStale says they do not.
    std::int64_t flushedLen = 0;
    bool indexStale = false;
    int updateCount = 0;
    std::int64_t progressStep = 1;
    TProgressOrigin progressKind = prStart;

    explicit Impl(TQDB& owner) : q(owner) {}

    // ---- errors and notifications ----
    std::string corruptMsg() const { return fmt(kMsgCorrupt, q.fileName_); }
    void notify(const TNotifyEvent& f) {
        if (f)
            f(q);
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
    void progressStart(std::int64_t count, TProgressOrigin kind) {
        progressStep = count / 10 + 1;
        progressKind = kind;
    }
    void progress(std::int64_t i) {
        if (i % progressStep == 0 && q.ProgressUpdate)
            q.ProgressUpdate(q, static_cast<int>(i * 10 / progressStep), progressKind);
    }
    void progressEnd() {
        if (q.ProgressUpdate)
            q.ProgressUpdate(q, 0, progressKind);
    }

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
    void resetState() {
        main.clear();
        hidden.clear();
        cache.clear();
        forgetScan();
        q.position_ = 0;
        q.currentKey_.clear();
        q.atStart_ = q.atEnd_ = false;
        q.modified_ = false;
        q.loadedOutOfOrder_ = false;
        sharedRanges = false;
        dataLen = 0;
        assigned = false;
    }

    // ---- stored contents ----
    void readStored(const IndexEntry& e, std::string& out) const {
        out.resize(static_cast<std::size_t>(e.size));
        if (e.size > 0 && !io::preadAll(data.get(), out.data(), out.size(), e.offset))
            throw EQDBIndexError(corruptMsg());
    }
    // ScanItem's read-ahead: a pass over entries stored next to each other (the usual order
    // of a store written clip by clip) reads them a block at a time. Every write forgets it.
    static constexpr std::int64_t kScanBlock = 65536;
    std::string scanBlock;
    std::int64_t scanBlockAt = 0;
    std::int64_t scanLastOffset = -1, scanLastEnd = -1;
    void forgetScan() {
        scanBlock.clear();
        scanLastOffset = scanLastEnd = -1;
    }
    void scanStored(const IndexEntry& e, std::string& out) {
        const std::int64_t offset = e.offset, end = std::int64_t(e.offset) + e.size;
        const bool backward = end == scanLastOffset, forward = offset == scanLastEnd;
        scanLastOffset = offset;
        scanLastEnd = end;
        if (offset >= scanBlockAt && end <= scanBlockAt + std::int64_t(scanBlock.size())) {
            out.assign(scanBlock, std::size_t(offset - scanBlockAt), std::size_t(e.size));
            return;
        }
        if ((backward || forward) && e.size > 0 && e.size < kScanBlock && end <= dataLen) {
            const std::int64_t from =
                backward ? std::max<std::int64_t>(0, end - kScanBlock) : offset;
            const std::int64_t to = backward ? end : std::min(dataLen, offset + kScanBlock);
            scanBlock.resize(std::size_t(to - from));
            if (io::preadAll(data.get(), scanBlock.data(), scanBlock.size(), from)) {
                scanBlockAt = from;
                out.assign(scanBlock, std::size_t(offset - from), std::size_t(e.size));
                return;
            }
            scanBlock.clear();
        }
        readStored(e, out);
    }
    void scanContent(const IndexEntry& e, std::string& out) {
        if ((e.flags & kFlagCompressed) == 0) {
            scanStored(e, out);
            return;
        }
        std::string stored;
        scanStored(e, stored);
        if (!DecodeStored(stored, e.flags, out))
            throw EQDBIndexError(corruptMsg());
    }
    void readContent(const IndexEntry& e, std::string& out) const {
        if ((e.flags & kFlagCompressed) == 0) {
            readStored(e, out);
            return;
        }
        std::string stored;
        readStored(e, stored);
        if (!DecodeStored(stored, e.flags, out))
            throw EQDBIndexError(corruptMsg());
    }
    std::string encode(std::string_view content) const {
        try {
            return compressContent(content);
        } catch (const std::bad_alloc&) {
            throw EQDBNoCompress("Insufficient memory to compress or expand");
        }
    }

    // ---- open ----
    void open();
    void loadIndex(const std::string& buf, std::int64_t dataSize);
    void detectSharedRanges();
    void createWorkFiles();

    // ---- writing ----
    void writeIndexWorkFile(TProgressOrigin kind);
    void rebuild();
    void close();
    void lockData(int fd) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throwFileError(errno, q.fileName_);
    }
};

// ---------------------------------------------------------------------------------------------
// Open

void TQDB::Impl::createWorkFiles() {
    const std::string dir = io::tempDir();
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string dataPath;
        Fd fd(io::createUnique(dir, "QDB", dataPath));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                throw EQDBIndexError(kMsgNoTemp);
            throwFileError(errno, q.fileName_);
        }
        const auto slash = dataPath.rfind('/');
        std::string indexPath = dataPath.substr(0, slash + 1) + "QIX" + dataPath.substr(slash + 4);
        Fd ix(::open(indexPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (ix.get() < 0) {
            const int err = errno;
            ::unlink(dataPath.c_str());
            if (err == EEXIST)
                continue; // a leftover index work file of an earlier run
            throwFileError(err, q.fileName_);
        }
        ::fchmod(ix.get(), 0600);
        q.dataWorkFile_ = dataPath;
        q.indexWorkFile_ = indexPath;
        lockData(fd.get());
        forgetScan();
        data.reset(fd.release());
        return;
    }
    throw EQDBIndexError(kMsgNoTemp);
}

void TQDB::Impl::open() {
    const std::string& name = q.fileName_;
    // Not blocking: a FIFO or device in the store's place must fail, not hang.
    Fd file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0 && errno == ENOENT) {
        // A new store: the 21-byte empty file.
        Fd created(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (created.get() < 0 && errno != EEXIST)
            throwFileError(errno, name);
        if (created.get() >= 0) {
            char empty[21] = {'Q', 'D', 'B', 0, 0, 0, 0, 0, 'Q', 'I', 'X', 0, 5, 0, 0, 0};
            if (!io::pwriteAll(created.get(), empty, sizeof empty, 0)) {
                const int err = errno;
                ::unlink(name.c_str());
                throwFileError(err, name);
            }
        }
        file.reset(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    }
    if (file.get() < 0)
        throwFileError(errno, name);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throwFileError(errno, name);
    if (!S_ISREG(st.st_mode))
        throwFileError(EISDIR, name);
    stamp = FileStamp::of(st);
    if ((st.st_mode & S_IWUSR) == 0)
        q.readOnly_ = true;
    const std::int64_t fileSize = st.st_size;

    char word[4];
    std::int64_t pos = 0;
    if (fileSize < 4 || !io::preadAll(file.get(), word, 4, 0) ||
        std::memcmp(word, kSignature, 4) != 0)
        throw EQDBFileError(corruptMsg());
    pos = 4;
    if (fileSize >= 8 && io::preadAll(file.get(), word, 4, pos) &&
        std::memcmp(word, kPassword, 4) == 0) {
        if (fileSize < pos + 24)
            throw EQDBFileError(corruptMsg());
        throw EQDBInvalidPW(kMsgPassword);
    }
    if (fileSize < pos + 4 || !io::preadAll(file.get(), word, 4, pos))
        throw EQDBFileError(corruptMsg());
    const std::int64_t dataSize = io::getLE32(word);
    pos += 4;
    // The data section and the index header must be in the file before anything is copied.
    if (dataSize < 0 || dataSize > fileSize - pos - 8)
        throw EQDBFileError(corruptMsg());

    createWorkFiles();
    if (!io::copyRange(file.get(), pos, data.get(), 0, dataSize)) {
        if (errno == 0)
            throw EQDBFileError(corruptMsg());
        throwFileError(errno, q.dataWorkFile_);
    }
    dataLen = dataSize;
    flushedLen = dataSize;
    indexStale = false;
    pos += dataSize;
    if (!io::preadAll(file.get(), word, 4, pos) || std::memcmp(word, kIndexMarker, 4) != 0)
        throw EQDBFileError(corruptMsg());
    pos += 4;
    if (!io::preadAll(file.get(), word, 4, pos))
        throw EQDBFileError(corruptMsg());
    const std::int64_t indexSize = io::getLE32(word);
    pos += 4;
    if (indexSize < 0 || indexSize > fileSize - pos)
        throw EQDBIndexError(corruptMsg());
    std::string buf;
    buf.resize(static_cast<std::size_t>(indexSize));
    if (indexSize > 0 && !io::preadAll(file.get(), buf.data(), buf.size(), pos))
        throw EQDBIndexError(corruptMsg());
    file.reset();
    {
        Fd ix(::open(q.indexWorkFile_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (ix.get() < 0 || !io::pwriteAll(ix.get(), buf.data(), buf.size(), 0))
            throwFileError(errno, q.fileName_);
    }
    loadIndex(buf, dataSize);
    assigned = true;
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
    } catch (const std::bad_alloc&) {
        main.clear();
        hidden.clear();
        throw EQDBIndexError(fmt(kMsgNoMemory, q.fileName_));
    }
    detectSharedRanges();
    q.position_ = 0;
    q.modified_ = false;
    if (main.empty())
        q.currentKey_.clear();
    else
        q.currentKey_.assign(main.key(0));
    progressEnd();
}

void TQDB::Impl::detectSharedRanges() {
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    ranges.reserve(main.size() + hidden.size());
    const auto add = [&](const IndexEntry& e) {
        if (e.size > 0)
            ranges.emplace_back(e.offset, e.size);
    };
    main.forEach(add);
    hidden.forEach(add);
    std::sort(ranges.begin(), ranges.end());
    sharedRanges = false;
    for (std::size_t k = 1; k < ranges.size() && !sharedRanges; ++k)
        sharedRanges = std::int64_t(ranges[k - 1].first) + ranges[k - 1].second > ranges[k].first;
}

// ---------------------------------------------------------------------------------------------
// Writing

void TQDB::Impl::writeIndexWorkFile(TProgressOrigin kind) {
    progressStart(static_cast<std::int64_t>(main.size()), kind);
    const std::string dir = io::dirOf(q.indexWorkFile_);
    std::string outPath;
    Fd out(io::createUnique(dir, "QDT", outPath));
    if (out.get() < 0) {
        if (errno == EEXIST)
            throw EQDBIndexError(kMsgNoTemp);
        throwFileError(errno, q.fileName_);
    }
    bool ok = true;
    int err = 0;
    std::int64_t written = 0;
    std::string buf;
    buf.reserve(kIndexBuffer + 512);
    const auto flush = [&] {
        if (ok && !io::pwriteAll(out.get(), buf.data(), buf.size(), written)) {
            ok = false;
            err = errno;
        }
        written += static_cast<std::int64_t>(buf.size());
        buf.clear();
    };
    const auto put = [&](const IndexList& list, const IndexEntry& e) {
        char fixed[1 + kEntryFixed];
        fixed[0] = 0;
        io::putLE32(fixed + 1, e.offset);
        io::putLE32(fixed + 5, e.size);
        io::putLE32(fixed + 9, e.flags);
        buf.append(list.keyOf(e));
        buf.append(fixed, sizeof fixed);
        if (buf.size() >= kIndexBuffer)
            flush();
    };
    char head[4];
    io::putLE32(head, static_cast<std::int32_t>(main.size() + hidden.size()));
    buf.append(head, 4);
    hidden.forEachReverse([&](const IndexEntry& e) { put(hidden, e); });
    std::int64_t i = 0;
    main.forEachReverse([&](const IndexEntry& e) {
        progress(i++);
        put(main, e);
    });
    flush();
    if (!ok) {
        ::unlink(outPath.c_str());
        throwFileError(err, q.fileName_);
    }
    out.reset();
    if (::rename(outPath.c_str(), q.indexWorkFile_.c_str()) != 0) {
        const int e = errno;
        ::unlink(outPath.c_str());
        throwFileError(e, q.fileName_);
    }
    flushedLen = dataLen;
    indexStale = false;
}

void TQDB::Impl::rebuild() {
    if (q.readOnly_)
        return;
    if (stamp.known) {
        struct stat st {};
        const bool exists = ::stat(q.fileName_.c_str(), &st) == 0;
        if (!exists || !stamp.same(FileStamp::of(st))) {
            // Another program changed or removed the file since we last read or wrote it.
            bool ok = false;
            if (q.BeforeOverWrite)
                q.BeforeOverWrite(q, ok);
            if (!ok) {
                const std::string dir = io::dirOf(q.fileName_);
                const auto slash = q.fileName_.rfind('/');
                std::string folder =
                    slash == std::string::npos ? std::string() : q.fileName_.substr(0, slash + 1);
                std::string base =
                    slash == std::string::npos ? q.fileName_ : q.fileName_.substr(slash + 1);
                struct stat probe {};
                do {
                    base = "1." + base;
                } while (::lstat((folder + base).c_str(), &probe) == 0);
                q.fileName_ = folder + base;
            }
        }
    }
    const std::string dir = io::dirOf(q.fileName_);
    std::string outPath;
    Fd out(io::createUnique(dir, "QDD", outPath));
    if (out.get() < 0)
        throwFileError(errno, q.fileName_);
    const auto fail = [&](int err) {
        out.reset();
        ::unlink(outPath.c_str());
        if (err == 0)
            throw EQDBFileError(corruptMsg());
        throwFileError(err, q.fileName_);
    };
    Fd index(::open(q.indexWorkFile_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat ist {};
    if (index.get() < 0 || ::fstat(index.get(), &ist) != 0)
        fail(errno);
    const std::int64_t indexSize = ist.st_size;
    if (indexSize > INT32_MAX)
        fail(EFBIG);
    char head[8];
    std::memcpy(head, kSignature, 4);
    io::putLE32(head + 4, static_cast<std::int32_t>(dataLen));
    std::int64_t pos = 0;
    if (!io::pwriteAll(out.get(), head, 8, pos))
        fail(errno);
    pos += 8;
    if (!io::copyRange(data.get(), 0, out.get(), pos, dataLen))
        fail(errno);
    pos += dataLen;
    std::memcpy(head, kIndexMarker, 4);
    io::putLE32(head + 4, static_cast<std::int32_t>(indexSize));
    if (!io::pwriteAll(out.get(), head, 8, pos))
        fail(errno);
    pos += 8;
    if (!io::copyRange(index.get(), 0, out.get(), pos, indexSize))
        fail(errno);
    index.reset();
    // The store file is always either the old or the new complete file.
    if (::fsync(out.get()) != 0)
        fail(errno);
    out.reset();
    if (::rename(outPath.c_str(), q.fileName_.c_str()) != 0) {
        const int err = errno;
        ::unlink(outPath.c_str());
        throwFileError(err, q.fileName_);
    }
    io::syncDir(dir);
    struct stat st {};
    if (::stat(q.fileName_.c_str(), &st) == 0)
        stamp = FileStamp::of(st);
    else
        stamp = FileStamp{};
}

void TQDB::Impl::close() {
    if (!assigned)
        return;
    progressStart(static_cast<std::int64_t>(main.size()), prFinish);
    try {
        if (q.readOnly_ || !q.saveOnClose_) {
            for (std::size_t i = 0; i < main.size(); ++i)
                progress(static_cast<std::int64_t>(i));
        } else {
            writeIndexWorkFile(prFinish);
        }
        cache.clear();
        q.modified_ = false;
        // An index that no longer matches the data would make a corrupt store file: keep
        // the last complete one instead.
        if (q.saveOnClose_ || !indexStale)
            rebuild();
    } catch (...) {
        // The work files stay behind; nothing uses them again.
        data.reset();
        resetState();
        stamp = FileStamp{};
        throw;
    }
    data.reset();
    ::unlink(q.dataWorkFile_.c_str());
    ::unlink(q.indexWorkFile_.c_str());
    q.dataWorkFile_.clear();
    q.indexWorkFile_.clear();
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
        // A destructor cannot report; the work files are left for recovery by hand.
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
            d_->data.reset();
            if (!dataWorkFile_.empty())
                ::unlink(dataWorkFile_.c_str());
            if (!indexWorkFile_.empty())
                ::unlink(indexWorkFile_.c_str());
            dataWorkFile_.clear();
            indexWorkFile_.clear();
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
    if (compression_) {
        compressed = d.encode(content);
        stored = compressed;
    }
    if (d.dataLen + static_cast<std::int64_t>(stored.size()) > INT32_MAX)
        throw EQDBFileError(fmt(kMsgExtend, fileName_));
    d.forgetScan();
    if (!io::pwriteAll(d.data.get(), stored.data(), stored.size(), d.dataLen)) {
        const int err = errno;
        (void)::ftruncate(d.data.get(), d.dataLen);
        throwFileError(err, fileName_);
    }
    try {
        d.main.insertAt(pos, key, static_cast<std::int32_t>(d.dataLen),
                        static_cast<std::int32_t>(stored.size()),
                        compression_ ? kFlagCompressed : 0);
    } catch (const std::bad_alloc&) {
        (void)::ftruncate(d.data.get(), d.dataLen);
        throw EQDBIndexError(fmt(kMsgNoMemory, fileName_));
    }
    d.dataLen += static_cast<std::int64_t>(stored.size());
    position_ = static_cast<int>(pos);
    currentKey_.assign(key);
    d.cache.offer(key, content);
    modified_ = true;
    d.notify(OnAdded);
    d.navigated();
}

void TQDB::ReplaceItem(std::string_view content) {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseEmpty() || d.refuseReadOnly() || d.refuseOutOfBounds())
        return;
    const auto pos = static_cast<std::size_t>(position_);
    const std::string key(d.main.key(pos));
    d.cache.drop(key);
    std::string compressed;
    std::string_view stored = content;
    if (compression_) {
        compressed = d.encode(content);
        stored = compressed;
    }
    IndexEntry& e = d.main.at(pos);
    std::int64_t offset = e.offset;
    // Bytes shared with another entry are never overwritten.
    // With SaveOnClose off, bytes the written index refers to stay as they are.
    const bool referenced = e.offset < d.flushedLen;
    const bool append = static_cast<std::int64_t>(stored.size()) > e.size || d.sharedRanges ||
                        (!saveOnClose_ && referenced);
    if (append) {
        offset = d.dataLen;
        if (offset + static_cast<std::int64_t>(stored.size()) > INT32_MAX)
            throw EQDBFileError(fmt(kMsgExtend, fileName_));
    }
    d.forgetScan();
    if (!io::pwriteAll(d.data.get(), stored.data(), stored.size(), offset)) {
        const int err = errno;
        if (append)
            (void)::ftruncate(d.data.get(), d.dataLen);
        throwFileError(err, fileName_);
    }
    if (append)
        d.dataLen += static_cast<std::int64_t>(stored.size());
    else if (referenced)
        d.indexStale = true;
    e.offset = static_cast<std::int32_t>(offset);
    e.size = static_cast<std::int32_t>(stored.size());
    e.flags = compression_ ? (e.flags | kFlagCompressed) : (e.flags & ~kFlagCompressed);
    d.cache.offer(key, content);
    modified_ = true;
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
    d.requireFile();
    d.notify(BeforeDelete);
    if (d.refuseReadOnly() || d.refuseEmpty() || d.refuseOutOfBounds())
        return;
    const auto pos = static_cast<std::size_t>(position_);
    d.cache.drop(d.main.key(pos));
    d.main.erase(pos);
    if (pos > 0) {
        d.setPosition(pos - 1);
    } else {
        position_ = 0;
        currentKey_.clear();
    }
    modified_ = true;
    d.notify(OnDeleted);
    d.updateFlags();
    d.notify(AfterDelete);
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
    d.requireFile();
    if (readOnly_ || !modified_)
        return;
    d.writeIndexWorkFile(prSave);
    modified_ = false;
    d.progressEnd();
}

void TQDB::SaveStore() {
    Impl& d = *d_;
    d.requireFile();
    if (readOnly_ || !modified_)
        return;
    d.writeIndexWorkFile(prSave);
    // Modified stays on until the store file is rebuilt, so a failed save can be retried.
    d.rebuild();
    modified_ = false;
    d.progressEnd();
}

void TQDB::SaveStoreAs(const std::string& name) {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseReadOnly())
        return;
    FlushIndex();
    std::string n = expandName(name);
    const auto slash = n.rfind('/');
    const std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size())
        n += ".QDB";
    const std::string oldName = fileName_;
    const FileStamp oldStamp = d.stamp;
    fileName_ = n;
    d.stamp = FileStamp{};
    try {
        d.rebuild();
    } catch (...) {
        // The store still belongs to its previous file.
        fileName_ = oldName;
        d.stamp = oldStamp;
        throw;
    }
    modified_ = false;
}

void TQDB::PackStore() {
    Impl& d = *d_;
    d.requireFile();
    if (d.refuseReadOnly())
        return;
    const int savedPosition = position_;
    std::string outPath;
    // Beside the data work file, so the rename stays within one folder.
    Fd out(io::createUnique(io::dirOf(dataWorkFile_), "QDB", outPath));
    if (out.get() < 0) {
        if (errno == EEXIST)
            throw EQDBIndexError(kMsgNoTemp);
        throwFileError(errno, fileName_);
    }
    const auto fail = [&](int err) {
        out.reset();
        ::unlink(outPath.c_str());
        if (err == 0)
            throw EQDBIndexError(d.corruptMsg());
        throwFileError(err, fileName_);
    };
    if (::flock(out.get(), LOCK_EX | LOCK_NB) != 0)
        fail(errno);
    d.progressStart(static_cast<std::int64_t>(d.main.size()), prPack);
    std::vector<std::int32_t> hiddenOffsets, mainOffsets;
    std::int64_t length = 0;
    const auto copy = [&](const IndexEntry& e, std::vector<std::int32_t>& offsets) {
        offsets.push_back(static_cast<std::int32_t>(length));
        if (e.size > 0 && !io::copyRange(d.data.get(), e.offset, out.get(), length, e.size))
            fail(errno);
        length += e.size;
        if (length > INT32_MAX)
            fail(EFBIG);
    };
    try {
        hiddenOffsets.reserve(d.hidden.size());
        mainOffsets.reserve(d.main.size());
    } catch (const std::bad_alloc&) {
        fail(ENOMEM);
    }
    d.hidden.forEach([&](const IndexEntry& e) { copy(e, hiddenOffsets); });
    std::int64_t i = 0;
    d.main.forEach([&](const IndexEntry& e) {
        d.progress(++i);
        copy(e, mainOffsets);
    });
    if (::rename(outPath.c_str(), dataWorkFile_.c_str()) != 0)
        fail(errno);
    d.forgetScan();
    d.data.reset(out.release());
    d.dataLen = length;
    std::size_t k = 0;
    d.hidden.forEachMutable([&](IndexEntry& e) { e.offset = hiddenOffsets[k++]; });
    k = 0;
    d.main.forEachMutable([&](IndexEntry& e) { e.offset = mainOffsets[k++]; });
    d.sharedRanges = false;
    d.indexStale = true;
    modified_ = true;
    if (savedPosition > 0 && static_cast<std::size_t>(savedPosition) < d.main.size())
        d.setPosition(static_cast<std::size_t>(savedPosition));
    d.progressEnd();
}

void TQDB::CompressAll() {
    Impl& d = *d_;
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
            if (d.main.at(i).flags & kFlagCompressed)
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
    return d_->dataLen;
}

std::int64_t TQDB::GapBytes() const {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    ranges.reserve(d_->main.size() + d_->hidden.size());
    const auto add = [&](const IndexEntry& e) {
        if (e.size > 0)
            ranges.emplace_back(e.offset, std::int64_t(e.offset) + e.size);
    };
    d_->main.forEach(add);
    d_->hidden.forEach(add);
    std::sort(ranges.begin(), ranges.end());
    std::int64_t covered = 0, reach = 0;
    for (const auto& [from, to] : ranges) {
        const std::int64_t start = std::max(from, reach);
        if (to > start)
            covered += to - start;
        reach = std::max(reach, to);
    }
    return d_->dataLen - covered;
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

TQDBEntry TQDB::HiddenEntry(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= d_->hidden.size())
        throw EQDBOutOfBounds(kMsgOutOfBounds);
    const IndexEntry& e = d_->hidden.at(static_cast<std::size_t>(position));
    return {std::string(d_->hidden.keyOf(e)), e.offset, e.size, e.flags};
}

void TQDB::ReadStored(const TQDBEntry& entry, std::string& out) const {
    d_->requireFile();
    if (entry.Offset < 0 || entry.Size < 0 || std::int64_t(entry.Offset) + entry.Size > d_->dataLen)
        throw EQDBIndexError(d_->corruptMsg());
    IndexEntry e;
    e.offset = entry.Offset;
    e.size = entry.Size;
    d_->readStored(e, out);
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
