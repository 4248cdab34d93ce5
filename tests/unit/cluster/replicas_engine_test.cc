// Replica reads inside the engine, on a hand-built shard whose replicas are scripted fake
// servers: the ROLE and READONLY steps before a replica's first read, the health question an
// unhealthy replica gets once its wait is over, distribution with same-zone replicas first, and
// failover through the candidates of a mode.
#include "link/link_test_util.h"

#include "client/settings.h"
#include "client/connection.h"
#include "client/object.h"
#include "cluster/candidates.h"
#include "cluster/replicas.h"

#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace linktest;

namespace {

::testing::Environment *const engine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Encodes a RESP bulk string as "$", the byte length, CRLF, the bytes and CRLF again; for example,
// bulk("ab") gives "$2\r\nab\r\n".
std::string bulk(const std::string &s) { return "$" + std::to_string(s.size()) + "\r\n" + s + "\r\n"; }

std::string array(const std::vector<std::string> &items)
{
    // The header counts the items, which must already be encoded; the items are appended
    // unchanged.
    std::string out = "*" + std::to_string(items.size()) + "\r\n";
    for (const std::string &item : items)
        out += item;
    return out;
}

/* A map of already encoded keys and values, in pairs. */
std::string map(const std::vector<std::string> &pairs)
{
    // A RESP3 map header counts pairs, not items, so four encoded items give "%2".
    std::string out = "%" + std::to_string(pairs.size() / 2) + "\r\n";
    for (const std::string &item : pairs)
        out += item;
    return out;
}

// Builds the reply the fake server sends to HELLO. A non-empty zone adds an availability_zone
// pair, so the map grows from two pairs to three.
std::string hello(const std::string &zone = "")
{
    std::vector<std::string> pairs{bulk("server"), bulk("redis"), bulk("version"), bulk("7.2.0")};
    if (!zone.empty()) {
        pairs.push_back(bulk("availability_zone"));
        pairs.push_back(bulk(zone));
    }
    return map(pairs);
}

std::string role(const std::string &kind, const std::string &state)
{
    // A five-element ROLE reply: the kind, the primary's host and port, the replication state and
    // an offset. The "Short" case below keeps only the first three elements.
    return array({bulk(kind), bulk("127.0.0.1"), ":6379\r\n", bulk(state), ":100\r\n"});
}
// The ROLE reply the ready cases expect to be accepted: kind "slave", state "connected".
const std::string connectedRole = role("slave", "connected");
const std::string ok = "+OK\r\n";

/* A node's description in CLUSTER SHARDS; `port` is encoded as given ("{port}": the server's own). */
std::string shardNode(const std::string &port, const std::string &health, const std::string &endpoint = "127.0.0.1",
                      const std::string &role = "replica")
{
    /* the id is fixed-length text: "{port}" changes length when the server fills it in */
    std::string id = port == "{port}" ? "self" : "n-" + port;
    // Six pairs per node. The port is sent as a RESP integer, so the "{port}" placeholder lands
    // inside ":...\r\n" for the fake server to replace.
    return map({bulk("id"), bulk(id), bulk("port"), ":" + port + "\r\n", bulk("ip"), bulk("127.0.0.1"),
                bulk("endpoint"), bulk(endpoint), bulk("role"), bulk(role), bulk("health"), bulk(health)});
}
/* One shard: a primary on port 1, then the given replicas. */
std::string shards(const std::vector<std::string> &replicas)
{
    // The primary always comes first in the node list, on port 1 with role "master" and health
    // "online".
    std::vector<std::string> nodes{shardNode("1", "online", "127.0.0.1", "master")};
    nodes.insert(nodes.end(), replicas.begin(), replicas.end());
    // A single shard covering slots 0 to 16383, wrapped in the outer array CLUSTER SHARDS returns.
    return array({map({bulk("slots"), array({":0\r\n", ":16383\r\n"}), bulk("nodes"), array(nodes)})});
}

/* The server facts a link with the shared cache asks for, at most once a minute per endpoint. */
const std::string info = "=7\r\ntxt:# S\r\n";

/* A fakeserver script line for these bytes. */
std::string scriptLine(const char *word, const std::string &bytes)
{
    // CR and LF are written as backslash escapes so that each reply, however many lines it has on
    // the wire, stays on one script line; every other byte is copied as is.
    std::string line = std::string(word) + " ";
    for (unsigned char c : bytes)
        line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, char(c));
    return line + "\n";
}

/*
 * One fake server: the handshake (HELLO with an optional zone), then `replies` in order ("close":
 * hang up); INFO, whenever it comes, is answered aside from them.
 */
struct Fake {
    // Holds the script the server reads and the record of what it received.
    TempDir dir;
    Child child;
    // Stays 0 when the server fails to start or prints no port; the constructor's expectation then
    // reports it.
    int port = 0;

    explicit Fake(const std::vector<std::string> &replies, const std::string &zone = "")
    {
        // The INFO handler comes first so that an INFO request is answered whenever it arrives,
        // without using up one of the scripted replies.
        std::string script = "on INFO\n" + scriptLine("reply", info);
        // These three replies answer the three handshake requests a node link sends (see addNode).
        // The scripted replies are consumed only after them.
        std::vector<std::string> all{hello(zone), ok, ok};
        all.insert(all.end(), replies.begin(), replies.end());
        // The word "close" becomes a hang-up line instead of a reply.
        for (const std::string &r : all)
            script += r == "close" ? "close\n" : scriptLine("reply", r);
        writeFile(dir.file("script"), script);
        // The fake server prints the port it listens on as its first output line, which is read
        // here.
        if (child.start({"python3", KELVO_SOURCE_DIR "/tests/harness/fakeserver", "--record", dir.file("record"),
                         dir.file("script")}))
            port = atoi(child.readLine().c_str());
        EXPECT_NE(port, 0) << "the fake server did not start";
    }
    // Rereads the record file on every call, so it reflects everything received up to that moment.
    std::string received() const { return readFile(dir.file("record")); }
    // A substring search over the whole record: it is true as soon as the word appears anywhere in
    // it.
    bool got(const char *word) const { return received().find(word) != std::string::npos; }
};

void setIni(const char *name, const char *value)
{
    zend_string *key = zend_string_init(name, strlen(name), 0);
    // The value is set at the user level and runtime stage, like an ini_set call from a script.
    zend_alter_ini_entry_chars(key, value, strlen(value), PHP_INI_USER, PHP_INI_STAGE_RUNTIME);
    zend_string_release(key);
}

// Whole seconds, the same unit the tests compare lastHealthCheck against.
int64_t now() { return static_cast<int64_t>(time(nullptr)); }

// A row with no callback and the READONLY flag: the failover tests use it as an ordinary read.
constexpr kelvoClusterCommandEntry readRow{nullptr, 0, KELVO_CLUSTER_ROUTABLE | KELVO_CLUSTER_READONLY};
// Routable only, without READONLY: the failover tests use it as a write.
constexpr kelvoClusterCommandEntry writeRow{nullptr, 0, KELVO_CLUSTER_ROUTABLE};
// Sets node to 0 and returns 0. Giving a row this callback is what makes it a directed command.
int namesItsNode(zend_execute_data *, zval *, rrc *, zend_long *node, kelvoClusterObject *)
{
    *node = 0;
    return 0;
}
/* A read sent to the node the caller named (INFO, PING ...). */
constexpr kelvoClusterCommandEntry directedRow{namesItsNode, 0, KELVO_CLUSTER_ROUTABLE | KELVO_CLUSTER_READONLY};

/* One shard by hand: node 0 is the primary (never contacted), the others its replicas. */
class Shard : public ::testing::Test {
  protected:
    // A pending exception raised during a test stays in EG(exception). The tests check it, and
    // TearDown clears it.
    FakeFrame frame; /* where the links' failures are thrown */
    kelvoClusterObject *cobj = nullptr;
    std::vector<std::unique_ptr<Fake>> fakes;

    void SetUp() override
    {
        // A 3600-second wait keeps any replica marked unhealthy "now" out of use for the whole
        // test. Tests that move lastHealthCheck back 3601 seconds get one second past it.
        setIni("kelvo.cluster.shard_health_wait_time", "3600");
        // ecalloc zeroes the object, so the node count, distribute and failover all start at 0,
        // the "none" and "off" settings the tests rely on.
        cobj = static_cast<kelvoClusterObject *>(ecalloc(1, sizeof *cobj));
        kelvoInitRObj(&cobj->tmpl);
        // Room for 16 node pointers. addNode does not grow this array, and the largest test here
        // adds five nodes.
        cobj->node = static_cast<kelvoClusterNode **>(ecalloc(16, sizeof(kelvoClusterNode *)));
        // The primary is always index 0, on port 1. The unreachable-node tests also use port 1 as
        // an address to fail on.
        addNode(1, KELVO_NODE_PRIMARY);
    }
    void TearDown() override
    {
        // Every node is freed, including those added with addNode alone. replicaIdx is freed only
        // where a primary received replicas.
        for (uint64_t i = 0; i < cobj->nodes; i++) {
            kelvoClusterNode *node = cobj->node[i];
            if (node->replicaIdx)
                efree(node->replicaIdx);
            kelvoReleaseRObj(&node->ro);
            efree(node);
        }
        efree(cobj->node);
        kelvoReleaseRObj(&cobj->tmpl);
        efree(cobj);
        // Clears anything a failing test left pending so that it does not carry into the next
        // test.
        if (EG(exception))
            zend_clear_exception();
        // Sets the wait back to 0 for any test that runs after this fixture.
        setIni("kelvo.cluster.shard_health_wait_time", "0");
    }

    // Returns the index the node was stored at: 0 for the primary, then 1, 2 and so on in the
    // order nodes are added.
    zend_long addNode(int port, uint8_t flags)
    {
        auto *node = static_cast<kelvoClusterNode *>(ecalloc(1, sizeof(kelvoClusterNode)));
        kelvoInitRObj(&node->ro);
        // With this flag the handshake is HELLO plus two further requests, which matches the three
        // replies every Fake has ready.
        node->ro.opts.flags = kelvoOptPhpredisCompat; /* no cache: the handshake is three requests */
        zend_string *host = zend_string_init("127.0.0.1", 9, 0);
        const char *error = nullptr;
        // host, port and flags go into the node's connection info; a non-zero return fails the
        // test but the node is still added.
        EXPECT_EQ(kelvoInitRedisInfo(&node->ro.info, false, node->ro.opts.flags, host, port, nullptr, &error), 0);
        zend_string_release(host);
        node->flags = flags;
        // The index is taken before the count is incremented, so it is the slot this node fills.
        zend_long idx = static_cast<zend_long>(cobj->nodes);
        cobj->node[cobj->nodes++] = node;
        return idx;
    }

    /* A replica of the primary on a fake server with these replies after the handshake. */
    zend_long addReplica(const std::vector<std::string> &replies, const std::string &zone = "", uint8_t flags = 0)
    {
        // The fake server is started first because the node needs its port.
        fakes.push_back(std::make_unique<Fake>(replies, zone));
        zend_long idx = addNode(fakes.back()->port, flags);
        kelvoClusterNode *primary = cobj->node[0];
        // The primary's replica list grows by one slot for each replica added, in the order they
        // are added. Candidate lists built from it follow that order.
        primary->replicaIdx =
            static_cast<zend_long *>(erealloc(primary->replicaIdx, (primary->replicas + 1) * sizeof(zend_long)));
        primary->replicaIdx[primary->replicas++] = idx;
        return idx;
    }
    /* A replica skipped until its wait (an hour here) is over. */
    zend_long addWaitingReplica(const std::vector<std::string> &replies, const std::string &zone = "")
    {
        // The node is flagged UNHEALTHY and its check time is set to now. With the 3600-second
        // wait, it is skipped until the test moves that time back.
        zend_long idx = addReplica(replies, zone, KELVO_NODE_UNHEALTHY);
        node(idx)->lastHealthCheck = now();
        return idx;
    }

    kelvoClusterNode *node(zend_long idx) { return cobj->node[idx]; }
    // Replica node indexes start at 1 while fakes starts at 0, hence the minus one. This holds
    // only if every node after the primary came from addReplica.
    Fake &fake(zend_long idx) { return *fakes[static_cast<size_t>(idx) - 1]; }
};

struct ReadyCase {
    const char *name;
    std::vector<std::string> replies; /* after the handshake: ROLE's, then READONLY's */
    // The expected return of kelvoClusterEnsureReplicaReady: 0 when ready, -1 otherwise.
    int rc;
    uint8_t flags; /* READY and UNHEALTHY afterwards */
    // Whether READONLY is expected to reach the server, which happens only after ROLE was
    // accepted.
    bool readonlySent;
    // The link state expected afterwards: KELVO_LINK_NONE when the link was given up.
    uint32_t linkState;
};

class ReplicaReady : public Shard, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReplicaReady, RoleThenReadonly)
{
    const ReadyCase &c = GetParam();
    zend_long r = addReplica(c.replies);
    // Taken before the call, so a health-check time set during the call must be at least this
    // value.
    int64_t before = now();
    EXPECT_EQ(kelvoClusterEnsureReplicaReady(node(r)), c.rc);
    // Only the two health bits are compared, so any other flag bit does not affect the result.
    EXPECT_EQ(node(r)->flags & (KELVO_NODE_READY | KELVO_NODE_UNHEALTHY), c.flags);
    // ROLE is sent in every case, whatever reply follows.
    EXPECT_TRUE(fake(r).got("ROLE")) << fake(r).received();
    EXPECT_EQ(fake(r).got("READONLY"), c.readonlySent) << fake(r).received();
    EXPECT_EQ(node(r)->ro.link.state, c.linkState);
    if (c.flags & KELVO_NODE_UNHEALTHY) {
        EXPECT_GE(node(r)->lastHealthCheck, before);
    }
    // Even a refusal must leave no exception pending: the outcome shows only in the return value,
    // flags and link state.
    EXPECT_EQ(EG(exception), nullptr);
}

// Both "slave" and "replica" are accepted as the kind when the state is "connected". A connecting
// or syncing state, a primary's ROLE reply, a three-element reply, an error reply or a map all
// mark the replica unhealthy and send no READONLY. In "ReadonlyClosed", no reply is scripted for
// READONLY.
INSTANTIATE_TEST_SUITE_P(
    Role, ReplicaReady,
    ::testing::Values(
        ReadyCase{"Slave", {connectedRole, ok}, 0, KELVO_NODE_READY, true, KELVO_LINK_READY},
        ReadyCase{"Replica", {role("replica", "connected"), ok}, 0, KELVO_NODE_READY, true, KELVO_LINK_READY},
        ReadyCase{"Connecting", {role("slave", "connecting")}, -1, KELVO_NODE_UNHEALTHY, false, KELVO_LINK_READY},
        ReadyCase{"Syncing", {role("slave", "sync")}, -1, KELVO_NODE_UNHEALTHY, false, KELVO_LINK_READY},
        ReadyCase{"Primary",
                  {array({bulk("master"), ":100\r\n", array({})})},
                  -1,
                  KELVO_NODE_UNHEALTHY,
                  false,
                  KELVO_LINK_READY},
        ReadyCase{"Short",
                  {array({bulk("slave"), bulk("127.0.0.1"), ":6379\r\n"})},
                  -1,
                  KELVO_NODE_UNHEALTHY,
                  false,
                  KELVO_LINK_READY},
        ReadyCase{"Error", {"-ERR unknown command 'ROLE'\r\n"}, -1, KELVO_NODE_UNHEALTHY, false, KELVO_LINK_READY},
        ReadyCase{
            "NotAnArray", {map({bulk("role"), bulk("slave")})}, -1, KELVO_NODE_UNHEALTHY, false, KELVO_LINK_READY},
        /* READONLY refused: not unhealthy, but its link is given up so the next use starts over */
        ReadyCase{"ReadonlyRefused",
                  {connectedRole, "-ERR This instance has cluster support disabled\r\n"},
                  -1,
                  0,
                  true,
                  KELVO_LINK_NONE},
        ReadyCase{"ReadonlyClosed", {connectedRole}, -1, 0, true, KELVO_LINK_NONE}),
    [](const ::testing::TestParamInfo<ReadyCase> &info) { return std::string(info.param.name); });

// A replica on port 1 that starts out READY. The failed connection drops READY without marking it
// UNHEALTHY, so its flags end at 0, and nothing is thrown.
TEST_F(Shard, UnreachableReplicaIsNotReady)
{
    zend_long r = addNode(1, KELVO_NODE_READY);
    EXPECT_EQ(kelvoClusterEnsureReplicaReady(node(r)), -1);
    EXPECT_EQ(node(r)->flags, 0);
    EXPECT_EQ(EG(exception), nullptr);
}

TEST_F(Shard, ReadyReplicaIsAskedOncePerLink)
{
    // The replies cover two links: ROLE and READONLY on the first; then, after the discard, a
    // fresh handshake (HELLO's reply and two OKs) followed by ROLE and READONLY again.
    zend_long r = addReplica({connectedRole, ok, hello(), ok, ok, connectedRole, ok});
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    zend_long out = -1;
    // Distribution starts from the primary, index 0; both draws can only pick the single replica.
    ASSERT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
    ASSERT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
    EXPECT_EQ(out, r);
    size_t roles = 0;
    // Counts every occurrence of ROLE in the record. at++ steps past each match so that the search
    // moves on.
    for (size_t at = 0; (at = fake(r).received().find("ROLE", at)) != std::string::npos; at++)
        roles++;
    EXPECT_EQ(roles, 1u) << "READONLY holds for the link it was sent on";

    /* A new link needs both again. */
    kelvoClusterDiscardFailedNodeLink(node(r));
    ASSERT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
    EXPECT_EQ(out, r);
    roles = 0;
    for (size_t at = 0; (at = fake(r).received().find("ROLE", at)) != std::string::npos; at++)
        roles++;
    EXPECT_EQ(roles, 2u);
}

struct HealthCase {
    const char *name;
    std::string reply; /* to CLUSTER SHARDS */
    // The UNHEALTHY bit before the check and the one expected after it.
    uint8_t before, after;
    // The expected return of kelvoClusterNodeCheckHealth.
    int rc;
};

class Health : public Shard, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(Health, OwnEntryDecides)
{
    const HealthCase &c = GetParam();
    // The only scripted reply answers CLUSTER SHARDS; the node starts with the case's flags.
    zend_long r = addReplica({c.reply}, "", c.before);
    // On a mismatch, the server's record and the link's error text are printed to explain it.
    EXPECT_EQ(kelvoClusterNodeCheckHealth(node(r)), c.rc) << fake(r).received() << node(r)->ro.link.errstr;
    EXPECT_EQ(node(r)->flags & KELVO_NODE_UNHEALTHY, c.after);
    EXPECT_TRUE(fake(r).got("CLUSTER"));
}

// The node finds its own entry by port ("{port}"), and other entries are ignored. "online" or a
// role of "master" clears UNHEALTHY, "loading" leaves it set and "fail" sets it. A missing entry
// changes nothing and still returns 0. A malformed shard or an error reply returns -1 and leaves
// the flags as they were.
INSTANTIATE_TEST_SUITE_P(
    Shards, Health,
    ::testing::Values(
        HealthCase{"Online", shards({shardNode("2", "fail"), shardNode("{port}", "online")}), KELVO_NODE_UNHEALTHY, 0,
                   0},
        HealthCase{"Loading", shards({shardNode("{port}", "loading")}), KELVO_NODE_UNHEALTHY, KELVO_NODE_UNHEALTHY, 0},
        HealthCase{"Failed", shards({shardNode("{port}", "fail")}), 0, KELVO_NODE_UNHEALTHY, 0},
        /* found by its ip when the endpoint names something else */
        HealthCase{"ByIp", shards({shardNode("{port}", "online", "node-a.example")}), KELVO_NODE_UNHEALTHY, 0, 0},
        /* not listed: nothing is learnt */
        HealthCase{"Absent", shards({shardNode("2", "online")}), KELVO_NODE_UNHEALTHY, KELVO_NODE_UNHEALTHY, 0},
        HealthCase{"AbsentHealthy", shards({shardNode("2", "fail")}), 0, 0, 0},
        /* promoted meanwhile: it serves */
        HealthCase{"NowPrimary",
                   array({map({bulk("slots"), array({":0\r\n", ":16383\r\n"}), bulk("nodes"),
                               array({shardNode("{port}", "online", "127.0.0.1", "master")})})}),
                   KELVO_NODE_UNHEALTHY, 0, 0},
        HealthCase{"BadShard",
                   array({map({bulk("slots"), array({}), bulk("nodes"), array({map({bulk("id"), bulk("x")})})})}),
                   KELVO_NODE_UNHEALTHY, KELVO_NODE_UNHEALTHY, -1},
        HealthCase{"NotAnArray", "-ERR This instance has cluster support disabled\r\n", KELVO_NODE_UNHEALTHY,
                   KELVO_NODE_UNHEALTHY, -1}),
    [](const ::testing::TestParamInfo<HealthCase> &info) { return std::string(info.param.name); });

// With no server to ask, the check returns -1 and keeps UNHEALTHY as it was.
TEST_F(Shard, HealthOfAnUnreachableNodeIsUnknown)
{
    zend_long r = addNode(1, KELVO_NODE_UNHEALTHY);
    EXPECT_EQ(kelvoClusterNodeCheckHealth(node(r)), -1);
    EXPECT_EQ(node(r)->flags, KELVO_NODE_UNHEALTHY);
}

// The replica's wait has just started, so it is not even connected to: the record stays empty and
// out keeps its -1.
TEST_F(Shard, WaitingReplicaIsNotContacted)
{
    zend_long r = addWaitingReplica({connectedRole, ok});
    cobj->distribute = KELVO_DISTRIBUTE_RANDOM_REPLICA;
    zend_long out = -1;
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), -1);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(fake(r).received(), "");
}

// After the wait, the script answers the health question first, then ROLE and READONLY.
// Distribution picks the replica, its flags end at exactly READY and its check time is renewed.
TEST_F(Shard, ReplicaBackOnlineAfterItsWait)
{
    zend_long r = addWaitingReplica({shards({shardNode("{port}", "online")}), connectedRole, ok});
    node(r)->lastHealthCheck = now() - 3601;
    cobj->distribute = KELVO_DISTRIBUTE_RANDOM_REPLICA;
    zend_long out = -1;
    int64_t before = now();
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
    EXPECT_EQ(out, r);
    EXPECT_EQ(node(r)->flags, KELVO_NODE_READY);
    EXPECT_GE(node(r)->lastHealthCheck, before);
}

// The replica still answers "loading": it stays UNHEALTHY, ROLE is never sent and the renewed
// check time starts a new wait, so the second call also returns -1.
TEST_F(Shard, ReplicaStillDownAfterItsWait)
{
    zend_long r = addWaitingReplica({shards({shardNode("{port}", "loading")})});
    node(r)->lastHealthCheck = now() - 3601;
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    zend_long out = -1;
    int64_t before = now();
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), -1);
    EXPECT_EQ(node(r)->flags, KELVO_NODE_UNHEALTHY);
    EXPECT_FALSE(fake(r).got("ROLE"));
    /* asked again only after another wait */
    EXPECT_GE(node(r)->lastHealthCheck, before);
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), -1);
}

// Each refusal below leaves out at -1 and contacts nobody. Mode 0 distributes nothing, the
// replicas mode needs a replica, only a read aimed at the primary moves, and an index past the
// node count is refused.
TEST_F(Shard, NothingMovesWithoutModeOrReplica)
{
    zend_long out = -1;
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), -1) << "mode none";
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), -1) << "no replica";
    zend_long r = addReplica({connectedRole, ok});
    EXPECT_EQ(kelvoClusterTryDistribute(&out, r, cobj), -1) << "a replica's read stays";
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 99, cobj), -1) << "no such node";
    EXPECT_EQ(out, -1);
    EXPECT_EQ(fake(r).received(), "");
}

// Whatever the shuffle order, the waiting replica is skipped without contact, the "connecting" one
// is refused and the ready one is chosen.
TEST_F(Shard, ReplicasModeTriesEveryReplica)
{
    zend_long down = addWaitingReplica({});
    zend_long bad = addReplica({role("slave", "connecting")});
    zend_long good = addReplica({connectedRole, ok});
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    zend_long out = -1;
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
    EXPECT_EQ(out, good);
    EXPECT_EQ(fake(down).received(), "");
    EXPECT_EQ(node(good)->flags, KELVO_NODE_READY);
    /* the refused one was tried only when the shuffle put it before the good one */
    EXPECT_EQ(node(bad)->flags & KELVO_NODE_READY, 0);
}

/* Replicas in two zones, connected so that they have said where they are. */
class Zones : public Shard {
  protected:
    // Node indexes of the replicas in the client's zone and of those in the other zone.
    std::vector<zend_long> near, far;

    void addZoned(std::vector<zend_long> &group, const std::string &zone, bool waiting = false)
    {
        // Each replica is scripted for one ROLE and one READONLY. After this, the link stays up,
        // so each replica is asked at most once.
        zend_long r = waiting ? addWaitingReplica({connectedRole, ok}, zone) : addReplica({connectedRole, ok}, zone);
        // Bringing the link up runs the handshake, whose HELLO reply carries the zone; the
        // assertion that follows checks the link recorded it.
        ASSERT_EQ(kelvoSyncObject(&node(r)->ro, KELVO_LINK_READY, true), 0);
        ASSERT_STREQ(node(r)->ro.link.az, zone.c_str());
        group.push_back(r);
    }
    void setZone(const char *zone)
    {
        zval z;
        ZVAL_STRING(&z, zone);
        // The client's zone is set on the template options, where distribution reads it.
        ASSERT_EQ(kelvoSetOption(&cobj->tmpl, KELVO_OPT_AVAILABILITY_ZONE, &z), 0);
        zval_ptr_dtor(&z);
    }
};

TEST_F(Zones, SameZoneReplicaWheneverOneIsUsable)
{
    addZoned(far, "zone-b");
    addZoned(near, "zone-a");
    addZoned(far, "zone-b");
    addZoned(near, "zone-a");
    setZone("zone-a");
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    std::set<zend_long> chosen;
    // Both same-zone replicas must be chosen at least once. With even odds, missing one in 24
    // draws has a chance of 2 in 2^24.
    for (int i = 0; i < 24; i++) {
        zend_long out = -1;
        ASSERT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
        chosen.insert(out);
    }
    EXPECT_EQ(chosen, std::set<zend_long>(near.begin(), near.end()));
    for (zend_long r : far)
        EXPECT_FALSE(fake(r).got("ROLE")) << "a replica of the other zone was asked";
}

// The only same-zone replica is waiting, so the other zone's replica is taken instead of failing.
TEST_F(Zones, OtherZoneWhenNoSameZoneReplicaIsUsable)
{
    addZoned(near, "zone-a", true);
    addZoned(far, "zone-b");
    setZone("zone-a");
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    zend_long out = -1;
    EXPECT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
    EXPECT_EQ(out, far[0]);
}

// With no zone set on the client, replicas of both zones are eligible.
TEST_F(Zones, WithoutClientZoneAnyReplica)
{
    addZoned(near, "zone-a");
    addZoned(far, "zone-b");
    cobj->distribute = KELVO_DISTRIBUTE_REPLICAS;
    std::set<zend_long> chosen;
    /* Each draw picks either with one chance in two: the two are met unless the shuffle is fixed. */
    for (int i = 0; i < 64 && chosen.size() < 2; i++) {
        zend_long out = -1;
        ASSERT_EQ(kelvoClusterTryDistribute(&out, 0, cobj), 0);
        chosen.insert(out);
    }
    EXPECT_EQ(chosen.size(), 2u);
}

// Failover starts off because the object was zeroed. With it on, a write, a directed read and a
// failed primary under the primary mode each get no strategy. A null strategy makes
// kelvoClusterTryFailover return -1.
TEST_F(Shard, NoStrategyForWritesOrWithFailoverOff)
{
    addReplica({});
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&readRow, 0, cobj), nullptr) << "failover off";
    cobj->failover = KELVO_FAILOVER_ALL;
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&writeRow, 0, cobj), nullptr) << "a write never fails over";
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&directedRow, 0, cobj), nullptr) << "nor a read of a named node";
    cobj->failover = KELVO_FAILOVER_PRIMARY;
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&readRow, 0, cobj), nullptr) << "the primary failed";
    zend_long out = -1;
    EXPECT_EQ(kelvoClusterTryFailover(&out, nullptr, cobj), -1);
}

TEST_F(Shard, FailoverAllTriesTheOtherReplicasThenThePrimary)
{
    zend_long failed = addReplica({});
    zend_long waiting = addWaitingReplica({});
    zend_long good = addReplica({connectedRole, ok});
    cobj->failover = KELVO_FAILOVER_ALL;
    // The candidates are the primary's other replicas in the order they were added, without the
    // failed one, then the primary last.
    kelvoClusterFailoverStrategy *s = kelvoClusterGetFailoverStrategy(&readRow, failed, cobj);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::vector<zend_long>(s->candidates, s->candidates + s->count),
              (std::vector<zend_long>{waiting, good, 0}));
    zend_long out = -1;
    // The waiting replica is the first candidate but is skipped without contact; the ready replica
    // is taken.
    EXPECT_EQ(kelvoClusterTryFailover(&out, s, cobj), 0);
    EXPECT_EQ(out, good);
    // The strategy remembers its position, so the next call moves on to the primary, and the call
    // after that has nothing left and returns -1.
    EXPECT_EQ(kelvoClusterTryFailover(&out, s, cobj), 0);
    EXPECT_EQ(out, 0) << "the primary is taken without a question";
    EXPECT_EQ(kelvoClusterTryFailover(&out, s, cobj), -1);
    EXPECT_EQ(fake(waiting).received(), "");
    EXPECT_EQ(fake(failed).received(), "");
    kelvoClusterFreeFailoverStrategy(s);
}

// Under the primary mode, a failed replica's read falls back to index 0.
TEST_F(Shard, FailoverPrimaryAfterAReplica)
{
    zend_long failed = addReplica({});
    cobj->failover = KELVO_FAILOVER_PRIMARY;
    kelvoClusterFailoverStrategy *s = kelvoClusterGetFailoverStrategy(&readRow, failed, cobj);
    ASSERT_NE(s, nullptr);
    zend_long out = -1;
    EXPECT_EQ(kelvoClusterTryFailover(&out, s, cobj), 0);
    EXPECT_EQ(out, 0);
    kelvoClusterFreeFailoverStrategy(s);
}

TEST_F(Shard, RandomReplicaFailoverWithTheOnlyReplicaFailed)
{
    zend_long failed = addReplica({});
    cobj->failover = KELVO_FAILOVER_RANDOM_REPLICA;
    // The only replica is the one that failed, so there is nothing to pick and no strategy is
    // returned.
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&readRow, failed, cobj), nullptr);
    /* and a shard without any replica when its primary failed */
    kelvoClusterNode *primary = node(0);
    // With the count at 0, the primary looks replica-less. The count is set back afterwards.
    primary->replicas = 0;
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&readRow, 0, cobj), nullptr);
    primary->replicas = 1;
}

TEST_F(Shard, NodeLeftOutOfItsShardHasNoCandidates)
{
    /* A topology read since listed it under no primary: nothing to move to, and no crash. */
    zend_long orphan = addNode(1, 0);
    cobj->failover = KELVO_FAILOVER_ALL;
    EXPECT_EQ(kelvoClusterGetFailoverStrategy(&readRow, orphan, cobj), nullptr);
}

TEST_F(Shard, TakenCandidateClearsTheFailuresBeforeIt)
{
    zend_long failed = addReplica({});
    cobj->failover = KELVO_FAILOVER_PRIMARY;
    kelvoClusterFailoverStrategy *s = kelvoClusterGetFailoverStrategy(&readRow, failed, cobj);
    ASSERT_NE(s, nullptr);
    zend_long out = -1;
    // A failure left pending from the failed attempt.
    kelvoThrowException(KELVO_ERR_IO, "Connection refused");
    // Taking the primary clears the pending exception.
    EXPECT_EQ(kelvoClusterTryFailover(&out, s, cobj), 0);
    EXPECT_EQ(EG(exception), nullptr);
    /* none left: the failure stays for the caller to report */
    kelvoThrowException(KELVO_ERR_IO, "Connection refused");
    EXPECT_EQ(kelvoClusterTryFailover(&out, s, cobj), -1);
    EXPECT_NE(EG(exception), nullptr);
    zend_clear_exception();
    kelvoClusterFreeFailoverStrategy(s);
}

TEST_F(Shard, DiscardedLinkKeepsItsError)
{
    zend_long r = addReplica({});
    // A link with only the handshake scripted, brought up and flagged READY.
    ASSERT_EQ(kelvoSyncObject(&node(r)->ro, KELVO_LINK_READY, true), 0);
    node(r)->flags |= KELVO_NODE_READY;
    kelvoLink &link = node(r)->ro.link;
    // The error is set on the live context before the link is dropped.
    redisSetError(link.ctx, REDIS_ERR_EOF, "Server closed the connection");
    kelvoClusterDiscardFailedNodeLink(node(r));
    // The link is gone, but its error code and text are kept for reporting; READY is cleared as
    // well.
    EXPECT_EQ(link.state, KELVO_LINK_NONE);
    EXPECT_EQ(link.ctx, nullptr);
    EXPECT_EQ(link.err, uint32_t(REDIS_ERR_EOF));
    EXPECT_STREQ(link.errstr, "Server closed the connection");
    EXPECT_EQ(node(r)->flags & KELVO_NODE_READY, 0);
}

} // namespace
