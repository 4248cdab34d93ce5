/* The persistent link pool: stash on release, reuse on connect, the table of persistent contexts. */
#include "link/pool.h"
#include "link/watch.h"

#include "runtime/clock.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "wire/reply.h"

#include <fcntl.h>
#include <openssl/ssl.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

kelvoLinkCacheHooks kelvoLinkCache;

struct kelvoConnectionPool {
    zend_string *uri;
    zend_llist links; /* kelvoPLink pointers; the newest first */
};

namespace {

int le_kelvo_pconnect = -1;

int ctxKey(const redisContext *ctx, char (&buf)[48])
{
    kelvoTextOut out{buf, sizeof buf};
    out.hex(reinterpret_cast<uintptr_t>(ctx), 1);
    return out.end();
}

/* An identity keyed by secrets ends with their hash (redisInfoGetUri); the mark elsewhere is a user's name. */
bool endsWithSecrets(const char *identity, size_t length)
{
    constexpr size_t mark = sizeof("&secret=") - 1, tail = mark + 16;
    return length >= tail && memcmp(identity + length - tail, "&secret=", mark) == 0;
}

/* The identity with the hash of the secrets, whatever the object's flags. One pool per server
 * whatever the database: an idle link holds a writer place of the server's cached database set,
 * and a process keeps no more of them idle than it had links open at once. */
int poolKey(const char *identity, size_t length, uint64_t secrets, char *buf, size_t size)
{
    kelvoTextOut out{buf, size};
    out.bytes(identity, length);
    if (!endsWithSecrets(identity, length)) {
        out.text("&secret=");
        out.hex(secrets, 16);
    }
    return out.end();
}

void poolDtor(zend_resource *res);

/*
 * The pools this process found last, by identity and secrets: most requests build the same clients
 * anew, and finding their pool again then formats and hashes no pool key. Several identities can
 * share a pool (one keyed by secrets and one not); each has its own entry.
 */
struct RecentPool {
    zend_string *identity; /* persistent */
    uint64_t secrets;
    kelvoConnectionPool *pool;
};
RecentPool recentPools[8];

RecentPool &recentSlot(uint64_t identityHash)
{
    return recentPools[identityHash % (sizeof recentPools / sizeof recentPools[0])];
}

kelvoConnectionPool *recentPool(const char *identity, size_t length, uint64_t secrets, uint64_t identityHash)
{
    const RecentPool &recent = recentSlot(identityHash);
    return recent.pool && recent.secrets == secrets && zend_string_equals_cstr(recent.identity, identity, length)
               ? recent.pool
               : nullptr;
}

void rememberPool(const char *identity, size_t length, uint64_t secrets, uint64_t identityHash,
                  kelvoConnectionPool *pool)
{
    RecentPool &recent = recentSlot(identityHash);
    if (recent.pool == pool && recent.secrets == secrets && zend_string_equals_cstr(recent.identity, identity, length))
        return;
    if (recent.identity)
        zend_string_release(recent.identity);
    recent = {zend_string_init(identity, length, 1), secrets, pool};
}

void forgetPool(const kelvoConnectionPool *pool)
{
    for (RecentPool &recent : recentPools) {
        if (recent.pool != pool)
            continue;
        zend_string_release(recent.identity);
        recent = {};
    }
}

kelvoConnectionPool *poolFind(const char *key, size_t length, bool create)
{
    zend_resource *le = static_cast<zend_resource *>(zend_hash_str_find_ptr(&EG(persistent_list), key, length));
    if (le && le->type == le_kelvo_pconnect && le->ptr)
        return static_cast<kelvoConnectionPool *>(le->ptr);
    if (!create || le)
        return nullptr; /* a foreign resource under the same name is left alone */
    auto *pool = static_cast<kelvoConnectionPool *>(pemalloc(sizeof(kelvoConnectionPool), 1));
    pool->uri = zend_string_init(key, length, 1);
    zend_llist_init(&pool->links, sizeof(kelvoPLink *), nullptr, 1);
    zend_register_persistent_resource(key, length, pool, le_kelvo_pconnect);
    return pool;
}

/* The pool of an identity and secrets, found by its key and remembered, or null when there is none. */
kelvoConnectionPool *poolOf(const char *identity, size_t length, uint64_t secrets, uint64_t identityHash)
{
    char key[kelvoIdentityMax];
    int n = poolKey(identity, length, secrets, key, sizeof key);
    kelvoConnectionPool *pool = n > 0 && n < int(sizeof key) ? poolFind(key, size_t(n), false) : nullptr;
    if (pool)
        rememberPool(identity, length, secrets, identityHash, pool);
    return pool;
}

void poolRemove(kelvoPLink *plink)
{
    kelvoConnectionPool *pool = poolFind(plink->poolKey, strlen(plink->poolKey), false);
    if (!pool)
        return;
    for (zend_llist_element *e = pool->links.head; e; e = e->next) {
        if (*reinterpret_cast<kelvoPLink **>(e->data) == plink) {
            zend_llist_del_element(&pool->links, e->data, [](void *a, void *b) { return int(a == b); });
            return;
        }
    }
}

/*
 * Takes a record off the pool's list, or null: the oldest of this process's on database `db`
 * (a session kept in a database of its own sends no SELECT), else the oldest of all.
 */
kelvoPLink *poolTake(kelvoConnectionPool *pool, uint32_t db, pid_t pid)
{
    zend_llist_element *chosen = pool->links.tail;
    for (zend_llist_element *e = pool->links.tail; e; e = e->prev) {
        const kelvoPLink *plink = *reinterpret_cast<kelvoPLink **>(e->data);
        if (plink->db == db && plink->pid == pid) {
            chosen = e;
            break;
        }
    }
    if (!chosen)
        return nullptr;
    kelvoPLink *plink = *reinterpret_cast<kelvoPLink **>(chosen->data);
    zend_llist_del_element(&pool->links, chosen->data, [](void *a, void *b) { return int(a == b); });
    return plink;
}

/* Takes the oldest record of the pool off its list, or null. */
kelvoPLink *poolTakeOldest(kelvoConnectionPool *pool)
{
    if (!pool->links.tail)
        return nullptr;
    kelvoPLink *plink = *reinterpret_cast<kelvoPLink **>(pool->links.tail->data);
    zend_llist_remove_tail(&pool->links);
    return plink;
}

void closeRecord(kelvoPLink *plink, bool inPool)
{
    if (inPool)
        poolRemove(plink);
    redisContext *ctx = plink->ctx;
    char key[48];
    int n = ctxKey(ctx, key);
    /* A link inherited from the parent: its socket is closed here, its attachment stays the parent's. */
    if (plink->rdb && plink->pid == kelvoGetPid()) {
        kelvoAssert(plink->ep != NULL);
        kelvoLinkCache.releaseAttachment(plink->ep, plink->rdb, plink->lease);
    }
    redisFree(ctx);
    SSL_CTX_free(plink->sslCtx);
    free(plink->ireader.buf);
    /* Signals deferred: the SIGIO handler walks this table. */
    kelvoDeferSignals();
    zend_hash_str_del(kelvoPLinks(), key, size_t(n)); /* frees the record */
    kelvoUndeferSignals();
}

void poolDtor(zend_resource *res)
{
    auto *pool = static_cast<kelvoConnectionPool *>(res->ptr);
    if (!pool)
        return;
    kelvoShutdown = 1;
    while (kelvoPLink *plink = poolTakeOldest(pool))
        closeRecord(plink, false);
    forgetPool(pool);
    zend_llist_destroy(&pool->links);
    zend_string_release(pool->uri);
    pefree(pool, 1);
    res->ptr = nullptr;
    /* Records in use by objects at shutdown: their objects are gone. */
    void *plinkPtr;
    ZEND_HASH_FOREACH_PTR(kelvoPLinks(), plinkPtr)
    {
        auto *plink = static_cast<kelvoPLink *>(plinkPtr);
        if (plink->pid == kelvoGetPid() && plink->rdb && plink->ep)
            kelvoLinkCache.releaseAttachment(plink->ep, plink->rdb, plink->lease);
        free(plink->ireader.buf);
        plink->ireader.buf = nullptr;
    }
    ZEND_HASH_FOREACH_END();
}

/* Blocking and no longer signal-driven for its taker. */
bool clearAsync(redisContext *c)
{
    int flags = fcntl(c->fd, F_GETFL);
    if (flags < 0)
        return false;
    int wanted = flags & ~(O_ASYNC | O_NONBLOCK);
    return wanted == flags || fcntl(c->fd, F_SETFL, wanted) == 0;
}

void describe(const char *what, const kelvoPLink *p)
{
    kelvoLogDebug("%s:%d PLINK - %s (ctx: %lx, fd: %d, ep: %lx, rdb: %lx)", KELVO_LOG_SITE, what,
                  reinterpret_cast<unsigned long>(p->ctx), p->ctx->fd, reinterpret_cast<unsigned long>(p->ep),
                  reinterpret_cast<unsigned long>(p->rdb));
}

} // namespace

HashTable *kelvoPLinks(void) { return &KELVO_G(plinks); }

void kelvoPoolStartup(int moduleNumber)
{
    le_kelvo_pconnect =
        zend_register_list_destructors_ex(nullptr, poolDtor, "Kelvo persistent connections", moduleNumber);
}

kelvoPLink *kelvoPLinkOf(const redisContext *ctx)
{
    char key[48];
    int n = ctxKey(ctx, key);
    return static_cast<kelvoPLink *>(zend_hash_str_find_ptr(kelvoPLinks(), key, size_t(n)));
}

void kelvoPLinkClose(kelvoPLink *plink) { closeRecord(plink, !plink->inUse); }

void kelvoPushAutoFree(void *, void *raw)
{
    auto *reply = static_cast<kelvoReply *>(raw);
    if (reply && !(reply->flags & KELVO_REPLY_INTERNED) && !KELVO_G(folding_replies))
        kelvoReplyFree(reply);
}

void kelvoLinkRelease(kelvoLink *link, int closing)
{
    redisContext *c = link->ctx;
    /* A link that owes a reply would hand it to its next user as the answer to that user's command. */
    bool poolable = !closing && link->persistent && c && !c->err && link->key && !redisOwesReplies(c) &&
                    !redisReaderDirty(c->reader) && c->obuf.len == c->obuf.pos && !link->rawState &&
                    link->pid == kelvoGetPid() && c->fd > 0 && link->db == link->homeDb;
    if (!poolable) {
        kelvoLinkFree(link);
        return;
    }
    kelvoPLink *plink = link->record && link->record->ctx == c ? link->record : kelvoPLinkOf(c);
    /* Taken from a pool under the same key: its record already names it. */
    bool returning = link->pool && plink && plink->pool == link->pool;
    char key[kelvoIdentityMax];
    int n = returning ? 0 : poolKey(ZSTR_VAL(link->key), ZSTR_LEN(link->key), link->secrets, key, sizeof key);
    if (n < 0 || n >= int(sizeof key)) {
        kelvoLinkFree(link);
        return;
    }
    kelvoLogDebug("%s:%d PLINK - Stashing link '%s' (ctx: %lx, fd: %d, ep: %lx, rdb: %lx)", KELVO_LOG_SITE,
                  returning ? plink->poolKey : key, reinterpret_cast<unsigned long>(c), c->fd,
                  reinterpret_cast<unsigned long>(link->ep), reinterpret_cast<unsigned long>(link->rdb));
    kelvoConnectionPool *pool = returning ? link->pool : poolFind(key, size_t(n), true);
    if (!pool) { /* the name is another extension's resource */
        kelvoLinkFree(link);
        return;
    }
    if (!returning)
        rememberPool(ZSTR_VAL(link->key), ZSTR_LEN(link->key), link->secrets, link->id, pool);
    c->privdata = nullptr;
    redisSetPushCallback(c, kelvoPushAutoFree);
    redisDiscardOutput(c);

    bool active = kelvoRequestActive;
    if (!active)
        kelvoDeferSignals();
    if (!plink) {
        plink = static_cast<kelvoPLink *>(calloc(1, sizeof(kelvoPLink)));
        char ck[48];
        int ckn = ctxKey(c, ck);
        zval ptr;
        ZVAL_PTR(&ptr, plink);
        zend_hash_str_update(kelvoPLinks(), ck, size_t(ckn), &ptr);
        kelvoLogDebug("%s:%d PLINK - NEW (fd: %d, ctx: %lx)", KELVO_LOG_SITE, c->fd,
                      reinterpret_cast<unsigned long>(c));
    }
    plink->ctx = c;
    plink->sslCtx = link->sslCtx;
    memcpy(plink->server, link->server, sizeof plink->server);
    memcpy(plink->version, link->version, sizeof plink->version);
    memcpy(plink->az, link->az, sizeof plink->az);
    plink->hello = link->hello;
    plink->ep = link->ep;
    plink->rdb = link->rdb;
    plink->lease = link->lease;
    plink->pid = link->pid;
    plink->state = link->state;
    plink->db = link->db;
    plink->tracking = link->tracking;
    plink->drainedMs = kelvoWatchQuiet(c) ? link->lastRead : 0;
    if (!returning)
        memcpy(plink->poolKey, key, size_t(n) + 1);
    plink->pool = pool;
    plink->inUse = 0;
    zend_llist_prepend_element(&pool->links, &plink);
    if (!active) {
        if (kelvoLinkCache.armStashed)
            kelvoLinkCache.armStashed(plink);
        kelvoUndeferSignals();
    }
    zend_string_release(link->key);
    memset(link, 0, sizeof *link);
}

int kelvoPLinkGet(kelvoLink *link, redisInfo *info, pid_t pid)
{
    char identity[kelvoIdentityMax];
    int idn = redisInfoGetUri(info, identity, sizeof identity);
    if (idn < 0 || idn >= int(sizeof identity))
        return -1;
    uint64_t secrets = kelvoLinkSecretsHash(info);
    uint64_t identityHash = kelvoLinkIdentityHash(identity, size_t(idn));
    kelvoConnectionPool *pool = recentPool(identity, size_t(idn), secrets, identityHash);
    if (!pool)
        pool = poolOf(identity, size_t(idn), secrets, identityHash);
    while (kelvoPLink *plink = pool ? poolTake(pool, info->db, pid) : nullptr) {
        if (plink->pid != pid) {
            closeRecord(plink, false);
            continue;
        }
        if (plink->ctx->err) {
            describe("releasing errored link", plink);
            closeRecord(plink, false);
            continue;
        }
        bool flagsKnown = plink->disarmed;
        plink->disarmed = 0;
        if (!flagsKnown && !clearAsync(plink->ctx)) {
            describe("releasing link with invalid IO flags", plink);
            closeRecord(plink, false);
            continue;
        }
        plink->armed = 0;
        uint64_t ms = kelvoMonotonicMillisCoarse();
        /* Drained at this request's start, in this tick, and watched with nothing come since (a close
         * wakes the watcher too): what the drain would check is known. */
        bool drained = plink->drainedMs == ms && kelvoWatchQuiet(plink->ctx);
        /* Seen before the drain: what comes after it raises the count again. */
        if (!drained && plink->ctx->watch.on && !kelvoWatchSettle(plink->ctx)) {
            describe("releasing link with invalid IO flags", plink);
            closeRecord(plink, false);
            continue;
        }
        /* The server may have closed it since: what fails here is reconnected, not failed after a write. */
        if ((!drained && kelvoLinkCache.drainStashed &&
             kelvoLinkCache.drainStashed(plink->ctx, plink->ep, plink->rdb, plink->lease) != 0) ||
            redisReaderDirty(plink->ctx->reader)) {
            describe("releasing link that failed its check", plink);
            closeRecord(plink, false);
            continue;
        }
        describe("Reusing plink", plink);
        memset(link, 0, sizeof *link);
        link->key = zend_string_init(identity, size_t(idn), 0);
        link->id = identityHash;
        link->record = plink;
        link->secrets = secrets;
        link->pool = pool;
        link->persistent = 1;
        link->ctx = plink->ctx;
        link->serial = kelvoLinkNextSerial();
        link->sslCtx = plink->sslCtx;
        link->state = plink->state;
        link->db = plink->db;
        link->homeDb = info->db;
        link->ep = plink->ep;
        link->rdb = plink->rdb;
        memcpy(link->server, plink->server, sizeof link->server);
        memcpy(link->version, plink->version, sizeof link->version);
        memcpy(link->az, plink->az, sizeof link->az);
        link->hello = plink->hello;
        link->lease = plink->lease;
        link->tracking = plink->tracking;
        link->pid = pid;
        plink->inUse = 1;
        /* A watched link drained in this tick: its first readying's look finds it read. */
        link->lastRead = plink->ctx->watch.on ? ms : 0;
        /* Until its taker claims it, the link drops pushes as in the pool: none is ever read as a reply. */
        redisSetTimeout(link->ctx, info->readTimeout);
        return 0;
    }
    kelvoLogDebug("%s:%d PLINK - No free link to '%s'", KELVO_LOG_SITE, identity);
    return -1;
}

void kelvoPLinkForget(redisContext *ctx)
{
    kelvoPLink *plink = kelvoPLinkOf(ctx);
    if (!plink)
        return;
    if (!plink->inUse)
        poolRemove(plink);
    free(plink->ireader.buf);
    char key[48];
    int n = ctxKey(ctx, key);
    kelvoDeferSignals();
    zend_hash_str_del(kelvoPLinks(), key, size_t(n));
    kelvoUndeferSignals();
}
