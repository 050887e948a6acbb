#pragma once
// Shared by the fault sweep and the programs it runs: the content an operation writes under a
// key, so that a check can tell which state a file holds.

#include <cstddef>
#include <string>
#include <string_view>

namespace qdbtest {

inline std::string contentFor(std::string_view key, std::size_t size) {
    std::string s(size, '\0');
    unsigned v = 2166136261u;
    for (const char c : key)
        v = (v ^ static_cast<unsigned char>(c)) * 16777619u;
    for (std::size_t i = 0; i < size; ++i) {
        v = v * 1103515245u + 12345u;
        s[i] = static_cast<char>(v >> 16);
    }
    return s;
}

} // namespace qdbtest
