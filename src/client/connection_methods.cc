/*
 * The connection methods of Kelvo\Kelvo: the constructor, connect, pconnect, auth and close, and
 * the getters that report on the connection and on what its endpoint has cached.
 */
#include "client/connection.h"
#include "client/endpoint.h"
#include "client/settings.h"

#include "cache/cache.h"
#include "runtime/exception.h"
#include "runtime/kelvo.h"
#include "runtime/clock.h"
#include "shm/epoch.h"
#include "shm/shared.h"
#include "wire/reply.h"

#include <cmath>
#include <initializer_list>

extern "C" {
#include "Zend/zend_smart_str.h"
}

namespace {

/* Releases the information but hands back the read timeout an option may have set. */
struct timeval releaseInfoKeepTimeout(redisInfo *info)
{
    // Read before the release so the value survives it; kelvoConnect and kelvoSetTimeouts fall
    // back on it when no read timeout is given.
    struct timeval kept = info->readTimeout;
    kelvoRedisInfoRelease(info);
    return kept;
}

/* Closes whatever link the object still holds (a pooled link goes back, any other is closed). */
void dropLink(robj *ro, int closing)
{
    // A link may still hold a context while its state is none, so either one means there is
    // something to release; `closing` is 1 from close and connect, 0 from the constructor's paths.
    if (ro->link.state != KELVO_LINK_NONE || ro->link.ctx) {
        kelvoLinkReleaseRObj(ro, closing);
    }
    // Zeroed whether or not anything was released, so no context pointer, key or serial of the old
    // link carries into the next one.
    memset(&ro->link, 0, sizeof ro->link);
}

robj *thisRecord(zend_execute_data *execute_data) { return kelvoGetObjectZVal(ZEND_THIS); }

/* Connection settings the constructor and connect gather before they build the information. */
struct Settings {
    // Host, user and pass are owned by the settings and released by the destructor; context is
    // borrowed from the caller's array and never released here.
    zend_string *host = nullptr;
    zend_long port = -1;
    double connectTimeout = 0;
    double readTimeout = 0;
    HashTable *context = nullptr;
    zend_long db = 0;
    bool persistent = false;
    zend_string *user = nullptr;
    zend_string *pass = nullptr;

    ~Settings()
    {
        for (zend_string *s : {host, user, pass}) {
            if (s) {
                zend_string_release(s);
            }
        }
    }
};

void readContextAuth(Settings &s)
{
    // An "auth" entry in the context replaces user and pass, which the destructor then releases.
    if (zval *auth = kelvoContextFind(s.context, "auth")) {
        kelvoGetAuthInfoZVal(&s.user, &s.pass, auth);
    }
}

// Both bounds are inclusive: kelvoMaxDatabase itself is accepted.
bool databaseInRange(zend_long db) { return db >= 0 && db <= kelvoMaxDatabase; }

/* The link takes a port as 16 bits: a larger one would name another port. */
bool portInRange(zend_long port) { return port >= 0 && port <= 65535; }

void refusePort(void) { zend_value_error("Port must be an integer between 0 - 65536"); }

/* The lazy form: information only; the first command connects. */
int recordSettings(robj *ro, const Settings &s)
{
    /* A second constructor call names another server: the old link must not serve it. */
    dropLink(ro, 0);
    // The old information goes before the new is built; a read timeout an earlier option set is
    // kept and applies when readTimeout is 0.
    struct timeval kept = releaseInfoKeepTimeout(&ro->info);
    const char *error = nullptr;
    // On failure the partly built information is released again, and the error text from
    // kelvoInitRedisInfo becomes a KELVO_ERR_CONFIG exception.
    if (kelvoInitRedisInfo(&ro->info, s.persistent, ro->opts.flags, s.host, s.port, s.context, &error) != 0) {
        kelvoRedisInfoRelease(&ro->info);
        kelvoThrowException(KELVO_ERR_CONFIG, error);
        return -1;
    }
    kelvoSetRedisAuthInfo(&ro->info, s.user, s.pass);
    // The cast is exact because the constructor range-checked the database before calling this.
    ro->info.db = uint32_t(s.db);
    kelvoSetTimeouts(&ro->info, s.connectTimeout, s.readTimeout, kept);
    return 0;
}

int connectNow(robj *ro, const Settings &s)
{
    dropLink(ro, 0);
    // Example: options had set a 2.5 s read timeout and connect passes 0; kelvoConnect then takes
    // the kept 2.5 s.
    struct timeval kept = releaseInfoKeepTimeout(&ro->info);
    if (kelvoConnect(&ro->info, &ro->link, s.persistent, ro->opts.flags, s.host, s.port, s.connectTimeout,
                     s.readTimeout, uint32_t(s.db), s.user, s.pass, s.context, kept) != 0) {
        return -1;
    }
    // Until claimed the link drops pushes, so the claim follows a successful connect before any
    // command reads from it.
    kelvoClaimLink(ro);
    return 0;
}

/* The constructor's single-array form: host, port and timeouts, and the array as context. */
int readOptionArray(Settings &s, HashTable *options)
{
    kelvoConnectOptions opts = {};
    // Set to -1 before parsing so an array without a port asks for the default port.
    opts.port = -1;
    int rc = kelvoConnectOptionsFromHT(&opts, options);
    // Only an array with a host fills these; without one s.host stays null and the constructor
    // returns with nothing recorded or connected.
    if (rc == 0 && opts.host) {
        s.host = zend_string_copy(opts.host);
        s.port = opts.port;
        s.connectTimeout = opts.connectTimeout;
        s.readTimeout = opts.readTimeout;
    }
    // The whole array doubles as the context even when parsing failed, so keys such as "auth" or
    // "database" are read from it too.
    s.context = options;
    kelvoConnectOptionsRelease(&opts);
    return rc;
}

/* What the constructor reads from the context besides the option keys. -1 with a ValueError. */
int constructorContext(robj *ro, Settings &s)
{
    // A nonzero result with no pending exception is tolerated; only a thrown error stops
    // construction.
    if (kelvoSetContextOptions(ro, s.context) != 0 && EG(exception)) {
        return -1;
    }
    readContextAuth(s);
    if (zval *persistent = kelvoContextFind(s.context, "persistent")) {
        s.persistent = zend_is_true(persistent);
    }
    zval *useCache = kelvoContextFind(s.context, "use-cache");
    // Turning the cache off clears tracking along with it; in the constructor these keys only take
    // away from what kelvoCacheUsable switched on.
    if (useCache && !zend_is_true(useCache)) {
        ro->opts.flags &= kelvoOptionWord(~(kelvoOptUseCache | kelvoOptClientTracking));
    }
    zval *tracking = kelvoContextFind(s.context, "client-tracking");
    // Here "client-tracking" can only switch tracking off; a true value adds nothing.
    if (tracking && !zend_is_true(tracking)) {
        ro->opts.flags &= kelvoOptionWord(~kelvoOptClientTracking);
    }
    zval *capa = kelvoContextFind(s.context, "capa-redirect");
    // This key can only set the redirect flag, never clear it.
    if (capa && zend_is_true(capa)) {
        ro->opts.flags |= kelvoOptCapaRedirect;
    }
    // A database in the context overrides the positional one and gets the same range check,
    // failing with a ValueError.
    if (zval *database = kelvoContextFind(s.context, "database")) {
        zend_long db = zval_get_long(database);
        if (!databaseInRange(db)) {
            zend_value_error("Database must be between 0 and " ZEND_LONG_FMT, kelvoMaxDatabase);
            return -1;
        }
        s.db = db;
    }
    return 0;
}

void connectPassThru(INTERNAL_FUNCTION_PARAMETERS, bool persistent)
{
    Settings s;
    zend_string *host;
    zend_string *persistentId = nullptr;
    zend_long retryInterval = 0;
    ZEND_PARSE_PARAMETERS_START(1, 8)
    Z_PARAM_STR(host)
    Z_PARAM_OPTIONAL
    Z_PARAM_LONG(s.port)
    Z_PARAM_DOUBLE(s.connectTimeout)
    Z_PARAM_STR_OR_NULL(persistentId)
    Z_PARAM_LONG(retryInterval)
    Z_PARAM_DOUBLE(s.readTimeout)
    Z_PARAM_ARRAY_HT_OR_NULL(s.context)
    Z_PARAM_LONG(s.db)
    ZEND_PARSE_PARAMETERS_END();
    /* -1, given or not, asks for the default port (none for a socket path). */
    if (ZEND_NUM_ARGS() < 2) {
        // Example: with only a host the port is -1; a port of 70000 is refused; an explicit -1
        // passes and still means the default.
        s.port = -1;
    } else if (s.port != -1 && !portInRange(s.port)) {
        refusePort();
        RETURN_THROWS();
    }
    if (!databaseInRange(s.db)) {
        // Unlike the constructor, a bad database here is a warning and false, not an exception.
        php_error_docref(nullptr, E_WARNING, "Database must be between 0 and " ZEND_LONG_FMT, kelvoMaxDatabase);
        RETURN_FALSE;
    }
    // Only NaN is refused here; the constructor checks with kelvoTimeoutArgumentValid instead.
    if (std::isnan(s.connectTimeout) || std::isnan(s.readTimeout)) {
        zend_value_error(std::isnan(s.connectTimeout) ? "Invalid connect timeout" : "Invalid read timeout");
        RETURN_THROWS();
    }
    s.host = zend_string_copy(host);
    s.persistent = persistent;
    robj *ro = thisRecord(execute_data);
    // Checked before the old link is touched, so a refused call leaves the current connection as
    // it was.
    if (kelvoRefuseWhileReading(ro)) {
        RETURN_THROWS();
    }
    // An existing link is readied quietly (any exception cleared) so a link still usable is
    // released with closing 0, letting a pooled link go back; one that fails readying is closed by
    // dropLink below.
    if (ro->link.state != KELVO_LINK_NONE && kelvoSyncObject(ro, KELVO_LINK_CONNECTED, true) == 0) {
        kelvoLinkReleaseRObj(ro, 0);
    }
    /* Whatever is left of an old link goes now, so a failed connect leaks neither link nor socket. */
    dropLink(ro, 1);
    if (s.context) {
        if (kelvoSetContextOptions(ro, s.context) != 0 && EG(exception)) {
            RETURN_THROWS();
        }
        readContextAuth(s);
        zval *p = kelvoContextFind(s.context, "persistent");
        // The context can make the connection persistent but never makes a pconnect one
        // non-persistent.
        if (p && zend_is_true(p)) {
            s.persistent = true;
        }
        if (zval *useCache = kelvoContextFind(s.context, "use-cache")) {
            // Unlike the constructor, a true "use-cache" here switches the cache on.
            if (zend_is_true(useCache)) {
                ro->opts.flags |= kelvoOptUseCache;
            } else {
                ro->opts.flags &= kelvoOptionWord(~(kelvoOptUseCache | kelvoOptClientTracking));
            }
        }
        zval *tracking = kelvoContextFind(s.context, "client-tracking");
        // Tracking is added only when the cache is on, after "use-cache" has been applied; a false
        // value leaves tracking as it was.
        if (tracking && zend_is_true(tracking) && (ro->opts.flags & kelvoOptUseCache)) {
            ro->opts.flags |= kelvoOptClientTracking;
        }
    }
    /* The persistent pool keeps links across requests once it exists; until then a persistent link is closed on release. */
    RETURN_BOOL(connectNow(ro, s) == 0);
}

/* Sends AUTH on a ready link. true when the server accepted it. */
bool authenticate(robj *ro, zend_string *user, zend_string *pass)
{
    smart_str request = {};
    auto bulk = [&request](const char *bytes, size_t length) {
        smart_str_appendc(&request, '$');
        smart_str_append_unsigned(&request, length);
        smart_str_appendl(&request, "\r\n", 2);
        smart_str_appendl(&request, bytes, length);
        smart_str_appendl(&request, "\r\n", 2);
    };
    // Built by hand in RESP: for user "u" and pass "pw" the request is *3, then $4 AUTH, $1 u, $2
    // pw, each part ending in CRLF; without a user the count is *2.
    smart_str_appends(&request, user ? "*3\r\n" : "*2\r\n");
    bulk("AUTH", 4);
    if (user) {
        bulk(ZSTR_VAL(user), ZSTR_LEN(user));
    }
    bulk(ZSTR_VAL(pass), ZSTR_LEN(pass));
    smart_str_0(&request);
    redisContext *c = ro->link.ctx;
    void *raw = nullptr;
    // Appending and reading count as one step; a null reply fails like an error code, and the
    // context's error is copied to the link before it is thrown.
    bool sent = redisAppendFormattedCommand(c, ZSTR_VAL(request.s), ZSTR_LEN(request.s)) == REDIS_OK &&
                redisGetReply(c, &raw) == REDIS_OK && raw;
    smart_str_free(&request);
    if (!sent) {
        kelvoLinkErrorSet(&ro->link, c);
        kelvoLinkThrowException(&ro->link);
        return false;
    }
    auto *reply = static_cast<kelvoReply *>(raw);
    // Only a status reply means accepted; an error reply goes to kelvoHandleErrorText with the
    // option flags, and any other type throws KELVO_ERR_PROTOCOL.
    bool ok = reply->type == KELVO_REPLY_STATUS;
    if (reply->type == KELVO_REPLY_ERROR) {
        const zend_string *text = kelvoReplyZStr(reply);
        kelvoHandleErrorText(&ro->lastError, ro->opts.flags, ZSTR_VAL(text), ZSTR_LEN(text));
    } else if (!ok) {
        kelvoThrowException(KELVO_ERR_PROTOCOL, "Unexpected reply to AUTH");
    }
    kelvoReplyFree(reply);
    return ok;
}

/* Getters: the object readied at `level`; false (with the exception thrown) when that fails. */
robj *readied(zend_execute_data *execute_data, uint32_t level)
{
    robj *ro = thisRecord(execute_data);
    // Null when readying throws, which each getter turns into false.
    return kelvoSyncObject(ro, level, false) == 0 ? ro : nullptr;
}

void timeoutGetter(INTERNAL_FUNCTION_PARAMETERS, struct timeval redisInfo::*field)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_CONNECTED);
    if (!ro) {
        RETURN_FALSE;
    }
    // The member pointer picks the connect or read timeout, reported in seconds as a double.
    RETURN_DOUBLE(kelvoTimevalToDouble(ro->info.*field));
}

void serverField(INTERNAL_FUNCTION_PARAMETERS, char (kelvoLink::*field)[16])
{
    robj *ro = thisRecord(execute_data);
    // Needs a handshaken link; on failure the result is null rather than the false the other
    // getters give.
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        RETURN_NULL();
    }
    // The fields are 16-byte char arrays, copied up to their terminating NUL.
    RETURN_STRING(ro->link.*field);
}

} // namespace

extern "C" {

ZEND_METHOD(Kelvo_Kelvo, __construct)
{
    Settings s;
    zval *host = nullptr;
    HashTable *context = nullptr;
    ZEND_PARSE_PARAMETERS_START(0, 6)
    Z_PARAM_OPTIONAL
    Z_PARAM_ZVAL(host)
    Z_PARAM_LONG(s.port)
    Z_PARAM_DOUBLE(s.connectTimeout)
    Z_PARAM_DOUBLE(s.readTimeout)
    Z_PARAM_ARRAY_HT(context)
    Z_PARAM_LONG(s.db)
    ZEND_PARSE_PARAMETERS_END();
    uint32_t argc = ZEND_NUM_ARGS();
    // No arguments, or a single null, leaves the object with nothing recorded or connected.
    if (argc == 0 || (argc == 1 && Z_TYPE_P(host) == IS_NULL)) {
        return;
    }
    // Unlike connect, a given port of -1 is refused here: once a port is passed only 0..65535 is
    // taken.
    if (argc < 2) {
        s.port = -1;
    } else if (!portInRange(s.port)) {
        refusePort();
        RETURN_THROWS();
    }
    if (!kelvoTimeoutArgumentValid(s.connectTimeout)) {
        zend_value_error("Invalid connect timeout");
        RETURN_THROWS();
    }
    if (!kelvoTimeoutArgumentValid(s.readTimeout)) {
        zend_value_error("Invalid command timeout");
        RETURN_THROWS();
    }
    if (!databaseInRange(s.db)) {
        zend_value_error("Database must be between 0 and " ZEND_LONG_FMT, kelvoMaxDatabase);
        RETURN_THROWS();
    }
    s.context = context;
    // The ini default decides persistence unless the context's "persistent" key changes it.
    s.persistent = kelvoCfgVals.default_pconnect != 0;
    // A lone array is the options form; a non-string host with more arguments is refused; anything
    // else is converted to a string host.
    if (argc == 1 && Z_TYPE_P(host) == IS_ARRAY) {
        if (readOptionArray(s, Z_ARRVAL_P(host)) != 0) {
            RETURN_THROWS();
        }
    } else if (argc > 1 && Z_TYPE_P(host) != IS_STRING) {
        zend_value_error("When not using an options array, the host argument must be a string");
        RETURN_THROWS();
    } else {
        s.host = zval_get_string(host);
    }
    // Reached when the options array had no host: nothing is recorded or connected.
    if (!s.host) {
        return;
    }
    robj *ro = thisRecord(execute_data);
    if (kelvoRefuseWhileReading(ro)) {
        RETURN_THROWS();
    }
    // Cache and tracking are switched on before the context is read, so the context can only
    // switch them off.
    if (kelvoCacheUsable()) {
        ro->opts.flags |= kelvoOptUseCache | kelvoOptClientTracking;
    }
    if (s.context && constructorContext(ro, s) != 0) {
        RETURN_THROWS();
    }
    // In the phpredis-compatible mode only the settings are recorded and the first command
    // connects; otherwise it connects now. Either way a failure leaves its exception pending and
    // the result is not returned.
    if (ro->opts.flags & kelvoOptPhpredisCompat) {
        recordSettings(ro, s);
    } else {
        connectNow(ro, s);
    }
}

ZEND_METHOD(Kelvo_Kelvo, connect)
{
    connectPassThru(INTERNAL_FUNCTION_PARAM_PASSTHRU, kelvoCfgVals.default_pconnect != 0);
}

ZEND_METHOD(Kelvo_Kelvo, pconnect) { connectPassThru(INTERNAL_FUNCTION_PARAM_PASSTHRU, true); }

ZEND_METHOD(Kelvo_Kelvo, auth)
{
    zval *value;
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_ZVAL(value)
    ZEND_PARSE_PARAMETERS_END();
    robj *ro = thisRecord(execute_data);
    if (kelvoSyncObject(ro, KELVO_LINK_CONNECTED, false) != 0) {
        RETURN_FALSE;
    }
    zend_string *user, *pass;
    if (kelvoGetAuthInfoZVal(&user, &pass, value) != 0) {
        kelvoThrowException(KELVO_ERR_CONFIG, "Can't parse AUTH information");
        RETURN_FALSE;
    }
    /* A handshaken link is logged in already: it must log in anew, or report why it did not. */
    bool ok = ro->link.state < KELVO_LINK_READY || authenticate(ro, user, pass);
    if (ok) {
        kelvoSetRedisAuthInfo(&ro->info, user, pass);
        /* The pool keys this link by the secrets it is now logged in with. */
        ro->link.secrets = kelvoLinkSecretsHash(&ro->info);
        kelvoUpdateLinkKey(ro);
    }
    // The user is null in the password-only form; the password is released unconditionally.
    if (user) {
        zend_string_release(user);
    }
    zend_string_release(pass);
    RETURN_BOOL(ok);
}

ZEND_METHOD(Kelvo_Kelvo, close)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = thisRecord(execute_data);
    // A link that cannot be brought to CONNECTED makes close return false with the information
    // left in place.
    if (kelvoSyncObject(ro, KELVO_LINK_CONNECTED, false) != 0) {
        RETURN_FALSE;
    }
    dropLink(ro, 1);
    // The information goes too, so the object holds no settings after close.
    kelvoRedisInfoRelease(&ro->info);
    RETURN_TRUE;
}

ZEND_METHOD(Kelvo_Kelvo, getHost)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_CONNECTED);
    if (!ro) {
        RETURN_FALSE;
    }
    RETURN_STR_COPY(ro->info.host);
}

ZEND_METHOD(Kelvo_Kelvo, getPort)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_CONNECTED);
    if (!ro) {
        RETURN_FALSE;
    }
    // A link that is not TCP, such as a socket path, reports port 0.
    RETURN_LONG(ro->info.type == REDIS_CONN_TCP ? ro->info.port : 0);
}

ZEND_METHOD(Kelvo_Kelvo, getTimeout) { timeoutGetter(INTERNAL_FUNCTION_PARAM_PASSTHRU, &redisInfo::connectTimeout); }

ZEND_METHOD(Kelvo_Kelvo, getReadTimeout) { timeoutGetter(INTERNAL_FUNCTION_PARAM_PASSTHRU, &redisInfo::readTimeout); }

ZEND_METHOD(Kelvo_Kelvo, getAuth)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_CONNECTED);
    if (!ro) {
        RETURN_FALSE;
    }
    // Null without a password, the password alone without a user, otherwise [user, pass].
    if (!ro->info.pass) {
        RETURN_NULL();
    }
    if (!ro->info.user) {
        RETURN_STR_COPY(ro->info.pass);
    }
    array_init_size(return_value, 2);
    add_next_index_str(return_value, zend_string_copy(ro->info.user));
    add_next_index_str(return_value, zend_string_copy(ro->info.pass));
}

ZEND_METHOD(Kelvo_Kelvo, endpointId)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_CONNECTED);
    // False also when the link has no key.
    if (!ro || !ro->link.key) {
        RETURN_FALSE;
    }
    RETURN_STR_COPY(ro->link.key);
}

ZEND_METHOD(Kelvo_Kelvo, socketId)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_CONNECTED);
    if (!ro || !ro->link.ctx) {
        RETURN_FALSE;
    }
    // The number reported is the descriptor offset by the first salt word, not the raw descriptor.
    RETURN_STR(zend_long_to_str(zend_long(ro->link.ctx->fd) + KELVO_G(socket_salt)[0]));
}

ZEND_METHOD(Kelvo_Kelvo, idleTime)
{
    ZEND_PARSE_PARAMETERS_NONE();
    robj *ro = readied(execute_data, KELVO_LINK_READY);
    if (!ro) {
        RETURN_FALSE;
    }
    // A link without rdb reports 0 instead of an idle time.
    if (!ro->link.rdb) {
        RETURN_LONG(0);
    }
    // lastUse and the clock are in microseconds, so dividing by 1000 gives milliseconds: 2,500,000
    // µs idle gives 2500.
    RETURN_LONG(zend_long((kelvoNowMicros() - ro->link.lastUse) / 1000));
}

ZEND_METHOD(Kelvo_Kelvo, serverName) { serverField(INTERNAL_FUNCTION_PARAM_PASSTHRU, &kelvoLink::server); }

ZEND_METHOD(Kelvo_Kelvo, serverVersion) { serverField(INTERNAL_FUNCTION_PARAM_PASSTHRU, &kelvoLink::version); }

ZEND_METHOD(Kelvo_Kelvo, _getKeys)
{
    // The cache check and the readying come before parameter parsing, so a missing cache or a
    // failed link wins over a bad argument count.
    if (!kelvoRequireSharedCache()) {
        RETURN_FALSE;
    }
    robj *ro = thisRecord(execute_data);
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        RETURN_FALSE;
    }
    ZEND_PARSE_PARAMETERS_NONE();
    // A database at or beyond the configured count has no cached keys to report, so false; the
    // global epoch must also initialize.
    if (ro->link.db >= kelvoCfgVals.databases || kelvoGlobalEpochInit() != 0) {
        RETURN_FALSE;
    }
    kelvoEndpoint *ep = kelvoLinkEndpoint(&ro->link);
    if (!ep) {
        // No endpoint for the link gives false rather than an empty array.
        RETURN_FALSE;
    }
    kelvoEndpointGetKeys(return_value, ep, ro->link.db);
}

ZEND_METHOD(Kelvo_Kelvo, isTracked)
{
    zend_string *key;
    if (!kelvoRequireSharedCache()) {
        RETURN_FALSE;
    }
    if (kelvoGlobalEpochInit() != 0) {
        php_error_docref(nullptr, E_WARNING, "Failed to retrieve read record (possible OOM)");
        RETURN_FALSE;
    }
    robj *ro = thisRecord(execute_data);
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        RETURN_FALSE;
    }
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_STR(key)
    ZEND_PARSE_PARAMETERS_END();
    kelvoEndpoint *ep = kelvoLinkEndpoint(&ro->link);
    if (!ep) {
        RETURN_FALSE;
    }
    // The lookup runs between epoch begin and end; only whether an entry exists is returned, never
    // its value.
    kelvoGlobalEpochBegin();
    bool cached = kelvoCacheGetLen(ep, ro->link.db, ZSTR_VAL(key), ZSTR_LEN(key)) != nullptr;
    kelvoGlobalEpochEnd();
    RETURN_BOOL(cached);
}

} // extern "C"
