/*
 * Chooses which node of a shard serves a read. kelvoClusterTryDistribute may send a read to a
 * replica up front, following the distribute mode. After a failure,
 * kelvoClusterGetFailoverStrategy builds an ordered list of candidates for the failed node's
 * shard; kelvoClusterTryFailover walks it with a cursor, and kelvoClusterFreeFailoverStrategy
 * releases it. A replica is used only once replicaUsable agrees: its link must not be busy, an
 * unhealthy replica is asked again only after a wait through CLUSTER SHARDS, and ROLE and READONLY
 * are sent by kelvoClusterEnsureReplicaReady. The node flags READY and UNHEALTHY, together with
 * lastHealthCheck, are the state these functions share.
 */
#include "cluster/replicas.h"

#include "catalog/cmdids.h"
#include "client/connection.h"
#include "cluster/candidates.h"
#include "cluster/topology.h"
#include "commands/commands.h"
#include "runtime/fatal.h"
#include "wire/reply.h"

#include <algorithm>
#include <cstring>
#include <ctime>

extern "C" {
#include "Zend/zend_exceptions.h"
#include "ext/random/php_random.h"
}

namespace {

// Ready-encoded requests appended as they are; each use passes sizeof minus 1 so the terminating
// NUL is not sent.
constexpr char kRoleRequest[] = "*1\r\n$4\r\nROLE\r\n";
constexpr char kReadonlyRequest[] = "*1\r\n$8\r\nREADONLY\r\n";
/* Up to this many replicas are shuffled on the stack. */
constexpr uint64_t kStackReplicas = 64;

// Adapts php_mt_rand to the draw callback shape that the shuffle and the candidate builder take;
// the argument is unused.
uint32_t mtDraw(void *) { return php_mt_rand(); }

int64_t nowSeconds() { return static_cast<int64_t>(time(nullptr)); }

kelvoClusterNode *nodeAt(const kelvoClusterObject *cobj, zend_long idx)
{
    kelvoAssert(idx >= 0 && static_cast<uint64_t>(idx) < cobj->nodes);
    return cobj->node[idx];
}

/* Seconds between health questions to an unhealthy replica; without a setting, a new draw each time. */
int64_t healthWaitSeconds()
{
    // A setting below 1, including the default of 0, gives a fresh draw from 0 to 60 seconds on
    // each call; a setting of 5 always waits 5 seconds.
    zend_long wait = zend_ini_long(const_cast<char *>("kelvo.cluster.shard_health_wait_time"),
                                   sizeof "kelvo.cluster.shard_health_wait_time" - 1, 0);
    return wait < 1 ? php_mt_rand_range(0, 60) : wait;
}

void markUnhealthy(kelvoClusterNode *node)
{
    // Clearing READY means READONLY is sent again once the node recovers; the timestamp starts the
    // wait before the next health question.
    node->flags = static_cast<uint8_t>((node->flags & ~KELVO_NODE_READY) | KELVO_NODE_UNHEALTHY);
    node->lastHealthCheck = nowSeconds();
}

/* Whether a replica may take a read now: healthy (or found healthy again), ROLE checked, READONLY sent. */
bool replicaUsable(kelvoClusterNode *node)
{
    /* Its replies belong to the caller's block or subscriptions: no read of ours goes there. */
    if (kelvoClusterNodeLinkBusy(node))
        return false;
    // With lastHealthCheck at 100 and a wait of 30, the replica is refused until 130. The time is
    // stamped before the check, so a failed check also waits a full interval.
    if (node->flags & KELVO_NODE_UNHEALTHY) {
        int64_t now = nowSeconds();
        if (now < node->lastHealthCheck + healthWaitSeconds())
            return false;
        node->lastHealthCheck = now;
        if (kelvoClusterNodeCheckHealth(node) != 0 || (node->flags & KELVO_NODE_UNHEALTHY))
            return false;
    }
    /* A broken link is replaced at the next sync, and READONLY does not carry over to the new one. */
    const kelvoLink &link = node->ro.link;
    // A ready link that already holds READY returns at once. Any other link has READY cleared if
    // it is broken and then goes through kelvoClusterEnsureReplicaReady.
    if (link.state != KELVO_LINK_READY || !link.ctx || link.ctx->err)
        node->flags &= ~KELVO_NODE_READY;
    else if (node->flags & KELVO_NODE_READY)
        return true;
    return kelvoClusterEnsureReplicaReady(node) == 0;
}

/* Clears an exception that candidates raised, leaving one the caller came with. */
void clearCandidateException(const zend_object *before)
{
    // Only an exception raised after `before` was captured is cleared; one that was already
    // pending is left in place.
    if (EG(exception) && EG(exception) != before)
        zend_clear_exception();
}

bool stringReplyIs(const kelvoReply *r, const char *text, size_t len)
{
    // Accepts a bulk string or a status reply with an exact, case-sensitive byte match.
    return (r->type == KELVO_REPLY_STRING || r->type == KELVO_REPLY_STATUS) && ZSTR_LEN(r->v.str) == len &&
           memcmp(ZSTR_VAL(r->v.str), text, len) == 0;
}

/* A replica that follows its primary: "slave" or "replica" first, "connected" fourth. */
bool roleAcceptable(const kelvoReply *r)
{
    // Requiring more than 3 elements makes element[3] exist before it is read.
    return r && r->type == KELVO_REPLY_ARRAY && r->elements > 3 &&
           (stringReplyIs(r->v.element[0], "slave", 5) || stringReplyIs(r->v.element[0], "replica", 7)) &&
           stringReplyIs(r->v.element[3], "connected", 9);
}

/* Appends a ready request on the node's link; on failure the link's error is thrown. */
int appendRaw(kelvoClusterNode *node, const char *request, size_t len)
{
    // Appending only buffers the request; its reply is read separately through kelvoGetReply.
    kelvoLink *link = &node->ro.link;
    if (redisAppendFormattedCommand(link->ctx, request, len) == REDIS_OK)
        return 0;
    kelvoLinkErrorSet(link, link->ctx);
    kelvoLinkThrowException(link);
    return -1;
}

// A missing name on either side never matches.
bool sameHost(const zend_string *a, const zend_string *b) { return a && b && zend_string_equals(a, b); }

/* The node's own entry in a topology: its port, and its host or another name of it. */
const kelvoTopoNode *findSelf(const kelvoTopology *topo, const zend_string *host, zend_long port)
{
    for (uint32_t i = 0; i < topo->count; i++) {
        const kelvoTopoNode &n = topo->nodes[i];
        // The port must match, and then any of the entry's host, ip or hostname may equal the
        // node's host.
        if (n.port == port && (sameHost(n.host, host) || sameHost(n.ip, host) || sameHost(n.hostname, host)))
            return &n;
    }
    return nullptr;
}

/* The primary of a node's shard (itself for a primary); -1 when no primary lists it any more. */
zend_long shardPrimaryOf(const kelvoClusterObject *cobj, zend_long idx)
{
    // A replica's primary is found by searching each primary's replica list; the first primary
    // that lists the index wins.
    if (nodeAt(cobj, idx)->flags & KELVO_NODE_PRIMARY)
        return idx;
    for (uint64_t p = 0; p < cobj->nodes; p++) {
        const kelvoClusterNode *primary = cobj->node[p];
        if (!(primary->flags & KELVO_NODE_PRIMARY) || !primary->replicaIdx)
            continue;
        const zend_long *begin = primary->replicaIdx, *end = begin + primary->replicas;
        if (std::find(begin, end, idx) != end)
            return static_cast<zend_long>(p);
    }
    /* A topology read since may have dropped it from its shard: nothing to fail over to. */
    return -1;
}

struct ZoneMatch {
    const kelvoClusterObject *cobj;
    const zend_string *zone;
};

bool inClientZone(int64_t idx, void *arg)
{
    const ZoneMatch *m = static_cast<const ZoneMatch *>(arg);
    const kelvoLink &link = nodeAt(m->cobj, idx)->ro.link;
    // Used by kelvoMoveMatchesFirst. strnlen bounds the zone read to the size of the az array, and
    // link.hello is passed on to kelvoZoneMatches.
    return kelvoZoneMatches(ZSTR_VAL(m->zone), ZSTR_LEN(m->zone), link.az, strnlen(link.az, sizeof link.az),
                            link.hello != 0);
}

} // namespace

// Returns 0 with the chosen replica in *out, and -1 when no replica is chosen. RANDOM and ALL
// leave the primary one share in n+1: with 2 replicas, a draw of 2 mod 3 returns -1. RANDOM and
// RANDOM_REPLICA try one replica, while ALL and REPLICAS try up to n.
int kelvoClusterTryDistribute(zend_long *out, zend_long nodeIdx, kelvoClusterObject *cobj)
{
    int32_t mode = cobj->distribute;
    if (mode == KELVO_DISTRIBUTE_NONE || nodeIdx < 0 || static_cast<uint64_t>(nodeIdx) >= cobj->nodes)
        return -1;
    const kelvoClusterNode *primary = cobj->node[nodeIdx];
    uint64_t n = primary->replicas;
    if (!(primary->flags & KELVO_NODE_PRIMARY) || n == 0 || !primary->replicaIdx)
        return -1;
    uint64_t tries;
    switch (mode) {
    case KELVO_DISTRIBUTE_RANDOM:
        if (php_mt_rand() % (n + 1) == n)
            return -1;
        tries = 1;
        break;
    case KELVO_DISTRIBUTE_ALL:
        if (php_mt_rand() % (n + 1) == n)
            return -1;
        tries = n;
        break;
    case KELVO_DISTRIBUTE_RANDOM_REPLICA:
        tries = 1;
        break;
    case KELVO_DISTRIBUTE_REPLICAS:
        tries = n;
        break;
    default:
        kelvoUnreachable();
    }

    int64_t stack[kStackReplicas];
    // Up to 64 replicas are shuffled in the stack array; more than that uses a heap copy, which is
    // freed at the end.
    int64_t *order = n <= kStackReplicas ? stack : static_cast<int64_t *>(safe_emalloc(n, sizeof *order, 0));
    std::copy(primary->replicaIdx, primary->replicaIdx + n, order);
    kelvoShuffleNodes(order, n, mtDraw, nullptr);
    const zend_string *zone = cobj->tmpl.opts.availabilityZone;
    // Replicas in the client's zone are moved to the front of the shuffled order; with a single
    // replica there is nothing to reorder.
    if (zone && n >= 2) {
        ZoneMatch match{cobj, zone};
        kelvoMoveMatchesFirst(order, n, inClientZone, &match);
    }

    const zend_object *before = EG(exception);
    int rc = -1;
    // Candidates are taken in shuffled, zone-first order, so with tries of 1 only the first one is
    // asked.
    for (uint64_t i = 0; i < tries; i++) {
        if (replicaUsable(nodeAt(cobj, order[i]))) {
            *out = order[i];
            rc = 0;
            break;
        }
    }
    // Failures raised by replicas that were passed over do not reach the caller.
    clearCandidateException(before);
    if (order != stack)
        efree(order);
    return rc;
}

kelvoClusterFailoverStrategy *kelvoClusterGetFailoverStrategy(const kelvoClusterCommandEntry *row, zend_long failedIdx,
                                                              kelvoClusterObject *cobj)
{
    /* A row with a callback sends to the node its caller named: no other node will do. */
    if (cobj->failover == KELVO_FAILOVER_NONE || !row || !(row->flags & KELVO_CLUSTER_READONLY) || row->callback)
        return nullptr;
    // A node that no primary lists any more has no shard to fail over within.
    zend_long primaryIdx = shardPrimaryOf(cobj, failedIdx);
    if (primaryIdx < 0)
        return nullptr;
    const kelvoClusterNode *primary = cobj->node[primaryIdx];
    uint64_t n = primary->replicaIdx ? primary->replicas : 0;
    // Sized at n+1, which is the shard's replicas plus its primary.
    zend_long *candidates = static_cast<zend_long *>(safe_emalloc(n + 1, sizeof(zend_long), 0));
    uint64_t count = kelvoFailoverCandidates(cobj->failover, primaryIdx, primary->replicaIdx, n, failedIdx, mtDraw,
                                             nullptr, candidates);
    // With no candidates, nothing is kept and the caller gets nullptr.
    if (count == 0) {
        efree(candidates);
        return nullptr;
    }
    auto *strategy = static_cast<kelvoClusterFailoverStrategy *>(emalloc(sizeof(kelvoClusterFailoverStrategy)));
    strategy->candidates = candidates;
    strategy->count = count;
    strategy->cursor = 0;
    return strategy;
}

int kelvoClusterTryFailover(zend_long *out, kelvoClusterFailoverStrategy *strategy, kelvoClusterObject *cobj)
{
    if (!strategy)
        return -1;
    // The cursor advances before the check, so across repeated calls each candidate is tried only
    // once. A primary is taken without checks, while a replica must pass replicaUsable.
    while (strategy->cursor < strategy->count) {
        zend_long idx = strategy->candidates[strategy->cursor++];
        kelvoClusterNode *node = nodeAt(cobj, idx);
        if ((node->flags & KELVO_NODE_PRIMARY) || replicaUsable(node)) {
            /* The candidates skipped on the way and the failed node are not this command's failure. */
            if (EG(exception))
                zend_clear_exception();
            *out = idx;
            return 0;
        }
    }
    return -1;
}

// Accepts nullptr, which kelvoClusterGetFailoverStrategy returns when there is no failover.
void kelvoClusterFreeFailoverStrategy(kelvoClusterFailoverStrategy *strategy)
{
    if (!strategy)
        return;
    efree(strategy->candidates);
    efree(strategy);
}

int kelvoClusterEnsureReplicaReady(kelvoClusterNode *node)
{
    kelvoAssert(node != NULL);
    // A busy link is left untouched: no flag changes and no requests.
    if (kelvoClusterNodeLinkBusy(node))
        return -1;
    if (kelvoSyncObject(&node->ro, KELVO_LINK_READY, true) != 0) {
        node->flags &= ~KELVO_NODE_READY;
        return -1;
    }
    kelvoReply *reply = nullptr;
    // Short-circuits: the reply is read only if the append worked, and the role is judged only if
    // a reply arrived.
    bool accepted = appendRaw(node, kRoleRequest, sizeof kRoleRequest - 1) == 0 &&
                    kelvoGetReply(&node->ro, KELVO_REPLY_ARRAY, 1, &reply) == 0 && roleAcceptable(reply);
    kelvoReplyFree(reply);
    if (!accepted) {
        // A node that is not a connected replica, or that did not answer ROLE, waits out the
        // health interval before it is tried again.
        markUnhealthy(node);
        return -1;
    }
    reply = nullptr;
    accepted = appendRaw(node, kReadonlyRequest, sizeof kReadonlyRequest - 1) == 0 &&
               kelvoGetReply(&node->ro, KELVO_REPLY_STATUS, 1, &reply) == 0;
    kelvoReplyFree(reply);
    if (!accepted) {
        // A failed READONLY drops the link but keeps its error; READY stays clear, so the next use
        // starts over.
        kelvoClusterDiscardFailedNodeLink(node);
        return -1;
    }
    node->flags |= KELVO_NODE_READY;
    return 0;
}

// Returns 0 whenever the topology parsed, even when the node is missing from it; in that case its
// UNHEALTHY flag is left as it was.
int kelvoClusterNodeCheckHealth(kelvoClusterNode *node)
{
    kelvoAssert(node != NULL);
    if (kelvoClusterNodeLinkBusy(node))
        return -1;
    robj *ro = &node->ro;
    if (kelvoSyncObject(ro, KELVO_LINK_READY, true) != 0)
        return -1;
    rrc req;
    kelvoRespCmdInitCmd(&req, KELVO_INITIALIZED, REDIS_CMD_CLUSTER);
    kelvoRespCmdCatLen(&req, "SHARDS", 6);
    kelvoReply *reply = nullptr;
    int rc = kelvoRespCmdSend(&reply, &ro->link, &ro->info, &ro->opts.retry, &req, 0, nullptr, nullptr);
    kelvoRespCmdRelease(&req);
    // A failed send marks the node unhealthy and drops its link. A reply of the wrong type returns
    // -1 without touching the flags.
    if (rc != 0) {
        kelvoReplyFree(reply);
        node->flags |= KELVO_NODE_UNHEALTHY;
        kelvoClusterDiscardFailedNodeLink(node);
        return -1;
    }
    if (reply->type != KELVO_REPLY_ARRAY) {
        kelvoReplyFree(reply);
        return -1;
    }
    zend_long port;
    zend_string *host = redisInfoEndpointParts(&ro->info, &port);
    kelvoTopology topo;
    kelvoTopologyInit(&topo);
    // The node's own host and TLS setting are passed in to interpret the CLUSTER SHARDS reply.
    rc = kelvoTopologyFromShards(&topo, reply, host, ro->info.tls.enabled != 0);
    if (const kelvoTopoNode *self = rc == 0 ? findSelf(&topo, host, port) : nullptr) {
        /* A replica of the topology carries its health; a primary answered as one that serves. */
        if (self->flags & KELVO_NODE_UNHEALTHY)
            node->flags |= KELVO_NODE_UNHEALTHY;
        else
            node->flags &= ~KELVO_NODE_UNHEALTHY;
    }
    kelvoTopologyRelease(&topo);
    zend_string_release(host);
    kelvoReplyFree(reply);
    return rc == 0 ? 0 : -1;
}

void kelvoClusterDiscardFailedNodeLink(kelvoClusterNode *node)
{
    kelvoAssert(node != NULL);
    kelvoLink *link = &node->ro.link;
    // The context's error is copied into the link first, so the saved fields hold the latest
    // failure.
    if (link->ctx && link->ctx->err)
        kelvoLinkErrorSet(link, link->ctx);
    // The error fields are saved around kelvoLinkFree and written back, so the link's last error
    // can still be read after the link is gone.
    uint32_t err = link->err, sslErr = link->sslErr;
    char errstr[sizeof link->errstr];
    memcpy(errstr, link->errstr, sizeof errstr);
    kelvoLinkFree(link);
    link->err = err;
    link->sslErr = sslErr;
    memcpy(link->errstr, errstr, sizeof errstr);
    // Clearing connState drops the WATCH state that kelvoClusterNodeLinkBusy checks, and clearing
    // READY makes READONLY go out again on the next link.
    node->ro.connState = 0;
    node->flags &= ~KELVO_NODE_READY;
}
