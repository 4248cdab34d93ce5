/* The periodic tasks and eviction. */
#include "cache/evict.h"
#include "cache/delivery.h"
#include "cache/keylease.h"
#include "cache/process.h"
#include "runtime/fatal.h"
#include "runtime/log.h"
#include "runtime/lifecycle.h"
#include "shm/atomics.h"
#include "shm/epoch.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// Hooks the periodic tasks call when they are set: tableGC runs inside an epoch section, while
// foldStats and logSignals are called bare. A null hook is skipped.
kelvoPeriodicHooks kelvoPeriodic;

namespace {

// Microseconds between two request-rate samples across processes (one second).
constexpr uint64_t RATE_INTERVAL = 1000000;
// Upper bound on the number of slots a random sample jumps between two taken entries.
constexpr uint64_t STRIDE_CAP = 128;
/* A run ends after this many passes even while the arena stays full: the next run goes on. */
constexpr size_t MAX_PASSES = 4096;
/* An eviction flag older than this is a holder that hangs; its process is alive, but its pass is over. */
constexpr uint64_t FLAG_STALE_USEC = 10 * 1000000;

// The calling process's own task state: its last-seen shared timestamps, rng state and random
// cursor. Nothing here is shared between processes.
constexpr kelvoCacheProcess::Tasks &tasks = kelvoCacheProc.tasks;

// The process id cut to 32 bits. It seeds the rng, jitters intervals and serves as the owner word
// of the eviction flag.
uint32_t pid(void) { return uint32_t(kelvoGetPid()); }

/* xorshift64*, seeded per process from the kernel: forked workers never share a sequence. */
uint64_t randomNext(void)
{
    // Reseeds after a fork (the pid changed) or on first use. The `| 1` below keeps the state odd,
    // so xorshift never sits at its fixed point 0.
    if (tasks.rngPid != pid() || tasks.rng == 0) {
        uint64_t seed = 0;
        // Used only when the kernel gives no randomness; the pid is still mixed in below, so
        // workers forked in the same second differ.
        if (kelvoKernelRandom(&seed, sizeof seed) != 0)
            seed = uint64_t(time(nullptr)) * 0x9E3779B97F4A7C15ull;
        tasks.rng = (seed ^ pid()) | 1;
        tasks.rngPid = pid();
    }
    // Three xorshift steps on the state, followed by a multiply that scrambles only the returned
    // value, never the state.
    tasks.rng ^= tasks.rng >> 12;
    tasks.rng ^= tasks.rng << 25;
    tasks.rng ^= tasks.rng >> 27;
    return tasks.rng * 0x2545F4914F6CDD1Dull;
}

/* Uniform in [low, high]. */
uint64_t randomRange(uint64_t low, uint64_t high) { return low + randomNext() % (high - low + 1); }

/* A timestamp ahead of now (the wall clock was set back) counts as long past: no task waits for the clock. */
bool elapsed(uint64_t now, uint64_t since, uint64_t interval) { return now < since || now - since >= interval; }

/*
 * Wins the task whose shared timestamp is `shared` when its interval has passed. The claims pair
 * with one another, but each is made before its run: what a run leaves in the arena is ordered
 * by that run's own locks and words, not by the claim.
 */
bool claim(uint64_t *shared, uint64_t &seen, uint64_t now, uint64_t interval = KELVO_TASK_INTERVAL)
{
    // Cheap test against this process's last view of the shared word, so most calls never touch
    // shared memory.
    if (!elapsed(now, seen, interval))
        return false;
    // Refreshes `seen` even when the claim then fails, so the next early test uses the newer time.
    uint64_t last = kelvoConsume(shared);
    seen = last;
    if (!elapsed(now, last, interval))
        return false;
    // Only one process can move the word from `last` to `now`. For example, with a 1 s interval,
    // last = 10,000,000 and now = 11,200,000, the first CAS wins and a rival expecting 10,000,000
    // fails.
    if (!kelvoCasBoth(shared, &last, now))
        return false;
    seen = now;
    return true;
}

// The shared block holding the cross-process state of the periodic tasks.
kelvoPeriodicState *periodic(void) { return &kelvoSharedData->periodic; }

/* --- sampling ---------------------------------------------------------------------------- */

kelvoEvictionCandidate candidateOf(rdb *set, uint32_t db, kelvoCacheEntry *entry)
{
    // atime is read relaxed because readers update it concurrently. An entry that cannot be served
    // is flagged invalid, and Pool::idle treats it as idle since time zero.
    return {set, entry, db, __atomic_load_n(&entry->atime, __ATOMIC_RELAXED), !kelvoCacheEntryServable(entry)};
}

/*
 * Walks slots [from, to) of a set, handing `take` an entry and then jumping
 * `stride` slots: a sample touches a few slots, not every entry it skips.
 * False when `take` wanted no more.
 */
template <typename Take>
bool walkFrom(kelvoCkRhs *set, unsigned long from, unsigned long to, uint64_t stride, Take take)
{
    // The iterator starts at slot `from`; kelvoCkRhsNext finds the next occupied slot from there.
    kelvoCkRhsIterator it = {nullptr, from};
    void *object;
    while (it.offset < to && kelvoCkRhsNext(set, &it, &object)) {
        // Stops once the iterator has moved beyond `to`, so the wrapped second walk from 0 does
        // not cover slots the first walk took.
        if (it.offset > to)
            break;
        if (!take(object))
            return false;
        // Skips `stride` slots past the entry just taken; a stride of 0 takes every entry in turn.
        it.offset += stride;
    }
    return true;
}

// Smallest power of two not below n, for example 1000 → 1024; 0 and 1 both give 1.
uint64_t pow2AtLeast(uint64_t n)
{
    uint64_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

/* --- the pool --------------------------------------------------------------------------- */

struct Pool {
    kelvoEvictionCandidate slot[KELVO_EVICTION_POOL];
    size_t used = 0;
    // Wall-clock seconds, set by kelvoEvictKeys before sampling begins.
    uint32_t now;

    uint32_t idle(const kelvoEvictionCandidate &c) const
    {
        // Invalid entries count as atime 0, so they rank as the most idle. An atime ahead of now
        // (clock set back) gives idle 0.
        uint32_t atime = c.invalid ? 0 : c.atime;
        return now > atime ? now - atime : 0;
    }

    /* Kept least idle first; a tie goes on the less idle side of its equals. */
    void merge(const kelvoEvictionCandidate &c)
    {
        // The pool is kept in ascending idleness; k becomes the first slot no less idle than the
        // candidate.
        uint32_t mine = idle(c);
        size_t k = 0;
        while (k < used && idle(slot[k]) < mine)
            k++;
        bool full = used == KELVO_EVICTION_POOL;
        // When the pool is full, a candidate no more idle than the least idle kept entry is
        // dropped.
        if (k == 0 && full)
            return;
        if (!full) {
            memmove(&slot[k + 1], &slot[k], (used - k) * sizeof slot[0]);
            slot[k] = c;
            used++;
            return;
        }
        // When full, the least idle slot[0] is dropped and the candidate goes in at k-1. For
        // example, [5,7,9] with idle 8 becomes [7,8,9].
        memmove(&slot[0], &slot[1], (k - 1) * sizeof slot[0]);
        slot[k - 1] = c;
    }

    // Random sampling keeps arrival order; anything beyond the pool size is dropped.
    void append(const kelvoEvictionCandidate &c)
    {
        if (used < KELVO_EVICTION_POOL)
            slot[used++] = c;
    }
};

// Samples nkeys from every database of every set of every endpoint and keeps the most idle in the
// pool. With invalidOnly (the NONE policy), only entries that cannot be served are kept.
void sampleLru(Pool &pool, kelvoEndpoint **eps, size_t count, uint64_t nkeys, bool invalidOnly)
{
    std::vector<kelvoEvictionCandidate> buffer(nkeys);
    uint32_t databases = kelvoCache()->databases;
    for (size_t e = 0; e < count; e++) {
        for (uint32_t db = 0; db < databases; db++) {
            for (rdb *set : kelvoSetsOf(eps[e])) {
                size_t got = kelvoDBSampleKeys(buffer.data(), set, db, nkeys);
                for (size_t i = 0; i < got; i++) {
                    if (!invalidOnly || buffer[i].invalid)
                        pool.merge(buffer[i]);
                }
            }
        }
    }
}

void sampleRandom(Pool &pool, kelvoEndpoint **eps, size_t count, uint64_t nkeys)
{
    // Stops as soon as the pool holds min(nkeys, pool size) candidates, for example nkeys 5 → 5.
    size_t target = nkeys < KELVO_EVICTION_POOL ? nkeys : KELVO_EVICTION_POOL;
    uint32_t databases = kelvoCache()->databases;
    if (!tasks.cursorDrawn) {
        // Drawn once per process, so different processes start their database rotation at
        // different places.
        tasks.cursor = uint32_t(randomRange(0, databases - 1));
        tasks.cursorDrawn = true;
    }
    size_t pairs = 0;
    for (size_t e = 0; e < count; e++) {
        for (rdb *set : kelvoSetsOf(eps[e])) {
            // Clears each set's visited map; pairs counts every (set, database) pair, which bounds
            // the sampling loop.
            memset(set->visited, 0, databases);
            pairs += databases;
        }
    }
    kelvoEvictionCandidate buffer[KELVO_EVICTION_POOL];
    size_t visits = 0;
    while (pool.used < target && visits < pairs) {
        size_t before = visits;
        for (size_t e = 0; e < count && pool.used < target; e++) {
            for (rdb *set : kelvoSetsOf(eps[e])) {
                if (pool.used >= target)
                    break;
                uint32_t db = UINT32_MAX;
                // The cursor advances across all sets, so successive sets start looking at
                // different databases. A set whose databases were all visited gets UINT32_MAX and
                // is skipped.
                for (uint32_t look = 0; look < databases; look++) {
                    uint32_t at = tasks.cursor++ % databases;
                    if (!set->visited[at]) {
                        db = at;
                        break;
                    }
                }
                if (db == UINT32_MAX)
                    continue;
                set->visited[db] = 1;
                visits++;
                // Asks only for what the pool still lacks.
                size_t got = kelvoDBSampleKeys(buffer, set, db, target - pool.used);
                for (size_t i = 0; i < got; i++)
                    pool.append(buffer[i]);
            }
        }
        // A round that visited nothing new ends the loop, even below target.
        if (visits == before)
            break;
    }
}

size_t evictPool(const Pool &pool)
{
    size_t evicted = 0;
    for (size_t i = 0; i < pool.used; i++) {
        const kelvoEvictionCandidate &c = pool.slot[i];
        const kelvoKeyPair &key = c.entry->pair;
        kelvoShLog(KELVO_LL_DEBUG, "EVICTION[%zu]:  %.*s, rdb: %lx, db: %u, lru: %u", i, int(key.length), key.bytes,
                   reinterpret_cast<unsigned long>(c.set), c.db, pool.idle(c));
        // Counts only removals that return 1; an entry another process removed since sampling adds
        // nothing.
        if (kelvoCacheRemove(c.set, c.db, key.bytes, key.length) == 1)
            evicted++;
    }
    return evicted;
}

/* Frees what was retired when no reader still sees it: true when nothing retired before the call is left. */
bool pollRetired(unsigned pendingBefore)
{
    // If another process holds the poller, this returns false, and kelvoEvictToThreshold stops its
    // passes.
    if (!kelvoOwnerTake(&periodic()->poller))
        return false;
    // Polls at most three times, and only while more is retired than before the pass.
    for (int i = 0; i < 3 && kelvoGlobalEpochPending() > pendingBefore; i++) {
        if (kelvoGlobalEpochPoll())
            __atomic_fetch_add(&kelvoSharedData->tasks.productive_polls, 1, __ATOMIC_RELAXED);
    }
    bool freed = kelvoGlobalEpochPending() <= pendingBefore;
    kelvoOwnerGive(&periodic()->poller);
    return freed;
}

/* --- the tasks ---------------------------------------------------------------------------------- */

void sweepTables(uint64_t now)
{
    // One process per interval wins the sweep; the rest return at once.
    if (!claim(&kelvoSharedData->tables.sweep_time, tasks.tableSeen, now))
        return;
    if (!kelvoCacheUsable())
        return;
    // A failed epoch read record is logged, and the sweep is skipped until the next claim.
    if (kelvoGlobalEpochInit() != 0) {
        kelvoShLog(KELVO_LL_WARNING, "Failed to retrieve read record (possible OOM)");
        return;
    }
    if (!kelvoPeriodic.tableGC)
        return;
    kelvoGlobalEpochBegin();
    kelvoPeriodic.tableGC(now);
    kelvoGlobalEpochEnd();
}

void foldStats(uint64_t now)
{
    // Per process and unclaimed: each process folds its own statistics at most once per interval.
    if (!elapsed(now, tasks.lastFold, KELVO_TASK_INTERVAL))
        return;
    tasks.lastFold = now;
    if (kelvoPeriodic.foldStats)
        kelvoPeriodic.foldStats();
}

void sampleRate(uint64_t now)
{
    kelvoPeriodicState *state = periodic();
    uint64_t last = kelvoConsume(&state->rate_time); // pairs with claim(); the time alone is used
    if (!claim(&state->rate_time, tasks.rateSeen, now, RATE_INTERVAL))
        return;
    uint64_t requests = __atomic_load_n(&kelvoSharedData->stats[0], __ATOMIC_RELAXED);
    // Swaps in the current request count and gets the baseline left by the previous sampler.
    uint64_t before = __atomic_exchange_n(&state->rate_requests, requests, __ATOMIC_RELAXED);
    /* The first claim only sets the baseline. */
    if (last == 0 || now <= last)
        return;
    // Requests per second over the time since the last claim. For example, 500 requests over
    // 500,000 µs gives 1000. A counter that went back gives 0.
    uint64_t sample = requests > before ? (requests - before) * 1000000 / (now - last) : 0;
    // A ring of 16 samples written round-robin; kelvoRequestRate averages them.
    uint32_t slot = __atomic_fetch_add(&state->rate_next, 1, __ATOMIC_RELAXED) % 16;
    __atomic_store_n(&state->rate[slot], sample, __ATOMIC_RELAXED);
}

void collectMessages(uint64_t now)
{
    // kelvoInvalidationsGC limits itself to once per KELVO_QUEUE_REAP_INTERVAL; the count feeds
    // the log line.
    if (uint64_t freed = kelvoInvalidationsGC(now))
        __atomic_fetch_add(&kelvoSharedData->tasks.messages_freed, freed, __ATOMIC_RELAXED);
}

void checkEviction(uint64_t now)
{
    // The round trip panics on an out-of-range configured policy before any eviction runs.
    uint32_t policy = kelvoEvictionPolicyToInt(kelvoEvictionPolicyFromInt(kelvoCfgVals.eviction_policy));
    if (!kelvoCacheUsable() || !elapsed(now, tasks.lastEvictCheck, KELVO_TASK_INTERVAL))
        return;
    tasks.lastEvictCheck = now;
    uint64_t seen = 0;
    // A fresh `seen` of 0 makes claim always read the shared evict_time, once per local interval.
    if (!claim(&kelvoCache()->evict_time, seen, now))
        return;
    uint64_t threshold = kelvoEvictionThreshold();
    // Nothing happens below the threshold, or while another process holds the eviction flag and it
    // is not yet stale.
    if (kelvoShUsed() < threshold || !kelvoEvictionFlagTake(now))
        return;
    size_t evicted = kelvoEvictToThreshold(threshold, kelvoCfgVals.eviction_sample_keys, policy);
    // Released only after the whole run, so concurrent runs never overlap.
    kelvoEvictionFlagGive();
    if (evicted)
        __atomic_fetch_add(&kelvoSharedData->tasks.evicted, evicted, __ATOMIC_RELAXED);
}

void pollEpoch(uint64_t now)
{
    if (!kelvoCacheUsable() || !claim(&kelvoCache()->epoch_poll_time, tasks.pollSeen, now))
        return;
    // Skipped while another process polls, for example from pollRetired.
    if (!kelvoOwnerTake(&periodic()->poller))
        return;
    if (kelvoGlobalEpochPoll())
        __atomic_fetch_add(&kelvoSharedData->tasks.productive_polls, 1, __ATOMIC_RELAXED);
    kelvoOwnerGive(&periodic()->poller);
}

void refillReserve(uint64_t now)
{
    if (!kelvoCacheUsable() || !claim(&kelvoReserveMaps()->refill_time, tasks.refillSeen, now))
        return;
    kelvoReserveMapsRefill();
}

void logLines(uint64_t now)
{
    if (!kelvoCfgVals.log_fp || kelvoCfgVals.log_level >= KELVO_LL_NONE)
        return;
    // An interval a little over one second that differs per pid by up to 1023 µs.
    uint64_t interval = 1000000 + (pid() & 1023);
    if (!claim(&kelvoSharedData->tables.log_time, tasks.lastLog, now, interval))
        return;
    // The claim is still taken when NOTICE is off, so other processes do not retry it this
    // interval.
    if (!kelvoLogLevelEnabled(KELVO_LL_NOTICE))
        return;
    kelvoTaskCounters *c = &kelvoSharedData->tasks;
    // Exchanging with 0 resets the counters, so each line reports what happened since the previous
    // line.
    uint64_t polls = __atomic_exchange_n(&c->productive_polls, 0, __ATOMIC_RELAXED);
    uint64_t messages = __atomic_exchange_n(&c->messages_freed, 0, __ATOMIC_RELAXED);
    uint64_t evicted = __atomic_exchange_n(&c->evicted, 0, __ATOMIC_RELAXED);
    kelvoShLog(KELVO_LL_NOTICE, "CRON TASKS - GC(keys): %lu; GC(msg): %lu, EVICTED: %lu keys",
               static_cast<unsigned long>(polls), static_cast<unsigned long>(messages),
               static_cast<unsigned long>(evicted));
    const uint64_t *stats = kelvoSharedData->stats;
    // The statistics slots are read plainly; index 1 is hits, 2 misses, 4 oom and 5 errors, as the
    // log formats show.
    uint64_t hits = stats[1], misses = stats[2];
    kelvoShLog(KELVO_LL_NOTICE, "CRON  PROC - hits/miss: %lu/%lu (%02.2f%%), oom: %lu, errors: %lu",
               static_cast<unsigned long>(hits), static_cast<unsigned long>(misses),
               hits + misses ? double(hits) * 100 / double(hits + misses) : 0.0, static_cast<unsigned long>(stats[4]),
               static_cast<unsigned long>(stats[5]));
    uint64_t used = kelvoShUsed(), size = kelvoShSize();
    kelvoShLog(KELVO_LL_NOTICE, "CRON STATS - %s %zu/%zu bytes (%02.02f%%)", "Memory", size_t(used), size_t(size),
               size ? double(used) * 100 / double(size) : 0.0);
    if (kelvoPeriodic.logSignals)
        kelvoPeriodic.logSignals();
}

} // namespace

/* --- policies -------------------------------------------------------------------------------------- */

uint32_t kelvoEvictionPolicyToInt(kelvoEvictionPolicy policy) { return kelvoEvictionPolicyFromInt(policy); }

// Values from 0 to KELVO_EVICTION_RANDOM are valid; any other value panics.
kelvoEvictionPolicy kelvoEvictionPolicyFromInt(uint32_t value)
{
    if (value > KELVO_EVICTION_RANDOM)
        kelvoPanic("Invalid eviction policy value %d", int(value));
    return kelvoEvictionPolicy(value);
}

/* --- eviction ---------------------------------------------------------------------------------------- */

uint64_t kelvoEvictionThreshold(void)
{
    // Percent of the shared size. For example, 80% of 1,073,741,824 bytes is 858,993,459.
    return uint64_t(double(kelvoCfgVals.maxmemory_pct) * double(kelvoShSize()) / 100.0);
}

bool kelvoEvictionFlagTake(uint64_t nowUsec)
{
    uint32_t *flag = &kelvoCache()->evicting;
    // A held flag is taken over only from a nonzero holder whose run started FLAG_STALE_USEC ago,
    // and only if the CAS still finds that holder.
    if (!kelvoOwnerTake(flag)) {
        uint64_t started = __atomic_load_n(&periodic()->evict_started, __ATOMIC_RELAXED);
        uint32_t holder = __atomic_load_n(flag, __ATOMIC_RELAXED);
        /* A live process whose id was reused cannot hold it for ever either. */
        /* Taken over as kelvoOwnerTake takes it: pairs with kelvoOwnerGive. */
        if (holder == 0 || !elapsed(nowUsec, started, FLAG_STALE_USEC) || !kelvoCasConsume(flag, &holder, pid()))
            return false;
    }
    // Records the start time, which other processes use to judge the flag stale.
    __atomic_store_n(&periodic()->evict_started, nowUsec, __ATOMIC_RELAXED);
    return true;
}

void kelvoEvictionFlagGive(void) { kelvoOwnerGive(&kelvoCache()->evicting); }

kelvoEndpoint **kelvoGetShuffledEndpoints(size_t *count)
{
    *count = 0;
    // The count read here is the array's capacity; endpoints published after this read are not
    // copied.
    size_t room = kelvoConsume(&kelvoCache()->endpoint_count); // pairs with endpointPublish (cache.cc)
    if (room == 0)
        return nullptr;
    auto *eps = static_cast<kelvoEndpoint **>(malloc(room * sizeof(kelvoEndpoint *)));
    if (!eps)
        return nullptr;
    struct Fill {
        kelvoEndpoint **eps;
        size_t used, room;
    } fill = {eps, 0, room};
    // Opens an epoch section only when this process is not already in one.
    bool opened = !kelvoReader.active;
    if (opened)
        kelvoGlobalEpochBegin();
    kelvoEndpointForEach(
        [](kelvoEndpoint *ep, void *arg) {
            auto *f = static_cast<Fill *>(arg);
            if (f->used < f->room)
                f->eps[f->used++] = ep;
        },
        &fill);
    if (opened)
        kelvoGlobalEpochEnd();
    // Fisher–Yates shuffle, so eviction does not always begin with the same endpoint.
    for (size_t j = fill.used; j > 1; j--) {
        size_t k = randomRange(0, j - 1);
        kelvoEndpoint *swap = eps[j - 1];
        eps[j - 1] = eps[k];
        eps[k] = swap;
    }
    *count = fill.used;
    return eps;
}

size_t kelvoDBSampleKeys(kelvoEvictionCandidate *dst, rdb *set, uint32_t db, size_t n)
{
    kelvoAssert(dst != NULL && set != NULL && db < kelvoCache()->databases);
    kelvoCkRhs *entries = &set->sets[db];
    uint64_t size = kelvoCkRhsCount(entries);
    if (n == 0 || size == 0)
        return 0;
    size_t taken = 0;
    // Maps the key pair back to its entry; returning false once n are taken stops the walk.
    auto take = [&](void *object) {
        kelvoCacheEntry *entry =
            reinterpret_cast<kelvoCacheEntry *>(static_cast<char *>(object) - offsetof(kelvoCacheEntry, pair));
        dst[taken++] = candidateOf(set, db, entry);
        return taken < n;
    };
    // When the table holds no more than n entries, every one is taken with stride 0.
    if (n >= size) {
        walkFrom(entries, 0, ULONG_MAX, 0, take);
        return taken;
    }
    // Caps the stride at size/n and STRIDE_CAP. For example, size 10,000 and n 16 give 625 → 128,
    // and the stride is drawn from [0,128].
    uint64_t most = size / n < STRIDE_CAP ? size / n : STRIDE_CAP;
    uint64_t stride = randomRange(0, most);
    /* From a random place of the table, round to where it started. */
    unsigned long start = static_cast<unsigned long>(randomRange(0, pow2AtLeast(size) - 1));
    if (walkFrom(entries, start, ULONG_MAX, stride, take))
        walkFrom(entries, 0, start, stride, take);
    return taken;
}

size_t kelvoEvictKeys(uint64_t nkeys, uint32_t policy)
{
    kelvoAssert(nkeys > 0 && nkeys <= KELVO_MAX_SAMPLE_KEYS);
    size_t count = 0;
    kelvoEndpoint **eps = kelvoGetShuffledEndpoints(&count);
    if (!eps)
        return 0;
    Pool pool;
    pool.now = uint32_t(time(nullptr));
    // The epoch section spans sampling and removal, so sampled entries stay readable until they
    // are removed.
    kelvoGlobalEpochBegin();
    switch (kelvoEvictionPolicyFromInt(policy)) {
    case KELVO_EVICTION_NONE:
        sampleLru(pool, eps, count, nkeys, true);
        break;
    case KELVO_EVICTION_LRU:
        sampleLru(pool, eps, count, nkeys, false);
        break;
    case KELVO_EVICTION_RANDOM:
        sampleRandom(pool, eps, count, nkeys);
        break;
    }
    size_t evicted = evictPool(pool);
    kelvoGlobalEpochEnd();
    free(eps);
    return evicted;
}

size_t kelvoEvictToThreshold(uint64_t threshold, uint64_t nkeys, uint32_t policy)
{
    // Without an epoch read record, nothing is evicted.
    if (kelvoGlobalEpochInit() != 0)
        return 0;
    size_t total = 0;
    // Passes continue while usage stays at or above the threshold, up to MAX_PASSES.
    for (size_t pass = 0; pass < MAX_PASSES && kelvoShUsed() >= threshold; pass++) {
        unsigned pendingBefore = kelvoGlobalEpochPending();
        size_t evicted = kelvoEvictKeys(nkeys, policy);
        total += evicted;
        /* Nothing evictable (table values, queued messages), or readers still see what was retired. */
        if (evicted == 0 || !pollRetired(pendingBefore))
            break;
    }
    return total;
}

uint64_t kelvoRequestRate(void)
{
    // Gives 0 before the shared data is attached.
    if (!kelvoSharedData)
        return 0;
    uint64_t sum = 0;
    for (uint64_t &sample : periodic()->rate)
        sum += __atomic_load_n(&sample, __ATOMIC_RELAXED);
    // Divides the sum of the 16 samples by 16.
    return sum >> 4;
}

bool kelvoPeriodicTasksDue(uint64_t nowUsec)
{
    // Each process's period is the task interval plus up to 1023 µs of pid jitter.
    return elapsed(nowUsec, tasks.lastRun, KELVO_TASK_INTERVAL + (pid() & 1023));
}

void kelvoRunPeriodicTasks(uint64_t nowUsec)
{
    kelvoAssert(nowUsec != 0);
    kelvoAssert(kelvoSharedData != NULL);
    // Stamped first, so kelvoPeriodicTasksDue waits a full period even when tasks return early.
    tasks.lastRun = nowUsec;
    sweepTables(nowUsec);
    foldStats(nowUsec);
    sampleRate(nowUsec);
    collectMessages(nowUsec);
    checkEviction(nowUsec);
    pollEpoch(nowUsec);
    refillReserve(nowUsec);
    // Runs last, so the counters it resets include what this run's tasks added.
    logLines(nowUsec);
}
