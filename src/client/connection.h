/*
 * A client's connection: the record's link made ready before each call (kelvoSyncObject),
 * refused without connection settings, closed when it broke or was inherited across a fork,
 * connected and handshaken, claimed by the record, put on the wanted database and kept up (the
 * cache's attachment, the invalidation poll, the endpoint's server facts from INFO at most once
 * a minute across processes), reconnected with back-off when upkeep fails; the shared cache's
 * periodic tasks run from here when due. Also the first link of a connection, the handshake's
 * error callback, and what a failed link leaves behind.
 *
 * Owns nothing beyond the record's link. One process, one request thread: no locks of its own;
 * the shared words it touches (an endpoint's INFO claim, a cached database's poll time through
 * the poll) are claimed or written atomically by their owners.
 */
#ifndef KELVO_CONNECTION_H
#define KELVO_CONNECTION_H

#include "client/object.h"

#include <cstdint>

/*
 * Builds connection information and opens its link into `outInfo`/`outLink`. The link has no
 * owner yet: it drops pushes until its owner claims it. A zero `readTimeout` takes
 * `keptReadTimeout`. -1 with a Kelvo\Exception pending (KELVO_ERR_CONFIG for bad settings, else
 * the link's failure).
 */
int kelvoConnect(redisInfo *outInfo, kelvoLink *outLink, bool persistent, kelvoOptionWord flags, zend_string *host,
                 zend_long port, double connectTimeout, double readTimeout, uint32_t db, zend_string *user,
                 zend_string *pass, HashTable *context, struct timeval keptReadTimeout);

/*
 * Readies the object's link: at least `wanted` (KELVO_LINK_CONNECTED or KELVO_LINK_READY).
 * 0, or -1 after throwing (unless `quiet`, which clears any pending exception).
 * `firstMayRide`: the request the caller sends next changes nothing on the server, so a new
 * connection's handshake may go out with it in one write (kelvoLinkHelloQueue) instead of a
 * round trip of its own; only a link of its own (not pooled) on database 0, outside batches and
 * subscriptions. The read of the request's reply then fails when the handshake did; a readying
 * before the request (a cached answer sent nothing) reads the handshake's replies first.
 */
int kelvoSyncObject(robj *ro, uint32_t wanted, bool quiet, bool firstMayRide = false);

/*
 * What a call's readying left for the request it builds next: the link readied and the batch
 * found open. Building runs PHP code (an argument's __toString, a destructor, an error handler,
 * a serializer, a cached value's __wakeup), which may close the client, connect it again or use
 * it before the request goes out.
 */
struct kelvoReadied {
    uint64_t serial;   /* the link's connection number: another connection, another number */
    uint32_t releases; /* the object's links given up so far */
    uint64_t batch;
};

inline kelvoReadied kelvoReadiedOf(const robj *ro)
{
    return {ro->link.serial, ro->releases, ro->mode & kelvoModeBatch};
}

/* The readied link is still the object's and ready. */
inline bool kelvoReadiedLinkStands(const robj *ro, kelvoReadied readied)
{
    return ro->link.serial == readied.serial && ro->releases == readied.releases && ro->link.state == KELVO_LINK_READY;
}

/* The readied link stands and the batch found is still the one open. */
inline bool kelvoReadiedStill(const robj *ro, kelvoReadied readied)
{
    return kelvoReadiedLinkStands(ro, readied) && (ro->mode & kelvoModeBatch) == readied.batch;
}

/*
 * After PHP code ran between a readying and the send: 0 when the request may go out, on the
 * readied link still ready (in whatever batch that code left open) or, for a call outside any
 * batch, on a link readied again here (the client was connected again, or its link was lost);
 * the SCAN iterator the request points at is kept. -1 when it may not: that code left an
 * exception, the readying failed (thrown), or "Connection closed" (KELVO_ERR_IO) is thrown for a
 * client closed under the call or a batch that went with its link.
 */
int kelvoReadyAgain(robj *ro, kelvoReadied readied);

/*
 * kelvoSyncObject's steady case alone: true when the link was ready with nothing to do but mark
 * it drained (done); false, having changed nothing, when the whole readying is needed.
 */
bool kelvoSyncSteady(robj *ro, uint32_t wanted);

/*
 * The object reads its link from here on, and the pushes met on it are the object's: whichever
 * road the link came by (a new connection, the pool, a reconnect), an invalidation read with a
 * reply is applied, never taken for the reply.
 */
void kelvoClaimLink(robj *ro);

/* The handshake's error callback for a client object: throws what the handshake met. */
void kelvoHelloErrorCb(void *target, kelvoReply *reply);
/* Throws the link's last failure (its own code and text, or the TLS context's). */
void kelvoLinkThrowExceptionEx(const kelvoLink *link, const char *file, int line);
#define kelvoLinkThrowException(link) kelvoLinkThrowExceptionEx((link), __FILE__, __LINE__)

/*
 * A failed link: its error thrown (unless an exception is pending), the link closed with its
 * error kept for the next report, and what went with it dropped: queued entries, listeners,
 * the WATCH and subscription state. The next call reconnects.
 */
void kelvoThrowLinkFailure(robj *ro);

#endif
