/* One cluster command from its method to its return value: routing, cache, sending, redirections, splits. */
#include "cluster/execute.h"
#include "cache/keylease.h"
#include "cluster/replicas.h"
#include "cluster/slots.h"
#include "cluster/topology.h"
#include "cluster/transaction.h"
#include "commands/cmdroles.h"
#include "client/connection.h"
#include "commands/multi.h"
#include "commands/reads.h"
#include "runtime/exception.h"
#include "runtime/fatal.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "shm/epoch.h"

extern "C" {
#include "zend_exceptions.h"
}

#include <cstring>
#include <utility>
#include <vector>

bool kelvoClusterSplitAddress(const char *addr, size_t len, size_t *hostLen, zend_long *port)
{
    const char *colon = static_cast<const char *>(memrchr(addr, ':', len));
    if (!colon || colon == addr + len - 1)
        return false;
    zend_long value = 0;
    for (const char *p = colon + 1; p < addr + len; p++) {
        if (*p < '0' || *p > '9' || value > 65535)
            return false;
        value = value * 10 + (*p - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    *hostLen = static_cast<size_t>(colon - addr);
    *port = value;
    return true;
}

int kelvoClusterHandleRedirectionError(const kelvoReply *err, uint32_t *slot, zend_long *target, bool *ask,
                                       const redisInfo *replied, kelvoClusterObject *cobj)
{
    kelvoAssert(err != NULL && err->type == KELVO_REPLY_ERROR);
    const char *s = ZSTR_VAL(err->v.str);
    size_t len = ZSTR_LEN(err->v.str), at;
    if (len > 6 && memcmp(s, "MOVED ", 6) == 0) {
        *ask = false;
        at = 6;
    } else if (len > 4 && memcmp(s, "ASK ", 4) == 0) {
        *ask = true;
        at = 4;
    } else {
        return -1;
    }
    uint32_t number = 0;
    size_t digits = 0;
    for (; at < len && s[at] >= '0' && s[at] <= '9' && digits < 6; at++, digits++)
        number = number * 10 + uint32_t(s[at] - '0');
    if (!digits || number >= kelvoClusterSlotCount || at >= len || s[at] != ' ')
        return -1;
    const char *addr = s + at + 1;
    size_t addrLen = len - at - 1;
    zend_string *full;
    /* ":port" has an empty host (the node that replied); "::1:port" is an IPv6 address. */
    if (addrLen && addr[0] == ':' && !memchr(addr + 1, ':', addrLen - 1))
        full = zend_string_concat2(ZSTR_VAL(replied->host), ZSTR_LEN(replied->host), addr, addrLen);
    else
        full = zend_string_init(addr, addrLen, 0);
    zend_long idx = kelvoClusterFindEndpoint(cobj, ZSTR_VAL(full), ZSTR_LEN(full));
    if (idx < 0) {
        size_t hostLen;
        zend_long port;
        if (!kelvoClusterSplitAddress(ZSTR_VAL(full), ZSTR_LEN(full), &hostLen, &port) || hostLen == 0) {
            zend_string_release(full);
            return -1;
        }
        zend_string *host = zend_string_init(ZSTR_VAL(full), hostLen, 0);
        kelvoClusterNode *node = kelvoClusterCreateNode(host, port, nullptr, KELVO_NODE_PRIMARY, cobj);
        zend_string_release(host);
        if (!node) {
            zend_string_release(full);
            return -1;
        }
        idx = kelvoClusterAppendNode(cobj, node);
        zval value;
        ZVAL_LONG(&value, idx);
        zend_hash_update(&cobj->endpoints, full, &value);
    }
    zend_string_release(full);
    /* ASK moves one command, never the slot. */
    if (!*ask && cobj->slots[number] != idx) {
        if (cobj->slots[number] >= 0) {
            kelvoSlotMove move{number, cobj->slots[number], idx};
            kelvoClusterSlotsMoved(cobj, &move, 1);
        }
        cobj->slots[number] = kelvoSlotOwner(idx);
        kelvoClusterPublishOwner(cobj, number);
        kelvoClusterClearSlotCache(cobj);
    }
    *slot = number;
    *target = idx;
    return 0;
}

namespace {

enum class Outcome { Hit, Sent, Failed };

int reconnectNode(void *arg) { return kelvoReconnect(static_cast<robj *>(arg)); }

bool startsWith(const kelvoReply *reply, const char *prefix)
{
    size_t n = strlen(prefix);
    return ZSTR_LEN(reply->v.str) >= n && memcmp(ZSTR_VAL(reply->v.str), prefix, n) == 0;
}

/*
 * The slot of a cached read's key. A loop that reads one key passes the same string each time: its
 * slot is remembered with a reference to it (a string so held cannot change), and the hash, which
 * everything after the call's parsing waits for, is skipped.
 */
uint32_t keySlot(kelvoClusterObject *cobj, zend_string *key)
{
    if (key == cobj->lastKey)
        return cobj->lastKeySlot;
    uint16_t slot = kelvoClusterHashKey(ZSTR_VAL(key), ZSTR_LEN(key));
    if (cobj->lastKey)
        zend_string_release(cobj->lastKey);
    cobj->lastKey = zend_string_copy(key);
    cobj->lastKeySlot = slot;
    return slot;
}

/* The slot of the command's key: its first argument, or where the row's locator finds the key. */
uint32_t slotOf(kelvoClusterObject *cobj, const kelvoClusterCommandEntry *route, const kelvoCommandInfo *row,
                const kelvoQuerySet *rqs, const rrc *req)
{
    if (row->type == KELVO_CMDTYPE_CACHED && !(req->flags & KELVO_INITIALIZED))
        return rqs->nkeys ? keySlot(cobj, kelvoQuerySetKey(rqs, 0)) : 0;
    uint64_t at = route->keyAt ? route->keyAt(req) : 1;
    return req->pos > at ? kelvoClusterHashKey(kelvoRespCmdArg(req, at), req->args[at].len) : 0;
}

/* A cached read's request, made from its query set when it first has to go out. */
void ensureBuilt(const kelvoCommandInfo *row, kelvoQuerySet *rqs, rrc *req)
{
    if (req->flags & KELVO_INITIALIZED)
        return;
    kelvoRespCmdInitCmd(req, rqs->flags, rqs->cmd);
    row->cached.cnvFn(req, rqs);
}

/* ASKING and the command in one write, then both replies: the command's in *out. */
int sendAsking(robj *ro, rrc *req, kelvoReply **out)
{
    static const char asking[] = "*1\r\n$6\r\nASKING\r\n";
    redisContext *c = ro->link.ctx;
    *out = nullptr;
    kelvoRespCmdFinish(req);
    if (redisAppendFormattedCommand(c, asking, sizeof asking - 1) != REDIS_OK ||
        redisAppendFormattedCommand(c, kelvoRespCmdData(req), kelvoRespCmdLen(req)) != REDIS_OK)
        return -1;
    void *first = nullptr, *second = nullptr;
    if (redisGetReply(c, &first) != REDIS_OK || redisGetReply(c, &second) != REDIS_OK) {
        kelvoReplyFree(static_cast<kelvoReply *>(first));
        kelvoLinkErrorSet(&ro->link, c);
        return -1;
    }
    kelvoReplyFree(static_cast<kelvoReply *>(first));
    *out = static_cast<kelvoReply *>(second);
    return 0;
}

/* The one command of one call on the cluster: what it routes, sends and follows. */
struct Road {
    kelvoClusterObject *cobj;
    const kelvoCommandInfo *row;
    const kelvoClusterCommandEntry *route;
    uint64_t deadline; /* wall-clock microseconds; 0 none */
};

/* The primary that lists replica `idx`; -1 when none does. */
[[gnu::noinline]] zend_long primaryListing(const kelvoClusterObject *cobj, zend_long idx)
{
    for (uint64_t p = 0; p < cobj->nodes; p++) {
        const kelvoClusterNode *node = cobj->node[p];
        for (uint64_t r = 0; r < node->replicas; r++)
            if (node->replicaIdx[r] == idx)
                return zend_long(p);
    }
    return -1;
}

/* The primary of node `idx`'s shard: itself, or the primary that lists it; -1 when none does. */
inline zend_long shardPrimary(const kelvoClusterObject *cobj, zend_long idx)
{
    return (cobj->node[idx]->flags & KELVO_NODE_PRIMARY) ? idx : primaryListing(cobj, idx);
}

/* The cache's answer on a node (never inside MULTI): Hit with the value (or a reported WRONGTYPE). */
bool answerFromCache(const Road &road, zend_long idx, uint32_t slot, kelvoQuerySet *rqs, zval *out, bool *failed)
{
    robj *ro = &road.cobj->node[idx]->ro;
    if (rqs->serverOnly || !ro->link.ep || !kelvoIsCacheEnabled(ro) || kelvoGlobalEpochInit() != 0)
        return false;
    /* Another process may know already that the slot left this shard. */
    if (!road.route->callback) {
        zend_long primary = shardPrimary(road.cobj, idx);
        if (primary < 0 || !kelvoClusterOwnerAgrees(road.cobj, slot, primary))
            return false;
    }
    zval cached;
    ZVAL_UNDEF(&cached);
    int result = road.row->cached.getFn(&cached, rqs, ro);
    if (result == KELVO_RES_MISS) {
        zval_ptr_dtor(&cached);
        return false;
    }
    /* Reported as the single-server client does, on the template's settings, as asked: outside a
     * transaction, whatever one the unpacking's PHP code (a __wakeup) opened meanwhile. */
    robj *tmpl = &road.cobj->tmpl;
    uint64_t mode = tmpl->mode;
    tmpl->mode &= ~kelvoModeMulti;
    kelvoReturnValue(tmpl, result, out, &cached);
    tmpl->mode = mode;
    *failed = result != KELVO_RES_SUCCESS;
    return true;
}

/* Where a command sent into a node's block went instead: the node a MOVED or ASK named. */
struct Redirect {
    zend_long target;
    bool ask;
};

enum class Queueing { Queued, Redirected, Failed };

bool isQueued(const kelvoReply *reply)
{
    return reply->type == KELVO_REPLY_STATUS && zend_string_equals_literal(reply->v.str, "QUEUED");
}

/*
 * One request on node `idx` while the cluster is in a transaction, never sent twice: 0 with its
 * reply (the caller frees it), or -1 after the link's failure was thrown and the transaction aborted.
 */
int sendInTransaction(kelvoClusterObject *cobj, zend_long idx, rrc *req, kelvoReply **reply)
{
    robj *tmpl = &cobj->tmpl;
    robj *ro = &cobj->node[idx]->ro;
    *reply = nullptr;
    if (kelvoRespCmdSend(reply, &ro->link, &ro->info, &ro->opts.retry, req, 1, nullptr, nullptr) != 0) {
        kelvoReplyFree(*reply);
        *reply = nullptr;
        kelvoThrowLinkFailure(ro);
        kelvoClusterAbortTransaction(cobj);
        return -1;
    }
    tmpl->link.lastUse = ro->link.lastUse = kelvoNowMicros();
    return 0;
}

/* A reply the transaction cannot go on after: reported on the template as the server gave it, and the transaction aborted. */
void refuseTransaction(kelvoClusterObject *cobj, const kelvoReply *reply, const char *expecting)
{
    robj *tmpl = &cobj->tmpl;
    if (reply->type == KELVO_REPLY_ERROR)
        kelvoHandleErrorText(&tmpl->lastError, tmpl->opts.flags, ZSTR_VAL(reply->v.str), ZSTR_LEN(reply->v.str));
    else
        kelvoReportWrongType(&tmpl->lastError, tmpl->opts.flags, kelvoReplyTypeToString(reply), expecting,
                             strlen(expecting));
    kelvoClusterAbortTransaction(cobj);
}

/* ASKING ahead of the node's MULTI: sent inside the block it would only be queued, and the command sent back by MOVED. */
int askBeforeMulti(kelvoClusterObject *cobj, zend_long idx)
{
    rrc req{};
    kelvoRespCmdInitLen(&req, KELVO_INITIALIZED, "ASKING", 6);
    kelvoReply *reply;
    int rc = sendInTransaction(cobj, idx, &req, &reply);
    kelvoRespCmdRelease(&req);
    if (rc != 0)
        return -1;
    bool ok = reply->type == KELVO_REPLY_STATUS;
    if (!ok)
        refuseTransaction(cobj, reply, "ASKING");
    kelvoReplyFree(reply);
    return ok ? 0 : -1;
}

/*
 * A MOVED or ASK for a command sent into node `idx`'s block: nothing ran, but the server has
 * marked that block to fail at EXEC. Followed when the node can leave the transaction (its
 * block held nothing else and it holds no watch) and, for ASK, when the target can take the
 * command: a target outside the transaction enters it after ASKING, and one that entered that
 * way takes it as it is; any other would send it back with MOVED and mark its own block.
 */
bool followRedirect(kelvoClusterObject *cobj, zend_long idx, const kelvoReply *reply, Redirect *to)
{
    uint32_t slot;
    if (reply->type != KELVO_REPLY_ERROR ||
        kelvoClusterHandleRedirectionError(reply, &slot, &to->target, &to->ask, &cobj->node[idx]->ro.info, cobj) != 0)
        return false;
    if (!kelvoClusterLeaveTransaction(cobj, idx))
        return false;
    const kelvoClusterNode *target = cobj->node[to->target];
    return !to->ask || !(target->ro.mode & kelvoModeMulti) || (target->flags & KELVO_NODE_ASKING);
}

/* hitStands once the held clock says a look may be due: the look, when it is this process's turn. */
[[gnu::noinline]] bool hitStandsAfterLook(const Road &road, zend_long idx, uint32_t slot)
{
    kelvoClusterObject *cobj = road.cobj;
    zend_long owner = cobj->slots[slot];
    if (road.route->callback || owner < 0 || !kelvoClusterLookDue(cobj) || kelvoClusterLookAtLayout(cobj, owner) != 0)
        return true;
    zend_long primary = shardPrimary(cobj, idx);
    return cobj->slots[slot] == owner && primary >= 0 && kelvoClusterOwnerAgrees(cobj, slot, primary);
}

/*
 * A hit may be all this process sends, so it looks at the layout for moves no push reports, when
 * the host's turn to look is this process's. False when the look found that the slot left the
 * shard of node `idx`: the answer is dropped and the read goes to the slot's owner now.
 * Most hits find no look due: one comparison with the held clock.
 */
inline bool hitStands(const Road &road, zend_long idx, uint32_t slot)
{
    return !kelvoClusterLookMaybeDue(road.cobj) || hitStandsAfterLook(road, idx, slot);
}

/* What the cache says of a cached read on a node. */
enum class Cached {
    Miss,   /* nothing to serve: the read goes to the node */
    Hit,    /* the answer is in `out` */
    Failed, /* a reported error (another type) is the answer */
    Moved,  /* the answer is in `out`, but a look found that the slot left the node's shard */
};

/* The cache's answer on node `idx`, read with the lease clock's millisecond its readying read. */
Cached fromCache(const Road &road, zend_long idx, uint32_t slot, kelvoQuerySet *rqs, zval *out, uint64_t steadyMs)
{
    bool failed = false;
    kelvoLeaseClockHold tick(steadyMs);
    if (!answerFromCache(road, idx, slot, rqs, out, &failed))
        return Cached::Miss;
    if (failed)
        return Cached::Failed;
    return hitStands(road, idx, slot) ? Cached::Hit : Cached::Moved;
}

/*
 * The common cached read, whose slot's owner is known and its link steady: the walk's Route and
 * Ready steps come down to that, so its Cache step is taken at once, without the walk. The owner's
 * object, or null for anything else.
 */
[[gnu::always_inline]] inline robj *steadyOwner(const Road &road, zend_long idx)
{
    kelvoClusterObject *cobj = road.cobj;
    robj *tmpl = &cobj->tmpl;
    if (idx < 0 || road.row->type != KELVO_CMDTYPE_CACHED || road.route->callback || (tmpl->mode & kelvoModeMulti) ||
        cobj->distribute)
        return nullptr;
    robj *ro = &cobj->node[idx]->ro;
    if (!kelvoSyncSteady(ro, KELVO_LINK_READY))
        return nullptr;
    ro->it = tmpl->it;
    return ro;
}

/* Queues the command on its node inside the cluster's transaction, or says where a redirection sends it. */
Queueing queueOnNode(const Road &road, zend_long idx, bool asking, kelvoQuerySet *rqs, rrc *req, zval *out,
                     Redirect *to)
{
    kelvoClusterObject *cobj = road.cobj;
    robj *tmpl = &cobj->tmpl;
    kelvoClusterNode *node = cobj->node[idx];
    robj *ro = &node->ro;
    bool entering = !(ro->mode & kelvoModeMulti);
    if (asking && entering && askBeforeMulti(cobj, idx) != 0)
        return Queueing::Failed;
    if (kelvoClusterJoinTransaction(cobj, idx) != 0)
        return Queueing::Failed;
    if (asking && entering)
        node->flags |= KELVO_NODE_ASKING;
    if (road.row->type == KELVO_CMDTYPE_CACHED)
        ensureBuilt(road.row, rqs, req);
    kelvoReply *reply;
    if (sendInTransaction(cobj, idx, req, &reply) != 0)
        return Queueing::Failed;
    if (!isQueued(reply)) {
        bool followed = followRedirect(cobj, idx, reply, to);
        if (!followed)
            refuseTransaction(cobj, reply, "MULTI");
        kelvoReplyFree(reply);
        return followed ? Queueing::Redirected : Queueing::Failed;
    }
    kelvoReplyFree(reply);
    if (road.row->type == KELVO_CMDTYPE_STANDARD) {
        kelvoQuerySetFromRrc(rqs, req);
        if (road.row->std.keysFn)
            road.row->std.keysFn(rqs, req);
        if (road.row->std.delFn)
            road.row->std.delFn(rqs, ro, nullptr);
    }
    kelvoMultiEntry *entry = kelvoMultiEntryAppend(ro, KELVO_MULTI_QUERY);
    entry->rqs = *rqs;
    rqs->flags &= static_cast<uint8_t>(~KELVO_INITIALIZED);
    ZVAL_COPY_VALUE(&entry->ownEvents, &ro->ownEvents);
    ZVAL_UNDEF(&ro->ownEvents);
    kelvoClusterQueueNode(cobj, idx);
    zval_ptr_dtor(out);
    ZVAL_OBJ_COPY(out, &tmpl->std);
    return Queueing::Queued;
}

/* A reply the command admits, turned into its value with the node's settings. */
void finishReply(const Road &road, robj *ro, kelvoQuerySet *rqs, rrc *req, kelvoReply *reply, zval *out)
{
    zval_ptr_dtor(out);
    kelvoAcceptReply(out, ro, road.row, rqs, req, reply);
    if (Z_ISREF_P(out)) {
        zval value;
        ZVAL_COPY(&value, Z_REFVAL_P(out));
        zval_ptr_dtor(out);
        ZVAL_COPY_VALUE(out, &value);
    }
}

void throwPlain(int code, const char *message) { kelvoThrowException(code, message); }

/* A row with a routing callback names its node: no slot, no replica, no fresh topology moves it. */
bool directed(const Road &road) { return road.route->callback != nullptr; }

/* A read that a replica may serve and that may fail over to another node of its shard. */
bool readonly(const Road &road) { return (road.route->flags & KELVO_CLUSTER_READONLY) != 0 && !directed(road); }

/* The steps of one command's way through the cluster; each step names the next. */
enum class Step {
    Route,    /* the deadline kept, the node the slot names */
    Ready,    /* the node's link readied; a read may move to a replica */
    Queue,    /* inside the cluster's transaction: queued on the node */
    Cache,    /* a cached read answered on the node */
    Send,     /* the request sent, after ASKING when an ASK named the node */
    Answer,   /* the node's reply followed, reported or made into the value */
    NodeLost, /* the node could not be reached: another candidate or a fresh owner */
    Done,
};

/* Where one command (or sub-command) is on its way: everything the steps read and change. */
struct Walk {
    const Road &road;
    kelvoQuerySet *rqs;
    rrc *req;
    zval *out;
    uint32_t slot; /* the slot it was routed by (meaningless for rows with a callback) */
    zend_long idx; /* the node it goes to */
    int hops = 0;  /* redirections and re-routes followed */
    bool asking = false;
    bool afterSend = false; /* the node was lost with the request sent: only what may run twice is resent */
    kelvoClusterFailoverStrategy *strategy = nullptr;
    kelvoReply *reply = nullptr; /* the node's answer, for Answer */
    uint64_t steadyMs = 0;       /* what readying node `idx` read of the lease clock, for Cache */
    Outcome outcome = Outcome::Failed;

    robj *node() const { return &road.cobj->node[idx]->ro; }
};

void dropStrategy(Walk &w)
{
    if (w.strategy)
        kelvoClusterFreeFailoverStrategy(w.strategy);
    w.strategy = nullptr;
}

/* The next candidate of the shard, when the cluster fails over: false when none is left. */
bool failOver(Walk &w)
{
    kelvoClusterObject *cobj = w.road.cobj;
    if (!w.strategy)
        w.strategy = kelvoClusterGetFailoverStrategy(w.road.route, w.idx, cobj);
    zend_long next;
    if (kelvoClusterTryFailover(&next, w.strategy, cobj) != 0)
        return false;
    kelvoClusterDiscardFailedNodeLink(cobj->node[w.idx]);
    w.idx = next;
    return true;
}

/* A MOVED or ASK: the node it names, within the bound on redirections. */
Step redirect(Walk &w, zend_long target, bool ask)
{
    dropStrategy(w);
    if (++w.hops > kelvoClusterMaxRedirections) {
        throwPlain(KELVO_ERR_REDIS, "Too many cluster redirections");
        return Step::Done;
    }
    w.idx = target;
    w.asking = ask;
    return Step::Route;
}

/*
 * The walk's command changes nothing on the server: a cached read, or a request whose own command
 * (the request's once built, else the query's: a raw request carries the command it names) is
 * marked resendable.
 */
bool changesNothing(const Walk &w)
{
    int32_t cmd = (w.req->flags & KELVO_INITIALIZED) ? w.req->cmd : w.rqs->cmd;
    return w.road.row->type == KELVO_CMDTYPE_CACHED || kelvoCmdMayResend(cmd);
}

Step route(Walk &w)
{
    kelvoClusterObject *cobj = w.road.cobj;
    if (w.road.deadline && kelvoNowMicros() >= w.road.deadline) {
        throwPlain(KELVO_ERR_IO, "Timed out attempting to find data in the correct node");
        return Step::Done;
    }
    if (w.idx < 0 && !directed(w.road)) {
        /* An uncovered slot: the map is stale; read it again (rate-limited). */
        kelvoClusterClearSlotCache(cobj);
        kelvoClusterRefreshTopology(cobj, -1, true);
        w.idx = cobj->slots[w.slot];
    }
    if (w.idx < 0) {
        throwPlain(KELVO_ERR_REDIS, "Slot is not covered by any node");
        return Step::Done;
    }
    return Step::Ready;
}

Step ready(Walk &w)
{
    kelvoClusterObject *cobj = w.road.cobj;
    robj *tmpl = &cobj->tmpl;
    robj *ro = w.node();
    bool mayRide = !w.asking && !(tmpl->mode & kelvoModeMulti) && changesNothing(w);
    if (kelvoSyncObject(ro, KELVO_LINK_READY, true, mayRide) != 0) {
        if (tmpl->mode & kelvoModeMulti) {
            kelvoLinkThrowException(&ro->link);
            kelvoClusterAbortTransaction(cobj);
            return Step::Done;
        }
        w.afterSend = false;
        return Step::NodeLost;
    }
    ro->it = tmpl->it;
    w.steadyMs = std::exchange(ro->steadyMs, 0);
    if (tmpl->mode & kelvoModeMulti)
        return Step::Queue;
    if (!w.asking && !w.strategy && readonly(w.road) && cobj->distribute) {
        zend_long other;
        if (kelvoClusterTryDistribute(&other, w.idx, cobj) == 0 && other != w.idx) {
            w.idx = other;
            w.steadyMs = 0;
        }
    }
    /* A new link's handshake not yet answered: nothing is served before the server took the credentials. */
    bool cached = w.road.row->type == KELVO_CMDTYPE_CACHED && !kelvoLinkHelloQueued(&w.node()->link);
    return !w.asking && cached ? Step::Cache : Step::Send;
}

Step queue(Walk &w)
{
    Redirect to{};
    Queueing queued = queueOnNode(w.road, w.idx, w.asking, w.rqs, w.req, w.out, &to);
    if (queued == Queueing::Redirected)
        return redirect(w, to.target, to.ask);
    w.outcome = queued == Queueing::Queued ? Outcome::Sent : Outcome::Failed;
    return Step::Done;
}

Step cache(Walk &w)
{
    switch (fromCache(w.road, w.idx, w.slot, w.rqs, w.out, std::exchange(w.steadyMs, 0))) {
    case Cached::Miss:
        return Step::Send;
    case Cached::Failed:
        w.outcome = Outcome::Failed;
        return Step::Done;
    case Cached::Moved:
        if (++w.hops <= kelvoClusterMaxRedirections) {
            zval_ptr_dtor(w.out);
            ZVAL_NULL(w.out);
            w.idx = w.road.cobj->slots[w.slot];
            return Step::Route;
        }
        break;
    case Cached::Hit:
        break;
    }
    w.outcome = Outcome::Hit;
    return Step::Done;
}

Step sendOnNode(Walk &w)
{
    const kelvoCommandInfo *row = w.road.row;
    robj *ro = w.node();
    if (row->type == KELVO_CMDTYPE_CACHED) {
        ensureBuilt(row, w.rqs, w.req);
        if (row->cached.putFn)
            kelvoQuerySetSampleTickets(w.rqs, ro);
    }
    int sent;
    if (w.asking) {
        sent = sendAsking(ro, w.req, &w.reply);
        w.asking = false;
    } else if (kelvoPollIdleLink(ro) != 0) {
        zend_clear_exception();
        w.afterSend = false;
        return Step::NodeLost;
    } else {
        sent = kelvoRespCmdSend(&w.reply, &ro->link, &ro->info, &ro->opts.retry, w.req, 0, reconnectNode, ro);
    }
    if (sent != 0) {
        kelvoReplyFree(w.reply);
        w.reply = nullptr;
        /* A refused handshake that went out with the request counts as a failed readying (quiet, as ready's). */
        w.afterSend = !ro->link.queuedHello.refused;
        if (!w.afterSend)
            zend_clear_exception();
        return Step::NodeLost;
    }
    w.road.cobj->tmpl.link.lastUse = ro->link.lastUse = kelvoNowMicros();
    return Step::Answer;
}

/* CLUSTERDOWN drops the slot cache; with MASTERDOWN, from a replica, a read fails over. */
bool shardDownFailsOver(Walk &w, const kelvoReply *reply)
{
    kelvoClusterObject *cobj = w.road.cobj;
    bool down = startsWith(reply, "CLUSTERDOWN");
    if (down)
        kelvoClusterClearSlotCache(cobj);
    return (down || startsWith(reply, "MASTERDOWN")) && readonly(w.road) && cobj->failover &&
           !(cobj->node[w.idx]->flags & KELVO_NODE_PRIMARY) && failOver(w);
}

Step answer(Walk &w)
{
    kelvoClusterObject *cobj = w.road.cobj;
    robj *tmpl = &cobj->tmpl;
    robj *ro = w.node();
    kelvoReply *reply = std::exchange(w.reply, nullptr);
    if (reply->type == KELVO_REPLY_ERROR) {
        uint32_t movedSlot;
        zend_long target;
        bool ask;
        if (kelvoClusterHandleRedirectionError(reply, &movedSlot, &target, &ask, &ro->info, cobj) == 0) {
            kelvoReplyFree(reply);
            return redirect(w, target, ask);
        }
        if (shardDownFailsOver(w, reply)) {
            kelvoReplyFree(reply);
            return Step::Route;
        }
        kelvoHandleErrorText(&tmpl->lastError, tmpl->opts.flags, ZSTR_VAL(reply->v.str), ZSTR_LEN(reply->v.str));
        kelvoReplyFree(reply);
        return Step::Done;
    }
    const rrc *req = w.req;
    if (!kelvoValidateReplyType(req->cmd, reply)) {
        const char *name = req->cmd >= 0 ? kelvoCommandStrings[req->cmd].name : kelvoRespCmdArg(req, 0);
        size_t nameLen = req->cmd >= 0 ? kelvoCommandStrings[req->cmd].len : req->args[0].len;
        kelvoReportWrongType(&tmpl->lastError, tmpl->opts.flags, kelvoReplyTypeToString(reply), name, nameLen);
        kelvoReplyFree(reply);
        return Step::Done;
    }
    finishReply(w.road, ro, w.rqs, w.req, reply, w.out);
    w.outcome = Outcome::Sent;
    return Step::Done;
}

Step nodeLost(Walk &w)
{
    kelvoClusterObject *cobj = w.road.cobj;
    bool mayResend = !w.afterSend || changesNothing(w);
    if (mayResend && readonly(w.road) && cobj->failover && failOver(w))
        return Step::Route;
    if (!directed(w.road) && !(cobj->tmpl.mode & kelvoModeMulti)) {
        /* Even a write that is not resent leaves the map right for the next command. */
        int refreshed = kelvoClusterRefreshTopology(cobj, w.idx, mayResend);
        zend_long owner = cobj->slots[w.slot];
        if (mayResend && refreshed == 0 && owner >= 0 && owner != w.idx && ++w.hops <= kelvoClusterMaxRedirections) {
            kelvoThrowLinkFailure(w.node());
            zend_clear_exception();
            w.idx = owner;
            return Step::Route;
        }
    }
    kelvoThrowLinkFailure(w.node());
    return Step::Done;
}

Step take(Step step, Walk &w)
{
    switch (step) {
    case Step::Route:
        return route(w);
    case Step::Ready:
        return ready(w);
    case Step::Queue:
        return queue(w);
    case Step::Cache:
        return cache(w);
    case Step::Send:
        return sendOnNode(w);
    case Step::Answer:
        return answer(w);
    case Step::NodeLost:
        return nodeLost(w);
    case Step::Done:
        break;
    }
    kelvoUnreachable();
}

/*
 * Routes, sends and follows one command (or sub-command) from node `idx`. `slot` is the slot it
 * was routed by (meaningless for rows with a callback, which name their node).
 */
Outcome runOne(const Road &road, kelvoQuerySet *rqs, rrc *req, zend_long idx, uint32_t slot, zval *out,
               Step first = Step::Route)
{
    Walk w{road, rqs, req, out, slot, idx};
    for (Step step = first; step != Step::Done;)
        step = take(step, w);
    dropStrategy(w);
    kelvoClusterObject *cobj = road.cobj;
    /* Sent, redirected and then queued nowhere: the transaction would commit without it. */
    if (w.outcome == Outcome::Failed && w.hops > 0 && (cobj->tmpl.mode & kelvoModeMulti) && !cobj->multiFailed)
        kelvoClusterAbortTransaction(cobj);
    return w.outcome;
}

/* -- splits ------------------------------------------------------------------------------------------ */

struct SubCommand {
    uint32_t slot;
    rrc req;
    kelvoQuerySet rqs;
    std::vector<uint32_t> positions; /* MGET: where each key's value goes */
};

bool isPairCommand(int32_t cmd) { return cmd == REDIS_CMD_MSET || cmd == REDIS_CMD_MSETNX; }

/* Groups the keys by slot, in the order slots first appear. */
void splitBySlot(const kelvoCommandInfo *row, const kelvoQuerySet *rqs, const rrc *req, std::vector<SubCommand> &subs)
{
    HashTable bySlot;
    zend_hash_init(&bySlot, 8, nullptr, nullptr, 0);
    auto subFor = [&](uint32_t slot) -> SubCommand & {
        if (zval *known = zend_hash_index_find(&bySlot, slot))
            return subs[size_t(Z_LVAL_P(known))];
        zval index;
        ZVAL_LONG(&index, zend_long(subs.size()));
        zend_hash_index_add_new(&bySlot, slot, &index);
        subs.emplace_back();
        SubCommand &sub = subs.back();
        sub.slot = slot;
        sub.req = rrc{};
        kelvoQuerySetClear(&sub.rqs);
        if (row->type == KELVO_CMDTYPE_CACHED) {
            sub.rqs.flags = rqs->flags | KELVO_INITIALIZED;
            sub.rqs.cmd = rqs->cmd;
            sub.rqs.keytype = rqs->keytype;
        } else {
            kelvoRespCmdInitCmd(&sub.req, req->flags, req->cmd);
        }
        return sub;
    };
    if (row->type == KELVO_CMDTYPE_CACHED) {
        for (uint32_t i = 0; i < rqs->nkeys; i++) {
            zend_string *key = kelvoQuerySetKey(rqs, i);
            SubCommand &sub = subFor(kelvoClusterHashKey(ZSTR_VAL(key), ZSTR_LEN(key)));
            kelvoQuerySetAddKey(&sub.rqs, key);
            sub.positions.push_back(i);
        }
    } else {
        uint64_t step = isPairCommand(req->cmd) ? 2 : 1;
        for (uint64_t i = 1; i + step - 1 < req->pos; i += step) {
            SubCommand &sub = subFor(kelvoClusterHashKey(kelvoRespCmdArg(req, i), req->args[i].len));
            for (uint64_t j = i; j < i + step; j++)
                kelvoRespCmdCatLen(&sub.req, kelvoRespCmdArg(req, j), req->args[j].len);
        }
    }
    zend_hash_destroy(&bySlot);
}

void releaseSubs(std::vector<SubCommand> &subs, int outcome)
{
    for (SubCommand &sub : subs) {
        kelvoQuerySetRelease(&sub.rqs, outcome);
        kelvoRespCmdRelease(&sub.req);
    }
}

void startAccumulator(int32_t cmd, zval *acc)
{
    switch (cmd) {
    case REDIS_CMD_DEL:
    case REDIS_CMD_UNLINK:
        ZVAL_LONG(acc, 0);
        break;
    case REDIS_CMD_MSET:
        ZVAL_TRUE(acc);
        break;
    case REDIS_CMD_MGET:
    case REDIS_CMD_MSETNX:
        array_init(acc);
        break;
    default:
        kelvoUnreachable();
    }
}

/* The bytes of the key prefix in front of argument `i` (0 when it has none). */
size_t prefixLength(const rrc *req, uint64_t i, const zend_string *prefix)
{
    size_t skip = prefix ? ZSTR_LEN(prefix) : 0;
    size_t len = req->args[i].len;
    return skip && len >= skip && memcmp(kelvoRespCmdArg(req, i), ZSTR_VAL(prefix), skip) == 0 ? skip : 0;
}

/* Inside a transaction: what EXEC needs to fold this part as `fold` does (MGET's positions, MSETNX's keys). */
void notePart(int32_t cmd, const SubCommand &sub, const zend_string *prefix, zval *parts)
{
    zval data;
    array_init(&data);
    if (cmd == REDIS_CMD_MGET) {
        for (uint32_t position : sub.positions)
            add_next_index_long(&data, position);
    } else if (cmd == REDIS_CMD_MSETNX) {
        for (uint64_t i = 1; i < sub.req.pos; i += 2) {
            size_t cut = prefixLength(&sub.req, i, prefix);
            add_next_index_stringl(&data, kelvoRespCmdArg(&sub.req, i) + cut, sub.req.args[i].len - cut);
        }
    }
    add_next_index_zval(parts, &data);
}

/* Folds one sub-command's result; false when it cannot be folded (the command fails). */
bool fold(int32_t cmd, zval *acc, const SubCommand &sub, zval *result, const zend_string *prefix)
{
    switch (cmd) {
    case REDIS_CMD_DEL:
    case REDIS_CMD_UNLINK:
        ZVAL_LONG(acc, Z_LVAL_P(acc) + zval_get_long(result));
        return true;
    case REDIS_CMD_MSET:
        if (!zend_is_true(result))
            ZVAL_FALSE(acc);
        return true;
    case REDIS_CMD_MSETNX: {
        for (uint64_t i = 1; i < sub.req.pos; i += 2) {
            size_t cut = prefixLength(&sub.req, i, prefix);
            zval value;
            ZVAL_COPY(&value, result);
            zend_symtable_str_update(Z_ARRVAL_P(acc), kelvoRespCmdArg(&sub.req, i) + cut, sub.req.args[i].len - cut,
                                     &value);
        }
        return true;
    }
    case REDIS_CMD_MGET: {
        if (Z_TYPE_P(result) != IS_ARRAY || zend_hash_num_elements(Z_ARRVAL_P(result)) != sub.positions.size())
            return false;
        size_t j = 0;
        zval *value;
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(result), value)
        {
            Z_TRY_ADDREF_P(value);
            zend_hash_index_update(Z_ARRVAL_P(acc), sub.positions[j++], value);
        }
        ZEND_HASH_FOREACH_END();
        return true;
    }
    default:
        kelvoUnreachable();
    }
}

/* Values in key order, whatever order the sub-commands filled them in. */
void orderList(zval *acc)
{
    uint32_t count = zend_hash_num_elements(Z_ARRVAL_P(acc));
    zval list;
    array_init_size(&list, count);
    for (uint32_t i = 0; i < count; i++) {
        zval *value = zend_hash_index_find(Z_ARRVAL_P(acc), i);
        kelvoAssert(value != NULL);
        Z_TRY_ADDREF_P(value);
        add_next_index_zval(&list, value);
    }
    zval_ptr_dtor(acc);
    ZVAL_COPY_VALUE(acc, &list);
}

Outcome runSplit(const Road &road, kelvoQuerySet *rqs, rrc *req, std::vector<SubCommand> &subs, zval *out)
{
    kelvoClusterObject *cobj = road.cobj;
    int32_t cmd = road.row->type == KELVO_CMDTYPE_CACHED ? rqs->cmd : req->cmd;
    bool multi = (cobj->tmpl.mode & kelvoModeMulti) != 0;
    zval acc;
    startAccumulator(cmd, &acc);
    Outcome outcome = Outcome::Sent;
    bool allHits = true;
    /* Inside a transaction the parts are queued, and EXEC folds them back into one result of the call. */
    size_t queuedFrom = cobj->tmpl.pipe.count;
    zval parts;
    ZVAL_UNDEF(&parts);
    if (multi)
        array_init_size(&parts, uint32_t(subs.size()));
    for (SubCommand &sub : subs) {
        zval result;
        ZVAL_NULL(&result);
        Outcome one = runOne(road, &sub.rqs, &sub.req, cobj->slots[sub.slot], sub.slot, &result);
        allHits = allHits && one == Outcome::Hit;
        if (one == Outcome::Failed || (!multi && !fold(cmd, &acc, sub, &result, cobj->tmpl.opts.prefix))) {
            zval_ptr_dtor(&result);
            outcome = Outcome::Failed;
            break;
        }
        zval_ptr_dtor(&result);
        if (multi)
            notePart(cmd, sub, cobj->tmpl.opts.prefix, &parts);
        kelvoQuerySetRelease(&sub.rqs, one == Outcome::Hit ? KELVO_RQS_OUTCOME_HIT : KELVO_RQS_OUTCOME_MISS);
        kelvoRespCmdRelease(&sub.req);
    }
    releaseSubs(subs, KELVO_RQS_OUTCOME_ERROR);
    zval_ptr_dtor(out);
    if (outcome == Outcome::Failed) {
        zval_ptr_dtor(&acc);
        zval_ptr_dtor(&parts);
        ZVAL_FALSE(out);
        return outcome;
    }
    if (multi) {
        zval_ptr_dtor(&acc);
        kelvoClusterQueueGroup(cobj, queuedFrom, cmd, &parts);
        ZVAL_OBJ_COPY(out, &cobj->tmpl.std);
        return outcome;
    }
    if (cmd == REDIS_CMD_MGET)
        orderList(&acc);
    ZVAL_COPY_VALUE(out, &acc);
    return allHits ? Outcome::Hit : Outcome::Sent;
}

/* The walk's deadline: the read timeout from now, when one is set; 0 none. */
uint64_t deadlineOf(const robj *tmpl)
{
    struct timeval tv = tmpl->info.readTimeout;
    if (!timerisset(&tv))
        return 0;
    return kelvoNowMicros() + uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec);
}

/*
 * The cache's answer, at once, to a cached read whose slot's owner is known and its link steady
 * (the walk's Route and Ready steps come down to that). False when the read is not one. A hit is
 * answered before the deadline's clock is read: it waits for nothing.
 */
bool askedAtOnce(const Road &road, zend_long node, uint32_t slot, kelvoQuerySet *rqs, zval *out, Cached *verdict)
{
    robj *owner = steadyOwner(road, node);
    if (!owner)
        return false;
    *verdict = fromCache(road, node, slot, rqs, out, std::exchange(owner->steadyMs, 0));
    return true;
}

/*
 * The common hit's short way: a one-key call whose slot's owner is known, steady and agreed by the
 * host, answered by the row's hit role before a query set is made. False for anything else, and
 * when the host's look at the layout, taken first when due, found that the slot moved: the call
 * then takes its whole way, as if this had not been tried.
 */
bool hitAtOnce(zend_execute_data *execute_data, zval *out, kelvoClusterObject *cobj, const kelvoCommandInfo *row,
               const kelvoClusterCommandEntry *route)
{
    robj *tmpl = &cobj->tmpl;
    kelvoCallKey key;
    if (!kelvoPlainCall(tmpl) || !kelvoCallKeyOf(&key, execute_data, tmpl->opts.prefix))
        return false;
    uint32_t slot = key.bytes == ZSTR_VAL(key.arg) ? keySlot(cobj, key.arg) : kelvoClusterHashKey(key.bytes, key.len);
    Road road{cobj, row, route, 0};
    zend_long idx = cobj->slots[slot];
    robj *ro = steadyOwner(road, idx);
    if (!ro || !kelvoCacheMayAnswer(ro))
        return false;
    kelvoLeaseClockHold tick(ro->steadyMs);
    if (!hitStands(road, idx, slot))
        return false;
    /* Read after the look: one taken on the way may have moved the shard's primary. */
    zend_long primary = shardPrimary(cobj, idx);
    if (primary < 0 || !kelvoClusterOwnerAgrees(cobj, slot, primary) || !row->cached.hitFn(out, ro, key.bytes, key.len))
        return false;
    ro->steadyMs = 0;
    kelvoCountCall(KELVO_RQS_OUTCOME_HIT);
    return true;
}

/* The way of one slot's command from node `node`, after what the cache answered at once (null: not asked). */
Outcome walkOne(Road &road, kelvoQuerySet *rqs, rrc *req, zend_long node, uint32_t slot, zval *out,
                const Cached *verdict)
{
    Step first = Step::Route;
    if (verdict) {
        switch (*verdict) {
        case Cached::Hit:
            return Outcome::Hit;
        case Cached::Failed:
            return Outcome::Failed;
        case Cached::Moved:
            /* The slot left the node: the walk takes the read to its owner now. */
            zval_ptr_dtor(out);
            ZVAL_NULL(out);
            node = road.cobj->slots[slot];
            break;
        case Cached::Miss:
            first = Step::Send;
            break;
        }
    }
    road.deadline = deadlineOf(&road.cobj->tmpl);
    return runOne(road, rqs, req, node, slot, out, first);
}

/* `askAtOnce` false: the caller asked the cache at once already (and had no hit to take). */
Outcome process(zval *return_value, kelvoQuerySet *rqs, rrc *req, const kelvoCommandInfo *row,
                const kelvoClusterCommandEntry *route, zend_long node, kelvoClusterObject *cobj, int32_t knownSlot,
                bool askAtOnce = true)
{
    robj *tmpl = &cobj->tmpl;
    Road road{cobj, row, route, 0};
    if ((tmpl->mode & kelvoModeMulti) && cobj->multiFailed) {
        /* Sending it would open a new block on its node and commit what the failure discarded. */
        static const char discarded[] = "Transaction discarded after an earlier error";
        kelvoHandleErrorText(&tmpl->lastError, tmpl->opts.flags, discarded, sizeof discarded - 1);
        return Outcome::Failed;
    }
    if (route->flags & KELVO_CLUSTER_SPLIT) {
        std::vector<SubCommand> subs;
        splitBySlot(row, rqs, req, subs);
        if (subs.size() >= 2) {
            road.deadline = deadlineOf(tmpl);
            return runSplit(road, rqs, req, subs, return_value);
        }
        releaseSubs(subs, 0);
    }
    uint32_t slot = route->callback ? 0 : knownSlot >= 0 ? uint32_t(knownSlot) : slotOf(cobj, route, row, rqs, req);
    Cached verdict;
    bool asked = askAtOnce && askedAtOnce(road, node, slot, rqs, return_value, &verdict);
    return walkOne(road, rqs, req, node, slot, return_value, asked ? &verdict : nullptr);
}

/*
 * The common call, a cached read of one slot: the cache's answer at once, else the whole way.
 * Refused while the client reads a reply.
 */
Outcome processCall(zval *return_value, kelvoQuerySet *rqs, rrc *req, const kelvoCommandInfo *row,
                    const kelvoClusterCommandEntry *route, zend_long node, kelvoClusterObject *cobj, int32_t slot)
{
    if (kelvoRefuseWhileReading(&cobj->tmpl))
        return Outcome::Failed;
    if (slot < 0 || (route->flags & KELVO_CLUSTER_SPLIT))
        return process(return_value, rqs, req, row, route, node, cobj, slot);
    Road road{cobj, row, route, 0};
    Cached verdict;
    if (!askedAtOnce(road, node, uint32_t(slot), rqs, return_value, &verdict))
        return process(return_value, rqs, req, row, route, node, cobj, slot, false);
    return verdict == Cached::Hit ? Outcome::Hit
                                  : walkOne(road, rqs, req, node, uint32_t(slot), return_value, &verdict);
}

} // namespace

int kelvoClusterSendQueued(kelvoClusterObject *cobj, zend_long idx, rrc *req)
{
    kelvoReply *reply;
    if (sendInTransaction(cobj, idx, req, &reply) != 0)
        return -1;
    bool queued = isQueued(reply);
    if (!queued)
        refuseTransaction(cobj, reply, "MULTI");
    kelvoReplyFree(reply);
    return queued ? 0 : -1;
}

int kelvoClusterProcessCommand(zval *return_value, kelvoQuerySet *rqs, rrc *req, const kelvoCommandInfo *row,
                               const kelvoClusterCommandEntry *route, zend_long node, kelvoClusterObject *cobj,
                               int32_t slot)
{
    Outcome outcome = kelvoRefuseWhileReading(&cobj->tmpl)
                          ? Outcome::Failed
                          : process(return_value, rqs, req, row, route, node, cobj, slot);
    if (outcome == Outcome::Failed) {
        zval_ptr_dtor(return_value);
        ZVAL_FALSE(return_value);
        return -1;
    }
    if (outcome == Outcome::Hit)
        kelvoQuerySetRelease(rqs, KELVO_RQS_OUTCOME_HIT);
    return 0;
}

void kelvoClusterCommand(zend_execute_data *execute_data, zval *return_value, int cmd)
{
    kelvoClusterObject *cobj = kelvoClusterGetObjectZVal(ZEND_THIS);
    robj *tmpl = &cobj->tmpl;
    const kelvoCommandInfo *row = kelvoGetCommandRCmd(cmd);
    const kelvoClusterCommandEntry *route = kelvoGetClusterCommandRCmd(cmd);
    if (row->type == KELVO_CMDTYPE_CACHED && row->cached.hitFn && !route->callback &&
        hitAtOnce(execute_data, return_value, cobj, row, route))
        return;
    uint8_t flags = uint8_t(route->flags) | ((tmpl->opts.flags & kelvoOptWithMeta) ? KELVO_REQ_META : 0);
    rrc req{};
    kelvoQuerySet rqs;
    zend_long node = -1;
    int32_t slot = -1;
    bool built;
    kelvoClusterBuildMark mark = kelvoClusterMarkBuild(cobj);
    if (route->callback) {
        kelvoQuerySetClear(&rqs);
        kelvoRespCmdInitCmd(&req, flags, cmd);
        built = route->callback(execute_data, return_value, &req, &node, cobj) == 0;
    } else if (row->type == KELVO_CMDTYPE_CACHED) {
        kelvoQuerySetStart(&rqs, flags, cmd);
        built = row->cached.queryFn(execute_data, return_value, &rqs, tmpl) == 0;
    } else {
        kelvoQuerySetClear(&rqs);
        kelvoRespCmdInitCmd(&req, flags, cmd);
        built = row->std.respFn(execute_data, return_value, &req, tmpl) == 0;
    }
    built = built && kelvoClusterBuildStands(cobj, mark);
    if (built && !route->callback) {
        slot = int32_t(slotOf(cobj, route, row, &rqs, &req));
        node = cobj->slots[slot];
    }
    Outcome outcome = Outcome::Failed;
    if (built)
        outcome = processCall(return_value, &rqs, &req, row, route, node, cobj, slot);
    kelvoQuerySetRelease(&rqs, outcome == Outcome::Hit    ? KELVO_RQS_OUTCOME_HIT
                               : outcome == Outcome::Sent ? KELVO_RQS_OUTCOME_MISS
                                                          : KELVO_RQS_OUTCOME_ERROR);
    /* A request that was never built (a hit builds none) has nothing to release. */
    if (req.flags & KELVO_INITIALIZED)
        kelvoRespCmdRelease(&req);
    if (outcome == Outcome::Failed) {
        zval_ptr_dtor(return_value);
        ZVAL_FALSE(return_value);
    }
}
