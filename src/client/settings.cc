/*
 * Connection settings: what PHP code passes to the constructors, connect, pconnect and auth,
 * turned into a record's connection information.
 */
#include "client/settings.h"

#include "runtime/fatal.h"
#include "runtime/log.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Case-insensitive prefix test that never reads past length.
bool startsWithCi(const char *text, size_t length, const char *prefix)
{
    size_t n = strlen(prefix);
    return length >= n && strncasecmp(text, prefix, n) == 0;
}

// A URL without a scheme matches nothing.
bool schemeIs(const php_url *url, const char *scheme)
{
    return url->scheme && strcasecmp(ZSTR_VAL(url->scheme), scheme) == 0;
}

// Releases the old string and stores the value converted to a string; a null value clears the
// slot.
zend_string *assignString(zend_string **slot, zval *value)
{
    if (*slot) {
        zend_string_release(*slot);
    }
    *slot = value ? zval_get_string(value) : nullptr;
    return *slot;
}

/* TLS on, with the keys of the context's "stream" array (or of the context itself). */
int initTls(redisInfo *info, HashTable *context, const char **error)
{
    // TLS starts on with peer and peer-name verification; with no context these defaults stand.
    info->tls.enabled = 1;
    info->tls.verify = KELVO_TLS_VERIFY_PEER | KELVO_TLS_VERIFY_PEER_NAME;
    if (!context) {
        return 0;
    }
    HashTable *keys = context;
    if (zval *stream = kelvoContextFind(context, "stream")) {
        // A non-array "stream" entry warns but returns 0, with TLS on and the defaults kept.
        if (Z_TYPE_P(stream) != IS_ARRAY) {
            php_error_docref(nullptr, E_WARNING, "stream options must be an array");
            return 0;
        }
        keys = Z_ARRVAL_P(stream);
    }
    zval *verifyPeer = kelvoContextFind(keys, "verify_peer");
    // Only a falsy value clears a verification bit; an absent key keeps it.
    if (verifyPeer && !zend_is_true(verifyPeer)) {
        info->tls.verify &= uint8_t(~KELVO_TLS_VERIFY_PEER);
    }
    zval *verifyPeerName = kelvoContextFind(keys, "verify_peer_name");
    if (verifyPeerName && !zend_is_true(verifyPeerName)) {
        info->tls.verify &= uint8_t(~KELVO_TLS_VERIFY_PEER_NAME);
    }
    zval *cert = kelvoContextFind(keys, "local_cert");
    zval *pk = kelvoContextFind(keys, "local_pk");
    if (cert || pk) {
        // Both keys must be present, must not be arrays, and must convert to non-empty strings;
        // any other combination fails with -1.
        bool usable = cert && pk && Z_TYPE_P(cert) != IS_ARRAY && Z_TYPE_P(pk) != IS_ARRAY;
        if (usable) {
            usable = ZSTR_LEN(assignString(&info->tls.localCert, cert)) > 0 &&
                     ZSTR_LEN(assignString(&info->tls.localPk, pk)) > 0;
        }
        if (!usable) {
            php_error_docref(nullptr, E_WARNING, "Must pass local_cert and local_pk together");
            *error = "Failed to initialize TLS";
            return -1;
        }
    }
    if (zval *cafile = kelvoContextFind(keys, "cafile")) {
        assignString(&info->tls.cafile, cafile);
    }
    if (zval *peerName = kelvoContextFind(keys, "peer_name")) {
        assignString(&info->tls.peerName, peerName);
    }
    return 0;
}

/* Four dotted decimals as the strict address parser takes them (no NUL inside the text). */
bool isDottedQuad(const char *text, size_t length)
{
    struct in_addr quad;
    // Equal strlen and length rule out an embedded NUL; inet_pton then accepts only four dotted
    // decimals.
    return length < INET_ADDRSTRLEN && strlen(text) == length && inet_pton(AF_INET, text, &quad) == 1;
}

/* Resolves `name` to the first IPv4 or IPv6 address it has; false when there is none. */
bool resolveHost(redisInfo *info, const char *name)
{
    /* A dotted quad is already the text the resolver would give back. */
    size_t length = strlen(name);
    if (isDottedQuad(name, length)) {
        // Copies the text with its terminator into addr as the address to use.
        memcpy(info->addr, name, length + 1);
        return true;
    }
    struct addrinfo hints = {};
    // Unspecified family, so both IPv4 and IPv6 results are considered.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *addresses = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &addresses);
    if (rc != 0 || !addresses) {
        kelvoLogNotice("%s:%d Can't resolve host '%s' (%s)", KELVO_LOG_SITE, name, "none");
        return false;
    }
    bool found = false;
    // Keeps the first IPv4 or IPv6 result that formats; other families are logged and skipped.
    for (struct addrinfo *a = addresses; a && !found; a = a->ai_next) {
        const void *raw = nullptr;
        if (a->ai_family == AF_INET) {
            raw = &reinterpret_cast<struct sockaddr_in *>(a->ai_addr)->sin_addr;
        } else if (a->ai_family == AF_INET6) {
            raw = &reinterpret_cast<struct sockaddr_in6 *>(a->ai_addr)->sin6_addr;
        } else {
            kelvoLogNotice("%s:%d Unknown sa_family %d", KELVO_LOG_SITE, a->ai_family);
            continue;
        }
        found = inet_ntop(a->ai_family, raw, info->addr, sizeof info->addr) != nullptr;
    }
    freeaddrinfo(addresses);
    if (!found) {
        // addr is cleared when nothing was found.
        info->addr[0] = '\0';
    }
    return found;
}

/* "[::1]" or "[::1]:6380" from a host text, without the brackets. */
zend_string *unbracket(zend_string *host)
{
    // Strips the brackets only when both ends have them; otherwise returns another reference to
    // the same string.
    if (ZSTR_LEN(host) >= 2 && ZSTR_VAL(host)[0] == '[' && ZSTR_VAL(host)[ZSTR_LEN(host) - 1] == ']') {
        return zend_string_init(ZSTR_VAL(host) + 1, ZSTR_LEN(host) - 2, 0);
    }
    return zend_string_copy(host);
}

/* The text the URL parser sees: unix: paths become file: URLs, a bracketed IPv6 address a tcp:// URL. */
zend_string *urlText(zend_string *host)
{
    const char *text = ZSTR_VAL(host);
    size_t length = ZSTR_LEN(host);
    if (startsWithCi(text, length, "unix:")) {
        // For example "unix:/tmp/k.sock" becomes "file:/tmp/k.sock".
        return zend_string_concat2("file:", 5, text + 5, length - 5);
    }
    if (length > 0 && text[0] == '[') {
        return zend_string_concat2("tcp://", 6, text, length);
    }
    return zend_string_copy(host);
}

/* The parts of a parsed host text: a Unix socket's path, or a host resolved and its port. */
int fromUrl(redisInfo *info, const php_url *parsed, zend_long port, HashTable *context, const char **error)
{
    bool network = schemeIs(parsed, "tcp") || schemeIs(parsed, "tls");
    // A Unix socket when the scheme is not tcp or tls and the path either contains a slash or has
    // a file scheme.
    if (!network && parsed->path && (strchr(ZSTR_VAL(parsed->path), '/') || schemeIs(parsed, "file"))) {
        info->host = zend_string_copy(parsed->path);
        info->port = 0;
        info->type = REDIS_CONN_UNIX;
    } else {
        /* tcp:// and tls:// name a host; any path on them is ignored, never taken as a socket. */
        zend_string *name = parsed->host ? parsed->host : (network ? nullptr : parsed->path);
        if (!name) {
            *error = "Failed to resolve host address";
            return -1;
        }
        zend_string *bare = unbracket(name);
        if (!resolveHost(info, ZSTR_VAL(bare))) {
            zend_string_release(bare);
            *error = "Failed to resolve host address";
            return -1;
        }
        info->host = bare;
        info->type = REDIS_CONN_TCP;
        // A port in the URL wins over the port argument.
        info->port = int32_t(parsed->port ? zend_long(parsed->port) : port);
    }
    // TLS is set up only for the tls scheme, after the address; its failure returns -1 with
    // initTls's error.
    if (schemeIs(parsed, "tls") && initTls(info, context, error) != 0) {
        return -1;
    }
    return 0;
}

} // namespace

bool kelvoHostIsDottedQuad(const zend_string *host) { return isDottedQuad(ZSTR_VAL(host), ZSTR_LEN(host)); }

zval *kelvoContextFind(HashTable *context, const char *name, zend_long id)
{
    // The string key is tried first, then the numeric id when it is not negative; references are
    // dereferenced.
    zval *value = zend_hash_str_find(context, name, strlen(name));
    if (!value && id >= 0) {
        value = zend_hash_index_find(context, zend_ulong(id));
    }
    if (!value) {
        return nullptr;
    }
    ZVAL_DEREF(value);
    return value;
}

void kelvoSetTimeouts(redisInfo *info, double connectTimeout, double readTimeout, struct timeval keptReadTimeout)
{
    info->connectTimeout = kelvoDoubleToTimeval(connectTimeout);
    info->readTimeout = kelvoDoubleToTimeval(readTimeout);
    /* A read timeout set as an option before connecting stays unless this call names one. */
    if (!timerisset(&info->readTimeout)) {
        info->readTimeout = keptReadTimeout;
    }
}

int kelvoInitRedisInfo(redisInfo *info, bool persistent, kelvoOptionWord flags, zend_string *host, zend_long port,
                       HashTable *context, const char **error)
{
    // With no port given, a leading slash (a socket path) keeps -1 and anything else gets 6379; an
    // empty host keeps -1.
    if (port == -1 && ZSTR_LEN(host) > 0) {
        port = ZSTR_VAL(host)[0] == '/' ? -1 : 6379;
    }
    info->persistent = persistent;
    info->flags = flags;
    // A dotted quad needs no parsing and no lookup.
    if (kelvoHostIsDottedQuad(host)) {
        /* What the URL parser would make of it: the host itself, already its address. */
        memcpy(info->addr, ZSTR_VAL(host), ZSTR_LEN(host) + 1);
        info->host = zend_string_copy(host);
        info->type = REDIS_CONN_TCP;
        info->port = int32_t(port);
        return 0;
    }
    zend_string *text = urlText(host);
    php_url *parsed = php_url_parse_ex(ZSTR_VAL(text), ZSTR_LEN(text));
    // The text can go once parsed: the php_url holds its own strings.
    zend_string_release(text);
    if (!parsed) {
        /* Not a URL: the text is a host the link resolves itself. */
        info->host = zend_string_copy(host);
        info->addr[0] = '\0';
        info->port = int32_t(port);
        info->type = REDIS_CONN_TCP;
        return 0;
    }
    // On failure the caller gets -1 and the message in *error.
    int rc = fromUrl(info, parsed, port, context, error);
    php_url_free(parsed);
    return rc;
}

// Replaces both credentials with new references; a null argument clears that one.
void kelvoSetRedisAuthInfo(redisInfo *info, zend_string *user, zend_string *pass)
{
    if (info->user) {
        zend_string_release(info->user);
    }
    if (info->pass) {
        zend_string_release(info->pass);
    }
    info->user = user ? zend_string_copy(user) : nullptr;
    info->pass = pass ? zend_string_copy(pass) : nullptr;
}

int kelvoGetAuthInfoZVal(zend_string **user, zend_string **pass, zval *value)
{
    *user = *pass = nullptr;
    // A missing value fails; a non-array value is taken as the password alone, with no user.
    if (!value) {
        return -1;
    }
    ZVAL_DEREF(value);
    if (Z_TYPE_P(value) != IS_ARRAY) {
        *pass = zval_get_string(value);
        return 0;
    }
    HashTable *ht = Z_ARRVAL_P(value);
    // Looks up by name, then by position; null and false count as absent.
    auto element = [ht](const char *name, zend_ulong index) -> zval * {
        zval *v = zend_hash_str_find(ht, name, strlen(name));
        if (!v) {
            v = zend_hash_index_find(ht, index);
        }
        if (v) {
            ZVAL_DEREF(v);
        }
        return v && Z_TYPE_P(v) != IS_NULL && Z_TYPE_P(v) != IS_FALSE ? v : nullptr;
    };
    zval *userValue = nullptr, *passValue = nullptr;
    // One element: the password at "pass" or index 0. Two elements: the user at "user" or 0 and
    // the password at "pass" or 1. Other counts warn and fail.
    switch (zend_hash_num_elements(ht)) {
    case 1:
        passValue = element("pass", 0);
        break;
    case 2:
        userValue = element("user", 0);
        passValue = element("pass", 1);
        break;
    default:
        php_error_docref(nullptr, E_WARNING, "An auth array must have one or two elements");
        return -1;
    }
    // A password is required; the user may be absent.
    if (!passValue) {
        return -1;
    }
    *user = userValue ? zval_get_string(userValue) : nullptr;
    *pass = zval_get_string(passValue);
    return 0;
}

// Integer keys and unknown names are skipped. The first invalid value throws a ValueError and
// returns -1, leaving the fields set before it.
int kelvoConnectOptionsFromHT(kelvoConnectOptions *dst, HashTable *src)
{
    kelvoAssert(dst != nullptr && src != nullptr);
    zend_string *key;
    zval *value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(src, key, value)
    {
        if (!key) {
            continue;
        }
        ZVAL_DEREF(value);
        // Exact name, compared case-insensitively.
        auto is = [key](const char *name) {
            return ZSTR_LEN(key) == strlen(name) && strcasecmp(ZSTR_VAL(key), name) == 0;
        };
        bool number = Z_TYPE_P(value) == IS_LONG || Z_TYPE_P(value) == IS_DOUBLE;
        if (is("host")) {
            if (Z_TYPE_P(value) != IS_STRING) {
                zend_value_error("Invalid host");
                return -1;
            }
            if (dst->host) {
                zend_string_release(dst->host);
            }
            dst->host = zend_string_copy(Z_STR_P(value));
        } else if (is("port")) {
            if (Z_TYPE_P(value) != IS_LONG || Z_LVAL_P(value) < 0 || Z_LVAL_P(value) > 65535) {
                zend_value_error("Port must be an integer between 0 - 65536");
                return -1;
            }
            dst->port = Z_LVAL_P(value);
        } else if (is("connectTimeout") || is("readTimeout")) {
            bool connect = is("connectTimeout");
            // The !(x >= 0.0) form also rejects NaN.
            if (!number || !(zval_get_double(value) >= 0.0)) {
                zend_value_error(connect ? "Connection timeout must be a number >= 0.0"
                                         : "Read timeout must be a number >= 0.0");
                return -1;
            }
            (connect ? dst->connectTimeout : dst->readTimeout) = zval_get_double(value);
        } else if (is("retryInterval")) {
            // The upper bound keeps the conversion to zend_long in range; doubles are truncated.
            if (!number || !(zval_get_double(value) >= 0.0) || !(zval_get_double(value) < 9.2e18)) {
                zend_value_error("Retry interval must be numeric and >= 0");
                return -1;
            }
            dst->retryInterval = Z_TYPE_P(value) == IS_LONG ? Z_LVAL_P(value) : zend_long(Z_DVAL_P(value));
        } else if (is("persistent")) {
            // persistent and auth keep the zval pointer into src, so they are valid only while src
            // lives.
            dst->persistent = value;
        } else if (is("auth")) {
            dst->auth = value;
        } else if (is("weight")) {
            if (Z_TYPE_P(value) != IS_LONG || Z_LVAL_P(value) < 1) {
                zend_value_error("Weight must be numeric and >= 1");
                return -1;
            }
            dst->weight = Z_LVAL_P(value);
        }
    }
    ZEND_HASH_FOREACH_END();
    return 0;
}

void kelvoConnectOptionsRelease(kelvoConnectOptions *opts)
{
    // Releases and clears the three strings; the auth and persistent zvals are left alone.
    for (zend_string **s : {&opts->host, &opts->user, &opts->pass}) {
        if (*s) {
            zend_string_release(*s);
            *s = nullptr;
        }
    }
}

int kelvoSetContextOptions(robj *ro, HashTable *context)
{
    using Setter = int (*)(robj *, zval *);
    struct Key {
        const char *name;
        zend_long id;
        Setter set;
    };
    // Each key is found by name or by its numeric option id and passed to its setter; the setters'
    // return codes are OR-ed into the result.
    static const Key keys[] = {
        {"serializer", KELVO_OPT_SERIALIZER, kelvoSetSerializer},
        {"compression", KELVO_OPT_COMPRESSION, kelvoSetCompression},
        {"compression-level", KELVO_OPT_COMPRESSION_LEVEL, kelvoSetCompressionLevel},
        {"prefix", KELVO_OPT_PREFIX, kelvoSetPrefix},
        {"availability-zone", KELVO_OPT_AVAILABILITY_ZONE, kelvoSetAvailabilityZone},
        {"max-retries", KELVO_OPT_MAX_RETRIES, [](robj *r, zval *v) { return kelvoSetMaxRetries(r, v, true); }},
        {"client-invalidations", KELVO_OPT_CLIENT_INVALIDATIONS, kelvoSetClientInvalidations},
        {"adaptive-cache", KELVO_OPT_ADAPTIVE_CACHE, kelvoSetAdaptiveCacheOptions},
    };
    struct FlagKey {
        const char *name;
        zend_long id;
    };
    static const FlagKey flagKeys[] = {
        {"reply-literal", KELVO_OPT_REPLY_LITERAL},
        {"null-mbulk-as-null", KELVO_OPT_NULL_MULTIBULK_AS_NULL},
        /* Only its own bit here: throw-on-error is a key of its own. */
        {"phpredis-compatibility", KELVO_OPT_PHPREDIS_COMPATIBILITY},
        {"throw-on-error", KELVO_OPT_THROW_ON_ERROR},
    };
    int rc = 0;
    for (const Key &key : keys) {
        if (zval *value = kelvoContextFind(context, key.name, key.id)) {
            rc |= key.set(ro, value);
            // An exception from a setter stops at once with -1.
            if (EG(exception)) {
                return -1;
            }
        }
    }
    for (const FlagKey &key : flagKeys) {
        if (zval *value = kelvoContextFind(context, key.name, key.id)) {
            // A truthy value sets the option's bit and a falsy one clears it; the value is not
            // otherwise checked.
            kelvoOptionWord bit = kelvoOptionBitOf(key.id);
            ro->opts.flags =
                zend_is_true(value) ? kelvoOptionWord(ro->opts.flags | bit) : kelvoOptionWord(ro->opts.flags & ~bit);
        }
    }
    return rc;
}

// Rejects NaN and anything above the largest 32-bit signed number of seconds; negative values pass
// this check.
bool kelvoTimeoutArgumentValid(double seconds) { return !std::isnan(seconds) && seconds <= 2147483647.0; }
