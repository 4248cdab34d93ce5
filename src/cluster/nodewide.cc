/* KEYS, SELECT and the subscribe family of Kelvo\Cluster. */
#include "cluster/nodewide.h"
#include "cluster/execute.h"
#include "cluster/replicas.h"
#include "cluster/slots.h"
#include "cluster/transaction.h"
#include "catalog/cmdinfo.h"
#include "client/client.h"
#include "client/connection.h"
#include "commands/commands.h"
#include "commands/multi.h"
#include "runtime/exception.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"
#include "runtime/clock.h"
#include "link/link.h"
#include "wire/reply.h"

#include "zend_exceptions.h"

#include <vector>

namespace {

// Reconnect hook handed to kelvoRespCmdSend together with the node's robj, so a resend after a
// dropped link reconnects that node and not the template.
int reconnectNode(void *arg) { return kelvoReconnect(static_cast<robj *>(arg)); }

/* The nodes node-wide work goes to: primaries that own slots now, in node order. */
std::vector<zend_long> livePrimaries(const kelvoClusterObject *cobj)
{
    // Sized to the node count as an upper bound: kelvoClusterLivePrimaries fills the front and
    // returns how many it wrote, and the resize trims the rest (6 nodes with 3 live primaries
    // leaves 3 entries).
    std::vector<zend_long> nodes(cobj->nodes);
    nodes.resize(kelvoClusterLivePrimaries(cobj, nodes.data()));
    return nodes;
}

std::vector<zend_long> allNodes(const kelvoClusterObject *cobj)
{
    // Every node index, replicas included, in node order; SELECT uses it because every node must
    // follow the cluster's database.
    std::vector<zend_long> nodes;
    for (uint64_t i = 0; i < cobj->nodes; i++)
        nodes.push_back(static_cast<zend_long>(i));
    return nodes;
}

/*
 * Sends the request on a node outside a transaction, with the node's reconnects and resends:
 * 0 with the reply (an error reply is reported on the template and gives -1).
 */
int sendOnNode(kelvoClusterObject *cobj, zend_long idx, rrc *req, kelvoReply **reply)
{
    // Errors are recorded on the template, not on the node, because the caller's error state lives
    // there.
    robj *tmpl = &cobj->tmpl;
    robj *ro = &cobj->node[idx]->ro;
    *reply = nullptr;
    // A node that cannot be made ready gives -1 with *reply left null.
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0 || kelvoPollIdleLink(ro) != 0)
        return -1;
    // On a failed send the partial reply is freed, the link failure is thrown and the node's link
    // is dropped, so the next use starts from a fresh connection.
    if (kelvoRespCmdSend(reply, &ro->link, &ro->info, &ro->opts.retry, req, 0, reconnectNode, ro) != 0) {
        kelvoReplyFree(*reply);
        *reply = nullptr;
        kelvoThrowLinkFailure(ro);
        kelvoClusterDiscardFailedNodeLink(cobj->node[idx]);
        return -1;
    }
    // Both stamps are set because idleTime reads only the template's lastUse.
    tmpl->link.lastUse = ro->link.lastUse = kelvoNowMicros();
    // An error reply counts as failure: its text becomes the template's last error and no reply is
    // handed back.
    if ((*reply)->type == KELVO_REPLY_ERROR) {
        kelvoHandleErrorText(&tmpl->lastError, tmpl->opts.flags, ZSTR_VAL((*reply)->v.str), ZSTR_LEN((*reply)->v.str));
        kelvoReplyFree(*reply);
        *reply = nullptr;
        return -1;
    }
    return 0;
}

/*
 * Queues the request on a node inside the cluster's transaction (the node joins it first): a
 * QUERY entry on the node with the row's keys and delete roles run as at queue time. 0, or -1
 * after the transaction was discarded.
 */
int queueOnNode(kelvoClusterObject *cobj, zend_long idx, const kelvoCommandInfo *row, rrc *req)
{
    // A node that cannot be made ready cannot join, so the whole cluster transaction is aborted
    // rather than left spanning only some nodes.
    robj *ro = &cobj->node[idx]->ro;
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        kelvoClusterAbortTransaction(cobj);
        return -1;
    }
    if (kelvoClusterJoinTransaction(cobj, idx) != 0)
        return -1;
    if (kelvoClusterSendQueued(cobj, idx, req) != 0)
        return -1;
    // The entry's query set is filled now, with the row's key and delete roles applied as at queue
    // time, so the entry holds what the command touched when it was queued.
    kelvoMultiEntry *entry = kelvoMultiEntryAppend(ro, KELVO_MULTI_QUERY);
    kelvoQuerySetClear(&entry->rqs);
    kelvoQuerySetFromRrc(&entry->rqs, req);
    if (row->std.keysFn)
        row->std.keysFn(&entry->rqs, req);
    if (row->std.delFn)
        row->std.delFn(&entry->rqs, ro, nullptr);
    kelvoClusterQueueNode(cobj, idx);
    return 0;
}

/* Builds a standard row's request on the template: false after the builder refused. */
bool buildOnTemplate(zend_execute_data *execute_data, zval *return_value, int cmd, rrc *req,
                     const kelvoCommandInfo **row)
{
    // The mark is taken before the builder runs, so kelvoClusterBuildStands can judge only what
    // this build did.
    kelvoClusterObject *cobj = kelvoClusterGetObjectZVal(ZEND_THIS);
    kelvoClusterBuildMark mark = kelvoClusterMarkBuild(cobj);
    *row = kelvoGetCommandRCmd(cmd);
    // Only standard rows carry the std.respFn builder used below.
    kelvoAssert((*row)->type == KELVO_CMDTYPE_STANDARD);
    kelvoRespCmdInitCmd(req, KELVO_INITIALIZED | KELVO_CLUSTER_ROUTABLE, cmd);
    // Short-circuit: BuildStands is not consulted when the builder already failed.
    return (*row)->std.respFn(execute_data, return_value, req, &cobj->tmpl) == 0 && kelvoClusterBuildStands(cobj, mark);
}

/* The call queued on every node of `nodes`; EXEC folds their results into one, as the call does outside. */
bool queueEverywhere(kelvoClusterObject *cobj, const kelvoCommandInfo *row, rrc *req,
                     const std::vector<zend_long> &nodes)
{
    // The pipe count before queueing marks where this call's entries start; with 4 entries queued
    // earlier and 3 nodes, the group covers the entries added from index 4 on. A failing node
    // returns before any group is made.
    size_t from = cobj->tmpl.pipe.count;
    for (zend_long idx : nodes)
        if (queueOnNode(cobj, idx, row, req) != 0)
            return false;
    kelvoClusterQueueGroup(cobj, from, req->cmd, nullptr);
    return true;
}

/* KEYS's reply of one node (sent again on its own when the first try failed): its keys appended to `keys`. */
bool keysOfNode(kelvoClusterObject *cobj, zend_long idx, const kelvoCommandInfo *row, rrc *req, kelvoReply *reply,
                zval *keys)
{
    // A null reply means the shared send failed for this node, so it is sent again alone;
    // sendOnNode already turns an error reply into failure.
    if (!reply && sendOnNode(cobj, idx, req, &reply) != 0)
        return false;
    robj *tmpl = &cobj->tmpl;
    // An error reply can still arrive here from kelvoClusterSendToNodes, which does not inspect
    // reply types.
    if (reply->type == KELVO_REPLY_ERROR) {
        kelvoHandleErrorText(&tmpl->lastError, tmpl->opts.flags, ZSTR_VAL(reply->v.str), ZSTR_LEN(reply->v.str));
        kelvoReplyFree(reply);
        return false;
    }
    robj *ro = &cobj->node[idx]->ro;
    if (!kelvoValidateReplyType(req->cmd, reply)) {
        kelvoReportWrongType(&cobj->tmpl.lastError, cobj->tmpl.opts.flags, kelvoReplyTypeToString(reply), "KEYS", 4);
        kelvoReplyFree(reply);
        return false;
    }
    kelvoQuerySet rqs{};
    kelvoQuerySetClear(&rqs);
    kelvoQuerySetFromRrc(&rqs, req);
    zval page;
    ZVAL_UNDEF(&page);
    // The row's reply handler turns the raw reply into a PHP value; only an array counts as
    // success.
    kelvoReturnReply(row, &rqs, ro, reply, &page);
    kelvoReplyFree(reply);
    kelvoQuerySetRelease(&rqs, KELVO_RQS_OUTCOME_MISS);
    bool ok = Z_TYPE(page) == IS_ARRAY;
    // While nothing has been collected yet (also after earlier nodes returned no keys), the page
    // replaces the array instead of being copied element by element.
    if (ok && zend_hash_num_elements(Z_ARRVAL_P(keys)) == 0) {
        zval_ptr_dtor(keys);
        ZVAL_COPY_VALUE(keys, &page);
        return true;
    }
    if (ok) {
        zval *key;
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL(page), key)
        {
            // Each key gets its own reference because the page is destroyed below.
            Z_TRY_ADDREF_P(key);
            add_next_index_zval(keys, key);
        }
        ZEND_HASH_FOREACH_END();
    }
    zval_ptr_dtor(&page);
    return ok;
}

/* After a SELECT that did not go through everywhere: every node back in the cluster's database. */
void restoreDatabase(kelvoClusterObject *cobj)
{
    // info.db was set to the requested database before sending; the cluster's database stays
    // link.db.
    robj *tmpl = &cobj->tmpl;
    tmpl->info.db = tmpl->link.db;
    for (uint64_t i = 0; i < cobj->nodes; i++) {
        robj *ro = &cobj->node[i]->ro;
        if (ro->link.db != tmpl->link.db || ro->info.db != tmpl->link.db) {
            // An open link may already be in the other database, so it is released, and both
            // numbers are reset to the cluster's database.
            if (ro->link.ctx)
                kelvoLinkReleaseRObj(ro, 1);
            ro->link.db = tmpl->link.db;
            ro->info.db = tmpl->link.db;
        }
    }
}

/* SELECT on one node outside a transaction; the node follows it once the server agreed. */
bool selectOnNode(kelvoClusterObject *cobj, zend_long idx, const kelvoCommandInfo *row, rrc *req)
{
    kelvoReply *reply;
    if (sendOnNode(cobj, idx, req, &reply) != 0)
        return false;
    robj *ro = &cobj->node[idx]->ro;
    if (!kelvoValidateReplyType(req->cmd, reply)) {
        kelvoReportWrongType(&cobj->tmpl.lastError, cobj->tmpl.opts.flags, kelvoReplyTypeToString(reply), "SELECT", 6);
        kelvoReplyFree(reply);
        return false;
    }
    kelvoQuerySet rqs{};
    kelvoQuerySetClear(&rqs);
    kelvoQuerySetFromRrc(&rqs, req);
    // The row's key step records the database in the query set that the reply handler receives.
    row->std.keysFn(&rqs, req);
    zval done;
    ZVAL_UNDEF(&done);
    kelvoReturnReply(row, &rqs, ro, reply, &done);
    kelvoReplyFree(reply);
    kelvoQuerySetRelease(&rqs, KELVO_RQS_OUTCOME_MISS);
    // Only a true result counts as the server agreeing; anything else fails the SELECT.
    bool ok = Z_TYPE(done) == IS_TRUE;
    zval_ptr_dtor(&done);
    return ok;
}

/* The first channel's text with the key prefix, as the subscribe request will carry it. */
bool channelSlots(zend_execute_data *execute_data, const robj *tmpl, bool sameSlot, uint32_t *slot)
{
    // A missing or non-array first argument returns true with *slot untouched, leaving the report
    // to the request builder.
    if (ZEND_NUM_ARGS() < 1 || Z_TYPE_P(ZEND_CALL_ARG(execute_data, 1)) != IS_ARRAY)
        return true; /* the builder reports it */
    HashTable *channels = Z_ARRVAL_P(ZEND_CALL_ARG(execute_data, 1));
    bool first = true, one = true;
    zval *channel;
    ZEND_HASH_FOREACH_VAL(channels, channel)
    {
        zend_string *text = zval_get_string(channel);
        // Hashed with the key prefix applied, matching the channel text the server receives.
        zend_string *full = kelvoPrefixKeyZStr(text, tmpl->opts.prefix);
        uint32_t s = kelvoClusterHashKey(ZSTR_VAL(full), ZSTR_LEN(full));
        zend_string_release(full);
        zend_string_release(text);
        if (first)
            *slot = s;
        else if (s != *slot)
            one = false;
        first = false;
        // Without sameSlot only the first channel is hashed. With it every channel must agree: a
        // second channel in another slot gives the warning and false.
        if (!sameSlot)
            break;
    }
    ZEND_HASH_FOREACH_END();
    if (!one) {
        php_error_docref(nullptr, E_WARNING, "Shard channels must all map to one slot");
        return false;
    }
    return true;
}

} // namespace

// Two passes: the request is written to every node first and replies are read afterward, so the
// nodes work on it at the same time. Returns how many nodes failed; each failed node's reply slot
// stays null.
size_t kelvoClusterSendToNodes(kelvoClusterObject *cobj, const zend_long *nodes, size_t count, rrc *req,
                               kelvoReply **replies)
{
    robj *tmpl = &cobj->tmpl;
    kelvoRespCmdFinish(req);
    std::vector<bool> written(count, false);
    size_t failed = 0;
    for (size_t i = 0; i < count; i++) {
        replies[i] = nullptr;
        robj *ro = &cobj->node[nodes[i]]->ro;
        if (kelvoSyncObject(ro, KELVO_LINK_READY, true) != 0 || kelvoPollIdleLink(ro) != 0) {
            // A node that cannot be made ready counts as failed instead of throwing, so the other
            // nodes still get the request.
            zend_clear_exception();
            failed++;
            continue;
        }
        redisContext *c = ro->link.ctx;
        written[i] = redisAppendFormattedCommand(c, kelvoRespCmdData(req), kelvoRespCmdLen(req)) == REDIS_OK &&
                     redisBufferWriteAll(c) == REDIS_OK;
        if (!written[i]) {
            kelvoLinkErrorSet(&ro->link, c);
            kelvoClusterDiscardFailedNodeLink(cobj->node[nodes[i]]);
            failed++;
        }
    }
    // Only nodes whose write fully succeeded are read; the others have no reply coming.
    for (size_t i = 0; i < count; i++) {
        if (!written[i])
            continue;
        robj *ro = &cobj->node[nodes[i]]->ro;
        void *reply = nullptr;
        // A failed read frees any partial reply and drops the node's link so it reconnects on next
        // use.
        if (redisGetReply(ro->link.ctx, &reply) != REDIS_OK) {
            kelvoReplyFree(reply);
            kelvoLinkErrorSet(&ro->link, ro->link.ctx);
            kelvoClusterDiscardFailedNodeLink(cobj->node[nodes[i]]);
            failed++;
            continue;
        }
        replies[i] = static_cast<kelvoReply *>(reply);
        tmpl->link.lastUse = ro->link.lastUse = kelvoNowMicros();
    }
    return failed;
}

void kelvoClusterKeysCommand(zend_execute_data *execute_data, zval *return_value)
{
    kelvoClusterObject *cobj = kelvoClusterGetObjectZVal(ZEND_THIS);
    robj *tmpl = &cobj->tmpl;
    if (kelvoRefuseWhileReading(tmpl))
        RETURN_THROWS();
    const kelvoCommandInfo *row;
    rrc req{};
    if (!buildOnTemplate(execute_data, return_value, REDIS_CMD_KEYS, &req, &row)) {
        kelvoRespCmdRelease(&req);
        RETURN_FALSE;
    }
    // Only live primaries are asked, so each slot's keys come from the one node serving it.
    std::vector<zend_long> nodes = livePrimaries(cobj);
    bool ok;
    // Inside MULTI the command is queued on each primary and the object is returned for chaining.
    if (tmpl->mode & kelvoModeMulti) {
        ok = queueEverywhere(cobj, row, &req, nodes);
        if (ok)
            ZVAL_OBJ_COPY(return_value, &tmpl->std);
    } else {
        array_init(return_value);
        std::vector<kelvoReply *> replies(nodes.size());
        kelvoClusterSendToNodes(cobj, nodes.data(), nodes.size(), &req, replies.data());
        ok = true;
        // After the first failing node the loop keeps going only to free the remaining replies.
        for (size_t i = 0; i < nodes.size(); i++) {
            kelvoReply *reply = replies[i];
            replies[i] = nullptr;
            if (ok)
                ok = keysOfNode(cobj, nodes[i], row, &req, reply, return_value);
            else
                kelvoReplyFree(reply);
        }
    }
    kelvoRespCmdRelease(&req);
    // Any node's failure discards the merged keys and gives false.
    if (!ok) {
        zval_ptr_dtor(return_value);
        RETURN_FALSE;
    }
}

void kelvoClusterSelectCommand(zend_execute_data *execute_data, zval *return_value)
{
    kelvoClusterObject *cobj = kelvoClusterGetObjectZVal(ZEND_THIS);
    robj *tmpl = &cobj->tmpl;
    if (kelvoRefuseWhileReading(tmpl))
        RETURN_THROWS();
    const kelvoCommandInfo *row;
    rrc req{};
    if (!buildOnTemplate(execute_data, return_value, REDIS_CMD_SELECT, &req, &row)) {
        kelvoRespCmdRelease(&req);
        RETURN_FALSE;
    }
    kelvoQuerySet wanted{};
    kelvoQuerySetClear(&wanted);
    row->std.keysFn(&wanted, &req);
    // The target database is the start of the range the SELECT row's key step produced.
    const zend_long db = wanted.rng.start;
    kelvoAssert(db >= 0);
    // Set before sending, so getDbNum answers false until link.db catches up.
    tmpl->info.db = static_cast<uint32_t>(db);
    const bool multi = (tmpl->mode & kelvoModeMulti) != 0;
    std::vector<zend_long> nodes = allNodes(cobj);
    bool ok = true;
    if (multi) {
        // With no nodes there is nothing to queue, and the SELECT counts as done.
        ok = nodes.empty() || queueEverywhere(cobj, row, &req, nodes);
    } else {
        // Stops at the first node that refuses; restoreDatabase then returns the nodes already
        // switched.
        for (zend_long idx : nodes)
            if (!(ok = selectOnNode(cobj, idx, row, &req)))
                break;
    }
    kelvoRespCmdRelease(&req);
    if (!ok) {
        restoreDatabase(cobj);
        RETURN_FALSE;
    }
    // In MULTI link.db stays unchanged; the queued SELECT only takes effect when EXEC runs it.
    if (multi)
        RETURN_OBJ_COPY(&tmpl->std);
    // The cluster's database changes only after every node agreed.
    tmpl->link.db = static_cast<uint32_t>(db);
    RETURN_TRUE;
}

void kelvoClusterSubscribeCommand(zend_execute_data *execute_data, zval *return_value, int cmd)
{
    kelvoClusterObject *cobj = kelvoClusterGetObjectZVal(ZEND_THIS);
    robj *tmpl = &cobj->tmpl;
    if (kelvoRefuseWhileReading(tmpl))
        RETURN_THROWS();
    if (kelvoInBatch(tmpl)) {
        kelvoThrowException(KELVO_ERR_OTHER, "Cannot SUBSCRIBE inside MULTI/PIPELINE");
        RETURN_FALSE;
    }
    // The first node already in subscribed mode keeps all further subscribe traffic.
    zend_long idx = -1;
    for (uint64_t i = 0; i < cobj->nodes && idx < 0; i++)
        if (cobj->node[i]->ro.mode & kelvoModeSubscribed)
            idx = static_cast<zend_long>(i);
    const bool subscribing = cmd == REDIS_CMD_SUBSCRIBE || cmd == REDIS_CMD_PSUBSCRIBE || cmd == REDIS_CMD_SSUBSCRIBE;
    // With no subscribed node, unsubscribe calls warn; a subscribe goes to the node serving its
    // first channel's slot.
    if (idx < 0) {
        if (!subscribing) {
            php_error_docref(nullptr, E_WARNING, "Not subscribed");
            RETURN_FALSE;
        }
        uint32_t slot = 0;
        if (!channelSlots(execute_data, tmpl, cmd == REDIS_CMD_SSUBSCRIBE, &slot))
            RETURN_FALSE;
        idx = cobj->slots[slot];
        // A slot with no serving node cannot be subscribed on.
        if (idx < 0)
            RETURN_FALSE;
    } else if (cmd == REDIS_CMD_SSUBSCRIBE) {
        uint32_t slot = 0;
        if (!channelSlots(execute_data, tmpl, true, &slot))
            RETURN_FALSE;
    }
    robj *ro = &cobj->node[idx]->ro;
    // A subscribed link is already busy, so it is made ready only when the node is not subscribed
    // yet.
    if (!(ro->mode & kelvoModeSubscribed) && kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0)
        RETURN_FALSE;
    kelvoSubscribeOn(INTERNAL_FUNCTION_PARAM_PASSTHRU, ro, cmd, &tmpl->std);
}

extern "C" {

// KEYS and SELECT run their cluster-wide versions directly.
ZEND_METHOD(Kelvo_Cluster, keys) { kelvoClusterKeysCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU); }
ZEND_METHOD(Kelvo_Cluster, select) { kelvoClusterSelectCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU); }
// Each subscribe method passes its own command to the shared subscribe path.
ZEND_METHOD(Kelvo_Cluster, subscribe)
{
    kelvoClusterSubscribeCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REDIS_CMD_SUBSCRIBE);
}
ZEND_METHOD(Kelvo_Cluster, psubscribe)
{
    kelvoClusterSubscribeCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REDIS_CMD_PSUBSCRIBE);
}
ZEND_METHOD(Kelvo_Cluster, ssubscribe)
{
    kelvoClusterSubscribeCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REDIS_CMD_SSUBSCRIBE);
}
ZEND_METHOD(Kelvo_Cluster, unsubscribe)
{
    kelvoClusterSubscribeCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REDIS_CMD_UNSUBSCRIBE);
}
ZEND_METHOD(Kelvo_Cluster, punsubscribe)
{
    kelvoClusterSubscribeCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REDIS_CMD_PUNSUBSCRIBE);
}
ZEND_METHOD(Kelvo_Cluster, sunsubscribe)
{
    kelvoClusterSubscribeCommand(INTERNAL_FUNCTION_PARAM_PASSTHRU, REDIS_CMD_SUNSUBSCRIBE);
}

} // extern "C"
