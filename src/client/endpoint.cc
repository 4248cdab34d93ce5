/*
 * A client link's place in the shared cache: its endpoint, found or created by the link's
 * identity, the cached database a tracking link writes to, and the description of an
 * endpoint's cached keys.
 */
#include "client/endpoint.h"

#include "client/adaptive.h"
#include "cache/attach.h"
#include "cache/cache.h"
#include "cache/keylease.h"
#include "cache/keys.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "shm/epoch.h"
#include "shm/shared.h"

namespace {

/* Once every ten minutes across processes at most: the warning that no epoch record could be had. */
constexpr uint64_t kelvoReadTokenWarningMicros = 600000000;

// Logs at most once per ten-minute window across processes. It reads the shared last-warning time,
// and logs only when `now` is later by more than the window and the compare-and-swap still finds
// the value it read. When two processes race, only the one whose swap succeeds logs. For example,
// seen 0 and now 700000000 give 700 s, more than 600 s, so it logs. A clock that reads earlier
// than `seen` logs nothing.
void warnNoReadToken(uint64_t now)
{
    uint64_t *last = &kelvoSharedData->tables.read_token_warning_time;
    uint64_t seen = __atomic_load_n(last, __ATOMIC_RELAXED);
    if (seen < now && now - seen > kelvoReadTokenWarningMicros &&
        __atomic_compare_exchange_n(last, &seen, now, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
        kelvoLogWarning("%s:%d OOM - %s", KELVO_LOG_SITE,
                        "Failed to allocate read-token, skipping in-memory cache lookup for command");
    }
}

// This is the name reported as "type". Any type not listed reads "nil", the same as a missing
// value in describeEntry.
const char *valueTypeName(const rk *value)
{
    switch (value->type) {
    case KELVO_STRING:
        return "string";
    case KELVO_INTEGER:
        return "integer";
    case KELVO_HASH:
        return "hash";
    case KELVO_SET:
        return "set";
    case KELVO_LIST:
        return "list";
    case KELVO_ZSET:
        return "zset";
    default:
        return "nil";
    }
}

/* Payload bytes held: a string's bytes; a hash's names and values; a set's members; a list's elements. */
uint64_t valuePayloadBytes(const rk *value)
{
    // Interned values and values not yet initialised count zero bytes.
    if ((value->flags & KELVO_INTERNED) || !(value->flags & KELVO_KEY_INITIALIZED))
        return 0;
    uint64_t bytes = 0;
    switch (value->type) {
    case KELVO_STRING:
        return value->v.str.len;
    case KELVO_HASH:
    case KELVO_SET: {
        kelvoMapIterator it;
        kelvoMapIteratorInit(&it, value);
        while (kelvoMapIteratorNext(&it)) {
            kelvoMapMember member = kelvoMapReadEntry(it.entry);
            // A member without a value (a set's) counts only its name. A hash field "ab" with
            // value "xyz" adds 2 + 3 = 5.
            bytes += member.nameLen + (member.hasValue ? member.valueLen : 0);
        }
        return bytes;
    }
    case KELVO_LIST:
        for (uint32_t i = 0; i < value->v.list.count; i++) {
            uint32_t length = 0;
            // An element kelvoListElement does not return adds nothing to the total.
            if (kelvoListElement(value, i, &length))
                bytes += length;
        }
        return bytes;
    default:
        return 0;
    }
}

// Appends one row for the entry to the list kept under the entry's key name in `out`, creating
// that list on first sight. A key cached in several database sets therefore gets one row per set.
void describeEntry(zval *out, const kelvoCacheEntry *entry)
{
    const rk *value = entry->value;
    zval row, lease;
    array_init(&row);
    add_assoc_string(&row, "type", value ? valueTypeName(value) : "nil");
    add_assoc_long(&row, "local-len", value ? zend_long(kelvoKeyLocalLen(value)) : 0);
    // A missing value reports remote-len -1, while local-len and size report 0.
    add_assoc_long(&row, "remote-len", value ? zend_long(kelvoKeyRealLen(value)) : -1);
    add_assoc_long(&row, "size", value ? zend_long(valuePayloadBytes(value)) : 0);
    array_init(&lease);
    add_assoc_long(&lease, "id", entry->lease);
    add_assoc_long(&lease, "generation", zend_long(entry->token));
    add_assoc_long(&lease, "global", zend_long(kelvoLeaseToken(entry->lease)));
    add_assoc_zval(&row, "lease", &lease);
    // Key names are found by bytes and length, so a name with embedded NUL bytes stays whole.
    zval *list = zend_hash_str_find(Z_ARRVAL_P(out), entry->pair.bytes, entry->pair.length);
    if (!list) {
        zval fresh;
        array_init(&fresh);
        list = zend_hash_str_update(Z_ARRVAL_P(out), entry->pair.bytes, entry->pair.length, &fresh);
    }
    add_next_index_zval(list, &row);
}

} // namespace

// `out` is always re-initialised as an array, so with no written set the result is empty.
void kelvoEndpointGetKeys(zval *out, kelvoEndpoint *ep, uint32_t db)
{
    kelvoAssert(ep != NULL && db < kelvoCfgVals.databases);
    array_init(out);
    for (rdb *set : kelvoSetsOf(ep)) {
        if (!kelvoSetWritten(set)) {
            continue;
        }
        kelvoCacheWalkEntries(set, db, [out](kelvoCacheEntry *entry) { describeEntry(out, entry); });
    }
}

int kelvoAttachNewEndpoint(robj *ro)
{
    kelvoAssert(ro != NULL && ro->link.ctx != NULL && ro->link.state >= KELVO_LINK_CONNECTED);
    kelvoLink &link = ro->link;
    // A link that already has an endpoint, or a cache that is not usable, returns 0 without any
    // other step.
    if (link.ep || !kelvoCacheUsable()) {
        return 0;
    }
    // The epoch record must exist before an endpoint is searched or created. On failure `link.ep`
    // stays null, so the next call tries again.
    if (kelvoGlobalEpochInit() != 0) {
        warnNoReadToken(kelvoNowMicros());
        return -1;
    }
    kelvoAssert(link.key != NULL && ZSTR_LEN(link.key) > 0);
    link.ep = kelvoEndpointGetOrCreate(ZSTR_VAL(link.key), ZSTR_LEN(link.key));
    if (!link.ep) {
        kelvoLogWarning("%s:%d Unable to retrieve or create endpoint for '%s'", KELVO_LOG_SITE, ZSTR_VAL(link.key));
        return -1;
    }
    // Binding happens only once a non-null endpoint is stored on the link.
    kelvoEndpointBindSketch(ro, link.ep);
    return 0;
}

// Does not attach. An endpoint found by the identity is returned but not stored on the link.
kelvoEndpoint *kelvoLinkEndpoint(const kelvoLink *link)
{
    if (link->ep) {
        return link->ep;
    }
    return link->key ? kelvoEndpointGetEx(ZSTR_VAL(link->key), ZSTR_LEN(link->key)) : nullptr;
}

void kelvoAttachLink(robj *ro)
{
    // A link that already has a cached database returns at once, so repeated calls never take a
    // second lease.
    if (ro->link.rdb) {
        return;
    }
    kelvoLink &link = ro->link;
    // Only a tracking client gets a cached database. When attaching fails, `rdb` stays null and
    // the next call tries again.
    if (kelvoAttachEndpoint(ro) == 0 && link.ep && (ro->opts.flags & kelvoOptClientTracking)) {
        kelvoAttachEndpointAndDB(link.ep, &link.rdb, &link.lease);
    }
}
