#pragma once
// File helpers of the store: private unique files, whole reads and writes, section copies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qdb::io {

// $TMPDIR when set and not empty, else /tmp.
std::string tempDir();

// Creates dir/PREFIX<hex>.tmp exclusively with mode 0600 (up to four hex digits) and returns
// its descriptor, opened for reading and writing; path receives the name. Returns -1 with
// errno set on failure; errno is EEXIST when every name is taken.
int createUnique(const std::string& dir, const char* prefix, std::string& path);

// A locked output: createUnique, with the file held under an exclusive flock for as long as the
// descriptor is open. A file of that kind found unlocked was left by a killed run.
int createLockedOutput(const std::string& dir, const char* prefix, std::string& path);

// Removes path when it is a regular file of this user that nobody holds locked (a leftover of
// createLockedOutput or of an open store); true when it was removed.
bool removeIfUnlocked(const std::string& path);

// Whole transfers at explicit positions; false with errno set on failure. A read that meets
// the end of the file early fails with errno 0.
bool preadAll(int fd, void* buf, std::size_t len, std::int64_t off);
bool pwriteAll(int fd, const void* buf, std::size_t len, std::int64_t off);

// Copies len bytes from in at inOff to out at outOff, in large chunks (kernel copy where the
// file systems allow). false with errno set on failure, errno 0 when in ends early.
bool copyRange(int in, std::int64_t inOff, int out, std::int64_t outOff, std::int64_t len);

// A read-only mapping of a range of a file, for reading much of it without copying it. The
// range must stay in the file while it is mapped: reading a part that was cut off meanwhile
// faults, so whoever shortens the file releases the mapping first.
class MappedRange {
public:
    MappedRange() = default;
    MappedRange(const MappedRange&) = delete;
    MappedRange& operator=(const MappedRange&) = delete;
    ~MappedRange() { reset(); }
    // Maps len bytes of fd at off, releasing what was mapped before; false with errno set (0
    // when the file is shorter than off + len), and nothing mapped.
    bool map(int fd, std::int64_t off, std::size_t len);
    void reset();
    std::string_view bytes() const { return {at_, len_}; }

private:
    void* base_ = nullptr;
    std::size_t baseLen_ = 0;
    const char* at_ = nullptr;
    std::size_t len_ = 0;
};

// Flushes a directory entry change (after a rename or a create) to disk; false with errno set
// when that fails: the change may then not survive a power loss.
bool syncDir(const std::string& dir);

// The folder part of a path ("." when there is none).
std::string dirOf(const std::string& path);

void putLE32(char* p, std::int32_t v);
std::int32_t getLE32(const char* p);

} // namespace qdb::io
