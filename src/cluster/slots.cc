/*
 * The key-to-slot rule: CRC-16/XMODEM through tables built at compile time, over the key's hash
 * tag when it has a non-empty one.
 */
#include "cluster/slots.h"

#include <array>
#include <cstring>

namespace {

constexpr uint16_t crc16Polynomial = 0x1021;
constexpr uint16_t slotMask = 0x3FFF;

using Crc16Table = std::array<uint16_t, 256>;

constexpr Crc16Table makeCrc16Table()
{
    Crc16Table table{};
    for (unsigned byte = 0; byte < 256; byte++) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ crc16Polynomial : crc << 1);
        table[byte] = crc;
    }
    return table;
}

/*
 * Slicing by eight: table k holds the CRC of a byte followed by k zero bytes, so eight bytes are
 * eight independent lookups instead of a chain of eight dependent ones (a key's slot is computed
 * on every command through the cluster).
 */
constexpr std::array<Crc16Table, 8> makeCrc16Slices()
{
    std::array<Crc16Table, 8> slices{};
    slices[0] = makeCrc16Table();
    for (int k = 1; k < 8; k++)
        for (unsigned byte = 0; byte < 256; byte++) {
            uint16_t prev = slices[k - 1][byte];
            slices[k][byte] = static_cast<uint16_t>((prev << 8) ^ slices[0][prev >> 8]);
        }
    return slices;
}

constexpr std::array<Crc16Table, 8> crc16slices = makeCrc16Slices();
constexpr const Crc16Table &crc16tab = crc16slices[0];

static_assert(crc16tab[1] == 0x1021 && crc16tab[255] == 0x1EF0, "CRC-16/XMODEM table");

} // namespace

uint16_t kelvoCrc16(const char *bytes, size_t length)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes);
    const auto &t = crc16slices;
    uint16_t crc = 0;
    for (; length >= 8; length -= 8, p += 8)
        crc = t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
              t[1][p[6]] ^ t[0][p[7]];
    for (; length > 0; length--, p++)
        crc = static_cast<uint16_t>((crc << 8) ^ crc16tab[uint8_t((crc >> 8) ^ *p)]);
    return crc;
}

uint16_t kelvoClusterHashKey(const char *key, size_t length)
{
    if (length == 0)
        return 0;
    const char *open = static_cast<const char *>(memchr(key, '{', length));
    if (open) {
        const char *tag = open + 1;
        size_t rest = length - static_cast<size_t>(tag - key);
        const char *close = static_cast<const char *>(memchr(tag, '}', rest));
        /* An empty tag ("{}") or an unclosed one hashes the whole key. */
        if (close && close != tag)
            return kelvoCrc16(tag, static_cast<size_t>(close - tag)) & slotMask;
    }
    return kelvoCrc16(key, length) & slotMask;
}
