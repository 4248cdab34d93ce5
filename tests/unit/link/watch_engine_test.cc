// The watch of a client's link inside a running engine, against the harness's server: the run of
// cached reads that starts it, the write that ends it, a pooled link that begins its request
// watched, and an invalidation that reaches a watched link while this process defers its signals
// (a lock or a shared section is held), or between the request start and the take of its pooled link:
// it is neither lost nor left unapplied.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "cache/cache.h"
#include "client/object.h"
#include "link/watch.h"
#include "shm/lock.h"
#include "support/module_engine.h"

namespace {

std::string port() { return harnessSetting("KELVO_TEST_PORT"); }

std::string run(const std::string &code) { return runPhp(code, "watch engine test"); }

robj *client(const char *name)
{
    return kelvoGetObjectZVal(zend_hash_str_find_deref(&EG(symbol_table), name, strlen(name)));
}

redisContext *linkOf(const char *name)
{
    robj *ro = client(name);
    return ro ? ro->link.ctx : nullptr;
}

/* Cached reads of `key` in a row, each after the poll interval: the last value read. */
std::string watchedReads(const char *name, const std::string &key, int reads = 40)
{
    std::string value;
    for (int i = 0; i < reads; i++) {
        value = run(std::string("$out = $") + name + "->get('" + key + "');");
        usleep(50);
    }
    return value;
}

/*
 * A SET from a plain socket of the test's own: nothing of the module sees it but the server, so
 * only the server's invalidation tells the cache. True once the server answered +OK.
 */
bool outsideSet(const std::string &key, const std::string &value)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(std::stoi(port())));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return false;
    }
    auto bulk = [](const std::string &s) { return "$" + std::to_string(s.size()) + "\r\n" + s + "\r\n"; };
    std::string request = "*3\r\n" + bulk("SET") + bulk(key) + bulk(value);
    bool ok = write(fd, request.data(), request.size()) == ssize_t(request.size());
    char reply[8] = {};
    ok = ok && recv(fd, reply, 5, MSG_WAITALL) == 5 && std::string(reply, 5) == "+OK\r\n";
    close(fd);
    return ok;
}

/* Waits (generously) until bytes wait unread on the socket: nothing is read from it. */
bool awaitUnread(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 30000) == 1;
}

/* Waits (generously) until this process has taken a signal since `before` was read. */
bool awaitSignalSince(uint32_t before)
{
    for (int i = 0; i < 1000 && kelvoWatchArrivals() == before; i++)
        usleep(1000);
    return kelvoWatchArrivals() != before;
}

struct WatchEngine : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(kelvoModuleLoaded);
        ASSERT_FALSE(port().empty()) << "KELVO_TEST_PORT is not set: run the tests through scripts/test";
        ASSERT_TRUE(kelvoCacheUsable());
    }
    void TearDown() override { EngineEnvironment::nextRequest(); }

    /* A new client in $name with `key` written as "old" from outside and read until watched. */
    void watchedClient(const char *name, const std::string &key)
    {
        ASSERT_TRUE(outsideSet(key, "old"));
        run(std::string("$") + name + " = new Kelvo\\Kelvo('127.0.0.1', " + port() + ");");
        ASSERT_EQ(watchedReads(name, key), "old");
        ASSERT_NE(linkOf(name), nullptr);
        ASSERT_TRUE(linkOf(name)->watch.on) << "cached reads beyond the quiet run start the watch";
    }
};

} // namespace

TEST_F(WatchEngine, CachedReadsStartTheWatchAndAWriteEndsIt)
{
    watchedClient("w", "watch:start");
    int fd = linkOf("w")->fd;
    EXPECT_TRUE(kelvoWatchQuiet(linkOf("w")));

    run("$w->set('watch:other', 'x');");
    EXPECT_FALSE(linkOf("w")->watch.on);
    EXPECT_EQ(linkOf("w")->fd, fd);

    // A read the server answers writes too; cached reads start it again.
    EXPECT_EQ(watchedReads("w", "watch:start"), "old");
    EXPECT_TRUE(linkOf("w")->watch.on);
    run("$w->del('watch:start', 'watch:other');");
}

TEST_F(WatchEngine, APooledLinkBeginsItsRequestWatched)
{
    ASSERT_TRUE(outsideSet("watch:pooled", "old"));
    run("$p = new Kelvo\\Kelvo('127.0.0.1', " + port() + "); $p->get('watch:pooled'); $p->get('watch:pooled');");
    ASSERT_FALSE(linkOf("p")->watch.on) << "a fresh link starts unwatched";
    EngineEnvironment::nextRequest(); // the link waits in the pool, armed, until the next request takes it
    run("$p = new Kelvo\\Kelvo(); $p->connect('127.0.0.1', " + port() + ");");
    ASSERT_NE(linkOf("p"), nullptr);
    EXPECT_TRUE(linkOf("p")->watch.on);
    EXPECT_EQ(run("$out = $p->get('watch:pooled');"), "old");
    EXPECT_TRUE(linkOf("p")->watch.on) << "a cached read leaves the watch on";

    uint32_t before = kelvoWatchArrivals();
    ASSERT_TRUE(outsideSet("watch:pooled", "new"));
    ASSERT_TRUE(awaitUnread(linkOf("p")->fd));
    // The kernel may show the bytes an instant before it signals.
    ASSERT_TRUE(awaitSignalSince(before)) << "the watched pooled link raised its signal";
    EXPECT_FALSE(kelvoWatchQuiet(linkOf("p")));
    EXPECT_EQ(run("$out = $p->get('watch:pooled');"), "new");
    run("$p->del('watch:pooled');");
}

TEST_F(WatchEngine, AnInvalidationThatCameWhileSignalsWereDeferredIsApplied)
{
    // Read after the deferral ends, and read while it is still in force.
    for (bool readWhileDeferred : {false, true}) {
        SCOPED_TRACE(readWhileDeferred ? "read while deferred" : "read after");
        std::string key = readWhileDeferred ? "watch:deferred:in" : "watch:deferred:after";
        watchedClient("d", key);
        redisContext *c = linkOf("d");
        uint32_t before = kelvoWatchArrivals();

        kelvoDeferSignals();
        ASSERT_TRUE(outsideSet(key, "new"));
        bool arrived = awaitUnread(c->fd);
        // The handler takes the signal while the deferral is in force: a watched link's signal
        // touches nothing shared. The kernel may show the bytes an instant before it signals.
        awaitSignalSince(before);
        uint32_t counted = kelvoWatchArrivals() - before;
        bool quiet = kelvoWatchQuiet(c);
        std::string during = readWhileDeferred ? run("$out = $d->get('" + key + "');") : "";
        kelvoUndeferSignals();

        ASSERT_TRUE(arrived);
        EXPECT_GE(counted, 1u);
        EXPECT_FALSE(quiet);
        if (readWhileDeferred) {
            EXPECT_EQ(during, "new");
        }
        EXPECT_EQ(run("$out = $d->get('" + key + "');"), "new");
        run("$d->del('" + key + "'); unset($d);");
    }
}

TEST_F(WatchEngine, AnInvalidationBetweenTheRequestStartAndTheTakeOfItsLinkIsApplied)
{
    ASSERT_TRUE(outsideSet("watch:take", "old"));
    run("$t = new Kelvo\\Kelvo('127.0.0.1', " + port() + "); $t->get('watch:take'); $t->get('watch:take');");
    run("unset($t);");
    EngineEnvironment::nextRequest(); // the request start drains the pooled link and watches it
    uint32_t before = kelvoWatchArrivals();
    ASSERT_TRUE(outsideSet("watch:take", "new"));
    EXPECT_TRUE(awaitSignalSince(before)) << "the watched pooled link raised its signal";
    // Taken at once, most often in the tick of the request start's drain: the signal says it must be read.
    EXPECT_EQ(run("$t = new Kelvo\\Kelvo('127.0.0.1', " + port() + "); $out = $t->get('watch:take');"), "new");
    run("$t->del('watch:take');");
}
