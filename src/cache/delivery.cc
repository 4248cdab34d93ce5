/* Invalidation delivery in the arena: removals, stale marks, the shared queues, the signal reader and the ring. */
#include "cache/delivery.h"

#include "cache/cache.h"
#include "cache/keylease.h"
#include "cache/process.h"
#include "runtime/log.h"
#include "runtime/lifecycle.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

unsigned kelvoEndpointRemoveKey(kelvoEndpoint *ep, const char *key, size_t length)
{
    unsigned removed = 0;
    kelvoForEachWrittenDB(ep, [&](rdb *set, uint32_t db) { removed += kelvoCacheRemove(set, db, key, length) > 0; });
    return removed;
}

unsigned kelvoEndpointMarkKeyStale(kelvoEndpoint *ep, const char *key, size_t length)
{
    /* Raises no ticket: the full barrier stands in for it before the databases' bits are read. */
    kelvoFullBarrier();
    unsigned marked = 0;
    kelvoForEachWrittenDB(ep, [&](rdb *set, uint32_t db) { marked += kelvoCacheMarkStale(set, db, key, length) > 0; });
    return marked;
}

void kelvoEndpointInvalidateLeases(kelvoEndpoint *ep)
{
    for (rdb *set : kelvoSetsOf(ep))
        kelvoLeaseInvalidateDB(set);
}

/* --- shared queues ------------------------------------------------------------------------------ */

namespace {

kelvoInvalidationMessage *messageNew(kelvoEndpoint *ep, rdb *db, const char *key, size_t length)
{
    size_t bytes = sizeof(kelvoInvalidationMessage) + (key ? length + 1 : 0);
    auto *m = static_cast<kelvoInvalidationMessage *>(kelvoShMalloc(bytes));
    if (!m)
        return nullptr;
    memset(m, 0, sizeof *m);
    m->ep = ep;
    m->db = db;
    if (key) {
        m->key = reinterpret_cast<char *>(m + 1);
        memcpy(m->key, key, length);
        m->key[length] = '\0';
        m->length = uint32_t(length);
    }
    return m;
}

/*
 * 1 appended, 0 the ring was full (overflow raised). A slot's sequence says whose turn it is:
 * position p is free for the producer that claims tail p while the sequence is p, and holds a
 * message for the consumer while it is p + 1; the consumer frees it for the next round with
 * p + capacity. Each turn is published and consumed in pairs, so a message reaches its consumer
 * whole and a slot is refilled only after its last message was taken.
 */
int queuePush(kelvoInvalidationQueue *q, kelvoInvalidationMessage *m)
{
    kelvoQueueSlot *slots = kelvoConsume(&q->slots); // pairs with queueMakeSlots: the ring is seen numbered
    uint64_t pos = __atomic_load_n(&q->tail, __ATOMIC_RELAXED);
    for (;;) {
        kelvoQueueSlot *slot = &slots[pos % KELVO_QUEUE_CAPACITY];
        /* Pairs with the consumer's freeing (kelvoQueueTake, queueDrain): its read of the slot is done. */
        uint64_t sequence = kelvoConsume(&slot->sequence);
        int64_t lag = int64_t(sequence - pos);
        if (lag == 0) {
            /* Claims the position among producers, which pair with one another through the tail. */
            if (kelvoCasBoth(&q->tail, &pos, pos + 1)) {
                slot->message = m;
                kelvoPublish(&slot->sequence, pos + 1); // pairs with kelvoQueueTake and queueDrain
                return 1;
            }
        } else if (lag < 0) {
            /* The endpoint first, then the flag that sends the consumer to it (kelvoQueueTake). */
            kelvoEndpoint *none = nullptr;
            kelvoCasBoth(&q->overflow, &none, m->ep);
            kelvoPublish(&q->overflowed, 1);
            return 0;
        } else {
            pos = __atomic_load_n(&q->tail, __ATOMIC_RELAXED);
        }
    }
}

void oom(kelvoEndpoint *ep, rdb *db, const char *key)
{
    kelvoShLog(KELVO_LL_WARNING, "Invalidation failure (rdb: %lx, key: '%s')", reinterpret_cast<unsigned long>(db),
               key ? key : "(nil)");
    __atomic_fetch_add(&kelvoSharedStatPtr()[4], 1, __ATOMIC_RELAXED);
}

constexpr kelvoCacheProcess::Queue &heldQueue = kelvoCacheProc.queue;

/* Frees every message still in `q`, taken or not (its holder is this process, or gone): how many. */
uint64_t queueDrain(kelvoInvalidationQueue *q)
{
    uint64_t freed = 0;
    if (q->taken) {
        kelvoShFree(q->taken);
        q->taken = nullptr;
        freed++;
    }
    kelvoQueueSlot *slots = q->slots;
    /* The turns of queuePush, as kelvoQueueTake takes them. */
    for (;;) {
        kelvoQueueSlot *slot = &slots[q->head % KELVO_QUEUE_CAPACITY];
        if (kelvoConsume(&slot->sequence) != q->head + 1)
            break;
        kelvoShFree(slot->message);
        kelvoPublish(&slot->sequence, q->head + KELVO_QUEUE_CAPACITY); // pairs with queuePush: the slot is free
        q->head++;
        freed++;
    }
    /* Pairs with kelvoQueueTake's exchanges; whoever holds the queue next starts without an overflow. */
    kelvoPublish(&q->overflowed, 0);
    kelvoPublish(&q->overflow, nullptr);
    return freed;
}

bool queueMakeSlots(kelvoInvalidationQueue *q)
{
    if (q->slots)
        return true;
    auto *slots = static_cast<kelvoQueueSlot *>(kelvoShCalloc(KELVO_QUEUE_CAPACITY, sizeof(kelvoQueueSlot)));
    if (!slots)
        return false;
    for (uint32_t i = 0; i < KELVO_QUEUE_CAPACITY; i++)
        slots[i].sequence = i;
    q->head = q->tail = 0;
    kelvoPublish(&q->slots, slots); // pairs with queuePush and kelvoInvalidationBroadcast
    return true;
}

/*
 * Claims `q` when it is free, or held by a process that ended. The claim pairs with the
 * give-backs (kelvoQueueDetach, kelvoQueueReapDead): the new holder finds the ring as the last
 * one left it.
 */
bool queueClaim(kelvoInvalidationQueue *q)
{
    uint64_t holder = kelvoConsume(&q->holder);
    if (holder != 0 && !kelvoHolderWordGone(holder))
        return false;
    return kelvoCasBoth(&q->holder, &holder, kelvoHolderWordMine());
}

} // namespace

int kelvoInvalidationQueuesInit(void)
{
    kelvoSharedInvalidations *inv = kelvoInvalidations();
    size_t bytes = KELVO_INVALIDATION_QUEUES * sizeof(kelvoInvalidationQueue);
    auto *block = static_cast<kelvoInvalidationQueue *>(kelvoShMallocAligned64(bytes));
    if (!block) {
        kelvoShLog(KELVO_LL_ERROR, "Cannot allocate invalidation queues (size: %d)", int(KELVO_INVALIDATION_QUEUES));
        return -1;
    }
    memset(static_cast<void *>(block), 0, bytes);
    inv->queues = block;
    inv->queue_count = KELVO_INVALIDATION_QUEUES;
    return 0;
}

int kelvoInvalidationBroadcast(kelvoEndpoint *ep, rdb *db, const char *key, size_t length)
{
    kelvoSharedInvalidations *inv = kelvoInvalidations();
    if (!inv->queues)
        return 0;
    int reached = 0;
    for (uint64_t i = 0; i < inv->queue_count; i++) {
        kelvoInvalidationQueue *q = &inv->queues[i];
        /* Pair with kelvoQueueAttach's users and queueMakeSlots: a held queue has its ring. */
        if (kelvoConsume(&q->users) == 0 || !kelvoConsume(&q->slots))
            continue;
        kelvoInvalidationMessage *m = messageNew(ep, db, key, length);
        if (!m) {
            oom(ep, db, key);
            return -1;
        }
        if (!queuePush(q, m))
            kelvoShFree(m);
        reached++;
    }
    return reached;
}

kelvoInvalidationQueue *kelvoQueueHeld(void)
{
    return heldQueue.pid == uint32_t(kelvoGetPid()) ? heldQueue.held : nullptr;
}

int kelvoQueueAttach(void)
{
    if (kelvoQueueHeld())
        return 0;
    heldQueue.held = nullptr; /* a parent's queue: never given back from here */
    kelvoSharedInvalidations *inv = kelvoInvalidations();
    if (!inv->queues)
        return -1;
    for (uint64_t i = 0; i < inv->queue_count; i++) {
        kelvoInvalidationQueue *q = &inv->queues[i];
        if (!queueClaim(q))
            continue;
        kelvoPublish(&q->users, 0); // pairs with kelvoInvalidationBroadcast: producers skip it meanwhile
        if (!queueMakeSlots(q)) {
            kelvoPublish(&q->holder, 0); // pairs with queueClaim
            return -1;
        }
        /* What an earlier holder left is not this process's news. */
        queueDrain(q);
        kelvoPublish(&q->users, 1); // pairs with kelvoInvalidationBroadcast: producers find the ring drained
        heldQueue.held = q;
        heldQueue.pid = uint32_t(kelvoGetPid());
        return 0;
    }
    return -1;
}

unsigned kelvoQueueReapDead(uint64_t *messages)
{
    kelvoSharedInvalidations *inv = kelvoInvalidations();
    unsigned freed = 0;
    for (uint64_t i = 0; inv->queues && i < inv->queue_count; i++) {
        kelvoInvalidationQueue *q = &inv->queues[i];
        /* Read for its value; queueClaim consumes the holder's give-back before anything is touched. */
        uint64_t holder = kelvoConsume(&q->holder);
        if (holder == 0 || uint32_t(holder) == uint32_t(kelvoGetPid()) || !queueClaim(q))
            continue;
        kelvoPublish(&q->users, 0); // pairs with kelvoInvalidationBroadcast, as in kelvoQueueAttach
        uint64_t held = q->slots ? queueDrain(q) : 0;
        if (messages)
            *messages += held;
        kelvoPublish(&q->holder, 0); // pairs with queueClaim
        freed++;
    }
    return freed;
}

uint64_t kelvoInvalidationsGC(uint64_t nowUs)
{
    uint64_t *last = &kelvoInvalidations()->gc_time;
    uint64_t seen = __atomic_load_n(last, __ATOMIC_RELAXED);
    /* A claim: pairs with the last claimer's. */
    if ((nowUs >= seen && nowUs - seen < KELVO_QUEUE_REAP_INTERVAL) || !kelvoCasBoth(last, &seen, nowUs))
        return 0;
    uint64_t messages = 0;
    kelvoQueueReapDead(&messages);
    return messages;
}

void kelvoQueueDetach(void)
{
    kelvoInvalidationQueue *q = kelvoQueueHeld();
    heldQueue.held = nullptr;
    if (!q)
        return;
    kelvoPublish(&q->users, 0); // pairs with kelvoInvalidationBroadcast, as in kelvoQueueAttach
    queueDrain(q);
    kelvoPublish(&q->holder, 0); // pairs with queueClaim: the next holder finds the ring drained
}

bool kelvoQueueTake(kelvoQueueItem *out)
{
    kelvoInvalidationQueue *q = kelvoQueueHeld();
    if (!q)
        return false;
    if (q->taken) {
        kelvoShFree(q->taken);
        q->taken = nullptr;
    }
    kelvoQueueSlot *slot = &q->slots[q->head % KELVO_QUEUE_CAPACITY];
    /* Pairs with queuePush's publish of the turn: the message is seen whole. */
    if (kelvoConsume(&slot->sequence) == q->head + 1) {
        kelvoInvalidationMessage *m = slot->message;
        kelvoPublish(&slot->sequence, q->head + KELVO_QUEUE_CAPACITY); // pairs with queuePush: the slot is free
        q->head++;
        q->taken = m;
        *out = {m->ep, m->key, m->length};
        return true;
    }
    /* Pairs with queuePush's flag: the endpoint stored before it is seen. */
    if (kelvoExchangeBoth(&q->overflowed, 0)) {
        kelvoEndpoint *ep = kelvoExchangeBoth(&q->overflow, nullptr);
        if (ep) {
            *out = {ep, nullptr, 0};
            return true;
        }
    }
    return false;
}

/* --- the signal reader -------------------------------------------------------------------------- */

void kelvoIReaderSetError(kelvoIReader *r, int code, const char *text)
{
    if (r->err)
        return;
    r->err = code;
    size_t n = strnlen(text, sizeof r->errstr - 1);
    memcpy(r->errstr, text, n);
    r->errstr[n] = '\0';
}

namespace {

constexpr char kHeader[] = ">2\r\n$10\r\ninvalidate\r\n";
constexpr size_t kHeaderLength = sizeof kHeader - 1;
/* No count or length of a valid message is longer. */
constexpr size_t kMaxLine = 24;

/* Parsing one message from [p, end). */
struct Cursor {
    const char *p;
    const char *end;
    kelvoIReader *r;

    /* A line's bytes after the type byte: 1 found, 0 incomplete, -1 error. */
    int line(const char **text, size_t *length)
    {
        for (const char *q = p; q + 1 < end; q++) {
            if (q[0] == '\r' && q[1] == '\n') {
                *text = p;
                *length = size_t(q - p);
                p = q + 2;
                return 1;
            }
            if (size_t(q - p) > kMaxLine)
                return fail("Malformed invalidation message");
        }
        return size_t(end - p) > kMaxLine + 2 ? fail("Malformed invalidation message") : 0;
    }
    int fail(const char *text)
    {
        kelvoIReaderSetError(r, 4, text);
        return -1;
    }
    /* A decimal count after the type byte: 1 with *value, -1 error. */
    int number(const char *text, size_t length, int64_t *value, const char *zeroError)
    {
        if (length > 1 && text[1] == '-')
            return fail("Invalid negative-length line item");
        if (length < 2 && zeroError)
            return fail(zeroError);
        int64_t n = 0;
        for (size_t i = 1; i < length; i++) {
            if (text[i] < '0' || text[i] > '9')
                return fail("Malformed invalidation message");
            n = n * 10 + (text[i] - '0');
        }
        if (n == 0 && zeroError)
            return fail(zeroError);
        *value = n;
        return 1;
    }
};

} // namespace

kelvoIReaderScan kelvoIReaderScanMessage(kelvoIReader *r, size_t *end, kelvoIReaderVisit *visit, void *arg)
{
    Cursor c{r->buf + r->rpos, r->buf + r->wpos, r};
    size_t have = size_t(c.end - c.p);
    if (memcmp(c.p, kHeader, have < kHeaderLength ? have : kHeaderLength) != 0)
        return (c.fail("Bad INVALIDATION header"), KELVO_IREADER_ERROR);
    if (have < kHeaderLength)
        return KELVO_IREADER_INCOMPLETE;
    c.p += kHeaderLength;
    const char *text;
    size_t length;
    int found = c.line(&text, &length);
    if (found <= 0)
        return found < 0 ? KELVO_IREADER_ERROR : KELVO_IREADER_INCOMPLETE;
    if (text[0] == '_') {
        if (length != 1)
            return (c.fail("Malformed invalidation message"), KELVO_IREADER_ERROR);
        if (visit)
            visit(arg, nullptr, 0);
        *end = size_t(c.p - r->buf);
        return KELVO_IREADER_MESSAGE;
    }
    int64_t count = 0;
    if (text[0] != '*')
        return (c.fail("Malformed invalidation message"), KELVO_IREADER_ERROR);
    if (c.number(text, length, &count, "Invalid multi-bulk length") < 0)
        return KELVO_IREADER_ERROR;
    for (int64_t i = 0; i < count; i++) {
        found = c.line(&text, &length);
        if (found <= 0)
            return found < 0 ? KELVO_IREADER_ERROR : KELVO_IREADER_INCOMPLETE;
        int64_t bulk = 0;
        if (text[0] != '$')
            return (c.fail("Malformed invalidation message"), KELVO_IREADER_ERROR);
        if (c.number(text, length, &bulk, nullptr) < 0)
            return KELVO_IREADER_ERROR;
        if (bulk > int64_t(KELVO_IREADER_SIZE))
            return (c.fail("Invalidation message exceeds reader buffer"), KELVO_IREADER_ERROR);
        if (c.end - c.p < bulk + 2)
            return KELVO_IREADER_INCOMPLETE;
        if (c.p[bulk] != '\r' || c.p[bulk + 1] != '\n')
            return (c.fail("Invalid bulk string"), KELVO_IREADER_ERROR);
        if (visit)
            visit(arg, c.p, size_t(bulk));
        c.p += bulk + 2;
    }
    *end = size_t(c.p - r->buf);
    return KELVO_IREADER_MESSAGE;
}

namespace {

/* Applies every whole message buffered: 0, or -1 on a malformed one. */
int applyBuffered(kelvoIReader *r, kelvoIReaderVisit *visit, void *arg)
{
    while (r->rpos < r->wpos) {
        size_t end = 0;
        kelvoIReaderScan scan = kelvoIReaderScanMessage(r, &end, nullptr, nullptr);
        if (scan == KELVO_IREADER_ERROR)
            return -1;
        if (scan == KELVO_IREADER_INCOMPLETE)
            break;
        kelvoIReaderScanMessage(r, &end, visit, arg);
        r->rpos = end;
    }
    if (r->rpos == r->wpos)
        r->rpos = r->wpos = 0;
    return 0;
}

void compact(kelvoIReader *r)
{
    if (r->rpos == 0)
        return;
    memmove(r->buf, r->buf + r->rpos, r->wpos - r->rpos);
    r->wpos -= r->rpos;
    r->rpos = 0;
}

} // namespace

int kelvoIReaderRun(kelvoIReader *r, int fd, kelvoIReaderVisit *visit, void *arg)
{
    if (r->err)
        return -1;
    int savedErrno = errno;
    int result = 0;
    for (;;) {
        if (applyBuffered(r, visit, arg) != 0) {
            result = -1;
            break;
        }
        if (r->wpos == KELVO_IREADER_SIZE)
            compact(r);
        if (r->wpos == KELVO_IREADER_SIZE) {
            kelvoIReaderSetError(r, 4, "Invalidation message exceeds reader buffer");
            result = -1;
            break;
        }
        ssize_t n = recv(fd, r->buf + r->wpos, KELVO_IREADER_SIZE - r->wpos, MSG_DONTWAIT);
        if (n > 0) {
            r->wpos += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n == 0)
            kelvoIReaderSetError(r, 3, "Server closed the connection");
        else
            kelvoIReaderSetError(r, 1, strerror(errno));
        result = -1;
        break;
    }
    errno = savedErrno;
    return result;
}

/* --- the process's ring --------------------------------------------------------------------------- */

namespace {

struct RingRecord {
    kelvoEndpoint *ep;
    rdb *db;
    uint32_t length; /* UINT32_MAX: a flush */
    uint32_t size;   /* the whole record, 8-byte multiple */
};

constexpr uint32_t kFlush = UINT32_MAX;

constexpr kelvoCacheProcess::Ring &ring = kelvoCacheProc.ring;

void noteOverflow(kelvoEndpoint *ep)
{
    for (int i = 0; i < ring.overflowedCount; i++)
        if (ring.overflowed[i] == ep)
            return;
    if (ring.overflowedCount < KELVO_RING_OVERFLOW_ENDPOINTS)
        ring.overflowed[ring.overflowedCount++] = ep;
}

} // namespace

void kelvoRingRecord(kelvoEndpoint *ep, rdb *db, const char *key, size_t length)
{
    size_t size = (sizeof(RingRecord) + (key ? length : 0) + 7) & ~size_t(7);
    if (ring.used + size > KELVO_RING_BYTES) {
        noteOverflow(ep);
        return;
    }
    auto *record = reinterpret_cast<RingRecord *>(ring.bytes + ring.used);
    record->ep = ep;
    record->db = db;
    record->length = key ? uint32_t(length) : kFlush;
    record->size = uint32_t(size);
    if (key)
        memcpy(record + 1, key, length);
    ring.used += size;
}

bool kelvoRingPending(void) { return ring.used > 0 || ring.overflowedCount > 0; }

void kelvoRingReplay(void (*replay)(void *arg, kelvoEndpoint *ep, rdb *db, const char *key, size_t length), void *arg)
{
    for (size_t at = 0; at < ring.used;) {
        auto *record = reinterpret_cast<RingRecord *>(ring.bytes + at);
        if (record->length == kFlush)
            replay(arg, record->ep, record->db, nullptr, 0);
        else
            replay(arg, record->ep, record->db, reinterpret_cast<const char *>(record + 1), record->length);
        at += record->size;
    }
    ring.used = 0;
    for (int i = 0; i < ring.overflowedCount; i++)
        replay(arg, ring.overflowed[i], nullptr, nullptr, 0);
    ring.overflowedCount = 0;
}
