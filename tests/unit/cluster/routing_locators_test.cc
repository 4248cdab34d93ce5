// The key locators of the cluster routing table: which argument of a built request routes a
// command whose first argument is no key (scripts and function calls, stream reads).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/cmdinfo.h"
#include "cluster/cluster.h"
#include "wire/command.h"

#include "support/command_engine.h"

namespace {

std::string nameOf(int cmd) { return kelvoCommandStrings[cmd].name; }

} // namespace

TEST(ClusterKeyLocators, FindTheRoutingKey)
{
    struct Case {
        int cmd;
        std::vector<std::string> args; /* after the command name */
        uint64_t key;                  /* index in the request, the name being 0 */
    };
    const Case cases[] = {
        {REDIS_CMD_EVAL, {"return 1", "2", "k1", "k2", "arg"}, 3},
        {REDIS_CMD_EVALSHA_RO, {"0123abcd", "1", "k1"}, 3},
        {REDIS_CMD_FCALL, {"fn", "1", "k1", "arg"}, 3},
        /* No key to go by: where the script or function name hashes, as a keyless call may run anywhere. */
        {REDIS_CMD_EVAL, {"return 1", "0", "arg"}, 1},
        {REDIS_CMD_EVAL, {"return 1", "-1", "arg"}, 1},
        {REDIS_CMD_EVAL, {"return 1", "x", "arg"}, 1},
        {REDIS_CMD_EVAL, {"return 1", "00", "arg"}, 1},
        {REDIS_CMD_EVAL, {"return 1", "1"}, 1},
        {REDIS_CMD_FCALL_RO, {"fn", "0"}, 1},
        {REDIS_CMD_XREAD, {"STREAMS", "s1", "s2", "0", "0"}, 2},
        {REDIS_CMD_XREAD, {"COUNT", "5", "BLOCK", "10", "STREAMS", "s1", "0"}, 6},
        {REDIS_CMD_XREAD, {"count", "5", "streams", "s1", "0"}, 4},
        /* An option value that reads "STREAMS" is no marker. */
        {REDIS_CMD_XREAD, {"COUNT", "streams", "STREAMS", "s1", "0"}, 4},
        {REDIS_CMD_XREADGROUP, {"GROUP", "streams", "streams", "COUNT", "1", "NOACK", "STREAMS", "s1", ">"}, 8},
        {REDIS_CMD_XREADGROUP, {"GROUP", "g", "c", "CLAIM", "100", "STREAMS", "s1", ">"}, 7},
        {REDIS_CMD_XREAD, {"COUNT", "5", "STREAMS"}, 1},
        {REDIS_CMD_XREAD, {"COUNT", "5"}, 1},
    };
    for (const Case &c : cases) {
        rrc req{};
        kelvoRespCmdInitCmd(&req, 0, c.cmd);
        std::string shown = nameOf(c.cmd);
        for (const std::string &arg : c.args) {
            kelvoRespCmdCatLen(&req, arg.data(), arg.size());
            shown += " " + arg;
        }
        EXPECT_EQ(kelvoGetClusterCommandRCmd(c.cmd)->keyAt(&req), c.key) << shown;
        kelvoRespCmdRelease(&req);
    }
}
