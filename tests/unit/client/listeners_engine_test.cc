// Event listeners inside an engine that started the module, against the harness's server. This
// program stands in for the shared invalidation queue (a scripted queue per process), so that
// delivery can be watched in one process; a write's own events come from its delete role.
#include "client/listeners.h"
#include "client/object.h"
#include "commands/commands.h"
#include "runtime/kelvo.h"
#include "support/module_engine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <initializer_list>
#include <string>

namespace {

// One scripted queue entry: `endpoint` is matched against a client's link key, and `flush` true
// means a flush event that carries no key.
struct Message {
    std::string endpoint;
    bool flush;
    std::string key;
};

// FIFO of scripted entries that the take function drains from the front; it is emptied on detach
// and at the start of every test.
std::deque<Message> queue;
// Keeps the last taken entry alive so the endpoint and key pointers handed out by the take
// function stay valid after `pop_front`, until the next take overwrites it.
Message taken;
// Counts successful attaches; tests compare it with `detaches` to check that every attach was
// paired with a detach.
int attaches;
int detaches;
// While true, attach fails with -1, which simulates a process finding no free shared queue;
// `start()` resets it to false.
bool exhausted;

} // namespace

// Replaces the module's attach: fails while `exhausted`, otherwise counts the attach and succeeds.
int kelvoInvalidationQueueAttach(void)
{
    if (exhausted)
        return -1;
    attaches++;
    return 0;
}

// Counts the detach and drops anything still queued, so a detached process is left with no pending
// events.
void kelvoInvalidationQueueDetach(void)
{
    detaches++;
    queue.clear();
}

// Returns false on an empty queue; otherwise pops the front entry into `taken` and points `*out`
// at its strings. A flush entry gets a null key pointer with size 0: `queueFor(mine, nullptr)`
// stores flush=true and key "", so it yields {endpoint, length, nullptr, 0}.
bool kelvoInvalidationQueueTake(kelvoQueuedInvalidation *out)
{
    if (queue.empty())
        return false;
    // The copy has to be made before `pop_front`, because `*out` points into `taken`, not into the
    // deque element that is about to be destroyed.
    taken = queue.front();
    queue.pop_front();
    *out = {taken.endpoint.data(), taken.endpoint.size(), taken.flush ? nullptr : taken.key.data(), taken.key.size()};
    return true;
}

namespace {

std::string port() { return harnessSetting("KELVO_TEST_PORT"); }

std::string run(const std::string &code) { return runPhp(code, "listeners test"); }

// Looks up a PHP global by name, following references, and returns its client record only when the
// global exists and holds an object; otherwise it returns null.
robj *client(const char *name)
{
    zval *object = zend_hash_str_find_deref(&EG(symbol_table), name, strlen(name));
    return object && Z_TYPE_P(object) == IS_OBJECT ? kelvoGetObjectZVal(object) : nullptr;
}

// The client's link key, or "" when there is no client or no key; entries queued under this string
// reach that client's listeners.
std::string identity(const char *name)
{
    robj *ro = client(name);
    return ro && ro->link.key ? std::string(ZSTR_VAL(ro->link.key), ZSTR_LEN(ro->link.key)) : "";
}

// Number of entries in the module-global listener table, or 0 while that table has not been
// allocated.
size_t registered() { return KELVO_G(listeners) ? zend_hash_num_elements(KELVO_G(listeners)) : 0; }

/* A client $c with a recording listener per case; $log collects what the listeners received. */
void start(const std::string &listeners)
{
    ASSERT_TRUE(kelvoModuleLoaded);
    ASSERT_FALSE(port().empty()) << "KELVO_TEST_PORT is not set: run the tests through scripts/test";
    // Starts a fresh request, then clears the scripted queue and the exhaustion flag so no earlier
    // test leaks into this one.
    EngineEnvironment::nextRequest();
    queue.clear();
    exhausted = false;
    // Makes `$c` and a second client `$a` on the same server. `recorder(name)` returns a closure
    // that logs "name Class [key, client, pattern]", where the class name loses its first 12
    // characters (leaving "Invalidated" or "Flushed" in the logs).
    ASSERT_EQ(
        run("$log = []; $c = new Kelvo\\Kelvo('127.0.0.1', " + port() + "); $a = new Kelvo\\Kelvo('127.0.0.1', " +
            port() +
            ");"
            "function recorder(string $name) { return function ($e, $p) use ($name) {"
            "  $GLOBALS['log'][] = $name . ' ' . substr(get_class($e), 12) . ' ' . json_encode([$e->key, $e->client, $p]);"
            "}; }" +
            listeners + "$out = 'ok';"),
        "ok");
}

// Joins the log with " | " and empties it, so each check sees only what happened since the
// previous one.
std::string takeLog() { return run("$out = implode(' | ', $log); $log = [];"); }

void queueFor(const std::string &endpoint, const char *key)
{
    // A null key queues a flush; the key is stored as "" so the string is always valid.
    queue.push_back({endpoint, key == nullptr, key ? key : ""});
}

TEST(Listeners, QueuedEventsReachTheListenersOfTheirEndpointByMaskAndPattern)
{
    // Five listeners: one for all keys, one for 'user:*', one for 'USER:*' (which shows whether
    // pattern matching is case-sensitive), one for flushes, and one through `listen` for both
    // kinds.
    start("$c->onInvalidated(recorder('all'));"
          "$c->onInvalidated(recorder('user'), 'user:*');"
          "$c->onInvalidated(recorder('USER'), 'USER:*');"
          "$c->onFlushed(recorder('flushed'));"
          "$c->listen(recorder('both'));");
    std::string mine = identity("c");
    ASSERT_FALSE(mine.empty());
    queueFor(mine, "user:1");
    // Addressed to another endpoint, so none of `$c`'s listeners may receive it.
    queueFor("tcp://default@127.0.0.1:1?cache=1&tracking=1", "user:2");
    queueFor(mine, nullptr);
    queueFor(mine, "other");
    // 7 deliveries: "user:1" reaches all, user and both (3, so 'USER:*' does not match); the flush
    // reaches flushed and both (2); "other" reaches all and both (2); the foreign entry adds
    // nothing.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "7");
    EXPECT_EQ(takeLog(), "all Invalidated [\"user:1\",false,\"*\"] | user Invalidated [\"user:1\",false,\"user:*\"] | "
                         "both Invalidated [\"user:1\",false,\"*\"] | flushed Flushed [null,false,null] | "
                         "both Flushed [null,false,null] | all Invalidated [\"other\",false,\"*\"] | "
                         "both Invalidated [\"other\",false,\"*\"]");
    // The first dispatch drained the queue, so nothing is left to deliver.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "0");
}

TEST(Listeners, RegistrationReplacesAddsAndRemovesByMaskAndPattern)
{
    start("$c->onInvalidated(recorder('first'));");
    // Registering with no pattern again replaces 'first'. 'k*' is added and then removed by
    // passing null. Removing the never-registered 'never' pattern and the absent flush listener
    // still returns true.
    EXPECT_EQ(run("$out = json_encode([$c->onInvalidated(recorder('second')), $c->onInvalidated(recorder('p'), 'k*'),"
                  "$c->onInvalidated(null, 'k*'), $c->onInvalidated(null, 'never'), $c->onFlushed(null)]);"),
              "[true,true,true,true,true]");
    queueFor(identity("c"), "key");
    run("$c->dispatchEvents();");
    EXPECT_EQ(takeLog(), "second Invalidated [\"key\",false,\"*\"]");
    // After the replacement and the removal, exactly one entry remains.
    EXPECT_EQ(registered(), 1u);
    EXPECT_EQ(run("$out = json_encode($c->onInvalidated(null));"), "true");
    EXPECT_EQ(registered(), 0u);
    // Removing the last listener leaves the table empty, and the detach count catches up with the
    // attach count.
    EXPECT_EQ(detaches, attaches);
}

TEST(Listeners, TheInterruptHookDeliversWhereverPhpCodeRuns)
{
    start("$c->onInvalidated(recorder('hook'));");
    queueFor(identity("c"), "k");
    // Raising the engine's interrupt flag makes the hook run at the next interrupt check. The loop
    // gives it one, and `count($log)` being 1 shows delivery happened inside the running script.
    zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
    EXPECT_EQ(run("for ($i = 0; $i < 3; $i++) {} $out = count($log);"), "1");
    EXPECT_EQ(takeLog(), "hook Invalidated [\"k\",false,\"*\"]");
}

TEST(Listeners, OwnWritesFireOnceWhenTheyHappenAndNeverForADiscardedBatch)
{
    start("$c->listen(recorder('own'));");
    // Gives 'ev:w' a value before the WATCH case; `$a` has no listener, so this adds nothing to
    // the log.
    run("$a->set('ev:w', 1);");
    struct Case {
        const char *code;
        const char *log;
    } cases[] = {
        {"$c->set('ev:k', 1);", "own Invalidated [\"ev:k\",true,\"*\"]"},
        {"$c->pipeline()->set('ev:p', 1); $log[] = 'queued'; $c->exec();",
         "queued | own Invalidated [\"ev:p\",true,\"*\"]"},
        {"$c->pipeline()->set('ev:d', 1)->discard();", ""},
        {"$c->multi()->set('ev:m', 1); $log[] = 'queued'; $c->exec();",
         "queued | own Invalidated [\"ev:m\",true,\"*\"]"},
        {"$c->multi()->set('ev:d', 1)->discard();", ""},
        {"$c->watch('ev:w'); $a->set('ev:w', 2); $c->multi()->set('ev:aborted', 1)->exec();", ""},
        {"$c->flushDb();", "own Flushed [null,true,null]"},
        {"$c->setOption(Kelvo\\Kelvo::OPT_CLIENT_INVALIDATIONS, false); $c->set('ev:off', 1);"
         "$c->setOption(Kelvo\\Kelvo::OPT_CLIENT_INVALIDATIONS, true);",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        run(c.code);
        // `takeLog` clears the log, so each case is checked only against its own events.
        EXPECT_EQ(takeLog(), c.log);
    }
}

TEST(Listeners, AListenerThatWritesAKeyItMatchesHearsItAfterItReturns)
{
    // The listener writes 'ev:n2', which its own 'ev:n*' pattern matches, while it is handling
    // 'ev:n1'.
    start("$c->onInvalidated(function ($e, $p) use ($c) {"
          "  $GLOBALS['log'][] = 'begin ' . $e->key;"
          "  if ($e->key === 'ev:n1') { $c->set('ev:n2', 1); }"
          "  $GLOBALS['log'][] = 'end ' . $e->key;"
          "}, 'ev:n*');");
    run("$c->set('ev:n1', 1);");
    // The nested event starts only after the outer call logs "end", so listeners are not
    // re-entered recursively.
    EXPECT_EQ(takeLog(), "begin ev:n1 | end ev:n1 | begin ev:n2 | end ev:n2");
    // The in-callback counter is back to zero once delivery has finished.
    EXPECT_EQ(KELVO_G(in_invalidation_callback), 0u);
}

TEST(Listeners, AListenerThatWritesWhatItHearsHearsItOnceMoreAndNoMore)
{
    start("$c->onInvalidated(function ($e) use ($c) {"
          "  $GLOBALS['log'][] = $e->key . ($e->client ? ' own' : '');"
          "  $c->set('ev:again', 1);"
          "}, 'ev:*');");
    queueFor(identity("c"), "ev:from-server");
    // 2: the server's event, then the listener's own write of 'ev:again'. The listener's repeat
    // write while handling 'ev:again' produces no third event, and the next dispatch returns 0.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "2");
    EXPECT_EQ(takeLog(), "ev:from-server | ev:again own");
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "0");
    // An own write outside any dispatch starts the same two rounds.
    run("$c->set('ev:first', 1);");
    EXPECT_EQ(takeLog(), "ev:first own | ev:again own");
    EXPECT_EQ(KELVO_G(in_invalidation_callback), 0u);
}

TEST(Listeners, AnInvalidationRepeatedInARowIsDeliveredOnce)
{
    start("$c->listen(recorder('r'));");
    std::string mine = identity("c");
    for (const char *key : std::initializer_list<const char *>{"k", "k", "j", "k", nullptr, nullptr})
        queueFor(mine, key);
    // Identical entries in a row collapse: k,k → k; then j; then k; then flush,flush → one flush,
    // for 4 deliveries. The non-adjacent k is still delivered.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "4");
    EXPECT_EQ(takeLog(), "r Invalidated [\"k\",false,\"*\"] | r Invalidated [\"j\",false,\"*\"] | "
                         "r Invalidated [\"k\",false,\"*\"] | r Flushed [null,false,null]");
}

TEST(Listeners, AThrowingListenerReachesTheCallerAndTheRestWaitsForTheNextDispatch)
{
    start("$c->onInvalidated(function ($e) { $GLOBALS['log'][] = $e->key;"
          "  if ($e->key === 'bad') { throw new RuntimeException('listener failed'); } });");
    std::string mine = identity("c");
    for (const char *key : {"one", "bad", "two", "three"})
        queueFor(mine, key);
    // The exception escapes `dispatchEvents()` to the script: delivery stops at 'bad', and 'two'
    // and 'three' stay queued for the next call.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "RuntimeException: listener failed");
    EXPECT_EQ(takeLog(), "one | bad");
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "2");
    EXPECT_EQ(takeLog(), "two | three");
    // From the interrupt hook the exception surfaces in the code it interrupted.
    queueFor(mine, "bad");
    zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
    // The exception is thrown into the interrupted loop, so the line that sets `$out` never runs.
    EXPECT_EQ(run("for ($i = 0; $i < 3; $i++) {} $out = 'not reached';"), "RuntimeException: listener failed");
}

TEST(Listeners, NoFreeSharedQueueIsAWarningAndFalse)
{
    start("");
    // Set after `start()` so that only the later `listen` call's attach fails.
    exhausted = true;
    EXPECT_EQ(
        run("set_error_handler(function ($level, $message) { $GLOBALS['log'][] = ($level === E_WARNING ? 'warning ' : "
            "'level ' . $level . ' ') . $message; return true; });"
            "$out = json_encode($c->listen(recorder('x'))); restore_error_handler();"),
        "false");
    std::string log = takeLog();
    // `rfind(..., 0) == 0` checks that the log starts with "warning ", meaning the level was
    // E_WARNING.
    EXPECT_EQ(log.rfind("warning ", 0), 0u) << log;
    EXPECT_NE(log.find("Too many concurrent requests"), std::string::npos) << log;
    // The failed registration leaves nothing registered.
    EXPECT_EQ(registered(), 0u);
}

TEST(Listeners, ListenersGoWithTheirLinkAndTheObjectStillEndsCleanly)
{
    start("$c->onInvalidated(recorder('gone'));");
    ASSERT_EQ(registered(), 1u);
    int before = detaches;
    // `$a` kills `$c`'s server connection using `$c`'s own client id, then `$c` writes.
    std::string outcome = run("$a->rawCommand('CLIENT', 'KILL', 'ID', (string) $c->rawCommand('CLIENT', 'ID'));"
                              "$out = json_encode($c->set('ev:lost', 1));");
    EXPECT_EQ(outcome, "true") << "the lost link is found before the write, which goes out on a new one";
    EXPECT_EQ(registered(), 0u);
    EXPECT_EQ(zend_hash_num_elements(&client("c")->callbacks), 0u);
    // Losing the link removes its listeners, empties the object's callback table, and detaches
    // exactly once.
    EXPECT_EQ(detaches, before + 1);
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "0");
    /* A listener whose link was lost without any call noticing: released at request end. */
    run("$c->onInvalidated(recorder('again'));");
    run("$a->rawCommand('CLIENT', 'KILL', 'ID', (string) $c->rawCommand('CLIENT', 'ID'));");
    // Ending the request is what releases listeners whose dead link no call noticed.
    EngineEnvironment::nextRequest();
    EXPECT_EQ(registered(), 0u);
}

TEST(Listeners, ListenersGoWhenTheLinkTalksToAnotherEndpoint)
{
    start("$c->listen(recorder('old'));");
    std::string before = identity("c");
    // With tracking turned off, the next command runs on a link with a different key, which the
    // next line checks.
    run("$c->setOption(Kelvo\\Kelvo::OPT_CLIENT_TRACKING, false); $c->ping();");
    EXPECT_NE(identity("c"), before);
    EXPECT_EQ(registered(), 0u);
    EXPECT_EQ(zend_hash_num_elements(&client("c")->callbacks), 0u);
    queueFor(before, "k");
    // An entry addressed to the old key has no listeners left to reach.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "0");
}

TEST(Listeners, AForkedChildStartsWithoutItsParentsQueueAndListeners)
{
    start("$c->onInvalidated(recorder('parent'));");
    queueFor(identity("c"), "for the parent");
    int parentDetaches = detaches;
    // The child inherits a copy of the scripted queue and counters; it must see no delivery, no
    // listeners or callbacks and no extra detach, and a new registration must attach afresh.
    pid_t child = fork();
    if (child == 0) {
        int attachesBefore = attaches;
        bool ok = run("$out = $c->dispatchEvents();") == "0" && takeLog().empty() && registered() == 0 &&
                  zend_hash_num_elements(&client("c")->callbacks) == 0 && detaches == parentDetaches;
        ok = ok && run("$out = json_encode($c->onFlushed(recorder('child')));") == "true" &&
             attaches == attachesBefore + 1;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's entry and listener survived the child's exit and are delivered here.
    EXPECT_EQ(run("$out = $c->dispatchEvents();"), "1");
    EXPECT_EQ(takeLog(), "parent Invalidated [\"for the parent\",false,\"*\"]");
}

} // namespace
