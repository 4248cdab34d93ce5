// The process's cached ids and the one fork handler that makes a forked child learn its own.
#include <gtest/gtest.h>

#include "runtime/lifecycle.h"
#include "support/shm_fork.h"

#include <sys/syscall.h>

namespace {

// Asks the kernel directly for the calling thread's id, with no cache in between, so the cached id
// can be checked against it.
pid_t threadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

int hookRuns;
pid_t idSeenByHook = -1;

// Fork hook for the second test. It counts its runs and records the cached pid at that moment, so
// the child can show the pid was already cleared to 0 before the hook ran.
void recordFork()
{
    hookRuns++;
    idSeenByHook = kelvoProcess.pid;
}

TEST(Lifecycle, IdsAreAskedOnceThenServedFromTheCache)
{
    EXPECT_EQ(kelvoGetPid(), getpid());
    EXPECT_EQ(kelvoProcess.pid, getpid());
    EXPECT_EQ(kelvoGetTid(), threadId());
    EXPECT_EQ(kelvoPeekPid(), getpid());
}

TEST(Lifecycle, ForkedChildDropsItsParentsIdsBeforeTheHookAndLearnsItsOwn)
{
    pid_t parent = kelvoGetPid();
    kelvoForkChildHook = recordFork;
    pid_t child = forkChild([&] {
        // In the child, the hook ran exactly once and saw 0. kelvoPeekPid must already report the
        // child's own pid.
        bool dropped = hookRuns == 1 && idSeenByHook == 0 && kelvoPeekPid() == getpid();
        return dropped && kelvoGetPid() == getpid() && kelvoGetPid() != parent && kelvoGetTid() == threadId();
    });
    // Cleared in the parent right after the fork, so later forks in this test process do not run
    // the hook.
    kelvoForkChildHook = nullptr;
    EXPECT_EQ(waitChild(child), 0);
    EXPECT_EQ(hookRuns, 0) << "the hook runs in the child only";
    EXPECT_EQ(kelvoProcess.pid, parent);
}

} // namespace
