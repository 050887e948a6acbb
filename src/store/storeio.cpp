/*
 * Low-level POSIX file work for the store: uniquely named private work files and the locks that
 * mark them as in use, full-length positional reads and writes, copies of file sections, read-only
 * mappings, directory flushes and little-endian integer coding. Each helper reports failure as
 * false or -1 with errno set, with errno 0 kept for a file that ended before the requested length,
 * so callers can tell a short file from an I/O error. copyRange tries copy_file_range, then
 * sendfile, then a plain read-write loop, stepping down only on errors that mean the faster way is
 * not available for these files.
 */
#include "store/storeio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qdb::io {

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t ? std::string(t) : std::string("/tmp");
    // Work files are found again by name at closing, whatever the current folder is then.
    if (dir[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            dir = std::string(cwd) + "/" + dir;
    }
    return dir;
}

int createUnique(const std::string& dir, const char* prefix, std::string& path) {
    static std::mt19937 rng{std::random_device{}()};
    const unsigned start = rng() & 0xFFFF;
    std::string base = dir.empty() ? std::string(".") : dir;
    if (base.back() != '/')
        base += '/';
    // The start is random per call, so concurrent runs try different names first, and all 65536
    // suffixes are tried at most, wrapping at 0xFFFF: with start 0xFFFE the third try is suffix 0.
    // O_EXCL makes the create fail when the name exists, so two runs never get the same file.
    for (unsigned n = 0; n < 0x10000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%X.tmp", prefix, (start + n) & 0xFFFF);
        std::string candidate = base + name;
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Mode bits do not depend on the umask being strict.
            ::fchmod(fd, 0600);
            path = std::move(candidate);
            return fd;
        }
        // Only a taken name moves on to the next suffix; any other error, such as a missing folder
        // or no permission, would repeat for every name.
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int createLockedOutput(const std::string& dir, const char* prefix, std::string& path) {
    const int fd = createUnique(dir, prefix, path);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

bool removeIfUnlocked(const std::string& path) {
    // O_NOFOLLOW makes a symbolic link at path fail to open, so it is never followed to another
    // file; O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a regular file of the effective user whose exclusive lock this descriptor can take,
    // meaning no other open holds one, counts as a leftover; the lock taken here ends with the
    // close below.
    const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = leftover && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool preadAll(int fd, void* buf, std::size_t len, std::int64_t off) {
    auto* p = static_cast<char*>(buf);
    while (len > 0) {
        const ssize_t n = ::pread(fd, p, len, off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero bytes read means the file ended before len bytes; errno 0 tells this apart from a
        // failed read.
        if (n == 0) {
            errno = 0;
            return false;
        }
        p += n;
        len -= static_cast<std::size_t>(n);
        off += n;
    }
    return true;
}

bool pwriteAll(int fd, const void* buf, std::size_t len, std::int64_t off) {
    const auto* p = static_cast<const char*>(buf);
    while (len > 0) {
        const ssize_t n = ::pwrite(fd, p, len, off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that makes no progress is reported as a full disk, so errno never holds a stale
        // value.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        len -= static_cast<std::size_t>(n);
        off += n;
    }
    return true;
}

namespace {

bool bufferedCopy(int in, std::int64_t inOff, int out, std::int64_t outOff, std::int64_t len) {
    // The buffer is len bytes but kept between 1 KiB and 512 KiB: a 100-byte copy uses a 1024-byte
    // buffer read once, a 2 MiB copy a 512 KiB buffer filled four times.
    const std::size_t chunk = static_cast<std::size_t>(std::clamp<std::int64_t>(len, 1024, 524288));
    std::vector<char> buf(chunk);
    while (len > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(len, chunk));
        if (!preadAll(in, buf.data(), n, inOff) || !pwriteAll(out, buf.data(), n, outOff))
            return false;
        inOff += n;
        outOff += n;
        len -= n;
    }
    return true;
}

// Errors meaning the kernel copy is not offered for this pair of files, such as another file
// system or an unsupported file type or call, after which a slower method may still succeed.
bool fallbackErrno(int e) {
    return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EPERM ||
           e == ETXTBSY;
}

} // namespace

bool copyRange(int in, std::int64_t inOff, int out, std::int64_t outOff, std::int64_t len) {
    constexpr std::int64_t kMaxStep = 1 << 30;
    while (len > 0) {
        // Copies of the offsets are passed, so the running offsets advance only by the count the
        // call returns.
        loff_t io = inOff, oo = outOff;
        const ssize_t n = ::copy_file_range(in, &io, out, &oo,
                                            static_cast<std::size_t>(std::min(len, kMaxStep)), 0);
        if (n > 0) {
            inOff += n;
            outOff += n;
            len -= n;
            continue;
        }
        if (n == 0) {
            errno = 0;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (!fallbackErrno(errno))
            return false;
        // Across file systems: sendfile moves the bytes inside the kernel as well.
        if (::lseek(out, outOff, SEEK_SET) < 0)
            return bufferedCopy(in, inOff, out, outOff, len);
        // sendfile writes at out's file position, which the lseek above set to outOff and each
        // call advances; only in's offset is passed, through so. When that position cannot be set,
        // the buffered copy takes over, as it writes at explicit offsets.
        while (len > 0) {
            off_t so = inOff;
            const ssize_t s =
                ::sendfile(out, in, &so, static_cast<std::size_t>(std::min(len, kMaxStep)));
            if (s > 0) {
                inOff += s;
                outOff += s;
                len -= s;
                continue;
            }
            if (s == 0) {
                errno = 0;
                return false;
            }
            if (errno == EINTR)
                continue;
            if (fallbackErrno(errno))
                return bufferedCopy(in, inOff, out, outOff, len);
            return false;
        }
        return true;
    }
    return true;
}

bool MappedRange::map(int fd, std::int64_t off, std::size_t len) {
    reset();
    struct stat st {};
    if (off < 0 || len == 0 || ::fstat(fd, &st) != 0)
        return false;
    if (st.st_size < off || std::uint64_t(st.st_size - off) < len) {
        errno = 0;
        return false;
    }
    static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    // mmap needs a page-aligned file offset, so the mapping starts at the page holding off and at_
    // skips the difference: with 4096-byte pages and off 10000, start is 8192, mapLen is len +
    // 1808 and at_ is base + 1808.
    const std::int64_t start = off - off % page;
    const std::size_t mapLen = len + std::size_t(off - start);
    void* const base = ::mmap(nullptr, mapLen, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, start);
    if (base == MAP_FAILED)
        return false;
    base_ = base;
    baseLen_ = mapLen;
    at_ = static_cast<const char*>(base) + (off - start);
    len_ = len;
    return true;
}

void MappedRange::reset() {
    if (base_ != nullptr)
        ::munmap(base_, baseLen_);
    base_ = nullptr;
    at_ = nullptr;
    baseLen_ = len_ = 0;
}

bool syncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL: a file system that does not flush folders (it keeps no such state to lose).
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    // errno is saved because close may change it, and callers read errno after a false return.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

std::string dirOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void putLE32(char* p, std::int32_t v) {
    // The value goes through unsigned so the shifts are defined for negatives: -2 is stored as the
    // bytes FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>((u >> 8) & 0xFF);
    p[2] = static_cast<char>((u >> 16) & 0xFF);
    p[3] = static_cast<char>((u >> 24) & 0xFF);
}

std::int32_t getLE32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>(std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) |
                                     (std::uint32_t(u[2]) << 16) | (std::uint32_t(u[3]) << 24));
}

} // namespace qdb::io
