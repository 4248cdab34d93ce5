// The client's own questions to the nodes (the topology, ROLE, READONLY, a replica's health)
// while nodes of a Kelvo\Cluster object are inside a transaction, on the harness's shared
// cluster: a node's block takes none of them, so the transaction's results stay in order. The
// roads to these questions are called directly: inside a transaction only a slot without an
// owner would set one off, and the slot map the client keeps always covers every slot.
#include "client/object.h"
#include "cluster/cluster.h"
#include "cluster/replicas.h"
#include "cluster/slots.h"
#include "cluster/topology.h"
#include "support/cluster.h"
#include "support/module_engine.h"

extern "C" {
#include "zend_exceptions.h"
}

#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::string run(const std::string &code) { return runPhp(code, "busy links test"); }

std::string quoted(const std::string &text) { return "'" + text + "'"; }

/* $c: a cluster object on the shared cluster; null when it could not be made. */
kelvoClusterObject *startCluster(const clustertest::ClusterInfo &info)
{
    EngineEnvironment::nextRequest();
    std::string seeds;
    for (const clustertest::Endpoint &seed : info.seeds)
        seeds += quoted(seed.host + ":" + std::to_string(seed.port)) + ",";
    std::string made = run("$c = new Kelvo\\Cluster(null, [" + seeds +
                           "], 2, 2, false, null, ['use-cache' => false]); $out = 'made';");
    EXPECT_EQ(made, "made");
    zval *object = zend_hash_str_find_deref(&EG(symbol_table), ZEND_STRL("c"));
    return made == "made" && object && Z_TYPE_P(object) == IS_OBJECT ? kelvoClusterGetObjectZVal(object) : nullptr;
}

/* A key of this process that node `owner` serves. */
std::string keyServedBy(const kelvoClusterObject *cobj, zend_long owner, const std::string &stem)
{
    for (int i = 0;; i++) {
        std::string key = stem + std::to_string(getpid()) + ":" + std::to_string(i);
        if (cobj->slots[kelvoClusterHashKey(key.data(), key.size())] == owner)
            return key;
    }
}

std::vector<zend_long> primaries(const kelvoClusterObject *cobj)
{
    std::vector<zend_long> out;
    for (uint64_t i = 0; i < cobj->nodes; i++)
        if (kelvoClusterNodeIsLivePrimary(cobj, zend_long(i)))
            out.push_back(zend_long(i));
    return out;
}

TEST(BusyLinks, ATopologyReadWhileEveryPrimaryIsInsideTheTransactionLeavesItsResultsInOrder)
{
    clustertest::ClusterInfo info = clustertest::sharedCluster();
    ASSERT_FALSE(info.empty()) << "KELVO_TEST_CLUSTER_* is not set: run the tests through scripts/test";
    kelvoClusterObject *cobj = startCluster(info);
    ASSERT_NE(cobj, nullptr);
    std::string keys;
    for (zend_long idx : primaries(cobj))
        keys += quoted(keyServedBy(cobj, idx, "busy-refresh:")) + ",";
    run("$keys = [" + keys + "]; $c->multi(); foreach ($keys as $i => $key) { $c->set($key, \"v$i\"); }");
    for (zend_long idx : primaries(cobj))
        EXPECT_TRUE(cobj->node[idx]->ro.mode & kelvoModeMulti) << "node " << idx;

    /* Every primary is in its block: the view comes over links of their own. */
    EXPECT_EQ(kelvoClusterRefreshTopology(cobj, -1, true), 0);
    EXPECT_EQ(EG(exception), nullptr);
    EXPECT_EQ(run("foreach ($keys as $key) { $c->get($key); } $out = json_encode($c->exec());"),
              "[true,true,true,\"v0\",\"v1\",\"v2\"]");
    EXPECT_EQ(run("$out = json_encode($c->del($keys));"), "3");
}

TEST(BusyLinks, AReplicaInsideTheTransactionIsAskedNeitherItsRoleNorItsHealth)
{
    clustertest::ClusterInfo info = clustertest::sharedCluster();
    ASSERT_FALSE(info.empty()) << "KELVO_TEST_CLUSTER_* is not set: run the tests through scripts/test";
    kelvoClusterObject *cobj = startCluster(info);
    ASSERT_NE(cobj, nullptr);
    const clustertest::Endpoint &replica = info.replicas[0];
    std::string address = replica.host + ":" + std::to_string(replica.port);
    zend_long idx = kelvoClusterFindEndpoint(cobj, address.data(), address.size());
    ASSERT_GE(idx, 0) << address;
    std::string named = "[" + quoted(replica.host) + ", " + std::to_string(replica.port) + "]";
    run("$c->multi(); $c->rawCommand(" + named + ", 'ECHO', 'first');");
    kelvoClusterNode *node = cobj->node[idx];
    ASSERT_TRUE(node->ro.mode & kelvoModeMulti);
    uint8_t flags = node->flags;

    EXPECT_EQ(kelvoClusterEnsureReplicaReady(node), -1);
    EXPECT_EQ(kelvoClusterNodeCheckHealth(node), -1);
    EXPECT_EQ(EG(exception), nullptr);
    zend_clear_exception();
    /* Not found unhealthy, nor ready: it was not asked. */
    EXPECT_EQ(node->flags, flags);
    EXPECT_EQ(run("$c->rawCommand(" + named + ", 'ECHO', 'second'); $out = json_encode($c->exec());"),
              "[\"first\",\"second\"]");
}

} // namespace
