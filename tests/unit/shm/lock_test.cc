// Shared locks across forked processes: mutual exclusion, recovery from a
// dead holder, and the signal deferral around them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/cfgvals.h"
#include "runtime/lifecycle.h"
#include "shm/lock.h"
#include "runtime/log.h"
#include "support/shm_fork.h"
#include "shm/shmalloc.h"

namespace {

// Lives in the shared arena so forked children all see it. counter is the protected value, inside
// counts processes currently in the critical section, and overlaps records each entry made while
// another process was already inside.
struct Shared {
    kelvoLock lock;
    uint64_t counter;
    uint32_t inside;
    uint32_t overlaps;
};

struct LockKind : ::testing::TestWithParam<uint32_t> {
    Shared *shared = nullptr;
    void SetUp() override
    {
        // Creates a 4 MiB shared arena whose own lock is a mutex. kelvoShCalloc zero-fills, so
        // counter, inside and overlaps start at 0.
        ASSERT_EQ(kelvoShInitEx(4 << 20, KELVO_PREFAULT_OFF, KELVO_LOCK_MUTEX), 0);
        shared = static_cast<Shared *>(kelvoShCalloc(1, sizeof(Shared)));
        // Only the test lock takes the parameter kind, so every kind is checked against the same
        // arena.
        ASSERT_EQ(kelvoLockInit(&shared->lock, GetParam()), 0);
    }
    void TearDown() override { kelvoShDestroy(); }
};

std::string kindName(const ::testing::TestParamInfo<uint32_t> &info)
{
    // '-' is not allowed in a gtest parameter name, so "adaptive-mutex" becomes "adaptive_mutex".
    std::string name = kelvoLockTypeToString(info.param);
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

TEST_P(LockKind, ExcludesOtherProcesses)
{
    constexpr int rounds = 20000;
    // Four forked children each take the lock 20000 times; each child's exit status lands in
    // results, and 0 means it returned true.
    auto results = runChildren(4, [&](int) {
        for (int i = 0; i < rounds; i++) {
            if (kelvoLockLock(&shared->lock) != 0)
                return false;
            // fetch_add returns the previous value, so a nonzero result means another process was
            // inside at the same moment.
            if (__atomic_fetch_add(&shared->inside, 1, __ATOMIC_RELAXED) != 0)
                shared->overlaps++;
            uint64_t seen = shared->counter; // a torn update shows as a lost increment
            // Widens the gap between read and write, so a lapse in exclusion shows up as a lost
            // increment.
            __builtin_ia32_pause();
            shared->counter = seen + 1;
            __atomic_fetch_sub(&shared->inside, 1, __ATOMIC_RELAXED);
            kelvoLockUnlock(&shared->lock);
        }
        // After its last unlock each child must be back to no signal deferral and no locks held.
        return kelvoSignalDepth == 0 && kelvoLocksHeld() == 0;
    });
    for (int rc : results)
        EXPECT_EQ(rc, 0);
    // 4 children × 20000 rounds = 80000 only if no increment was lost.
    EXPECT_EQ(shared->counter, 4u * rounds);
    EXPECT_EQ(shared->overlaps, 0u);
    // The owner word is cleared to 0 by the final unlock.
    EXPECT_EQ(shared->lock.owner, 0u);
}

TEST_P(LockKind, DeadHolderTurnsTheSharedStateOffWithoutACrash)
{
    char path[] = "/tmp/kelvo-lock-log-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Error-level logging goes to the temp file so the dead-owner message can be read back at the
    // end.
    ASSERT_TRUE(kelvoLogConfigure("error", path));
    // A holder that exits normally while holding the lock and one killed by SIGKILL are both
    // detected as dead owners.
    for (bool killed : {false, true}) {
        shared->lock.owner = 0;
        pid_t holder = forkChild([&] {
            if (kelvoLockLock(&shared->lock) != 0)
                return false;
            if (killed)
                raise(SIGKILL);
            return true; // exits holding the lock
        });
        // A SIGKILLed child reports 128 + 9 = 137.
        EXPECT_EQ(waitChild(holder), killed ? 128 + SIGKILL : 0);
        // Taking a lock whose owner is dead fails with -1 instead of waiting. It also marks the
        // shared state broken, after which the shared allocator refuses requests.
        EXPECT_EQ(kelvoLockLock(&shared->lock), -1);
        EXPECT_EQ(kelvoSignalDepth, 0);
        EXPECT_TRUE(kelvoSharedStateBroken());
        EXPECT_EQ(kelvoShMalloc(16), nullptr);
        // Every other process of the tree is refused too, and nobody is left waiting.
        pid_t other = forkChild([&] { return kelvoLockLock(&shared->lock) == -1 && kelvoSharedStateBroken(); });
        EXPECT_EQ(waitChild(other), 0);
        // Clears the broken flag by hand, so the next round starts from a working arena.
        kelvoShArenaPtr->broken = 0;
        ASSERT_EQ(kelvoLockLock(&shared->lock), 0) << "the lock itself is usable again";
        kelvoLockUnlock(&shared->lock);
    }
    kelvoLogTeardown();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    // The log message names the kind of lock whose owner died.
    EXPECT_NE(text.str().find("detected dead owner of " + std::string(kelvoLockTypeToString(GetParam()))),
              std::string::npos)
        << text.str();
}

INSTANTIATE_TEST_SUITE_P(Locks, LockKind,
                         ::testing::Values(KELVO_LOCK_SPIN, KELVO_LOCK_MUTEX, KELVO_LOCK_ADAPTIVE_MUTEX), kindName);

TEST(Lock, ZeroFilledLockIsASpinLockAndNamesItsHolder)
{
    kelvoLock lock{};
    ASSERT_EQ(kelvoLockLock(&lock), 0);
    EXPECT_TRUE(kelvoLockHeldByMe(&lock));
    // The low 32 bits of owner hold the process id; ForkedChildNamesItselfAsOwner checks that the
    // high 32 bits hold the thread id.
    EXPECT_EQ(lock.owner & 0xffffffff, static_cast<uint64_t>(getpid()));
    EXPECT_EQ(kelvoLocksHeld(), 1);
    kelvoLockUnlock(&lock);
    EXPECT_FALSE(kelvoLockHeldByMe(&lock));
    EXPECT_EQ(kelvoLocksHeld(), 0);
}

TEST(Lock, GuardHoldsForItsScope)
{
    kelvoLock lock{};
    {
        // The guard converts to true when it has the lock and releases it at scope end, which
        // brings both counters back to 0.
        kelvoLockGuard guard(&lock);
        EXPECT_TRUE(guard);
        EXPECT_TRUE(kelvoLockHeldByMe(&lock));
    }
    EXPECT_EQ(kelvoLocksHeld(), 0);
    EXPECT_EQ(kelvoSignalDepth, 0);
}

// What a bailout leaves held is released at request end, and the state behind it is not trusted.
TEST(Lock, LeftoverLocksAreReleasedAndTheSharedStateMarkedBroken)
{
    ASSERT_EQ(kelvoShInitEx(1 << 20, KELVO_PREFAULT_OFF, KELVO_LOCK_MUTEX), 0);
    // One lock inside the shared arena and one on the stack, both left held as after a bailout.
    kelvoLock *inner = &kelvoShArenaPtr->lock;
    kelvoLock outer{};
    ASSERT_EQ(kelvoLockLock(&outer), 0);
    ASSERT_EQ(kelvoLockLock(inner), 0);
    // Returns how many locks it released, clears their owners and marks the shared state broken; a
    // second call finds nothing to release.
    EXPECT_EQ(kelvoLocksReleaseAll(), 2);
    EXPECT_EQ(kelvoLocksHeld(), 0);
    EXPECT_EQ(kelvoSignalDepth, 0);
    EXPECT_TRUE(kelvoSharedStateBroken());
    EXPECT_EQ(outer.owner, 0u);
    EXPECT_EQ(kelvoLocksReleaseAll(), 0);
    kelvoShDestroy();
    // Destroying the arena also clears the broken mark.
    EXPECT_FALSE(kelvoSharedStateBroken());
}

TEST(Lock, KindsFromSettingText)
{
    struct {
        const char *text;
        uint32_t kind;
    } cases[] = {{"spinlock", 0},       {"SPINLOCK", 0},        {"mutex", 1}, {"Mutex-foo", 1}, {"adaptive", 1},
                 {"adaptive-mutex", 2}, {"ADAPTIVE-MUTEX!", 2}, {"", 1},      {nullptr, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(kelvoLockTypeFromText(c.text), c.kind) << (c.text ? c.text : "(null)");
    EXPECT_STREQ(kelvoLockTypeToString(2), "adaptive-mutex");
}

TEST(LockDeathTest, UnknownKindNameAndUndeferWithoutDeferralAreFatal)
{
    // Makes gtest re-run the test binary for each death check instead of forking the current
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed internal assertion prints its condition and ends with SIGSEGV; the regex matches
    // that printed text.
    EXPECT_EXIT(kelvoLockTypeToString(3), testing::KilledBySignal(SIGSEGV), "unreachable");
    EXPECT_EXIT(kelvoUndeferSignals(), testing::KilledBySignal(SIGSEGV), "kelvoSignalDepth > 0");
    // A null lock with an unknown kind returns -1 and does not abort.
    EXPECT_EQ(kelvoLockInit(nullptr, 7), -1);
}

// Debug builds stop at the owner check; others when the lock is not among those held.
TEST(LockDeathTest, ReleasingALockThisProcessDoesNotHoldIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kelvoLock notHeld{};
    EXPECT_EXIT(kelvoLockUnlock(&notHeld), testing::KilledBySignal(SIGSEGV), "kelvoLockHeldByMe\\(lock\\)|unreachable");
}

// The engine's depth and the deferred SIGIO handler, through the hooks.
struct Deferral : ::testing::Test {
    // Static so the hook lambdas below can reach them without captures.
    static inline int engineDepth, sigioRuns, depthSeenBySigio;
    static inline bool consume;
    // Copies the installed hooks so TearDown can put them back.
    kelvoSignalHooks saved = kelvoSignals;
    void SetUp() override
    {
        engineDepth = sigioRuns = 0;
        depthSeenBySigio = -1;
        consume = true;
        // The first two hooks track the engine's own deferral depth. The third stands in for the
        // SIGIO handler: it records the depth it runs at and consumes one pending deferral when
        // consume is set.
        kelvoSignals = {[] { engineDepth++; }, [] { engineDepth--; },
                        [] {
                            sigioRuns++;
                            depthSeenBySigio = kelvoSignalDepth;
                            if (consume)
                                kelvoSigioDeferrals--;
                        }};
    }
    void TearDown() override
    {
        kelvoSignals = saved;
        kelvoSigioDeferrals = 0;
    }
};

TEST_F(Deferral, SigioArrivingUnderALockRunsAfterTheLastUnlock)
{
    kelvoLock outer{}, inner{};
    ASSERT_EQ(kelvoLockLock(&outer), 0);
    ASSERT_EQ(kelvoLockLock(&inner), 0);
    EXPECT_EQ(engineDepth, 2);
    EXPECT_EQ(kelvoSignalDepth, 2);
    // Two SIGIO arrivals are recorded as pending.
    kelvoSigioDeferrals = 2; // as the SIGIO handler counts them
    kelvoLockUnlock(&inner);
    // The outer lock still holds the depth at 1, so nothing is replayed yet.
    EXPECT_EQ(sigioRuns, 0);
    kelvoLockUnlock(&outer);
    // The last unlock replays the handler once per pending SIGIO at depth 0, and the in-handler
    // flag is cleared afterwards.
    EXPECT_EQ(sigioRuns, 2);
    EXPECT_EQ(depthSeenBySigio, 0);
    EXPECT_EQ(engineDepth, 0);
    EXPECT_EQ(kelvoInSigioHandler, 0u);
}

TEST_F(Deferral, ReplayStopsWhenTheHandlerMakesNoProgress)
{
    consume = false; // as during a request: the handler declines
    kelvoSigioDeferrals = 3;
    kelvoDeferSignals();
    kelvoUndeferSignals();
    // A handler that leaves the count unchanged is run once and the replay stops, leaving all 3
    // pending instead of looping.
    EXPECT_EQ(sigioRuns, 1);
    EXPECT_EQ(kelvoSigioDeferrals, 3u);
}

TEST_F(Deferral, TermSignalsAreBlockedAndRestored)
{
    sigset_t old, now;
    // Blocking termination signals also counts as one level of deferral, for both our depth and
    // the engine's.
    ASSERT_EQ(kelvoBlockTermSignals(&old), 0);
    EXPECT_EQ(kelvoSignalDepth, 1);
    EXPECT_EQ(engineDepth, 1);
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_TRUE(sigismember(&now, SIGTERM));
    EXPECT_TRUE(sigismember(&now, SIGQUIT));
    kelvoRestoreTermSignals(&old);
    pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_FALSE(sigismember(&now, SIGTERM));
    EXPECT_EQ(kelvoSignalDepth, 0);
    EXPECT_EQ(engineDepth, 0);
}

TEST(Lock, ForkedChildNamesItselfAsOwner)
{
    kelvoLock lock{};
    // Called in the parent before the fork; the child's check then shows that owner carries the
    // child's own process id and thread id.
    kelvoGetPid();
    pid_t child = forkChild([&] {
        if (kelvoLockLock(&lock) != 0)
            return false;
        bool ok = (lock.owner & 0xffffffff) == static_cast<uint64_t>(getpid()) &&
                  (lock.owner >> 32) == static_cast<uint64_t>(gettid());
        kelvoLockUnlock(&lock);
        return ok;
    });
    EXPECT_EQ(waitChild(child), 0);
}

} // namespace
