// A preloaded library that makes one chosen file system call of a child process fail or die, the
// way a disk, a full file system or a crash does. Set by the environment:
//   SCRAPWELL_FAULT_CALL   the kind counted: write, pwrite, fdatasync, fsync, ftruncate, rename,
//                          copy_file_range, sendfile, link
//   SCRAPWELL_FAULT_AT     which call of that kind (1 = the first)
//   SCRAPWELL_FAULT_MODE   eio, enospc: that call fails;
//                          full: that call and every later write or flush fail with ENOSPC
//                          (truncates, renames and links still work, as on a full file system);
//                          kill: the process dies before the call, killafter: after it,
//                          killmid: after writing the whole sectors of half its bytes;
//                          powerloss: the power fails before the call (below)
//   SCRAPWELL_FAULT_POWERLOSS_AT_EXIT=1  the power fails as the process ends
//   SCRAPWELL_FAULT_REPORT a file that receives "kind count" lines at exit (calls seen)
// Writes to standard input, output and error are neither counted nor failed.
//
// Power loss: every regular file the process wrote goes back to what its successful flushes made
// durable, and the process dies. A failed flush loses the bytes written since the last good one
// for good: the kernel marks their pages clean, so a later successful flush does not write them
// and the disk keeps zeros there. Renames and new files are not modelled: use it on changes
// made in place. Flushes are the model's own and never reach the drive.
// Without SCRAPWELL_FAULT_CALL the library only counts.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

enum Kind {
    Write,
    Pwrite,
    Fdatasync,
    Fsync,
    Ftruncate,
    Rename,
    CopyFileRange,
    Sendfile,
    Link,
    Kinds
};
const char* const kNames[Kinds] = {"write",  "pwrite",          "fdatasync", "fsync", "ftruncate",
                                   "rename", "copy_file_range", "sendfile",  "link"};

enum Mode { None, Eio, Enospc, Full, Kill, KillAfter, KillMid, PowerLoss };

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct Real {
    ssize_t (*write)(int, const void*, size_t) = next<decltype(write)>("write");
    ssize_t (*pwrite)(int, const void*, size_t, off_t) = next<decltype(pwrite)>("pwrite");
    int (*ftruncate)(int, off_t) = next<decltype(ftruncate)>("ftruncate");
    int (*rename)(const char*, const char*) = next<decltype(rename)>("rename");
    int (*link)(const char*, const char*) = next<decltype(link)>("link");
    ssize_t (*copy_file_range)(int, off64_t*, int, off64_t*, size_t,
                               unsigned) = next<decltype(copy_file_range)>("copy_file_range");
    ssize_t (*sendfile)(int, int, off_t*, size_t) = next<decltype(sendfile)>("sendfile");
};
const Real& real() {
    static const Real r;
    return r;
}

// What the disk holds of a file the process wrote.
struct Tracked {
    std::string durable;                          // its content after the last good flush
    std::vector<std::pair<off_t, off_t>> pending; // written since: [from, to)
    std::vector<std::pair<off_t, off_t>> lost;    // written, then dropped by a failed flush
};

struct Config {
    bool ready = false;
    int kind = -1;
    long at = 0;
    Mode mode = None;
    bool full = false; // the file system stays full from now on
    bool powerLossAtExit = false;
    long counts[Kinds] = {};
    std::map<std::string, Tracked> files; // by path
};
Config config;

std::string pathOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

std::string contentOf(const std::string& path) {
    std::string s;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return s;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0)
            break;
        s.append(buf, std::size_t(n));
        at += n;
    }
    ::close(fd);
    return s;
}

// Bytes [from, from+len) of fd are about to be written (len 0: only its size changes).
void track(int fd, off_t from, off_t len) {
    const std::string path = pathOf(fd);
    if (path.empty())
        return;
    auto it = config.files.find(path);
    if (it == config.files.end())
        it = config.files.emplace(path, Tracked{contentOf(path), {}, {}}).first;
    if (len <= 0)
        return;
    const off_t to = from + len;
    it->second.pending.emplace_back(from, to);
    // Written again, those bytes are the process's to flush once more.
    std::vector<std::pair<off_t, off_t>> kept;
    for (const auto& [a, b] : it->second.lost) {
        if (a < from)
            kept.emplace_back(a, std::min(b, from));
        if (b > to)
            kept.emplace_back(std::max(a, to), b);
    }
    it->second.lost.swap(kept);
}

void flushed(int fd, bool ok) {
    const auto it = config.files.find(pathOf(fd));
    if (it == config.files.end())
        return;
    Tracked& t = it->second;
    if (!ok) {
        t.lost.insert(t.lost.end(), t.pending.begin(), t.pending.end());
        t.pending.clear();
        return;
    }
    std::string image = contentOf(it->first);
    for (const auto& [a, b] : t.lost)
        for (off_t i = a; i < b && i < off_t(image.size()); ++i)
            image[std::size_t(i)] = '\0';
    t.durable = std::move(image);
    t.pending.clear();
}

// Every file written goes back to what the disk holds.
void powerLoss() {
    for (const auto& [path, t] : config.files) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        real().ftruncate(fd, off_t(t.durable.size()));
        real().pwrite(fd, t.durable.data(), t.durable.size(), 0);
        ::close(fd);
    }
}

void setup() {
    if (config.ready)
        return;
    config.ready = true;
    const char* call = std::getenv("SCRAPWELL_FAULT_CALL");
    const char* at = std::getenv("SCRAPWELL_FAULT_AT");
    const char* mode = std::getenv("SCRAPWELL_FAULT_MODE");
    const char* atExit = std::getenv("SCRAPWELL_FAULT_POWERLOSS_AT_EXIT");
    config.powerLossAtExit = atExit != nullptr && std::strcmp(atExit, "1") == 0;
    if (call == nullptr || at == nullptr || mode == nullptr)
        return;
    for (int k = 0; k < Kinds; ++k)
        if (std::strcmp(call, kNames[k]) == 0)
            config.kind = k;
    config.at = std::atol(at);
    const struct {
        const char* name;
        Mode mode;
    } modes[] = {{"eio", Eio},
                 {"enospc", Enospc},
                 {"full", Full},
                 {"kill", Kill},
                 {"killafter", KillAfter},
                 {"killmid", KillMid},
                 {"powerloss", PowerLoss}};
    for (const auto& m : modes)
        if (std::strcmp(mode, m.name) == 0)
            config.mode = m.mode;
}

[[noreturn]] void die() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

bool takesSpace(int kind) {
    return kind != Ftruncate && kind != Rename && kind != Link;
}

// What happens to this call: 0 to go on, -1 to fail with errno set. Kill modes handled by the
// caller through `after`.
int decide(int kind, Mode& after) {
    setup();
    after = None;
    const long n = ++config.counts[kind];
    if (kind == config.kind && n == config.at) {
        switch (config.mode) {
        case Eio:
            errno = EIO;
            return -1;
        case Enospc:
            errno = ENOSPC;
            return -1;
        case Full:
            config.full = true;
            break;
        case PowerLoss:
            powerLoss();
            die();
        case Kill:
            die();
        case KillAfter:
        case KillMid:
            after = config.mode;
            break;
        case None:
            break;
        }
    }
    if (config.full && takesSpace(kind)) {
        errno = ENOSPC;
        return -1;
    }
    return 0;
}

template <class Call> auto hooked(int kind, Call call) -> decltype(call()) {
    Mode after;
    if (decide(kind, after) != 0)
        return -1;
    const auto result = call();
    if (after == KillAfter)
        die();
    return result;
}

// A write that dies half way: the whole sectors of its first half reach the file. A write within
// one sector is not torn by a crash (the store's header switch relies on that).
template <class Write> ssize_t writeHalf(std::size_t count, Write write) {
    const std::size_t half = (count / 2) & ~std::size_t(511);
    if (half > 0)
        write(half);
    die();
}

struct Reporter {
    ~Reporter() {
        if (config.powerLossAtExit)
            powerLoss();
        const char* path = std::getenv("SCRAPWELL_FAULT_REPORT");
        if (path == nullptr)
            return;
        std::FILE* f = std::fopen(path, "w");
        if (f == nullptr)
            return;
        for (int k = 0; k < Kinds; ++k)
            std::fprintf(f, "%s %ld\n", kNames[k], config.counts[k]);
        std::fclose(f);
    }
} reporter;

// A write hook: counted, failed or killed as configured, and tracked for the power-loss model.
template <class Call, class Half>
ssize_t writing(int kind, int fd, off_t at, std::size_t count, Call call, Half half) {
    Mode after;
    if (decide(kind, after) != 0)
        return -1;
    track(fd, at, off_t(count));
    if (after == KillMid)
        writeHalf(count, half);
    const ssize_t r = call();
    if (after == KillAfter)
        die();
    return r;
}

// The flush itself is the model's: what it makes durable is what a power loss keeps, so the
// drive is not asked (a sweep of hundreds of runs would wait for it).
int flushing(int kind, int fd) {
    Mode after;
    if (decide(kind, after) != 0) {
        const int err = errno;
        flushed(fd, false);
        errno = err;
        return -1;
    }
    flushed(fd, true);
    if (after == KillAfter)
        die();
    return 0;
}

off_t positionOf(int fd) {
    return ::lseek(fd, 0, SEEK_CUR);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    if (fd <= 2) // what the program reports is not the disk under test
        return real().write(fd, buf, count);
    return writing(
        Write, fd, positionOf(fd), count, [&] { return real().write(fd, buf, count); },
        [&](std::size_t n) { real().write(fd, buf, n); });
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    return writing(
        Pwrite, fd, offset, count, [&] { return real().pwrite(fd, buf, count, offset); },
        [&](std::size_t n) { real().pwrite(fd, buf, n, offset); });
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    return pwrite(fd, buf, count, static_cast<off_t>(offset));
}

int fdatasync(int fd) {
    return flushing(Fdatasync, fd);
}

int fsync(int fd) {
    return flushing(Fsync, fd);
}

int ftruncate(int fd, off_t length) {
    return hooked(Ftruncate, [&] {
        track(fd, 0, 0);
        return real().ftruncate(fd, length);
    });
}

int ftruncate64(int fd, off64_t length) {
    return ftruncate(fd, static_cast<off_t>(length));
}

int rename(const char* from, const char* to) {
    return hooked(Rename, [&] { return real().rename(from, to); });
}

// A new store file is linked into place.
int link(const char* from, const char* to) {
    return hooked(Link, [&] { return real().link(from, to); });
}

ssize_t copy_file_range(int in, off64_t* inOff, int out, off64_t* outOff, size_t len,
                        unsigned flags) {
    return writing(
        CopyFileRange, out, outOff ? off_t(*outOff) : positionOf(out), len,
        [&] { return real().copy_file_range(in, inOff, out, outOff, len, flags); },
        [&](std::size_t n) { real().copy_file_range(in, inOff, out, outOff, n, flags); });
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
    return writing(
        Sendfile, out, positionOf(out), count,
        [&] { return real().sendfile(out, in, offset, count); },
        [&](std::size_t n) { real().sendfile(out, in, offset, n); });
}

} // extern "C"
