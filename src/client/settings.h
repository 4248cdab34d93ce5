/*
 * Connection settings of a client record: what PHP code passes to the constructors, connect,
 * pconnect and auth (host forms, TLS keys, timeouts, credentials, the context array) turned into
 * the record's `redisInfo`, and the option keys of a context array applied to the record.
 *
 * Owns nothing beyond the strings it stores into the connection information (counted
 * references, request memory). One process, one request thread: no locks.
 */
#ifndef KELVO_SETTINGS_H
#define KELVO_SETTINGS_H

#include "client/object.h"

#include <cstdint>

extern "C" {
#include "ext/standard/url.h"
}

/* Largest database number a client accepts (SELECT takes a signed 32-bit index). */
constexpr zend_long kelvoMaxDatabase = 2147483647;

/* A timeout a constructor accepts: at most 2147483647 seconds, and a number (NaN is refused). */
bool kelvoTimeoutArgumentValid(double seconds);

/* A connection option array (the constructor's single array argument, the session and sentinel hosts). */
struct kelvoConnectOptions {
    zend_string *host;
    zval *persistent; /* the array's element, not copied */
    zval *auth;       /* the array's element, not copied */
    zend_string *user;
    zend_string *pass;
    double connectTimeout;
    double readTimeout;
    zend_long port;
    zend_long retryInterval;
    zend_long weight;
};

/*
 * Parses a host text into `info`: host names and IPv4 or IPv6 addresses (bare or in
 * brackets) resolved to `addr`, `unix:` and `file:` paths and absolute paths as Unix
 * sockets, tcp:// and tls:// URLs (a path on them is ignored; they never name a socket),
 * TLS switched on for tls:// with the TLS keys of `context`. `port` -1: not given. 0, or -1
 * with `*error` set.
 */
int kelvoInitRedisInfo(redisInfo *info, bool persistent, kelvoOptionWord flags, zend_string *host, zend_long port,
                       HashTable *context, const char **error);
/* Four dotted decimals as the strict address parser takes them: a host needing no URL and no lookup. */
bool kelvoHostIsDottedQuad(const zend_string *host);
/* Replaces the stored user and password with counted references to the given ones. */
void kelvoSetRedisAuthInfo(redisInfo *info, zend_string *user, zend_string *pass);
/*
 * Credentials from a value: a string is the password; an array of one element the password
 * ("pass" or element 0), of two the user ("user" or 0) and password ("pass" or 1). 0 with a
 * password (and maybe a user) in new strings the caller releases; -1 with both null.
 */
int kelvoGetAuthInfoZVal(zend_string **user, zend_string **pass, zval *value);

/*
 * The connect and read timeouts in seconds; a read timeout of 0 keeps `keptReadTimeout`, which
 * an option may have set before the connection was named.
 */
void kelvoSetTimeouts(redisInfo *info, double connectTimeout, double readTimeout, struct timeval keptReadTimeout);

/* Reads a connection option array; -1 with a ValueError pending. */
int kelvoConnectOptionsFromHT(kelvoConnectOptions *dst, HashTable *src);
void kelvoConnectOptionsRelease(kelvoConnectOptions *opts);

/* An element of a context array by name, or by the integer of its OPT_* constant (`id` >= 0), dereferenced. */
zval *kelvoContextFind(HashTable *context, const char *name, zend_long id = -1);

/*
 * Applies the context array's option keys to the object; -1 when a setter refused (a
 * warning or an exception was raised) or "database" is out of range (ValueError pending).
 */
int kelvoSetContextOptions(robj *ro, HashTable *context);

#endif
