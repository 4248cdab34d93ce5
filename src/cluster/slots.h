/*
 * The key-to-slot rule of the cluster: CRC-16/XMODEM of the key, or of its hash tag (the bytes
 * between the first "{" and the first "}" after it, when that tag is not empty), modulo 16384;
 * and the sets and owner tables of slots, which hold a few long runs. Engine-free.
 */
#ifndef KELVO_SLOTS_H
#define KELVO_SLOTS_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t kelvoClusterSlotCount = 16384;

/* CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR). */
uint16_t kelvoCrc16(const char *bytes, size_t length);
/* The slot of a key, 0 to 16383; an empty key is slot 0. */
uint16_t kelvoClusterHashKey(const char *key, size_t length);

/* Slots marked a range at a time, 64 to a word: one range of a node covers thousands of slots. */
struct kelvoSlotSet {
    uint64_t words[kelvoClusterSlotCount / 64];
};
/* Marks `from` to `to`, both included; from <= to < kelvoClusterSlotCount. */
void kelvoSlotSetAddRange(kelvoSlotSet *set, uint32_t from, uint32_t to);
/* Whether every slot is marked. */
bool kelvoSlotSetFull(const kelvoSlotSet *set);

/* Whether `owner` serves a slot of `owners` (kelvoClusterSlotCount entries, one a slot). */
bool kelvoSlotOwnersInclude(const int32_t *owners, int32_t owner);

#endif
