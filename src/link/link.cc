/*
 * Links: connect and reconnect, the server identity, the handshake pipeline,
 * database selection and the byte-counting socket functions.
 */
#include "link/link.h"
#include "link/watch.h"
#include "link/pool.h"

#include "runtime/exception.h"
#include "runtime/fatal.h"
#include "runtime/log.h"
#include "runtime/lifecycle.h"
#include "wire/reply.h"
#include "shm/shared.h"

#include <openssl/ssl.h>
#include <xxhash.h>

extern "C" {
#include "ext/random/php_random.h"
}

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Matched case-insensitively as a prefix of a failed context's error text; only a failure that
// starts with this text makes linkOpen try again.
constexpr char interruptedConnect[] = "poll(2): Interrupted system call";

// Copies at most sizeof errstr - 1 bytes and always ends with a NUL, so a 200-character text is
// kept as its first 127 characters; strnlen stops the scan at that bound.
void linkSetError(kelvoLink *link, uint32_t code, const char *text)
{
    link->err = code;
    size_t n = strnlen(text, sizeof link->errstr - 1);
    memcpy(link->errstr, text, n);
    link->errstr[n] = '\0';
}

/* The shared hash seed; 0 while there is no shared root (the cache is off). */
uint64_t identitySeed() { return kelvoSharedData ? kelvoSharedData->cache.seed : 0; }

// A null user always gives "default", but an empty one does so only when emptyIsDefault is set.
// That is why the identity (false) keeps an empty user empty, while the handshake (true)
// authenticates it as "default".
const char *userOrDefault(const zend_string *user, bool emptyIsDefault)
{
    if (!user || (emptyIsDefault && !ZSTR_LEN(user)))
        return "default";
    return ZSTR_VAL(user);
}

/* Interrupted connects are retried; none of them may stretch the caller's timeout. */
struct ConnectDeadline {
    // A zero timeout makes the deadline unbounded, and left() is then never consulted. Otherwise
    // the microseconds are added as nanoseconds with one carry: at 10.9 s plus 0.2 s, tv_nsec
    // reaches 1.1e9 and becomes 11 s and 0.1e9.
    explicit ConnectDeadline(const timeval &timeout) : bounded(timerisset(&timeout))
    {
        clock_gettime(CLOCK_MONOTONIC, &at);
        at.tv_sec += timeout.tv_sec;
        at.tv_nsec += timeout.tv_usec * 1000L;
        if (at.tv_nsec >= 1000000000L) {
            at.tv_sec += 1;
            at.tv_nsec -= 1000000000L;
        }
    }
    /* Time left, or false when the deadline has passed. */
    bool left(timeval *out) const
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Signed arithmetic lets the nanosecond part go negative. At {12 s, 100 ms} with now at
        // {11 s, 900 ms}, 1,000,000 - 800,000 leaves 200,000 us, returned as {0, 200000}.
        int64_t us = (int64_t(at.tv_sec) - now.tv_sec) * 1000000 + (at.tv_nsec - now.tv_nsec) / 1000;
        if (us <= 0)
            return false;
        out->tv_sec = us / 1000000;
        out->tv_usec = us % 1000000;
        return true;
    }
    bool bounded;
    timespec at;
};

/* One context from `info`, retried while a signal interrupts the wait. Null with link->err set, or on OOM. */
redisContext *linkOpen(kelvoLink *link, const redisInfo *info)
{
    // Built once, outside the loop, so every retry after an interruption gets only what remains of
    // the one timeout.
    ConnectDeadline deadline(info->connectTimeout);
    const bool unixSocket = info->type == REDIS_CONN_UNIX;
    for (;;) {
        // The options are rebuilt on each pass because connectLeft shrinks between attempts.
        redisOptions options{};
        timeval connectLeft;
        options.type = info->type;
        if (deadline.bounded) {
            if (!deadline.left(&connectLeft)) {
                linkSetError(link, REDIS_ERR_IO, "Connection timed out");
                return nullptr;
            }
            options.connect_timeout = &connectLeft;
        }
        if (timerisset(&info->readTimeout))
            options.command_timeout = &info->readTimeout;
        if (unixSocket) {
            options.endpoint.unix_socket = ZSTR_VAL(info->host);
        } else {
            /* The resolved address is what the identity names. */
            options.endpoint.tcp.ip = info->addr[0] ? info->addr : ZSTR_VAL(info->host);
            options.endpoint.tcp.port = info->port;
        }
        // Cleared before every attempt so an error from an interrupted try does not survive a
        // later success. A null context then comes back with err still 0, which is the
        // out-of-memory case.
        link->err = 0;
        link->errstr[0] = '\0';
        redisContext *c = redisConnectWithOptions(&options);
        if (c && !c->err && c->connect_timeout)
            *c->connect_timeout = info->connectTimeout; /* reconnects get the whole timeout again */
        if (!c || !c->err)
            return c;
        kelvoLinkErrorSet(link, c);
        // For a missing Unix socket path, the library's text is replaced by one that names the
        // path.
        if (unixSocket && c->saved_errno == ENOENT) {
            char text[256];
            snprintf(text, sizeof text, "No such file or directory '%s'", ZSTR_VAL(info->host));
            linkSetError(link, c->err, text);
        }
        // Tested before redisFree because the text lives in the context being freed.
        bool interrupted = strncasecmp(c->errstr, interruptedConnect, sizeof interruptedConnect - 1) == 0;
        redisFree(c);
        if (!interrupted)
            return nullptr;
    }
}

/* Until invalidation delivery takes pushes, they are dropped rather than read as replies. */
void linkDropPush(void *privdata, void *reply) { kelvoReplyFree(reply); }

/* Copies a reply string into a fixed field, cut to fit. */
template <size_t N>
void copyField(char (&field)[N], const kelvoReply *value)
{
    const zend_string *s = kelvoReplyZStr(value);
    // At most N - 1 bytes are copied: a 20-byte server name is cut to 15 in the 16-byte field.
    size_t n = ZSTR_LEN(s) < N - 1 ? ZSTR_LEN(s) : N - 1;
    memcpy(field, ZSTR_VAL(s), n);
    field[n] = '\0';
}

// Status replies count as strings, so a map whose values come as simple strings is read as well.
bool isStringNode(const kelvoReply *r) { return r->type == KELVO_REPLY_STRING || r->type == KELVO_REPLY_STATUS; }

bool keyIs(const kelvoReply *key, const char *name)
{
    // Compares the whole length, so a key "servers" does not match "server".
    return zend_string_equals_cstr(kelvoReplyZStr(key), name, strlen(name));
}

/* Drawn once per process image; a forked child keeps it, as it keeps the pools it keys. */
uint64_t secretsSeed()
{
    // Kept per process image; when the random draw fails, drawn stays false and the next call
    // draws again.
    static uint64_t seed;
    static bool drawn;
    if (!drawn) {
        drawn = php_random_bytes_silent(&seed, sizeof seed) == SUCCESS;
    }
    return seed;
}

/*
 * The password and every TLS setting, each length-prefixed so that no two settings run into one
 * another, hashed with a seed drawn at start-up: the identity tells them apart without naming them.
 */
uint64_t hashSecrets(const redisInfo *info)
{
    const zend_string *parts[] = {info->pass,       info->tls.localCert, info->tls.localPk,
                                  info->tls.cafile, info->tls.capath,    info->tls.peerName};
    // Two bytes for the TLS switches, plus an 8-byte length and the bytes of each part. A 3-byte
    // password with no TLS files needs 2 + 6*8 + 3 = 53 bytes, which fits on the stack.
    size_t total = 2;
    for (const zend_string *s : parts)
        total += sizeof(uint64_t) + (s ? ZSTR_LEN(s) : 0);
    /* Made once a request by every pooled object: on the stack unless the settings are long. */
    char onStack[256];
    std::string spill;
    char *bytes = onStack;
    if (total > sizeof onStack) {
        spill.resize(total);
        bytes = spill.data();
    }
    size_t n = 0;
    auto add = [&](const zend_string *s) {
        // The length is stored plus one so that a null part (0) and an empty one (1) hash
        // differently.
        uint64_t length = s ? ZSTR_LEN(s) + 1 : 0;
        memcpy(bytes + n, &length, sizeof length);
        n += sizeof length;
        if (s) {
            memcpy(bytes + n, ZSTR_VAL(s), ZSTR_LEN(s));
            n += ZSTR_LEN(s);
        }
    };
    add(parts[0]);
    // The switches follow the password and precede the TLS strings. This order is part of what is
    // hashed, so changing it changes every secret.
    bytes[n++] = char(info->tls.enabled);
    bytes[n++] = char(info->tls.verify);
    for (size_t i = 1; i < sizeof parts / sizeof parts[0]; i++)
        add(parts[i]);
    return XXH3_64bits_withSeed(bytes, n, secretsSeed());
}

/* Most clients carry no password and no TLS file: their hash, the same for every request's object
 * with the same TLS switches, is made once. */
uint64_t secretsHash(const redisInfo *info)
{
    const redisInfoTls &tls = info->tls;
    // Any password or TLS string means hashing on every call; only the all-null case is cached.
    if (info->pass || tls.localCert || tls.localPk || tls.cafile || tls.capath || tls.peerName)
        return hashSecrets(info);
    static struct {
        uint64_t seed, hash;
        uint8_t enabled, verify;
        bool made;
    } none;
    uint64_t seed = secretsSeed();
    // The cached hash is remade when the seed or either switch differs from when it was made, e.g.
    // for an object with TLS on after one with TLS off.
    if (!none.made || none.seed != seed || none.enabled != tls.enabled || none.verify != tls.verify)
        none = {seed, hashSecrets(info), tls.enabled, tls.verify, true};
    return none.hash;
}

/* What the module keeps of the HELLO map. */
void linkHelloReply(kelvoLink *link, const kelvoReply *map)
{
    // An odd element count leaves the link's fields and hello as they were.
    if (map->elements % 2)
        return;
    // Cleared first so that a field this map lacks does not keep a value from an earlier handshake
    // on the same link.
    link->server[0] = link->version[0] = link->az[0] = '\0';
    link->hello = 0;
    for (uint64_t i = 0; i < map->elements; i += 2) {
        const kelvoReply *key = map->v.element[i], *value = map->v.element[i + 1];
        if (!isStringNode(key) || !isStringNode(value))
            continue;
        if (keyIs(key, "server"))
            copyField(link->server, value);
        else if (keyIs(key, "version"))
            copyField(link->version, value);
        else if (keyIs(key, "availability_zone"))
            copyField(link->az, value);
        else if (keyIs(key, "dragonfly_version"))
            snprintf(link->server, sizeof link->server, "%s", "dragonfly");
    }
    // Set even when none of the keys were present, so hello only says that a well-formed map was
    // read.
    link->hello = 1;
}

/*
 * "<name>@<user>:<pid>" with every byte a server refuses in a client name
 * (anything outside '!' to '~') written as %XX, so any ACL user can connect.
 */
std::string clientName(const char *name, const char *user, pid_t pid)
{
    std::string out = name;
    out += '@';
    // Each byte is tested unsigned, so bytes above 0x7F are escaped too. Name "x", user "a b" and
    // pid 42 give "x@a%20b:42".
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(user); *p; ++p) {
        if (*p >= '!' && *p <= '~') {
            out += char(*p);
            continue;
        }
        char hex[4];
        // Four bytes hold "%XX" and its NUL.
        snprintf(hex, sizeof hex, "%%%02X", *p);
        out += hex;
    }
    out += ':';
    out += std::to_string(pid);
    return out;
}

} // namespace

int redisInfoGetUri(const redisInfo *info, char *buf, size_t size)
{
    // A null host formats as empty text.
    const char *host = info->host ? ZSTR_VAL(info->host) : "";
    kelvoTextOut out{buf, size};
    bool local = info->type == REDIS_CONN_UNIX;
    out.text(local ? "unix://" : info->tls.enabled ? "tls://" : "tcp://");
    out.text(userOrDefault(info->user, false));
    out.text("@");
    if (local) {
        out.text(host);
    } else {
        out.text(info->addr[0] ? info->addr : host);
        out.text(":");
        out.decimal(info->port);
    }
    // Both switches always appear, so identities that differ only in cache or tracking are
    // distinct.
    out.text((info->flags & kelvoOptUseCache) ? "?cache=1" : "?cache=0");
    out.text((info->flags & kelvoOptClientTracking) ? "&tracking=1" : "&tracking=0");
    if (info->flags & kelvoOptKeyedBySecrets) {
        out.text("&secret=");
        out.hex(secretsHash(info), 16);
    }
    return out.end();
}

zend_string *redisInfoGetUriZStr(const redisInfo *info)
{
    char buf[kelvoIdentityMax];
    int n = redisInfoGetUri(info, buf, sizeof buf);
    // n is the full length, so a value below the buffer size means everything fit. Otherwise a
    // string of exactly n characters is allocated and formatted again with n + 1 bytes of room; a
    // 600-character identity takes this second pass.
    if (n < int(sizeof buf))
        return zend_string_init(buf, n, 0);
    zend_string *s = zend_string_alloc(n, 0);
    redisInfoGetUri(info, ZSTR_VAL(s), size_t(n) + 1);
    return s;
}

uint64_t kelvoLinkSecretsHash(const redisInfo *info) { return secretsHash(info); }

uint64_t kelvoLinkIdentityHash(const char *key, size_t length)
{
    // The shared seed makes every process attached to the same shared root compute the same id for
    // an identity. With no shared root the seed is 0.
    return XXH3_64bits_withSeed(key, length, identitySeed());
}

void kelvoRedisInfoRelease(redisInfo *info)
{
    // The host is released only for TCP or Unix information. Since a release ends with type -1,
    // releasing the same information again touches no string.
    if (info->host && (info->type == REDIS_CONN_TCP || info->type == REDIS_CONN_UNIX))
        zend_string_release(info->host);
    zend_string **strings[] = {&info->user,       &info->pass,       &info->tls.localCert, &info->tls.localPk,
                               &info->tls.cafile, &info->tls.capath, &info->tls.peerName};
    for (zend_string **s : strings)
        if (*s)
            zend_string_release(*s);
    memset(info, 0, sizeof *info);
    info->type = -1;
}

void kelvoLinkErrorSet(kelvoLink *link, const redisContext *source)
{
    linkSetError(link, uint32_t(source->err), source->errstr);
}

void kelvoSetRedisErrorFromErrno(redisContext *c)
{
    // errno is saved first, before any further call can change it.
    c->saved_errno = errno;
    redisSetError(c, REDIS_ERR_IO, nullptr);
}

void kelvoEnableKeepAlive(const redisInfo *info, redisContext *c)
{
    // Keep-alive applies to TCP only; Unix sockets are left alone.
    if (info->type != REDIS_CONN_TCP)
        return;
    if (redisEnableKeepAlive(c) != REDIS_OK)
        kelvoLogNotice("%s:%d Failed to enable TCP_KEEPALIVE for '%s:%d'", KELVO_LOG_SITE, ZSTR_VAL(info->host),
                       info->port);
}

int kelvoLinkConnect(kelvoLink *link, redisInfo *info, pid_t pid)
{
    kelvoAssert(link != NULL && info != NULL && (info->type == REDIS_CONN_TCP || info->type == REDIS_CONN_UNIX));
    // The old identity string is released before the record is zeroed. Any earlier context must
    // already be freed, since the zeroing drops its pointer.
    if (link->key)
        zend_string_release(link->key);
    memset(link, 0, sizeof *link);

    // A persistent information tries the pool first; 0 means the pool filled the link.
    if (info->persistent && kelvoPLinkGet(link, info, pid) == 0)
        return 0;
    char key[kelvoIdentityMax];
    // The identity is formatted before any socket is opened, so an overlong one fails without a
    // connect.
    int keyLength = redisInfoGetUri(info, key, sizeof key);
    if (keyLength < 0 || keyLength >= int(sizeof key)) {
        linkSetError(link, REDIS_ERR_OTHER, "Server identity is too long");
        return -1;
    }
    SSL_CTX *sslCtx = nullptr;
    // The TLS context is built before connecting; its failure is reported through sslErr, with err
    // left 0.
    if (info->tls.enabled && !(sslCtx = kelvoTlsContextNew(info, &link->sslErr)))
        return -1;

    redisContext *c = linkOpen(link, info);
    if (!c) {
        // SSL_CTX_free accepts null, so the plain case needs no test.
        SSL_CTX_free(sslCtx);
        return -1;
    }
    kelvoRedisContextUseKelvoReply(c);
    redisSetPushCallback(c, linkDropPush);
    kelvoEnableKeepAlive(info, c);
    // A failed TLS hand-over frees both the context and the TLS context; the record keeps only its
    // error fields.
    if (sslCtx && kelvoNegotiateTLS(info, sslCtx, c, link) != 0) {
        redisFree(c);
        SSL_CTX_free(sslCtx);
        return -1;
    }
    // Nothing but the error fields is filled until every step has succeeded, so a failed connect
    // leaves the rest of the record zero.
    link->key = zend_string_init(key, size_t(keyLength), 0);
    link->id = kelvoLinkIdentityHash(key, size_t(keyLength));
    link->ctx = c;
    link->serial = kelvoLinkNextSerial();
    link->sslCtx = sslCtx;
    link->state = KELVO_LINK_CONNECTED;
    link->persistent = info->persistent;
    // Computed whether or not the identity is keyed by secrets, since it is kept as part of the
    // pool key.
    link->secrets = secretsHash(info);
    link->homeDb = info->db;
    link->pid = pid;
    return 0;
}

uint64_t kelvoLinkNextSerial()
{
    // Starts at 0 and is pre-incremented, so the first connection gets 1 and 0 is never a serial.
    static uint64_t last = 0;
    return ++last;
}

int kelvoLinkConnectIfNeeded(kelvoLink *link, redisInfo *info, pid_t pid)
{
    if (link->state == KELVO_LINK_NONE)
        return kelvoLinkConnect(link, info, pid);
    // A link past NONE is taken as usable; a missing or failed context here is fatal rather than
    // reopened.
    kelvoAssert(link->ctx != NULL && link->ctx->err == 0);
    return 0;
}

int kelvoLinkReconnect(kelvoLink *link, redisInfo *info)
{
    kelvoAssert(link->ctx != NULL);
    redisContext *c = link->ctx;
    if (redisReconnect(c) != REDIS_OK) {
        kelvoLogNotice("%s:%d Reconnect: FAILED(CONN) on db %d", KELVO_LOG_SITE, int(link->db));
        return -1;
    }
    kelvoRedisContextUseKelvoReply(c);
    kelvoEnableKeepAlive(info, c);
    if (link->sslCtx && kelvoNegotiateTLS(info, link->sslCtx, c, link) != 0) {
        kelvoLogNotice("%s:%d Reconnect: FAILED(TLS) on db %d", KELVO_LOG_SITE, int(link->db));
        return -1;
    }
    if (kelvoLogLevelEnabled(KELVO_LL_DEBUG)) {
        // The 256-byte buffer serves only the log line; a longer identity is cut by the snprintf
        // rules.
        char key[256];
        redisInfoGetUri(info, key, sizeof key);
        kelvoLogDebug("%s:%d RECONNECT -  SUCCESS '%s' db: %d", KELVO_LOG_SITE, key, int(info->db));
    }
    // A new server connection starts on database 0, so the caller must select again.
    link->db = 0;
    link->state = KELVO_LINK_CONNECTED;
    link->serial = kelvoLinkNextSerial();
    // The queued handshake's replies belonged to the old connection; clearing the queue marks none
    // as queued.
    link->queuedHello = {};
    return 0;
}

namespace {

/* The handshake's steps, appended to the link's output; false when appending failed. */
bool appendHello(kelvoLink *link, const redisInfo *info, uint32_t optionFlags, const char *name, kelvoHelloStep *steps,
                 int *count, bool *tracking)
{
    // steps needs room for five entries: three fixed commands plus TRACKING and CAPA.
    redisContext *c = link->ctx;
    const char *user = userOrDefault(info->user, true);
    const char *pass = info->pass ? ZSTR_VAL(info->pass) : "";
    *tracking = (optionFlags & kelvoOptClientTracking) && link->rdb;
    std::string setname = clientName(name, user, link->pid);
    *count = 0;
    // The three fixed steps are recorded even after a failed append; the false result makes
    // callers stop before reading them.
    bool appended = redisAppendCommand(c, "HELLO %d AUTH %s %s SETNAME %s", 3, user, pass, setname.c_str()) == REDIS_OK;
    // Only HELLO is checked for a map and marked to be parsed. The SETINFO steps carry 0, so a
    // server refusing them does not fail the handshake.
    steps[(*count)++] = {KELVO_REPLY_MAP, true};
    appended = appended && redisAppendCommand(c, "CLIENT SETINFO LIB-NAME %s", kelvoLibName) == REDIS_OK;
    steps[(*count)++] = {0, false};
    appended = appended && redisAppendCommand(c, "CLIENT SETINFO LIB-VER %s", kelvoLibVersion) == REDIS_OK;
    steps[(*count)++] = {0, false};
    if (appended && *tracking) {
        appended = redisAppendCommand(c, "CLIENT TRACKING ON") == REDIS_OK;
        steps[(*count)++] = {KELVO_REPLY_STATUS, false};
    }
    if (appended && (optionFlags & kelvoOptCapaRedirect)) {
        appended = redisAppendCommand(c, "CLIENT CAPA %s", "redirect") == REDIS_OK;
        steps[(*count)++] = {0, false};
    }
    return appended;
}

/*
 * Reads the handshake's replies (writing what is queued first): 0, or -1 after `onError`. The
 * server's error text of a refused step goes to `why` when given (cut to its size).
 */
int readHello(kelvoLink *link, const kelvoHelloStep *steps, int count, bool tracking, void *target,
              kelvoHelloErrorFn onError, char *why = nullptr, size_t whySize = 0)
{
    // Every reply is read even after a refusal, so the stream stays aligned with the commands.
    // onError hears only the first unexpected reply, though a failed read later still calls it
    // with null.
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        void *raw = nullptr;
        if (redisGetReply(link->ctx, &raw) != REDIS_OK) {
            onError(target, nullptr);
            return -1;
        }
        kelvoReply *reply = static_cast<kelvoReply *>(raw);
        if (!failed && steps[i].expected && reply->type != steps[i].expected) {
            if (why && reply->type == KELVO_REPLY_ERROR)
                snprintf(why, whySize, "%s", ZSTR_VAL(kelvoReplyZStr(reply)));
            onError(target, reply);
            failed = true;
        } else if (!failed && steps[i].isHello) {
            linkHelloReply(link, reply);
        }
        kelvoReplyFree(reply);
    }
    // Tracking is recorded only when the whole handshake succeeded.
    link->tracking = !failed && tracking;
    return failed ? -1 : 0;
}

/* Who hears of a queued handshake's refusal; a lost link is the failure of the read that met it. */
struct Refusals {
    void *target;
    kelvoHelloErrorFn onError;
};

void reportRefusalOnly(void *arg, kelvoReply *reply)
{
    auto *to = static_cast<Refusals *>(arg);
    // A null reply means the link was lost; the read that met it reports that failure, so it is
    // not forwarded.
    if (reply)
        to->onError(to->target, reply);
}

/* The context's prelude of a queued handshake: its replies read, the link told the outcome. */
int settleQueuedHello(void *arg)
{
    kelvoLink *link = static_cast<kelvoLink *>(arg);
    // The queue is copied and marked empty before the reads, so the handshake is never read twice,
    // whatever happens during them.
    kelvoQueuedHello queued = link->queuedHello;
    link->queuedHello.count = 0;
    // Sized like the context's error text, with a default kept for when the refusal was not an
    // error reply.
    char why[sizeof link->ctx->errstr] = "The connection handshake was refused";
    Refusals to{queued.target, queued.onError};
    if (readHello(link, queued.steps, queued.count, queued.tracking, &to, reportRefusalOnly, why, sizeof why) == 0)
        return 0;
    // A context error already set means the link was lost. Only a refusal on a healthy context is
    // marked refused and turned into a context error, which fails the read the prelude ran for.
    if (!link->ctx->err) {
        link->queuedHello.refused = 1;
        redisSetError(link->ctx, REDIS_ERR_OTHER, why);
    }
    return -1;
}

} // namespace

int kelvoLinkHelloQueue(kelvoLink *link, const redisInfo *info, uint32_t optionFlags, const char *name, void *target,
                        kelvoHelloErrorFn onError)
{
    // No replies may be owed, so the handshake's replies are the next ones in the stream.
    kelvoAssert(info != NULL && link != NULL && link->ctx != NULL && link->ctx->err == 0 &&
                !kelvoLinkHelloQueued(link) && !redisOwesReplies(link->ctx));
    kelvoQueuedHello &queued = link->queuedHello;
    int count;
    bool tracking;
    // The steps are written straight into the link's queue storage.
    if (!appendHello(link, info, optionFlags, name, queued.steps, &count, &tracking)) {
        onError(target, nullptr);
        return -1;
    }
    // At most five steps, so the count fits its byte.
    queued.count = uint8_t(count);
    queued.tracking = tracking;
    queued.refused = 0;
    queued.target = target;
    queued.onError = onError;
    // The prelude keeps the link's address, which is why the link must not move until the prelude
    // runs.
    link->ctx->prelude = {settleQueuedHello, link};
    return 0;
}

int kelvoLinkHelloSettle(kelvoLink *link)
{
    if (!link->ctx || !kelvoLinkHelloQueued(link))
        return 0;
    kelvoAssert(link->ctx->prelude.arg == link);
    // Cleared before settling so the context will not run the prelude again.
    link->ctx->prelude = {};
    return settleQueuedHello(link);
}

int kelvoLinkHello(kelvoLink *link, const redisInfo *info, uint32_t optionFlags, const char *name, void *target,
                   kelvoHelloErrorFn onError)
{
    kelvoAssert(info != NULL && link != NULL && link->ctx != NULL && link->ctx->err == 0);
    kelvoHelloStep steps[5];
    int count;
    bool tracking;
    if (!appendHello(link, info, optionFlags, name, steps, &count, &tracking)) {
        onError(target, nullptr);
        return -1;
    }
    return readHello(link, steps, count, tracking, target, onError);
}

int kelvoLinkHelloWithRequest(kelvoLink *link, const redisInfo *info, uint32_t optionFlags, const char *name,
                              void *target, kelvoHelloErrorFn onError, const char *request, size_t length,
                              kelvoReply **out)
{
    kelvoAssert(info != NULL && link != NULL && link->ctx != NULL && link->ctx->err == 0 && out != NULL);
    *out = nullptr;
    kelvoHelloStep steps[5];
    int count;
    bool tracking;
    if (!appendHello(link, info, optionFlags, name, steps, &count, &tracking) ||
        redisAppendFormattedCommand(link->ctx, request, length) != REDIS_OK) {
        onError(target, nullptr);
        return -1;
    }
    // On -1 the request's reply stays unread in the stream.
    if (readHello(link, steps, count, tracking, target, onError) != 0)
        return -1;
    void *raw = nullptr;
    if (redisGetReply(link->ctx, &raw) != REDIS_OK) {
        kelvoLinkErrorSet(link, link->ctx);
        // -2 tells the caller that the handshake worked but the request's reply could not be read.
        return -2;
    }
    *out = static_cast<kelvoReply *>(raw);
    return 0;
}

int kelvoSelectDB(kelvoLink *link, redisInfo *info, uint32_t db, zend_string **lastError, uint32_t optionFlags)
{
    kelvoAssert(link->ctx != NULL);
    kelvoReply *reply = static_cast<kelvoReply *>(redisCommand(link->ctx, "SELECT %u", db));
    if (!reply) {
        kelvoLinkErrorSet(link, link->ctx);
        return 2;
    }
    // Any reply type other than status or error keeps the result at 2.
    int result = 2;
    if (reply->type == KELVO_REPLY_STATUS) {
        link->db = db;
        result = 0;
    } else if (reply->type == KELVO_REPLY_ERROR) {
        const zend_string *text = kelvoReplyZStr(reply);
        static constexpr char invalidDb[] = "ERR invalid DB";
        // The text must be strictly longer than the prefix. "ERR invalid DB index" is a link
        // failure (2), while exactly "ERR invalid DB" falls to the else branch and returns 1.
        if (ZSTR_LEN(text) > sizeof invalidDb - 1 && memcmp(ZSTR_VAL(text), invalidDb, sizeof invalidDb - 1) == 0) {
            linkSetError(link, REDIS_ERR_OTHER, ZSTR_VAL(text));
        } else {
            /* The object stays on the database it has, and the caller learns why. */
            info->db = link->db;
            kelvoHandleErrorText(lastError, optionFlags, ZSTR_VAL(text), ZSTR_LEN(text));
            result = 1;
        }
    }
    kelvoReplyFree(reply);
    return result;
}

void kelvoLinkFree(kelvoLink *link)
{
    kelvoAssert(link != NULL);
    /* An attachment inherited across a fork is the parent's to give back. */
    if (link->rdb && link->pid == kelvoGetPid()) {
        kelvoAssert(link->ep != NULL);
        kelvoLinkCache.releaseAttachment(link->ep, link->rdb, link->lease);
    }
    // The pool's record of the context is dropped before the context is freed.
    if (link->ctx)
        kelvoPLinkForget(link->ctx);
    if (link->key)
        zend_string_release(link->key);
    redisFree(link->ctx);
    SSL_CTX_free(link->sslCtx);
    // Zeroed so the record is back in state NONE and a later connect starts clean.
    memset(link, 0, sizeof *link);
}

// Both slots are empty until module start-up fills them; an empty slot counts nothing.
kelvoLinkByteHooks kelvoLinkBytes = {nullptr, nullptr};

ssize_t kelvoNetRead(redisContext *c, char *buf, size_t cap)
{
    ssize_t n = redisNetRead(c, buf, cap);
    // Only positive reads are counted; end of stream (0) and errors (-1) are not.
    if (n > 0 && c->privdata && kelvoLinkBytes.received)
        kelvoLinkBytes.received(c->privdata, uint64_t(n));
    return n;
}

ssize_t kelvoNetWrite(redisContext *c)
{
    /* A reply to what is written now would wake the watcher for nothing: the link is read for it anyway. */
    kelvoWatchOff(c);
    ssize_t n = redisNetWrite(c);
    // Only bytes actually written are counted, once the watch has been ended.
    if (n > 0 && c->privdata && kelvoLinkBytes.sent)
        kelvoLinkBytes.sent(c->privdata, uint64_t(n));
    return n;
}

void kelvoNetClose(redisContext *c)
{
    /* A closed descriptor leaves the watcher's set only once no process holds it: a forked
     * child's copy would keep it there, waking the watcher under a number that may be reused. */
    kelvoWatchForget(c);
    redisNetClose(c);
}
