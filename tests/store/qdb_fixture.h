/*
 * Builds store files from the outside in: le32 encodes each integer, indexSection lays out a count
 * and its entries, and storeFile wraps data and index in markers and lengths, so a test can write
 * files the library never made. StoreTest keeps temporary files (tmp_) apart from store files
 * (dir_) under one mkdtemp root that TearDown removes.
 */
#pragma once
// Shared helpers of the store tests: a private folder per test with TMPDIR pointing into it,
// and builders for store files byte by byte.

#include "store/qdb.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qdbtest {

// Least significant byte first: 300 gives 2C 01 00 00, and -1 gives four FF bytes.
inline std::string le32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

struct FileEntry {
    std::string key;
    std::int32_t offset;
    std::int32_t size;
    std::int32_t flags;
};

// Writes N, then each entry as its key, a zero byte, and offset, size and flags. A non-negative n
// replaces N, so a count that disagrees with the entries can be made (n = 2 over one entry). A
// negative N cannot be passed this way.
inline std::string indexSection(const std::vector<FileEntry>& entries, std::int32_t n = -1) {
    std::string s = le32(n < 0 ? static_cast<std::int32_t>(entries.size()) : n);
    for (const auto& e : entries) {
        s += e.key;
        s += '\0';
        s += le32(e.offset) + le32(e.size) + le32(e.flags);
    }
    return s;
}

// The layout is signature, data length D, data, index marker, index length I, index. Empty data
// over indexSection({}) gives 4+4+0+4+4+4 = 20 bytes.
inline std::string storeFile(const std::string& data, const std::string& index) {
    return std::string("QDB\0", 4) + le32(static_cast<std::int32_t>(data.size())) + data +
           std::string("QIX\0", 4) + le32(static_cast<std::int32_t>(index.size())) + index;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qdbtest.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        tmp_ = root_ + "/tmp";
        dir_ = root_ + "/data";
        std::filesystem::create_directory(tmp_);
        std::filesystem::create_directory(dir_);
        if (const char* old = std::getenv("TMPDIR"))
            oldTmp_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
    }
    // A TMPDIR that was set but empty is unset here. remove_all reports through ec, so a failed
    // cleanup does not throw.
    void TearDown() override {
        if (oldTmp_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Names of the files in the private temporary folder, sorted.
    std::vector<std::string> tempFiles() const { return filesIn(tmp_); }
    // Sorted, so a listing compares equal to an expected vector whatever order the folder yields.
    static std::vector<std::string> filesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_, tmp_, dir_, oldTmp_;
};

inline std::string read(qdb::TQDB& db) {
    std::string out;
    db.ReadItem(out);
    return out;
}

inline std::vector<std::string> keys(qdb::TQDB& db) {
    std::vector<std::string> list;
    db.ListKeys(list);
    return list;
}

} // namespace qdbtest
