/* Invalidation delivery in the process: the executor, the drain, the SIGIO handler, arming and the queue seam. */
#include "cache/invalidation.h"

#include "cache/attach.h"
#include "cache/cache.h"
#include "cache/cms.h"
#include "cache/delivery.h"
#include "cache/keylease.h"
#include "cache/process.h"
#include "link/pool.h"
#include "link/watch.h"
#include "runtime/kelvo.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "shm/atomics.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "wire/reply.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

bool interned(const kelvoReply *reply) { return reply->flags & KELVO_REPLY_INTERNED; }

void release(kelvoReply *reply)
{
    if (reply && !KELVO_G(folding_replies) && !interned(reply))
        kelvoReplyFree(reply);
}

void raiseInterrupt(void) { zend_atomic_bool_store_ex(&EG(vm_interrupt), true); }

/* The real work for one key: counted, marked for stores in flight, removed everywhere, broadcast. */
int applyKey(kelvoEndpoint *ep, rdb *db, const char *key, size_t length)
{
    uint64_t hash = kelvoCacheHash(key, length);
    kelvoEndpointCountWrite(ep, hash);
    kelvoEndpointTicketRaise(ep, hash);
    kelvoEndpointRemoveKey(ep, key, length);
    return kelvoInvalidationBroadcast(ep, db, key, length);
}

void applyFlush(kelvoEndpoint *ep, rdb *db)
{
    kelvoInvalidationBroadcast(ep, db, nullptr, 0);
    kelvoEndpointFlushEx(ep, -1);
}

bool isString(const kelvoReply *r) { return r->type == KELVO_REPLY_STRING || r->type == KELVO_REPLY_STATUS; }

} // namespace

bool kelvoIsInvalidationPush(const kelvoReply *reply)
{
    if (!reply || reply->type != KELVO_REPLY_PUSH || reply->elements < 2)
        return false;
    const kelvoReply *kind = reply->v.element[0];
    const kelvoReply *keys = reply->v.element[1];
    return kind && isString(kind) && ZSTR_LEN(kind->v.str) == 10 &&
           memcmp(ZSTR_VAL(kind->v.str), "invalidate", 10) == 0 &&
           (keys->type == KELVO_REPLY_ARRAY || keys->type == KELVO_REPLY_NIL);
}

/* Weak for the engine tests of other components that replace them: the batch tests script the executor,
 * the listener tests the queue's functions below. */
#define KELVO_REPLACED_BY_TESTS __attribute__((weak))

KELVO_REPLACED_BY_TESTS void kelvoExecuteInvalidation(kelvoEndpoint *ep, rdb *db, kelvoReply *reply)
{
    if (!ep || !kelvoCacheUsable()) {
        release(reply);
        return;
    }
    if (!reply || !kelvoIsInvalidationPush(reply)) {
        kelvoLogNotice("%s:%d INVALIDATION - Non invalidation PUSH message (%s)", KELVO_LOG_SITE, ep->uri.bytes);
        release(reply);
        return;
    }
    const kelvoReply *keys = reply->v.element[1];
    if (keys->type == KELVO_REPLY_NIL) {
        kelvoLogDebug("%s:%d INVALIDATION - FLUSHDB (%s)", KELVO_LOG_SITE, ep->uri.bytes);
        applyFlush(ep, db);
        raiseInterrupt();
        release(reply);
        return;
    }
    int reached = 0;
    for (uint64_t i = 0; i < keys->elements; i++) {
        const kelvoReply *key = keys->v.element[i];
        if (!isString(key)) {
            /* The server never sends one; a key that cannot be named is a flush of what it might be. */
            kelvoLogNotice("%s:%d INVALIDATION - key of type %u (%s)", KELVO_LOG_SITE, key->type, ep->uri.bytes);
            applyFlush(ep, db);
            reached = 1;
            continue;
        }
        kelvoLogDebug("%s:%d INVALIDATION - %s", KELVO_LOG_SITE, ZSTR_VAL(key->v.str));
        int n = applyKey(ep, db, ZSTR_VAL(key->v.str), ZSTR_LEN(key->v.str));
        reached += n > 0 ? n : 0;
    }
    if (reached)
        raiseInterrupt();
    release(reply);
}

/* --- the drain ------------------------------------------------------------------------------------ */

ssize_t kelvoBufferRead(redisContext *c)
{
    /* Most polls find nothing: one peek then, instead of switching the socket's mode twice. */
    if (!redisInputPending(c))
        return 0;
    int flags = fcntl(c->fd, F_GETFL);
    if (flags < 0) {
        kelvoSetRedisErrorFromErrno(c);
        return -1;
    }
    if (!(flags & O_NONBLOCK) && fcntl(c->fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        kelvoSetRedisErrorFromErrno(c);
        return -1;
    }
    int blocking = c->flags & REDIS_BLOCK;
    c->flags &= ~REDIS_BLOCK;
    char buf[REDIS_READ_CHUNK];
    ssize_t n = c->funcs->read(c, buf, sizeof buf);
    c->flags |= blocking;
    if (!(flags & O_NONBLOCK) && fcntl(c->fd, F_SETFL, flags) < 0 && n >= 0) {
        kelvoSetRedisErrorFromErrno(c);
        return -1;
    }
    if (n > 0 && redisReaderFeed(c->reader, buf, size_t(n)) != REDIS_OK) {
        c->err = c->reader->err;
        memcpy(c->errstr, c->reader->errstr, sizeof c->errstr);
        return -1;
    }
    return n;
}

int kelvoContextPoll(redisContext *c, kelvoEndpoint *ep, rdb *db, uint16_t lease)
{
    kelvoAssert(c != NULL);
    if (c->err)
        return -1;
    /* What a link that owes replies holds answers its requests: the pushes among them are applied
     * as those are read, and taking any of it here would take a reply from its owner. */
    if (redisOwesReplies(c))
        return 0;
    for (;;) {
        void *reply = nullptr;
        if (redisGetReplyFromReader(c, &reply) != REDIS_OK) {
            kelvoLogNotice("%s:%d POLL - FAIL (redisGetReplyFromReader fd: %d)", KELVO_LOG_SITE, c->fd);
            break;
        }
        if (reply)
            kelvoExecuteInvalidation(ep, db, static_cast<kelvoReply *>(reply));
        ssize_t n = kelvoBufferRead(c);
        if (n < 0) {
            kelvoLogNotice("%s:%d POLL - FAIL (kelvoBufferRead, fd: %d)", KELVO_LOG_SITE, c->fd);
            break;
        }
        if (!reply && n == 0) {
            kelvoLeaseMarkDrained(lease);
            return 0;
        }
    }
    if (db) {
        kelvoLogNotice("%s:%d POLL - ERROR (invalidating leases for rdb %lx)", KELVO_LOG_SITE,
                       reinterpret_cast<unsigned long>(db));
        kelvoLeaseInvalidate(lease);
    }
    return -1;
}

/* --- the SIGIO handler ------------------------------------------------------------------------------- */

namespace {

constexpr kelvoCacheProcess::Sigio &sigio = kelvoCacheProc.sigio;

bool armable(const kelvoPLink *p)
{
    return p->ctx && p->ep && p->rdb && !p->inUse && !p->sslCtx && p->pid == kelvoGetPid() && p->ctx->fd > 0;
}

void visitIdle(void *arg, const char *key, size_t length)
{
    auto *p = static_cast<kelvoPLink *>(arg);
    if (key)
        kelvoEndpointMarkKeyStale(p->ep, key, length);
    else
        kelvoEndpointInvalidateLeases(p->ep);
    kelvoRingRecord(p->ep, p->rdb, key, length);
}

/* Reads one armed link; a failure leaves its error in the context and withdraws what it stored. */
void readArmed(kelvoPLink *p)
{
    if (kelvoIReaderRun(&p->ireader, p->ctx->fd, visitIdle, p) == 0)
        return;
    redisContext *c = p->ctx;
    if (!c->err) {
        c->err = p->ireader.err;
        memcpy(c->errstr, p->ireader.errstr, sizeof c->errstr);
    }
    kelvoLeaseInvalidate(p->lease);
}

void readArmedLinks(int readyFd)
{
    void *pPtr;
    ZEND_HASH_FOREACH_PTR(kelvoPLinks(), pPtr)
    {
        auto *p = static_cast<kelvoPLink *>(pPtr);
        if (!p->armed || p->pid != kelvoGetPid() || p->ctx->err)
            continue;
        if (p->ctx->fd != readyFd) {
            pollfd pfd{p->ctx->fd, POLLIN, 0};
            if (poll(&pfd, 1, 0) < 1)
                continue;
        }
        readArmed(p);
    }
    ZEND_HASH_FOREACH_END();
}

/*
 * Between requests the signals are the armed links' own: what was in place before is not called
 * (after a request that set SIGIO itself, the engine's dispatcher would apply the default action
 * and end the process), and it is put back when the next request begins. A signal that comes
 * once a request has begun is counted as missed: that request's start reads the links itself.
 */
void sigioHandler(int, siginfo_t *info, void *)
{
    if (kelvoRequestActive) {
        __atomic_add_fetch(&sigio.missed, 1, __ATOMIC_RELAXED);
        return;
    }
    if (kelvoShutdown || kelvoGlobalsShutdown)
        return;
    /* The deferral count is this process's own: it pairs with kelvoUndeferSignals's reads (shm/lock.cc). */
    if (kelvoSignalDepth > 0 || (info && kelvoInSigioHandler)) {
        kelvoAddBoth(&kelvoSigioDeferrals, 1u);
        return;
    }
    int savedErrno = errno;
    uint64_t start = kelvoMonotonicMicros();
    readArmedLinks(info ? info->si_fd : -1);
    if (kelvoSharedData)
        __atomic_add_fetch(&kelvoSharedData->stats[9], kelvoMonotonicMicros() - start, __ATOMIC_RELAXED);
    if (kelvoConsume(&kelvoSigioDeferrals) > 0) // one deferral consumed, as kelvoUndeferSignals counts
        kelvoSubBoth(&kelvoSigioDeferrals, 1u);
    errno = savedErrno;
}

/*
 * In place from the first arming after a request until the next request begins: no code of the
 * script runs meanwhile, so the script never meets it, and its own disposition, set during a
 * request or reset at its end, is replaced only while no request runs.
 */
bool installHandler(void)
{
    if (sigio.installed)
        return true;
    struct sigaction action {};
    action.sa_sigaction = sigioHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGIO, &action, &sigio.previous) != 0) {
        kelvoLogWarning("%s:%d PLINK - Failed to install SIGIO handler", KELVO_LOG_SITE);
        return false;
    }
    sigio.installed = true;
    return true;
}

/*
 * At a request's start, once no link is armed: the disposition the handler replaced is the
 * script's again. A signal an armed link raised before its arming ended has been taken by then
 * (it is delivered when the call that disarms it returns).
 */
void restorePrevious(void)
{
    if (!sigio.installed)
        return;
    if (sigaction(SIGIO, &sigio.previous, nullptr) != 0) {
        php_error_docref(nullptr, E_WARNING, "Can't uninstall SIGIO handler (errno: %d)", errno);
        return;
    }
    sigio.installed = false;
}

void warnFcntl(const char *op, int fd)
{
    int e = errno;
    php_error_docref(nullptr, E_WARNING, "Failure in %s (%s) on fd %d (errno: %d)", "fcntl", op, fd, e);
    kelvoLogNotice("%s:%d Failure in %s (%s) on fd %d (errno: %d, %s)", KELVO_LOG_SITE, "fcntl", op, fd, e,
                   strerror(e));
}

/* Directs the socket's signals to this process, once per socket: a forked child opens its own. */
const char *ownSignals(redisContext *c)
{
    if (c->watch.owned)
        return nullptr;
    if (fcntl(c->fd, F_SETOWN, kelvoGetPid()) != 0)
        return "F_SETOWN";
    if (fcntl(c->fd, F_SETSIG, SIGIO) != 0)
        return "F_SETSIG";
    c->watch.owned = 1;
    return nullptr;
}

void flagDirty(void)
{
    void *pPtr;
    ZEND_HASH_FOREACH_PTR(kelvoPLinks(), pPtr)
    {
        auto *p = static_cast<kelvoPLink *>(pPtr);
        if (p->pid == kelvoGetPid() && p->ep && p->rdb && !p->inUse)
            kelvoLeaseInvalidate(p->lease);
    }
    ZEND_HASH_FOREACH_END();
}

/*
 * Takes an armed link back from the signal reader for the request: its socket plain and blocking
 * again (it carries no other status flag: it is opened blocking, never in append or direct mode),
 * watched by the process's watcher (link/watch.h), and the bytes the signal reader kept handed to
 * the context's reader, so the normal drain finishes the push. True when there were any, or an
 * error, or the socket must be read all the same.
 */
bool disarmOne(kelvoPLink *p)
{
    p->armed = 0;
    bool woke = false;
    redisContext *c = p->ctx;
    if (fcntl(c->fd, F_SETFL, 0) != 0) {
        warnFcntl("F_SETFL", c->fd);
        kelvoSetRedisErrorFromErrno(c);
    } else {
        p->disarmed = 1;
        /* Watched before the drain that follows: what comes after it wakes the watcher. A socket
         * the watcher refuses is read at the poll pace. A wake the watcher took since the last
         * look may have come after the signals stopped: the socket is read then. */
        bool ok = c->watch.on ? kelvoWatchSettle(c, &woke) : kelvoWatchOn(c);
        if (!ok)
            c->watch.on = 0;
    }
    kelvoIReader &r = p->ireader;
    bool handed = woke || r.err || r.wpos > r.rpos;
    if (r.err && !p->ctx->err) {
        p->ctx->err = r.err;
        memcpy(p->ctx->errstr, r.errstr, sizeof p->ctx->errstr);
    }
    if (!p->ctx->err && r.wpos > r.rpos && redisReaderFeed(p->ctx->reader, r.buf + r.rpos, r.wpos - r.rpos) != 0) {
        p->ctx->err = REDIS_ERR_PROTOCOL;
        snprintf(p->ctx->errstr, sizeof p->ctx->errstr, "%s", p->ctx->reader->errstr);
    }
    r.rpos = r.wpos = 0;
    r.err = 0;
    r.errstr[0] = '\0';
    return handed;
}

/*
 * Whether the signal reader read all that reached an armed link while it idled: every arrival then
 * raised a signal that the reader took to the end of what had come; one that came after this
 * request began was counted as missed instead, and none was.
 */
bool heardAllWhileIdle(const kelvoPLink *p)
{
    return __atomic_load_n(&sigio.missed, __ATOMIC_RELAXED) == p->armedMissed;
}

/*
 * Readies an idle link of this process at a request's start: disarmed and drained, or known to
 * hold nothing. False when it must be closed.
 */
bool readyAtStart(kelvoPLink *p)
{
    bool armed = p->armed;
    /* Judged once the socket raises no more signals: one raised until then has been taken. */
    bool heardAll = armed && !disarmOne(p) && heardAllWhileIdle(p);
    /* Read before the drain: a tick that passes during it is not counted as drained. */
    uint64_t ms = kelvoLeaseClockMs();
    p->drainedMs = 0;
    if (p->ctx->err)
        return false;
    /* Heard to the end, and no part of a push left for the context's reader: nothing to drain. Its
     * socket is still looked at once in the bound, so that what the signals' account might miss
     * stays no longer. */
    if (heardAll && !redisReaderDirty(p->ctx->reader) && ms - p->lookedMs < KELVO_LEASE_DRAIN_BOUND_MS) {
        kelvoLeaseMarkDrainedAt(p->lease, ms);
    } else {
        p->lookedMs = ms;
        if (kelvoContextPoll(p->ctx, p->ep, p->rdb, p->lease) != 0)
            return false;
    }
    if (p->ctx->watch.on)
        p->drainedMs = ms;
    return true;
}

void replayOne(void *, kelvoEndpoint *ep, rdb *db, const char *key, size_t length)
{
    if (!kelvoCacheUsable())
        return;
    if (key)
        applyKey(ep, db, key, length);
    else if (db)
        applyFlush(ep, db);
    else
        kelvoInvalidationBroadcast(ep, nullptr, nullptr, 0);
}

} // namespace

void kelvoReplayDeferredSigio(void) { sigioHandler(SIGIO, nullptr, nullptr); }

namespace {

/*
 * Arms one record: signal-driven first, then drained, so that what arrives from then on raises a
 * signal (the handler, held off until the arming is done, reads it then) and what came before is
 * read here. A watch of the request's stays on: it costs one wake of the watcher when something
 * arrives, where turning it off and on again would cost two system calls every request. The caller
 * has the handler in place.
 */
void arm(kelvoPLink *p)
{
    if (!armable(p) || p->armed)
        return;
    kelvoLogDebug("%s:%d PLINK - INSTALL SIGIO (fd: %d, rdb: %lx)", KELVO_LOG_SITE, p->ctx->fd,
                  reinterpret_cast<unsigned long>(p->rdb));
    if (!p->ireader.buf && !(p->ireader.buf = static_cast<char *>(malloc(KELVO_IREADER_SIZE))))
        return;
    int fd = p->ctx->fd;
    const char *failed = ownSignals(p->ctx);
    p->disarmed = 0;
    /* Blocking still: every read of an armed link passes MSG_DONTWAIT. */
    if (!failed && fcntl(fd, F_SETFL, O_ASYNC) != 0)
        failed = "F_SETFL";
    if (failed) {
        warnFcntl(failed, fd);
        kelvoLeaseInvalidate(p->lease);
        return;
    }
    /* Bytes of a push the drain could not finish would be missed by the signal reader: such a link,
     * or one whose drain failed (its lease raised), stays unarmed and raises no signal. */
    if (kelvoContextPoll(p->ctx, p->ep, p->rdb, p->lease) != 0 || redisReaderDirty(p->ctx->reader)) {
        fcntl(fd, F_SETFL, 0);
        return;
    }
    p->armed = 1;
    p->armedMissed = __atomic_load_n(&sigio.missed, __ATOMIC_RELAXED);
    kelvoLeaseMarkArmed(p->lease);
}

} // namespace

void kelvoPLinkArm(kelvoPLink *p)
{
    if (installHandler())
        arm(p);
    else
        kelvoLeaseInvalidate(p->lease);
}

void kelvoLinksArm(void)
{
    if (!kelvoCacheUsable() || zend_hash_num_elements(kelvoPLinks()) == 0)
        return;
    /* A SIGIO (or a termination) that came mid-way would find links half armed: the caller holds them off. */
    kelvoAssert(kelvoSignalDepth > 0);
    if (!installHandler()) {
        flagDirty();
    } else {
        kelvoLogDebug("%s:%d PLINK - installing handlers for %u links", KELVO_LOG_SITE,
                      zend_hash_num_elements(kelvoPLinks()));
        void *p;
        ZEND_HASH_FOREACH_PTR(kelvoPLinks(), p) { arm(static_cast<kelvoPLink *>(p)); }
        ZEND_HASH_FOREACH_END();
    }
}

void kelvoLinksDisarm(void)
{
    HashTable *plinks = kelvoPLinks();
    if (zend_hash_num_elements(plinks) > 0) {
        kelvoLogDebug("%s:%d PLINK - Uninstalling handlers for %u links", KELVO_LOG_SITE,
                      zend_hash_num_elements(plinks));
        std::vector<kelvoPLink *> broken;
        void *pPtr;
        ZEND_HASH_FOREACH_PTR(plinks, pPtr)
        {
            auto *p = static_cast<kelvoPLink *>(pPtr);
            if (p->pid != kelvoGetPid() || p->inUse)
                continue;
            if (!readyAtStart(p)) {
                kelvoLogDebug("%s:%d PLINK - Removing link we couldn't poll (ctx: %lx, fd: %d, ep: %lx, rdb: %lx)",
                              KELVO_LOG_SITE, reinterpret_cast<unsigned long>(p->ctx), p->ctx->fd,
                              reinterpret_cast<unsigned long>(p->ep), reinterpret_cast<unsigned long>(p->rdb));
                broken.push_back(p);
            }
        }
        ZEND_HASH_FOREACH_END();
        for (kelvoPLink *b : broken)
            kelvoPLinkClose(b);
    }
    restorePrevious();
    if (kelvoRingPending())
        kelvoRingReplay(replayOne, nullptr);
}

/* --- the queue seam of the listeners ------------------------------------------------------------------ */

KELVO_REPLACED_BY_TESTS int kelvoInvalidationQueueAttach(void)
{
    /* Without the shared cache nothing is ever broadcast: a queue that nothing reaches is as good. */
    if (!kelvoCacheUsable() || !kelvoInvalidations()->queues)
        return 0;
    return kelvoQueueAttach();
}

KELVO_REPLACED_BY_TESTS void kelvoInvalidationQueueDetach(void)
{
    if (kelvoSharedData)
        kelvoQueueDetach();
}

KELVO_REPLACED_BY_TESTS bool kelvoInvalidationQueueTake(kelvoQueuedInvalidation *out)
{
    kelvoQueueItem item;
    if (!kelvoSharedData || !kelvoQueueTake(&item))
        return false;
    out->endpoint = item.ep->uri.bytes;
    out->endpointLength = item.ep->uri.length;
    out->key = item.key;
    out->keyLength = item.length;
    return true;
}
