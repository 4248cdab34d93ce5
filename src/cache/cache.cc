/*
 * Endpoints, cached database sets, entries, lookups and flushes in the arena.
 *
 * The protocol, and why a lookup serves nothing it must not (orderings as
 * shm/atomics.h names them).
 *
 * Who writes what.
 *   W1  The endpoint set: inserted into under the root lock only, each
 *       endpoint built whole before, its change count odd meanwhile; the
 *       endpoint count is published after the insertion. An endpoint is
 *       never removed nor freed.
 *   W2  An endpoint's list of sets: a set is built whole in private (locks,
 *       entry sets), then pushed at the head with a publishing
 *       compare-and-swap; never unlinked nor freed. Writer counts and the
 *       endpoint's set count change by claims (compare-and-swap) only.
 *   W3  One logical database of a set: every change of its entry set
 *       (store, replacement, removal, flush, rebuild, the signal handler's
 *       stale marks) holds that database's lock, so the set has one writer
 *       at a time, which is what ck_rhs asks for readers beside it; its
 *       change count is odd while the lock is held. The stale bit of a
 *       local write, of a store that saw its ticket move and of a slot that
 *       moved is set without the lock: one way, by an atomic or
 *       (kelvoCacheMarkStaleShared, kelvoCacheVisitAll).
 *   W4  An entry: filled in private, then stored; from then on only its
 *       stale bit (one way) and its access time change. A removed entry,
 *       like a replaced map, is retired to the epoch, never freed at once.
 *   W5  A lease slot (keylease.h): claimed and given back by its holder; its
 *       generation is only ever raised.
 *   W6  A write ticket: raised (full) before every drop of a key made
 *       during a request; between requests no store of the process is out.
 *
 * What a reader does: inside its epoch section and without a lock, it
 * consumes the head of the endpoint's list (kelvoSetsOf), probes each set's
 * entry set newest first, and serves an entry only when its state is not
 * stale, its lease still shows the generation it was stored under, its
 * writer drained its link within the bound, and it has a value and has not
 * outlived its deadline (kelvoCacheEntryServable).
 *
 * Why that is safe.
 *   S1  Nothing a reader reaches is freed under it. Endpoints and sets never
 *       are (W1, W2); entries and maps are retired, and the epoch frees them
 *       only after every section that might have seen them has ended:
 *       retiring orders the unlinking store before its read of the epoch
 *       (shm/ck_shim.c), and the poller keeps a section of its own
 *       (shm/epoch.cc). Signals are deferred inside a section and under a
 *       lock, so no handler of the process runs there.
 *   S2  Nothing it reaches is half-built. A set is reached through the head
 *       that published it, or a `next` written before that (W2); an entry
 *       through its entry set, where ck_rhs stores its address after the
 *       entry was filled (W3, W4), and whatever the entry points to was
 *       built before it.
 *   S3  An applied invalidation withdraws the value at once: the entry is
 *       removed under its database's lock, or marked stale; a reader that
 *       found it just before read, in effect, before the invalidation
 *       arrived. Sets without writers are passed by: every entry in them was
 *       stored under leases their writers raised when they left.
 *   S4  A reply that raced an invalidation is not kept: the ticket it
 *       sampled before its request left has moved; and when the drop comes
 *       while the reply is being stored, full orderings on both sides make
 *       one of them see the other (kelvoEndpointTicketRaise).
 *   S5  A link that may have missed an invalidation (a reconnect, a failed
 *       drain, signal read or arming, a flush read between requests, a
 *       holder that ended, a lock holder that died inside the database) has
 *       its lease raised: everything stored under the old generation stops
 *       being served at once, in every set, with no walk. What a holder
 *       that reads no pushes (busy, or gone) stored stops being served
 *       after the drain bound.
 *   S6  A flush swaps a fresh map into the live set before it retires the
 *       old entries: a reader that begins after it finds the database
 *       empty; one that loaded the old map before may still find an entry
 *       there, as a read just before the flush would have. Without memory
 *       for a fresh map the entries go one by one, each as in S3.
 *   S7  A lock holder that died may have left its entry set half-changed:
 *       the next locker takes the lock over, raises every lease writing to
 *       the set, and rebuilds the database empty from a fresh map, retiring
 *       (never freeing) what the old one held (rebuildDB).
 *   S8  A miss that decides something is certain. Beside a writer, a
 *       lookup in a map of fewer than 1,024 slots can pass by an entry the
 *       writer moves (the library checks its race only for larger maps): a
 *       reader that only serves takes that miss as a miss, but a stale mark
 *       or a walk that must reach every entry trusts it only when the
 *       change count stayed even and unchanged across it, and otherwise
 *       looks again or takes the lock (cache/rhs_map.h).
 */
#include "cache/cache.h"
#include "cache/cms.h"
#include "cache/delivery.h"
#include "cache/keylease.h"
#include "cache/keys.h"
#include "cache/rhs_map.h"
#include "runtime/cfgvals.h"
#include "runtime/fatal.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "runtime/lifecycle.h"
#include "shm/atomics.h"
#include "shm/epoch.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"

/* Every lookup hashes its key: the library's hash compiled in here, not called through its PLT. */
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>

namespace {

constexpr unsigned long SET_CAPACITY = 8;
constexpr unsigned long ENDPOINT_SET_CAPACITY = 64;
constexpr size_t UNWIND_BATCH = 1024;
constexpr uint64_t REAP_INTERVAL = 1000000;

const kelvoKeyPair *pairOf(const void *object) { return static_cast<const kelvoKeyPair *>(object); }

unsigned long cacheRhsHash(const void *object, unsigned long seed)
{
    const kelvoKeyPair *pair = pairOf(object);
    return XXH3_64bits_withSeed(pair->bytes, pair->length, seed);
}

template <typename Word>
Word loadWord(const char *p)
{
    Word w;
    memcpy(&w, p, sizeof w);
    return w;
}

/* Keys are mostly short: two overlapping word loads beat a call to memcmp on every probe. */
bool sameBytes(const char *a, const char *b, size_t n)
{
    if (n >= 8 && n <= 16)
        return loadWord<uint64_t>(a) == loadWord<uint64_t>(b) &&
               loadWord<uint64_t>(a + n - 8) == loadWord<uint64_t>(b + n - 8);
    if (n >= 4 && n < 8)
        return loadWord<uint32_t>(a) == loadWord<uint32_t>(b) &&
               loadWord<uint32_t>(a + n - 4) == loadWord<uint32_t>(b + n - 4);
    return memcmp(a, b, n) == 0;
}

bool cacheRhsCmp(const void *a, const void *b)
{
    const kelvoKeyPair *x = pairOf(a), *y = pairOf(b);
    return x->length == y->length && sameBytes(x->bytes, y->bytes, x->length);
}

kelvoKeyPair keyPair(const char *key, size_t length) { return {key, uint32_t(length), 0}; }

/* Read on every hit, written on a miss or an invalidation: the read-mostly layout keeps a lookup's
 * probe to a dense array of entries. */
bool makeSet(kelvoCkRhs *set, unsigned long capacity)
{
    return kelvoCkRhsInit(set, KELVO_CK_RHS_OBJECT | KELVO_CK_RHS_READ_MOSTLY, cacheRhsHash, cacheRhsCmp,
                          &kelvoCacheAllocators, capacity, kelvoCache()->seed);
}

kelvoCacheEntry *entryOf(void *object)
{
    return reinterpret_cast<kelvoCacheEntry *>(static_cast<char *>(object) - offsetof(kelvoCacheEntry, pair));
}

kelvoCacheEntry *entryOf(kelvoEpochEntry *epoch) { return reinterpret_cast<kelvoCacheEntry *>(epoch); }

uint32_t databases(void) { return kelvoCache()->databases; }

void retireEntry(kelvoCacheEntry *entry) { kelvoGlobalEpochRetire(&entry->epoch, kelvoCacheEntryDestroy); }

void assertLocked(rdb *set, uint32_t db) { kelvoAssertLockHeld(&set->locks[db]); }

/* --- reserve maps ----------------------------------------------------------------------- */

struct ReserveNode {
    ReserveNode *next;
    void *map;
};

/*
 * Taken by a compare-and-swap to the holder's process id, so that a holder that died can be told.
 * Every take consumes the list as reserveGive published it.
 */
bool reserveTryTake(kelvoReserveMapList *list)
{
    uint32_t holder = 0, me = uint32_t(kelvoGetPid());
    if (kelvoCasConsume(&list->busy, &holder, me))
        return true;
    return holder != me && !kelvoProcessAlive(holder) && kelvoCasConsume(&list->busy, &holder, me);
}

/* Waits for the list; its takes pair with reserveGive as reserveTryTake's do. */
void reserveTake(kelvoReserveMapList *list)
{
    for (uint32_t spins = 0;; spins++) {
        uint32_t holder = 0;
        if (kelvoCasConsume(&list->busy, &holder, uint32_t(kelvoGetPid())))
            return;
        if ((spins & 1023) == 1023 && reserveTryTake(list))
            return;
        __builtin_ia32_pause();
    }
}

/* Pairs with the takes above: the next holder finds the list as this one left it. */
void reserveGive(kelvoReserveMapList *list) { kelvoPublish(&list->busy, 0); }

/* Makes up to `count` reserve maps; how many were made. */
uint32_t reserveFill(kelvoReserveMapList *list, uint32_t count)
{
    uint32_t made = 0;
    for (; made < count; made++) {
        auto *node = static_cast<ReserveNode *>(kelvoShMalloc(sizeof(ReserveNode)));
        void *map = node ? kelvoRhsMapAlloc(list->map_bytes) : nullptr;
        if (!map) {
            kelvoShFree(node);
            break;
        }
        node->map = map;
        reserveTake(list);
        node->next = static_cast<ReserveNode *>(list->head);
        list->head = node;
        list->count++;
        list->target++;
        reserveGive(list);
    }
    return made;
}

void *reservePop(void)
{
    kelvoReserveMapList *list = kelvoReserveMaps();
    reserveTake(list);
    auto *node = static_cast<ReserveNode *>(list->head);
    if (node) {
        list->head = node->next;
        list->count--;
    }
    reserveGive(list);
    if (!node)
        return nullptr;
    void *map = node->map;
    kelvoShFree(node);
    return map;
}

/* One more map on the list; false without memory. */
bool reservePush(kelvoReserveMapList *list)
{
    auto *node = static_cast<ReserveNode *>(kelvoShMalloc(sizeof(ReserveNode)));
    void *map = node ? kelvoRhsMapAlloc(list->map_bytes) : nullptr;
    if (!map) {
        kelvoShFree(node);
        return false;
    }
    node->map = map;
    node->next = static_cast<ReserveNode *>(list->head);
    list->head = node;
    list->count++;
    return true;
}

int initReserveMaps(uint32_t wanted, uint32_t *made)
{
    kelvoReserveMapList *list = kelvoReserveMaps();
    *made = 0;
    if (wanted == 0)
        return 0;
    kelvoCkRhs probe;
    if (!makeSet(&probe, SET_CAPACITY))
        return 0;
    list->map_bytes = ck_rhs_map_size(&probe, SET_CAPACITY);
    list->map_entries = SET_CAPACITY;
    kelvoCkRhsDestroy(&probe);
    *made = reserveFill(list, wanted);
    return 0;
}

/* --- entries in one database --------------------------------------------------------------- */

/* Collects every distinct entry a map may hold twice (a holder died shifting it); false without memory. */
bool collectEntries(kelvoCkRhs *set, kelvoCacheEntry ***out, size_t *count)
{
    size_t used = 0, room = 0;
    kelvoCacheEntry **found = nullptr;
    kelvoCkRhsIterator it;
    kelvoCkRhsIteratorInit(&it);
    void *object;
    while (kelvoCkRhsNext(set, &it, &object)) {
        if (used == room) {
            room = room ? room * 2 : 64;
            auto *grown = static_cast<kelvoCacheEntry **>(realloc(found, room * sizeof *found));
            if (!grown) {
                free(found);
                return false;
            }
            found = grown;
        }
        found[used++] = entryOf(object);
    }
    qsort(found, used, sizeof *found, [](const void *a, const void *b) {
        auto x = *static_cast<kelvoCacheEntry *const *>(a), y = *static_cast<kelvoCacheEntry *const *>(b);
        return x < y ? -1 : x > y;
    });
    size_t distinct = 0;
    for (size_t i = 0; i < used; i++) {
        if (distinct == 0 || found[distinct - 1] != found[i])
            found[distinct++] = found[i];
    }
    *out = found;
    *count = distinct;
    return true;
}

/* Retires every entry of a map no reader can newly reach; the map itself stays. */
void retireAllOf(kelvoCkRhs *old)
{
    kelvoCkRhsIterator it;
    kelvoCkRhsIteratorInit(&it);
    void *object;
    while (kelvoCkRhsNext(old, &it, &object))
        retireEntry(entryOf(object));
}

/* Removes and retires the entries of a live set in batches: 0, or -1 when the set gives back a stranger. */
int cacheRhsUnwind(kelvoCkRhs *set)
{
    void *batch[UNWIND_BATCH];
    while (kelvoCkRhsCount(set) != 0) {
        size_t taken = 0;
        kelvoCkRhsIterator it;
        kelvoCkRhsIteratorInit(&it);
        void *object;
        while (taken < UNWIND_BATCH && kelvoCkRhsNext(set, &it, &object))
            batch[taken++] = object;
        if (taken == 0)
            return -1;
        for (size_t i = 0; i < taken; i++) {
            const kelvoKeyPair *pair = pairOf(batch[i]);
            void *removed = kelvoCkRhsRemove(set, kelvoCacheHash(pair->bytes, pair->length), pair);
            if (removed != batch[i]) {
                kelvoShLog(KELVO_LL_ERROR, "Invalid HT '%.*s'@%p != %p", int(pair->length), pair->bytes, batch[i],
                           removed);
                return -1;
            }
            retireEntry(entryOf(removed));
        }
    }
    return 0;
}

/* Swaps an empty map into the live set (a reserve one when the heap has none); false when neither exists. */
bool swapInFreshMap(kelvoCkRhs *live)
{
    if (kelvoCkRhsResetSize(live, SET_CAPACITY))
        return true;
    void *map = reservePop();
    if (!map)
        return false;
    ck_rhs_reset_preallocated(live, SET_CAPACITY, map);
    return true;
}

int flushLocked(rdb *set, uint32_t db)
{
    assertLocked(set, db);
    kelvoCkRhs *live = &set->sets[db];
    if (kelvoCkRhsCount(live) == 0)
        return 0;
    kelvoRhsHoldReplacedMaps hold;
    kelvoCkRhs old;
    if (!kelvoCkRhsMove(&old, live))
        kelvoPanic("Failed to move rdb@%p db %u", static_cast<void *>(set), db);
    if (!swapInFreshMap(live))
        return cacheRhsUnwind(live);
    retireAllOf(&old);
    return 0;
}

/*
 * A dead holder of a database lock may have left its set half-changed: the
 * database starts empty, and what the set's writers stored is withdrawn.
 */
int rebuildDB(rdb *set, uint32_t db)
{
    assertLocked(set, db);
    kelvoShLog(KELVO_LL_ERROR, "RDB - rebuilding rdb@%p db %u after its lock holder died", static_cast<void *>(set),
               db);
    kelvoLeaseInvalidateDB(set);
    kelvoCkRhs *live = &set->sets[db];
    kelvoRhsHoldReplacedMaps hold;
    kelvoCkRhs old;
    if (!kelvoCkRhsMove(&old, live) || !swapInFreshMap(live))
        return -1;
    kelvoCacheEntry **entries;
    size_t count;
    if (collectEntries(&old, &entries, &count)) {
        for (size_t i = 0; i < count; i++)
            retireEntry(entries[i]);
        free(entries);
    }
    return 0;
}

/* The bit of `db` in the set's occupied words; only the database's lock holder changes it. */
uint64_t *occupiedWord(rdb *set, uint32_t db) { return &set->occupied[db / 64]; }
uint64_t occupiedBit(uint32_t db) { return uint64_t(1) << (db % 64); }

/*
 * Set before the holder changes anything: a holder that dies mid-change leaves it set. The words
 * are shared by 64 databases, each bit changed under its own lock: hence the atomic or and and.
 * No ordering of their own: a store's full barrier before it reads the key's ticket orders them.
 */
void markOccupied(rdb *set, uint32_t db)
{
    uint64_t *word = occupiedWord(set, db);
    if (!(__atomic_load_n(word, __ATOMIC_RELAXED) & occupiedBit(db)))
        __atomic_fetch_or(word, occupiedBit(db), __ATOMIC_RELAXED);
}

void clearOccupiedIfEmpty(rdb *set, uint32_t db)
{
    uint64_t *word = occupiedWord(set, db);
    if ((__atomic_load_n(word, __ATOMIC_RELAXED) & occupiedBit(db)) && kelvoCkRhsCount(&set->sets[db]) == 0)
        __atomic_fetch_and(word, ~occupiedBit(db), __ATOMIC_RELAXED);
}

void unlockDB(rdb *set, uint32_t db)
{
    assertLocked(set, db);
    clearOccupiedIfEmpty(set, db);
    kelvoRhsEndChange(&set->changes[db]);
    kelvoLockUnlock(&set->locks[db]);
}

/*
 * Takes a database's lock, rebuilding the database when its last holder died: 0, or -1. Its
 * entry set counts as changing for as long as the lock is held.
 */
int lockDB(rdb *set, uint32_t db)
{
    kelvoAssert(db < databases());
    int taken = kelvoLockLockRecoverable(&set->locks[db]);
    if (taken < 0)
        return -1;
    kelvoRhsBeginChange(&set->changes[db]);
    markOccupied(set, db);
    if (taken == KELVO_LOCK_INHERITED && rebuildDB(set, db) != 0) {
        kelvoSharedStateSetBroken();
        unlockDB(set, db);
        return -1;
    }
    return 0;
}

kelvoCacheEntry *findLocked(rdb *set, uint32_t db, uint64_t hash, const kelvoKeyPair *pair)
{
    assertLocked(set, db);
    void *object = kelvoCkRhsGet(&set->sets[db], hash, pair);
    return object ? entryOf(object) : nullptr;
}

/* --- cached database sets ----------------------------------------------------------------- */

/* Words of a bit per logical database. */
size_t occupiedWords(uint32_t count) { return (size_t(count) + 63) / 64; }

/* The set's records and arrays in one block: the record, entry sets, locks, change counts, occupied bits, visited marks. */
size_t rdbBytes(uint32_t count)
{
    return sizeof(rdb) + count * (sizeof(kelvoCkRhs) + sizeof(kelvoLock) + sizeof(uint64_t)) +
           occupiedWords(count) * sizeof(uint64_t) + count;
}

void destroySets(rdb *set, uint32_t made)
{
    for (uint32_t i = 0; i < made; i++) {
        cacheRhsUnwind(&set->sets[i]);
        kelvoCkRhsDestroy(&set->sets[i]);
        if (set->locks[i].type != KELVO_LOCK_SPIN)
            pthread_mutex_destroy(&set->locks[i].mutex);
    }
}

/* A private set (not on any list): destroyed at once when it cannot be published. */
void rdbDestroy(rdb *set)
{
    destroySets(set, databases());
    kelvoShFree(set);
}

rdb *rdbCreate(kelvoEndpoint *ep)
{
    uint32_t count = databases();
    auto *block = static_cast<char *>(kelvoShCalloc(1, rdbBytes(count)));
    if (!block)
        return nullptr;
    auto *set = reinterpret_cast<rdb *>(block);
    set->ep = ep;
    set->sets = reinterpret_cast<kelvoCkRhs *>(block + sizeof(rdb));
    set->locks = reinterpret_cast<kelvoLock *>(block + sizeof(rdb) + count * sizeof(kelvoCkRhs));
    set->changes = reinterpret_cast<uint64_t *>(set->locks + count);
    set->occupied = set->changes + count;
    set->visited = reinterpret_cast<uint8_t *>(set->occupied + occupiedWords(count));
    for (uint32_t i = 0; i < count; i++) {
        if (kelvoLockInit(&set->locks[i], kelvoCfgVals.cache_lock) != 0 || !makeSet(&set->sets[i], SET_CAPACITY)) {
            if (set->locks[i].type != KELVO_LOCK_SPIN)
                pthread_mutex_destroy(&set->locks[i].mutex);
            destroySets(set, i);
            kelvoShFree(block);
            return nullptr;
        }
    }
    return set;
}

/*
 * Joins an existing set of the endpoint that has room for one more writer. The count's claims
 * (here and in leaveSet) pair with one another and with kelvoSetWritten.
 */
rdb *joinExisting(kelvoEndpoint *ep)
{
    uint32_t limit = kelvoCfgVals.max_db_writers;
    for (rdb *set : kelvoSetsOf(ep)) {
        uint32_t writers = __atomic_load_n(&set->writers, __ATOMIC_RELAXED);
        while (writers < limit) {
            if (kelvoCasBoth(&set->writers, &writers, writers + 1)) {
                kelvoShLog(KELVO_LL_DEBUG, "RDB - Reusing %lx(%u writers)", reinterpret_cast<unsigned long>(set),
                           writers + 1);
                return set;
            }
        }
    }
    return nullptr;
}

/* Publishes a new set when the endpoint is below its cap; two racing for the last place both build one. */
rdb *addNew(kelvoEndpoint *ep)
{
    /* A link refused for want of room retries at every sync: it must not build a set each time. */
    if (__atomic_load_n(&ep->rdb_count, __ATOMIC_RELAXED) >= kelvoCache()->max_endpoint_dbs)
        return nullptr;
    rdb *set = rdbCreate(ep);
    if (!set)
        return nullptr;
    /* Claims of a place under the cap pair with one another; nothing but the count rides on them. */
    uint32_t count = __atomic_load_n(&ep->rdb_count, __ATOMIC_RELAXED);
    do {
        if (count >= kelvoCache()->max_endpoint_dbs) {
            rdbDestroy(set);
            return nullptr;
        }
    } while (!kelvoCasBoth(&ep->rdb_count, &count, count + 1));
    kelvoShLog(KELVO_LL_DEBUG, "RDB - Adding new db %lx", reinterpret_cast<unsigned long>(set));
    set->writers = 1;
    rdb *head = __atomic_load_n(&ep->rdbs, __ATOMIC_RELAXED);
    do {
        set->next = head;
        /* Pairs with kelvoSetsOf: a walker that reaches the set sees it whole, `next` included. */
    } while (!kelvoCasPublish(&ep->rdbs, &head, set));
    return set;
}

void flushAll(rdb *set)
{
    for (uint32_t db = 0; db < databases(); db++)
        kelvoDBFlush(set, db);
}

/* Gives one writer place back; the last writer to leave empties the set when asked. */
void leaveSet(kelvoEndpoint *ep, rdb *set, bool emptyWhenLast)
{
    uint32_t writers = __atomic_load_n(&set->writers, __ATOMIC_RELAXED);
    do {
        if (writers == 0) {
            kelvoShLog(KELVO_LL_WARNING, "ENDPOINT - RELEASEDB ignored stale rdb (ep: %lx, rdb: %lx, writers: 0)",
                       reinterpret_cast<unsigned long>(ep), reinterpret_cast<unsigned long>(set));
            return;
        }
    } while (!kelvoCasBoth(&set->writers, &writers, writers - 1)); // pairs as in joinExisting
    kelvoShLog(KELVO_LL_DEBUG, "ENDPOINT - RELEASEDB (ep: %lx, rdb: %lx, writers: %u)",
               reinterpret_cast<unsigned long>(ep), reinterpret_cast<unsigned long>(set), writers);
    if (writers == 1 && emptyWhenLast)
        flushAll(set);
}

void releasedByDeadWriter(rdb *set) { leaveSet(set->ep, set, true); }

/* --- endpoints ------------------------------------------------------------------------------- */

kelvoEndpoint *endpointCreate(const char *uri, size_t length)
{
    uint32_t count = databases();
    kelvoAssert(uri != NULL && count > 0);
    size_t bytes = sizeof(kelvoEndpoint) + count * sizeof(uint64_t) + length + 1;
    auto *block = static_cast<char *>(kelvoShCalloc(1, bytes));
    if (!block)
        return nullptr;
    auto *ep = reinterpret_cast<kelvoEndpoint *>(block);
    ep->db_last_flush = reinterpret_cast<uint64_t *>(block + sizeof(kelvoEndpoint));
    char *copy = block + sizeof(kelvoEndpoint) + count * sizeof(uint64_t);
    memcpy(copy, uri, length);
    ep->uri = keyPair(copy, length);
    ep->used_memory = ep->used_memory_peak = ep->total_system_memory = ep->tracking_total_keys = ep->maxmemory = -1;
    return ep;
}

kelvoEndpoint *endpointFind(uint64_t hash, const kelvoKeyPair *pair)
{
    /* Pairs with endpointPublish's count: an empty set is not probed at all. */
    if (kelvoConsume(&kelvoCache()->endpoint_count) == 0)
        return nullptr;
    kelvoSharedCache *cache = kelvoCache();
    void *object = kelvoRhsGetCertain(&cache->endpoints, &cache->endpoint_changes, &cache->lock, hash, pair);
    return object ? reinterpret_cast<kelvoEndpoint *>(static_cast<char *>(object) - offsetof(kelvoEndpoint, uri))
                  : nullptr;
}

kelvoEndpoint *endpointLookup(uint64_t hash, const kelvoKeyPair *pair)
{
    if (kelvoGlobalEpochInit() != 0)
        return nullptr;
    kelvoGlobalEpochBegin();
    kelvoEndpoint *ep = endpointFind(hash, pair);
    kelvoGlobalEpochEnd();
    return ep;
}

bool endpointPublish(kelvoEndpoint *ep, uint64_t hash)
{
    kelvoSharedCache *cache = kelvoCache();
    kelvoLockGuard guard(&cache->lock);
    if (!guard)
        return false;
    kelvoRhsBeginChange(&cache->endpoint_changes);
    bool published = kelvoRhsPutGrown(&cache->endpoints, hash, &ep->uri);
    kelvoRhsEndChange(&cache->endpoint_changes);
    if (!published)
        return false;
    /* Pairs with endpointFind and kelvoGetShuffledEndpoints: the count never runs ahead of the set. */
    kelvoAddPublish(&cache->endpoint_count, 1);
    return true;
}

uint32_t nowSeconds(void) { return uint32_t(time(nullptr)); }

} // namespace

/* --- the root's cache part ----------------------------------------------------------------- */

uint64_t kelvoCacheHash(const char *key, size_t length)
{
    return XXH3_64bits_withSeed(key, length, kelvoSharedData->cache.seed);
}

int kelvoCacheInitRoot(uint32_t *reserveMade)
{
    kelvoSharedCache *cache = kelvoCache();
    *reserveMade = 0;
    if (!kelvoCkRhsInit(&cache->endpoints, KELVO_CK_RHS_OBJECT, cacheRhsHash, cacheRhsCmp, &kelvoCacheAllocators,
                        ENDPOINT_SET_CAPACITY, cache->seed)) {
        kelvoShLog(KELVO_LL_ERROR, "Cannot allocate the endpoint set");
        return -1;
    }
    initReserveMaps(kelvoCfgVals.reserve_maps, reserveMade);
    if (kelvoLeaseTableInit(kelvoLeases(), kelvoCfgVals.key_leases) != 0) {
        kelvoShLog(KELVO_LL_ERROR, "Cannot initialize key leases (count: %u)", kelvoCfgVals.key_leases);
        return -1;
    }
    return kelvoInvalidationQueuesInit();
}

/* --- endpoints --------------------------------------------------------------------------------- */

uint32_t kelvoReserveMapsRefill(void)
{
    kelvoReserveMapList *list = kelvoReserveMaps();
    if (!reserveTryTake(list))
        return 0;
    uint32_t made = 0;
    if (list->map_bytes != 0) {
        while (list->count < list->target && reservePush(list))
            made++;
    }
    reserveGive(list);
    return made;
}

kelvoEndpoint *kelvoEndpointGetOrCreate(const char *uri, size_t length)
{
    kelvoAssert(uri != NULL && length > 0);
    kelvoKeyPair pair = keyPair(uri, length);
    uint64_t hash = kelvoCacheHash(uri, length);
    if (kelvoEndpoint *ep = endpointLookup(hash, &pair))
        return ep;
    if (kelvoEndpoint *ep = endpointCreate(uri, length)) {
        if (endpointPublish(ep, hash))
            return ep;
        kelvoShFree(ep);
    }
    /* Another process may have published the same identity first. */
    return endpointLookup(hash, &pair);
}

kelvoEndpoint *kelvoEndpointGetEx(const char *uri, size_t length)
{
    kelvoKeyPair pair = keyPair(uri, length);
    return endpointLookup(kelvoCacheHash(uri, length), &pair);
}

kelvoEndpoint *kelvoEndpointGetZStr(const char *uri) { return kelvoEndpointGetEx(uri, strlen(uri)); }

namespace {

void collectEndpoints(std::vector<kelvoEndpoint *> &found)
{
    found.clear();
    kelvoCkRhsIterator it;
    kelvoCkRhsIteratorInit(&it);
    void *object;
    while (kelvoCkRhsNext(&kelvoCache()->endpoints, &it, &object))
        found.push_back(reinterpret_cast<kelvoEndpoint *>(static_cast<char *>(object) - offsetof(kelvoEndpoint, uri)));
}

} // namespace

void kelvoEndpointForEach(void (*visit)(kelvoEndpoint *ep, void *arg), void *arg)
{
    /* A walk beside a process that adds an endpoint may pass one by: it counts only when settled. */
    kelvoSharedCache *cache = kelvoCache();
    std::vector<kelvoEndpoint *> found;
    bool settled = false;
    for (int pass = 0; pass < KELVO_RHS_SETTLED_LOOKS && !settled; pass++) {
        kelvoRhsLook look(&cache->endpoint_changes);
        collectEndpoints(found);
        settled = look.settled();
    }
    if (!settled) {
        kelvoLockGuard guard(&cache->lock);
        if (!guard)
            return;
        collectEndpoints(found);
    }
    for (kelvoEndpoint *ep : found)
        visit(ep, arg);
}

int kelvoGetInfoField(const char **value, size_t *length, const char *text, size_t textLength, const char *name,
                      size_t nameLength)
{
    if (textLength < nameLength)
        return -1;
    for (size_t at = 0; at + nameLength <= textLength; at++) {
        if (strncasecmp(text + at, name, nameLength) != 0)
            continue;
        size_t start = at + nameLength;
        if (start + 1 >= textLength)
            return -1;
        for (size_t end = start; end + 1 < textLength; end++) {
            if (text[end] == '\r' && text[end + 1] == '\n') {
                *value = text + start;
                *length = end - start;
                return 0;
            }
        }
        return -1;
    }
    return -1;
}

namespace {

void infoText(char (&out)[24], const char *text, size_t length, const char *name, const char *fallback)
{
    const char *value;
    size_t len;
    if (kelvoGetInfoField(&value, &len, text, length, name, strlen(name)) == 0 && len < sizeof out) {
        memcpy(out, value, len);
        out[len] = '\0';
    } else {
        strcpy(out, fallback);
    }
}

int64_t infoNumber(const char *text, size_t length, const char *name)
{
    const char *value;
    size_t len;
    if (kelvoGetInfoField(&value, &len, text, length, name, strlen(name)) != 0)
        return -1;
    char digits[24];
    len = len < sizeof digits - 1 ? len : sizeof digits - 1;
    memcpy(digits, value, len);
    digits[len] = '\0';
    return strtoll(digits, nullptr, 10);
}

} // namespace

void kelvoEndpointSetInfo(kelvoEndpoint *ep, const char *text, size_t length)
{
    infoText(ep->redis_version, text, length, "redis_version:", "0.0.0");
    ep->used_memory = infoNumber(text, length, "used_memory:");
    ep->used_memory_peak = infoNumber(text, length, "used_memory_peak:");
    ep->total_system_memory = infoNumber(text, length, "total_system_memory:");
    ep->tracking_total_keys = infoNumber(text, length, "tracking_total_keys:");
    ep->maxmemory = infoNumber(text, length, "maxmemory:");
    infoText(ep->maxmemory_policy, text, length, "maxmemory_policy:", "unknown");
}

/* --- attachment ----------------------------------------------------------------------------------- */

kelvoAttachResult kelvoCacheAttach(kelvoEndpoint *ep, uint16_t *lease, rdb **out)
{
    kelvoAssert(ep != NULL);
    *out = nullptr;
    *lease = kelvoLeaseAcquire(nullptr);
    /* A full table is often one of ended processes: caching must not stop after a few crashes. */
    if (*lease == KELVO_LEASE_NONE && kelvoCacheReapDeadWriters(kelvoNowMicros()) > 0)
        *lease = kelvoLeaseAcquire(nullptr);
    if (*lease == KELVO_LEASE_NONE)
        return KELVO_ATTACH_NO_LEASE;
    rdb *set = joinExisting(ep);
    if (!set)
        set = addNew(ep);
    /* Writer places of ended processes come back with their leases. */
    if (!set && kelvoCacheReapDeadWriters(kelvoNowMicros()) > 0)
        set = joinExisting(ep);
    if (!set) {
        kelvoLeaseRelease(kelvoLeases(), *lease);
        *lease = KELVO_LEASE_FAILED;
        return KELVO_ATTACH_NO_SET;
    }
    kelvoLeaseAttachDB(*lease, set);
    *out = set;
    return KELVO_ATTACH_DONE;
}

bool kelvoCacheMayAttach(const kelvoEndpoint *ep)
{
    if (__atomic_load_n(&kelvoLeases()->free_slots, __ATOMIC_RELAXED) == 0)
        return false;
    if (__atomic_load_n(&ep->rdb_count, __ATOMIC_RELAXED) < kelvoCache()->max_endpoint_dbs)
        return true;
    for (rdb *set : kelvoSetsOf(ep)) {
        if (__atomic_load_n(&set->writers, __ATOMIC_RELAXED) < kelvoCfgVals.max_db_writers)
            return true;
    }
    return false;
}

void kelvoCacheDetach(kelvoEndpoint *ep, rdb *set, uint16_t lease, bool emptyWhenLast)
{
    kelvoAssert(ep != NULL && set != NULL);
    kelvoLeaseRelease(kelvoLeases(), lease);
    leaveSet(ep, set, emptyWhenLast);
}

unsigned kelvoCacheReapDeadWriters(uint64_t now)
{
    kelvoLeaseTable *rkl = kelvoLeases();
    uint64_t last = __atomic_load_n(&rkl->reap_time, __ATOMIC_RELAXED);
    /* A claim: pairs with the last claimer's, whose reaping this one follows. */
    if (last >= now || now - last < REAP_INTERVAL || !kelvoCasBoth(&rkl->reap_time, &last, now))
        return 0;
    return kelvoLeaseReapDead(releasedByDeadWriter);
}

/* --- entries ----------------------------------------------------------------------------------------- */

kelvoCacheEntry *kelvoCacheEntryCreate(const char *key, size_t length, rk *value, uint16_t lease, uint64_t token)
{
    kelvoAssert(key != NULL && kelvoLeaseIsSlot(lease));
    if (length > UINT32_MAX)
        return nullptr;
    auto *entry = static_cast<kelvoCacheEntry *>(kelvoShMalloc(sizeof(kelvoCacheEntry) + length + 1));
    if (!entry)
        return nullptr;
    char *bytes = reinterpret_cast<char *>(entry + 1);
    memcpy(bytes, key, length);
    bytes[length] = '\0';
    entry->epoch = {nullptr, nullptr};
    entry->pair = keyPair(bytes, length);
    entry->value = value;
    entry->token = token;
    entry->state = 1;
    entry->atime = nowSeconds();
    entry->lease = lease;
    entry->expires = 0;
    return entry;
}

void kelvoCacheEntryLimitLife(kelvoCacheEntry *entry, uint32_t ms)
{
    if (ms == 0)
        return;
    uint32_t at = uint32_t(kelvoLeaseClockMs()) + ms;
    entry->expires = at ? at : 1;
}

void kelvoCacheEntryFree(kelvoCacheEntry *entry)
{
    if (!entry)
        return;
    kelvoKeyFree(entry->value);
    /* Poisoned, so that a reader still holding it past its section reads nonsense, not a key. */
    memset(static_cast<void *>(entry), KELVO_ENTRY_POISON, sizeof *entry + entry->pair.length + 1);
    kelvoShFree(entry);
}

void kelvoCacheEntryDestroy(kelvoEpochEntry *epoch) { kelvoCacheEntryFree(entryOf(epoch)); }

int kelvoCacheEntryStore(rdb *set, uint32_t db, kelvoCacheEntry *entry)
{
    uint64_t hash = kelvoCacheHash(entry->pair.bytes, entry->pair.length);
    if (lockDB(set, db) != 0)
        return -1;
    void *previous = nullptr;
    bool stored = kelvoRhsSetGrown(&set->sets[db], hash, &entry->pair, &previous);
    unlockDB(set, db);
    if (previous)
        retireEntry(entryOf(previous));
    return stored ? 0 : -1;
}

int kelvoCacheEntryAdd(rdb *set, uint32_t db, kelvoCacheEntry *entry)
{
    uint64_t hash = kelvoCacheHash(entry->pair.bytes, entry->pair.length);
    if (lockDB(set, db) != 0)
        return -1;
    int result = 0;
    if (findLocked(set, db, hash, &entry->pair))
        result = 1;
    else if (!kelvoRhsPutGrown(&set->sets[db], hash, &entry->pair))
        result = -1;
    unlockDB(set, db);
    return result;
}

int kelvoCacheRemove(rdb *set, uint32_t db, const char *key, size_t length)
{
    kelvoKeyPair pair = keyPair(key, length);
    uint64_t hash = kelvoCacheHash(key, length);
    if (lockDB(set, db) != 0)
        return -1;
    void *removed = kelvoCkRhsRemove(&set->sets[db], hash, &pair);
    unlockDB(set, db);
    if (!removed)
        return 0;
    retireEntry(entryOf(removed));
    return 1;
}

int kelvoCacheMarkStale(rdb *set, uint32_t db, const char *key, size_t length)
{
    kelvoKeyPair pair = keyPair(key, length);
    uint64_t hash = kelvoCacheHash(key, length);
    if (lockDB(set, db) != 0)
        return -1;
    kelvoCacheEntry *entry = findLocked(set, db, hash, &pair);
    if (entry)
        kelvoOrPublish(&entry->state, KELVO_ENTRY_STALE); // pairs with kelvoCacheEntryServable
    unlockDB(set, db);
    return entry ? 1 : 0;
}

void kelvoCacheEntryMarkStale(kelvoCacheEntry *entry)
{
    /* Full, as the ticket raised before it: see kelvoEndpointTicketRaise. */
    kelvoOrFull(&entry->state, KELVO_ENTRY_STALE);
}

int kelvoCacheMarkStaleShared(rdb *set, uint32_t db, const char *key, size_t length, uint64_t hash)
{
    kelvoKeyPair pair = keyPair(key, length);
    kelvoCacheEntry *last = nullptr;
    for (;;) {
        void *object;
        /* A miss while a writer moves entries may hide the key: then the lock decides. */
        if (!kelvoRhsGetSettled(&set->sets[db], &set->changes[db], hash, &pair, &object))
            return last ? 1 : kelvoCacheMarkStale(set, db, key, length) > 0 ? 1 : 0;
        kelvoCacheEntry *entry = object ? entryOf(object) : nullptr;
        if (!entry || entry == last)
            break;
        kelvoCacheEntryMarkStale(entry);
        last = entry;
    }
    return last ? 1 : 0;
}

void kelvoCacheVisitAll(rdb *set, uint32_t db, void (*visit)(kelvoCacheEntry *entry, void *arg), void *arg)
{
    for (int pass = 0; pass < KELVO_RHS_SETTLED_LOOKS; pass++) {
        kelvoRhsLook look(&set->changes[db]);
        kelvoCacheWalkEntries(set, db, [&](kelvoCacheEntry *entry) { visit(entry, arg); });
        if (look.settled())
            return;
    }
    /* Writers kept moving entries under the walks: the last walk is made under the lock. */
    if (lockDB(set, db) != 0)
        return;
    kelvoCkRhsIterator it;
    kelvoCkRhsIteratorInit(&it);
    void *object;
    while (kelvoCkRhsNext(&set->sets[db], &it, &object))
        visit(entryOf(object), arg);
    unlockDB(set, db);
}

namespace {

/* The clock wraps every 49 days in 32 bits: a deadline is compared by the difference. */
bool entryAlive(const kelvoCacheEntry *entry, uint64_t nowMs)
{
    return entry->expires == 0 || int32_t(entry->expires - uint32_t(nowMs)) > 0;
}

/*
 * The state pairs with the stale marks. The mark is one-way and only its own value is read, so
 * the pair orders nothing else: a reader that misses a mark made meanwhile serves what it would
 * have served an instant earlier. `nowMs` is the lease clock, read once per lookup (or held).
 */
bool servableAt(const kelvoCacheEntry *entry, uint64_t nowMs)
{
    return kelvoConsume(&entry->state) >= 0 && kelvoLeaseCurrent(entry->lease, entry->token) &&
           kelvoLeaseFreshAt(entry->lease, nowMs) && entry->value != nullptr && entryAlive(entry, nowMs);
}

} // namespace

bool kelvoCacheEntryServable(const kelvoCacheEntry *entry) { return servableAt(entry, kelvoLeaseClockMs()); }

const rk *kelvoCacheGetLen(kelvoEndpoint *ep, uint32_t db, const char *key, size_t length)
{
    kelvoAssert(ep != NULL);
    /* Pairs with kelvoEndpointBindSketch's set-once: the sketch is counted in whole. */
    return kelvoCacheGetLenCms(ep, kelvoConsume(&ep->cms), db, key, length);
}

const rk *kelvoCacheGetLenCms(kelvoEndpoint *ep, kelvoCms *cms, uint32_t db, const char *key, size_t length)
{
    kelvoAssert(ep != NULL && key != NULL);
    if (db >= kelvoSharedData->cache.databases)
        return nullptr;
    uint64_t hash = kelvoCacheHash(key, length);
    if (cms)
        kelvoCmsCountRead(cms, hash);
    return kelvoCacheGetHashed(ep, db, hash, key, length);
}

const rk *kelvoCacheGetHashed(kelvoEndpoint *ep, uint32_t db, uint64_t hash, const char *key, size_t length)
{
    kelvoAssert(ep != NULL && key != NULL);
    if (db >= kelvoSharedData->cache.databases)
        return nullptr;
    kelvoKeyPair pair = keyPair(key, length);
    uint64_t nowMs = 0;
    for (rdb *set : kelvoSetsOf(ep)) {
        void *object = kelvoCkRhsGet(&set->sets[db], hash, &pair);
        if (!object)
            continue;
        kelvoCacheEntry *entry = entryOf(object);
        if (!nowMs)
            nowMs = kelvoLeaseClockNowMs();
        if (!servableAt(entry, nowMs))
            continue;
        /* A hit writes the shared line only when the second has changed. */
        uint32_t now = nowSeconds();
        if (__atomic_load_n(&entry->atime, __ATOMIC_RELAXED) != now)
            __atomic_store_n(&entry->atime, now, __ATOMIC_RELAXED);
        return entry->value;
    }
    return nullptr;
}

bool kelvoCacheNextEntry(rdb *set, uint32_t db, kelvoCkRhsIterator *iterator, kelvoCacheEntry **entry)
{
    void *object;
    if (!kelvoCkRhsNext(&set->sets[db], iterator, &object))
        return false;
    *entry = entryOf(object);
    return true;
}

unsigned long kelvoCacheCount(rdb *set, uint32_t db) { return kelvoCkRhsCount(&set->sets[db]); }

/* --- flush ----------------------------------------------------------------------------------------------- */

int kelvoDBFlush(rdb *set, uint32_t db)
{
    kelvoAssert(db < databases());
    if (lockDB(set, db) != 0)
        return -1;
    int unwound = flushLocked(set, db);
    unlockDB(set, db);
    if (unwound != 0)
        kelvoPanic("Fatal error trying to flush rdb@%p db %u", static_cast<void *>(set), db);
    return 0;
}

int kelvoEndpointFlushEx(kelvoEndpoint *ep, int32_t db)
{
    kelvoAssert(ep != NULL && (db == -1 || (db >= 0 && uint32_t(db) < databases())));
    int result = 0;
    for (rdb *set : kelvoSetsOf(ep)) {
        if (!kelvoSetWritten(set))
            continue;
        __atomic_fetch_add(&set->flushes, 1, __ATOMIC_RELAXED);
        __atomic_store_n(&set->last_flush, nowSeconds(), __ATOMIC_RELAXED);
        if (db >= 0) {
            result |= kelvoDBFlush(set, uint32_t(db));
        } else {
            for (uint32_t i = 0; i < databases(); i++)
                result |= kelvoDBFlush(set, i);
        }
    }
    return result;
}

/*
 * A drop raises the ticket, then looks the key up; a store puts its entry in, passes a full
 * barrier (commands/reads_store.cc), then reads the ticket. The raise, the barrier and the read
 * fall in the one order of full operations: either the read comes after the raise and sees the
 * ticket moved, or the drop's lookup comes after the barrier and finds the entry. That the
 * lookup, a plain load, cannot pass the raise is what a locked instruction gives on x86-64; the
 * language's model promises it only of a fence. A drop under the database lock (an applied
 * invalidation) needs no such help: the lock orders it against the store.
 */
void kelvoEndpointTicketRaise(kelvoEndpoint *ep, uint64_t keyHash)
{
    kelvoAddFull(&ep->tickets[keyHash & (KELVO_ENDPOINT_TICKETS - 1)], 1u);
}

uint32_t kelvoEndpointTicket(const kelvoEndpoint *ep, uint64_t keyHash)
{
    return kelvoLoadFull(&ep->tickets[keyHash & (KELVO_ENDPOINT_TICKETS - 1)]); // pairs with the raise
}
