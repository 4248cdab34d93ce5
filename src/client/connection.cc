/*
 * A client's connection: its link readied before each call (kelvoSyncObject) and the first one
 * opened; the handshake's error callback, and the failure of a link.
 */
#include "client/connection.h"

#include "client/adaptive.h"
#include "client/endpoint.h"
#include "client/listeners.h"
#include "client/pubsub.h"
#include "client/settings.h"
#include "cache/attach.h"
#include "cache/cache.h"
#include "cache/cms.h"
#include "cache/invalidation.h"
#include "cache/keylease.h"
#include "link/backoff.h"
#include "link/watch.h"
#include "runtime/exception.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "wire/reply.h"

#include <cstring>

extern "C" {
#include "Zend/zend_exceptions.h"
}

namespace {

/* Failure: the error is thrown (unless quiet or already thrown), the link closed, its error kept. */
int syncFail(robj *ro, bool quiet)
{
    kelvoLink &link = ro->link;
    if (link.ctx && link.ctx->err) {
        kelvoLinkErrorSet(&link, link.ctx);
    }
    if (quiet) {
        zend_clear_exception();
    } else if (!EG(exception)) {
        kelvoLinkThrowException(&link);
    }
    uint32_t err = link.err, sslErr = link.sslErr;
    char errstr[sizeof link.errstr];
    memcpy(errstr, link.errstr, sizeof errstr);
    ro->syncTime = 0;
    kelvoListenersDrop(ro);
    kelvoLinkFree(&link);
    ro->connState = 0;
    link.err = err;
    link.sslErr = sslErr;
    memcpy(link.errstr, errstr, sizeof errstr);
    return -1;
}

/* An endpoint's server facts are refreshed when they are older than this. */
constexpr uint64_t kelvoInfoRefreshMicros = 59999999;

} // namespace

void kelvoLinkThrowExceptionEx(const kelvoLink *link, const char *file, int line)
{
    kelvoAssert(link != NULL);
    if (link->err) {
        int code = link->err <= KELVO_ERR_WRONGTYPE ? int(link->err) : KELVO_ERR_OTHER;
        kelvoThrowExceptionEx(code, link->errstr[0] ? link->errstr : "Unknown error", file, line);
    } else if (link->sslErr) {
        kelvoThrowExceptionEx(KELVO_ERR_TLS, redisSSLContextGetError(int(link->sslErr)), file, line);
    } else if (!link->ctx) {
        kelvoThrowExceptionEx(KELVO_ERR_IO, "Not connected", file, line);
    } else if (link->ctx->err) {
        kelvoThrowExceptionEx(KELVO_ERR_REDIS, link->ctx->errstr, file, line);
    } else {
        kelvoThrowExceptionEx(KELVO_ERR_OTHER, "Unknown error", file, line);
    }
}

void kelvoHelloErrorCb(void *target, kelvoReply *reply)
{
    robj *ro = static_cast<robj *>(target);
    if (EG(exception)) {
        return;
    }
    if (!reply) {
        kelvoLink copy = {};
        if (ro->link.ctx && ro->link.ctx->err) {
            kelvoLinkErrorSet(&copy, ro->link.ctx);
        }
        kelvoLinkThrowException(&copy);
        return;
    }
    if (reply->type != KELVO_REPLY_ERROR) {
        kelvoThrowException(KELVO_ERR_PROTOCOL, "Unexpected reply to the connection handshake");
        return;
    }
    /* A refused handshake is always an exception, whatever the error-reporting options say. */
    const zend_string *text = kelvoReplyZStr(reply);
    kelvoErrorVerdict verdict = kelvoClassifyErrorReply(ZSTR_VAL(text), ZSTR_LEN(text), ro->opts.flags);
    kelvoThrowException(verdict.record ? KELVO_ERR_REDIS : verdict.code,
                        verdict.message ? verdict.message : ZSTR_VAL(text));
}

void kelvoClaimLink(robj *ro)
{
    redisContext *c = ro->link.ctx;
    kelvoAssert(c != nullptr);
    if (c->privdata == ro && c->push_cb == kelvoPushCb) {
        return;
    }
    kelvoAssert(c->privdata == nullptr || c->privdata == ro);
    c->privdata = ro;
    redisSetPushCallback(c, kelvoPushCb);
}

namespace {

enum class Handshake { Now, WithFirstRequest };

/*
 * The handshake, read now or queued to go out with the first request (the link counts as ready
 * meanwhile). Either way no poll is due at once: reading the handshake's replies read what came
 * before them, and nothing can come before a queued handshake's.
 */
int hello(robj *ro, Handshake when = Handshake::Now)
{
    kelvoAttachLink(ro);
    auto handshake = when == Handshake::Now ? kelvoLinkHello : kelvoLinkHelloQueue;
    if (handshake(&ro->link, &ro->info, ro->opts.flags, kelvoLibName, ro, kelvoHelloErrorCb) != 0) {
        return -1;
    }
    ro->link.state = KELVO_LINK_READY;
    ro->link.lastUse = ro->link.lastPoll = kelvoNowMicros();
    return 0;
}

/* A new link of the object's own, for a first request that may ride with the handshake. */
bool mayRide(const robj *ro, bool firstMayRide)
{
    return firstMayRide && !ro->link.persistent && ro->info.db == 0 &&
           !(ro->mode & (kelvoModeMulti | kelvoModePipeline | kelvoModeSubscribed));
}

/* A new or pooled link for the object: 0, or -1 with the link's error set. */
int openLink(robj *ro, pid_t pid)
{
    if (kelvoLinkConnect(&ro->link, &ro->info, pid) != 0) {
        return -1;
    }
    /* A pooled link comes attached: its new holder's sketch is bound as an attachment binds it. */
    if (ro->link.ep) {
        kelvoEndpointBindSketch(ro, ro->link.ep);
    }
    return 0;
}

/* Connect and handshake from a closed link; an I/O or EOF failure of the handshake gets one new connect. */
int connectAndHello(robj *ro, uint32_t wanted, pid_t pid, bool firstMayRide)
{
    if (ro->link.state == KELVO_LINK_NONE && openLink(ro, pid) != 0) {
        return -1;
    }
    kelvoAssert(ro->link.ctx != nullptr && ro->link.ctx->err == 0);
    kelvoClaimLink(ro);
    if (wanted <= ro->link.state) {
        return 0;
    }
    kelvoAssert(ro->link.state == KELVO_LINK_CONNECTED);
    if (wanted == KELVO_LINK_READY && mayRide(ro, firstMayRide) && !redisOwesReplies(ro->link.ctx)) {
        return hello(ro, Handshake::WithFirstRequest);
    }
    if (hello(ro) == 0) {
        return 0;
    }
    int err = ro->link.ctx ? ro->link.ctx->err : 0;
    if (err == REDIS_ERR_IO || err == REDIS_ERR_EOF) {
        kelvoLinkFree(&ro->link);
        zend_clear_exception();
        if (openLink(ro, pid) == 0) {
            kelvoClaimLink(ro);
            if (hello(ro) == 0) {
                return 0;
            }
        }
    }
    return -1;
}

/* The steps of readying a link; each names the next. */
enum class SyncStep {
    Settings,  /* the object has connection settings and no batch being read */
    Inherited, /* a broken link, or one of the parent process, is closed */
    Claim,     /* the link is the object's; a queued batch asks nothing more */
    Connect,   /* connect and handshake up to the wanted state */
    Upkeep,    /* the wanted database, the cache's attachment, poll and server facts */
    Reconnect, /* a new connection when upkeep failed, after the client's back-off */
    Periodic,  /* the shared cache's periodic tasks */
    Fail,      /* the error thrown (unless quiet), the link closed with its error kept */
    Ready,
    Refused,
};

/* One readying of a link: everything its steps read and change. */
struct Sync {
    robj *ro;
    uint32_t wanted;
    bool quiet;
    bool firstMayRide; /* the handshake of a new link may go out with the caller's request */
    bool batch;        /* a transaction or pipeline lives on the link: when that goes, the batch fails with it */
    pid_t pid;
    uint64_t now;
    int attempt; /* reconnects so far */
    uint64_t previousDelay;
};

/* The wall clock, read once per readying and only by a step that needs it. */
uint64_t syncNow(Sync &s)
{
    if (!s.now) {
        s.now = s.ro->syncTime = kelvoNowMicros();
    }
    return s.now;
}

/* A tracking link without a cached database that could have one now: a lease and a set with room are free. */
bool attachmentDue(const robj *ro)
{
    const kelvoLink &link = ro->link;
    return !link.rdb && (ro->opts.flags & kelvoOptClientTracking) && kelvoCacheUsable() &&
           (!link.ep || kelvoCacheMayAttach(link.ep));
}

/*
 * A tracking link whose attachment failed (no lease, no room) tries again at every sync that
 * finds room, and turns tracking on once it has a cached database. 0, or -1 for a link failure.
 */
int retryAttachment(robj *ro)
{
    kelvoLink &link = ro->link;
    if (!attachmentDue(ro)) {
        return 0;
    }
    kelvoAttachLink(ro);
    if (!link.rdb || link.tracking) {
        return 0;
    }
    auto *reply = static_cast<kelvoReply *>(redisCommand(link.ctx, "CLIENT TRACKING ON"));
    if (!reply) {
        kelvoLinkErrorSet(&link, link.ctx);
        return -1;
    }
    if (reply->type == KELVO_REPLY_STATUS) {
        link.tracking = 1;
    } else {
        /* Without tracking nothing stored could ever be invalidated: give the set back. */
        kelvoReleaseAndForgetDB(link.ep, link.rdb, link.lease);
        link.rdb = nullptr;
        link.lease = 0;
    }
    kelvoReplyFree(reply);
    return 0;
}

/*
 * The endpoint's server facts, refreshed by the one process that claims the minute. 0, or -1
 * for a link failure; a refused INFO only leaves the facts as they were.
 */
int refreshServerFacts(robj *ro, uint64_t now)
{
    kelvoEndpoint *ep = ro->link.ep;
    if (!ep) {
        return 0;
    }
    uint64_t updated = __atomic_load_n(&ep->updated, __ATOMIC_RELAXED);
    /*
     * A claim stamped after this sync began (another process got there first) is fresh too. The
     * claim consumes the stamp published after the last refresh; the facts themselves are read by
     * the statistics as they stand, advisory.
     */
    if (updated >= now || now - updated <= kelvoInfoRefreshMicros || !kelvoCasBoth(&ep->updated, &updated, now)) {
        return 0;
    }
    kelvoAssert(ro->link.state == KELVO_LINK_READY);
    auto *reply = static_cast<kelvoReply *>(redisCommand(ro->link.ctx, "INFO"));
    if (!reply || reply->type != KELVO_REPLY_VERB) {
        kelvoLogWarning("%s:%d Failed to send INFO command to endpoint '%s'", KELVO_LOG_SITE, ep->uri.bytes);
        if (!reply) {
            kelvoLinkErrorSet(&ro->link, ro->link.ctx);
            return -1;
        }
        kelvoReplyFree(reply);
        return 0;
    }
    const zend_string *text = kelvoReplyZStr(reply);
    kelvoEndpointSetInfo(ep, ZSTR_VAL(text), ZSTR_LEN(text));
    kelvoPublish(&ep->updated, now); // pairs with the next claim
    kelvoReplyFree(reply);
    return 0;
}

/* Reads and applies what reached the link: 0, or -1 for a link failure. */
int drainLink(robj *ro)
{
    kelvoLink &link = ro->link;
    if (kelvoContextPoll(link.ctx, link.ep, link.rdb, link.lease) != 0) {
        kelvoLinkErrorSet(&link, link.ctx);
        /* The connection the listeners were registered with is gone, as when a command loses it. */
        kelvoListenersDrop(ro);
        return -1;
    }
    return 0;
}

/* A plain link may be watched: TLS keeps bytes of its own that no readiness tells of. */
bool watchable(const kelvoLink &link) { return !link.sslCtx; }

/*
 * Drains what reached the link since its last look (per link: another process's drain says
 * nothing of this socket). A watched link (link/watch.h) is read only when the watcher says
 * something came; its silence counts as a drain. Any other link is read at the poll pace: a
 * link without tracking too, so that a connection the server closed meanwhile is reconnected
 * before a write rather than failing after it, and a worker beyond a set's writers, whose links
 * never track, reads its hits without a system call each. A run of looks with no write between
 * starts the watch. A quiet watched link is still read once per tick of the coarse clock: a
 * wake the watcher has not yet reported (its thread not yet scheduled) costs a tick, not the
 * staleness bound. 0, or -1.
 */
int pollLink(Sync &s)
{
    robj *ro = s.ro;
    kelvoLink &link = ro->link;
    redisContext *c = link.ctx;
    if (kelvoWatchQuiet(c)) {
        uint64_t ms = kelvoLeaseClockMs();
        if (ms == link.lastRead) {
            kelvoLeaseMarkDrainedAt(link.lease, ms);
            return 0;
        }
        link.lastRead = ms;
        return drainLink(ro);
    }
    if (c->watch.on) {
        if (!kelvoWatchSettle(c)) {
            kelvoSetRedisErrorFromErrno(c);
            kelvoLinkErrorSet(&link, c);
            return -1;
        }
        return drainLink(ro);
    }
    uint64_t now = syncNow(s);
    if (now >= link.lastPoll && now - link.lastPoll < kelvoCfgVals.invalidation_poll_freq) {
        return 0;
    }
    /* Watched before the drain: nothing that comes meanwhile goes unread. */
    if (kelvoWatchQuietLook(c) && watchable(link)) {
        kelvoWatchOn(c);
    }
    if (drainLink(ro) != 0) {
        return -1;
    }
    link.lastPoll = now;
    return 0;
}

/*
 * The looks a link needs seldom (the server's facts once a minute, the process's periodic tasks
 * every 50 ms) are taken at most once per tick of the coarse clock, so that a readying between
 * them asks nothing of the precise one.
 */
/* The coarse millisecond of the process's last look at its periodic tasks. */
uint64_t processLookMs;

bool lookDue(uint64_t *lastLookMs)
{
    uint64_t ms = kelvoLeaseClockMs();
    if (ms == *lastLookMs) {
        return false;
    }
    *lastLookMs = ms;
    return true;
}

/* The cache's share of a ready link's upkeep: 0, or -1 for a link failure. */
int cacheUpkeep(Sync &s)
{
    robj *ro = s.ro;
    /* Nothing is asked of a link whose replies still belong to a batch or to the subscriptions. */
    if (ro->mode & (kelvoModeMulti | kelvoModePipeline | kelvoModeSubscribed)) {
        return 0;
    }
    if (retryAttachment(ro) != 0) {
        return -1;
    }
    if (pollLink(s) != 0) {
        return -1;
    }
    if (!lookDue(&ro->link.lastLook)) {
        return 0;
    }
    return refreshServerFacts(ro, syncNow(s));
}

/* Periodic work of the shared cache, each task claimed across processes. No task is due more
 * often than every 50 ms, so their shared stamps are looked at once per tick of the coarse clock. */
void cachePeriodic(Sync &s)
{
    if (!lookDue(&processLookMs)) {
        return;
    }
    uint64_t now = syncNow(s);
    if (kelvoCacheUsable()) {
        kelvoCmsFoldReads();
        kelvoCacheReapDeadWriters(now);
        kelvoLeaseCheckArmedHolders(now);
    }
    kelvoPeriodicTick(now);
}

/*
 * Replies owed that nothing of the object waits for: a request that was cut short (a fatal error
 * while a batch's replies were read, or while a reply was) left them to whatever is sent next,
 * which would take the first of them as its own. A pipeline owes what it queued, and a
 * subscription request is answered by pushes alone.
 */
bool owesStrayReplies(const robj *ro)
{
    return redisOwesReplies(ro->link.ctx) && !(ro->mode & (kelvoModePipeline | kelvoModeSubscribed)) && !ro->waitHead;
}

/* Database selection on a ready link: 0 done, 1 refused by the server (reported), 2 link failure. */
int selectWanted(robj *ro)
{
    if (ro->info.db == ro->link.db) {
        return 0;
    }
    return kelvoSelectDB(&ro->link, &ro->info, ro->info.db, &ro->lastError, ro->opts.flags);
}

SyncStep settings(Sync &s)
{
    robj *ro = s.ro;
    if (kelvoRefuseWhileReading(ro, s.quiet)) {
        return SyncStep::Refused;
    }
    if (ro->info.type < 0) {
        if (!s.quiet) {
            kelvoThrowException(KELVO_ERR_IO, "Not connected");
        }
        return SyncStep::Refused;
    }
    ro->it = nullptr;
    s.pid = kelvoGetPid();
    s.batch = (ro->mode & (kelvoModeMulti | kelvoModePipeline)) != 0;
    return SyncStep::Inherited;
}

/* A link that failed is closed, keeping its error for the next report. */
void closeBroken(robj *ro)
{
    kelvoLink &link = ro->link;
    kelvoLinkErrorSet(&link, link.ctx);
    uint32_t err = link.err;
    char errstr[sizeof link.errstr];
    memcpy(errstr, link.errstr, sizeof errstr);
    kelvoListenersDrop(ro);
    kelvoLinkFree(&link);
    kelvoFreeCallbacks(ro);
    ro->connState = 0;
    link.err = err;
    memcpy(link.errstr, errstr, sizeof errstr);
}

SyncStep inherited(Sync &s)
{
    robj *ro = s.ro;
    kelvoLink &link = ro->link;
    /* A handshake queued for a request that never went (answered from the cache) is answered now. */
    if (link.ctx && !link.ctx->err && link.pid == s.pid && kelvoLinkHelloSettle(&link) != 0 && s.quiet) {
        zend_clear_exception();
    }
    if (link.ctx && !link.ctx->err && owesStrayReplies(ro)) {
        kelvoLogNotice("%s:%d LINK - %llu replies owed to a request cut short, closing (fd: %d)", KELVO_LOG_SITE,
                       static_cast<unsigned long long>(link.ctx->owed), link.ctx->fd);
        redisSetError(link.ctx, REDIS_ERR_OTHER, "Replies of a request cut short are still on their way");
    }
    if (link.ctx && link.ctx->err) {
        closeBroken(ro);
        return s.batch ? SyncStep::Fail : SyncStep::Claim;
    }
    if (link.ctx && link.pid != s.pid) {
        kelvoLogDebug("%s:%d PID:  New kelvoLink PID (%ld -> %ld)", KELVO_LOG_SITE, long(link.pid), long(s.pid));
        /* The cached database belongs to the parent: forgotten, not released. */
        link.rdb = nullptr;
        link.lease = 0;
        kelvoLinkFree(&link);
        kelvoFreeCallbacks(ro);
        ro->connState = 0;
        if (s.batch) {
            link.err = REDIS_ERR_OTHER;
            snprintf(link.errstr, sizeof link.errstr, "The batch belongs to the parent process's connection");
            return SyncStep::Fail;
        }
    }
    return SyncStep::Claim;
}

SyncStep claim(Sync &s)
{
    robj *ro = s.ro;
    kelvoLink &link = ro->link;
    if (link.ctx) {
        kelvoClaimLink(ro);
    }
    /* Queueing into a batch asks nothing of the link, nor of the clock: upkeep waits for the batch's end. */
    if (s.batch && link.ctx && s.wanted <= link.state && link.state == KELVO_LINK_READY && ro->info.db == link.db) {
        return SyncStep::Ready;
    }
    /* The clock is read by the steps that need it (syncNow); until then the readying has no time. */
    s.now = ro->syncTime = 0;
    if (s.wanted > link.state) {
        return SyncStep::Connect;
    }
    return link.state < KELVO_LINK_READY ? SyncStep::Periodic : SyncStep::Upkeep;
}

SyncStep connectLink(Sync &s)
{
    robj *ro = s.ro;
    kelvoLink &link = ro->link;
    if (connectAndHello(ro, s.wanted, s.pid, s.firstMayRide) != 0) {
        return SyncStep::Fail;
    }
    if (ro->listenerEndpoint && !(link.key && zend_string_equals(link.key, ro->listenerEndpoint))) {
        /* Listeners hear the server they were registered for, not another one. */
        kelvoListenersDrop(ro);
    }
    if (kelvoLinkHelloQueued(&link)) {
        /* Upkeep's requests would have to wait for the handshake: they wait for the next readying. */
        return SyncStep::Periodic;
    }
    return link.state < KELVO_LINK_READY ? SyncStep::Periodic : SyncStep::Upkeep;
}

SyncStep upkeep(Sync &s)
{
    robj *ro = s.ro;
    int selected = selectWanted(ro);
    if (selected == 1) {
        if (s.quiet) {
            zend_clear_exception();
        }
        return SyncStep::Refused;
    }
    if (selected == 0 && cacheUpkeep(s) == 0) {
        return SyncStep::Periodic;
    }
    if (ro->connState || (ro->mode & (kelvoModeMulti | kelvoModePipeline))) {
        /* A new connection would drop the WATCH or the batch unseen: the caller learns it was lost. */
        kelvoFreeCallbacks(ro);
        return SyncStep::Fail;
    }
    return SyncStep::Reconnect;
}

SyncStep reconnect(Sync &s)
{
    robj *ro = s.ro;
    kelvoLink &link = ro->link;
    if (s.attempt > 0) {
        /* The first reconnect goes at once; later ones wait the client's back-off. */
        s.previousDelay = kelvoBackoff(&ro->opts.retry.backoff, s.previousDelay, uint32_t(s.attempt));
        kelvoBackoffWait(s.previousDelay);
    }
    if (link.ctx && link.ctx->err) {
        kelvoLinkErrorSet(&link, link.ctx);
    }
    if (kelvoLinkReconnect(&link, &ro->info) != 0 || hello(ro) != 0) {
        return SyncStep::Fail;
    }
    if (ro->opts.retry.maxRetries >= 0 && s.attempt >= ro->opts.retry.maxRetries) {
        return SyncStep::Fail;
    }
    s.attempt++;
    return SyncStep::Upkeep;
}

SyncStep takeSyncStep(SyncStep step, Sync &s)
{
    switch (step) {
    case SyncStep::Settings:
        return settings(s);
    case SyncStep::Inherited:
        return inherited(s);
    case SyncStep::Claim:
        return claim(s);
    case SyncStep::Connect:
        return connectLink(s);
    case SyncStep::Upkeep:
        return upkeep(s);
    case SyncStep::Reconnect:
        return reconnect(s);
    case SyncStep::Periodic:
        cachePeriodic(s);
        return SyncStep::Ready;
    case SyncStep::Fail:
        syncFail(s.ro, s.quiet);
        return SyncStep::Refused;
    case SyncStep::Ready:
    case SyncStep::Refused:
        break;
    }
    kelvoUnreachable();
}

} // namespace

namespace {

/* A ready link of this process, claimed by the object, on its database, with no error, not being read. */
inline bool ownReadyLink(const robj *ro, uint32_t wanted)
{
    const kelvoLink &link = ro->link;
    const redisContext *c = link.ctx;
    return c && link.state == KELVO_LINK_READY && wanted <= link.state && !c->err && !ro->reading &&
           ro->info.db == link.db && c->privdata == ro && c->push_cb == kelvoPushCb && link.pid == kelvoGetPid();
}

/*
 * The steady state, in which most readyings of a cached read end: a ready link of this process,
 * claimed by the object, on its database, owing nothing and holding no batch, watched with nothing
 * come since its last look, no look of the clock's due this tick, and attached or with no room to
 * attach (a worker beyond a set's writers reads its hits as fast as a writer). Everything the
 * steps would do then comes down to marking the link drained.
 */
bool steady(robj *ro, uint32_t wanted)
{
    const kelvoLink &link = ro->link;
    redisContext *c = link.ctx;
    /* Marked unlikely: else the compiler takes what follows for cold and turns the clock's millisecond into a division. */
    if (__builtin_expect(!ownReadyLink(ro, wanted) ||
                             (ro->mode & (kelvoModeMulti | kelvoModePipeline | kelvoModeSubscribed)) ||
                             redisOwesReplies(c) || !kelvoWatchQuiet(c) || attachmentDue(ro),
                         0)) {
        return false;
    }
    uint64_t ms = kelvoLeaseClockMs();
    if (ms != link.lastLook || ms != processLookMs) {
        return false;
    }
    ro->it = nullptr;
    ro->syncTime = 0;
    ro->steadyMs = ms;
    kelvoLeaseMarkDrainedAt(link.lease, ms);
    return true;
}

/*
 * Queueing into a pipeline on the object's own ready link, as a pipeline's calls after its first
 * find it: the steps would only confirm the link, and ask nothing of it or of the clock (upkeep
 * waits for the batch's end).
 */
bool queueingSteady(const robj *ro, uint32_t wanted)
{
    return ownReadyLink(ro, wanted) && !(ro->mode & kelvoModeSubscribed) && ro->info.type >= 0 &&
           !kelvoLinkHelloQueued(&ro->link);
}

} // namespace

bool kelvoSyncSteady(robj *ro, uint32_t wanted) { return steady(ro, wanted); }

int kelvoSyncObject(robj *ro, uint32_t wanted, bool quiet, bool firstMayRide)
{
    bool queueing = ro->mode & kelvoModePipeline;
    if (!queueing && steady(ro, wanted)) {
        return 0;
    }
    ro->steadyMs = 0;
    if (queueing && queueingSteady(ro, wanted)) {
        ro->it = nullptr;
        return 0;
    }
    Sync s{ro, wanted, quiet, firstMayRide, false, 0, 0, 0, 0};
    SyncStep step = SyncStep::Settings;
    while (step != SyncStep::Ready && step != SyncStep::Refused) {
        step = takeSyncStep(step, s);
    }
    return step == SyncStep::Ready ? 0 : -1;
}

int kelvoReadyAgain(robj *ro, kelvoReadied readied)
{
    if (EG(exception)) {
        return -1;
    }
    if (kelvoReadiedLinkStands(ro, readied)) {
        return 0;
    }
    /* A batch is the link's: one that went with it cannot take the request, whatever was opened since. */
    if (readied.batch || kelvoInBatch(ro) || ro->info.type < 0) {
        kelvoThrowException(KELVO_ERR_IO, "Connection closed");
        return -1;
    }
    zval *it = ro->it;
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        return -1;
    }
    ro->it = it;
    return 0;
}

/* Builds information and link in one step; -1 with an exception pending and `info` released. */
int kelvoConnect(redisInfo *outInfo, kelvoLink *outLink, bool persistent, kelvoOptionWord flags, zend_string *host,
                 zend_long port, double connectTimeout, double readTimeout, uint32_t db, zend_string *user,
                 zend_string *pass, HashTable *context, struct timeval keptReadTimeout)
{
    redisInfo info = {};
    kelvoLink link = {};
    const char *error = nullptr;
    if (kelvoInitRedisInfo(&info, persistent, flags, host, port, context, &error) != 0) {
        kelvoRedisInfoRelease(&info);
        kelvoThrowException(KELVO_ERR_CONFIG, error);
        return -1;
    }
    kelvoSetRedisAuthInfo(&info, user, pass);
    info.db = db;
    kelvoSetTimeouts(&info, connectTimeout, readTimeout, keptReadTimeout);
    if (kelvoLinkConnect(&link, &info, kelvoGetPid()) != 0) {
        kelvoLinkThrowException(&link);
        kelvoRedisInfoRelease(&info);
        return -1;
    }
    *outInfo = info;
    *outLink = link;
    return 0;
}

void kelvoThrowLinkFailure(robj *ro)
{
    kelvoLink &link = ro->link;
    if (link.ctx && link.ctx->err)
        kelvoLinkErrorSet(&link, link.ctx);
    if (!EG(exception))
        kelvoLinkThrowException(&link);
    uint32_t err = link.err, sslErr = link.sslErr;
    char errstr[sizeof link.errstr];
    memcpy(errstr, link.errstr, sizeof errstr);
    /* Listeners are registered under the link's server: they go with it. */
    kelvoListenersDrop(ro);
    kelvoLinkFree(&link);
    link.err = err;
    link.sslErr = sslErr;
    memcpy(link.errstr, errstr, sizeof errstr);
    kelvoFreeCallbacks(ro);
    ro->connState = 0;
}
