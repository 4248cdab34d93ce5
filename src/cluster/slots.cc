/*
 * The key-to-slot rule: CRC-16/XMODEM through tables built at compile time, over the key's hash
 * tag when it has a non-empty one. Slot sets and owner tables, a word or a chunk at a time.
 */
#include "cluster/slots.h"

#include <array>
#include <cstddef>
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
 * Slicing by eight: table k holds the CRC of a byte followed by k zero bytes, so eight bytes, or the
 * last few, are independent lookups instead of a chain of dependent ones (a key's slot is computed on
 * every command through the cluster, and the command waits for it).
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

/* The CRC, from 0, of the last K bytes before `end`: byte end[-k] stands k-1 places before the end. */
template <size_t K>
inline uint16_t lastBytes(const uint8_t *end)
{
    if constexpr (K == 0)
        return 0;
    else
        return crc16slices[K - 1][end[-static_cast<ptrdiff_t>(K)]] ^ lastBytes<K - 1>(end);
}

/*
 * The CRC of `crc` followed by N bytes (2 to 8). With no initial value and no final XOR, the CRC of
 * a message that goes on is the CRC of the bytes that follow with the message's CRC added into the
 * first two: every lookup is independent of the others.
 */
template <size_t N>
inline uint16_t crcAfter(uint16_t crc, const uint8_t *p)
{
    static_assert(N >= 2 && N <= 8);
    return crc16slices[N - 1][(crc >> 8) ^ p[0]] ^ crc16slices[N - 2][(crc & 0xFF) ^ p[1]] ^ lastBytes<N - 2>(p + N);
}

/* The 1 to 7 bytes after the last whole eight, in one step as well: a short key is all tail. */
inline uint16_t crcAfterTail(uint16_t crc, const uint8_t *p, size_t n)
{
    switch (n) {
    case 1:
        return static_cast<uint16_t>((crc << 8) ^ crc16tab[uint8_t((crc >> 8) ^ p[0])]);
    case 2:
        return crcAfter<2>(crc, p);
    case 3:
        return crcAfter<3>(crc, p);
    case 4:
        return crcAfter<4>(crc, p);
    case 5:
        return crcAfter<5>(crc, p);
    case 6:
        return crcAfter<6>(crc, p);
    default:
        return crcAfter<7>(crc, p);
    }
}

} // namespace

uint16_t kelvoCrc16(const char *bytes, size_t length)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes);
    uint16_t crc = 0;
    for (; length >= 8; length -= 8, p += 8)
        crc = crcAfter<8>(crc, p);
    return length ? crcAfterTail(crc, p, length) : crc;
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

void kelvoSlotSetAddRange(kelvoSlotSet *set, uint32_t from, uint32_t to)
{
    const uint32_t first = from / 64, last = to / 64;
    for (uint32_t w = first; w <= last; w++) {
        uint64_t mask = ~uint64_t(0);
        if (w == first)
            mask &= ~uint64_t(0) << (from % 64);
        if (w == last)
            mask &= ~uint64_t(0) >> (63 - to % 64);
        set->words[w] |= mask;
    }
}

bool kelvoSlotSetFull(const kelvoSlotSet *set)
{
    uint64_t all = ~uint64_t(0);
    for (uint64_t word : set->words)
        all &= word;
    return all == ~uint64_t(0);
}

bool kelvoSlotOwnersInclude(const int32_t *owners, int32_t owner)
{
    /* A chunk's matches counted with no branch inside: the compiler compares four slots at once. */
    constexpr uint32_t chunk = 64;
    static_assert(kelvoClusterSlotCount % chunk == 0, "whole chunks");
    for (uint32_t s = 0; s < kelvoClusterSlotCount; s += chunk) {
        uint32_t matches = 0;
        for (uint32_t k = 0; k < chunk; k++)
            matches += owners[s + k] == owner;
        if (matches)
            return true;
    }
    return false;
}
