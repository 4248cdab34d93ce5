/*
 * The subscribe family on a readied link: subscribe, psubscribe and ssubscribe with their
 * unsubscribe counterparts, the loop that runs the callbacks while any subscription remains,
 * and the new connection with every subscription again after a broken loop.
 */
#include "client/subscribe.h"

#include "client/client.h"
#include "client/listeners.h"
#include "client/pubsub.h"
#include "client/connection.h"
#include "runtime/exception.h"
#include "runtime/kelvo.h"
#include "wire/reply.h"

#include <type_traits>

namespace {

/* The refusal of a request is its caller's error: thrown or recorded as any server error. */
void reportRefusal(robj *ro, int cmd, kelvoReply *refusal)
{
    if (refusal->type == KELVO_REPLY_ERROR) {
        const zend_string *text = refusal->v.str;
        kelvoHandleErrorText(&ro->lastError, ro->opts.flags, ZSTR_VAL(text), ZSTR_LEN(text));
    } else {
        kelvoReportWrongType(&ro->lastError, ro->opts.flags, kelvoReplyTypeToString(refusal),
                             kelvoCommandStrings[cmd].name, kelvoCommandStrings[cmd].len);
    }
    kelvoReplyFree(refusal);
}

/* After a broken loop with OPT_RESTORE_PUBSUB: a new connection with every subscription again. */
bool restore(robj *ro)
{
    if (!(ro->opts.flags & kelvoOptRestorePubsub))
        return false;
    kelvoDropHeldPushes(ro);
    kelvoListenersDrop(ro);
    kelvoLinkFree(&ro->link);
    uint64_t subscribed = ro->mode & kelvoModeSubscribed;
    ro->mode &= ~kelvoModeSubscribed;
    bool ok = kelvoSyncObject(ro, KELVO_LINK_READY, true) == 0;
    ro->mode |= subscribed;
    return ok && kelvoResubscribe(ro);
}

/* The subscribe loop: runs the callbacks until no subscription is left. */
void subscribeLoop(zval *return_value, robj *ro)
{
    for (;;) {
        if (EG(exception)) {
            /* exit() in a callback: the subscriptions are left when the object is released. */
            RETVAL_FALSE;
            return;
        }
        redisContext *c = ro->link.ctx;
        if (c && !c->err) {
            /* Every buffered invalidation is applied before a callback can read the cache. */
            ro->opts.flags |= kelvoOptInSubscribeCallback;
            int taken = kelvoSubscribeTakeBuffered(ro);
            ro->opts.flags &= static_cast<uint16_t>(~kelvoOptInSubscribeCallback);
            if (taken >= 0) {
                /* Callbacks may leave replies in the reader (a command's read takes what follows
                 * its reply): look there again before waiting on the socket. */
                int handled = kelvoSubscribeReplayHeld(ro);
                if (!(ro->mode & kelvoModeSubscribed))
                    break;
                c = ro->link.ctx;
                if (c && !c->err && (taken > 0 || handled > 0 || redisBufferRead(c) == REDIS_OK))
                    continue;
            }
        } else if (!(ro->mode & kelvoModeSubscribed)) {
            break; /* a callback left every subscription and closed the link */
        }
        if (EG(exception) || !restore(ro)) {
            kelvoThrowLinkFailure(ro);
            kelvoLeaveSubscribeMode(ro);
            RETVAL_FALSE;
            return;
        }
    }
    kelvoLeaveSubscribeMode(ro);
    RETVAL_TRUE;
}

/* Channel names from a PHP array, as one argument each, with the client's key prefix. */
void appendNames(rrc *req, robj *ro, HashTable *names)
{
    zval *name;
    ZEND_HASH_FOREACH_VAL(names, name)
    {
        zend_string *s = zval_get_string(name);
        kelvoRespCmdCatKeyZStr(req, ro->opts.prefix, s);
        zend_string_release(s);
    }
    ZEND_HASH_FOREACH_END();
}

} // namespace

void kelvoSubscribeCommand(INTERNAL_FUNCTION_PARAMETERS, int cmd)
{
    robj *ro = kelvoGetObjectZVal(ZEND_THIS);
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0)
        RETURN_FALSE;
    if (kelvoInBatch(ro)) {
        kelvoThrowException(KELVO_ERR_OTHER, "Cannot SUBSCRIBE inside MULTI/PIPELINE");
        RETURN_FALSE;
    }
    kelvoSubscribeOn(INTERNAL_FUNCTION_PARAM_PASSTHRU, ro, cmd, nullptr);
}

void kelvoSubscribeOn(INTERNAL_FUNCTION_PARAMETERS, robj *ro, int cmd, zend_object *client)
{
    const kelvoSubscribeFamily &family = kelvoSubscribeFamilyOf(cmd);
    const kelvoCommandInfo *row = kelvoClientCommands.commandRow(cmd);
    /* The names' own PHP code (__toString) may close the client or connect it again. */
    kelvoReadied readied = kelvoReadiedOf(ro);
    rrc req{};
    kelvoRespCmdInitCmd(&req, 0, cmd);
    if (row->std.respFn(execute_data, return_value, &req, ro) != 0 || kelvoReadyAgain(ro, readied) != 0) {
        kelvoRespCmdRelease(&req);
        RETURN_FALSE;
    }
    if (!family.subscribe && req.pos == 1)
        kelvoSubscribeAppendKnownNames(ro, family.table, &req);
    kelvoFcallContext *context = nullptr;
    if (family.subscribe) {
        kelvoReqDataKind kind;
        context = static_cast<kelvoFcallContext *>(kelvoRespCmdTakeUserdata(&req, &kind).record);
        if (context && client) {
            context->object = client;
            GC_ADDREF(client);
        }
    }
    /* Inside a callback the running loop goes on; the call returns once its request is answered. */
    bool nested = (ro->mode & kelvoModeSubscribed) != 0;
    kelvoReply *refusal = nullptr;
    kelvoSubscribeAnswer answer = kelvoSubscribeRequest(ro, &req, family.table, family.subscribe, context, &refusal);
    kelvoRespCmdRelease(&req);
    kelvoFcallContextFree(context);
    if (answer == kelvoSubscribeAnswer::Refused)
        reportRefusal(ro, cmd, refusal);
    else if (answer == kelvoSubscribeAnswer::LinkFailed)
        kelvoThrowLinkFailure(ro);
    if (answer != kelvoSubscribeAnswer::Confirmed) {
        if (!nested)
            kelvoLeaveSubscribeMode(ro);
        RETURN_FALSE;
    }
    if (nested || !family.subscribe)
        RETURN_TRUE;
    subscribeLoop(return_value, ro);
}

/* -- catalogue roles of the subscribe family ------------------------------------------------------ */

/* A role whose signature drifted from its slot would leave the row on its placeholder. */
static_assert(std::is_same_v<decltype(&kelvoSubscribeRCmd), kelvoRespFn>);
static_assert(std::is_same_v<decltype(&kelvoUnsubscribeRCmd), kelvoRespFn>);
static_assert(std::is_same_v<decltype(&kelvoSubscribeReply), kelvoReplyFn>);

int kelvoSubscribeRCmd(zend_execute_data *execute_data, zval *return_value, rrc *req, robj *ro)
{
    HashTable *channels;
    zend_fcall_info fci = empty_fcall_info;
    zend_fcall_info_cache fcc = empty_fcall_info_cache;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_ARRAY_HT(channels)
    Z_PARAM_FUNC(fci, fcc)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    if (zend_hash_num_elements(channels) == 0) {
        php_error_docref(nullptr, E_WARNING, "Must pass at least one channel name");
        return -1;
    }
    appendNames(req, ro, channels);
    auto *context = static_cast<kelvoFcallContext *>(emalloc(sizeof(kelvoFcallContext)));
    context->fci = fci;
    context->fcc = fcc;
    context->object = nullptr;
    Z_TRY_ADDREF(context->fci.function_name);
    kelvoRespCmdSetRecord(req, context);
    return 0;
}

int kelvoUnsubscribeRCmd(zend_execute_data *execute_data, zval *return_value, rrc *req, robj *ro)
{
    HashTable *channels = nullptr;
    ZEND_PARSE_PARAMETERS_START(0, 1)
    Z_PARAM_OPTIONAL
    Z_PARAM_ARRAY_HT(channels)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    if (!(ro->mode & kelvoModeSubscribed)) {
        php_error_docref(nullptr, E_WARNING, "Not subscribed");
        return -1;
    }
    if (channels)
        appendNames(req, ro, channels);
    return 0;
}

void kelvoSubscribeReply(zval *return_value, kelvoQuerySet *, robj *ro, kelvoReply *)
{
    subscribeLoop(return_value, ro);
}
