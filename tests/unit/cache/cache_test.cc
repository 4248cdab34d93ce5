// Endpoints, cached database sets, entries, lookups and flushes over a plain shared mapping,
// with forked processes and no engine.
#include "cache_fixture.h"
#include "cache/cms.h"
#include "runtime/clock.h"
#include "support/shm_check.h"
#include "support/shm_fork.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace {

// The endpoint every Cache test shares; a test that needs a second endpoint uses another host, so
// the count of endpoints it expects is two: this one and that one.
const std::string uri = "tcp://default@127.0.0.1:6379?cache=1&tracking=1";

// SetUp builds the arena through CacheArena::SetUp before asking for the endpoint, since the
// endpoint is made in that arena. A failed ASSERT there stops the test before its body runs.
struct Cache : CacheArena {
    kelvoEndpoint *ep = nullptr;
    void SetUp() override
    {
        CacheArena::SetUp();
        ep = kelvoEndpointGetOrCreate(uri.data(), uri.size());
        ASSERT_NE(ep, nullptr);
    }
    // Reads the set's count of attached writers with acquire ordering, because forked children
    // attach to and detach from the same set in shared memory.
    static uint32_t writers(rdb *set) { return __atomic_load_n(&set->writers, __ATOMIC_ACQUIRE); }
};

// Sixteen children are held at a shared flag and then released together, so their creations of one
// endpoint overlap. Each must get the pointer that a later plain lookup finds.
TEST_F(Cache, SixteenProcessesCreatingOneEndpointShareOne)
{
    const std::string other = "tcp://default@10.0.0.1:6379?cache=1&tracking=1";
    // Both buffers come from the shared heap: after a fork, ordinary memory is private, so only
    // shared memory lets the parent read what each child wrote.
    auto *seen = static_cast<kelvoEndpoint **>(kelvoShCalloc(16, sizeof(kelvoEndpoint *)));
    auto *go = static_cast<uint32_t *>(kelvoShCalloc(1, sizeof(uint32_t)));
    std::vector<pid_t> children;
    for (int i = 0; i < 16; i++) {
        children.push_back(forkChild([&, i] {
            // Each child spins with a pause hint until the parent releases them all, so the
            // sixteen calls to create race instead of running one after another.
            while (!__atomic_load_n(go, __ATOMIC_ACQUIRE))
                __builtin_ia32_pause();
            seen[i] = kelvoEndpointGetOrCreate(other.data(), other.size());
            return seen[i] != nullptr;
        }));
    }
    __atomic_store_n(go, 1, __ATOMIC_RELEASE);
    for (pid_t child : children)
        EXPECT_EQ(waitChild(child), 0);
    kelvoEndpoint *found = kelvoEndpointGetEx(other.data(), other.size());
    ASSERT_NE(found, nullptr);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(seen[i], found) << "process " << i;
    EXPECT_EQ(kelvoCache()->endpoint_count, 2u);
    EXPECT_EQ(kelvoEndpointGetOrCreate(uri.data(), uri.size()), ep);
}

// One row per endpoint limit: the limit of sets per endpoint, the result expected from the fifth
// attach, and how many sets the endpoint should then hold.
struct WriterLimitCase {
    uint32_t endpointDbs;
    kelvoAttachResult fifth;
    uint32_t sets;
};

class WriterLimit : public Cache, public ::testing::WithParamInterface<WriterLimitCase> {
  public:
    // The limit goes into the settings in the constructor, which runs before SetUp builds the
    // arena from them.
    WriterLimit() { settings.endpointDbs = GetParam().endpointDbs; }
};

// The first four attaches all land in one set, whose writer count reaches four. With a limit of
// one set, the fifth gets KELVO_ATTACH_NO_SET, a failed lease and no set, and the lease it took
// goes back. With a limit of two, it opens a second set at the head of the list, with one writer.
TEST_P(WriterLimit, FourWritersShareASetThenTheFifthNeedsRoomForAnother)
{
    uint16_t leases[5];
    rdb *first = attach(ep, &leases[0]);
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(attach(ep, &leases[i]), first);
    EXPECT_EQ(writers(first), 4u);
    EXPECT_EQ(kelvoCacheMayAttach(ep), GetParam().fifth == KELVO_ATTACH_DONE);
    // The count of free lease slots is taken here so that a failed attach can be shown to return
    // the lease it took.
    uint16_t freeBefore = kelvoLeases()->free_slots;
    rdb *fifth = nullptr;
    EXPECT_EQ(kelvoCacheAttach(ep, &leases[4], &fifth), GetParam().fifth);
    EXPECT_EQ(ep->rdb_count, GetParam().sets);
    if (GetParam().fifth == KELVO_ATTACH_NO_SET) {
        EXPECT_EQ(leases[4], KELVO_LEASE_FAILED);
        EXPECT_EQ(fifth, nullptr);
        EXPECT_EQ(kelvoLeases()->free_slots, freeBefore) << "the lease taken is given back";
    } else {
        EXPECT_NE(fifth, first);
        EXPECT_EQ(ep->rdbs, fifth) << "the newest set is first";
        EXPECT_EQ(writers(fifth), 1u);
    }
}

// The instances are named max1 and max2 after each row's limit.
INSTANTIATE_TEST_SUITE_P(EndpointDbs, WriterLimit,
                         ::testing::Values(WriterLimitCase{1, KELVO_ATTACH_NO_SET, 1},
                                           WriterLimitCase{2, KELVO_ATTACH_DONE, 2}),
                         [](const auto &info) { return "max" + std::to_string(info.param.endpointDbs); });

// Leases are taken until the acquire returns zero, which empties the table. Attach must then
// report KELVO_ATTACH_NO_LEASE.
TEST_F(Cache, AFullLeaseTableAttachesNothing)
{
    std::vector<uint16_t> held;
    while (uint16_t handle = kelvoLeaseAcquire(nullptr))
        held.push_back(handle);
    EXPECT_FALSE(kelvoCacheMayAttach(ep));
    // Both outputs are seeded with nonzero values, so the checks below prove that a failed attach
    // writes KELVO_LEASE_NONE and a null set. The test never dereferences the pointer 1.
    uint16_t lease = 1;
    rdb *set = reinterpret_cast<rdb *>(1);
    EXPECT_EQ(kelvoCacheAttach(ep, &lease, &set), KELVO_ATTACH_NO_LEASE);
    EXPECT_EQ(lease, KELVO_LEASE_NONE);
    EXPECT_EQ(set, nullptr);
}

// A detach that empties the set does so only when the last writer leaves: after a leaves, b's
// entry stays. A detach with KELVO_LEASE_NONE on a set without writers leaves the writer count at
// zero. The emptied set is then reused by the next attach.
TEST_F(Cache, TheLastWriterToLeaveEmptiesTheSetAndAStaleDetachOnlyWarns)
{
    uint16_t a, b;
    rdb *set = attach(ep, &a);
    ASSERT_EQ(attach(ep, &b), set);
    ASSERT_TRUE(store(set, 0, "k", "k", a));
    kelvoCacheDetach(ep, set, a, true);
    EXPECT_EQ(kelvoCacheCount(set, 0), 1u) << "another writer is still attached";
    kelvoCacheDetach(ep, set, b, true);
    EXPECT_EQ(kelvoCacheCount(set, 0), 0u);
    EXPECT_EQ(writers(set), 0u);
    kelvoCacheDetach(ep, set, KELVO_LEASE_NONE, true);
    EXPECT_EQ(writers(set), 0u);
    EXPECT_EQ(attach(ep, &a), set) << "an empty set is joined again";
}

/* The sets a walk of `ep` reaches, in its order. */
std::vector<rdb *> setsOf(const kelvoEndpoint *ep)
{
    std::vector<rdb *> sets;
    for (rdb *set : kelvoSetsOf(ep))
        sets.push_back(set);
    return sets;
}

// Allows three sets per endpoint, so twelve attaches fill three sets of four writers each.
struct ThreeSets : Cache {
    ThreeSets() { settings.endpointDbs = 3; }
};

// A fresh endpoint has no sets. Each round of four attaches makes a new set at the front and
// stores into every one of its databases. Once the middle set's writers detach and empty it, the
// set is still walked. The written walk, however, visits only the newest and the oldest set, each
// with its databases in ascending order.
TEST_F(ThreeSets, AWalkReachesEverySetNewestFirstAndTheWrittenWalkPassesEmptiedOnesBy)
{
    const std::string none = "tcp://default@10.0.0.2:6379?cache=1&tracking=1";
    kelvoEndpoint *bare = kelvoEndpointGetOrCreate(none.data(), none.size());
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(setsOf(bare).empty());
    std::vector<rdb *> made;
    uint16_t leases[3][4];
    // Four leases per set, the number of writers one set takes, so the first attach of the next
    // round has to open a new set.
    for (auto &writersOfSet : leases) {
        for (uint16_t &lease : writersOfSet)
            attach(ep, &lease);
        // The front of the walk is the newest set, which is the one this round's attaches just
        // made.
        made.push_back(setsOf(ep).front());
        for (uint32_t db = 0; db < settings.databases; db++)
            ASSERT_TRUE(store(made.back(), db, "k", "v", writersOfSet[0]));
    }
    EXPECT_EQ(setsOf(ep), (std::vector<rdb *>{made[2], made[1], made[0]}));
    for (uint16_t lease : leases[1])
        kelvoCacheDetach(ep, made[1], lease, true);
    EXPECT_EQ(setsOf(ep).size(), 3u) << "a set without writers stays on its endpoint";
    std::vector<std::pair<rdb *, uint32_t>> visited;
    kelvoForEachWrittenDB(ep, [&](rdb *set, uint32_t db) { visited.push_back({set, db}); });
    std::vector<std::pair<rdb *, uint32_t>> written;
    for (rdb *set : {made[2], made[0]})
        for (uint32_t db = 0; db < settings.databases; db++)
            written.push_back({set, db});
    EXPECT_EQ(visited, written);
}

// Seventy databases, so 66 and 69 lie beyond the first 64 and the walk of written databases must
// look past the first word of its bits.
struct ManyDatabases : Cache {
    ManyDatabases() { settings.databases = 70; }
};

/* The logical databases a drop of a key visits. */
std::vector<uint32_t> writtenDBs(kelvoEndpoint *ep)
{
    std::vector<uint32_t> dbs;
    kelvoForEachWrittenDB(ep, [&](rdb *, uint32_t db) { dbs.push_back(db); });
    return dbs;
}

// The walk of written databases follows whether each database holds any entry. Removing one of two
// keys keeps 66 in the walk, and removing the last drops it. A stale entry still counts. A flush
// removes the database from the walk.
TEST_F(ManyDatabases, ADropVisitsOnlyTheDatabasesThatHoldEntries)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    EXPECT_TRUE(writtenDBs(ep).empty());
    ASSERT_TRUE(store(set, 2, "k", "v", lease) && store(set, 66, "k", "v", lease) && store(set, 66, "j", "v", lease));
    EXPECT_EQ(writtenDBs(ep), (std::vector<uint32_t>{2, 66}));
    EXPECT_EQ(kelvoCacheRemove(set, 66, "k", 1), 1);
    EXPECT_EQ(writtenDBs(ep), (std::vector<uint32_t>{2, 66})) << "one entry is left";
    EXPECT_EQ(kelvoCacheRemove(set, 66, "j", 1), 1);
    EXPECT_EQ(kelvoCacheRemove(set, 2, "k", 1), 1);
    EXPECT_TRUE(writtenDBs(ep).empty());
    ASSERT_TRUE(store(set, 69, "k", "v", lease));
    EXPECT_EQ(kelvoCacheMarkStale(set, 69, "k", 1), 1);
    EXPECT_EQ(writtenDBs(ep), (std::vector<uint32_t>{69})) << "a stale entry is still an entry";
    ASSERT_EQ(kelvoDBFlush(set, 69), 0);
    EXPECT_TRUE(writtenDBs(ep).empty());
}

// Twelve sets per endpoint with one writer each, so each attach by a child opens a set of its own.
struct ManySets : Cache {
    ManySets()
    {
        settings.endpointDbs = 12;
        settings.writers = 1;
    }
};

// Twelve children attach at once, and each pushes a new set. The parent keeps walking the list,
// for up to 30 seconds, until it has reached all twelve. Every set it reaches must already carry
// its endpoint, its sets pointer and an empty last database, which shows that no set is reached
// before it is fully set up.
TEST_F(ManySets, ASetPushedByAnotherProcessIsWholeWhenAWalkReachesIt)
{
    auto *go = static_cast<uint32_t *>(kelvoShCalloc(1, sizeof(uint32_t)));
    std::vector<pid_t> children;
    for (uint32_t i = 0; i < settings.endpointDbs; i++) {
        children.push_back(forkChild([&] {
            while (!__atomic_load_n(go, __ATOMIC_ACQUIRE))
                __builtin_ia32_pause();
            uint16_t lease;
            rdb *set = nullptr;
            return kelvoCacheAttach(ep, &lease, &set) == KELVO_ATTACH_DONE;
        }));
    }
    __atomic_store_n(go, 1, __ATOMIC_RELEASE);
    size_t reached = 0;
    // The count restarts from zero on each pass. The loop ends once one whole walk reaches every
    // set, or at the deadline; the deadline leaves the count short, and the final check fails.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         reached < settings.endpointDbs && std::chrono::steady_clock::now() < until;) {
        reached = 0;
        for (rdb *set : kelvoSetsOf(ep)) {
            ASSERT_EQ(set->ep, ep);
            ASSERT_NE(set->sets, nullptr);
            ASSERT_EQ(kelvoCacheCount(set, settings.databases - 1), 0u);
            reached++;
        }
    }
    for (pid_t child : children)
        EXPECT_EQ(waitChild(child), 0);
    EXPECT_EQ(reached, settings.endpointDbs);
}

// One lookup case: its name, what is done to the stored entry, the database that is then looked
// up, and whether "value" should still be served.
struct LookupCase {
    const char *name;
    void (*spoil)(kelvoEndpoint *ep, rdb *set, uint16_t lease);
    uint32_t db;
    bool served;
};

// Each case spoils the entry stored under "k" in database 0 in one way. A flush of database 1
// leaves it served. A lookup of database 4 lies outside the fixture's databases and finds nothing.
const LookupCase lookupCases[] = {
    {"Stored", [](kelvoEndpoint *, rdb *, uint16_t) {}, 0, true},
    {"MarkedStale", [](kelvoEndpoint *, rdb *set, uint16_t) { kelvoCacheMarkStale(set, 0, "k", 1); }, 0, false},
    {"MarkedStaleWithoutTheLock",
     [](kelvoEndpoint *, rdb *set, uint16_t) {
         // The unlocked mark runs inside an epoch, like every unlocked access in these tests. It
         // returns 1 for the key the set holds and 0 for a key it does not hold.
         kelvoGlobalEpochBegin();
         EXPECT_EQ(kelvoCacheMarkStaleShared(set, 0, "k", 1, kelvoCacheHash("k", 1)), 1);
         EXPECT_EQ(kelvoCacheMarkStaleShared(set, 0, "other", 5, kelvoCacheHash("other", 5)), 0);
         kelvoGlobalEpochEnd();
     },
     0, false},
    {"LeaseRaised", [](kelvoEndpoint *, rdb *, uint16_t lease) { kelvoLeaseInvalidate(lease); }, 0, false},
    {"Removed", [](kelvoEndpoint *, rdb *set, uint16_t) { kelvoCacheRemove(set, 0, "k", 1); }, 0, false},
    {"EndpointFlushed", [](kelvoEndpoint *ep, rdb *, uint16_t) { kelvoEndpointFlushEx(ep, 0); }, 0, false},
    {"OtherDatabaseFlushed", [](kelvoEndpoint *ep, rdb *, uint16_t) { kelvoEndpointFlushEx(ep, 1); }, 0, true},
    {"DatabaseOutOfRange", [](kelvoEndpoint *, rdb *, uint16_t) {}, 4, false},
};

class Lookup : public Cache, public ::testing::WithParamInterface<LookupCase> {};

// Every case stores "k" in database 0 under the set's lease, applies its spoiler, then checks
// whether the lookup serves the value or answers "(none)".
TEST_P(Lookup, ServesOnlyAFreshEntryUnderItsCurrentLease)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    ASSERT_TRUE(store(set, 0, "k", "value", lease));
    GetParam().spoil(ep, set, lease);
    EXPECT_EQ(lookup(ep, GetParam().db, "k"), GetParam().served ? "value" : "(none)");
}

INSTANTIATE_TEST_SUITE_P(Cases, Lookup, ::testing::ValuesIn(lookupCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The entry carries the lease's current token, so the missing value is the only reason it is not
// served. Its store still succeeds.
TEST_F(Cache, AnEntryWithoutAValueIsNotServed)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    kelvoCacheEntry *e = kelvoCacheEntryCreate("k", 1, nullptr, lease, kelvoLeaseToken(lease));
    ASSERT_EQ(kelvoCacheEntryStore(set, 0, e), 0);
    EXPECT_EQ(lookup(ep, 0, "k"), "(none)");
}

// A limit of 0 sets no deadline, so "u" outlives the wait. The wait is measured on
// kelvoLeaseClockMs, polled every millisecond until it has moved 40 past the start, which goes
// beyond the limit of 30 given to "k".
TEST_F(Cache, AnEntryOfLimitedLifeIsServedUntilItsDeadlineOnly)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    kelvoCacheEntry *limited = entry("k", "short", lease);
    kelvoCacheEntryLimitLife(limited, 30);
    ASSERT_EQ(kelvoCacheEntryStore(set, 0, limited), 0);
    kelvoCacheEntry *unlimited = entry("u", "long", lease);
    kelvoCacheEntryLimitLife(unlimited, 0);
    ASSERT_EQ(kelvoCacheEntryStore(set, 0, unlimited), 0);
    EXPECT_EQ(lookup(ep, 0, "k"), "short");
    /* The coarse clock moves in ticks of a few milliseconds. */
    uint64_t from = kelvoLeaseClockMs();
    while (kelvoLeaseClockMs() < from + 40)
        usleep(1000);
    EXPECT_EQ(lookup(ep, 0, "k"), "(none)");
    EXPECT_EQ(lookup(ep, 0, "u"), "long");
}

// Writing max_endpoint_dbs directly lets the fifth attach open a second set. A lookup answers from
// the newest set that holds a servable entry, so raising the newer lease makes the older set
// answer again.
TEST_F(Cache, TheNewestSetAnswersFirst)
{
    kelvoCache()->max_endpoint_dbs = 2;
    uint16_t leases[5];
    rdb *older = attach(ep, &leases[0]);
    for (int i = 1; i < 4; i++)
        attach(ep, &leases[i]);
    rdb *newer = attach(ep, &leases[4]);
    ASSERT_NE(newer, older);
    ASSERT_TRUE(store(older, 0, "k", "old", leases[0]));
    EXPECT_EQ(lookup(ep, 0, "k"), "old");
    ASSERT_TRUE(store(newer, 0, "k", "new", leases[4]));
    EXPECT_EQ(lookup(ep, 0, "k"), "new");
    kelvoLeaseInvalidate(leases[4]);
    EXPECT_EQ(lookup(ep, 0, "k"), "old") << "an unservable entry lets the older set answer";
}

TEST_F(Cache, AReplyWhoseLeaseWasRaisedWhileItWasOutIsNeverServed)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    // The token is read before the raise, as a request would carry it when sent. An entry stored
    // with it is refused for serving, while a store made after the raise uses the new token.
    uint64_t sent = kelvoLeaseToken(lease);
    kelvoLeaseInvalidate(lease); // e.g. the link reconnected before the reply came
    rk *value = rkStringKeyAlloc("v", 1, KELVO_KEY_FULL);
    ASSERT_EQ(kelvoCacheEntryStore(set, 0, kelvoCacheEntryCreate("k", 1, value, lease, sent)), 0);
    EXPECT_EQ(lookup(ep, 0, "k"), "(none)");
    ASSERT_TRUE(store(set, 0, "k", "v", lease));
    EXPECT_EQ(lookup(ep, 0, "k"), "v") << "a request sent after the raise is served";
}

// Tickets are shared by slot. hash and hash + KELVO_ENDPOINT_TICKETS read the same ticket, so both
// move together when it is raised. hash + 1 reads another ticket, which does not move.
TEST_F(Cache, AKeysWriteTicketMovesWithEveryRaiseAndOnlyKeysSharingItsSlotMoveWithIt)
{
    uint64_t hash = kelvoCacheHash("k", 1);
    uint32_t before = kelvoEndpointTicket(ep, hash);
    uint32_t neighbour = kelvoEndpointTicket(ep, hash + 1);
    kelvoEndpointTicketRaise(ep, hash);
    EXPECT_EQ(kelvoEndpointTicket(ep, hash), before + 1);
    EXPECT_EQ(kelvoEndpointTicket(ep, hash + KELVO_ENDPOINT_TICKETS), before + 1);
    EXPECT_EQ(kelvoEndpointTicket(ep, hash + 1), neighbour);
}

// The limit is an eighth of kelvoShSize(). One byte over it is refused, and a value 4096 bytes
// under it is stored and read back whole.
TEST_F(Cache, AValueLargerThanAnEighthOfTheArenaIsNeverStored)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    std::string big(kelvoShSize() / 8 + 1, 'x');
    EXPECT_FALSE(store(set, 0, "big", big, lease));
    big.resize(kelvoShSize() / 8 - 4096);
    EXPECT_TRUE(store(set, 0, "big", big, lease));
    EXPECT_EQ(lookup(ep, 0, "big").size(), big.size());
}

// A store over an existing key replaces it and retires the old entry, so one more entry waits for
// the epoch. kelvoCacheEntryAdd returns 1 for a key already present and keeps the old value, so
// the test frees the refused entry itself. It returns 0 when it inserts.
TEST_F(Cache, StoreReplacesAndAddKeepsWhatIsThere)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    ASSERT_TRUE(store(set, 0, "k", "one", lease));
    unsigned pending = kelvoGlobalEpochPending();
    ASSERT_TRUE(store(set, 0, "k", "two", lease));
    EXPECT_EQ(kelvoGlobalEpochPending(), pending + 1) << "the replaced entry is retired";
    kelvoCacheEntry *e = entry("k", "three", lease);
    EXPECT_EQ(kelvoCacheEntryAdd(set, 0, e), 1);
    kelvoCacheEntryFree(e);
    EXPECT_EQ(lookup(ep, 0, "k"), "two");
    e = entry("j", "three", lease);
    EXPECT_EQ(kelvoCacheEntryAdd(set, 0, e), 0);
    EXPECT_EQ(lookup(ep, 0, "j"), "three");
}

/* A child looks a key up with the entry's page read-only: a write to it ends the child with SIGSEGV. */
int lookupOnReadOnlyEntry(kelvoEndpoint *ep, kelvoCacheEntry *e, uint32_t atime)
{
    return waitChild(forkChild([&] {
        e->atime = atime;
        long page = sysconf(_SC_PAGESIZE);
        // mprotect needs a page-aligned start, so the address is rounded down to the page that
        // holds the start of the entry.
        auto start = reinterpret_cast<uintptr_t>(e) & ~uintptr_t(page - 1);
        auto end = reinterpret_cast<uintptr_t>(e + 1);
        if (mprotect(reinterpret_cast<void *>(start), end - start, PROT_READ) != 0)
            return false;
        if (kelvoGlobalEpochInit() != 0)
            return false;
        kelvoGlobalEpochBegin();
        bool hit = kelvoCacheGetLen(ep, 0, "k", 1) != nullptr;
        kelvoGlobalEpochEnd();
        return hit;
    }));
}

// With atime set to the current second, a hit must write nothing. The attempt is tried up to three
// times, because the second can change between setting it and the lookup. With atime ten seconds
// old, the hit stores the new second and faults.
TEST_F(Cache, AHitWritesNoSharedLineUnlessTheSecondChanged)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    kelvoCacheEntry *e = entry("k", "v", lease);
    ASSERT_EQ(kelvoCacheEntryStore(set, 0, e), 0);
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; attempt++) // a second may tick between set and lookup
        status = lookupOnReadOnlyEntry(ep, e, uint32_t(time(nullptr)));
    EXPECT_EQ(status, 0) << "a hit within the same second wrote to the entry";
    EXPECT_EQ(lookupOnReadOnlyEntry(ep, e, uint32_t(time(nullptr)) - 10), 128 + SIGSEGV)
        << "a hit in a later second stores its access time";
}

/* A key of the sketch whose cells all lie in whole pages of its cell block, and those pages. */
struct SketchPages {
    std::string key;
    uintptr_t start = 0, end = 0;
};

// The range covers only pages that lie wholly inside the block. The start is rounded up and the
// end rounded down: with 4096-byte pages and a block at 0x1010, start is 0x2000. Keys hot0 to
// hot999 are tried in turn, and the first one whose cell in every row lies inside the range is
// returned. If none does, the key is left empty.
SketchPages pagesOfAKey(const kelvoCms *cms)
{
    auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    auto first = reinterpret_cast<uintptr_t>(cms->rows[0]);
    SketchPages out{{}, (first + page - 1) & ~(page - 1), (first + cms->cells * sizeof(kelvoCmsCell)) & ~(page - 1)};
    for (int i = 0; i < 1000; i++) {
        std::string key = "hot" + std::to_string(i);
        kelvoCmsIndex idx;
        kelvoCmsDeriveHash(cms, &idx, kelvoCacheHash(key.data(), key.size()));
        bool inside = true;
        for (uint32_t row = 0; row < cms->depth; row++) {
            auto cell = reinterpret_cast<uintptr_t>(&cms->rows[row][idx.at[row]]);
            inside = inside && cell >= out.start && cell + sizeof(kelvoCmsCell) <= out.end;
        }
        if (inside) {
            out.key = key;
            return out;
        }
    }
    return out;
}

/* A child makes `times` lookups of a cached key with the entry's page and the sketch's cells
 * read-only: its exit status, or 128 + SIGSEGV when a lookup wrote to them. */
int lookupsOnReadOnlySketch(kelvoEndpoint *ep, kelvoCacheEntry *e, const SketchPages &cells, uint32_t times)
{
    return waitChild(forkChild([&] {
        e->atime = uint32_t(time(nullptr)); /* the access second is written only when it changes */
        if (kelvoGlobalEpochInit() != 0)
            return false;
        auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        auto entryStart = reinterpret_cast<uintptr_t>(e) & ~(page - 1);
        auto entryEnd = reinterpret_cast<uintptr_t>(e + 1);
        if (mprotect(reinterpret_cast<void *>(entryStart), entryEnd - entryStart, PROT_READ) != 0 ||
            mprotect(reinterpret_cast<void *>(cells.start), cells.end - cells.start, PROT_READ) != 0)
            return false;
        bool hits = true;
        for (uint32_t i = 0; i < times; i++) {
            kelvoGlobalEpochBegin();
            hits = hits && kelvoCacheGetLen(ep, 0, cells.key.data(), cells.key.size()) != nullptr;
            kelvoGlobalEpochEnd();
        }
        return hits;
    }));
}

// The test hangs a fresh sketch on the endpoint. One lookup short of KELVO_CMS_READ_BATCH must
// leave both the entry and the sketch untouched, with up to three tries in case the second
// changes. A full batch must write to the sketch.
TEST_F(Cache, HitsWithTheAdaptiveSketchWriteNoSharedLineShortOfABatch)
{
    kelvoCmsGlobalInit();
    kelvoCms *cms = kelvoCmsCreate(4, 1024);
    ASSERT_NE(cms, nullptr);
    ep->cms = cms;
    SketchPages cells = pagesOfAKey(cms);
    ASSERT_FALSE(cells.key.empty());
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    kelvoCacheEntry *e = entry(cells.key, "v", lease);
    ASSERT_EQ(kelvoCacheEntryStore(set, 0, e), 0);
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; attempt++) // a second may tick during the lookups
        status = lookupsOnReadOnlySketch(ep, e, cells, KELVO_CMS_READ_BATCH - 1);
    EXPECT_EQ(status, 0) << "a hit wrote the entry or the sketch before a batch of reads gathered";
    EXPECT_EQ(lookupsOnReadOnlySketch(ep, e, cells, KELVO_CMS_READ_BATCH), 128 + SIGSEGV)
        << "a full batch of reads is added to the sketch";
    // The endpoint drops the sketch before it is freed, so it never points at freed memory.
    ep->cms = nullptr;
    kelvoCmsFree(cms);
}

// The baseline is taken after attach, so the set's own blocks are part of it. Flushing database 0
// empties it at once while database 1 is still served. After a database flush and then an endpoint
// flush, set->flushes reads 1. Once retired entries are drained, the heap returns to the baseline.
TEST_F(Cache, AFlushEmptiesAtOnceAndThePollFreesEverything)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    uint64_t base = liveBlocks();
    for (int i = 0; i < 1000; i++)
        ASSERT_TRUE(store(set, 0, "k" + std::to_string(i), "k" + std::to_string(i), lease));
    ASSERT_TRUE(store(set, 1, "other", "other", lease));
    ASSERT_EQ(kelvoDBFlush(set, 0), 0);
    EXPECT_EQ(kelvoCacheCount(set, 0), 0u);
    EXPECT_EQ(lookup(ep, 0, "k7"), "(none)");
    EXPECT_EQ(lookup(ep, 1, "other"), "other");
    ASSERT_EQ(kelvoEndpointFlushEx(ep, -1), 0);
    EXPECT_EQ(set->flushes, 1u);
    EXPECT_EQ(lookup(ep, 1, "other"), "(none)");
    drainRetired();
    EXPECT_EQ(kelvoGlobalEpochPending(), 0u);
    EXPECT_EQ(liveBlocks(), base) << "the heap does not balance";
    checkHeap();
}

// Both detaches pass false and the set loses its last writer, so the endpoint flush passes it by
// and its flush counter stays at zero.
TEST_F(Cache, AnEndpointFlushSkipsASetWithoutWriters)
{
    uint16_t a, b;
    rdb *set = attach(ep, &a);
    attach(ep, &b);
    kelvoCacheDetach(ep, set, a, false);
    kelvoCacheDetach(ep, set, b, false);
    ASSERT_EQ(kelvoEndpointFlushEx(ep, -1), 0);
    EXPECT_EQ(set->flushes, 0u);
}

// A single reserve map. fillHeap drains retired entries first, then allocates blocks from 1 MiB
// down to 16 bytes until each size fails, so no later allocation of 16 bytes or more succeeds.
// TearDown frees the filler before checking the heap.
struct FullHeap : Cache {
    FullHeap() { settings.reserveMaps = 1; }
    std::vector<void *> filler;
    void fillHeap()
    {
        drainRetired();
        for (size_t size : {size_t(1) << 20, size_t(4096), size_t(64), size_t(16)}) {
            while (void *block = kelvoShMalloc(size))
                filler.push_back(block);
        }
    }
    void TearDown() override
    {
        for (void *block : filler)
            kelvoShFree(block);
        drainRetired();
        checkHeap();
        Cache::TearDown();
    }
};

// The first flush without memory uses up the only reserve map. The second flush has no map left
// and empties database 1 in place. Freeing one block of a megabyte then lets a store succeed
// again.
TEST_F(FullHeap, AFlushWithoutMemoryTakesAReserveMapThenEmptiesInPlace)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    for (uint32_t db : {0u, 1u})
        for (int i = 0; i < 100; i++)
            ASSERT_TRUE(store(set, db, "k" + std::to_string(i), "v", lease));
    fillHeap();
    ASSERT_EQ(kelvoReserveMaps()->count, 1u);
    ASSERT_EQ(kelvoDBFlush(set, 0), 0);
    EXPECT_EQ(kelvoReserveMaps()->count, 0u);
    EXPECT_EQ(kelvoCacheCount(set, 0), 0u);
    ASSERT_EQ(kelvoDBFlush(set, 1), 0);
    EXPECT_EQ(kelvoCacheCount(set, 1), 0u) << "emptied in place without any map";
    EXPECT_EQ(lookup(ep, 1, "k3"), "(none)");
    kelvoShFree(filler.front()); // a block of a megabyte
    filler.erase(filler.begin());
    ASSERT_TRUE(store(set, 1, "again", "v", lease)) << "the set still takes entries";
}

// The lock kind is written to the settings in the constructor, before SetUp builds the arena with
// it.
struct DeadLockHolder : Cache, ::testing::WithParamInterface<uint32_t> {
    DeadLockHolder() { settings.lockKind = GetParam(); }
};

TEST_P(DeadLockHolder, TheLockIsTakenOverAndItsDatabaseStartsEmptyWithTheLeasesRaised)
{
    uint16_t lease;
    rdb *set = attach(ep, &lease);
    ASSERT_TRUE(store(set, 0, "k0", "v0", lease));
    ASSERT_TRUE(store(set, 1, "k1", "v1", lease));
    // The child returns with locks[0] still held, so the lock's owner is a process that has ended.
    ASSERT_EQ(waitChild(forkChild([&] { return kelvoLockLockRecoverable(&set->locks[0]) == 0; })), 0);

    // After the takeover, every entry the set's writers stored is withdrawn, in both databases. k2
    // is still counted but not served, because it was stored under the generation before the
    // raise. Only k3, stored afterwards, is served. The final flush and drain leave the heap to be
    // checked.
    EXPECT_EQ(lookup(ep, 0, "k0"), "v0") << "readers take no lock";
    ASSERT_TRUE(store(set, 0, "k2", "v2", lease)) << "the next writer takes the lock over";
    EXPECT_FALSE(kelvoSharedStateBroken());
    EXPECT_EQ(lookup(ep, 0, "k0"), "(none)");
    EXPECT_EQ(lookup(ep, 1, "k1"), "(none)") << "what the set's writers stored is withdrawn";
    EXPECT_EQ(lookup(ep, 0, "k2"), "(none)") << "stored under the generation before the raise";
    EXPECT_EQ(kelvoCacheCount(set, 0), 1u);
    ASSERT_TRUE(store(set, 0, "k3", "v3", lease));
    EXPECT_EQ(lookup(ep, 0, "k3"), "v3");
    ASSERT_EQ(kelvoEndpointFlushEx(ep, -1), 0);
    drainRetired();
    checkHeap();
}

INSTANTIATE_TEST_SUITE_P(LockKinds, DeadLockHolder,
                         ::testing::Values(KELVO_LOCK_SPIN, KELVO_LOCK_MUTEX, KELVO_LOCK_ADAPTIVE_MUTEX),
                         [](const auto &info) {
                             return std::string(info.param == KELVO_LOCK_SPIN    ? "Spin"
                                                : info.param == KELVO_LOCK_MUTEX ? "Mutex"
                                                                                 : "AdaptiveMutex");
                         });

// The child joins the parent's set, stores "k" and exits without detaching. The reap finds that
// writer dead: its entry is withdrawn, its place in the set and its lease come back, and the
// parent's entry stays. A second reap 999999 µs later, still under a second, does nothing.
TEST_F(Cache, AWriterThatDiedIsNoLongerServedAndItsPlaceComesBack)
{
    uint16_t mine;
    rdb *set = attach(ep, &mine);
    ASSERT_TRUE(store(set, 0, "mine", "mine", mine));
    int status = waitChild(forkChild([&] {
        uint16_t lease;
        rdb *joined = attach(ep, &lease);
        return joined == set && store(set, 0, "k", "v", lease);
    }));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(writers(set), 2u);
    EXPECT_EQ(lookup(ep, 0, "k"), "v") << "not found dead yet";
    uint64_t now = kelvoNowMicros();
    EXPECT_EQ(kelvoCacheReapDeadWriters(now), 1u);
    EXPECT_EQ(lookup(ep, 0, "k"), "(none)");
    EXPECT_EQ(lookup(ep, 0, "mine"), "mine");
    EXPECT_EQ(writers(set), 1u);
    EXPECT_EQ(kelvoLeases()->free_slots, kelvoLeases()->slots - 1);
    EXPECT_EQ(kelvoCacheReapDeadWriters(now + 999999), 0u) << "at most once a second";
}

// The child takes every lease and exits holding them. The parent's attach must still succeed,
// because attaching to a full table frees the leases of processes that have ended.
TEST_F(Cache, AttachingToAFullTableFreesTheLeasesOfEndedProcesses)
{
    ASSERT_EQ(waitChild(forkChild([&] {
                  while (kelvoLeaseAcquire(nullptr)) {
                  }
                  return true;
              })),
              0);
    uint16_t lease;
    EXPECT_NE(attach(ep, &lease), nullptr) << "caching does not stop after a crash";
}

} // namespace
