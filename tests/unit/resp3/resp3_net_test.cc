// Contexts against a real redis-server that the suite starts on a free
// loopback port (plus a Unix socket): RESP3 replies, pushes, error codes of
// closed links and timeouts, reconnect, fork safety, SIGPIPE, the formatter.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "resp3/resp3.h"
#include "resp3/resp3_test_util.h"

namespace {

// A loopback port nobody listens on (for the moment).
int freePort()
{
    // The address is value-initialised, so its port is zero and bind lets the kernel pick a free
    // loopback port, which getsockname then reads back. Closing the socket releases the port, so
    // it is only free until some other process binds it; the suite's setup retries for that
    // reason.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

// Both timeouts default to null, so a plain call connects with neither a command nor a connect
// timeout. The options hold only the caller's pointers, and the connect call runs inside this
// function.
Context connectTcp(int port, const timeval *commandTimeout = nullptr, const timeval *connectTimeout = nullptr)
{
    redisOptions o{};
    o.type = REDIS_CONN_TCP;
    o.endpoint.tcp.ip = "127.0.0.1";
    o.endpoint.tcp.port = port;
    o.command_timeout = commandTimeout;
    o.connect_timeout = connectTimeout;
    return Context(redisConnectWithOptions(&o));
}

// The path's c_str pointer is handed to the options and used by the connect call before the
// function returns.
Context connectUnix(const std::string &path)
{
    redisOptions o{};
    o.type = REDIS_CONN_UNIX;
    o.endpoint.unix_socket = path.c_str();
    return Context(redisConnectWithOptions(&o));
}

// A null reply prints as "NULL", so an EXPECT_EQ against an expected tree fails with a readable
// value instead of passing null to dump.
std::string text(const Reply &r) { return r ? dump(r.get()) : "NULL"; }

// The next reply or push as redisGetReply returns it (no push callback set), or null.
void *nextReply(redisContext *c)
{
    // The result is null both when the read fails and when it succeeds with no reply, so callers
    // that need the difference check the context's error.
    void *r = nullptr;
    return redisGetReply(c, &r) == REDIS_OK ? r : nullptr;
}

// The server's pid, port, temporary directory and Unix socket path are static, so they are shared
// by every test in the suite. A pid of -1 means the server never answered, and SetUp then fails
// each test.
class Resp3Server : public ::testing::Test {
  protected:
    static inline pid_t pid = -1;
    static inline int port = 0;
    static inline std::string dir, sock;

    static void SetUpTestSuite()
    {
        // mkdtemp rewrites the XXXXXX in this buffer with a unique suffix and creates the
        // directory; dir copies the result before the buffer goes out of scope.
        char tmpl[] = "/tmp/kelvo-resp3-XXXXXX";
        dir = mkdtemp(tmpl);
        sock = dir + "/redis.sock";
        // Another process may take the free port first: then try another.
        for (int attempt = 0; attempt < 3; attempt++) {
            // Each attempt picks a new port, so losing one port to another process costs one
            // retry, not the whole suite.
            if (startServer())
                return;
        }
        // After three failed starts, pid is reset so SetUp reports the failure, whatever the last
        // attempt left in it.
        pid = -1;
    }

    static bool startServer()
    {
        port = freePort();
        std::string portText = std::to_string(port), log = dir + "/redis.log";
        // The parent's pid is taken before the fork. If the parent dies before prctl runs, the
        // child has already been reparented, getppid differs, and the child exits instead of
        // outliving the suite.
        pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            /* A suite killed by its timeout takes its server with it. */
            if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
                _exit(127);
            // Persistence is off (--save "" and no append-only file), and DEBUG is enabled because
            // tests use DEBUG PROTOCOL and DEBUG SLEEP. The log and any files stay in the
            // temporary directory. execlp returns only on failure, hence the 127 exit.
            execlp("redis-server", "redis-server", "--port", portText.c_str(), "--bind", "127.0.0.1", "--unixsocket",
                   sock.c_str(), "--save", "", "--appendonly", "no", "--enable-debug-command", "yes", "--dir",
                   dir.c_str(), "--logfile", log.c_str(), (char *)nullptr);
            _exit(127);
        }
        // Up to 200 polls 25 ms apart, about five seconds in all. Success needs a connection, no
        // error and a PONG to PING, not just an open port.
        for (int i = 0; i < 200; i++) {
            Context c = connectTcp(port);
            if (c && !c->err && text(command(c.get(), "PING")) == "status:PONG")
                return true;
            // A child that has already exited (exec failed, or the port was taken) is reaped here,
            // and the attempt fails at once so the caller tries another port.
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // The server never answered in time: it is stopped and reaped so no zombie or stray server
        // remains before the next attempt.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }

    static void TearDownTestSuite()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // Removes the temporary directory together with the Unix socket and the server log.
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            perror("rm");
    }

    // Every test needs the shared server. ASSERT aborts the test body when the suite could not
    // start one.
    void SetUp() override { ASSERT_GT(pid, 0) << "redis-server did not start"; }

    // A RESP3 context on the test server.
    Context resp3()
    {
        // These checks use EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in
        // functions returning void. A failure is recorded, but the context is still returned.
        Context c = connectTcp(port);
        EXPECT_TRUE(c && !c->err) << (c ? c->errstr : "NULL");
        EXPECT_EQ(command(c.get(), "HELLO 3")->type, REDIS_REPLY_MAP);
        return c;
    }

    // Makes the server drop `c`'s connection.
    void killClient(redisContext *c)
    {
        // The context's own id is read first. A second connection then asks the server to kill
        // that id; "int:1" means exactly one client was dropped, so `c`'s next read sees the
        // closed link.
        Reply id = command(c, "CLIENT ID");
        ASSERT_TRUE(id);
        Context other = connectTcp(port);
        EXPECT_EQ(text(command(other.get(), "CLIENT KILL ID %s", std::to_string(id->integer).c_str())), "int:1");
    }
};

TEST_F(Resp3Server, HelloThreeIsAMap)
{
    // No HELLO is sent first: this checks that the first HELLO 3 itself is answered in RESP3, as a
    // map.
    Context c = connectTcp(port);
    Reply hello = command(c.get(), "HELLO %d", 3);
    ASSERT_TRUE(hello);
    ASSERT_EQ(hello->type, REDIS_REPLY_MAP);
    // A map's elements alternate key and value, so the count must be even and the loop steps by
    // two.
    ASSERT_EQ(hello->elements % 2, 0u);
    std::string server, proto;
    for (size_t i = 0; i < hello->elements; i += 2) {
        std::string key(hello->element[i]->str, hello->element[i]->len);
        if (key == "server")
            server = dump(hello->element[i + 1]);
        if (key == "proto")
            proto = dump(hello->element[i + 1]);
    }
    EXPECT_EQ(server, "str:redis");
    EXPECT_EQ(proto, "int:3");
}

// Every RESP3 type the server can be asked for, as it arrives over the socket.
TEST_F(Resp3Server, DebugProtocolTypes)
{
    Context c = resp3();
    // Each pair is a DEBUG PROTOCOL type and the dump of the reply it must produce. The attribute
    // case expects only the reply that follows the attribute.
    const std::pair<const char *, const char *> cases[] = {
        {"string", "str:Hello World"},
        {"integer", "int:12345"},
        {"double", "dbl:3.141/3.141"},
        {"bignum", "big:1234567999999999999999999999999999999"},
        {"null", "nil"},
        {"array", "[int:0,int:1,int:2]"},
        {"set", "~(int:0,int:1,int:2)"},
        {"map", "{int:0,false,int:1,true,int:2,false}"},
        {"attrib", "str:Some real reply following the attribute"},
        {"verbatim", "verb:txt:This is a verbatim\nstring"},
        {"true", "true"},
        {"false", "false"},
    };
    for (const auto &[type, tree] : cases) {
        Reply r = command(c.get(), "DEBUG PROTOCOL %s", type);
        EXPECT_EQ(text(r), tree) << type;
    }
    // The dump gives the double in one form; these lines check the parsed value and its text
    // separately.
    Reply dbl = command(c.get(), "DEBUG PROTOCOL double");
    ASSERT_EQ(dbl->type, REDIS_REPLY_DOUBLE);
    EXPECT_EQ(dbl->dval, 3.141);
    EXPECT_STREQ(dbl->str, "3.141");
}

TEST_F(Resp3Server, InfoIsVerbatimText)
{
    Context c = resp3();
    Reply info = command(c.get(), "INFO server");
    ASSERT_TRUE(info);
    ASSERT_EQ(info->type, REDIS_REPLY_VERB);
    EXPECT_STREQ(info->vtype, "txt");
    // Only the first eight bytes are compared, which is exactly the length of "# Server".
    EXPECT_EQ(std::string(info->str, 8), "# Server");
}

// The context's privdata points at an Events, and onPush appends each push to it in arrival order.
// The callback frees the push, so the context does not return it to the caller.
struct Events {
    std::vector<std::string> seen;
    static void onPush(void *privdata, void *reply)
    {
        auto *self = static_cast<Events *>(privdata);
        self->seen.push_back("push " + dump(static_cast<redisReply *>(reply)));
        freeReplyObject(reply);
    }
};

TEST_F(Resp3Server, InvalidationPushReachesTheCallbackBeforeTheReplyItPreceded)
{
    Context a = resp3();
    Events events;
    a->privdata = &events;
    // redisSetPushCallback returns the callback it replaces: null the first time here, onPush when
    // it is cleared at the end.
    EXPECT_EQ(redisSetPushCallback(a.get(), Events::onPush), nullptr);
    EXPECT_EQ(text(command(a.get(), "CLIENT TRACKING ON")), "status:OK");
    // The GET's reply is discarded; the call only makes the server track the key for this client.
    command(a.get(), "GET tracked");
    Context b = connectTcp(port);
    EXPECT_EQ(text(command(b.get(), "SET tracked v")), "status:OK");
    // The pause lets the invalidation reach `a`'s socket before PING is sent, so it is read ahead
    // of the PONG and dispatched first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    events.seen.push_back("reply " + text(command(a.get(), "PING")));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"push >(str:invalidate,[str:tracked])", "reply status:PONG"}));
    EXPECT_EQ(redisSetPushCallback(a.get(), nullptr), Events::onPush);
}

TEST_F(Resp3Server, PushesWithoutCallbackAreReturnedAsReplies)
{
    Context c = resp3();
    // With no callback, the push is what `command` returns, and the real reply behind it waits for
    // a second redisGetReply.
    EXPECT_EQ(text(command(c.get(), "DEBUG PROTOCOL push")), ">(str:server-cpu-usage,int:42)");
    void *next = nullptr;
    ASSERT_EQ(redisGetReply(c.get(), &next), REDIS_OK);
    EXPECT_EQ(text(Reply(static_cast<redisReply *>(next))), "str:Some real reply following the push reply");

    Events events;
    c->privdata = &events;
    redisSetPushCallback(c.get(), Events::onPush);
    // With the callback set, the same exchange hands the push to Events and returns the real reply
    // directly.
    EXPECT_EQ(text(command(c.get(), "DEBUG PROTOCOL push")), "str:Some real reply following the push reply");
    EXPECT_EQ(events.seen, std::vector<std::string>{"push >(str:server-cpu-usage,int:42)"});
}

TEST_F(Resp3Server, PipelinedRepliesComeBackInOrder)
{
    Context c = resp3();
    void *r = nullptr;
    // All three requests sit in the output buffer before the first redisGetReply sends them.
    // Replies then come in request order: OK, the incremented 2, and the bulk string "2".
    redisAppendCommand(c.get(), "SET pipelined %d", 1);
    redisAppendCommand(c.get(), "INCR %s", "pipelined");
    redisAppendCommand(c.get(), "GET pipelined");
    std::vector<std::string> got;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(redisGetReply(c.get(), &r), REDIS_OK);
        got.push_back(text(Reply(static_cast<redisReply *>(r))));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"status:OK", "int:2", "str:2"}));
}

/* A prelude that reads `expected` replies and checks the first, as a queued handshake is read. */
struct Prelude {
    redisContext *c;
    int expected;
    std::vector<std::string> read;
    int calls = 0;
    // Reads `expected` replies in order and fails on the first read error. A first reply that is
    // an error sets the context's error to "refused" and fails too. `calls` counts how often the
    // prelude is run.
    static int settle(void *arg)
    {
        auto *p = static_cast<Prelude *>(arg);
        p->calls++;
        for (int i = 0; i < p->expected; i++) {
            void *r = nullptr;
            if (redisGetReply(p->c, &r) != REDIS_OK)
                return -1;
            p->read.push_back(text(Reply(static_cast<redisReply *>(r))));
        }
        if (p->read.front().rfind("err:", 0) == 0) {
            redisSetError(p->c, REDIS_ERR_OTHER, "refused");
            return -1;
        }
        return 0;
    }
};

TEST_F(Resp3Server, APreludeIsReadByTheFirstReadOnceAndItsFailureFailsThatRead)
{
    for (bool refuse : {false, true}) {
        Context c = resp3();
        // Two replies are expected: those of the two requests appended before the prelude is
        // installed.
        Prelude prelude{c.get(), 2, {}};
        redisAppendCommand(c.get(), refuse ? "NOSUCHCOMMAND" : "SET prelude %d", 1);
        redisAppendCommand(c.get(), "INCR prelude");
        // Installed after the first two appends and before the third, so the third request's reply
        // is what redisGetReply returns.
        c->prelude = {Prelude::settle, &prelude};
        redisAppendCommand(c.get(), "GET prelude");
        void *r = nullptr;
        if (refuse) {
            // NOSUCHCOMMAND gets an error reply, the prelude fails, and the read that ran it fails
            // with the prelude's error and no reply.
            EXPECT_EQ(redisGetReply(c.get(), &r), REDIS_ERR);
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(c->err, REDIS_ERR_OTHER);
            EXPECT_STREQ(c->errstr, "refused");
        } else {
            ASSERT_EQ(redisGetReply(c.get(), &r), REDIS_OK);
            EXPECT_EQ(text(Reply(static_cast<redisReply *>(r))), "str:2") << "the request behind the prelude";
            EXPECT_EQ(prelude.read, (std::vector<std::string>{"status:OK", "int:2"}));
            // The prelude has settled SET and INCR. Its read is not repeated: the value stays 2,
            // and `calls` stays 1 below.
            EXPECT_EQ(text(command(c.get(), "GET prelude")), "str:2") << "read once";
        }
        EXPECT_EQ(prelude.calls, 1);
        // Checked in both cases: the context clears the prelude once it has run, whether it
        // succeeded or failed.
        EXPECT_EQ(c->prelude.settle, nullptr);
    }
}

TEST_F(Resp3Server, ServerCloseIsEndOfFile)
{
    Context c = resp3();
    killClient(c.get());
    void *r = nullptr;
    EXPECT_EQ(redisGetReply(c.get(), &r), REDIS_ERR);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(c->err, REDIS_ERR_EOF);
    EXPECT_STREQ(c->errstr, "Server closed the connection");
    // Sticky until reconnect.
    EXPECT_EQ(redisBufferRead(c.get()), REDIS_ERR);
}

TEST_F(Resp3Server, ReadTimeoutIsAnIoError)
{
    // A 100 ms command timeout against a one-second DEBUG SLEEP, so the read must give up long
    // before the reply.
    timeval timeout{0, 100000};
    Context c = connectTcp(port, &timeout);
    ASSERT_FALSE(c->err);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(command(c.get(), "DEBUG SLEEP 1"));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(c->err, REDIS_ERR_IO);
    // The timed-out read surfaces as an I/O error with the text for EAGAIN.
    EXPECT_STREQ(c->errstr, "Resource temporarily unavailable");
    // The error shows the reply was not waited for; the wait lasted the timeout at least.
    EXPECT_GE(waited, std::chrono::milliseconds(90));
}

TEST_F(Resp3Server, SetTimeoutAppliesAndIsKept)
{
    Context c = connectTcp(port);
    // A context connected without options keeps no timeout.
    EXPECT_EQ(c->command_timeout, nullptr);
    ASSERT_EQ(redisSetTimeout(c.get(), timeval{2, 0}), REDIS_OK);
    timeval got{};
    socklen_t len = sizeof got;
    getsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &got, &len);
    EXPECT_EQ(got.tv_sec, 2);
    ASSERT_NE(c->command_timeout, nullptr);
    EXPECT_EQ(c->command_timeout->tv_sec, 2);
    // A reconnect applies the kept timeout to the new socket.
    ASSERT_EQ(redisReconnect(c.get()), REDIS_OK);
    // The send timeout is read after the reconnect, so both socket directions are checked to hold
    // the kept two seconds.
    getsockopt(c->fd, SOL_SOCKET, SO_SNDTIMEO, &got, &len);
    EXPECT_EQ(got.tv_sec, 2);
    // A zero timeout clears the kept pointer, so a later reconnect applies none.
    ASSERT_EQ(redisSetTimeout(c.get(), timeval{0, 0}), REDIS_OK);
    EXPECT_EQ(c->command_timeout, nullptr);
}

TEST_F(Resp3Server, SetTimeoutCallsTheSocketOnlyForAChange)
{
    Context c = connectTcp(port);
    // Returns microseconds: {2, 500000} reads back as 2500000.
    auto socketTimeout = [&] {
        timeval got{};
        socklen_t len = sizeof got;
        getsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &got, &len);
        return got.tv_sec * 1000000 + got.tv_usec;
    };
    // Behind the context's back: a call for a timeout the socket already holds would undo this.
    auto tamper = [&] {
        timeval five{5, 0};
        setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &five, sizeof five);
    };
    // Each step optionally sets a five-second timeout behind the context's back first. When
    // redisSetTimeout decides nothing changed, that 5000000 survives, which shows no socket call
    // was made.
    struct Step {
        timeval set;
        bool tamperFirst;
        long expected;
    } steps[] = {
        {{0, 0}, true, 5000000},      // none kept, none asked: no call
        {{2, 0}, false, 2000000},     // a change is applied
        {{2, 0}, true, 5000000},      // the same again: no call
        {{2, 500000}, true, 2500000}, // microseconds alone differ: applied
        {{0, 0}, false, 0},           // back to none: applied
    };
    for (const Step &step : steps) {
        if (step.tamperFirst)
            tamper();
        ASSERT_EQ(redisSetTimeout(c.get(), step.set), REDIS_OK);
        EXPECT_EQ(socketTimeout(), step.expected) << step.set.tv_sec << "." << step.set.tv_usec;
    }
}

TEST_F(Resp3Server, RefusedConnectIsAnIoError)
{
    // freePort's socket is already closed, so nothing listens on that port and the connect is
    // refused.
    Context c = connectTcp(freePort());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->err, REDIS_ERR_IO);
    EXPECT_STREQ(c->errstr, "Connection refused");
    EXPECT_EQ(c->saved_errno, ECONNREFUSED);
    EXPECT_EQ(c->fd, -1);
}

TEST_F(Resp3Server, UnresolvableHostIsOther)
{
    redisOptions o{};
    o.type = REDIS_CONN_TCP;
    // The .invalid domain is reserved and never resolves, so the failure comes from name lookup,
    // not from the socket.
    o.endpoint.tcp.ip = "no-such-host.invalid";
    o.endpoint.tcp.port = port;
    Context c(redisConnectWithOptions(&o));
    EXPECT_EQ(c->err, REDIS_ERR_OTHER);
    EXPECT_NE(c->errstr[0], '\0');
}

TEST_F(Resp3Server, ConnectTimeoutOnAFullBacklog)
{
    // A listener that never accepts: once its queue is full, SYNs are dropped.
    int lfd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    ASSERT_EQ(listen(lfd, 0), 0);
    socklen_t len = sizeof sa;
    getsockname(lfd, reinterpret_cast<sockaddr *>(&sa), &len);
    std::vector<int> fillers;
    std::vector<pollfd> waits;
    for (int i = 0; i < 4; i++) {
        // Non-blocking, so each filler's connect returns at once while its handshake is still
        // running.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        fillers.push_back(fd);
        waits.push_back({fd, POLLOUT, 0});
    }
    // Full once a filler's handshake completed into the queue, however slowly the machine runs.
    EXPECT_GT(poll(waits.data(), waits.size(), 30000), 0);
    timeval timeout{0, 200000};
    auto start = std::chrono::steady_clock::now();
    // Only a 200 ms connect timeout; a dropped SYN leaves the connect waiting until that timeout
    // fires.
    Context c = connectTcp(ntohs(sa.sin_port), nullptr, &timeout);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(c->err, REDIS_ERR_IO);
    EXPECT_STREQ(c->errstr, "Connection timed out");
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    // Without the timeout the kernel retries the SYN for minutes: a bound far past it shows the timeout held.
    EXPECT_LT(waited, std::chrono::seconds(10));
    for (int fd : fillers)
        close(fd);
    close(lfd);
}

TEST_F(Resp3Server, UnixSockets)
{
    Context c = connectUnix(sock);
    ASSERT_FALSE(c->err) << c->errstr;
    EXPECT_EQ(c->connection_type, REDIS_CONN_UNIX);
    EXPECT_EQ(text(command(c.get(), "PING")), "status:PONG");
    // A reconnect on a Unix context reconnects to the same path.
    ASSERT_EQ(redisReconnect(c.get()), REDIS_OK);
    EXPECT_EQ(text(command(c.get(), "PING")), "status:PONG");

    Context missing = connectUnix(dir + "/missing.sock");
    EXPECT_EQ(missing->err, REDIS_ERR_IO);
    EXPECT_STREQ(missing->errstr, "No such file or directory");
    EXPECT_EQ(missing->saved_errno, ENOENT);
    // The connect failure leaves errno set as well as saved_errno.
    EXPECT_EQ(errno, ENOENT);

    // "/tmp/" plus 103 characters is 108 bytes, which with the terminating NUL does not fit
    // Linux's 108-byte sun_path, so the path is rejected before any socket call. One character
    // less fits and fails only at the connect, as an I/O error.
    Context tooLong = connectUnix("/tmp/" + std::string(103, 'x'));
    EXPECT_EQ(tooLong->err, REDIS_ERR_OTHER);
    Context longest = connectUnix("/tmp/" + std::string(102, 'x'));
    EXPECT_EQ(longest->err, REDIS_ERR_IO);
}

TEST_F(Resp3Server, AUnixListenerWithAFullBacklogIsAnErrorNotAConnection)
{
    std::string path = dir + "/full.sock";
    int lfd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    // A backlog of zero, filled by the four non-blocking connects below.
    ASSERT_EQ(listen(lfd, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; i++) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        fillers.push_back(fd);
    }
    Context c = connectUnix(path);
    EXPECT_EQ(c->err, REDIS_ERR_IO);
    // The test expects the full queue to give EAGAIN's text and leave no descriptor, not a
    // half-made connection.
    EXPECT_STREQ(c->errstr, "Resource temporarily unavailable");
    EXPECT_EQ(c->fd, -1);
    for (int fd : fillers)
        close(fd);
    close(lfd);
}

TEST_F(Resp3Server, ForkedChildFreeingItsCopyLeavesTheParentsSession)
{
    Context c = resp3();
    expectForkedFreeKeepsSession(c);
}

TEST_F(Resp3Server, WritingToAClosedLinkNeverRaisesSigpipe)
{
    Context c = resp3();
    killClient(c.get());
    writeUntilFailure(c.get());
    // The test process is still running after the writes to the killed link, so no SIGPIPE ended
    // it. The failure is recorded as EPIPE or ECONNRESET, depending on when the peer's reset
    // arrived.
    EXPECT_TRUE(c->saved_errno == EPIPE || c->saved_errno == ECONNRESET) << c->errstr;
}

TEST_F(Resp3Server, ReconnectKeepsPrivdataAndPushCallback)
{
    Context c = resp3();
    Events events;
    c->privdata = &events;
    redisSetPushCallback(c.get(), Events::onPush);
    killClient(c.get());
    // A null reply pointer is passed; the read still fails on the killed link.
    EXPECT_EQ(redisGetReply(c.get(), nullptr), REDIS_ERR);
    // This PING is left in the output buffer; the reconnect must drop it, as the zero obuf length
    // below shows.
    redisAppendCommand(c.get(), "PING");
    ASSERT_EQ(redisReconnect(c.get()), REDIS_OK) << c->errstr;
    EXPECT_EQ(c->err, 0);
    EXPECT_EQ(c->errstr[0], '\0');
    EXPECT_EQ(c->obuf.len, 0u);
    EXPECT_NE(c->reader, nullptr);
    EXPECT_FALSE(redisReaderDirty(c->reader));
    EXPECT_EQ(c->privdata, &events);
    EXPECT_EQ(c->push_cb, Events::onPush);
    EXPECT_EQ(c->funcs, &redisContextDefaultFuncs);
    EXPECT_TRUE(c->flags & REDIS_BLOCK);
    // The new connection speaks RESP2 until it sends HELLO 3 again; a map dump starts with "{".
    EXPECT_EQ(text(command(c.get(), "HELLO 3")).substr(0, 1), "{");
    // After the reconnect, the kept push callback takes the push, so Events holds exactly one
    // entry.
    EXPECT_EQ(text(command(c.get(), "DEBUG PROTOCOL push")), "str:Some real reply following the push reply");
    EXPECT_EQ(events.seen.size(), 1u);
}

TEST_F(Resp3Server, KeepAliveSettings)
{
    Context c = connectTcp(port);
    // The checks below expect the socket option on, 15 s of idle time, 5 s between probes and 3
    // probes.
    ASSERT_EQ(redisEnableKeepAlive(c.get()), REDIS_OK);
    const struct {
        int level, option, value;
    } expect[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1},
        {IPPROTO_TCP, TCP_KEEPIDLE, 15},
        {IPPROTO_TCP, TCP_KEEPINTVL, 5},
        {IPPROTO_TCP, TCP_KEEPCNT, 3},
    };
    for (const auto &e : expect) {
        int value = 0;
        socklen_t len = sizeof value;
        getsockopt(c->fd, e.level, e.option, &value, &len);
        EXPECT_EQ(value, e.value) << e.option;
    }
    // A Unix socket has no TCP options: failure, but no context error.
    Context u = connectUnix(sock);
    // The TCP options fail on a Unix socket: the call reports REDIS_ERR but leaves the context's
    // error unset.
    EXPECT_EQ(redisEnableKeepAlive(u.get()), REDIS_ERR);
    EXPECT_EQ(u->err, 0);
}

TEST_F(Resp3Server, NonBlockingReadsReturnNothingInsteadOfAnError)
{
    Context c = resp3();
    // Both the context flag and the descriptor are made non-blocking, so an empty socket yields
    // EAGAIN, not a wait.
    c->flags &= ~REDIS_BLOCK;
    fcntl(c->fd, F_SETFL, fcntl(c->fd, F_GETFL) | O_NONBLOCK);
    char buf[16];
    EXPECT_EQ(redisNetRead(c.get(), buf, sizeof buf), 0);
    EXPECT_EQ(redisBufferRead(c.get()), REDIS_OK);
    // A non-null dummy is stored first, so the check proves redisGetReply wrote null there.
    void *r = reinterpret_cast<void *>(1);
    EXPECT_EQ(redisGetReply(c.get(), &r), REDIS_OK);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(c->err, 0);
}

TEST_F(Resp3Server, GetReplyFromReaderDoesNoIoAndNoPushDispatch)
{
    Context c = resp3();
    Events events;
    c->privdata = &events;
    redisSetPushCallback(c.get(), Events::onPush);
    void *r = reinterpret_cast<void *>(1);
    // With an empty reader the call returns OK and no reply, without reading the socket.
    ASSERT_EQ(redisGetReplyFromReader(c.get(), &r), REDIS_OK);
    EXPECT_EQ(r, nullptr);
    const char push[] = ">1\r\n+p\r\n";
    // sizeof counts the array's terminating NUL; minus one feeds exactly the push bytes.
    ASSERT_EQ(redisReaderFeed(c->reader, push, sizeof push - 1), REDIS_OK);
    ASSERT_EQ(redisGetReplyFromReader(c.get(), &r), REDIS_OK);
    EXPECT_EQ(text(Reply(static_cast<redisReply *>(r))), ">(status:p)");
    // Fed straight to the reader, the push comes back as a reply, and the registered callback is
    // never called.
    EXPECT_TRUE(events.seen.empty());
    // A reader error becomes the context's.
    ASSERT_EQ(redisReaderFeed(c->reader, "?\r\n", 3), REDIS_OK);
    EXPECT_EQ(redisGetReplyFromReader(c.get(), &r), REDIS_ERR);
    EXPECT_EQ(c->err, REDIS_ERR_PROTOCOL);
    EXPECT_STREQ(c->errstr, "Protocol error, got \"?\" as reply type byte");
}

TEST_F(Resp3Server, RepliesSettleWhatWasAskedAndAReconnectOwesNothing)
{
    Context c = resp3();
    EXPECT_FALSE(redisOwesReplies(c.get()));
    // A push ahead of its command's reply settles nothing; the reply does.
    redisAppendCommand(c.get(), "DEBUG PROTOCOL push");
    // One request appended makes one reply owed, whether or not it was sent yet.
    EXPECT_EQ(c->owed, 1u);
    EXPECT_EQ(text(c.get(), Reply(static_cast<redisReply *>(nextReply(c.get())))), ">(str:server-cpu-usage,int:42)");
    EXPECT_EQ(c->owed, 1u);
    EXPECT_EQ(text(c.get(), Reply(static_cast<redisReply *>(nextReply(c.get())))),
              "str:Some real reply following the push reply");
    EXPECT_EQ(c->owed, 0u);
    // RESP3 confirms a subscription with pushes alone: its caller settles the request.
    redisAppendCommand(c.get(), "SUBSCRIBE owed:a owed:b");
    for (const char *confirmation : {">(str:subscribe,str:owed:a,int:1)", ">(str:subscribe,str:owed:b,int:2)"})
        EXPECT_EQ(text(c.get(), Reply(static_cast<redisReply *>(nextReply(c.get())))), confirmation);
    EXPECT_EQ(c->owed, 1u);
    redisSettleRequest(c.get());
    EXPECT_FALSE(redisOwesReplies(c.get()));
    // Requests sent and never answered go with the old connection.
    redisAppendCommand(c.get(), "PING");
    redisAppendCommand(c.get(), "PING");
    // Both PINGs are written to the server but their replies are never read, so two stay owed
    // until the reconnect drops them.
    ASSERT_EQ(redisBufferWriteAll(c.get()), REDIS_OK);
    EXPECT_EQ(c->owed, 2u);
    ASSERT_EQ(redisReconnect(c.get()), REDIS_OK) << c->errstr;
    EXPECT_FALSE(redisOwesReplies(c.get()));
    EXPECT_EQ(text(command(c.get(), "PING")), "status:PONG");
    EXPECT_FALSE(redisOwesReplies(c.get()));
}

// --- request formatting, no server needed ---------------------------------

struct Unconnected {
    Context c;
    // calloc zeroes every field. The descriptor is set to -1 (no socket), with the default
    // functions and a reader of its own, which is all that appending and reply parsing need.
    Unconnected() : c(static_cast<redisContext *>(calloc(1, sizeof(redisContext))))
    {
        c->fd = -1;
        c->funcs = &redisContextDefaultFuncs;
        c->reader = redisReaderCreate();
    }
    // Only the bytes from obuf.pos to obuf.len are the unsent output, so anything already counted
    // as written is excluded.
    std::string output() const { return std::string(c->obuf.data + c->obuf.pos, c->obuf.len - c->obuf.pos); }
};

struct FormatCase {
    const char *name;
    std::function<int(redisContext *)> append;
    std::string bytes;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, Bytes)
{
    Unconnected u;
    EXPECT_EQ(GetParam().append(u.c.get()), REDIS_OK);
    EXPECT_EQ(u.output(), GetParam().bytes);
    EXPECT_EQ(u.c->err, 0);
}

// Each expected string is RESP: "*n" gives the argument count and "$n" each argument's length. In
// "ExpansionIsNeverSplit", "a b" stays one argument of length 3. In "EmptyExpansionSurvives", ""
// becomes "$0". "kelvo@default:1234" is 5+1+7+1+4 = 18 bytes.
INSTANTIATE_TEST_SUITE_P(
    Resp3, Format,
    ::testing::Values(
        FormatCase{"Plain", [](redisContext *c) { return redisAppendCommand(c, "PING"); }, "*1\r\n$4\r\nPING\r\n"},
        FormatCase{"ExtraSpaces", [](redisContext *c) { return redisAppendCommand(c, "  GET   k "); },
                   "*2\r\n$3\r\nGET\r\n$1\r\nk\r\n"},
        FormatCase{"ExpansionIsNeverSplit",
                   [](redisContext *c) { return redisAppendCommand(c, "SET %s %s", "a b", "c"); },
                   "*3\r\n$3\r\nSET\r\n$3\r\na b\r\n$1\r\nc\r\n"},
        FormatCase{"EmptyExpansionSurvives",
                   [](redisContext *c) {
                       return redisAppendCommand(c, "HELLO %d AUTH %s %s SETNAME %s@%s:%d", 3, "default", "", "kelvo",
                                                 "default", 1234);
                   },
                   "*7\r\n$5\r\nHELLO\r\n$1\r\n3\r\n$4\r\nAUTH\r\n$7\r\ndefault\r\n$0\r\n\r\n$7\r\nSETNAME\r\n"
                   "$18\r\nkelvo@default:1234\r\n"},
        FormatCase{"Numbers",
                   [](redisContext *c) { return redisAppendCommand(c, "X %d %d %u", -2147483647 - 1, 0, 4294967295u); },
                   "*4\r\n$1\r\nX\r\n$11\r\n-2147483648\r\n$1\r\n0\r\n$10\r\n4294967295\r\n"},
        FormatCase{"PercentAndMixedText",
                   [](redisContext *c) { return redisAppendCommand(c, "A %%x k:%s:%u", "id", 7u); },
                   "*3\r\n$1\r\nA\r\n$2\r\n%x\r\n$6\r\nk:id:7\r\n"},
        FormatCase{"BinarySafeFormatted",
                   [](redisContext *c) { return redisAppendFormattedCommand(c, "*1\r\n$1\r\n\0\r\n", 11); },
                   std::string("*1\r\n$1\r\n\0\r\n", 11)},
        FormatCase{"AppendsAccumulate",
                   [](redisContext *c) { return redisAppendCommand(c, "MULTI") | redisAppendCommand(c, "EXEC"); },
                   "*1\r\n$5\r\nMULTI\r\n*1\r\n$4\r\nEXEC\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Formats that are no literals on purpose, without the compiler's format check.
int appendUnchecked(redisContext *c, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int rc = redisvAppendCommand(c, format, ap);
    va_end(ap);
    return rc;
}

TEST(FormatErrors, InvalidFormatsAreOther)
{
    // Covered here: an unknown conversion, a trailing lone %, an empty format, one of only spaces,
    // and a length modifier. Each gets a new context, so no error or output carries over between
    // formats.
    for (const char *format : {"GET %x", "GET %", "", "   ", "SET %ld"}) {
        Unconnected u;
        EXPECT_EQ(appendUnchecked(u.c.get(), format), REDIS_ERR) << format;
        EXPECT_EQ(u.c->err, REDIS_ERR_OTHER) << format;
        EXPECT_STREQ(u.c->errstr, "Invalid format string");
        EXPECT_EQ(u.output(), "") << format;
    }
}

// --- replies owed, no server needed -------------------------------------------

// A socket that takes at most `budget` bytes per write (all of them when negative).
ssize_t budget = -1;
// Reports bytes written without touching any socket: the lesser of `budget` and the unsent bytes,
// or all of them when `budget` is negative. With 14 unsent bytes for one PING and a budget of 3,
// it reports 3.
ssize_t budgetedWrite(redisContext *c)
{
    size_t unsent = c->obuf.len - c->obuf.pos;
    return budget < 0 || size_t(budget) > unsent ? ssize_t(unsent) : budget;
}
// Closes nothing: the unconnected context has no descriptor to close.
void closeNothing(redisContext *) {}
redisContextFuncs budgetedFuncs = {closeNothing, nullptr, redisNetRead, budgetedWrite};

/* Steps: "append" a request, "write" the output (a number: that many bytes), "reply" or "push"
 * arriving and taken, "discard" the output, "settle" one request. */
struct OwedCase {
    const char *name;
    std::vector<std::string> steps;
    std::vector<uint64_t> owed; /* after each step */
};

class Owed : public ::testing::TestWithParam<OwedCase> {};

void runStep(redisContext *c, const std::string &step)
{
    if (step == "append") {
        ASSERT_EQ(redisAppendCommand(c, "PING"), REDIS_OK);
    } else if (step == "write" || isdigit(static_cast<unsigned char>(step[0]))) {
        // A numeric step such as "3" sets the write budget to that many bytes, and "write" removes
        // the limit.
        budget = step == "write" ? -1 : std::stol(step);
        ASSERT_EQ(redisBufferWrite(c, nullptr), REDIS_OK);
    } else if (step == "reply" || step == "push") {
        // The push is a two-element RESP3 push of "invalidate" and a null, so the reader yields a
        // push, not a reply.
        std::string bytes = step == "reply" ? "+PONG\r\n" : ">2\r\n$10\r\ninvalidate\r\n_\r\n";
        ASSERT_EQ(redisReaderFeed(c->reader, bytes.data(), bytes.size()), REDIS_OK);
        void *r = nullptr;
        ASSERT_EQ(redisGetReplyFromReader(c, &r), REDIS_OK);
        ASSERT_NE(r, nullptr);
        freeReplyObject(r);
    } else if (step == "discard") {
        redisDiscardOutput(c);
    } else {
        // Any step that is not one of the others must be "settle"; an unknown name fails the test
        // here.
        ASSERT_EQ(step, "settle");
        redisSettleRequest(c);
    }
}

TEST_P(Owed, RequestsAgainstReplies)
{
    Unconnected u;
    u.c->funcs = &budgetedFuncs;
    const OwedCase &t = GetParam();
    ASSERT_EQ(t.steps.size(), t.owed.size());
    EXPECT_FALSE(redisOwesReplies(u.c.get()));
    for (size_t i = 0; i < t.steps.size(); i++) {
        runStep(u.c.get(), t.steps[i]);
        EXPECT_EQ(u.c->owed, t.owed[i]) << "after " << t.steps[i] << " (step " << i << ")";
    }
    // redisOwesReplies must agree with the count: true exactly when the last step left something
    // owed.
    EXPECT_EQ(redisOwesReplies(u.c.get()), t.owed.back() != 0);
}

// Traced for "WhatWasWrittenStaysOwed": a written PING owes 1, a second unwritten PING makes 2,
// discarding drops only the unsent one back to 1, and the reply settles it to 0.
INSTANTIATE_TEST_SUITE_P(
    Resp3, Owed,
    ::testing::Values(
        OwedCase{"EachAppendIsOneRequest", {"append", "append", "append"}, {1, 2, 3}},
        OwedCase{"OwedUntilTheReplyIsTaken", {"append", "write", "reply"}, {1, 1, 0}},
        OwedCase{"RepliesComeInTurn", {"append", "append", "write", "reply", "reply"}, {1, 2, 2, 1, 0}},
        OwedCase{"PushesNeverSettle", {"append", "write", "push", "push", "reply"}, {1, 1, 1, 1, 0}},
        OwedCase{"AnAnswerNobodyAskedForSettlesNothing", {"reply", "append", "reply"}, {0, 1, 0}},
        OwedCase{"ABatchNeverSentIsGivenBack", {"append", "append", "discard"}, {1, 2, 0}},
        OwedCase{"WhatWasWrittenStaysOwed", {"append", "write", "append", "discard", "reply"}, {1, 1, 2, 1, 0}},
        OwedCase{"APartlyWrittenBatchStaysOwed", {"append", "append", "3", "discard"}, {1, 2, 2, 2}},
        OwedCase{
            "AWriteThatEmptiesTheBufferEndsThePart", {"append", "3", "write", "append", "discard"}, {1, 1, 1, 2, 1}},
        OwedCase{"ConfirmedByPushesAndSettled", {"append", "write", "push", "settle", "settle"}, {1, 1, 1, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TlsTexts, ContextErrorCodes)
{
    // Each code maps to a fixed message; 2 and 9 are among the codes the expected table gives as
    // unknown.
    const std::pair<int, const char *> cases[] = {
        {0, "No Error"},
        {REDIS_SSL_CTX_CREATE_FAILED, "Failed to create OpenSSL SSL_CTX"},
        {REDIS_SSL_CTX_CA_CERT_LOAD_FAILED, "Failed to load CA Certificate or CA Path"},
        {REDIS_SSL_CTX_CLIENT_CERT_LOAD_FAILED, "Failed to load client certificate"},
        {REDIS_SSL_CTX_PRIVATE_KEY_LOAD_FAILED, "Failed to load private key"},
        {REDIS_SSL_CTX_OS_CERT_ADD_FAILED, "Failed to add CA certificates obtained from system to the SSL context"},
        {2, "Unknown error code"},
        {9, "Unknown error code"},
    };
    for (const auto &[code, textOf] : cases)
        EXPECT_STREQ(redisSSLContextGetError(code), textOf) << code;
}

} // namespace
