// The cluster routing table: which commands the cluster client offers, which may be read from
// replicas, which are split per slot, which parse their own arguments and which find their key
// past the first argument, row by row and in the counts the table is known by.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <string>

#include "catalog/cmdinfo.h"
#include "cluster/cluster.h"
#include "cluster/routing_callbacks.h"

namespace {

using Names = std::set<std::string>;

// Names whose rows must be all zero: no flags, cmd 0, no callback and no locator. The 70 names
// here are the 70 flag-0 rows RowCounts expects.
const Names notOffered = {
    "BITFIELD",       "COMMANDLOG",   "CMS.INFO",       "CMS.INCRBY",    "CMS.INITBYDIM",  "CMS.INITBYPROB",
    "CMS.MERGE",      "CMS.QUERY",    "DISCARD",        "FT.AGGREGATE",  "FT.ALIASADD",    "FT.ALIASDEL",
    "FT.ALIASUPDATE", "FT.ALTER",     "FT.CONFIG",      "FT.CREATE",     "FT.CURSOR",      "FT.DICTADD",
    "FT.DICTDEL",     "FT.DICTDUMP",  "FT.DROPINDEX",   "FT.EXPLAIN",    "FT.EXPLAINCLI",  "FT.INFO",
    "FT.PROFILE",     "FT.SEARCH",    "FT.SPELLCHECK",  "FT.SYNDUMP",    "FT.SYNUPDATE",   "FT.TAGVALS",
    "FUNCTION",       "HOTKEYS",      "JSON.ARRAPPEND", "JSON.ARRINDEX", "JSON.ARRINSERT", "JSON.ARRLEN",
    "JSON.ARRPOP",    "JSON.ARRTRIM", "JSON.CLEAR",     "JSON.DEBUG",    "JSON.DEL",       "JSON.FORGET",
    "JSON.GET",       "JSON.MERGE",   "JSON.MGET",      "JSON.MSET",     "JSON.NUMINCRBY", "JSON.NUMMULTBY",
    "JSON.OBJKEYS",   "JSON.OBJLEN",  "JSON.RESP",      "JSON.SET",      "JSON.STRAPPEND", "JSON.STRLEN",
    "JSON.TOGGLE",    "JSON.TYPE",    "MIGRATE",        "MONITOR",       "MSETEX",         "PSUBSCRIBE",
    "PUNSUBSCRIBE",   "REPLICAOF",    "SELECT",         "SPUBLISH",      "SSUBSCRIBE",     "SUBSCRIBE",
    "SUNSUBSCRIBE",   "SWAPDB",       "UNSUBSCRIBE",    "UNWATCH",
};

// Names that get READONLY. MGET also appears in split, which is why RowCounts expects 95 plain
// read rows and one split read row.
const Names readOnly = {
    "BITCOUNT",
    "BITPOS",
    "DBSIZE",
    "DIGEST",
    "DUMP",
    "ECHO",
    "EVALSHA_RO",
    "EVAL_RO",
    "EXISTS",
    "FCALL_RO",
    "GEODIST",
    "GEOHASH",
    "GEOPOS",
    "GEORADIUSBYMEMBER_RO",
    "GEORADIUS_RO",
    "GEOSEARCH",
    "GET",
    "GETBIT",
    "GETRANGE",
    "HEXISTS",
    "HEXPIRETIME",
    "HGET",
    "HGETALL",
    "HKEYS",
    "HLEN",
    "HMGET",
    "HPEXPIRETIME",
    "HPTTL",
    "HRANDFIELD",
    "HSCAN",
    "HSTRLEN",
    "HTTL",
    "HVALS",
    "INFO",
    "KEYS",
    "LASTSAVE",
    "LCS",
    "LINDEX",
    "LLEN",
    "LPOS",
    "LRANGE",
    "MGET",
    "OBJECT",
    "PFCOUNT",
    "PING",
    "PTTL",
    "PUBSUB",
    "RANDOMKEY",
    "ROLE",
    "SCAN",
    "SCARD",
    "SDIFF",
    "SDIFFCARD",
    "SINTER",
    "SINTERCARD",
    "SISMEMBER",
    "SMEMBERS",
    "SMISMEMBER",
    "SORT_RO",
    "SRANDMEMBER",
    "SSCAN",
    "STRLEN",
    "SUNION",
    "SUNIONCARD",
    "TIME",
    "TTL",
    "TYPE",
    "VCARD",
    "VDIM",
    "VEMB",
    "VGETATTR",
    "VINFO",
    "VISMEMBER",
    "VLINKS",
    "VRANDMEMBER",
    "VRANGE",
    "VSIM",
    "ZCARD",
    "ZCOUNT",
    "ZDIFF",
    "ZINTER",
    "ZINTERCARD",
    "ZLEXCOUNT",
    "ZMSCORE",
    "ZRANDMEMBER",
    "ZRANGE",
    "ZRANGEBYLEX",
    "ZRANGEBYSCORE",
    "ZRANK",
    "ZREVRANGE",
    "ZREVRANGEBYLEX",
    "ZREVRANGEBYSCORE",
    "ZREVRANK",
    "ZSCAN",
    "ZSCORE",
    "ZUNION",
};

// Five split names. MGET is also read-only, so four rows are split-only and one is split and read.
const Names split = {"DEL", "MGET", "MSET", "MSETNX", "UNLINK"};

// The 29 commands with their own callback, matching the withCallback count in RowCounts. Every
// other offered row must have none.
const std::map<std::string, kelvoClusterCallback> callbacks = {
    {"ACL", kelvoClusterAclCmd},
    {"BGREWRITEAOF", kelvoClusterDirectedCmd},
    {"BGSAVE", kelvoClusterBgSaveCmd},
    {"CLIENT", kelvoClusterClientCmd},
    {"CLUSTER", kelvoClusterClusterCmd},
    {"CLUSTERSCAN", kelvoClusterClusterscanCmd},
    {"COMMAND", kelvoClusterCommandCmd},
    {"CONFIG", kelvoClusterConfigCmd},
    {"DBSIZE", kelvoClusterDirectedCmd},
    {"ECHO", kelvoClusterEchoCmd},
    {"FLUSHALL", kelvoClusterFlushCmd},
    {"FLUSHDB", kelvoClusterFlushCmd},
    {"HSCAN", kelvoClusterKeyScanCmd},
    {"INFO", kelvoClusterDirectedVarvalCmd},
    {"LASTSAVE", kelvoClusterDirectedCmd},
    {"OBJECT", kelvoClusterObjectCmd},
    {"PING", kelvoClusterPingCmd},
    {"PUBSUB", kelvoClusterPubSubCmd},
    {"RANDOMKEY", kelvoClusterDirectedCmd},
    {"ROLE", kelvoClusterDirectedCmd},
    {"SAVE", kelvoClusterDirectedCmd},
    {"SCAN", kelvoClusterScanCmd},
    {"SCRIPT", kelvoClusterScriptCmd},
    {"SLOWLOG", kelvoClusterSlowLogCmd},
    {"SSCAN", kelvoClusterKeyScanCmd},
    {"TIME", kelvoClusterDirectedCmd},
    {"WAIT", kelvoClusterWaitCmd},
    {"WAITAOF", kelvoClusterWaitAOFCmd},
    {"ZSCAN", kelvoClusterKeyScanCmd},
};

/* Commands whose first argument is no key: the row finds the key in the built request. */
const std::map<std::string, kelvoClusterKeyLocator> locators = {
    {"EVAL", kelvoClusterScriptKey},    {"EVALSHA", kelvoClusterScriptKey},     {"EVALSHA_RO", kelvoClusterScriptKey},
    {"EVAL_RO", kelvoClusterScriptKey}, {"FCALL", kelvoClusterScriptKey},       {"FCALL_RO", kelvoClusterScriptKey},
    {"XREAD", kelvoClusterStreamsKey},  {"XREADGROUP", kelvoClusterStreamsKey},
};

// Looks the name up by command id.
std::string nameOf(int cmd) { return kelvoCommandStrings[cmd].name; }

// notOffered takes priority and gives 0. Otherwise every name is ROUTABLE, with SPLIT and READONLY
// added from their sets. For example, MGET gives ROUTABLE, SPLIT and READONLY.
uint32_t expectedFlags(const std::string &name)
{
    if (notOffered.count(name))
        return 0;
    uint32_t flags = KELVO_CLUSTER_ROUTABLE;
    if (split.count(name))
        flags |= KELVO_CLUSTER_SPLIT;
    if (readOnly.count(name))
        flags |= KELVO_CLUSTER_READONLY;
    return flags;
}

} // namespace

TEST(ClusterRoutingTable, EveryRowAsItsCommandIsRouted)
{
    // Every id from 0 up to REDIS_CMD_MAX is checked, so a row missing from the sets above shows
    // up as a mismatch.
    for (int cmd = 0; cmd < REDIS_CMD_MAX; cmd++) {
        const kelvoClusterCommandEntry &row = kelvoClusterCommandTable[cmd];
        std::string name = nameOf(cmd);
        EXPECT_EQ(row.flags, expectedFlags(name)) << name;
        if (notOffered.count(name)) {
            EXPECT_EQ(row.cmd, 0) << name;
            EXPECT_EQ(row.callback, nullptr) << name;
            EXPECT_EQ(row.keyAt, nullptr) << name;
            continue;
        }
        // An offered row carries its own id, and the getter must return that very row, not a copy.
        EXPECT_EQ(row.cmd, cmd) << name;
        auto callback = callbacks.find(name);
        EXPECT_EQ(row.callback, callback == callbacks.end() ? nullptr : callback->second) << name;
        auto locator = locators.find(name);
        EXPECT_EQ(row.keyAt, locator == locators.end() ? nullptr : locator->second) << name;
        EXPECT_EQ(kelvoGetClusterCommandRCmd(cmd), &row) << name;
    }
}

TEST(ClusterRoutingTable, RowCounts)
{
    std::map<uint32_t, int> byFlags;
    int withCallback = 0;
    for (int cmd = 0; cmd < REDIS_CMD_MAX; cmd++) {
        const kelvoClusterCommandEntry &row = kelvoClusterCommandTable[cmd];
        // A row with no flags must be empty apart from them: cmd 0 and no callback.
        if (row.flags == 0) {
            EXPECT_TRUE(row.cmd == 0 && row.callback == nullptr) << nameOf(cmd);
            byFlags[0]++;
            continue;
        }
        byFlags[row.flags]++;
        withCallback += row.callback != nullptr;
    }
    const uint32_t route = KELVO_CLUSTER_ROUTABLE, splits = KELVO_CLUSTER_SPLIT, read = KELVO_CLUSTER_READONLY;
    // 70 + 137 + 95 + 4 + 1 = 307, every row, which agrees with the REDIS_CMD_MAX check below.
    const std::map<uint32_t, int> expected = {
        {0, 70}, {route, 137}, {route | read, 95}, {route | splits, 4}, {route | splits | read, 1}};
    EXPECT_EQ(byFlags, expected);
    EXPECT_EQ(withCallback, 29);
    EXPECT_EQ(REDIS_CMD_MAX, 307);
}

TEST(ClusterRoutingTable, UnknownCommandRow)
{
    // The row for an unknown command is routable with no callback or locator.
    EXPECT_EQ(kelvoClusterUnknownCmd.callback, nullptr);
    EXPECT_EQ(kelvoClusterUnknownCmd.cmd, REDIS_CMD_UNKNOWN);
    EXPECT_EQ(kelvoClusterUnknownCmd.flags, KELVO_CLUSTER_ROUTABLE);
    EXPECT_EQ(kelvoClusterUnknownCmd.keyAt, nullptr);
}

using ClusterRoutingTableDeathTest = ::testing::Test;

TEST_F(ClusterRoutingTableDeathTest, RowOfAnIdOutOfRangeOrNotOffered)
{
    // The threadsafe style runs the death test in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Parentheses and brackets are escaped because the expected message is matched as a regular
    // expression.
    const char *refused = "kelvoGetClusterCommandRCmd\\(\\): Assertion 'cmd >= 0 && cmd < REDIS_CMD_MAX && "
                          "kelvoClusterCommandTable\\[cmd\\].cmd == cmd' failed";
    // One id past the end of the table, the unknown id and a not-offered command all fail the
    // getter's check. Each is expected to end the child with SIGSEGV after printing that message.
    for (int cmd : {int(REDIS_CMD_MAX), int(REDIS_CMD_UNKNOWN), int(REDIS_CMD_BITFIELD)})
        EXPECT_EXIT(kelvoGetClusterCommandRCmd(cmd), testing::KilledBySignal(SIGSEGV), refused) << cmd;
}
