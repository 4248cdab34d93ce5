/* Shared ck_rhs sets: their arena allocator, map size and preallocated reset, room before inserts. */
#include "cache/rhs_map.h"
#include "cache/process.h"
#include "runtime/fatal.h"
#include "shm/epoch.h"
#include "shm/lock.h"
#include "shm/shmalloc.h"

#include <cstdlib>

namespace {

// ENTRY is the size of the epoch entry that sits in front of every map; entryOf steps back by it
// to reach the block that kelvoShMalloc returned, which is the pointer that must be freed or
// retired.
constexpr size_t ENTRY = sizeof(kelvoEpochEntry);
static_assert(ENTRY == 16, "a map's epoch entry is the 16 bytes in front of it");

// The allocator hooks share this process-local state: the pending block, the held maps and their
// holder count, the sticky allocation-failure flag, and the size measured on a probe set.
constexpr kelvoCacheProcess::Maps &maps = kelvoCacheProc.maps;

kelvoEpochEntry *entryOf(void *map) { return reinterpret_cast<kelvoEpochEntry *>(static_cast<char *>(map) - ENTRY); }

void destroyMap(kelvoEpochEntry *entry)
{
    kelvoShLog(KELVO_LL_DEBUG, "EPOCH[destroy]: %lx", reinterpret_cast<unsigned long>(entry));
    kelvoShFree(entry);
}

// The whole block, entry included, goes to kelvoGlobalEpochRetire with destroyMap as the function
// that later frees it.
void retireMap(void *map) { kelvoGlobalEpochRetire(entryOf(map), destroyMap); }

// A pending block is handed out once and then cleared, after asserting that the request fits the
// bytes measured for it. Otherwise a fresh block is made, and a null result sets allocFailed,
// which stays set until kelvoRhsMakeRoom clears it.
void *cacheRhsMalloc(size_t size)
{
    if (maps.pending) {
        kelvoAssert(size <= maps.pendingBytes);
        void *map = maps.pending;
        maps.pending = nullptr;
        return map;
    }
    void *map = kelvoRhsMapAlloc(size);
    maps.allocFailed = maps.allocFailed || map == nullptr;
    return map;
}

// A null map is ignored. Without defer the block is freed at once. With defer it is held while any
// kelvoRhsHoldReplacedMaps lives, up to KELVO_HELD_MAPS, and is retired otherwise.
void cacheRhsFree(void *map, size_t size, bool defer)
{
    if (!map)
        return;
    if (!defer) {
        kelvoRhsMapFree(map);
    } else if (maps.holders > 0) {
        kelvoAssert(maps.heldCount < KELVO_HELD_MAPS);
        maps.held[maps.heldCount++] = map;
    } else {
        retireMap(map);
    }
}

/* The map size is measured on a throw-away set whose allocator only records what it is asked for. */
void *recordingMalloc(size_t size)
{
    // Only the size of the most recent request is kept. The probe set's map creation is the
    // request that ck_rhs_map_size reads back.
    maps.measured = size;
    return malloc(size);
}

void recordingFree(void *pointer, size_t, bool) { free(pointer); }

kelvoCkAllocator recordingAllocator = {recordingMalloc, nullptr, recordingFree};

// The probe set never stores an object, so its hash and compare only have to exist.
unsigned long noHash(const void *, unsigned long seed) { return seed; }
bool noCompare(const void *a, const void *b) { return a == b; }

} // namespace

kelvoCkAllocator kelvoCacheAllocators = {cacheRhsMalloc, nullptr, cacheRhsFree};

void *kelvoRhsMapAlloc(size_t bytes)
{
    // Layout is [16-byte epoch entry][map], and callers only ever see block + ENTRY.
    auto *block = static_cast<char *>(kelvoShMalloc(bytes + ENTRY));
    if (!block)
        return nullptr;
    kelvoShLog(KELVO_LL_DEBUG, "EPOCH[malloc]: %lx (%zu bytes)", reinterpret_cast<unsigned long>(block), bytes + ENTRY);
    return block + ENTRY;
}

void kelvoRhsMapFree(void *map)
{
    if (map)
        kelvoShFree(entryOf(map));
}

size_t ck_rhs_map_size(const kelvoCkRhs *set, unsigned long capacity)
{
    kelvoCkRhs probe;
    maps.measured = 0;
    // The probe uses the set's own mode and the same capacity, so the recorded size is the
    // library's own. A failed init answers 0.
    if (!kelvoCkRhsInit(&probe, kelvoCkRhsMode(set), noHash, noCompare, &recordingAllocator, capacity, 0))
        return 0;
    kelvoCkRhsDestroy(&probe);
    return maps.measured;
}

void ck_rhs_reset_preallocated(kelvoCkRhs *set, unsigned long capacity, void *map)
{
    kelvoAssert(map != NULL && maps.pending == NULL);
    maps.pending = map;
    // The size is measured before the reset so that cacheRhsMalloc can check the request against
    // it.
    maps.pendingBytes = ck_rhs_map_size(set, capacity);
    // The reset's map allocation consumes the pending block. The assert proves that it did, so the
    // old map has already gone to the free with defer.
    bool reset = kelvoCkRhsResetSize(set, capacity);
    kelvoAssert(reset && maps.pending == NULL);
}

bool kelvoRhsMakeRoom(kelvoCkRhs *set, unsigned long extra)
{
    unsigned long wanted = kelvoCkRhsCount(set) + extra;
    unsigned long loadFactor = kelvoCkRhsLoadFactor(set);
    unsigned long capacity = 8;
    // This finds the smallest power of two, at least 8, whose load-factor share holds wanted. For
    // example, count 10, extra 1 and load factor 50 give 8→4, 16→8 and 32→16, which is at least
    // 11, so capacity is 32 and the grow is asked for 31.
    while (capacity * loadFactor / 100 < wanted) {
        // Capacities past 2^56 are refused, which keeps capacity * loadFactor from overflowing for
        // load factors below 256.
        if (capacity > (~0UL >> 8))
            return false;
        capacity <<= 1;
    }
    /*
     * The library rebuilds the map unless it is already larger than what it is asked for, and
     * then says false: only a refused allocation makes that false a failure.
     */
    maps.allocFailed = false;
    return kelvoCkRhsGrow(set, capacity - 1) || !maps.allocFailed;
}

bool kelvoRhsPutGrown(kelvoCkRhs *set, unsigned long hash, const void *object)
{
    return kelvoRhsMakeRoom(set, 1) && kelvoCkRhsPut(set, hash, object);
}

namespace {

struct Replacement {
    const void *object;
    void **previous;
    kelvoRhsReplacingFn *replacing;
    void *closure;
};

/* Keeps an absent key absent: the insert makes room first. */
void *replaceFound(void *found, void *arg)
{
    // An absent key returns null, so apply inserts nothing. kelvoRhsSetGrown then inserts it
    // through kelvoRhsPutGrown after making room.
    auto *r = static_cast<Replacement *>(arg);
    if (!found)
        return nullptr;
    *r->previous = found;
    if (r->replacing)
        r->replacing(found, r->closure);
    return const_cast<void *>(r->object);
}

} // namespace

bool kelvoRhsSetGrown(kelvoCkRhs *set, unsigned long hash, const void *object, void **previous,
                      kelvoRhsReplacingFn *replacing, void *closure)
{
    *previous = nullptr;
    Replacement r{object, previous, replacing, closure};
    if (!kelvoCkRhsApply(set, hash, object, replaceFound, &r))
        return false;
    // A replacement is already done. Only an absent key goes on to insert, where a refused growth
    // makes the call false.
    return *previous || kelvoRhsPutGrown(set, hash, object);
}

void kelvoRhsBeginChange(uint64_t *changes)
{
    uint64_t now = *changes;
    // An even count becomes odd (4→5). An odd count left by a dead holder steps by 2 (5→7), so it
    // stays odd and still differs from any look taken before.
    __atomic_store_n(changes, now & 1 ? now + 2 : now + 1, __ATOMIC_RELAXED);
    kelvoPublishBarrier(); // pairs with kelvoRhsLook::settled: a look that saw a change reads the count odd
}

// The odd count becomes even again (5→6), published for kelvoRhsLook's consume.
void kelvoRhsEndChange(uint64_t *changes) { kelvoPublish(changes, *changes + 1); } // pairs with kelvoRhsLook

// Holds nest: only the count matters, so maps stay held until the outermost hold ends.
kelvoRhsHoldReplacedMaps::kelvoRhsHoldReplacedMaps() { maps.holders++; }

kelvoRhsHoldReplacedMaps::~kelvoRhsHoldReplacedMaps()
{
    // Only the last holder to end retires the held maps, newest first.
    if (--maps.holders > 0)
        return;
    while (maps.heldCount > 0)
        retireMap(maps.held[--maps.heldCount]);
}
