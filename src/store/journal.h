#pragma once
// Records appended after the index section of a store file between two folds. A reader that
// follows the file layout stops at the index and never sees them; the store replays them on
// opening, up to the last record that commits, and folds them into the file (a new index
// after them and the header's data length switched in one small write) at close and save.
//
// Record (integers little-endian):
//   "QJR\0"  type(1)  commits(1)  keyLength(1)  0(1)  flags(4)  size(4)  crc32(4)
//   key[keyLength]  content[size]
// The CRC covers the 16 bytes before it, the key and the content, so a record cut short or
// torn by a crash is not taken for one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qdb::journal {

inline constexpr std::size_t kHeaderSize = 20;

enum class RecordType : std::uint8_t { Put = 1, Remove = 2, Commit = 3 };

struct Header {
    RecordType type = RecordType::Commit;
    bool commits = false; // commits this record and every record before it
    std::uint8_t keyLength = 0;
    std::int32_t flags = 0; // the index entry's flags (Put)
    std::int32_t size = 0;  // content bytes (Put)
    std::uint32_t crc = 0;
    std::size_t recordSize() const { return kHeaderSize + keyLength + std::size_t(size); }
};

// The header of a record holding key and content.
std::string encodeHeader(RecordType type, bool commits, std::string_view key, std::int32_t flags,
                         std::string_view content);

// Reads a header; false when the bytes cannot start a record.
bool decodeHeader(const char* bytes, Header& out);

// The CRC of a record read piece by piece: the header's first 16 bytes, then key and content.
class RecordCrc {
public:
    explicit RecordCrc(const char* headerBytes);
    void add(std::string_view bytes);
    std::uint32_t value() const { return crc_; }

private:
    std::uint32_t crc_;
};

} // namespace qdb::journal
