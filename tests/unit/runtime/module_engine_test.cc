// The module inside a running engine (embed SAPI, the module started with the
// engine): what start-up installs, what shutdown gives back, and the forms of
// the exceptions and last errors every component raises.
#include <gtest/gtest.h>

#include "runtime/cfgvals.h"
#include "client/connection.h"
#include "support/engine_exception.h"
#include "runtime/exception.h"
#include "runtime/kelvo.h"
#include "link/link.h"
#include "module/request.h"
#include "runtime/lifecycle.h"
#include "shm/epoch.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"
#include "support/shm_fork.h"
#include "wire/reply.h"

extern "C" {
#include "php_embed.h"
#include "php_main.h"
#include "zend_exceptions.h"
}

#include <signal.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Startup hook for the embed SAPI. It passes the kelvo module entry as an additional module, so
// the module starts together with the engine.
int startupWithKelvo(sapi_module_struct *sapi) { return php_module_startup(sapi, &kelvo_module_entry); }

/* "name=value" lines given to the next engine run, as if read from php.ini. */
std::string iniLines;
// The embed SAPI's own defaults function, saved so iniDefaults can run it before adding the test's
// lines.
void (*embedIniDefaults)(HashTable *);

// Adds each name=value line of iniLines to the configuration after the saved defaults, and a later
// line for the same name replaces an earlier one. Every line needs a '=' and a final newline. For
// "kelvo.maxmemory=20M\n" the key is the eq - at bytes before '=' and the value the nl - eq - 1
// bytes "20M".
void iniDefaults(HashTable *configuration)
{
    if (embedIniDefaults)
        embedIniDefaults(configuration);
    size_t at = 0;
    while (at < iniLines.size()) {
        size_t eq = iniLines.find('=', at), nl = iniLines.find('\n', at);
        zval value;
        // The value string is persistent (last argument 1) because the configuration hash outlives
        // any request.
        ZVAL_NEW_STR(&value, zend_string_init(iniLines.data() + eq + 1, nl - eq - 1, 1));
        zend_hash_str_update(configuration, iniLines.data() + at, eq - at, &value);
        at = nl + 1;
    }
}

/* One engine run (module start-up, one request) for the life of the object. */
struct Engine {
    // Sets this run's ini lines, stops php.ini from being read so only those lines and the
    // defaults apply, and starts the engine with the module. The destructor shuts down only a run
    // that started.
    explicit Engine(const char *ini = "")
    {
        // argv needs writable char pointers, which a string literal cannot supply.
        static char name[] = "kelvo_module_test";
        static char *argv[] = {name, nullptr};
        php_embed_module.php_ini_ignore = 1;
        iniLines = ini;
        // Installs iniDefaults only once. Otherwise a second Engine would save iniDefaults as the
        // embed default, and it would call itself without end.
        if (php_embed_module.ini_defaults != iniDefaults) {
            embedIniDefaults = php_embed_module.ini_defaults;
            php_embed_module.ini_defaults = iniDefaults;
        }
        php_embed_module.startup = startupWithKelvo;
        started = php_embed_init(1, argv) == SUCCESS;
    }
    ~Engine()
    {
        if (started)
            php_embed_shutdown();
    }
    bool started;
};

// Returns the handler currently installed for sig, leaving it unchanged.
void (*handlerOf(int sig))(int)
{
    struct sigaction action;
    sigaction(sig, nullptr, &action);
    return action.sa_handler;
}

} // namespace

TEST(ModuleLifecycle, ShutdownGivesBackTheHooksItReplaced)
{
    // Start-up replaces zend_interrupt_function and the SIGSEGV handler. After shutdown both must
    // be back as before, and orig_interrupt_function cleared.
    auto segvBefore = handlerOf(SIGSEGV);
    void (*replaced)(zend_execute_data *);
    {
        Engine engine;
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(zend_interrupt_function, kelvoInterruptFunction);
        // Kept so the test can check that shutdown restores exactly the function start-up saved.
        replaced = orig_interrupt_function;
        EXPECT_NE(replaced, kelvoInterruptFunction);
        EXPECT_NE(handlerOf(SIGSEGV), segvBefore);
    }
    // The module's code may be unloaded now: nothing may still point into it.
    EXPECT_EQ(zend_interrupt_function, replaced);
    EXPECT_EQ(orig_interrupt_function, nullptr);
    EXPECT_EQ(handlerOf(SIGSEGV), segvBefore);
}

/* Shared anonymous mappings of exactly `bytes` in this process: the arenas it maps. */
static int arenasMapped(uint64_t bytes)
{
    // Counts maps lines that are shared ('s' as the fourth permission character), backed by
    // /dev/zero and exactly bytes long. A 20 MiB arena spans 0x1400000 bytes.
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        if (sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && perms[3] == 's' &&
            line.find("/dev/zero") != std::string::npos && to - from == bytes)
            count++;
    }
    return count;
}

TEST(ModuleLifecycle, ShutdownDropsTheArenaWhileAForkedChildKeepsIt)
{
    // 20 << 20 is 20 MiB, the size kelvo.maxmemory=20M is expected to map.
    constexpr uint64_t arenaBytes = 20 << 20;
    // toChild holds the child until the parent has shut down; fromChild carries the child's answer
    // back.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t child;
    {
        Engine engine("kelvo.maxmemory=20M\n");
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(arenasMapped(arenaBytes), 1);
        // A marker value in the shared stats, so the child can tell the mapping it still sees
        // holds the same data.
        kelvoSharedData->stats[30] = 0x6b656c766f;
        child = forkChild([&] {
            /* Runs on after its parent shut the module down, as a server's worker of the last generation does. */
            char go;
            // Blocks until the parent has destroyed its Engine.
            if (read(toChild[0], &go, 1) != 1)
                return false;
            // The child's copy of kelvoSharedData was taken at fork, so it still points into the
            // mapping after the parent's shutdown cleared the parent's own.
            const kelvoSharedRoot *root = kelvoSharedData;
            bool kept = arenasMapped(arenaBytes) == 1 && root && root->stats[30] == 0x6b656c766f;
            return write(fromChild[1], kept ? "y" : "n", 1) == 1 && kept;
        });
    }
    // Dropped by the process that mapped it, with every pointer into it.
    EXPECT_EQ(arenasMapped(arenaBytes), 0);
    EXPECT_EQ(kelvoSharedData, nullptr);
    EXPECT_EQ(kelvoShArenaPtr, nullptr);
    EXPECT_EQ(kelvoReader.rec, nullptr);
    EXPECT_EQ(kelvoStartupPID, 0);
    // The child is released only now, so its check runs after the parent's shutdown.
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    char kept = 0;
    EXPECT_EQ(read(fromChild[0], &kept, 1), 1);
    // 'y' means the child still saw exactly one arena with the marker intact.
    EXPECT_EQ(kept, 'y');
    EXPECT_EQ(waitChild(child), 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        close(fd);
}

// A second start-up in the same process must clear the shutdown marks and take its own ini values.
// It must also map a fresh arena whose request count holds only this run's one request.
TEST(ModuleLifecycle, SecondStartupSetsUpAnewWithoutChainingToItself)
{
    constexpr uint64_t arenaBytes = 20 << 20;
    {
        Engine engine("kelvo.databases=7\nkelvo.maxmemory=20M\n");
        ASSERT_TRUE(engine.started);
        EXPECT_EQ(kelvoStartupPID, getpid());
        // The engine run opens one request, and it is counted in the arena.
        EXPECT_EQ(kelvoSharedData->requests.total, 1u);
    }
    // The first run's shutdown left the globals-shutdown mark set.
    EXPECT_EQ(kelvoGlobalsShutdown, 1);
    // A web server's parent shuts the module down and starts it again, in the same process image.
    Engine engine("kelvo.databases=9\nkelvo.maxmemory=20M\n");
    ASSERT_TRUE(engine.started);
    // The shutdown marks are gone: the children forked from here read their links' pushes on SIGIO.
    EXPECT_EQ(kelvoGlobalsShutdown, 0);
    EXPECT_EQ(kelvoShutdown, 0);
    EXPECT_EQ(kelvoStartupPID, getpid());
    // orig_interrupt_function must not be the module's own function, or the interrupt chain would
    // call itself.
    EXPECT_NE(orig_interrupt_function, kelvoInterruptFunction);
    EXPECT_NE(zend_hash_str_find_ptr(CG(class_table), ZEND_STRL("kelvo\\exception")), nullptr);
    // Its own settings, and one arena, new: only this start-up's request is counted in it.
    EXPECT_EQ(kelvoCfgVals.databases, 9u);
    // Both the parsed setting and the ini entry show 9, not the 7 of the first run.
    EXPECT_STREQ(INI_STR("kelvo.databases"), "9");
    EXPECT_EQ(arenasMapped(arenaBytes), 1);
    ASSERT_NE(kelvoSharedData, nullptr);
    EXPECT_EQ(kelvoSharedData->requests.total, 1u);
}

/* A running engine with the module and one open request, around each test. */
class ModuleEngine : public testing::Test {
  protected:
    // The Engine member starts before SetUp, which fails the test if start-up did not succeed.
    void SetUp() override { ASSERT_TRUE(engine.started); }
    Engine engine;
};

// A child forked mid-request shares the arena and sees the request counted again, total and active
// each one higher, along with its own pid. Its release gives back only its active count, so the
// parent finds active as before and total one higher.
TEST_F(ModuleEngine, ChildForkedDuringARequestLearnsItsIdAndCountsItsCopyOfTheRequest)
{
    ASSERT_NE(kelvoSharedData, nullptr);
    pid_t parent = kelvoGetPid();
    ASSERT_EQ(parent, getpid());
    // Copied by value, so later comparisons use the counts from before the fork.
    const kelvoRequestCounters before = kelvoSharedData->requests;
    pid_t child = forkChild([&] {
        // A reference into shared memory, so it reflects the release below.
        const kelvoRequestCounters &now = kelvoSharedData->requests;
        bool counted = now.total == before.total + 1 && now.active == before.active + 1;
        bool own = kelvoGetPid() == getpid() && kelvoGetPid() != parent;
        /* The clean-up gives back only what this process counted: its copy of the request. */
        kelvoReleaseTerminatedResources();
        return counted && own && now.active == before.active;
    });
    ASSERT_EQ(waitChild(child), 0);
    EXPECT_EQ(kelvoSharedData->requests.total, before.total + 1);
    EXPECT_EQ(kelvoSharedData->requests.active, before.active);
    EXPECT_EQ(kelvoGetPid(), parent);
}

TEST_F(ModuleEngine, ExceptionMessageNamesCodeFileAndLine)
{
    FakeFrame frame;
    zend_long code = 0;
    // The expected line is the one holding the throw call, so the message must name this file and
    // that line.
    int line = __LINE__ + 1;
    kelvoThrowException(KELVO_ERR_NOAUTH, "Authentication required");
    // Messages take the form: text (error constant's name; file:line).
    EXPECT_EQ(takeException(&code),
              "Authentication required (KELVO_ERR_NOAUTH; module_engine_test.cc:" + std::to_string(line) + ")");
    EXPECT_EQ(code, KELVO_ERR_NOAUTH);

    line = __LINE__ + 1;
    kelvoThrowExceptionFmt(KELVO_ERR_CONFIG, "Bad %s %d", "value", 42);
    EXPECT_EQ(takeException(&code),
              "Bad value 42 (KELVO_ERR_CONFIG; module_engine_test.cc:" + std::to_string(line) + ")");
    EXPECT_EQ(code, KELVO_ERR_CONFIG);
}

TEST_F(ModuleEngine, ErrorRepliesAreThrownOrRecorded)
{
    FakeFrame frame;
    zend_string *last = nullptr;
    zend_long code = 0;

    // Not terminated: only `length` bytes count.
    const char reply[] = "ERR wrong number of arguments for 'get' commandXXXX";
    // sizeof reply is 52 (51 characters plus the terminator), so sizeof reply - 5 keeps the 47
    // characters before XXXX. With phpredis compatibility and no throw option, the error is stored
    // in last and nothing is thrown.
    kelvoHandleErrorText(&last, kelvoOptPhpredisCompat, reply, sizeof reply - 5);
    EXPECT_EQ(EG(exception), nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(ZSTR_VAL(last), "ERR wrong number of arguments for 'get' command");

    // Storing the same error again still leaves exactly that text.
    kelvoHandleErrorText(&last, kelvoOptPhpredisCompat, reply, sizeof reply - 5);
    EXPECT_STREQ(ZSTR_VAL(last), "ERR wrong number of arguments for 'get' command");
    // With kelvoOptThrowOnError the same reply is thrown instead, with code KELVO_ERR_REDIS.
    kelvoHandleErrorText(&last, kelvoOptPhpredisCompat | kelvoOptThrowOnError, reply, sizeof reply - 5);
    EXPECT_EQ(takeException(&code).rfind("ERR wrong number of arguments for 'get' command (KELVO_ERR_REDIS; ", 0), 0u);
    EXPECT_EQ(code, KELVO_ERR_REDIS);

    const char noauth[] = "NOAUTH Authentication required.";
    // A NOAUTH reply is thrown even without the throw option, with the module's own message and
    // code.
    kelvoHandleErrorText(&last, kelvoOptPhpredisCompat, noauth, sizeof noauth - 1);
    EXPECT_EQ(takeException(&code).rfind("Authentication required (KELVO_ERR_NOAUTH; module_engine_test.cc:", 0), 0u);
    EXPECT_EQ(code, KELVO_ERR_NOAUTH);
    // A thrown error leaves the last error alone.
    EXPECT_STREQ(ZSTR_VAL(last), "ERR wrong number of arguments for 'get' command");
    zend_string_release(last);
}

// kelvoLinkThrowException uses the first source that applies: the link's own err, then its sslErr,
// then a missing context, then the context's err, else Unknown error. Each case clears the sources
// above the one it tests.
TEST_F(ModuleEngine, LinkErrorsAreThrownFirstMatchFirst)
{
    FakeFrame frame;
    redisContext broken = {};
    broken.err = REDIS_ERR_EOF;
    strcpy(broken.errstr, "Server closed the connection");
    redisContext healthy = {};

    struct Case {
        const char *name;
        uint32_t err;
        const char *errstr;
        uint32_t sslErr;
        redisContext *ctx;
        zend_long code;
        std::string message;
    };
    const Case cases[] = {
        {"own error first", KELVO_ERR_TIMEOUT, "Connection timed out", 3, &broken, KELVO_ERR_TIMEOUT,
         "Connection timed out"},
        {"then the TLS error", 0, "", 3, &broken, KELVO_ERR_TLS, "Failed to load CA Certificate or CA Path"},
        {"no context", 0, "", 0, nullptr, KELVO_ERR_IO, "Not connected"},
        {"the context's error", 0, "", 0, &broken, KELVO_ERR_REDIS, "Server closed the connection"},
        {"nothing known", 0, "", 0, &healthy, KELVO_ERR_OTHER, "Unknown error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kelvoLink link = {};
        link.err = c.err;
        strcpy(link.errstr, c.errstr);
        link.sslErr = c.sslErr;
        link.ctx = c.ctx;
        zend_long code = 0;
        kelvoLinkThrowException(&link);
        std::string thrown = takeException(&code);
        // Only the text before " (" is compared, since the suffix holds a file and line.
        EXPECT_EQ(thrown.substr(0, thrown.find(" (")), c.message);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(ModuleEngine, WrongTypeAndMalformedReplies)
{
    FakeFrame frame;
    zend_string *last = nullptr;
    zend_long code = 0;

    // 8 is the length of GETRANGE; the command name is passed with an explicit length.
    kelvoReportWrongType(&last, kelvoOptThrowOnError, "integer", "GETRANGE", 8);
    EXPECT_EQ(takeException(&code).rfind(
                  "Got reply-type 'integer' to 'GETRANGE' command (KELVO_ERR_WRONGTYPE; exception.cc:", 0),
              0u);
    EXPECT_EQ(code, KELVO_ERR_WRONGTYPE);

    std::string longName(400, 'X');
    kelvoReportWrongType(&last, 0, "array", longName.data(), longName.size());
    EXPECT_EQ(EG(exception), nullptr);
    ASSERT_NE(last, nullptr);
    // With no throw option a 400-byte command name is stored, cut so the whole error is 253 bytes
    // long.
    EXPECT_EQ(ZSTR_LEN(last), 253u);
    EXPECT_EQ(std::string(ZSTR_VAL(last), 24), "Got reply-type 'array' t");
    zend_string_release(last);

    // The Ex form takes file and line explicitly, and they appear in the suffix as reply.cc:12.
    kelvoMalformedReplyWrongTypeEx(0, "reply.cc", 12, "array", "integer");
    EXPECT_EQ(takeException(&code),
              "Malformed RESP reply: expected array, got integer (KELVO_ERR_PROTOCOL; reply.cc:12)");
    EXPECT_EQ(code, KELVO_ERR_PROTOCOL);
    std::string longText(1000, 'y');
    kelvoMalformedReply(kelvoOptThrowOnError, "%s", longText.c_str());
    std::string message = takeException();
    // For a 1000-byte argument, the text between the prefix and the suffix is cut to 488
    // characters.
    EXPECT_EQ(message.find(" (KELVO_ERR_PROTOCOL;") - strlen("Malformed RESP reply: "), 488u);
}

TEST_F(ModuleEngine, CreatedExceptionsAreNotThrown)
{
    zval ex, rv;
    // The object is built with message and code but EG(exception) stays empty, so the caller
    // decides whether to throw it.
    kelvoCreateException(&ex, KELVO_ERR_REDIS, "ERR no such key", 15);
    EXPECT_EQ(EG(exception), nullptr);
    ASSERT_EQ(Z_TYPE(ex), IS_OBJECT);
    EXPECT_EQ(Z_OBJCE(ex), kelvo_exception_ce);
    EXPECT_STREQ(Z_STRVAL_P(zend_read_property(zend_ce_exception, Z_OBJ(ex), ZEND_STRL("message"), 1, &rv)),
                 "ERR no such key");
    EXPECT_EQ(Z_LVAL_P(zend_read_property(zend_ce_exception, Z_OBJ(ex), ZEND_STRL("code"), 1, &rv)), KELVO_ERR_REDIS);
    zval_ptr_dtor(&ex);
}

TEST_F(ModuleEngine, SeedsDoNotFollowTheClockSeededGenerator)
{
    // Reseeding rand with the same value before each call still yields different seeds, so
    // kelvoRandomSeed does not follow rand's sequence.
    srand(1);
    uint64_t a = kelvoRandomSeed();
    srand(1);
    uint64_t b = kelvoRandomSeed();
    EXPECT_NE(a, b);
}

TEST_F(ModuleEngine, InstanceIdIsAVersion7Uuid)
{
    // 37 bytes hold the 36 characters plus the terminator. The layout checked below has dashes at
    // 8 and 23, version digit 7 at index 14, and a variant digit of 8, 9, a or b at index 19.
    char text[37] = {0};
    kelvoFmtUuid(text, KELVO_G(instance_id));
    EXPECT_EQ(strlen(text), 36u);
    EXPECT_EQ(text[14], '7');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    EXPECT_EQ(text[8], '-');
    EXPECT_EQ(text[23], '-');
}

namespace {

/* An error or status node as the reader makes them (request memory). */
struct ReplyNode {
    // The text is a request (non-persistent) string, so a node must be destroyed while the
    // engine's request is still open, which happens before the fixture's Engine goes.
    explicit ReplyNode(uint32_t type, const char *text)
    {
        node.type = type;
        node.v.str = zend_string_init(text, strlen(text), 0);
    }
    ~ReplyNode() { zend_string_release(node.v.str); }
    kelvoReply node{};
};

} // namespace

TEST_F(ModuleEngine, ErrorRepliesAndHandshakeChecksRaiseTheirErrors)
{
    FakeFrame frame;
    zend_string *last = nullptr;
    zend_long code = 0;

    // WRONGPASS is thrown with the module's own message even without the throw option.
    ReplyNode wrongpass(KELVO_REPLY_ERROR, "WRONGPASS invalid username-password pair");
    kelvoHandleReplyError(&last, kelvoOptPhpredisCompat, &wrongpass.node);
    EXPECT_EQ(
        takeException(&code).rfind("Invalid username-password pair or user is disabled (KELVO_ERR_WRONGPASS; ", 0), 0u);
    EXPECT_EQ(code, KELVO_ERR_WRONGPASS);

    redisContext ctx{};
    kelvoLink link{};
    link.ctx = &ctx;
    ReplyNode ok(KELVO_REPLY_STATUS, "OK");
    // kelvoCurryContextError returns 0 for an OK status on a healthy context. It returns 1 once it
    // has thrown: for an error reply, a null reply or a context error.
    EXPECT_EQ(kelvoCurryContextError(&last, &link, 0, &ok.node), 0);
    EXPECT_EQ(EG(exception), nullptr);
    ReplyNode noauth(KELVO_REPLY_ERROR, "NOAUTH HELLO must be called with the client already authenticated");
    EXPECT_EQ(kelvoCurryContextError(&last, &link, kelvoOptPhpredisCompat, &noauth.node), 1);
    EXPECT_EQ(takeException(&code).rfind("Authentication required (KELVO_ERR_NOAUTH; ", 0), 0u);
    // A null reply with no context error is thrown as an unknown error.
    EXPECT_EQ(kelvoCurryContextError(&last, &link, 0, nullptr), 1);
    EXPECT_EQ(takeException(&code).rfind("Unknown error (KELVO_ERR_OTHER; ", 0), 0u);
    ctx.err = REDIS_ERR_EOF;
    strcpy(ctx.errstr, "Server closed the connection");
    // The context's error is thrown even though the reply itself is OK.
    EXPECT_EQ(kelvoCurryContextError(&last, &link, 0, &ok.node), 1);
    EXPECT_EQ(takeException(&code).rfind("Server closed the connection (KELVO_ERR_EOF; ", 0), 0u);
    // None of these errors was stored in last.
    EXPECT_EQ(last, nullptr);
}

TEST_F(ModuleEngine, BatchExceptionsCarryTheErrorReply)
{
    zval ex, rv;
    ReplyNode error(KELVO_REPLY_ERROR, "WRONGTYPE Operation against a key holding the wrong kind of value");
    ReplyNode status(KELVO_REPLY_STATUS, "QUEUED");
    // An error reply's text becomes the message. A status reply or no reply gives Unknown, and the
    // code is KELVO_ERR_REDIS in all three cases.
    for (auto [reply, text] : {std::pair<const kelvoReply *, const char *>{&error.node, ZSTR_VAL(error.node.v.str)},
                               {&status.node, "Unknown"},
                               {nullptr, "Unknown"}}) {
        kelvoCreateMultiException(&ex, reply);
        EXPECT_EQ(EG(exception), nullptr);
        EXPECT_STREQ(Z_STRVAL_P(zend_read_property(zend_ce_exception, Z_OBJ(ex), ZEND_STRL("message"), 1, &rv)), text);
        EXPECT_EQ(Z_LVAL_P(zend_read_property(zend_ce_exception, Z_OBJ(ex), ZEND_STRL("code"), 1, &rv)),
                  KELVO_ERR_REDIS);
        zval_ptr_dtor(&ex);
    }
}
