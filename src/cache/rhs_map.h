/*
 * Hash sets in the arena: the allocator every shared ck_rhs set uses, the
 * two map operations the library lacks, and insertion that makes room first.
 *
 * Owns kelvoCacheAllocators: maps come from the shared heap with a 16-byte
 * epoch entry in front, so a map the set replaces while readers may still
 * walk it is retired to the epoch's deferred-free lists. Behind that
 * allocator sit two process-local hooks: a pending block that the next map
 * allocation returns (how a block the caller made becomes a map), and a hold
 * that keeps replaced maps back from retirement while their writer still
 * walks them.
 *
 * The library keeps its map layout private; both added operations reach it
 * only through the allocator it calls, so their sizes are the library's own.
 *
 * Locks: map allocation takes the allocator lock; every change of a set
 * happens under the lock that guards that set. Engine-free.
 */
#ifndef KELVO_RHS_MAP_H
#define KELVO_RHS_MAP_H

#include <cstddef>
#include <cstdint>

#include "shm/atomics.h"
#include "shm/ck_shim.h"
#include "shm/lock.h"

/* The allocator of shared sets (malloc, no realloc, free with defer). */
extern kelvoCkAllocator kelvoCacheAllocators;

/* Bytes the set's map creation asks for at `capacity` (rounded up to a power of two, at least 8). */
size_t ck_rhs_map_size(const kelvoCkRhs *set, unsigned long capacity);

/*
 * Installs `map`, a block of at least ck_rhs_map_size(set, capacity) bytes
 * from kelvoRhsMapAlloc, as the set's empty map of `capacity`; the previous
 * map goes to the set's free with defer. Cannot fail.
 */
void ck_rhs_reset_preallocated(kelvoCkRhs *set, unsigned long capacity, void *map);

/* A block shaped as the allocator makes maps (epoch entry in front), or null. */
void *kelvoRhsMapAlloc(size_t bytes);
/* Frees such a block at once (it was never reachable). */
void kelvoRhsMapFree(void *map);

/*
 * Grows the set so that `extra` more objects stay within its load factor:
 * the library grows only after an insert and ignores a failed growth, after
 * which later inserts can hide older keys. False when growth failed; the
 * caller must then not insert.
 */
bool kelvoRhsMakeRoom(kelvoCkRhs *set, unsigned long extra);
/* Inserts an absent key after making room; false when present or refused. */
bool kelvoRhsPutGrown(kelvoCkRhs *set, unsigned long hash, const void *object);
/* Sees the object a store replaces before the new one is published. */
typedef void kelvoRhsReplacingFn(void *previous, void *closure);
/*
 * Inserts or replaces (`*previous` the replaced object or null): a key already there is replaced in
 * the probe that finds it, after `replacing` (when given) has seen it; only an insert needs room.
 * False when refused.
 */
bool kelvoRhsSetGrown(kelvoCkRhs *set, unsigned long hash, const void *object, void **previous,
                      kelvoRhsReplacingFn *replacing = nullptr, void *closure = nullptr);

/*
 * --- change counts: a miss without the lock that can be trusted ---------------------------
 *
 * The library's own check that a lookup raced no writer holds only for maps of 1,024 slots or
 * more: below that, a writer that moves entries to make room or to close a gap can hide one
 * from a lookup beside it, which then misses a key the set holds. A miss that decides
 * something (a stale mark that must reach its entry, a read that would answer "absent") is
 * taken only when the set's change count was even and stayed unchanged across it.
 *
 * A sequence word (as ck_sequence): the writer, under the set's lock, makes the count odd
 * before it changes the set and even after. A holder that died leaves it odd; the next one
 * keeps it odd while it repairs, so no look settles across the dead holder's changes.
 */
void kelvoRhsBeginChange(uint64_t *changes);
void kelvoRhsEndChange(uint64_t *changes);

/* One look at a set without its lock: settled() when no writer changed the set since it began. */
class kelvoRhsLook {
  public:
    explicit kelvoRhsLook(const uint64_t *changes)
        : changes_(changes), before_(kelvoConsume(changes)) {} // pairs with kelvoRhsEndChange
    bool settled() const
    {
        kelvoConsumeBarrier(); // pairs with kelvoRhsBeginChange's: a change the look saw shows in the count
        return !(before_ & 1) && __atomic_load_n(changes_, __ATOMIC_RELAXED) == before_;
    }

  private:
    const uint64_t *changes_;
    uint64_t before_;
};

/* Looks without the lock before a caller that needs a certain answer takes the lock. */
constexpr int KELVO_RHS_SETTLED_LOOKS = 4;

/*
 * The object of `key`, looked up without the lock: true with *object set (null for a miss no
 * writer raced), false when writers changed the set under every one of KELVO_RHS_SETTLED_LOOKS
 * looks (the caller asks again under the lock).
 */
inline bool kelvoRhsGetSettled(kelvoCkRhs *set, const uint64_t *changes, unsigned long hash, const void *key,
                               void **object)
{
    for (int i = 0; i < KELVO_RHS_SETTLED_LOOKS; i++) {
        kelvoRhsLook look(changes);
        *object = kelvoCkRhsGet(set, hash, key);
        /* A found object is the key's whatever moved around it. */
        if (*object || look.settled())
            return true;
    }
    return false;
}

/* The object of `key`, or null for certain: without the lock while no writer changes the set, else under `lock`. */
inline void *kelvoRhsGetCertain(kelvoCkRhs *set, const uint64_t *changes, kelvoLock *lock, unsigned long hash,
                                const void *key)
{
    void *object;
    if (kelvoRhsGetSettled(set, changes, hash, key, &object))
        return object;
    kelvoLockGuard guard(lock);
    return guard ? kelvoCkRhsGet(set, hash, key) : nullptr;
}

/*
 * While one is alive, maps that sets of this process replace are held back
 * instead of retired; they are retired when it ends. A flush swaps a fresh
 * map in, walks the old one, and only then lets it go.
 */
class kelvoRhsHoldReplacedMaps {
  public:
    kelvoRhsHoldReplacedMaps();
    ~kelvoRhsHoldReplacedMaps();
    kelvoRhsHoldReplacedMaps(const kelvoRhsHoldReplacedMaps &) = delete;
    kelvoRhsHoldReplacedMaps &operator=(const kelvoRhsHoldReplacedMaps &) = delete;
};

#endif
