/* Publish and subscribe: the subscriptions' records, the routing of pushes with the callbacks, and the requests of the subscribe family with their answers. */
#include "client/pubsub.h"

#include "runtime/exception.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "wire/reply.h"

extern "C" {
#include "zend_exceptions.h"
}

#include <poll.h>

#include <cstring>

/* A subscribe-family request sent and not yet answered. */
struct kelvoSubscribeWait {
    // Which of the three subscription tables the request targets; account matches a confirmation
    // against it together with subscribe.
    uint32_t table;
    bool subscribe;
    // Set by kelvoSubscribeRequest to req->pos less one, and never below 1. account decrements it
    // once per matching confirmation. For example, a request with pos 3 waits for two
    // confirmations, and a bare unsubscribe with no names waits for one.
    uint64_t awaiting;          /* confirmations still to come */
    // Not released by the record: account hands out a copy of it for each confirmed name.
    kelvoFcallContext *context; /* subscribe forms: the callable each confirmed name gets; null: keep the table's */
    // Set by refuseOldest. kelvoSubscribeRequest passes it on through *refusal, and the caller
    // then owns it.
    kelvoReply *refusal;        /* the error reply that refused the whole request */
    // Set by failWaits when a read fails or subscribe mode is left; answered() treats it as final.
    bool linkFailed;
    // Links the FIFO from ro->waitHead to ro->waitTail. Only the head is matched by account and
    // refuseOldest, because the server answers requests in the order they were sent.
    kelvoSubscribeWait *next;
};

namespace {

// Table selectors that tableOf understands; any value above kPatterns selects the shard-channel
// table.
enum : uint32_t { kChannels = 0, kPatterns = 1, kShardChannels = 2 };

// Each command of the family paired with its table and direction, six rows in all. The lookups
// below and parseMessage scan it linearly.
constexpr kelvoSubscribeFamily kFamily[] = {
    {REDIS_CMD_SUBSCRIBE, kChannels, true},       {REDIS_CMD_UNSUBSCRIBE, kChannels, false},
    {REDIS_CMD_PSUBSCRIBE, kPatterns, true},      {REDIS_CMD_PUNSUBSCRIBE, kPatterns, false},
    {REDIS_CMD_SSUBSCRIBE, kShardChannels, true}, {REDIS_CMD_SUNSUBSCRIBE, kShardChannels, false},
};

} // namespace

// Returns a reference into the static table, so it stays valid for the life of the process; a
// command id outside the table reaches kelvoPanic.
const kelvoSubscribeFamily &kelvoSubscribeFamilyOf(int cmd)
{
    for (const kelvoSubscribeFamily &row : kFamily) {
        if (row.cmd == cmd)
            return row;
    }
    kelvoPanic("Non-subscribe family of commands passed");
}

namespace {

// Used by kelvoEndSubscriptions to build one unsubscribe request per table.
int unsubscribeCommand(uint32_t table)
{
    for (const kelvoSubscribeFamily &row : kFamily) {
        if (row.table == table && !row.subscribe)
            return row.cmd;
    }
    kelvoPanic("Non-subscribe family of commands passed");
}

// Used by kelvoResubscribe to build one subscribe request per non-empty table.
int subscribeCommand(uint32_t table)
{
    for (const kelvoSubscribeFamily &row : kFamily) {
        if (row.table == table && row.subscribe)
            return row.cmd;
    }
    kelvoPanic("Non-subscribe family of commands passed");
}

HashTable *tableOf(robj *ro, uint32_t table)
{
    switch (table) {
    case kChannels:
        return &ro->channels;
    case kPatterns:
        return &ro->patterns;
    default:
        return &ro->shardChannels;
    }
}

// True only when all three tables are empty; handle uses it to clear kelvoModeSubscribed.
bool tablesEmpty(robj *ro)
{
    return zend_hash_num_elements(&ro->channels) == 0 && zend_hash_num_elements(&ro->patterns) == 0 &&
           zend_hash_num_elements(&ro->shardChannels) == 0;
}

// The flag is set only around the user call in callCallback. While it is set, replay stops and new
// pushes stay held.
bool inCallback(const robj *ro) { return (ro->opts.flags & kelvoOptInSubscribeCallback) != 0; }

// Shallow copy that takes its own references on the function name and the bound object, so each
// copy can be released on its own with kelvoFcallContextFree; fcc is copied as it is.
kelvoFcallContext *copyContext(const kelvoFcallContext *from)
{
    auto *to = static_cast<kelvoFcallContext *>(emalloc(sizeof(kelvoFcallContext)));
    *to = *from;
    Z_TRY_ADDREF(to->fci.function_name);
    if (to->object)
        GC_ADDREF(to->object);
    return to;
}

} // namespace

// Drops the references copyContext took, then frees the record; null does nothing.
void kelvoFcallContextFree(kelvoFcallContext *context)
{
    if (!context)
        return;
    zval_ptr_dtor(&context->fci.function_name);
    if (context->object)
        OBJ_RELEASE(context->object);
    efree(context);
}

namespace {

/* A parsed publish/subscribe push. */
struct Message {
    // True for subscribe-family confirmations, false for message, smessage and pmessage
    // deliveries.
    bool confirmation;
    bool subscribe; /* confirmations: a subscribe form */
    uint32_t table;
    // Set only for pmessage deliveries.
    const kelvoReply *pattern;
    const kelvoReply *channel; /* confirmations: the name, or null (an unsubscribe of nothing) */
    // Null for confirmations.
    const kelvoReply *payload;
};

// Status replies count as strings, as well as bulk strings.
bool isString(const kelvoReply *r) { return r && (r->type == KELVO_REPLY_STRING || r->type == KELVO_REPLY_STATUS); }

// The length must match exactly, so a longer kind that merely starts with the text does not match;
// case is ignored.
bool nameIs(const kelvoReply *r, const char *text, size_t length)
{
    return isString(r) && ZSTR_LEN(r->v.str) == length && strncasecmp(ZSTR_VAL(r->v.str), text, length) == 0;
}

/* The shapes a publish/subscribe push may have; false for any other. */
bool parseMessage(const kelvoReply *push, Message *m)
{
    *m = Message{};
    // Every accepted shape has at least three elements and a string kind.
    if (push->type != KELVO_REPLY_PUSH || push->elements < 3 || !isString(push->v.element[0]))
        return false;
    kelvoReply *const *e = push->v.element;
    // A fourth element on message or smessage is accepted only if it is a string, and it is
    // otherwise unused.
    auto optionalFourth = [&]() { return push->elements == 3 || (push->elements == 4 && isString(e[3])); };
    if (nameIs(e[0], "message", 7) || nameIs(e[0], "smessage", 8)) {
        // The 7-byte kind is "message" (channels); the only other kind here is the 8-byte
        // "smessage" (shard channels).
        m->table = ZSTR_LEN(e[0]->v.str) == 7 ? kChannels : kShardChannels;
        m->channel = e[1];
        m->payload = e[2];
        // The fields are filled before validation, so callers must ignore m when this returns
        // false.
        return optionalFourth() && isString(e[1]) && isString(e[2]);
    }
    if (nameIs(e[0], "pmessage", 8)) {
        m->table = kPatterns;
        m->pattern = e[1];
        m->channel = e[2];
        m->payload = push->elements == 4 ? e[3] : nullptr;
        // A pmessage needs exactly four elements: kind, pattern, channel and payload.
        return push->elements == 4 && isString(e[1]) && isString(e[2]) && isString(e[3]);
    }
    int cmd = -1;
    const zend_string *kind = e[0]->v.str;
    // A confirmation has exactly three elements: kind, name and count. The kind must name a known
    // command id.
    if (push->elements != 3 || kelvoStringToRedisCmd(&cmd, ZSTR_VAL(kind), ZSTR_LEN(kind)) != 0)
        return false;
    for (const kelvoSubscribeFamily &row : kFamily) {
        if (row.cmd != cmd)
            continue;
        m->confirmation = true;
        m->subscribe = row.subscribe;
        m->table = row.table;
        m->channel = isString(e[1]) ? e[1] : nullptr;
        // A nil name is accepted only on the unsubscribe forms; the count must be an integer.
        return e[2]->type == KELVO_REPLY_INTEGER && (m->channel || (!row.subscribe && e[1]->type == KELVO_REPLY_NIL));
    }
    return false;
}

// Walks pointer-to-pointer to find the record; a record that is not in the list is left alone.
// Removing the tail rescans the list to find the new tail.
void unlinkWait(robj *ro, kelvoSubscribeWait *wait)
{
    kelvoSubscribeWait **at = &ro->waitHead;
    while (*at && *at != wait)
        at = &(*at)->next;
    if (!*at)
        return;
    *at = wait->next;
    if (ro->waitTail == wait) {
        ro->waitTail = nullptr;
        for (kelvoSubscribeWait *w = ro->waitHead; w; w = w->next)
            ro->waitTail = w;
    }
    // Leaves the unlinked record holding no pointer into the list.
    wait->next = nullptr;
}

/* Counts a confirmation against the oldest request of its kind; a subscribe confirmation takes
 * that request's callable along for the name. */
kelvoFcallContext *account(robj *ro, const Message &m)
{
    // Only the oldest waiting request is considered; a confirmation of another kind counts for
    // nothing.
    kelvoSubscribeWait *wait = ro->waitHead;
    if (!wait || wait->table != m.table || wait->subscribe != m.subscribe)
        return nullptr;
    // A copy is made only for a subscribe confirmation that carries a name, from a request that
    // brought a callable. kelvoResubscribe passes none, so the callables already stored stay in
    // place.
    kelvoFcallContext *context = m.subscribe && wait->context && m.channel ? copyContext(wait->context) : nullptr;
    if (--wait->awaiting == 0) {
        /* Its last confirmation answers the request: the link owes nothing for it any more. */
        if (ro->link.ctx)
            redisSettleRequest(ro->link.ctx);
        unlinkWait(ro, wait);
    }
    return context;
}

// Appends to the held FIFO; the node owns the push and the context until replay or dropHeld.
void hold(robj *ro, kelvoReply *push, kelvoFcallContext *context)
{
    auto *node = static_cast<kelvoPushNode *>(emalloc(sizeof(kelvoPushNode)));
    node->reply = push;
    node->context = context;
    node->next = nullptr;
    if (ro->pushqTail)
        ro->pushqTail->next = node;
    else
        ro->pushqHead = node;
    ro->pushqTail = node;
}

// Interned replies are shared, so only the others are freed.
void releasePush(kelvoReply *push)
{
    if (push && !(push->flags & KELVO_REPLY_INTERNED))
        kelvoReplyFree(push);
}

// ZVAL_STR_COPY adds a reference, which the caller's zval_ptr_dtor releases.
void stringOrNull(zval *out, const kelvoReply *r)
{
    if (r)
        ZVAL_STR_COPY(out, r->v.str);
    else
        ZVAL_NULL(out);
}

void callCallback(robj *ro, const Message &m)
{
    // A pattern delivery is keyed by its pattern. Every other push is keyed by its channel field,
    // which for a pattern confirmation holds the pattern itself.
    const kelvoReply *nameNode = m.table == kPatterns && !m.confirmation ? m.pattern : m.channel;
    if (!nameNode)
        return;
    auto *stored = static_cast<kelvoFcallContext *>(zend_hash_find_ptr(tableOf(ro, m.table), nameNode->v.str));
    // With no stored callable, for example a name unsubscribed meanwhile, nothing is called.
    if (!stored)
        return;
    /* The callback may replace or drop its own subscription: it runs from copies. */
    kelvoFcallContext context = *stored;
    Z_TRY_ADDREF(context.fci.function_name);
    // The client object, or the bound object, is always the first argument, with a reference of
    // its own that the argument loop releases.
    zend_object *client = context.object ? context.object : &ro->std;
    GC_ADDREF(client);
    // At most four arguments: the client, a pattern (pattern table only), the channel and the
    // payload.
    zval args[4];
    uint32_t n = 0;
    ZVAL_OBJ(&args[n++], client);
    if (m.table == kPatterns)
        stringOrNull(&args[n++], m.confirmation ? nullptr : m.pattern);
    stringOrNull(&args[n++], m.channel);
    if (m.payload) {
        // The payload is unpacked with the client's serializer and compression options.
        kelvoPackOptions opts = kelvoPackOptionsOf(ro->opts);
        zend_string *bytes = m.payload->v.str;
        kelvoUnpackEx(&opts, &args[n++], ZSTR_VAL(bytes), ZSTR_LEN(bytes), bytes);
    } else {
        ZVAL_NULL(&args[n++]);
    }
    zval retval;
    ZVAL_UNDEF(&retval);
    context.fci.retval = &retval;
    context.fci.params = args;
    context.fci.param_count = n;
    context.fci.named_params = nullptr;
    // While the flag is set, receive still holds arriving pushes, but kelvoSubscribeReplayHeld
    // does not run them, so callbacks never nest.
    ro->opts.flags |= kelvoOptInSubscribeCallback;
    zend_call_function(&context.fci, &context.fcc);
    // The flag is cleared whether or not the callback threw.
    ro->opts.flags &= static_cast<uint16_t>(~kelvoOptInSubscribeCallback);
    /* A callback's exception is shown and the loop goes on; exit() ends it. */
    if (EG(exception) && !zend_is_unwind_exit(EG(exception)) && !zend_is_graceful_exit(EG(exception)))
        zend_exception_error(EG(exception), E_WARNING);
    // Releases the return value, every argument and the function-name reference that the stack
    // copy took.
    zval_ptr_dtor(&retval);
    for (uint32_t i = 0; i < n; i++)
        zval_ptr_dtor(&args[i]);
    zval_ptr_dtor(&context.fci.function_name);
}

/* What a received push means for the subscriptions, in arrival order. Owns push and context. */
void handle(robj *ro, kelvoReply *push, kelvoFcallContext *context)
{
    Message m;
    // Below the ready state the push and its context are dropped without effect.
    if (ro->link.state < KELVO_LINK_READY) {
        kelvoFcallContextFree(context);
        releasePush(push);
        return;
    }
    // A malformed push is logged and still freed at the end.
    if (!parseMessage(push, &m)) {
        if (kelvoLogLevelEnabled(KELVO_LL_NOTICE))
            kelvoLogNotice("%s:%d Malformed [UN]SUBSCRIBE payload", KELVO_LOG_SITE);
    } else if (m.confirmation && m.subscribe) {
        // The table takes ownership of the context; zend_hash_update_ptr replaces any earlier
        // callable, and the table's destructor releases it.
        ro->mode |= kelvoModeSubscribed;
        if (context) {
            zend_hash_update_ptr(tableOf(ro, m.table), m.channel->v.str, context);
            // Cleared so the free at the end does not release what the table now owns.
            context = nullptr;
        }
        // In phpredis compatibility mode, subscribe confirmations do not call the callback.
        if (!(ro->opts.flags & kelvoOptPhpredisCompat))
            callCallback(ro, m);
    } else if (m.confirmation) {
        // An unsubscribe confirmation with a nil name removes nothing.
        if (m.channel)
            zend_hash_del(tableOf(ro, m.table), m.channel->v.str);
    } else {
        callCallback(ro, m);
    }
    // Checked after every push, so the last unsubscribe confirmation leaves subscribed mode.
    if (tablesEmpty(ro))
        ro->mode &= ~kelvoModeSubscribed;
    kelvoFcallContextFree(context);
    releasePush(push);
}

} // namespace

// Each node is popped before it is handled, so pushes a callback adds join the tail and are run by
// the same loop. The loop stops while a callback runs or an exception is pending, and leaves the
// rest held.
int kelvoSubscribeReplayHeld(robj *ro)
{
    int handled = 0;
    while (!inCallback(ro) && !EG(exception)) {
        kelvoPushNode *node = ro->pushqHead;
        if (!node)
            break;
        ro->pushqHead = node->next;
        if (!ro->pushqHead)
            ro->pushqTail = nullptr;
        kelvoReply *push = node->reply;
        kelvoFcallContext *context = node->context;
        // The node is freed at once; handle owns the push and the context from here.
        efree(node);
        handle(ro, push, context);
        handled++;
    }
    return handled;
}

namespace {

/* Counted now, handled in order: after the running callback, or at once. */
void receive(robj *ro, kelvoReply *push)
{
    // A non-push reply is reported as malformed and freed.
    if (push->type != KELVO_REPLY_PUSH) {
        kelvoMalformedReplyWrongTypeEx(ro->opts.flags, __FILE__, __LINE__, "push", kelvoReplyTypeToString(push));
        releasePush(push);
        return;
    }
    Message m;
    // Counting at arrival, not at replay, lets await see its request answered even while handling
    // is held behind a running callback.
    kelvoFcallContext *context = parseMessage(push, &m) && m.confirmation ? account(ro, m) : nullptr;
    // Every push is queued, even when no callback runs; kelvoSubscribeCb replays it right away.
    hold(ro, push, context);
}

/* Every request still waiting fails with the link. */
void failWaits(robj *ro)
{
    // Each waiting request is marked failed and unlinked; its memory belongs to
    // kelvoSubscribeRequest.
    while (kelvoSubscribeWait *wait = ro->waitHead) {
        wait->linkFailed = true;
        unlinkWait(ro, wait);
    }
}

/* A non-push reply while requests wait: the oldest one was refused. */
void refuseOldest(robj *ro, kelvoReply *reply)
{
    // A non-push reply in subscribe mode is the error that refuses the oldest request; with none
    // waiting it is logged and freed.
    kelvoSubscribeWait *wait = ro->waitHead;
    if (!wait) {
        kelvoLogNotice("%s:%d Unexpected reply in subscribe mode", KELVO_LOG_SITE);
        kelvoReplyFree(reply);
        return;
    }
    wait->refusal = reply;
    unlinkWait(ro, wait);
}

/* One reply taken from the link by the subscribe code. */
void route(robj *ro, kelvoReply *reply)
{
    // Pushes go through kelvoPushCb, so invalidations met while waiting are applied as well.
    if (reply->type == KELVO_REPLY_PUSH)
        kelvoPushCb(ro, reply);
    else
        refuseOldest(ro, reply);
}

bool answered(const kelvoSubscribeWait *wait) { return wait->awaiting == 0 || wait->refusal || wait->linkFailed; }

/* Reads until `wait` is answered: 0 confirmed; -1 refused or the link failed. */
int await(robj *ro, kelvoSubscribeWait *wait)
{
    // A reply already parsed in the reader is taken first. Only when none is buffered is the
    // socket read before trying again. A missing context or any failure fails every waiting
    // request, this one included.
    while (!answered(wait)) {
        redisContext *c = ro->link.ctx;
        void *reply = nullptr;
        if (!c || redisGetReplyFromReader(c, &reply) != REDIS_OK || (!reply && redisBufferRead(c) != REDIS_OK)) {
            failWaits(ro);
            break;
        }
        if (reply)
            route(ro, static_cast<kelvoReply *>(reply));
    }
    // 0 only when every confirmation was counted with no refusal and no link failure.
    return wait->awaiting == 0 && !wait->refusal && !wait->linkFailed ? 0 : -1;
}

} // namespace

kelvoSubscribeAnswer kelvoSubscribeRequest(robj *ro, rrc *req, uint32_t table, bool subscribe,
                                           kelvoFcallContext *context, kelvoReply **refusal)
{
    *refusal = nullptr;
    // The request is fully flushed before its record exists, so a write failure returns LinkFailed
    // with nothing to unlink.
    if (kelvoAppendCommand(ro, req) != 0 || redisBufferWriteAll(ro->link.ctx) != REDIS_OK)
        return kelvoSubscribeAnswer::LinkFailed;
    ro->link.lastUse = kelvoNowMicros();
    /* In request memory, not on the stack: a fatal error in a callback may leave it linked. */
    auto *wait = static_cast<kelvoSubscribeWait *>(emalloc(sizeof(kelvoSubscribeWait)));
    *wait = kelvoSubscribeWait{table, subscribe, req->pos > 1 ? req->pos - 1 : 1, context, nullptr, false, nullptr};
    // Appended at the tail, so the head stays the oldest request, matching the order of the
    // server's answers.
    if (ro->waitTail)
        ro->waitTail->next = wait;
    else
        ro->waitHead = wait;
    ro->waitTail = wait;
    kelvoSubscribeAnswer answer = kelvoSubscribeAnswer::Confirmed;
    // A refusal takes precedence over a link failure in the answer.
    if (await(ro, wait) != 0)
        answer = wait->refusal ? kelvoSubscribeAnswer::Refused : kelvoSubscribeAnswer::LinkFailed;
    *refusal = wait->refusal;
    // By now the record is unlinked: account, refuseOldest and failWaits each unlink it when they
    // answer it.
    efree(wait);
    return answer;
}

namespace {

/* Names of `table` the server may hold: the table's and those of confirmations still held. */
void knownNames(robj *ro, uint32_t table, HashTable *names)
{
    zend_string *name;
    // Collects the names into a set, so each name is appended once.
    ZEND_HASH_FOREACH_STR_KEY(tableOf(ro, table), name)
    {
        // Integer keys have no name and are skipped.
        if (name)
            zend_hash_add_empty_element(names, name);
    }
    ZEND_HASH_FOREACH_END();
    // Held subscribe confirmations have not reached the table yet, because handle has not run, but
    // the server already counts them.
    for (kelvoPushNode *node = ro->pushqHead; node; node = node->next) {
        Message m;
        if (parseMessage(node->reply, &m) && m.confirmation && m.subscribe && m.table == table)
            zend_hash_add_empty_element(names, m.channel->v.str);
    }
}

} // namespace

void kelvoSubscribeAppendKnownNames(robj *ro, uint32_t table, rrc *req)
{
    HashTable names;
    // There is no destructor: the set only holds the names as keys.
    zend_hash_init(&names, 8, nullptr, nullptr, 0);
    knownNames(ro, table, &names);
    zend_string *name;
    ZEND_HASH_FOREACH_STR_KEY(&names, name) { kelvoRespCmdCatZStr(req, name); }
    ZEND_HASH_FOREACH_END();
    zend_hash_destroy(&names);
}

namespace {

// Frees every held push and context without running any callback.
void dropHeld(robj *ro)
{
    while (kelvoPushNode *node = ro->pushqHead) {
        ro->pushqHead = node->next;
        releasePush(node->reply);
        kelvoFcallContextFree(node->context);
        efree(node);
    }
    ro->pushqTail = nullptr;
}

} // namespace

// No server traffic: the tables' destructor releases the stored callables, and waiting requests
// end up failed.
void kelvoLeaveSubscribeMode(robj *ro)
{
    zend_hash_clean(&ro->channels);
    zend_hash_clean(&ro->patterns);
    zend_hash_clean(&ro->shardChannels);
    dropHeld(ro);
    failWaits(ro);
    ro->mode &= ~kelvoModeSubscribed;
}

// Takes only what the reader already parsed and never reads the socket. Pushes go through
// kelvoPushCb; any other reply refuses the oldest wait.
int kelvoSubscribeTakeBuffered(robj *ro)
{
    redisContext *c = ro->link.ctx;
    for (int taken = 0;; taken++) {
        void *reply = nullptr;
        if (redisGetReplyFromReader(c, &reply) != REDIS_OK)
            return -1;
        if (!reply)
            return taken;
        route(ro, static_cast<kelvoReply *>(reply));
    }
}

// Sends one subscribe per non-empty table naming all of its names, and stops after the first table
// that is not confirmed. A null context leaves the stored callables untouched.
bool kelvoResubscribe(robj *ro)
{
    bool ok = true;
    for (uint32_t table = kChannels; ok && table <= kShardChannels; table++) {
        if (zend_hash_num_elements(tableOf(ro, table)) == 0)
            continue;
        rrc req{};
        kelvoRespCmdInitCmd(&req, 0, subscribeCommand(table));
        zend_string *name;
        ZEND_HASH_FOREACH_STR_KEY(tableOf(ro, table), name) { kelvoRespCmdCatZStr(&req, name); }
        ZEND_HASH_FOREACH_END();
        kelvoReply *refusal = nullptr;
        ok = kelvoSubscribeRequest(ro, &req, table, true, nullptr, &refusal) == kelvoSubscribeAnswer::Confirmed;
        kelvoReplyFree(refusal);
        kelvoRespCmdRelease(&req);
    }
    return ok;
}

// Only pointer entries are released, one context each.
void kelvoFcallContextDtor(zval *zv)
{
    if (Z_TYPE_P(zv) == IS_PTR)
        kelvoFcallContextFree(static_cast<kelvoFcallContext *>(Z_PTR_P(zv)));
}

// The private data is the client object that owns the link.
void kelvoPushCb(void *privdata, void *raw)
{
    robj *ro = static_cast<robj *>(privdata);
    auto *reply = static_cast<kelvoReply *>(raw);
    if (kelvoIsInvalidationPush(reply))
        kelvoExecuteInvalidation(ro->link.ep, ro->link.rdb, reply);
    else
        kelvoSubscribeCb(ro, reply);
}

// Counts and queues the push, then runs the queue; inside a callback the replay is a no-op, so the
// push stays held.
void kelvoSubscribeCb(robj *ro, kelvoReply *push)
{
    receive(ro, push);
    kelvoSubscribeReplayHeld(ro);
}

void kelvoSubscribeDrainInvalidations(robj *ro)
{
    redisContext *c = ro->link.ctx;
    // Works only inside a callback, on a live link without error.
    if (!inCallback(ro) || !c || c->err)
        return;
    pollfd p{c->fd, POLLIN, 0};
    // A zero timeout polls without waiting; a failed read skips taking the buffer.
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) && redisBufferRead(c) != REDIS_OK)
        return;
    kelvoSubscribeTakeBuffered(ro);
}

bool kelvoEndSubscriptions(robj *ro)
{
    // With nothing subscribed and nothing held there is no traffic.
    if (!(ro->mode & kelvoModeSubscribed) && !ro->pushqHead)
        return true;
    /* The object is going: nothing it subscribed runs any more. */
    uint16_t flags = ro->opts.flags;
    // With the flag set, replay never runs, so the confirmations read below are held and then
    // dropped uncalled.
    ro->opts.flags |= kelvoOptInSubscribeCallback;
    bool ok = true;
    // Sends one unsubscribe per table naming every known name; tables with no names are skipped by
    // the req.pos check, and the loop stops after the first failure.
    for (uint32_t table = kChannels; ok && table <= kShardChannels; table++) {
        rrc req{};
        kelvoRespCmdInitCmd(&req, 0, unsubscribeCommand(table));
        kelvoSubscribeAppendKnownNames(ro, table, &req);
        kelvoReply *refusal = nullptr;
        if (req.pos > 1)
            ok = kelvoSubscribeRequest(ro, &req, table, false, nullptr, &refusal) == kelvoSubscribeAnswer::Confirmed;
        kelvoReplyFree(refusal);
        kelvoRespCmdRelease(&req);
    }
    // Puts back the flag's earlier value and keeps every other bit as it is now.
    ro->opts.flags =
        static_cast<uint16_t>((ro->opts.flags & ~kelvoOptInSubscribeCallback) | (flags & kelvoOptInSubscribeCallback));
    // Also drops the confirmations just read, which were held rather than handled.
    dropHeld(ro);
    ro->mode &= ~kelvoModeSubscribed;
    return ok;
}

void kelvoDropHeldPushes(robj *ro) { dropHeld(ro); }
