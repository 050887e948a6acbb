#include "store/journal.h"

#include "store/storeio.h"

#include <cstring>
#include <zlib.h>

namespace qdb::journal {
namespace {

constexpr char kMagic[4] = {'Q', 'J', 'R', '\0'};

// zlib starts over when handed no bytes at all, so empty pieces are skipped. It takes at most
// 4 GiB a call; contents stay below 2 GiB.
std::uint32_t crcAdd(std::uint32_t crc, std::string_view bytes) {
    if (bytes.empty())
        return crc;
    return std::uint32_t(
        crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

} // namespace

std::string encodeHeader(RecordType type, bool commits, std::string_view key, std::int32_t flags,
                         std::string_view content) {
    std::string h(kHeaderSize, '\0');
    std::memcpy(h.data(), kMagic, 4);
    h[4] = char(type);
    h[5] = commits ? 1 : 0;
    h[6] = char(std::uint8_t(key.size()));
    h[7] = 0;
    io::putLE32(h.data() + 8, flags);
    io::putLE32(h.data() + 12, std::int32_t(content.size()));
    RecordCrc crc(h.data());
    crc.add(key);
    crc.add(content);
    io::putLE32(h.data() + 16, std::int32_t(crc.value()));
    return h;
}

bool decodeHeader(const char* bytes, Header& out) {
    if (std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    const auto type = std::uint8_t(bytes[4]);
    if (type < 1 || type > 3 || std::uint8_t(bytes[5]) > 1 || bytes[7] != 0)
        return false;
    out.type = RecordType(type);
    out.commits = bytes[5] == 1;
    out.keyLength = std::uint8_t(bytes[6]);
    out.flags = io::getLE32(bytes + 8);
    out.size = io::getLE32(bytes + 12);
    out.crc = std::uint32_t(io::getLE32(bytes + 16));
    if (out.size < 0 || (out.type != RecordType::Put && out.size != 0))
        return false;
    return true;
}

RecordCrc::RecordCrc(const char* headerBytes)
    : crc_(crcAdd(std::uint32_t(crc32(0L, Z_NULL, 0)), std::string_view(headerBytes, 16))) {}

void RecordCrc::add(std::string_view bytes) {
    crc_ = crcAdd(crc_, bytes);
}

} // namespace qdb::journal
