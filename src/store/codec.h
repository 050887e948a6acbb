#pragma once
// Compressed item contents: a variant of LZRW1 with an added run-length item.
//
// Stored form: zero or more blocks, each a 16-bit little-endian length L followed by L bytes.
// A block starts with a flag byte: 0x80 = the content bytes follow unchanged, 0x40 = groups
// of a 16-bit control word (high byte first) and up to 16 items (literal, copy, run).
// Every block holds at most kChunkSize bytes of content.

#include <cstddef>
#include <string>
#include <string_view>

namespace qdb {

inline constexpr std::size_t kChunkSize = 32768;

// The largest content a compressed item may decode to. A clip's formats are read from the
// clipboard at up to 256 MiB each, and images are decoded by Qt within 256 MiB; 1 GiB leaves
// room for the RTF a text becomes, while an item that decodes to gigabytes (a damaged or forged
// one: 2 MB of run items make 1.7 GB) is taken for damaged instead of filling the memory.
// Contents above it are stored plain.
inline constexpr std::size_t kMaxContentSize = std::size_t{1} << 30;

// Appends the block for one chunk (at most kChunkSize bytes), without its length prefix: the
// 0x40 form, or the 0x80 form when the 0x40 form would be longer than the chunk. The blocks
// are byte for byte those the store has always written. Throws std::length_error for a longer
// chunk.
void compressBlock(std::string_view chunk, std::string& out);

// The stored form of a whole content: one length-prefixed block per 32768-byte chunk.
// An empty content gives an empty stored form.
std::string compressContent(std::string_view content);

// Decodes a stored form into out (replacing its contents). Returns false, with out holding
// what was decoded so far, when the data breaks the block rules: a truncated length or block,
// an unknown flag, a copy reaching before the start of its block, or a block that decodes to
// more than kChunkSize bytes, or a content longer than kMaxContentSize. Memory use is bounded
// by the input: at most kChunkSize bytes per block.
bool decompressContent(std::string_view stored, std::string& out);

// Decodes a single block (flag byte first, no length prefix), appending to out. A block
// shorter than 2 bytes decodes to nothing. Accepted beyond what the compressor writes: run
// counts up to 4111, and set control bits left over when the block ends.
bool decompressBlock(std::string_view block, std::string& out);

} // namespace qdb
