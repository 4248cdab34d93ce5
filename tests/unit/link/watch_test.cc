// The watch of a link's input over socket pairs: an arrival on a watched socket wakes the watcher
// thread, which raises the count and turns that socket's watch off once; the next look settles it;
// a write ends it; a run of quiet looks starts it. The process's signals are never involved.
#include "link/watch.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

volatile sig_atomic_t sigioTaken;
void onSigio(int) { sigioTaken = sigioTaken + 1; }

/* Waits (generously) until the watcher's count moves past `before`. */
bool awaitArrivalSince(uint32_t before)
{
    for (int i = 0; i < 5000 && kelvoWatchArrivals() == before; i++)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return kelvoWatchArrivals() != before;
}

/* Gives the watcher time to report a wake that should not come. */
void settleDown() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

int threadCount()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

/* A watched end and the peer that writes to it. */
struct Watch : ::testing::Test {
    int pair[2] = {-1, -1};
    redisContext ctx{};

    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ctx.fd = pair[0];
    }
    void TearDown() override
    {
        kelvoWatchForget(&ctx);
        close(pair[0]);
        close(pair[1]);
    }

    void arrive() { ASSERT_EQ(write(pair[1], "x", 1), 1); }
    void drain()
    {
        char buf[64];
        while (recv(ctx.fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
};

TEST_F(Watch, AnArrivalIsCountedOnceAndTheNextLookWatchesAgain)
{
    ASSERT_TRUE(kelvoWatchOn(&ctx));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));

    uint32_t before = kelvoWatchArrivals();
    arrive();
    ASSERT_TRUE(awaitArrivalSince(before));
    EXPECT_EQ(kelvoWatchArrivals(), before + 1);
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    EXPECT_TRUE(ctx.watch.on) << "the watch is still the link's: only the watcher's wake is spent";

    // Until the look settles it, more arrivals wake nothing: a socket left unread costs one wake.
    arrive();
    settleDown();
    EXPECT_EQ(kelvoWatchArrivals(), before + 1);

    // Settled with bytes still unread: the watcher reports them at once.
    bool woke = false;
    ASSERT_TRUE(kelvoWatchSettle(&ctx, &woke));
    EXPECT_TRUE(woke) << "the settle says the watcher woke for this socket";
    ASSERT_TRUE(awaitArrivalSince(before + 1));
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    drain();
    settleDown();
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));

    uint32_t quiet = kelvoWatchArrivals();
    arrive();
    ASSERT_TRUE(awaitArrivalSince(quiet));
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    drain();
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
}

TEST_F(Watch, SettlingAQuietWatchChangesNothing)
{
    ASSERT_TRUE(kelvoWatchOn(&ctx));
    bool woke = true;
    ASSERT_TRUE(kelvoWatchSettle(&ctx, &woke));
    EXPECT_FALSE(woke);
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
    EXPECT_TRUE(kelvoWatchOn(&ctx)) << "a watched socket is watched already";
    uint32_t before = kelvoWatchArrivals();
    settleDown();
    EXPECT_EQ(kelvoWatchArrivals(), before) << "a quiet socket wakes nothing";
}

TEST_F(Watch, AWriteEndsTheWatch)
{
    // Ended while watching, and ended after the watcher's wake had turned it off.
    for (bool wokeFirst : {false, true}) {
        SCOPED_TRACE(wokeFirst ? "after a wake" : "watching");
        ASSERT_TRUE(kelvoWatchOn(&ctx));
        if (wokeFirst) {
            uint32_t before = kelvoWatchArrivals();
            arrive();
            ASSERT_TRUE(awaitArrivalSince(before));
            drain();
        }
        kelvoWatchOff(&ctx);
        EXPECT_FALSE(ctx.watch.on);
        EXPECT_FALSE(kelvoWatchQuiet(&ctx));
        uint32_t before = kelvoWatchArrivals();
        arrive();
        settleDown();
        EXPECT_EQ(kelvoWatchArrivals(), before) << "an unwatched socket wakes nothing";
        drain();
    }
}

TEST_F(Watch, QuietLooksCountToTheRunAndAWriteStartsThemAgain)
{
    for (uint16_t look = 1; look < kelvoWatchQuietRun; look++)
        ASSERT_FALSE(kelvoWatchQuietLook(&ctx)) << "look " << look;
    EXPECT_TRUE(kelvoWatchQuietLook(&ctx));

    kelvoWatchOff(&ctx); // a write before the watch began: the run starts over
    for (uint16_t look = 1; look < kelvoWatchQuietRun; look++)
        ASSERT_FALSE(kelvoWatchQuietLook(&ctx)) << "look " << look << " after a write";
    EXPECT_TRUE(kelvoWatchQuietLook(&ctx));

    ASSERT_TRUE(kelvoWatchOn(&ctx));
    EXPECT_EQ(ctx.watch.quiet, 0);
    EXPECT_FALSE(kelvoWatchQuietLook(&ctx)) << "a watched socket counts no looks";
}

TEST_F(Watch, OneSocketsArrivalMakesEveryWatchLookButSpendsOnlyItsOwnWake)
{
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    redisContext second{};
    second.fd = other[0];
    ASSERT_TRUE(kelvoWatchOn(&ctx));
    ASSERT_TRUE(kelvoWatchOn(&second));

    uint32_t before = kelvoWatchArrivals();
    ASSERT_EQ(write(other[1], "x", 1), 1);
    ASSERT_TRUE(awaitArrivalSince(before));
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    EXPECT_FALSE(kelvoWatchQuiet(&second));

    // The first socket's watch is still on: its own arrival wakes the watcher again.
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    uint32_t next = kelvoWatchArrivals();
    arrive();
    EXPECT_TRUE(awaitArrivalSince(next));
    drain();

    kelvoWatchForget(&second);
    for (int fd : other)
        close(fd);
}

TEST_F(Watch, ASocketThatRefusesIsNotWatched)
{
    int fd = dup(ctx.fd);
    close(fd);
    redisContext closed{};
    closed.fd = fd;
    EXPECT_FALSE(kelvoWatchOn(&closed));
    EXPECT_FALSE(closed.watch.on);
    EXPECT_FALSE(kelvoWatchQuiet(&closed));
}

TEST_F(Watch, ASocketBeyondTheMarkedOnesIsWatchedAgainAtEverySettle)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr int high = 5000;
    if (limit.rlim_cur <= rlim_t(high))
        GTEST_SKIP() << "descriptors are limited to " << limit.rlim_cur << ", below " << high;
    ASSERT_EQ(dup2(ctx.fd, high), high);
    close(ctx.fd);
    pair[0] = ctx.fd = high;

    ASSERT_TRUE(kelvoWatchOn(&ctx));
    uint32_t before = kelvoWatchArrivals();
    arrive();
    ASSERT_TRUE(awaitArrivalSince(before));
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    drain();
    settleDown();
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
    uint32_t quiet = kelvoWatchArrivals();
    arrive();
    EXPECT_TRUE(awaitArrivalSince(quiet)) << "turned on again although no mark said it was off";
    drain();
}

// The script's signals stay its own: a watched arrival raises no SIGIO and reaches no handler of the
// process's, and the watcher thread takes none of the process's signals (it blocks them all).
TEST_F(Watch, TheWatcherRaisesNoSignalAndTakesNone)
{
    struct sigaction action {
    }, previous{};
    action.sa_handler = onSigio;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGIO, &action, &previous), 0);
    sigioTaken = 0;
    ASSERT_TRUE(kelvoWatchOn(&ctx));
    for (int i = 0; i < 5; i++) {
        uint32_t before = kelvoWatchArrivals();
        arrive();
        ASSERT_TRUE(awaitArrivalSince(before));
        drain();
        ASSERT_TRUE(kelvoWatchSettle(&ctx));
    }
    EXPECT_EQ(sigioTaken, 0);
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGIO, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, onSigio) << "the disposition is the process's own";
    sigaction(SIGIO, &previous, nullptr);

    // Every other thread of this process blocks every signal.
    DIR *d = opendir("/proc/self/task");
    ASSERT_NE(d, nullptr);
    int others = 0;
    std::string self = std::to_string(gettid());
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || self == e->d_name)
            continue;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0) {
                unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
                // SIGKILL, SIGSTOP and the C library's two own signals cannot be blocked.
                unsigned long long unblockable = 1ull << (SIGKILL - 1) | 1ull << (SIGSTOP - 1) | 3ull << 31;
                EXPECT_EQ(mask | unblockable, ~0ull) << "thread " << e->d_name << ": " << line;
                others++;
            }
        }
    }
    closedir(d);
    EXPECT_GE(others, 1) << "the watcher runs";
}

// A forked child has no watcher until it watches: it starts its own, and a watch it inherited is
// taken into the child's set when it is looked at; the parent's watcher goes on as before.
TEST_F(Watch, AForkedChildWatchesWithAWatcherOfItsOwn)
{
    ASSERT_TRUE(kelvoWatchOn(&ctx));
    int fresh[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fresh), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        failures += kelvoWatchQuiet(&ctx); // the inherited watch looks again
        redisContext own{};
        own.fd = fresh[0];
        failures += !kelvoWatchOn(&own);
        uint32_t before = kelvoWatchArrivals();
        failures += write(fresh[1], "x", 1) != 1;
        failures += !awaitArrivalSince(before);
        failures += !kelvoWatchSettle(&ctx);
        uint32_t next = kelvoWatchArrivals();
        failures += write(pair[1], "y", 1) != 1;
        failures += !awaitArrivalSince(next);
        kelvoWatcherStop();
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's watch still wakes for its socket.
    drain();
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    settleDown();
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    uint32_t before = kelvoWatchArrivals();
    arrive();
    EXPECT_TRUE(awaitArrivalSince(before));
    drain();
    for (int fd : fresh)
        close(fd);
}

TEST_F(Watch, StoppingTheWatcherEndsItsThreadAndALaterWatchStartsAnother)
{
    ASSERT_TRUE(kelvoWatchOn(&ctx));
    int running = threadCount();
    kelvoWatcherStop();
    EXPECT_EQ(threadCount(), running - 1);
    EXPECT_FALSE(kelvoWatchQuiet(&ctx)) << "every watch looks at its socket again";
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_EQ(threadCount(), running);
    uint32_t before = kelvoWatchArrivals();
    arrive();
    EXPECT_TRUE(awaitArrivalSince(before));
    drain();
}

} // namespace
