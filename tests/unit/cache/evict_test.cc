// Eviction and the periodic tasks over a plain shared mapping: sampling, the lru pool, the
// random policy, dead entries under noeviction, fills that outrun one pass, memory that cannot
// be evicted, claims between processes, holders that died, the collection of the invalidation
// messages of queues whose holders ended, and the request-rate samples.
#include "cache_fixture.h"
#include "cache/delivery.h"
#include "cache/evict.h"
#include "support/shm_fork.h"

#include <set>
#include <string>
#include <vector>

/* Stands in for the shared table: counts the sweeps of every process in the arena. */
static uint64_t *sweeps;
// Stands in for the table sweep in the periodic tasks; the atomic add is needed because forked
// children bump one shared counter at once, and a null `sweeps` makes the call a no-op once a test
// has detached it.
static void countSweep(uint64_t)
{
    if (sweeps)
        __atomic_fetch_add(sweeps, 1, __ATOMIC_RELAXED);
}

namespace {

const std::string uri = "tcp://default@127.0.0.1:6379?cache=1&tracking=1";

// Each test gets an 8 MiB arena, eviction at 60% of it and samples of up to 128 keys, plus one
// endpoint and the attached set whose lease every stored entry carries.
struct Evict : CacheArena {
    kelvoEndpoint *ep = nullptr;
    rdb *set = nullptr;
    uint16_t lease = 0;
    void SetUp() override
    {
        settings.arena = 8 << 20;
        CacheArena::SetUp();
        kelvoCfgVals.maxmemory_pct = 60;
        kelvoCfgVals.eviction_sample_keys = 128;
        ep = kelvoEndpointGetOrCreate(uri.data(), uri.size());
        ASSERT_NE(ep, nullptr);
        set = attach(ep, &lease);
        ASSERT_NE(set, nullptr);
    }
    /* Stores `count` keys "<prefix><i>" in `db` with access times `atime(i)`. */
    template <typename Atime>
    size_t fill(uint32_t db, const std::string &prefix, size_t count, Atime atime, size_t valueBytes = 32)
    {
        // Stops at the first entry that cannot be built or stored, freeing an entry the store
        // refused, so the return is the number actually stored and callers can compare it with
        // `count`.
        size_t stored = 0;
        for (size_t i = 0; i < count; i++) {
            kelvoCacheEntry *e = entry(prefix + std::to_string(i), std::string(valueBytes, 'v'), lease);
            if (!e)
                break;
            e->atime = atime(i);
            if (kelvoCacheEntryStore(set, db, e) != 0) {
                kelvoCacheEntryFree(e);
                break;
            }
            stored++;
        }
        return stored;
    }
    bool present(uint32_t db, const std::string &key)
    {
        // The lookup runs inside an epoch section so the entry it walks cannot be reclaimed
        // meanwhile.
        kelvoGlobalEpochBegin();
        kelvoKeyPair pair{key.data(), uint32_t(key.size()), 0};
        bool found = kelvoCkRhsGet(&set->sets[db], kelvoCacheHash(key.data(), key.size()), &pair) != nullptr;
        kelvoGlobalEpochEnd();
        return found;
    }
    static pid_t deadPid()
    {
        // The child ends at once and is reaped, so the returned pid names a process that no longer
        // runs.
        pid_t child = forkChild([] { return true; });
        waitChild(child);
        return child;
    }
};

TEST_F(Evict, ASmallDatabaseIsSampledWhole)
{
    uint32_t now = uint32_t(time(nullptr));
    // 40 keys against a sample size of 128: the sample returns every key once, as the
    // distinct-pointer check confirms.
    ASSERT_EQ(fill(0, "k", 40, [&](size_t) { return now; }), 40u);
    std::vector<kelvoEvictionCandidate> out(128);
    kelvoGlobalEpochBegin();
    size_t got = kelvoDBSampleKeys(out.data(), set, 0, 128);
    kelvoGlobalEpochEnd();
    EXPECT_EQ(got, 40u);
    std::set<kelvoCacheEntry *> distinct;
    for (size_t i = 0; i < got; i++)
        distinct.insert(out[i].entry);
    EXPECT_EQ(distinct.size(), 40u);
}

TEST_F(Evict, SamplesStartAtRandomPlaces)
{
    uint32_t now = uint32_t(time(nullptr));
    ASSERT_EQ(fill(0, "k", 2000, [&](size_t) { return now; }), 2000u);
    std::set<kelvoCacheEntry *> firsts;
    kelvoEvictionCandidate out[16];
    // With 2000 keys and samples of 16, 50 samples that always began at the same place would give
    // one first entry; more than 10 distinct ones show the start moves.
    for (int i = 0; i < 50; i++) {
        kelvoGlobalEpochBegin();
        ASSERT_EQ(kelvoDBSampleKeys(out, set, 0, 16), 16u);
        kelvoGlobalEpochEnd();
        firsts.insert(out[0].entry);
    }
    EXPECT_GT(firsts.size(), 10u);
}

TEST_F(Evict, AnLruPassTakesTheIdlestAndDeadEntriesFirst)
{
    uint32_t now = uint32_t(time(nullptr));
    /* Idle times 0 .. 99 s; a few recently used entries are dead and must go first. */
    ASSERT_EQ(fill(0, "k", 100, [&](size_t i) { return now - uint32_t(i); }), 100u);
    // The three dead entries are fresh, so an LRU pass takes them only because they are stale, not
    // because they are idle.
    ASSERT_EQ(fill(1, "dead", 3, [&](size_t) { return now; }), 3u);
    kelvoCacheMarkStale(set, 1, "dead0", 5);
    kelvoCacheMarkStale(set, 1, "dead1", 5);
    kelvoCacheMarkStale(set, 1, "dead2", 5);
    // One pass evicts 32: the 3 dead entries plus the 29 idlest (idle 71 to 99 s), so keys k0 to
    // k70 stay.
    EXPECT_EQ(kelvoEvictKeys(128, KELVO_EVICTION_LRU), 32u);
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(present(1, "dead" + std::to_string(i)));
    for (size_t i = 0; i < 100; i++)
        EXPECT_EQ(present(0, "k" + std::to_string(i)), i < 71) << "idle " << i;
}

TEST_F(Evict, ARandomPassEvictsAtMostThirtyTwo)
{
    uint32_t now = uint32_t(time(nullptr));
    for (uint32_t db = 0; db < 4; db++)
        ASSERT_EQ(fill(db, "k", 500, [&](size_t) { return now; }), 500u);
    // 2000 entries are available, yet a request for 256 is capped at 32, while a request for 8 is
    // met exactly.
    EXPECT_EQ(kelvoEvictKeys(256, KELVO_EVICTION_RANDOM), 32u);
    EXPECT_EQ(kelvoEvictKeys(8, KELVO_EVICTION_RANDOM), 8u);
}

TEST_F(Evict, NoevictionReclaimsOnlyEntriesThatCanNeverBeServed)
{
    uint32_t now = uint32_t(time(nullptr));
    ASSERT_EQ(fill(0, "k", 50, [&](size_t i) { return now - 1000 - uint32_t(i); }), 50u);
    // Entries idle for over 1000 s are still kept under noeviction while their lease is valid.
    EXPECT_EQ(kelvoEvictKeys(128, KELVO_EVICTION_NONE), 0u);
    kelvoLeaseInvalidate(lease);
    // After the lease is invalidated all 50 can never be served; they are reclaimed 32 per pass,
    // 32 then 18, leaving db 0 empty.
    EXPECT_EQ(kelvoEvictKeys(128, KELVO_EVICTION_NONE), 32u);
    EXPECT_EQ(kelvoEvictKeys(128, KELVO_EVICTION_NONE), 18u);
    EXPECT_EQ(kelvoCacheCount(set, 0), 0u);
}

struct FillCase {
    const char *name;
    uint32_t policy;
};

// Runs the fill test once per policy; the case name becomes the test's suffix.
class Threshold : public Evict, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Threshold, AFastFillIsBroughtBelowTheThresholdWithoutEmptyingTheCache)
{
    uint32_t now = uint32_t(time(nullptr));
    uint64_t threshold = kelvoEvictionThreshold();
    // The threshold is 60% of the arena's usable size, truncated to an integer.
    EXPECT_EQ(threshold, uint64_t(60.0 * double(kelvoShSize()) / 100.0));
    size_t stored = 0;
    // Fills until usage passes the midpoint between threshold and size (60% plus 20% = 80% of the
    // size), rotating over databases 0 to 3; the prefix includes the running total so every
    // round's keys are new.
    for (uint32_t db = 0; kelvoShUsed() < threshold + (kelvoShSize() - threshold) / 2; db = (db + 1) % 4)
        stored += fill(
            db, "f" + std::to_string(stored) + ":", 500, [&](size_t i) { return now - uint32_t(i); }, 200);
    ASSERT_GE(kelvoShUsed(), threshold);
    size_t evicted = kelvoEvictToThreshold(threshold, 128, GetParam().policy);
    // Evicted entries are only retired; draining frees their memory before usage is compared with
    // the threshold.
    drainRetired();
    EXPECT_LT(kelvoShUsed(), threshold);
    // More than one pass of 32 was needed, yet fewer than half the stored entries went.
    EXPECT_GT(evicted, 32u);
    EXPECT_LT(evicted, stored / 2) << "evicted far more than the threshold needs";
    EXPECT_LE(kelvoShUsed(), kelvoShSize());
}

INSTANTIATE_TEST_SUITE_P(Evict, Threshold,
                         ::testing::Values(FillCase{"lru", KELVO_EVICTION_LRU},
                                           FillCase{"random", KELVO_EVICTION_RANDOM}),
                         [](const ::testing::TestParamInfo<FillCase> &info) { return std::string(info.param.name); });

TEST_F(Evict, MemoryThatCannotBeEvictedEndsTheRun)
{
    uint32_t now = uint32_t(time(nullptr));
    ASSERT_EQ(fill(0, "k", 100, [&](size_t) { return now; }), 100u);
    std::vector<void *> blocks;
    // Non-evictable 64 KiB blocks push usage 1 MiB past the threshold.
    while (kelvoShUsed() < kelvoEvictionThreshold() + (1 << 20)) {
        void *b = kelvoShMalloc(64 << 10);
        ASSERT_NE(b, nullptr);
        blocks.push_back(b);
    }
    // Every one of the 100 entries goes and usage is still above the threshold; the next run
    // returns 0 because nothing evictable is left.
    EXPECT_EQ(kelvoEvictToThreshold(kelvoEvictionThreshold(), 128, KELVO_EVICTION_LRU), 100u);
    EXPECT_EQ(kelvoEvictToThreshold(kelvoEvictionThreshold(), 128, KELVO_EVICTION_LRU), 0u);
    for (void *b : blocks)
        kelvoShFree(b);
}

TEST_F(Evict, RetiredMemoryStillSeenByAReaderIsNotEvictedTwice)
{
    uint32_t now = uint32_t(time(nullptr));
    size_t stored = 0;
    while (kelvoShUsed() < kelvoEvictionThreshold() + (256 << 10))
        stored += fill(
            0, "r" + std::to_string(stored) + ":", 200, [&](size_t) { return now; }, 200);
    /* Another process sits inside a read section: nothing retired from now on can be freed. */
    auto *state = static_cast<uint32_t *>(kelvoShCalloc(2, sizeof(uint32_t)));
    pid_t reader = forkChild([&] {
        kelvoReader = {};
        // The child clears the reader state inherited through fork and sets up its own before
        // entering a section.
        if (kelvoGlobalEpochInit() != 0)
            return false;
        kelvoGlobalEpochBegin();
        __atomic_store_n(&state[0], 1, __ATOMIC_RELEASE);
        while (!__atomic_load_n(&state[1], __ATOMIC_ACQUIRE))
            usleep(1000);
        kelvoGlobalEpochEnd();
        return true;
    });
    while (!__atomic_load_n(&state[0], __ATOMIC_ACQUIRE))
        usleep(1000);
    // With the reader blocking reclamation, the memory freed by the first pass never shows as
    // free, yet the run stops after that one pass of 32 rather than evicting again.
    EXPECT_EQ(kelvoEvictToThreshold(kelvoEvictionThreshold(), 128, KELVO_EVICTION_LRU), 32u);
    __atomic_store_n(&state[1], 1, __ATOMIC_RELEASE);
    EXPECT_EQ(waitChild(reader), 0);
}

TEST_F(Evict, AFlagHeldByADeadProcessIsTakenOver)
{
    // The flag holds a pid; a pid of an ended process is taken over, and giving it back clears it
    // to 0.
    kelvoCache()->evicting = uint32_t(deadPid());
    EXPECT_TRUE(kelvoEvictionFlagTake(1000));
    kelvoEvictionFlagGive();
    EXPECT_EQ(kelvoCache()->evicting, 0u);
    /* A live holder keeps it, until its pass is far too old to be running. */
    kelvoCache()->evicting = uint32_t(getppid());
    // The parent of the test process is alive: at 1000 ticks after its start it keeps the flag, at
    // 11 000 000 ticks after it loses it.
    kelvoSharedData->periodic.evict_started = 1000;
    EXPECT_FALSE(kelvoEvictionFlagTake(2000));
    EXPECT_TRUE(kelvoEvictionFlagTake(1000 + 11 * 1000000));
}

TEST_F(Evict, AReserveListHeldByADeadProcessIsRefilled)
{
    kelvoReserveMapList *list = kelvoReserveMaps();
    ASSERT_GT(list->target, 0u);
    // A dead pid holds the list, which is also emptied; the refill must still fill it to its
    // target and clear `busy`.
    list->busy = uint32_t(deadPid());
    /* A flush without a fresh map takes one from the reserve: the refill must still work. */
    list->count = 0;
    list->head = nullptr;
    EXPECT_EQ(kelvoReserveMapsRefill(), list->target);
    EXPECT_EQ(list->busy, 0u);
}

TEST_F(Evict, TwoProcessesInOneWindowSweepOnce)
{
    sweeps = static_cast<uint64_t *>(kelvoShCalloc(1, sizeof(uint64_t)));
    kelvoPeriodic.tableGC = countSweep;
    auto *go = static_cast<uint32_t *>(kelvoShCalloc(1, sizeof(uint32_t)));
    uint64_t now = 10'000'000'000ull;
    std::vector<pid_t> children;
    // Four children spin on `go` so that all call the periodic run with the same `now` almost
    // together.
    for (int i = 0; i < 4; i++)
        children.push_back(forkChild([&] {
            kelvoReader = {};
            while (!__atomic_load_n(go, __ATOMIC_ACQUIRE))
                __builtin_ia32_pause();
            kelvoRunPeriodicTasks(now);
            return true;
        }));
    __atomic_store_n(go, 1, __ATOMIC_RELEASE);
    for (pid_t child : children)
        EXPECT_EQ(waitChild(child), 0);
    // Only one of the four sweeps in that window; a run 60000 ticks later sweeps again.
    EXPECT_EQ(*sweeps, 1u);
    kelvoRunPeriodicTasks(now + 60000);
    EXPECT_EQ(*sweeps, 2u);
    // Detached so that later tests' periodic runs count nothing.
    sweeps = nullptr;
    kelvoPeriodic.tableGC = nullptr;
}

TEST_F(Evict, TheRequestRateIsSampledOnceASecond)
{
    EXPECT_EQ(kelvoRequestRate(), 0u);
    uint64_t t = 20'000'000'000ull;
    kelvoSharedData->stats[0] = 1000;
    // The first sample only sets the baseline, so the rate stays 0.
    kelvoRunPeriodicTasks(t);
    EXPECT_EQ(kelvoRequestRate(), 0u);
    kelvoSharedData->stats[0] = 1000 + 1600;
    kelvoRunPeriodicTasks(t + 1000000);
    // 1600 requests over 1 000 000 ticks give 1600 / 16 = 100.
    EXPECT_EQ(kelvoRequestRate(), 1600u / 16);
    kelvoSharedData->stats[0] = 1000 + 3200;
    kelvoRunPeriodicTasks(t + 1500000);
    // Half a second later no new sample is taken, so 100 stays even though 1600 more requests
    // came.
    EXPECT_EQ(kelvoRequestRate(), 1600u / 16);
}

TEST_F(Evict, TheMessagesOfAQueueWhoseHolderEndedAreFreedByThePeriodicRun)
{
    uint64_t t = 30'000'000'000ull;
    // Runs the periodic tasks one interval before `t`, so the run at `t` is the first collection
    // allowed.
    kelvoRunPeriodicTasks(t - KELVO_QUEUE_REAP_INTERVAL); // the other tasks' allocations settle first
    /* One holder lives on, taking nothing meanwhile; another ends without giving its queue back. */
    auto *release = static_cast<uint32_t *>(kelvoShCalloc(1, sizeof(uint32_t)));
    auto *attached = static_cast<uint32_t *>(kelvoShCalloc(1, sizeof(uint32_t)));
    pid_t live = forkChild([=] {
        kelvoReader = {};
        bool ok = kelvoQueueAttach() == 0;
        __atomic_store_n(attached, 1, __ATOMIC_RELEASE);
        // The live holder waits up to about 30 s for the parent's release, so it cannot linger if
        // the parent gives up.
        for (int waited = 0; !__atomic_load_n(release, __ATOMIC_ACQUIRE) && waited < 30000; waited++)
            usleep(1000);
        return ok;
    });
    while (!__atomic_load_n(attached, __ATOMIC_ACQUIRE))
        usleep(1000);
    // This holder attaches a queue and ends without giving it back.
    EXPECT_EQ(waitChild(forkChild([] {
                  kelvoReader = {};
                  return kelvoQueueAttach() == 0;
              })),
              0);
    uint64_t before = liveBlocks();
    int reached = 0;
    for (int i = 0; i < 100; i++)
        reached += kelvoInvalidationBroadcast(ep, nullptr, "k", 1);
    // Each of the 100 broadcasts reaches both queues: 200 deliveries, 200 new blocks.
    EXPECT_EQ(reached, 200);
    EXPECT_EQ(liveBlocks() - before, 200u);

    kelvoSharedData->tasks.messages_freed = 0;
    kelvoRunPeriodicTasks(t);
    EXPECT_EQ(liveBlocks() - before, 100u) << "the ended holder's messages go, the live one's stay";
    EXPECT_EQ(kelvoSharedData->tasks.messages_freed, 100u) << "the figure of the CRON line";
    EXPECT_EQ(kelvoInvalidationBroadcast(ep, nullptr, "k", 1), 1) << "the ended holder's queue is free again";
    __atomic_store_n(release, 1, __ATOMIC_RELEASE);
    EXPECT_EQ(waitChild(live), 0);

    /* Its holder ended too, but the collection runs at most once per interval across processes. */
    kelvoRunPeriodicTasks(t + KELVO_QUEUE_REAP_INTERVAL / 2);
    // Half an interval later nothing is collected: 100 from the live holder plus the one just sent
    // remain.
    EXPECT_EQ(liveBlocks() - before, 101u);
    kelvoRunPeriodicTasks(t + KELVO_QUEUE_REAP_INTERVAL);
    EXPECT_EQ(liveBlocks(), before);
    // The two collections freed 100 and then 101, 201 in all.
    EXPECT_EQ(kelvoSharedData->tasks.messages_freed, 201u);
}

TEST_F(Evict, APolicyNumberAboveTwoIsFatal)
{
    // Policy numbers above 2 end the process with this message.
    EXPECT_DEATH(kelvoEvictionPolicyFromInt(3), "Invalid eviction policy value 3");
}

} // namespace
