// TLS hand-over of contexts against the harness's TLS server
// (KELVO_TEST_TLS_PORT, KELVO_TEST_TLS_CA; KELVO_TEST_PORT for a plain one).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <openssl/ssl.h>
#include <string>
#include <unistd.h>

#include "resp3/resp3.h"
#include "resp3/resp3_test_util.h"

namespace {

// An unset variable yields 0, as does non-numeric text through atoi; callers assert the port is
// positive.
int envPort(const char *name)
{
    const char *v = getenv(name);
    return v ? atoi(v) : 0;
}

// Zero-initialises the options, so any field not set here stays zero. A null timeout pointer
// passes no timeout.
Context plainConnect(int port, const timeval *commandTimeout = nullptr, const timeval *connectTimeout = nullptr)
{
    redisOptions o{};
    o.command_timeout = commandTimeout;
    o.connect_timeout = connectTimeout;
    o.type = REDIS_CONN_TCP;
    o.endpoint.tcp.ip = "127.0.0.1";
    o.endpoint.tcp.port = port;
    return Context(redisConnectWithOptions(&o));
}

// SetUp builds a client context that verifies the server against the CA file named by
// KELVO_TEST_TLS_CA. tlsPort is read when the fixture is constructed.
class Resp3Tls : public ::testing::Test {
  protected:
    SSL_CTX *tls = nullptr;
    int tlsPort = envPort("KELVO_TEST_TLS_PORT");

    void SetUp() override
    {
        ASSERT_GT(tlsPort, 0) << "KELVO_TEST_TLS_PORT not set (tests/harness/servers)";
        tls = SSL_CTX_new(TLS_client_method());
        ASSERT_TRUE(tls);
        SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
        ASSERT_EQ(SSL_CTX_load_verify_locations(tls, getenv("KELVO_TEST_TLS_CA"), nullptr), 1);
    }
    void TearDown() override { SSL_CTX_free(tls); }

    // Uses EXPECT and ADD_FAILURE because gtest's ASSERT cannot be used in a function that returns
    // a value. On a failed hand-over, the SSL object is freed here, as the context has not taken
    // it.
    Context tlsConnect()
    {
        Context c = plainConnect(tlsPort);
        EXPECT_EQ(c->err, 0) << c->errstr;
        SSL *ssl = SSL_new(tls);
        if (redisInitiateSSL(c.get(), ssl) != REDIS_OK) {
            ADD_FAILURE() << c->errstr;
            SSL_free(ssl);
        }
        return c;
    }

    // Reads this connection's id, then kills it from a second TLS connection; "int:1" confirms
    // that exactly one client was killed.
    void killClient(redisContext *c)
    {
        void *id = redisCommand(c, "CLIENT ID");
        ASSERT_TRUE(id);
        long long n = static_cast<redisReply *>(id)->integer;
        freeReplyObject(id);
        Context other = tlsConnect();
        EXPECT_EQ(text(other.get(), command(other.get(), "CLIENT KILL ID %s", std::to_string(n).c_str())), "int:1");
    }
};

// A second hand-over on a context that already uses TLS is refused, and the unused SSL object
// stays the test's to free.
TEST_F(Resp3Tls, HandOverSwitchesTheContextToTls)
{
    Context c = plainConnect(tlsPort);
    SSL *ssl = SSL_new(tls);
    ASSERT_EQ(redisInitiateSSL(c.get(), ssl), REDIS_OK) << c->errstr;
    EXPECT_EQ(c->privctx, ssl);
    EXPECT_EQ(c->funcs, &redisContextSSLFuncs);
    EXPECT_EQ(text(c.get(), command(c.get(), "HELLO 3")).substr(0, 1), "{");
    EXPECT_EQ(text(c.get(), command(c.get(), "PING")), "status:PONG");

    SSL *second = SSL_new(tls);
    EXPECT_EQ(redisInitiateSSL(c.get(), second), REDIS_ERR);
    EXPECT_EQ(c->err, REDIS_ERR_OTHER);
    EXPECT_STREQ(c->errstr, "redisContext was already associated");
    SSL_free(second);
}

// The 300 ms command timeout ends the wait. Afterwards the context has no privctx and is back on
// the default functions.
TEST_F(Resp3Tls, AFailedHandshakeLeavesTheSslObjectToTheCaller)
{
    int plainPort = envPort("KELVO_TEST_PORT");
    ASSERT_GT(plainPort, 0);
    // A plain server waits for a line that never comes: the timeout ends the handshake.
    timeval timeout{0, 300000};
    Context c = plainConnect(plainPort, &timeout);
    SSL *ssl = SSL_new(tls);
    EXPECT_EQ(redisInitiateSSL(c.get(), ssl), REDIS_ERR);
    EXPECT_EQ(c->err, REDIS_ERR_IO);
    EXPECT_EQ(std::string(c->errstr).rfind("SSL_connect failed: ", 0), 0u) << c->errstr;
    EXPECT_EQ(c->privctx, nullptr);
    EXPECT_EQ(c->funcs, &redisContextDefaultFuncs);
    SSL_free(ssl); // still ours: a double free would show under ASan
}

/* A loopback listener that never accepts: the kernel completes each connect, and nobody answers. */
struct SilentListener {
    // Binding port 0 lets the kernel choose a free port, which getsockname then reads back.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentListener()
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        EXPECT_EQ(listen(fd, 8), 0);
        getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~SilentListener() { close(fd); }
};

// Global because the signal handler has no other way to reach test state.
int ticks = 0;
void countTick(int) { ++ticks; }

/* SIGALRM every 40 ms without SA_RESTART, so every tick interrupts a wait. */
struct Ticking {
    // Keeps the previous SIGALRM action so the destructor can restore it. Both the first expiry
    // and the interval of the timer are 40 ms.
    struct sigaction saved {};
    Ticking()
    {
        struct sigaction action {};
        action.sa_handler = countTick;
        sigaction(SIGALRM, &action, &saved);
        itimerval tick{{0, 40000}, {0, 40000}};
        setitimer(ITIMER_REAL, &tick, nullptr);
    }
    ~Ticking()
    {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &saved, nullptr);
    }
};

struct StallCase {
    const char *name;
    bool plainServer; // else a listener that never answers
    bool signals;
    bool reconnect; // the handshake follows a reconnect made after the first deadline passed
};

class Resp3TlsDeadline : public Resp3Tls, public ::testing::WithParamInterface<StallCase> {};

// The silent listener is made even for the plain-server case, where it simply goes unused. With
// reconnect set, the 400 ms sleep outlasts the 300 ms connect deadline before redisReconnect runs.
TEST_P(Resp3TlsDeadline, AStalledHandshakeEndsAtTheConnectDeadline)
{
    const StallCase &c = GetParam();
    SilentListener silent;
    int port = c.plainServer ? envPort("KELVO_TEST_PORT") : silent.port;
    ASSERT_GT(port, 0);
    timeval timeout{0, 300000};
    Context ctx = plainConnect(port, nullptr, &timeout);
    ASSERT_EQ(ctx->err, 0) << ctx->errstr;
    if (c.reconnect) {
        usleep(400000);
        ASSERT_EQ(redisReconnect(ctx.get()), REDIS_OK) << ctx->errstr;
    }
    ticks = 0;
    std::unique_ptr<Ticking> ticking(c.signals ? new Ticking : nullptr);
    SSL *ssl = SSL_new(tls);
    auto start = std::chrono::steady_clock::now();
    int rc = redisInitiateSSL(ctx.get(), ssl);
    auto took = std::chrono::steady_clock::now() - start;
    // Stops the timer before the checks, so later assertions and tests are not interrupted.
    ticking.reset();

    EXPECT_EQ(rc, REDIS_ERR);
    EXPECT_EQ(ctx->err, REDIS_ERR_IO);
    EXPECT_STREQ(ctx->errstr, "SSL_connect failed: Handshake timed out");
    EXPECT_EQ(ctx->privctx, nullptr);
    // A wait of about 300 ms at 40 ms per tick allows around seven ticks, so more than two shows
    // the wait really was interrupted.
    if (c.signals)
        EXPECT_GT(ticks, 2);
    /* After a reconnect, less than the timeout would mean the first, spent deadline was kept. */
    EXPECT_GE(took, std::chrono::milliseconds(250));
    /* Without a bound the handshake never ends: any limit far past the timeout shows it was kept. */
    EXPECT_LT(took, std::chrono::seconds(10));
    SSL_free(ssl);
}

INSTANTIATE_TEST_SUITE_P(Cases, Resp3TlsDeadline,
                         ::testing::Values(StallCase{"PlainServer", true, false, false},
                                           StallCase{"SilentListener", false, false, false},
                                           StallCase{"SignalsDoNotStretchIt", false, true, false},
                                           StallCase{"AfterReconnectTheWholeTimeoutAgain", false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// With a 5 s deadline, the hand-over succeeds and the socket must come back without O_NONBLOCK.
TEST_F(Resp3Tls, AHandshakeWithinTheDeadlineLeavesABlockingSocket)
{
    timeval timeout{5, 0};
    Context c = plainConnect(tlsPort, nullptr, &timeout);
    ASSERT_EQ(c->err, 0) << c->errstr;
    SSL *ssl = SSL_new(tls);
    ASSERT_EQ(redisInitiateSSL(c.get(), ssl), REDIS_OK) << c->errstr;
    EXPECT_EQ(fcntl(c->fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(text(c.get(), command(c.get(), "PING")), "status:PONG");
}

TEST_F(Resp3Tls, ForkedChildFreeingItsCopyLeavesTheParentsSession)
{
    Context c = tlsConnect();
    // PING proves the session works before the fork check.
    ASSERT_EQ(text(c.get(), command(c.get(), "PING")), "status:PONG");
    expectForkedFreeKeepsSession(c);
}

// The first context reads after the kill and must see end-of-file. The second keeps writing after
// its kill.
TEST_F(Resp3Tls, ServerCloseIsEndOfFileAndWritesRaiseNoSigpipe)
{
    Context c = tlsConnect();
    killClient(c.get());
    EXPECT_EQ(redisGetReply(c.get(), nullptr), REDIS_ERR);
    EXPECT_EQ(c->err, REDIS_ERR_EOF);
    EXPECT_STREQ(c->errstr, "Server closed the connection");

    Context w = tlsConnect();
    killClient(w.get());
    writeUntilFailure(w.get());
}

// Reconnect drops the SSL object and returns the context to the default functions, and a new SSL
// object can then be handed over on the same context.
TEST_F(Resp3Tls, ReconnectDropsTheSslObjectAndGoesBackToPlainSockets)
{
    Context c = tlsConnect();
    ASSERT_NE(c->privctx, nullptr);
    ASSERT_EQ(redisReconnect(c.get()), REDIS_OK) << c->errstr;
    EXPECT_EQ(c->privctx, nullptr);
    EXPECT_EQ(c->funcs, &redisContextDefaultFuncs);
    SSL *ssl = SSL_new(tls);
    ASSERT_EQ(redisInitiateSSL(c.get(), ssl), REDIS_OK) << c->errstr;
    EXPECT_EQ(text(c.get(), command(c.get(), "PING")), "status:PONG");
}

} // namespace
