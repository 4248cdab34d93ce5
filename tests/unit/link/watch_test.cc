// The watch of a link's input over a socket pair, with a SIGIO handler that does what the
// module's does during a request: an arrival on a watched socket raises the count and turns that
// socket's watch off once; the next look settles it; a write ends it; a run of quiet looks starts it.
#include "link/watch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

void onSigio(int, siginfo_t *info, void *) { kelvoWatchSignalled(info->si_fd); }

bool async(int fd) { return fcntl(fd, F_GETFL) & O_ASYNC; }

/* A watched end and the peer that writes to it, with the handler in place for the test's length. */
struct Watch : ::testing::Test {
    int pair[2] = {-1, -1};
    redisContext ctx{};
    struct sigaction previous {};

    void SetUp() override
    {
        struct sigaction action {};
        action.sa_sigaction = onSigio;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGIO, &action, &previous), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ctx.fd = pair[0];
    }
    void TearDown() override
    {
        kelvoWatchOff(&ctx);
        close(pair[0]);
        close(pair[1]);
        sigaction(SIGIO, &previous, nullptr);
    }

    /* The peer writes a byte: the signal, if any, is taken before the write returns to this thread. */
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
    ASSERT_TRUE(kelvoWatchOn(&ctx, getpid()));
    EXPECT_TRUE(async(ctx.fd));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));

    uint32_t before = kelvoWatchSignals();
    arrive();
    EXPECT_EQ(kelvoWatchSignals(), before + 1);
    EXPECT_FALSE(async(ctx.fd)) << "the handler turns the watch of the signalling socket off";
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    EXPECT_TRUE(ctx.watch.on) << "the watch is still the link's: only the socket's signal is off";

    // Until the look settles it, more arrivals raise nothing: a request's sleeps are cut short once.
    arrive();
    EXPECT_EQ(kelvoWatchSignals(), before + 1);

    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(async(ctx.fd));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
    drain();

    arrive();
    EXPECT_EQ(kelvoWatchSignals(), before + 2);
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
}

TEST_F(Watch, SettlingAWatchNoSignalTurnedOffChangesNothing)
{
    ASSERT_TRUE(kelvoWatchOn(&ctx, getpid()));
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(async(ctx.fd));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
    EXPECT_TRUE(kelvoWatchOn(&ctx, getpid())) << "a watched socket is watched already";
}

TEST_F(Watch, AWriteEndsTheWatch)
{
    // Ended while watching, and ended after the handler had turned the socket's signal off.
    for (bool signalledFirst : {false, true}) {
        SCOPED_TRACE(signalledFirst ? "after a signal" : "watching");
        ASSERT_TRUE(kelvoWatchOn(&ctx, getpid()));
        if (signalledFirst)
            arrive();
        kelvoWatchOff(&ctx);
        EXPECT_FALSE(ctx.watch.on);
        EXPECT_FALSE(async(ctx.fd));
        EXPECT_FALSE(kelvoWatchQuiet(&ctx));
        uint32_t before = kelvoWatchSignals();
        arrive();
        EXPECT_EQ(kelvoWatchSignals(), before) << "an unwatched socket raises nothing";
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

    ASSERT_TRUE(kelvoWatchOn(&ctx, getpid()));
    EXPECT_EQ(ctx.watch.quiet, 0);
    EXPECT_FALSE(kelvoWatchQuietLook(&ctx)) << "a watched socket counts no looks";
}

TEST_F(Watch, ASignalWithoutASocketTellsEveryWatch)
{
    int other[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    redisContext second{};
    second.fd = other[0];
    ASSERT_TRUE(kelvoWatchOn(&ctx, getpid()));
    ASSERT_TRUE(kelvoWatchOn(&second, getpid()));

    kelvoWatchSignalled(-1);
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    EXPECT_FALSE(kelvoWatchQuiet(&second));
    EXPECT_TRUE(async(ctx.fd) && async(second.fd)) << "no socket's signal is turned off";

    // One socket's arrival makes the other look too, but only its own signal goes off.
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    ASSERT_TRUE(kelvoWatchSettle(&second));
    ASSERT_EQ(write(other[1], "x", 1), 1);
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    EXPECT_FALSE(kelvoWatchQuiet(&second));
    EXPECT_TRUE(async(ctx.fd));
    EXPECT_FALSE(async(second.fd));

    kelvoWatchOff(&second);
    for (int fd : other)
        close(fd);
}

TEST_F(Watch, ASocketThatRefusesIsNotWatched)
{
    int fd = dup(ctx.fd);
    close(fd);
    redisContext closed{};
    closed.fd = fd;
    EXPECT_FALSE(kelvoWatchOn(&closed, getpid()));
    EXPECT_FALSE(closed.watch.on);
    EXPECT_FALSE(kelvoWatchQuiet(&closed));
}

TEST_F(Watch, ASocketBeyondTheMarkedOnesKeepsItsSignal)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr int high = 5000;
    if (limit.rlim_cur <= rlim_t(high))
        GTEST_SKIP() << "descriptors are limited to " << limit.rlim_cur << ", below " << high;
    ASSERT_EQ(dup2(ctx.fd, high), high);
    close(ctx.fd);
    pair[0] = ctx.fd = high;

    ASSERT_TRUE(kelvoWatchOn(&ctx, getpid()));
    uint32_t before = kelvoWatchSignals();
    arrive();
    arrive();
    EXPECT_EQ(kelvoWatchSignals(), before + 2) << "every arrival counts: no mark turns its signal off";
    EXPECT_TRUE(async(ctx.fd));
    EXPECT_FALSE(kelvoWatchQuiet(&ctx));
    ASSERT_TRUE(kelvoWatchSettle(&ctx));
    EXPECT_TRUE(kelvoWatchQuiet(&ctx));
}

} // namespace
