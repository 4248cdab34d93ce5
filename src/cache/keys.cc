/*
 * Cached values and shared maps, engine-free: allocation, building from a
 * walked reply tree, maps, copies, lengths and accessors.
 */
#include "cache/keys.h"
#include "cache/process.h"
#include "runtime/fatal.h"
#include "runtime/log.h"
#include "shm/lock.h"
#include "shm/shmalloc.h"

#include <xxhash.h>

#include <cstddef>
#include <algorithm>
#include <cstring>

namespace {

// Lengths, counts and arena offsets are kept in 32-bit fields; anything past this limit is refused
// or makes the build fail.
constexpr uint64_t kMax32 = 0xFFFFFFFF;
// Slot counts are powers of two that must fit a uint32_t, so 2^31 is the largest count a map may
// grow to.
constexpr uint64_t kMaxSlots = uint64_t{1} << 31;
// Arena bytes guessed per member when a map is created without a measured size; kelvoMapCreate
// multiplies it by the member count.
constexpr uint64_t kGuessEntryBytes = 96;
constexpr uint64_t kGuessMinArena = 256;
/* Up to this many members a length equal to the local count can prove a map complete. */
constexpr uint64_t kSmallMapMembers = 256;
// Bytes of a key before its value union; rkValueSize adds only the chosen type's member, so each
// key block is as large as its own type needs.
constexpr size_t kHeader = offsetof(rk, v);

// Process-wide map state; it holds the seed that every member hash is computed with.
constexpr kelvoCacheProcess::Maps &maps = kelvoCacheProc.maps;

// memcpy reads and writes the 32-bit length fields of entries without relying on alignment or type
// aliasing.
inline uint32_t load32(const char *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline void store32(char *p, uint32_t v) { memcpy(p, &v, sizeof v); }

inline bool isMapType(uint32_t type) { return type == KELVO_HASH || type == KELVO_SET; }

/* Every block of a value comes through here: one value never takes more than its share of the arena. */
void *valueAlloc(size_t size)
{
    // kelvoKeyMaxBytes is an eighth of the shared arena, or 0 when no arena is active, so then
    // every non-empty request fails here.
    if (size > kelvoKeyMaxBytes())
        return nullptr;
    return kelvoShMalloc(size);
}

// A map is one block: the header, then `slots` slot records, then `cap` arena bytes holding the
// entries; arenaOf points just past the last slot.
uint64_t mapBlockSize(uint64_t slots, uint64_t cap) { return sizeof(kelvoMap) + slots * sizeof(kelvoMapSlot) + cap; }

char *arenaOf(kelvoMap *map) { return reinterpret_cast<char *>(kelvoMapSlots(map) + map->slots); }
const char *arenaOf(const kelvoMap *map) { return reinterpret_cast<const char *>(kelvoMapSlots(map) + map->slots); }

/* The member bytes of an entry: after the length of a set entry, after both lengths of a hash entry. */
const char *memberOf(uint32_t type, const char *entry) { return entry + (type == KELVO_SET ? 4 : 8); }

// The block is sized by mapBlockSize and every slot is cleared; arena bytes are left as they are,
// since writeEntry clears each entry it places.
kelvoMap *mapAlloc(uint32_t type, uint64_t slots, uint64_t cap)
{
    kelvoAssert(type == KELVO_HASH || type == KELVO_SET);
    auto *map = static_cast<kelvoMap *>(valueAlloc(mapBlockSize(slots, cap)));
    if (!map)
        return nullptr;
    map->live = 0;
    map->slots = static_cast<uint32_t>(slots);
    // Offsets below KELVO_MAP_MIN_OFF are never entries (kelvoMapSlotEncodeOff asserts this), so
    // the first entry goes in at that offset.
    map->used = KELVO_MAP_MIN_OFF;
    map->entries_cap = static_cast<uint32_t>(cap);
    memset(static_cast<void *>(kelvoMapSlots(map)), 0, slots * sizeof(kelvoMapSlot));
    return map;
}

/* The slot count for `members` at the load limit, or 0 when there is none. */
uint64_t slotsFor(uint64_t members)
{
    // The slot count must keep members within 85% of the slots. Example: 6 members need
    // ceil(600/85) = 8 slots, and 2 doubles to 8; 7 members need 10, which gives 16.
    if (members == 0 || members > kMax32 - 1)
        return 0;
    uint64_t need = (members * 100 + 84) / 85;
    uint64_t slots = 2;
    while (slots < need)
        slots <<= 1;
    return slots <= kMaxSlots ? slots : 0;
}

/* The first empty slot on the probe path of `hash`, or slots when there is none. */
uint32_t emptySlotFor(const kelvoMap *map, uint64_t hash)
{
    // Linear probing from the hash's low bits; the mask works because slot counts are powers of
    // two. No match is checked, which is enough only for a freshly built copy.
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    uint32_t mask = map->slots - 1;
    uint32_t i = static_cast<uint32_t>(hash) & mask;
    for (uint32_t probe = 0; probe < map->slots; probe++, i = (i + 1) & mask) {
        if (kelvoMapSlotIsEmpty(&slots[i]))
            return i;
    }
    return map->slots;
}

/*
 * A compact copy into a new block of `slots` slots and `cap` arena bytes:
 * only the entries slots point at, placed by their stored hashes. Null when
 * they do not fit or memory is short.
 */
kelvoMap *mapCopy(uint32_t type, const kelvoMap *src, uint64_t slots, uint64_t cap)
{
    // The arena is given at least the reserved head, so an empty source still yields a valid
    // block.
    kelvoMap *dst = mapAlloc(type, slots, cap < KELVO_MAP_MIN_OFF ? KELVO_MAP_MIN_OFF : cap);
    if (!dst)
        return nullptr;
    const kelvoMapSlot *from = kelvoMapSlots(src);
    kelvoMapSlot *to = kelvoMapSlots(dst);
    char *arena = arenaOf(dst);
    /* Entries keep their arena order, which is the order the server listed them in. */
    for (uint32_t i : kelvoMapSlotsInArenaOrder(src)) {
        // Each entry is copied at its live size, worked out from the slot's flags, not from the
        // bytes it once took.
        uint32_t flags = kelvoMapSlotFlags(&from[i]);
        const char *entry = kelvoMapEntryAtConst(src, &from[i]);
        uint32_t size = kelvoMapEntryLiveSize(type, entry, flags);
        uint32_t at = emptySlotFor(dst, from[i].hash);
        // A destination too small for the entries or without a free probe slot is freed whole; the
        // source stays as it was.
        if (uint64_t{dst->used} + size > dst->entries_cap || at == dst->slots) {
            kelvoShFree(dst);
            return nullptr;
        }
        memcpy(arena + dst->used, entry, size);
        // A hash entry whose slot has no value flag is copied without value bytes, so its stored
        // value length is reset to 0 to match.
        if (type == KELVO_HASH && !(flags & KELVO_MAP_SLOT_VALUE))
            store32(arena + dst->used + 4, 0);
        // Hash, flags and member length carry over unchanged; only the offset changes, to where
        // the entry now sits.
        to[at] = {from[i].hash, kelvoMapSlotEncodeOff(dst->used, flags), from[i].len};
        dst->used += size;
        dst->live++;
    }
    return dst;
}

/* Arena bytes of the entries a map's slots point at, with the reserved head. */
uint64_t liveArenaBytes(uint32_t type, const kelvoMap *map)
{
    // The count starts at the reserved head because a new arena must start its entries past it;
    // only entries that slots point at are counted, so replaced ones are left out.
    uint64_t total = KELVO_MAP_MIN_OFF;
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    for (uint32_t i = 0; i < map->slots; i++) {
        if (!kelvoMapSlotIsEmpty(&slots[i]))
            total += kelvoMapEntryLiveSize(type, kelvoMapEntryAtConst(map, &slots[i]), kelvoMapSlotFlags(&slots[i]));
    }
    if (total > kMax32)
        kelvoPanic("entry arena exceeds 32-bit offsets\n");
    return total;
}

void writeEntry(uint32_t type, char *at, uint64_t size, const char *member, uint32_t length, const char *value,
                uint32_t valueLength)
{
    // Clearing the whole rounded size zeroes the padding. The layout is a 32-bit member length,
    // for a hash a 32-bit value length, then member bytes and value bytes, with no terminator.
    memset(at, 0, size);
    store32(at, length);
    if (type == KELVO_HASH)
        store32(at + 4, valueLength);
    char *bytes = const_cast<char *>(memberOf(type, at));
    if (length)
        memcpy(bytes, member, length);
    if (valueLength)
        memcpy(bytes + length, value, valueLength);
}

/* --- building from a walked tree --- */

constexpr uint16_t kBuildFlagsDropped =
    KELVO_INTERNED | KELVO_KEY_INITIALIZED | KELVO_KEY_LEN | KELVO_KEY_EXISTS | KELVO_KEY_FILL_REVERSE;

/* A string member of a map, or false for any other shape or a length past 32 bits. */
bool stringMember(const kelvoNodeReader *reader, const void *node, kelvoNode *out)
{
    *out = reader->shape(node);
    // Only strings whose length fits 32 bits can become map members or values.
    return out->shape == KELVO_NODE_STRING && out->len <= kMax32;
}

// Two passes: the first checks every node and sums the exact arena bytes so the map is created
// once and never grows while filling. A hash reply lists field, value, field, value, so its count
// must be even.
rk *mapFromNodes(uint32_t type, uint16_t flags, const kelvoNodeReader *reader, const void *root, uint64_t n)
{
    if (type == KELVO_HASH && n % 2)
        return nullptr;
    uint64_t step = type == KELVO_HASH ? 2 : 1;
    uint64_t arena = KELVO_MAP_MIN_OFF;
    // `value` is zeroed so that for a set its length adds nothing to the entry size.
    kelvoNode member, value{};
    for (uint64_t i = 0; i < n; i += step) {
        if (!stringMember(reader, reader->child(root, i), &member))
            return nullptr;
        if (step == 2 && !stringMember(reader, reader->child(root, i + 1), &value))
            return nullptr;
        // Example: a hash field of 3 bytes with a value of 4 takes (3 + 4 + 15) rounded down to a
        // multiple of 8, that is 16 bytes.
        arena += kelvoMapEntrySize(type, member.len, value.len, step == 2 ? KELVO_MAP_WITH_VALUE : KELVO_MAP_NO_VALUE);
        if (arena > kMax32)
            return nullptr;
    }
    // There are n / step members: 4 nodes of a hash are 2 fields.
    rk *key = kelvoMapKeyCreate(type, n / step, arena);
    if (!key)
        return nullptr;
    for (uint64_t i = 0; i < n; i += step) {
        member = reader->shape(reader->child(root, i));
        int rc;
        if (step == 2) {
            value = reader->shape(reader->child(root, i + 1));
            // Hash puts replace, so a field listed twice keeps its last value; set puts do not, so
            // a repeated member is stored once.
            rc = kelvoMapPut(type, &key->v.map, member.data, member.len, KELVO_MAP_WITH_VALUE, 0, value.data, value.len,
                             1);
        } else {
            rc = kelvoMapPut(type, &key->v.map, member.data, member.len, KELVO_MAP_NO_VALUE, 0, nullptr, 0, 0);
        }
        if (rc != 0) {
            kelvoKeyFree(key);
            return nullptr;
        }
    }
    // The map is not marked with a known length here: only lists and sorted sets pass through
    // markComplete.
    key->flags |= flags;
    return key;
}

// With KELVO_KEY_FULL the count built is also recorded as the value's known length.
void markComplete(rk *key, uint16_t flags, uint32_t count)
{
    key->flags |= flags | KELVO_KEY_INITIALIZED;
    if (flags & KELVO_KEY_FULL) {
        key->flags |= KELVO_KEY_LEN;
        key->len = count;
    }
}

// List elements are strings or nils. Example: ["ab", nil, "c"] needs 3 + 2 = 5 value bytes, and
// its index reads {0,2}, {nil,0}, {3,1}.
rk *listFromNodes(uint16_t flags, const kelvoNodeReader *reader, const void *root, uint64_t n)
{
    if (n > kMax32)
        return nullptr;
    uint64_t area = 0;
    for (uint64_t i = 0; i < n; i++) {
        kelvoNode e = reader->shape(reader->child(root, i));
        if (e.shape == KELVO_NODE_STRING)
            area += e.len + 1;
        else if (e.shape != KELVO_NODE_NIL)
            return nullptr;
        if (area > kMax32)
            return nullptr;
    }
    // One block holds the index array followed by the value bytes, each value ended by a
    // terminator; offsets in the index are relative to the start of the value bytes.
    uint64_t blockBytes = n * sizeof(kelvoListIndex) + area;
    rk *key = rkKeyAlloc(KELVO_LIST);
    // If the key was made but its block was not, the key still lacks KELVO_KEY_INITIALIZED, so
    // kelvoKeyFree does not touch its block pointer.
    auto *block = key ? static_cast<kelvoListIndex *>(valueAlloc(blockBytes)) : nullptr;
    if (!block) {
        kelvoKeyFree(key);
        return nullptr;
    }
    char *values = reinterpret_cast<char *>(block + n);
    uint32_t used = 0;
    for (uint64_t i = 0; i < n; i++) {
        kelvoNode e = reader->shape(reader->child(root, i));
        if (e.shape == KELVO_NODE_NIL) {
            block[i] = {KELVO_LIST_NIL_OFF, 0};
            continue;
        }
        block[i] = {used, static_cast<uint32_t>(e.len)};
        memcpy(values + used, e.data, e.len);
        values[used + e.len] = '\0';
        used += static_cast<uint32_t>(e.len + 1);
    }
    // The second pass must place exactly the bytes the first pass counted; the reader has to give
    // the same nodes both times.
    kelvoAssert(used == area);
    key->v.list = {block, static_cast<uint32_t>(n), used};
    markComplete(key, flags, static_cast<uint32_t>(n));
    return key;
}

/* A sorted-set element: a member (string or nil) with, for a [member, score] pair, its score. */
bool zsetElement(const kelvoNodeReader *reader, const void *node, kelvoNode *member, double *score)
{
    *score = 0;
    *member = reader->shape(node);
    if (member->shape == KELVO_NODE_AGGREGATE) {
        if (member->elements != 2)
            return false;
        kelvoNode s = reader->shape(reader->child(node, 1));
        if (s.shape != KELVO_NODE_DOUBLE)
            return false;
        *score = s.dval;
        *member = reader->shape(reader->child(node, 0));
    }
    // A bare element has score 0; a pair must be exactly [member, double]. A nil member is
    // accepted and stored without bytes.
    return member->shape == KELVO_NODE_NIL || (member->shape == KELVO_NODE_STRING && member->len <= kMax32);
}

rk *zsetFromNodes(uint16_t flags, const kelvoNodeReader *reader, const void *root, uint64_t n)
{
    if (n > kMax32)
        return nullptr;
    kelvoNode member;
    double score;
    uint64_t bytes = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (!zsetElement(reader, reader->child(root, i), &member, &score))
            return nullptr;
        if (member.shape == KELVO_NODE_STRING)
            bytes += member.len + 1;
        if (bytes > kMax32)
            return nullptr;
    }
    // The records array is checked against the per-value limit before anything is allocated; the
    // member buffer is checked again by valueAlloc.
    if (n * sizeof(kelvoZSetRecord) + bytes > kelvoKeyMaxBytes())
        return nullptr;
    rk *key = rkKeyAlloc(KELVO_ZSET);
    if (!key)
        return nullptr;
    /* Freed as a whole from here on, whatever was reached. */
    key->flags |= KELVO_KEY_INITIALIZED;
    rkZSet *z = &key->v.zset;
    z->records = static_cast<kelvoZSetRecord *>(valueAlloc(n * sizeof(kelvoZSetRecord)));
    z->members.data = bytes ? static_cast<char *>(valueAlloc(bytes)) : nullptr;
    if (!z->records || (bytes && !z->members.data)) {
        kelvoKeyFree(key);
        return nullptr;
    }
    // The buffer's capacity equals the sum of length + 1 of every member, so each kelvoBufferCat
    // below fits without reallocating, which keeps the member pointers taken before it valid.
    z->members.cap = static_cast<uint32_t>(bytes);
    z->count = static_cast<uint32_t>(n);
    // With KELVO_KEY_FILL_REVERSE the elements are stored last to first: element 0 of an n-element
    // reply lands in record n - 1.
    bool reverse = flags & KELVO_KEY_FILL_REVERSE;
    for (uint64_t i = 0; i < n; i++) {
        zsetElement(reader, reader->child(root, i), &member, &score);
        kelvoZSetRecord *r = &z->records[reverse ? n - 1 - i : i];
        *r = {nullptr, 0, 0, score};
        if (member.shape == KELVO_NODE_STRING) {
            r->member = z->members.data + z->members.used;
            r->len = static_cast<uint32_t>(member.len);
            kelvoAssert(kelvoBufferCat(&z->members, member.data, member.len) == 0);
        }
    }
    // The fill-order flag is only an instruction for this build and is not kept on the key.
    markComplete(key, flags & ~KELVO_KEY_FILL_REVERSE, static_cast<uint32_t>(n));
    return key;
}

// Zero is always answered with the shared interned key, so the flags passed are not applied to it.
rk *integerKey(int64_t value, uint16_t flags)
{
    if (value == 0)
        return kelvoZeroKey;
    rk *key = rkKeyAlloc(KELVO_INTEGER);
    if (!key)
        return nullptr;
    // An integer is complete once read, so it is always marked full.
    key->flags = flags | KELVO_KEY_FULL;
    key->v.integer = value;
    return key;
}

/* The copy of a value without storage: its type and recorded length. */
rk *lengthOnlyCopy(const rk *key)
{
    // Only a value whose length is known can be copied this way; otherwise there is nothing to
    // copy and the result is null.
    if (!(key->flags & KELVO_KEY_LEN))
        return nullptr;
    rk *copy = rkKeyAlloc(key->type);
    if (!copy)
        return nullptr;
    copy->flags = KELVO_KEY_LEN;
    copy->len = key->len;
    return copy;
}

// The copy is marked only KELVO_KEY_INITIALIZED; the source's other flags and its recorded length
// are not carried over.
rk *listCopy(const rk *key)
{
    rk *copy = rkKeyAlloc(KELVO_LIST);
    if (!copy)
        return nullptr;
    copy->flags = KELVO_KEY_INITIALIZED;
    const rkList &src = key->v.list;
    // An empty list copy keeps a null block, which kelvoKeyArrayConst and kelvoListElement treat
    // as no elements.
    if (src.count == 0)
        return copy;
    size_t bytes = size_t{src.count} * sizeof(kelvoListIndex) + src.bytes;
    auto *block = static_cast<kelvoListIndex *>(valueAlloc(bytes));
    if (!block) {
        kelvoKeyFree(copy);
        return nullptr;
    }
    // One memcpy moves index and value bytes together, since the index's offsets are relative to
    // the block.
    memcpy(static_cast<void *>(block), src.block, bytes);
    copy->v.list = {block, src.count, src.bytes};
    return copy;
}

/* An initialised hash or set around a map, or null (the map freed) when memory is short. */
rk *mapKey(uint32_t type, kelvoMap *map)
{
    // The key takes the map: when its own allocation fails the map is freed, so callers never free
    // it after this call.
    if (!map)
        return nullptr;
    rk *key = rkKeyAlloc(type);
    if (!key) {
        kelvoMapFree(map);
        return nullptr;
    }
    key->flags = KELVO_KEY_INITIALIZED;
    key->v.map = map;
    return key;
}

rk *mapKeyCopy(const rk *key)
{
    const kelvoMap *map = key->v.map;
    // The copy keeps the slot count but sizes its arena to the live entries, so bytes left by
    // replaced entries are dropped.
    return mapKey(key->type, mapCopy(key->type, map, map->slots, liveArenaBytes(key->type, map)));
}

/* Whether every member of a map is known well enough for the map to be the whole value. */
bool mapMembersComplete(uint32_t type, const kelvoMap *map)
{
    // A hash counts as complete only when every member carries its value; a set, when no member is
    // recorded as absent.
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    for (uint32_t i = 0; i < map->slots; i++) {
        if (kelvoMapSlotIsEmpty(&slots[i]))
            continue;
        uint32_t flags = kelvoMapSlotFlags(&slots[i]);
        if (type == KELVO_HASH ? !(flags & KELVO_MAP_SLOT_VALUE) : (flags & KELVO_MAP_SLOT_ABSENT) != 0)
            return false;
    }
    return true;
}

} // namespace

/* --- interned values --- */

const kelvoInternedKeySet kelvoInternedKeys = {
    {KELVO_NIL, KELVO_INTERNED | KELVO_KEY_FULL, 0, {}},
    {KELVO_NIL, KELVO_INTERNED | KELVO_KEY_EXISTS, 0, {}},
    {KELVO_INTEGER, KELVO_INTERNED | KELVO_KEY_FULL, 0, {}},
    {KELVO_STRING, KELVO_INTERNED | KELVO_KEY_FULL, 0, {{"", 0, 0}}},
    {KELVO_LIST, KELVO_INTERNED | KELVO_KEY_FULL, 0, {}},
    {KELVO_HASH, KELVO_INTERNED | KELVO_KEY_FULL, 0, {}},
    {KELVO_SET, KELVO_INTERNED | KELVO_KEY_FULL, 0, {}},
    {KELVO_ZSET, KELVO_INTERNED | KELVO_KEY_FULL, 0, {}},
};

/* --- seed and limits --- */

void kelvoMapSetSeed(uint64_t seed) { maps.memberSeed = seed; }

// Slots store the hash and lookups compare it with a freshly computed one, so every process
// reading a shared map must use the seed the map was built with.
uint64_t kelvoMapMemberHash(const char *member, size_t length)
{
    return XXH3_64bits_withSeed(member, length, maps.memberSeed);
}

// With no active arena this returns 0, which valueAlloc and kelvoBufferCat turn into refusal of
// every non-empty value.
size_t kelvoKeyMaxBytes(void) { return kelvoShArenaActive() ? kelvoShSize() / 8 : 0; }

/* --- building and freeing --- */

size_t rkValueSize(uint32_t type)
{
    // Each type's key is the common header plus only its own member of the value union; nil values
    // are interned and never allocated.
    switch (type) {
    case KELVO_STRING:
        return kHeader + sizeof(rkString);
    case KELVO_INTEGER:
        return kHeader + sizeof(int64_t);
    case KELVO_HASH:
    case KELVO_SET:
        return kHeader + sizeof(kelvoMap *);
    case KELVO_LIST:
        return kHeader + sizeof(rkList);
    case KELVO_ZSET:
        return kHeader + sizeof(rkZSet);
    case KELVO_NIL:
        kelvoPanic("NIL keys should never be allocated\n");
    default:
        kelvoUnreachable();
    }
}

// The key comes zeroed with its flags clear, so it is not yet initialised, and with its length
// unknown.
rk *rkKeyAlloc(uint32_t type)
{
    size_t size = rkValueSize(type);
    auto *key = static_cast<rk *>(valueAlloc(size));
    if (!key)
        return nullptr;
    memset(static_cast<void *>(key), 0, size);
    key->type = type;
    key->len = KELVO_KEY_LEN_UNKNOWN;
    return key;
}

// Header, bytes and a terminator share one block; the string's data points just past the header.
rk *rkStringKeyAlloc(const char *bytes, size_t length, uint16_t flags)
{
    if (length > kMax32)
        return nullptr;
    size_t header = rkValueSize(KELVO_STRING);
    auto *key = static_cast<rk *>(valueAlloc(header + length + 1));
    if (!key)
        return nullptr;
    memset(static_cast<void *>(key), 0, header);
    char *data = reinterpret_cast<char *>(key) + header;
    if (length)
        memcpy(data, bytes, length);
    data[length] = '\0';
    key->type = KELVO_STRING;
    key->flags = flags | KELVO_KEY_INITIALIZED;
    key->len = KELVO_KEY_LEN_UNKNOWN;
    key->v.str = {data, static_cast<uint32_t>(length), 0};
    return key;
}

// arenaBytes 0 means no measured size, and kelvoMapCreate guesses one from the member count.
rk *kelvoMapKeyCreate(uint32_t type, uint64_t members, uint64_t arenaBytes)
{
    if (!isMapType(type))
        return nullptr;
    return mapKey(type, arenaBytes ? kelvoMapCreateSized(type, members, arenaBytes) : kelvoMapCreate(type, members));
}

rk *kelvoHashCreate(uint64_t fields) { return kelvoMapKeyCreate(KELVO_HASH, fields, 0); }

// A nil reply gives the nil key whatever type was asked for. Flags that describe internal state
// are dropped from what the caller passes, so they are set only by this code.
rk *kelvoKeyFromNodes(uint32_t type, uint16_t flags, const kelvoNodeReader *reader, const void *root)
{
    kelvoNode node = reader->shape(root);
    bool full = flags & KELVO_KEY_FULL;
    uint16_t kept = flags & ~kBuildFlagsDropped;
    if (node.shape == KELVO_NODE_NIL)
        return kelvoNilKey;
    switch (type) {
    case KELVO_STRING:
        if (node.shape != KELVO_NODE_STRING)
            return nullptr;
        /* An empty string is only worth keeping as what it is: an existing, empty value. */
        if (node.len == 0)
            return full ? kelvoEmptyStringKey : nullptr;
        return rkStringKeyAlloc(node.data, node.len, kept);
    case KELVO_INTEGER:
        return node.shape == KELVO_NODE_INTEGER ? integerKey(node.integer, kept) : nullptr;
    case KELVO_HASH:
    case KELVO_SET:
    case KELVO_LIST:
    case KELVO_ZSET:
        break;
    case KELVO_NIL:
        kelvoPanic("NIL keys should never be allocated\n");
    default:
        kelvoUnreachable();
    }
    if (node.shape != KELVO_NODE_AGGREGATE)
        return nullptr;
    // An empty collection gives the nil key when the reply was complete and kelvoEmptyArrayKey
    // otherwise.
    if (node.elements == 0)
        return full ? kelvoNilKey : kelvoEmptyArrayKey;
    if (type == KELVO_LIST)
        return listFromNodes(kept, reader, root, node.elements);
    if (type == KELVO_ZSET)
        return zsetFromNodes(kept | (flags & KELVO_KEY_FILL_REVERSE), reader, root, node.elements);
    return mapFromNodes(type, kept, reader, root, node.elements);
}

rk *kelvoKeyClone(const rk *key)
{
    if (!key)
        return nullptr;
    // Interned keys are never freed, so the same pointer stands for its copy.
    if (key->flags & KELVO_INTERNED)
        return const_cast<rk *>(key);
    switch (key->type) {
    case KELVO_INTEGER: {
        rk *copy = rkKeyAlloc(KELVO_INTEGER);
        if (copy) {
            copy->flags = key->flags;
            copy->len = key->len;
            copy->v.integer = key->v.integer;
        }
        return copy;
    }
    case KELVO_STRING:
        if (!(key->flags & KELVO_KEY_INITIALIZED))
            return lengthOnlyCopy(key);
        // A string copy is built with flags 0; only its bytes are carried over.
        return rkStringKeyAlloc(key->v.str.data, key->v.str.len, 0);
    case KELVO_LIST:
        return key->flags & KELVO_KEY_INITIALIZED ? listCopy(key) : lengthOnlyCopy(key);
    case KELVO_HASH:
    case KELVO_SET:
        return key->flags & KELVO_KEY_INITIALIZED && key->v.map ? mapKeyCopy(key) : lengthOnlyCopy(key);
    case KELVO_ZSET:
        // An initialised sorted set is not copied: the caller gets null; one holding only a length
        // gets a length-only copy.
        return key->flags & KELVO_KEY_INITIALIZED ? nullptr : lengthOnlyCopy(key);
    default:
        /* Another process may have cached the key as something this build does not copy. */
        return nullptr;
    }
}

void kelvoKeyFree(const rk *key)
{
    // Interned keys live outside the arena and are never freed.
    if (!key || (key->flags & KELVO_INTERNED))
        return;
    kelvoShLog(KELVO_LL_DEBUG, "RCFRE: %lx (type: %d, f: %d)", reinterpret_cast<unsigned long>(key),
               static_cast<int>(key->type), static_cast<int>(key->flags));
    auto *k = const_cast<rk *>(key);
    // Only an initialised key owns separately allocated storage; a string's bytes share the key's
    // own block.
    if (k->flags & KELVO_KEY_INITIALIZED) {
        switch (k->type) {
        case KELVO_LIST:
            kelvoShFree(k->v.list.block);
            break;
        case KELVO_ZSET:
            kelvoShFree(k->v.zset.records);
            kelvoShFree(k->v.zset.members.data);
            break;
        case KELVO_HASH:
        case KELVO_SET:
            kelvoMapFree(k->v.map);
            k->v.map = nullptr;
            break;
        default:
            break;
        }
    }
    /* Poison the header: a reader that kept it past its epoch sees garbage, not a plausible value. */
    memset(static_cast<void *>(k), 0xFF, 16);
    kelvoShFree(k);
}

/* --- maps --- */

kelvoMap *kelvoMapCreate(uint32_t type, uint64_t members)
{
    kelvoAssert(type == KELVO_HASH || type == KELVO_SET);
    if (members == 0 || members > kMax32)
        return nullptr;
    // Example: two members guess 192 bytes plus the reserved head, raised to 256 when smaller.
    uint64_t cap = members * kGuessEntryBytes + KELVO_MAP_MIN_OFF;
    return kelvoMapCreateSized(type, members, cap < kGuessMinArena ? kGuessMinArena : cap);
}

kelvoMap *kelvoMapCreateSized(uint32_t type, uint64_t members, uint64_t arenaBytes)
{
    kelvoAssert(type == KELVO_HASH || type == KELVO_SET);
    uint64_t slots = slotsFor(members);
    if (slots == 0 || arenaBytes > kMax32)
        return nullptr;
    // The arena is never smaller than the reserved head, which the first entry must sit past.
    return mapAlloc(type, slots, arenaBytes < KELVO_MAP_MIN_OFF ? KELVO_MAP_MIN_OFF : arenaBytes);
}

void kelvoMapFree(kelvoMap *map) { kelvoShFree(map); }

std::vector<uint32_t> kelvoMapSlotsInArenaOrder(const kelvoMap *map)
{
    std::vector<uint32_t> order;
    if (!map)
        return order;
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    order.reserve(map->live);
    /* Entries start at distinct multiples of 8 below `used`: when the arena is not much larger
     * than its live entries, each slot is placed at its entry's cell and the cells read in turn
     * (a hit of a cached hash or set lists its members this way, without a sort). */
    uint64_t cells = map->used / KELVO_MAP_MIN_OFF;
    // The cell table is used only while it stays near the live count (for 10 live entries, at most
    // 224 cells); a value of 0 marks a cell with no entry, so slots are stored plus one.
    if (cells <= uint64_t{map->live} * 16 + 64) {
        std::vector<uint32_t> at(cells, 0);
        for (uint32_t i = 0; i < map->slots; i++)
            if (!kelvoMapSlotIsEmpty(&slots[i]))
                at[kelvoMapSlotRealOff(&slots[i]) / KELVO_MAP_MIN_OFF] = i + 1;
        for (uint32_t cell : at)
            if (cell)
                order.push_back(cell - 1);
        return order;
    }
    // A sparse arena, full of bytes left by replaced entries, is ordered by sorting the live slots
    // by offset.
    for (uint32_t i = 0; i < map->slots; i++)
        if (!kelvoMapSlotIsEmpty(&slots[i]))
            order.push_back(i);
    std::sort(order.begin(), order.end(), [slots](uint32_t a, uint32_t b) {
        return kelvoMapSlotRealOff(&slots[a]) < kelvoMapSlotRealOff(&slots[b]);
    });
    return order;
}

uint32_t kelvoMapSlotRealOff(const kelvoMapSlot *slot)
{
    kelvoAssert(!kelvoMapSlotIsEmpty(slot));
    // The low bits of `off` hold the slot's flags, and real offsets leave those bits clear, so
    // masking them out gives the offset.
    return slot->off & ~KELVO_MAP_OFF_FLAGS;
}

uint32_t kelvoMapSlotEncodeOff(uint32_t realOff, uint32_t flags)
{
    kelvoAssert(realOff >= KELVO_MAP_MIN_OFF);
    kelvoAssert((flags & ~KELVO_MAP_OFF_FLAGS) == 0);
    return realOff | flags;
}

char *kelvoMapEntryAt(kelvoMap *map, uint32_t off)
{
    kelvoAssert(off >= KELVO_MAP_MIN_OFF);
    kelvoAssert((off & KELVO_MAP_OFF_FLAGS) == 0);
    // The offset must lie within the arena the map reserved, past the reserved head.
    kelvoAssert(off < map->entries_cap);
    return arenaOf(map) + off;
}

const char *kelvoMapEntryAtConst(const kelvoMap *map, const kelvoMapSlot *slot)
{
    uint32_t off = kelvoMapSlotRealOff(slot);
    kelvoAssert(off >= KELVO_MAP_MIN_OFF);
    kelvoAssert(off < map->entries_cap);
    return arenaOf(map) + off;
}

uint64_t kelvoMapEntrySize(uint32_t type, uint64_t memberLen, uint64_t valueLen, int withValue)
{
    kelvoAssert(type == KELVO_HASH || type == KELVO_SET);
    if (memberLen > kMax32 || valueLen > kMax32)
        return UINT64_MAX;
    uint64_t size;
    if (type == KELVO_SET)
        size = (memberLen + 11) & ~uint64_t{7};
    else
        size = (memberLen + (withValue == KELVO_MAP_WITH_VALUE ? valueLen : 0) + 15) & ~uint64_t{7};
    return size > kMax32 ? UINT64_MAX : size;
}

uint32_t kelvoMapEntryLiveSize(uint32_t type, const char *entry, uint32_t slotFlags)
{
    // The value length counts only when the slot has the value flag; without it the entry is sized
    // as a bare member.
    uint64_t valueLen = type == KELVO_HASH && (slotFlags & KELVO_MAP_SLOT_VALUE) ? load32(entry + 4) : 0;
    uint64_t size = kelvoMapEntrySize(type, load32(entry), valueLen, KELVO_MAP_WITH_VALUE);
    if (size > kMax32)
        kelvoPanic("invalid entry size\n");
    return static_cast<uint32_t>(size);
}

// Probes from the hash's low bits. On a miss, `index` is the first empty slot on the path, which
// kelvoMapPut fills; when the table has no empty slot it is map->slots.
int kelvoMapGetSlot(uint32_t type, const kelvoMap *map, uint64_t hash, const char *member, size_t length,
                    uint32_t *index)
{
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    uint32_t mask = map->slots - 1;
    uint32_t i = static_cast<uint32_t>(hash) & mask;
    for (uint32_t probe = 0; probe < map->slots; probe++, i = (i + 1) & mask) {
        const kelvoMapSlot *s = &slots[i];
        if (kelvoMapSlotIsEmpty(s)) {
            *index = i;
            return KELVO_LOOKUP_EMPTY;
        }
        // A match needs equal hash, length and bytes; the hash alone is not trusted.
        if (s->hash == hash && s->len == length &&
            memcmp(memberOf(type, kelvoMapEntryAtConst(map, s)), member, length) == 0) {
            *index = i;
            return KELVO_LOOKUP_FOUND;
        }
    }
    *index = map->slots;
    return KELVO_LOOKUP_EMPTY;
}

int kelvoMapPut(uint32_t type, kelvoMap **map, const char *member, size_t length, int withValue, uint32_t slotFlags,
                const char *value, size_t valueLength, int replace)
{
    kelvoAssert(type == KELVO_HASH || type == KELVO_SET);
    if (!map || !*map || length > kMax32 || (slotFlags & ~KELVO_MAP_OFF_FLAGS))
        return -1;
    uint32_t flags;
    if (withValue == KELVO_MAP_WITH_VALUE) {
        if (type == KELVO_SET || valueLength > kMax32 || (valueLength && !value))
            return -1;
        flags = slotFlags | KELVO_MAP_SLOT_VALUE;
    } else {
        // A set accepts only KELVO_MAP_NO_VALUE; for a hash any mode other than
        // KELVO_MAP_WITH_VALUE is stored without a value.
        if (type == KELVO_SET && withValue != KELVO_MAP_NO_VALUE)
            return -1;
        flags = slotFlags & ~KELVO_MAP_SLOT_VALUE;
        valueLength = 0;
    }
    uint64_t size = kelvoMapEntrySize(type, length, valueLength, withValue);
    if (size > kMax32)
        return -1;
    uint64_t hash = kelvoMapMemberHash(member, length);
    kelvoMap *m = *map;
    uint32_t index;
    int lookup = kelvoMapGetSlot(type, m, hash, member, length, &index);
    // An existing member with replace 0 leaves the map unchanged and still counts as success.
    if (lookup == KELVO_LOOKUP_FOUND && !replace)
        return 0;
    uint64_t added = lookup == KELVO_LOOKUP_FOUND ? 0 : 1;
    uint64_t live = m->live + added;
    uint64_t slots = m->slots;
    // Slots double until the live count stays within 85%. Example: a map of 8 slots holding 6 that
    // gains a 7th needs 8 * 85 = 680 >= 700, which fails, so it grows to 16.
    while (slots * 85 < live * 100) {
        slots <<= 1;
        if (slots > kMaxSlots)
            return -1;
    }
    uint64_t need = uint64_t{m->used} + size;
    if (need > kMax32)
        return -1;
    uint64_t cap = m->entries_cap;
    // The arena doubles until the entry fits; when doubling would pass 32 bits the arena is sized
    // to exactly what is needed.
    while (cap < need) {
        cap <<= 1;
        if (cap > kMax32) {
            cap = need;
            break;
        }
    }
    if (slots != m->slots || cap != m->entries_cap) {
        // Growing copies only the live entries into a new block and frees the old one; the lookup
        // is repeated because every slot position may have moved.
        kelvoMap *grown = mapCopy(type, m, slots, cap);
        if (!grown)
            return -1;
        kelvoShFree(m);
        *map = m = grown;
        lookup = kelvoMapGetSlot(type, m, hash, member, length, &index);
        kelvoAssert(lookup == KELVO_LOOKUP_FOUND || added == 1);
    }
    // A replaced member gets a new entry at the arena's end; its old bytes stay unused until the
    // next copy drops them.
    uint32_t off = m->used;
    writeEntry(type, kelvoMapEntryAt(m, off), size, member, static_cast<uint32_t>(length), value,
               static_cast<uint32_t>(valueLength));
    m->used += static_cast<uint32_t>(size);
    kelvoMapSlots(m)[index] = {hash, kelvoMapSlotEncodeOff(off, flags), static_cast<uint32_t>(length)};
    m->live += static_cast<uint32_t>(added);
    return 0;
}

int kelvoHashPutString(rk *hash, const char *field, size_t fieldLen, const char *value, size_t valueLen)
{
    kelvoAssert(hash != NULL && (hash->flags & KELVO_KEY_INITIALIZED) && hash->type == KELVO_HASH);
    return kelvoMapPut(KELVO_HASH, &hash->v.map, field, fieldLen, KELVO_MAP_WITH_VALUE, 0, value, valueLen, 1);
}

int kelvoKeyFlagExists(rk *key, const char *member, size_t length, int exists)
{
    // Existence facts are recorded only on partial, initialised maps: a full map already knows all
    // its members.
    if (!key || (key->flags & (KELVO_INTERNED | KELVO_KEY_FULL)) || !(key->flags & KELVO_KEY_INITIALIZED) ||
        !isMapType(key->type) || !key->v.map || length > kMax32)
        return -1;
    uint32_t fact = exists ? KELVO_MAP_SLOT_EXISTS : KELVO_MAP_SLOT_ABSENT;
    uint32_t index;
    uint64_t hash = kelvoMapMemberHash(member, length);
    // A member not yet in the map is added as an entry without value, carrying only the fact.
    if (kelvoMapGetSlot(key->type, key->v.map, hash, member, length, &index) != KELVO_LOOKUP_FOUND)
        return kelvoMapPut(key->type, &key->v.map, member, length, KELVO_MAP_NO_VALUE, fact, nullptr, 0, 1);
    kelvoMapSlot *slot = &kelvoMapSlots(key->v.map)[index];
    /* An absent member has no value; a kept value stays with a member known to exist. */
    uint32_t flags = exists ? (kelvoMapSlotFlags(slot) & KELVO_MAP_SLOT_VALUE) | fact : fact;
    slot->off = kelvoMapSlotEncodeOff(kelvoMapSlotRealOff(slot), flags);
    return 0;
}

const void *kelvoMapPublicEntry(uint32_t type, const char *entry, uint32_t slotFlags)
{
    // Entries sit on boundaries that leave the tag bits clear, so the tag can share the pointer.
    kelvoAssert(((uintptr_t)entry & KELVO_MAP_PUBLIC_FLAGS) == 0);
    // The tag tells readers the entry's layout: a set member, a hash member with a value, or, as
    // 0, a hash member without one.
    uintptr_t tag =
        type == KELVO_SET ? KELVO_MAP_TAG_MEMBER : (slotFlags & KELVO_MAP_SLOT_VALUE ? KELVO_MAP_TAG_VALUE : 0);
    return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(entry) | tag);
}

kelvoMapMember kelvoMapReadEntry(const void *publicEntry)
{
    auto p = reinterpret_cast<uintptr_t>(publicEntry);
    uintptr_t tag = p & KELVO_MAP_PUBLIC_FLAGS;
    const char *entry = reinterpret_cast<const char *>(p & ~KELVO_MAP_PUBLIC_FLAGS);
    kelvoMapMember m{};
    m.nameLen = load32(entry);
    // A set entry has only its 4-byte length before the member; a hash entry has two lengths
    // before the member, and the value follows the member.
    if (tag == KELVO_MAP_TAG_MEMBER) {
        m.name = entry + 4;
        return m;
    }
    m.name = entry + 8;
    if (tag == KELVO_MAP_TAG_VALUE) {
        m.hasValue = true;
        m.value = m.name + m.nameLen;
        m.valueLen = load32(entry + 4);
    }
    return m;
}

const void *kelvoMapGetEx(const rk *key, int *state, const char *member, size_t length)
{
    int ignored;
    if (!state)
        state = &ignored;
    *state = KELVO_MEMBER_UNKNOWN;
    // An interned key holds no members: a full one proves the member absent, anything else leaves
    // it unknown.
    if (key->flags & KELVO_INTERNED) {
        if (key->flags & KELVO_KEY_FULL)
            *state = KELVO_MEMBER_ABSENT;
        return nullptr;
    }
    if (!isMapType(key->type) || !(key->flags & KELVO_KEY_INITIALIZED) || !key->v.map || length > kMax32)
        return nullptr;
    const kelvoMap *map = key->v.map;
    uint32_t index;
    if (kelvoMapGetSlot(key->type, map, kelvoMapMemberHash(member, length), member, length, &index) !=
        KELVO_LOOKUP_FOUND) {
        // A miss proves absence only in a full map; in a partial one the member stays unknown.
        if (key->flags & KELVO_KEY_FULL)
            *state = KELVO_MEMBER_ABSENT;
        return nullptr;
    }
    const kelvoMapSlot *slot = &kelvoMapSlots(map)[index];
    uint32_t flags = kelvoMapSlotFlags(slot);
    if (flags & KELVO_MAP_SLOT_ABSENT) {
        *state = KELVO_MEMBER_ABSENT;
        return nullptr;
    }
    *state = KELVO_MEMBER_EXISTS;
    // A member known to exist but read without its bytes or value yields KELVO_MEMBER_EXISTS with
    // a null entry.
    if ((flags & (KELVO_MAP_SLOT_EXISTS | KELVO_MAP_SLOT_VALUE)) == KELVO_MAP_SLOT_EXISTS)
        return nullptr;
    return kelvoMapPublicEntry(key->type, kelvoMapEntryAtConst(map, slot), flags);
}

const void *kelvoMapGetRandEntryWith(const rk *key, uint32_t (*draw)(uint32_t upper, void *ctx), void *ctx)
{
    kelvoAssert(key != NULL && (key->type == KELVO_HASH || key->type == KELVO_SET) && (key->flags & KELVO_KEY_FULL));
    if ((key->flags & KELVO_INTERNED) || !(key->flags & KELVO_KEY_INITIALIZED) || !key->v.map || key->v.map->live == 0)
        return nullptr;
    const kelvoMap *map = key->v.map;
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    for (;;) {
        // The draw is asked for an index up to slots - 1 and redrawn until it lands on a live
        // member not recorded absent.
        uint32_t i = draw(map->slots - 1, ctx);
        if (i < map->slots && !kelvoMapSlotIsEmpty(&slots[i]) &&
            !(kelvoMapSlotFlags(&slots[i]) & KELVO_MAP_SLOT_ABSENT))
            return kelvoMapPublicEntry(key->type, kelvoMapEntryAtConst(map, &slots[i]), kelvoMapSlotFlags(&slots[i]));
    }
}

// Index -1 makes the first call to kelvoMapIteratorNext start at slot 0.
void kelvoMapIteratorInit(kelvoMapIterator *it, const rk *key)
{
    kelvoAssert((key->flags & KELVO_INTERNED) || isMapType(key->type) || key->type == KELVO_NIL);
    *it = {key, 0, 0, nullptr, -1};
}

bool kelvoMapIteratorNext(kelvoMapIterator *it)
{
    const rk *key = it->key;
    it->slotFlags = 0;
    it->spare = 0;
    it->entry = nullptr;
    if ((key->flags & KELVO_INTERNED) || !isMapType(key->type) || !(key->flags & KELVO_KEY_INITIALIZED) || !key->v.map)
        return false;
    const kelvoMap *map = key->v.map;
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    // Members come in slot order, not arena order; kelvoMapSlotsInArenaOrder gives the server's
    // order.
    for (int64_t i = it->index + 1; i < map->slots; i++) {
        if (kelvoMapSlotIsEmpty(&slots[i]))
            continue;
        it->index = i;
        it->slotFlags = kelvoMapSlotFlags(&slots[i]);
        it->entry = kelvoMapPublicEntry(key->type, kelvoMapEntryAtConst(map, &slots[i]), it->slotFlags);
        return true;
    }
    // Parking the index at the end keeps later calls returning false.
    it->index = map->slots;
    return false;
}

/* --- lists and buffers --- */

const char *kelvoListElement(const rk *list, uint32_t index, uint32_t *length)
{
    const kelvoListIndex *block = kelvoKeyArrayConst(list);
    *length = 0;
    // Out-of-range indexes, nil elements and lists without a block all yield null and length 0.
    if (!block || index >= list->v.list.count || block[index].off == KELVO_LIST_NIL_OFF)
        return nullptr;
    *length = block[index].len;
    return reinterpret_cast<const char *>(block + list->v.list.count) + block[index].off;
}

int kelvoBufferCat(kelvoMemberBuffer *buffer, const char *bytes, size_t length)
{
    // Each member takes its length plus a terminator, and `used` must stay within 32 bits.
    if (uint64_t{buffer->used} + length > 0xFFFFFFFE)
        return -1;
    // Grows to exactly what is needed. Example: used 10, cap 12, length 3: 2 spare bytes cannot
    // hold 3 plus a terminator, so the buffer becomes 14 bytes.
    if (buffer->cap - buffer->used <= length) {
        uint64_t grown = uint64_t{buffer->used} + length + 1;
        if (grown > kelvoKeyMaxBytes())
            return -1;
        auto *data = static_cast<char *>(kelvoShRealloc(buffer->data, grown));
        if (!data)
            return -1;
        buffer->data = data;
        buffer->cap = static_cast<uint32_t>(grown);
    }
    if (length)
        memcpy(buffer->data + buffer->used, bytes, length);
    buffer->data[buffer->used + length] = '\0';
    buffer->used += static_cast<uint32_t>(length + 1);
    return 0;
}

/* --- lengths --- */

uint32_t kelvoKeyLocalLen(const rk *key)
{
    // Counts only what is held here: an interned or uninitialised key holds nothing.
    if ((key->flags & KELVO_INTERNED) || !(key->flags & KELVO_KEY_INITIALIZED))
        return 0;
    switch (key->type) {
    case KELVO_STRING:
        return key->v.str.len;
    case KELVO_LIST:
        return key->v.list.count;
    case KELVO_HASH:
    case KELVO_SET:
        return key->v.map ? key->v.map->live : 0;
    case KELVO_ZSET:
        return key->v.zset.count;
    default:
        return 0;
    }
}

// A recorded length wins; otherwise a full key's local count is its length, and -1 means unknown.
int64_t kelvoKeyRealLen(const rk *key)
{
    if (key->flags & KELVO_INTERNED)
        return 0;
    if (key->flags & KELVO_KEY_LEN)
        return key->len;
    if (!(key->flags & KELVO_KEY_FULL))
        return -1;
    return kelvoKeyLocalLen(key);
}

// `total` follows kelvoKeyRealLen's rules: an interned list is 0 long, an unknown total is -1.
void kelvoListLen(const rk *list, uint32_t *local, int64_t *total)
{
    uint32_t count = kelvoKeyLocalLen(list);
    if (local)
        *local = count;
    if (!total)
        return;
    if (list->flags & KELVO_INTERNED)
        *total = 0;
    else if (list->flags & KELVO_KEY_LEN)
        *total = list->len;
    else
        *total = list->flags & KELVO_KEY_FULL ? int64_t{count} : -1;
}

int kelvoKeySetLen(rk *key, uint64_t length)
{
    if ((key->flags & KELVO_INTERNED) || length > kMax32)
        return -1;
    // A length equal to the local count makes the key full when it is a list, or a map of at most
    // kSmallMapMembers members that mapMembersComplete accepts. Example: a list holding 3 told 3
    // becomes full; a map of 300 only records the length.
    bool matches = length > 0 && length == kelvoKeyLocalLen(key);
    bool complete = matches && (key->type == KELVO_LIST || (isMapType(key->type) && length <= kSmallMapMembers &&
                                                            mapMembersComplete(key->type, key->v.map)));
    if (complete) {
        // A full key's length is its local count, so the recorded length is dropped.
        key->flags = static_cast<uint16_t>((key->flags | KELVO_KEY_FULL) & ~KELVO_KEY_LEN);
        return 0;
    }
    key->len = static_cast<uint32_t>(length);
    key->flags |= KELVO_KEY_LEN;
    return 0;
}

bool kelvoIsNilCollection(const rk *key)
{
    kelvoAssert(key->type == KELVO_LIST || key->type == KELVO_HASH || key->type == KELVO_SET ||
                key->type == KELVO_NIL || key->type == KELVO_ZSET);
    // Nil keys and every interned key stand for a collection that does not exist or has nothing
    // cached.
    return key->type == KELVO_NIL || (key->flags & KELVO_INTERNED);
}

/* --- accessors --- */

char *kelvoKeyString(rk *key, uint32_t *length) { return const_cast<char *>(kelvoKeyStringConst(key, length)); }

const char *kelvoKeyStringConst(const rk *key, uint32_t *length)
{
    kelvoAssert((key->flags & KELVO_INTERNED) || key->type == KELVO_STRING);
    // An interned key of another type reads as the empty string.
    if (key->type != KELVO_STRING) {
        *length = 0;
        return "";
    }
    *length = key->v.str.len;
    return key->v.str.data;
}

kelvoListIndex *kelvoKeyArray(rk *key) { return const_cast<kelvoListIndex *>(kelvoKeyArrayConst(key)); }

const kelvoListIndex *kelvoKeyArrayConst(const rk *key)
{
    kelvoAssert((key->flags & KELVO_INTERNED) || key->type == KELVO_LIST);
    // Interned and uninitialised lists have no block.
    if ((key->flags & KELVO_INTERNED) || !(key->flags & KELVO_KEY_INITIALIZED))
        return nullptr;
    return key->v.list.block;
}

kelvoMap **kelvoKeyMapPtr(rk *key)
{
    kelvoAssert(!(key->flags & KELVO_INTERNED) && (key->type == KELVO_HASH || key->type == KELVO_SET));
    return &key->v.map;
}

const kelvoMap *kelvoKeyMapConst(const rk *key)
{
    kelvoAssert((key->flags & KELVO_INTERNED) || (key->type == KELVO_HASH || key->type == KELVO_SET));
    // Interned keys have no map, so null comes back for them.
    return key->flags & KELVO_INTERNED ? nullptr : key->v.map;
}

rkZSet *kelvoKeyZSet(rk *key)
{
    // Only a non-interned sorted set has storage to change.
    kelvoAssert(!(key->flags & KELVO_INTERNED) && key->type == KELVO_ZSET);
    return &key->v.zset;
}

const rkZSet *kelvoKeyZSetConst(const rk *key)
{
    // An interned key passes the check and still gets the address of its sorted-set member.
    kelvoAssert((key->flags & KELVO_INTERNED) || key->type == KELVO_ZSET);
    return &key->v.zset;
}
