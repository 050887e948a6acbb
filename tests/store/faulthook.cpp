// A preloaded library that makes one chosen file system call of a child process fail or die, the
// way a disk, a full file system or a crash does. Set by the environment:
//   SCRAPWELL_FAULT_CALL   the kind counted: write, pwrite, fdatasync, fsync, ftruncate, rename,
//                          copy_file_range, sendfile
//   SCRAPWELL_FAULT_AT     which call of that kind (1 = the first)
//   SCRAPWELL_FAULT_MODE   eio, enospc: that call fails;
//                          full: that call and every later write or flush fail with ENOSPC
//                          (truncates and renames still work, as on a full file system);
//                          kill: the process dies before the call, killafter: after it,
//                          killmid: after writing the whole sectors of half its bytes
//   SCRAPWELL_FAULT_REPORT a file that receives "kind count" lines at exit (calls seen)
// Writes to standard input, output and error are neither counted nor failed.
// Without SCRAPWELL_FAULT_CALL the library only counts.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum Kind { Write, Pwrite, Fdatasync, Fsync, Ftruncate, Rename, CopyFileRange, Sendfile, Kinds };
const char* const kNames[Kinds] = {"write",     "pwrite", "fdatasync",       "fsync",
                                   "ftruncate", "rename", "copy_file_range", "sendfile"};

enum Mode { None, Eio, Enospc, Full, Kill, KillAfter, KillMid };

struct Config {
    bool ready = false;
    int kind = -1;
    long at = 0;
    Mode mode = None;
    bool full = false; // the file system stays full from now on
    long counts[Kinds] = {};
};
Config config;

void setup() {
    if (config.ready)
        return;
    config.ready = true;
    const char* call = std::getenv("SCRAPWELL_FAULT_CALL");
    const char* at = std::getenv("SCRAPWELL_FAULT_AT");
    const char* mode = std::getenv("SCRAPWELL_FAULT_MODE");
    if (call == nullptr || at == nullptr || mode == nullptr)
        return;
    for (int k = 0; k < Kinds; ++k)
        if (std::strcmp(call, kNames[k]) == 0)
            config.kind = k;
    config.at = std::atol(at);
    const struct {
        const char* name;
        Mode mode;
    } modes[] = {{"eio", Eio},   {"enospc", Enospc},       {"full", Full},
                 {"kill", Kill}, {"killafter", KillAfter}, {"killmid", KillMid}};
    for (const auto& m : modes)
        if (std::strcmp(mode, m.name) == 0)
            config.mode = m.mode;
}

[[noreturn]] void die() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

bool takesSpace(int kind) {
    return kind != Ftruncate && kind != Rename;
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

template <class F> F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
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

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd <= 2) // what the program reports is not the disk under test
        return real(fd, buf, count);
    Mode after;
    if (decide(Write, after) != 0)
        return -1;
    if (after == KillMid)
        writeHalf(count, [&](std::size_t n) { real(fd, buf, n); });
    const ssize_t r = real(fd, buf, count);
    if (after == KillAfter)
        die();
    return r;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    Mode after;
    if (decide(Pwrite, after) != 0)
        return -1;
    if (after == KillMid)
        writeHalf(count, [&](std::size_t n) { real(fd, buf, n, offset); });
    const ssize_t r = real(fd, buf, count, offset);
    if (after == KillAfter)
        die();
    return r;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    return pwrite(fd, buf, count, static_cast<off_t>(offset));
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    return hooked(Fdatasync, [&] { return real(fd); });
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    return hooked(Fsync, [&] { return real(fd); });
}

int ftruncate(int fd, off_t length) {
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    return hooked(Ftruncate, [&] { return real(fd, length); });
}

int ftruncate64(int fd, off64_t length) {
    return ftruncate(fd, static_cast<off_t>(length));
}

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return hooked(Rename, [&] { return real(from, to); });
}

ssize_t copy_file_range(int in, off64_t* inOff, int out, off64_t* outOff, size_t len,
                        unsigned flags) {
    static auto real =
        next<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    Mode after;
    if (decide(CopyFileRange, after) != 0)
        return -1;
    if (after == KillMid)
        writeHalf(len, [&](std::size_t n) { real(in, inOff, out, outOff, n, flags); });
    const ssize_t r = real(in, inOff, out, outOff, len, flags);
    if (after == KillAfter)
        die();
    return r;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
    static auto real = next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    Mode after;
    if (decide(Sendfile, after) != 0)
        return -1;
    if (after == KillMid)
        writeHalf(count, [&](std::size_t n) { real(out, in, offset, n); });
    const ssize_t r = real(out, in, offset, count);
    if (after == KillAfter)
        die();
    return r;
}

} // extern "C"
