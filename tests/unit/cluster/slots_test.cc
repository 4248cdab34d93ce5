// The key-to-slot rule: the CRC against its check value and a bitwise reference, and the slot
// of keys with and without hash tags. Slot sets against a set marked slot by slot, and the search
// of an owner table.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cluster/slots.h"

namespace {

// CRC-16/XMODEM one bit at a time, the way its definition reads.
uint16_t bitwiseCrc16(const std::string &bytes)
{
    // The register starts at 0 and the result gets no final XOR, so the empty string yields 0,
    // which both the empty-key slot case and the empty Crc16 check depend on.
    uint16_t crc = 0;
    for (unsigned char byte : bytes) {
        // Each byte is XORed into the high eight bits. The shift happens in int and the cast keeps
        // the low 16 bits, so byte 0x31 enters as 0x3100.
        crc ^= static_cast<uint16_t>(byte << 8);
        // Eight shifts per byte: when the top bit is set before a shift, the polynomial 0x1021 is
        // XORed in after it, so bits leave at the top in the order the definition gives.
        for (int bit = 0; bit < 8; bit++)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The string's size is passed rather than stopping at a NUL, so keys such as the "a\0b" cases
// reach the hash with all their bytes.
uint16_t slotOf(const std::string &key) { return kelvoClusterHashKey(key.data(), key.size()); }

struct SlotCase {
    const char *why;
    std::string key;
    uint16_t slot;
};

// Slots worked out by hand from the rule, and the ones the server documents for plain keys.
const SlotCase slotCases[] = {
    {"empty key", std::string(), 0},
    {"plain key", "foo", 12182},
    {"plain key", "bar", 5061},
    {"plain key", "hello", 866},
    {"CRC check string", "123456789", 0x31C3},
    {"tag alone", "user1000", 3443},
    {"tag at the start", "{user1000}.following", 3443},
    {"tag in the middle", "x{user1000}y", 3443},
    {"only the first tag counts", "{user1000}{other}", 3443},
    {"empty tag hashes the whole key", "foo{}{bar}", 8363},
    {"key of an empty tag alone", "{}", 15257},
    {"nested braces: tag up to the first close", "foo{{bar}}zap", 4015},
    {"  ... equal to that tag", "{bar", 4015},
    {"no close after the open", "foo{bar", 15278},
    {"lone open", "{", 4092},
    {"lone close", "}", 12090},
    {"close before open", "}{x}", 16287},
    {"NUL inside the key", std::string("a\0b", 3), 8383},
    {"NUL inside the tag", std::string("{a\0b}x", 6), 8383},
    {"NUL alone", std::string("\0", 1), 0},
    {"high bytes", "\xff\xfe", 3374},
};

// Runs IsTheSlotOfTheKeyOrItsTag once per slotCases entry, and each failure is labelled with the
// case's why text.
class KeySlot : public ::testing::TestWithParam<SlotCase> {};

} // namespace

TEST(Crc16, CheckValueAndEmpty)
{
    EXPECT_EQ(kelvoCrc16("123456789", 9), 0x31C3);
    EXPECT_EQ(kelvoCrc16("", 0), 0);
}

// Compares the library with the bitwise reference on each of the 256 single bytes, on all of them
// joined in order, and on 200 strings of 0 to 99 random bytes. The seed is fixed, so a failure
// repeats from run to run.
TEST(Crc16, EqualsTheBitwiseDefinition)
{
    std::string all;
    for (int byte = 0; byte < 256; byte++) {
        std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(kelvoCrc16(one.data(), one.size()), bitwiseCrc16(one)) << byte;
        all += one;
    }
    EXPECT_EQ(kelvoCrc16(all.data(), all.size()), bitwiseCrc16(all));

    std::mt19937 random(7);
    for (int round = 0; round < 200; round++) {
        std::string bytes(random() % 100, '\0');
        for (char &c : bytes)
            c = static_cast<char>(random());
        EXPECT_EQ(kelvoCrc16(bytes.data(), bytes.size()), bitwiseCrc16(bytes));
    }
}

TEST_P(KeySlot, IsTheSlotOfTheKeyOrItsTag)
{
    const SlotCase &c = GetParam();
    EXPECT_EQ(slotOf(c.key), c.slot) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeySlot, ::testing::ValuesIn(slotCases));

// The expected slot is the reference CRC of the tag alone, masked to its low 14 bits (0 to 16383).
// None of the befores holds '{', so the '{' placed before the tag is the first open brace, and
// whatever follows the first '}' must not matter. The tag "{" makes keys such as "x{{}", whose tag
// is the single '{'.
TEST(KeySlot, KeysSharingATagShareASlot)
{
    const std::string tags[] = {"user1000", "a", "{", std::string("\0x", 2), "long tag with spaces"};
    const std::string befores[] = {"", "x", "}", "abc}"}; // no "{" before the tag
    const std::string afters[] = {"", "x", "{}", "}", "{other}"};
    for (const std::string &tag : tags) {
        uint16_t slot = bitwiseCrc16(tag) & 0x3FFF;
        for (const std::string &before : befores)
            for (const std::string &after : afters)
                EXPECT_EQ(slotOf(before + "{" + tag + "}" + after), slot) << before << "{" << tag << "}" << after;
    }
}

namespace {

struct RangesCase {
    const char *why;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    bool full;
};

const RangesCase rangesCases[] = {
    {"none", {}, false},
    {"one slot", {{5, 5}}, false},
    {"a word's edges", {{63, 64}}, false},
    {"within one word", {{3, 60}}, false},
    {"whole words", {{64, 191}}, false},
    {"all in one", {{0, 16383}}, true},
    {"three primaries", {{0, 5460}, {5461, 10922}, {10923, 16383}}, true},
    {"in any order, overlapping", {{10000, 16383}, {0, 9000}, {8000, 10000}}, true},
    {"the last slot missing", {{0, 16382}}, false},
    {"the first slot missing", {{1, 16383}}, false},
    {"one slot missing inside", {{0, 4095}, {4097, 16383}}, false},
    {"single slots closing a gap", {{0, 4095}, {4097, 16383}, {4096, 4096}}, true},
};

class SlotRanges : public ::testing::TestWithParam<RangesCase> {};

} // namespace

TEST_P(SlotRanges, MarkWhatASlotBySlotSetMarks)
{
    const RangesCase &c = GetParam();
    // Value-initialized, so every word starts at zero and only the ranges added below are marked.
    kelvoSlotSet set{};
    std::bitset<kelvoClusterSlotCount> reference;
    for (auto [from, to] : c.ranges) {
        kelvoSlotSetAddRange(&set, from, to);
        for (uint32_t slot = from; slot <= to; slot++)
            reference.set(slot);
    }
    // Slot s lives in word s / 64 at bit s % 64, so slot 130 is bit 2 of word 2. ASSERT stops at
    // the first wrong slot instead of reporting thousands.
    for (uint32_t slot = 0; slot < kelvoClusterSlotCount; slot++)
        ASSERT_EQ((set.words[slot / 64] >> (slot % 64)) & 1, reference.test(slot) ? 1u : 0u)
            << c.why << ": slot " << slot;
    EXPECT_EQ(kelvoSlotSetFull(&set), c.full) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Slots, SlotRanges, ::testing::ValuesIn(rangesCases));

TEST(SlotOwners, FindAnOwnerOfAnySlot)
{
    std::vector<int32_t> owners(kelvoClusterSlotCount, -1);
    // In an all -1 table no slot has owner 0, yet -1 itself is found, so -1 is matched like any
    // other value.
    EXPECT_FALSE(kelvoSlotOwnersInclude(owners.data(), 0));
    EXPECT_TRUE(kelvoSlotOwnersInclude(owners.data(), -1));
    /* Each slot of a chunk's edges and of the table's ends, alone in the table. */
    for (uint32_t slot : {0u, 1u, 63u, 64u, 65u, 8191u, 16320u, 16383u}) {
        owners[slot] = 7;
        EXPECT_TRUE(kelvoSlotOwnersInclude(owners.data(), 7)) << "slot " << slot;
        EXPECT_FALSE(kelvoSlotOwnersInclude(owners.data(), 6)) << "slot " << slot;
        // 7 + (1 << 16) is 65543, whose low 16 bits equal 7. Finding it false shows the owners are
        // compared as whole 32-bit values.
        EXPECT_FALSE(kelvoSlotOwnersInclude(owners.data(), 7 + (1 << 16))) << "slot " << slot;
        // Put back so that, on the next pass, the next slot is again the only one owned by 7.
        owners[slot] = -1;
    }
}
