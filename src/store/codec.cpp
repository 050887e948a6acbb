#include "store/codec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace qdb {

namespace {

using Byte = unsigned char;

constexpr Byte kStoredFlag = 0x80;
constexpr Byte kCompressedFlag = 0x40;
constexpr std::size_t kHashSize = 4096;
constexpr std::size_t kMaxOffset = 4095;
constexpr std::size_t kMinCopy = 3;
constexpr std::size_t kMaxCopy = 18;
constexpr std::size_t kMinRun = 16;
constexpr std::size_t kMaxRun = 4095;

// The compressor may pass n by one control word plus one run item before its loop notices.
constexpr std::size_t kCompressSlack = 8;
// Room behind the decoder's output limit for fixed-size copies that overshoot the item.
constexpr std::size_t kDecodeSlack = 32;
// A whole group of 16 four-byte items plus one 16-byte literal copy reading ahead.
constexpr std::size_t kFastGroupInput = 16 * 4 + 16;

Byte* bytes(std::string& s, std::size_t at) {
    return reinterpret_cast<Byte*>(s.data()) + at;
}

std::uint64_t load64(const Byte* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Number of equal leading bytes of a and b, at most limit (limit <= kMaxCopy). The ranges may
// overlap: a lies before b in the same chunk and b + limit stays inside it.
std::size_t matchLength(const Byte* a, const Byte* b, std::size_t limit) {
    if constexpr (std::endian::native == std::endian::little) {
        if (limit == kMaxCopy) {
            if (std::uint64_t x = load64(a) ^ load64(b))
                return static_cast<std::size_t>(std::countr_zero(x)) / 8;
            if (std::uint64_t x = load64(a + 8) ^ load64(b + 8))
                return 8 + static_cast<std::size_t>(std::countr_zero(x)) / 8;
            if (a[16] != b[16])
                return 16;
            return a[17] != b[17] ? 17 : 18;
        }
    }
    std::size_t len = 0;
    while (len < limit && a[len] == b[len])
        ++len;
    return len;
}

// Writes the 0x40 form of in[0, n) to o, which has room for n + kCompressSlack bytes, and
// returns its length. A length above n means the caller stores the chunk instead.
std::size_t compressChunk(const Byte* in, std::size_t n, Byte* o) {
    // Positions + 1, so that 0 marks an empty slot; a chunk holds at most 32768 positions.
    std::uint16_t table[kHashSize] = {};
    o[0] = kCompressedFlag;
    std::size_t controlAt = 1;
    std::size_t op = 3;
    std::uint32_t control = 0;
    unsigned items = 0;
    std::size_t p = 0;
    while (p < n && op <= n) {
        if (items == 16) {
            o[controlAt] = static_cast<Byte>(control >> 8);
            o[controlAt + 1] = static_cast<Byte>(control);
            controlAt = op;
            op += 2;
            items = 0;
            control = 0;
        }
        ++items;
        control <<= 1;
        const Byte b = in[p];
        const std::size_t rest = n - p;

        if (rest >= kMinRun && in[p + 1] == b) {
            const std::size_t limit = std::min(rest, kMaxRun);
            std::size_t r = 2;
            while (r < limit && in[p + r] == b)
                ++r;
            if (r >= kMinRun) {
                const std::size_t c = r - kMinRun;
                o[op] = 0;
                o[op + 1] = static_cast<Byte>(c >> 8);
                o[op + 2] = static_cast<Byte>(c);
                o[op + 3] = b;
                op += 4;
                p += r;
                control |= 1;
                continue;
            }
        }

        // With fewer than 3 bytes left no copy is possible, so the bytes past the end that
        // the hash would need are never looked at.
        if (rest >= kMinCopy) {
            const std::uint32_t h =
                ((((((std::uint32_t{b} << 4) ^ in[p + 1]) << 4) ^ in[p + 2]) * 40543u) >> 4) &
                0xFFFu;
            const std::size_t candidate = table[h];
            table[h] = static_cast<std::uint16_t>(p + 1);
            if (candidate != 0 && p - (candidate - 1) <= kMaxOffset) {
                const std::size_t len =
                    matchLength(in + candidate - 1, in + p, std::min(rest, kMaxCopy));
                if (len >= kMinCopy) {
                    const std::size_t offset = p - (candidate - 1);
                    o[op] = static_cast<Byte>(offset >> 4);
                    o[op + 1] = static_cast<Byte>(((offset & 0x0F) << 4) | (len - kMinCopy));
                    op += 2;
                    p += len;
                    control |= 1;
                    continue;
                }
            }
        }
        o[op++] = b;
        ++p;
    }
    control <<= (16 - items);
    o[controlAt] = static_cast<Byte>(control >> 8);
    o[controlAt + 1] = static_cast<Byte>(control);
    return op;
}

// Copies a copy item of len bytes from offset bytes back. The caller has checked both against
// the output written so far and the output limit; up to kMaxCopy bytes may be written.
inline void copyBack(Byte* op, std::size_t offset, std::size_t len) {
    const Byte* src = op - offset;
    if (offset >= kMaxCopy) {
        std::memcpy(op, src, kMaxCopy);
    } else if (offset >= len) {
        std::memcpy(op, src, len);
    } else {
        // Overlapping: each byte may be one this item has just written.
        for (std::size_t i = 0; i < len; ++i)
            op[i] = src[i];
    }
}

// Decodes the groups of a 0x40 block, [ip, ie) without the flag, into ob, which has room for
// kChunkSize + kDecodeSlack bytes. produced receives the length of the valid output.
bool decodeGroups(const Byte* ip, const Byte* const ie, Byte* const ob, std::size_t& produced) {
    Byte* op = ob;
    Byte* const ol = ob + kChunkSize;
    bool ok = true;
    while (ip != ie) {
        if (ie - ip < 2) {
            ok = false;
            break;
        }
        std::uint32_t bits = (std::uint32_t{ip[0]} << 24) | (std::uint32_t{ip[1]} << 16);
        ip += 2;
        unsigned left = 16;

        if (static_cast<std::size_t>(ie - ip) >= kFastGroupInput) {
            // The whole group lies inside the block: no input checks per item, and literals
            // between two copies move with one fixed-size copy.
            for (;;) {
                const unsigned k = std::min(static_cast<unsigned>(std::countl_zero(bits)), left);
                if (k != 0) {
                    std::memcpy(op, ip, 16);
                    if (k > static_cast<std::size_t>(ol - op)) {
                        // Keep the literals that fit, as the checked path does.
                        op = ol;
                        ok = false;
                        break;
                    }
                    op += k;
                    ip += k;
                    left -= k;
                    bits <<= k;
                    if (left == 0)
                        break;
                }
                const std::size_t offset = (std::size_t{ip[0]} << 4) | (ip[1] >> 4);
                if (offset == 0) {
                    const std::size_t count = ((std::size_t{ip[1]} << 8) | ip[2]) + kMinRun;
                    if (count > static_cast<std::size_t>(ol - op)) {
                        ok = false;
                        break;
                    }
                    std::memset(op, ip[3], count);
                    op += count;
                    ip += 4;
                } else {
                    const std::size_t len = (ip[1] & 0x0Fu) + kMinCopy;
                    if (offset > static_cast<std::size_t>(op - ob) ||
                        len > static_cast<std::size_t>(ol - op)) {
                        ok = false;
                        break;
                    }
                    copyBack(op, offset, len);
                    op += len;
                    ip += 2;
                }
                bits <<= 1;
                if (--left == 0)
                    break;
            }
            if (!ok)
                break;
            continue;
        }

        // Near the end of the block: check every item; the last group may stop early.
        for (; left != 0 && ip != ie; --left, bits <<= 1) {
            if ((bits & 0x80000000u) == 0) {
                if (op == ol) {
                    ok = false;
                    break;
                }
                *op++ = *ip++;
                continue;
            }
            if (ie - ip < 2) {
                ok = false;
                break;
            }
            const std::size_t offset = (std::size_t{ip[0]} << 4) | (ip[1] >> 4);
            if (offset == 0) {
                if (ie - ip < 4) {
                    ok = false;
                    break;
                }
                const std::size_t count = ((std::size_t{ip[1]} << 8) | ip[2]) + kMinRun;
                if (count > static_cast<std::size_t>(ol - op)) {
                    ok = false;
                    break;
                }
                std::memset(op, ip[3], count);
                op += count;
                ip += 4;
            } else {
                const std::size_t len = (ip[1] & 0x0Fu) + kMinCopy;
                if (offset > static_cast<std::size_t>(op - ob) ||
                    len > static_cast<std::size_t>(ol - op)) {
                    ok = false;
                    break;
                }
                copyBack(op, offset, len);
                op += len;
                ip += 2;
            }
        }
        if (!ok)
            break;
    }
    produced = static_cast<std::size_t>(op - ob);
    return ok;
}

} // namespace

void compressBlock(std::string_view chunk, std::string& out) {
    const std::size_t n = chunk.size();
    if (n > kChunkSize)
        throw std::length_error("compressBlock: chunk longer than 32768 bytes");
    const std::size_t base = out.size();
    out.resize(base + n + kCompressSlack);
    const Byte* in = reinterpret_cast<const Byte*>(chunk.data());
    const std::size_t len = compressChunk(in, n, bytes(out, base));
    if (len > n) {
        out[base] = static_cast<char>(kStoredFlag);
        if (n != 0)
            std::memcpy(bytes(out, base + 1), in, n);
        out.resize(base + 1 + n);
    } else {
        out.resize(base + len);
    }
}

std::string compressContent(std::string_view content) {
    std::string out;
    const std::size_t chunks = (content.size() + kChunkSize - 1) / kChunkSize;
    out.reserve(content.size() + 3 * chunks + kCompressSlack);
    for (std::size_t at = 0; at < content.size(); at += kChunkSize) {
        const std::size_t lengthAt = out.size();
        out.append(2, '\0');
        compressBlock(content.substr(at, kChunkSize), out);
        const std::size_t blockLength = out.size() - lengthAt - 2;
        out[lengthAt] = static_cast<char>(blockLength & 0xFF);
        out[lengthAt + 1] = static_cast<char>(blockLength >> 8);
    }
    return out;
}

bool decompressBlock(std::string_view block, std::string& out) {
    if (block.size() < 2)
        return true;
    const Byte flag = static_cast<Byte>(block[0]);
    if (flag == kStoredFlag) {
        if (block.size() - 1 > kChunkSize)
            return false;
        out.append(block.substr(1));
        return true;
    }
    if (flag != kCompressedFlag)
        return false;
    const std::size_t base = out.size();
    out.resize(base + kChunkSize + kDecodeSlack);
    const Byte* ip = reinterpret_cast<const Byte*>(block.data()) + 1;
    std::size_t produced = 0;
    const bool ok = decodeGroups(ip, ip + (block.size() - 1), bytes(out, base), produced);
    out.resize(base + produced);
    return ok;
}

namespace {

// What a block decodes to, counted from its items without decoding them (exact for a block
// that follows the rules); past kChunkSize the count stops, the block being damaged.
std::size_t decodedBound(std::string_view block) {
    if (block.size() < 2 || static_cast<Byte>(block[0]) == kStoredFlag)
        return block.size() < 2 ? 0 : block.size() - 1;
    const Byte* ip = reinterpret_cast<const Byte*>(block.data()) + 1;
    const Byte* const ie = reinterpret_cast<const Byte*>(block.data()) + block.size();
    std::size_t n = 0;
    while (ie - ip >= 2 && n <= kChunkSize) {
        unsigned control = (unsigned{ip[0]} << 8) | ip[1];
        ip += 2;
        for (int k = 0; k < 16 && ip != ie; ++k, control <<= 1) {
            if ((control & 0x8000u) == 0) {
                ++n;
                ++ip;
            } else if (ie - ip >= 4 && ip[0] == 0 && (ip[1] >> 4) == 0) {
                n += ((std::size_t{ip[1]} << 8) | ip[2]) + kMinRun;
                ip += 4;
            } else {
                n += ie - ip >= 2 ? (ip[1] & 0x0Fu) + kMinCopy : 0;
                ip += std::min<std::ptrdiff_t>(2, ie - ip);
            }
        }
    }
    return std::min(n, kChunkSize + 1);
}

// False when stored decodes to more than kMaxContentSize bytes.
bool withinContentLimit(std::string_view stored) {
    std::size_t blocks = 0, total = 0;
    for (std::size_t at = 0; stored.size() - at >= 2;) {
        const std::size_t length =
            static_cast<Byte>(stored[at]) | (std::size_t{static_cast<Byte>(stored[at + 1])} << 8);
        at += 2;
        if (length > stored.size() - at)
            return true; // damaged; decoding says so
        ++blocks;
        at += length;
    }
    // Each block gives at most kChunkSize bytes: most contents need no counting.
    if (blocks <= kMaxContentSize / kChunkSize)
        return true;
    for (std::size_t at = 0; stored.size() - at >= 2;) {
        const std::size_t length =
            static_cast<Byte>(stored[at]) | (std::size_t{static_cast<Byte>(stored[at + 1])} << 8);
        total += decodedBound(stored.substr(at + 2, length));
        if (total > kMaxContentSize)
            return false;
        at += 2 + length;
    }
    return true;
}

} // namespace

bool decompressContent(std::string_view stored, std::string& out) {
    out.clear();
    if (!withinContentLimit(stored))
        return false;
    std::size_t at = 0;
    while (at < stored.size()) {
        if (stored.size() - at < 2)
            return false;
        const std::size_t length =
            static_cast<Byte>(stored[at]) | (std::size_t{static_cast<Byte>(stored[at + 1])} << 8);
        at += 2;
        if (length > stored.size() - at)
            return false;
        if (!decompressBlock(stored.substr(at, length), out))
            return false;
        at += length;
    }
    return true;
}

} // namespace qdb
