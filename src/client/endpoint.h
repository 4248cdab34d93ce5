/*
 * A client link's place in the shared cache: the endpoint its identity string names (found, or
 * created and published), the cached database a tracking link writes to with its key lease,
 * and the description of an endpoint's cached keys for _getKeys.
 *
 * Owns nothing: endpoints live in the arena for good once published, and a link's cached
 * database and lease are the link's. Endpoints are searched inside a read section and inserted
 * under the root lock by the cache (cache/attach.h); the warning of a missing epoch record is
 * rate-limited across processes by a compare-and-swap on a shared time.
 */
#ifndef KELVO_ENDPOINT_H
#define KELVO_ENDPOINT_H

#include "client/object.h"

#include <cstdint>

/*
 * Gives the link its shared endpoint (found or created by its identity string) when the cache
 * is on and it has none: 0, also with the cache off; -1 when no epoch record or endpoint could
 * be had (a warning log, rate-limited for the record). No effect on a link that has one: every
 * cached read asks, so that answer costs no call.
 */
int kelvoAttachNewEndpoint(robj *ro);
inline int kelvoAttachEndpoint(robj *ro) { return ro->link.ep ? 0 : kelvoAttachNewEndpoint(ro); }
/* Before a handshake: the endpoint and, for a tracking client, a cached database (a lease and a writer place). */
void kelvoAttachLink(robj *ro);
/* The link's endpoint, else the endpoint its identity names (inside its own read section), or null. */
kelvoEndpoint *kelvoLinkEndpoint(const kelvoLink *link);

/*
 * The cached keys of a logical database of an endpoint, for _getKeys: an array keyed by key name
 * whose lists describe each entry (type, local and remote length, payload bytes, lease), walked
 * over every cached database set that has writers, one read section per step.
 */
void kelvoEndpointGetKeys(zval *out, kelvoEndpoint *ep, uint32_t db);

#endif
