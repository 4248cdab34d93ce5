/* Kelvo\AdaptiveCache, admission, stats() and the module information table. */
#include "client/adaptive.h"
#include "cache/cache.h"
#include "cache/cms.h"
#include "cache/evict.h"
#include "cache/hll.h"
#include "cache/patterns.h"
#include "client/client.h"
#include "client/object.h"
#include "pack/pack_libs.h"
#include "runtime/cfgvals.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"
#include "runtime/log.h"
#include "runtime/settings.h"
#include "runtime/clock.h"
#include "runtime/lifecycle.h"
#include "shm/atomics.h"
#include "shm/epoch.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"

extern "C" {
#include "ext/standard/info.h"
#include "zend_signal.h"
}

#include <openssl/opensslv.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

extern "C" {
#include "stubs/adaptive_arginfo.h"
}

// This is set by kelvoAdaptiveCacheRegister and stays null before it, which slotOf checks.
zend_class_entry *kelvo_adaptivecache_ce;

namespace {

// These are copied from std_object_handlers at registration, with the offset, free and destructor
// replaced and cloning turned off.
zend_object_handlers adaptiveHandlers;

// The engine object comes last so that zend_object_alloc can place the property table after it.
// recordOf reaches the record by subtracting offsetof(std). A null cms means the object is
// inactive.
struct AdaptiveCache {
    kelvoCms *cms;
    kelvoAdaptiveCacheOptions opts;
    zend_object std;
};

AdaptiveCache *recordOf(zend_object *object)
{
    kelvoAssert(object != NULL);
    return reinterpret_cast<AdaptiveCache *>(reinterpret_cast<char *>(object) - offsetof(AdaptiveCache, std));
}

AdaptiveCache *recordOf(zval *value)
{
    kelvoAssert(value != NULL);
    return recordOf(Z_OBJ_P(value));
}

zend_object *createObject(zend_class_entry *ce)
{
    auto *ac = static_cast<AdaptiveCache *>(zend_object_alloc(sizeof(AdaptiveCache), ce));
    // Only the fields before std are zeroed, which leaves cms null. The engine part is set up by
    // zend_object_std_init.
    memset(ac, 0, offsetof(AdaptiveCache, std));
    zend_object_std_init(&ac->std, ce);
    object_properties_init(&ac->std, ce);
    ac->std.handlers = &adaptiveHandlers;
    return &ac->std;
}

void freeObject(zend_object *object)
{
    kelvoAssert(object != NULL);
    // Only the engine part is destroyed. cms is the endpoint's sketch and is not released here.
    zend_object_std_dtor(object);
}

// A destructor with nothing to do.
void destroyObject(zend_object *) {}

void setProperty(AdaptiveCache *ac, const char *name, zval *value)
{
    zend_update_property(kelvo_adaptivecache_ce, &ac->std, name, strlen(name), value);
}

// This mirrors opts into the declared properties. A formula of 1 reads "scaled", and every other
// value reads "pure".
void updateProperties(AdaptiveCache *ac)
{
    zval v;
    ZVAL_BOOL(&v, ac->opts.enabled);
    setProperty(ac, "enabled", &v);
    ZVAL_LONG(&v, ac->opts.width);
    setProperty(ac, "width", &v);
    ZVAL_LONG(&v, ac->opts.depth);
    setProperty(ac, "depth", &v);
    ZVAL_LONG(&v, ac->opts.minEvents);
    setProperty(ac, "minEvents", &v);
    ZVAL_DOUBLE(&v, ac->opts.minRatio);
    setProperty(ac, "minRatio", &v);
    zend_update_property_string(kelvo_adaptivecache_ce, &ac->std, ZEND_STRL("formula"),
                                ac->opts.formula == 1 ? "scaled" : "pure");
}

// These interned strings and the status slot offset are set once by kelvoAdaptiveCacheRegister,
// before any object exists.
zend_string *propertyName;
zend_string *activeText;
zend_string *inactiveText;
uint32_t statusOffset;

void setStatus(AdaptiveCache *ac, kelvoCms *cms)
{
    ac->cms = cms;
    zend_string *text = cms ? activeText : inactiveText;
    /* A client makes one per request: its own declared property is written in place. What a script
     * made of it (a subclass, a reference to the property) goes through the engine's checks. */
    zval *slot = OBJ_PROP(&ac->std, statusOffset);
    // The direct write is taken only for the exact class and a non-reference slot, where
    // statusOffset is known to be the declared status slot.
    if (ac->std.ce != kelvo_adaptivecache_ce || Z_ISREF_P(slot)) {
        zend_update_property_str(kelvo_adaptivecache_ce, &ac->std, ZEND_STRL("status"), text);
        return;
    }
    zval old;
    // The old value is saved before the interned string goes in and is released only afterwards,
    // so the slot never holds a released value. An interned string needs no reference count.
    ZVAL_COPY_VALUE(&old, slot);
    ZVAL_INTERNED_STR(slot, text);
    zval_ptr_dtor(&old);
}

/* The slot's offset in the classes of this module (a script's subclass is looked up each time). */
struct DeclaredSlot {
    const zend_class_entry *ce;
    uint32_t offset;
};
// There is one entry for each client class, kelvo_ce and kelvo_cluster_ce, filled at registration
// in that order.
DeclaredSlot declaredSlots[2];

/*
 * The client's `adaptiveCache` slot as declared, or null: records without an engine object
 * (cluster nodes, session shards) have no property, and a subclass may have made it static.
 */
zval *slotOf(robj *ro)
{
    // A record with no handlers is not an engine object. Before registration there is no class to
    // test against.
    if (!ro->std.handlers || !kelvo_adaptivecache_ce)
        return nullptr;
    // The two client classes themselves use the offsets cached at registration.
    for (const DeclaredSlot &d : declaredSlots) {
        if (d.ce == ro->std.ce)
            return OBJ_PROP(&ro->std, d.offset);
    }
    // A subclass is looked up quietly each time. An inaccessible property
    // (ZEND_WRONG_PROPERTY_INFO), a missing one, or a static one gives no slot.
    zend_property_info *prop = zend_get_property_info(ro->std.ce, propertyName, 1);
    if (!prop || prop == ZEND_WRONG_PROPERTY_INFO || (prop->flags & ZEND_ACC_STATIC))
        return nullptr;
    return OBJ_PROP(&ro->std, prop->offset);
}

/* The AdaptiveCache object a slot holds, or null (a subclass may have unset or replaced it). */
AdaptiveCache *objectIn(zval *slot)
{
    if (!slot)
        return nullptr;
    // A slot that a script turned into a reference is followed to its value.
    ZVAL_DEREF(slot);
    if (Z_TYPE_P(slot) != IS_OBJECT || !instanceof_function(Z_OBJCE_P(slot), kelvo_adaptivecache_ce))
        return nullptr;
    return recordOf(slot);
}

AdaptiveCache *objectOf(robj *ro) { return objectIn(slotOf(ro)); }

AdaptiveCache *thisObject(zend_execute_data *execute_data) { return recordOf(ZEND_THIS); }

/* --- statistics ------------------------------------------------------------------------------------ */

constexpr int foldedStats[] = {0, 1, 2, 4, 5, 6, 7, 8, 10, 11};

void addNamed(zval *array, const char *name, uint64_t value) { add_assoc_long(array, name, zend_long(value)); }

// Every field reads 0 when there is no shared data or the cache is unusable.
void usageArray(zval *out)
{
    array_init(out);
    kelvoRequestCounters requests = {};
    uint64_t freeReaders = 0, freeLeases = 0;
    if (kelvoSharedData) {
        requests.total = __atomic_load_n(&kelvoSharedData->requests.total, __ATOMIC_RELAXED);
        requests.active = __atomic_load_n(&kelvoSharedData->requests.active, __ATOMIC_RELAXED);
        requests.peak = __atomic_load_n(&kelvoSharedData->requests.peak, __ATOMIC_RELAXED);
    }
    if (kelvoCacheUsable()) {
        freeReaders = kelvoGlobalEpochFreeReaders();
        freeLeases = __atomic_load_n(&kelvoLeases()->free_slots, __ATOMIC_RELAXED);
    }
    addNamed(out, "total_requests", requests.total);
    addNamed(out, "active_requests", requests.active);
    addNamed(out, "max_active_requests", requests.peak);
    addNamed(out, "free_epoch_records", freeReaders);
    addNamed(out, "free_leases", freeLeases);
}

// Keys are listed in display order, not index order. For example, hits is index 1 and misses is
// index 2, and index 9 is sigio_usec.
void statsArray(zval *out, const uint64_t (&s)[KELVO_SHARED_STATS])
{
    array_init(out);
    addNamed(out, "requests", s[0]);
    addNamed(out, "misses", s[2]);
    addNamed(out, "hits", s[1]);
    addNamed(out, "errors", s[5]);
    addNamed(out, "oom", s[4]);
    addNamed(out, "filtered", s[3]);
    addNamed(out, "ops_per_sec", kelvoRequestRate());
    addNamed(out, "bytes_sent", s[7]);
    addNamed(out, "bytes_received", s[6]);
    addNamed(out, "command_usec", s[8]);
    addNamed(out, "rinit_usec", s[10]);
    addNamed(out, "rshutdown_usec", s[11]);
    addNamed(out, "sigio_usec", s[9]);
}

// All four sizes read 0 unless the cache is usable and the arena is active.
void memoryArray(zval *out)
{
    array_init(out);
    bool on = kelvoCacheUsable() && kelvoShArenaActive();
    addNamed(out, "total", on ? kelvoShSize() : 0);
    addNamed(out, "limit", on ? kelvoShCappedSize() : 0);
    addNamed(out, "active", on ? kelvoShActive() : 0);
    addNamed(out, "used", on ? kelvoShUsed() : 0);
}

void connectionArray(zval *out, rdb *set)
{
    array_init(out);
    addNamed(out, "writers", __atomic_load_n(&set->writers, __ATOMIC_RELAXED));
    zval keys;
    array_init(&keys);
    // Only databases that hold keys appear, keyed by their database number.
    for (uint32_t db = 0; db < kelvoCache()->databases; db++) {
        if (unsigned long count = kelvoCacheCount(set, db))
            add_index_long(&keys, db, zend_long(count));
    }
    add_assoc_zval(out, "keys", &keys);
    addNamed(out, "flushes", __atomic_load_n(&set->flushes, __ATOMIC_RELAXED));
    addNamed(out, "last_flush", __atomic_load_n(&set->last_flush, __ATOMIC_RELAXED));
}

void redisArray(zval *out, const kelvoEndpoint *ep)
{
    array_init(out);
    add_assoc_stringl(out, "redis_version", ep->redis_version, strnlen(ep->redis_version, sizeof ep->redis_version));
    add_assoc_long(out, "used_memory", ep->used_memory);
    add_assoc_long(out, "used_memory_peak", ep->used_memory_peak);
    add_assoc_long(out, "total_system_memory", ep->total_system_memory);
    add_assoc_long(out, "tracking_total_keys", ep->tracking_total_keys);
    add_assoc_long(out, "maxmemory", ep->maxmemory);
    add_assoc_stringl(out, "maxmemory_policy", ep->maxmemory_policy,
                      strnlen(ep->maxmemory_policy, sizeof ep->maxmemory_policy));
    addNamed(out, "updated", ep->updated);
}

void sketchArray(zval *out, const kelvoCms *cms)
{
    // This process's pending reads are folded in first, so the figures include them.
    kelvoCmsFoldReads();
    array_init(out);
    addNamed(out, "width", cms ? cms->width : 0);
    addNamed(out, "depth", cms ? cms->depth : 0);
    addNamed(out, "last_flush", cms ? __atomic_load_n(&cms->last_flush, __ATOMIC_RELAXED) : 0);
    // This is the count from row 1 divided by the width, a ratio and not the percent that
    // loadFactor() returns. For example, 512 of 2048 gives 0.25. With no sketch it reads 0.0.
    add_assoc_double(out, "load_factor", cms ? double(kelvoCmsLoadFactor(cms, 1)) / double(cms->width) : 0.0);
}

void endpointEntry(kelvoEndpoint *ep, void *arg)
{
    zval entry, connections, part;
    array_init(&entry);
    array_init(&connections);
    for (rdb *set : kelvoSetsOf(ep)) {
        connectionArray(&part, set);
        add_next_index_zval(&connections, &part);
    }
    add_assoc_zval(&entry, "connections", &connections);
    redisArray(&part, ep);
    add_assoc_zval(&entry, "redis", &part);
    sketchArray(&part, kelvoConsume(&ep->cms)); // pairs with kelvoEndpointBindSketch
    add_assoc_zval(&entry, "adaptive_cache", &part);
    // Each endpoint's entry is keyed by its URI bytes in the caller's array.
    add_assoc_zval_ex(static_cast<zval *>(arg), ep->uri.bytes, ep->uri.length, &entry);
}

void endpointsArray(zval *out)
{
    array_init(out);
    if (!kelvoCacheUsable())
        return;
    // Walking the endpoints needs an epoch reader. Without one the array stays empty, and the walk
    // runs between Begin and End.
    if (kelvoGlobalEpochInit() != 0) {
        kelvoShLog(KELVO_LL_WARNING, "Failed to retrieve epoch reader to dump keys");
        return;
    }
    kelvoGlobalEpochBegin();
    kelvoEndpointForEach(endpointEntry, out);
    kelvoGlobalEpochEnd();
}

/* --- the information table -------------------------------------------------------------------------- */

void infoRow(const char *label, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The formatted value is cut to 254 characters.
void infoRow(const char *label, const char *format, ...)
{
    char value[255];
    va_list args;
    va_start(args, format);
    vsnprintf(value, sizeof value, format, args);
    va_end(args);
    php_info_print_table_row(2, label, value);
}

struct Appended {
    char text[64];
    size_t length;
};

void appendCompressor(Appended *state, const char *name)
{
    // A length above 63 means the buffer filled on an earlier call, so nothing more is added.
    if (state->length > 63)
        return;
    int n = snprintf(state->text + state->length, sizeof state->text - state->length, "%s%s", state->length ? ", " : "",
                     name);
    if (n <= 0)
        return;
    // snprintf reports the length it wanted. When that does not fit, length is pinned at 63 so
    // that later calls stop. For example, at 60, ", zstd" needs 6 of the 4 bytes left, so the
    // length becomes 63.
    state->length = size_t(n) < sizeof state->text - state->length ? state->length + size_t(n) : 63;
}

} // namespace

/* --- registration ---------------------------------------------------------------------------------------- */

void kelvoAdaptiveCacheRegister(void)
{
    propertyName = zend_string_init_interned("adaptiveCache", sizeof("adaptiveCache") - 1, 1);
    activeText = zend_string_init_interned("active", sizeof("active") - 1, 1);
    inactiveText = zend_string_init_interned("inactive", sizeof("inactive") - 1, 1);
    kelvo_adaptivecache_ce = register_class_Kelvo_AdaptiveCache();
    zend_string *status = zend_string_init_interned("status", sizeof("status") - 1, 1);
    // The status slot offset comes from the class's own property table, which setStatus relies on
    // for the exact class.
    statusOffset =
        static_cast<zend_property_info *>(zend_hash_find_ptr(&kelvo_adaptivecache_ce->properties_info, status))->offset;
    const zend_class_entry *clients[] = {kelvo_ce, kelvo_cluster_ce};
    for (size_t i = 0; i < sizeof clients / sizeof clients[0]; i++) {
        auto *prop = static_cast<zend_property_info *>(zend_hash_find_ptr(&clients[i]->properties_info, propertyName));
        // Each client class must declare adaptiveCache as a non-static property. Its offset is
        // cached for slotOf's fast path.
        kelvoAssert(prop != NULL && !(prop->flags & ZEND_ACC_STATIC));
        declaredSlots[i] = DeclaredSlot{clients[i], prop->offset};
    }
    kelvo_adaptivecache_ce->create_object = createObject;
    memcpy(&adaptiveHandlers, &std_object_handlers, sizeof adaptiveHandlers);
    adaptiveHandlers.offset = offsetof(AdaptiveCache, std);
    adaptiveHandlers.free_obj = freeObject;
    adaptiveHandlers.dtor_obj = destroyObject;
    // With no clone handler, cloning the object is refused.
    adaptiveHandlers.clone_obj = nullptr;
    static const kelvoMethodAttributes attributes[] = {
        {"loadfactor", kelvoAttrLocal, 0}, {"flush", kelvoAttrLocal, 0},     {"stats", kelvoAttrLocal, 0},
        {"incrby", kelvoAttrLocal, 0},     {"lastflush", kelvoAttrLocal, 0},
    };
    kelvoAddMethodAttributes(kelvo_adaptivecache_ce, attributes, sizeof attributes / sizeof attributes[0]);
}

void kelvoAdaptiveKernelsInit(void)
{
    kelvoCmsGlobalInit();
    kelvoHllGlobalInit();
}

/* --- the object ---------------------------------------------------------------------------------------------- */

void kelvoAdaptiveCacheAttachObject(robj *ro)
{
    // A client with no declared slot gets no object.
    zval *slot = slotOf(ro);
    if (!slot)
        return;
    zval object;
    object_init_ex(&object, kelvo_adaptivecache_ce);
    zval old;
    ZVAL_COPY_VALUE(&old, slot);
    ZVAL_COPY_VALUE(slot, &object);
    // The new object is in the slot before the old value is released, so that release cannot see a
    // half-written slot.
    zval_ptr_dtor(&old);
    /* The properties keep their declared defaults until the settings are first set. */
    recordOf(&object)->opts = ro->opts.adaptiveCache;
}

void kelvoAdaptiveCacheUpdate(robj *ro)
{
    AdaptiveCache *ac = objectOf(ro);
    if (!ac)
        return;
    // The settings are copied before they are mirrored into the properties.
    ac->opts = ro->opts.adaptiveCache;
    updateProperties(ac);
}

void kelvoAdaptiveCacheUnbind(robj *ro)
{
    zval *slot = slotOf(ro);
    AdaptiveCache *ac = objectIn(slot);
    if (!ac)
        return;
    /* Held by a client that is being freed and by nothing else, it goes with the client: nobody can
     * read its status any more, so it is not written (once a request for every pooled client). */
    bool goesWithClient =
        (OBJ_FLAGS(&ro->std) & IS_OBJ_FREE_CALLED) && Z_TYPE_P(slot) == IS_OBJECT && GC_REFCOUNT(&ac->std) == 1;
    // Otherwise the status becomes "inactive" through setStatus, which also clears cms.
    if (goesWithClient)
        ac->cms = nullptr;
    else
        setStatus(ac, nullptr);
}

void kelvoAdaptiveCacheSetCms(zval *value, kelvoCms *cms)
{
    ZVAL_DEREF(value);
    if (Z_TYPE_P(value) != IS_OBJECT || !instanceof_function(Z_OBJCE_P(value), kelvo_adaptivecache_ce))
        return;
    AdaptiveCache *ac = recordOf(value);
    // No sketch means inactive.
    if (!cms) {
        setStatus(ac, nullptr);
        return;
    }
    // Set dimensions that differ from the existing sketch cannot take effect. The warning is
    // raised, and the options and properties take the sketch's width and depth.
    if (ac->opts.width && ac->opts.depth && (ac->opts.width != cms->width || ac->opts.depth != cms->depth)) {
        php_error_docref(nullptr, E_WARNING,
                         "Unable to change existing adaptive  cache from {.width=%u, .depth=%u} to {.width=%u, "
                         ".depth=%u} until the PHP process is restarted",
                         cms->width, cms->depth, ac->opts.width, ac->opts.depth);
        ac->opts.width = cms->width;
        ac->opts.depth = cms->depth;
        updateProperties(ac);
    }
    setStatus(ac, cms);
}

void kelvoEndpointBindSketch(robj *ro, kelvoEndpoint *ep)
{
    kelvoAssert(ep != NULL);
    /*
     * The endpoint's sketch is set once. Its publish pairs with every consume of `ep->cms` (here,
     * the cache's lookups and write counts, the admission filter, the statistics) and with a
     * losing attempt's, which takes the winner's sketch: each sees the sketch whole.
     */
    kelvoCms *cms = kelvoConsume(&ep->cms);
    const kelvoAdaptiveCacheOptions &wanted = ro->opts.adaptiveCache;
    // A sketch is created only when the endpoint has none and the settings enable one with a
    // nonzero width and depth. If creation fails, cms stays null and the object reads inactive.
    if (!cms && wanted.enabled && wanted.width && wanted.depth) {
        if (kelvoCms *mine = kelvoCmsCreate(wanted.depth, wanted.width)) {
            kelvoCms *none = nullptr;
            // When two processes race, the loser frees its own sketch and uses the winner's, which
            // the failed exchange leaves in none.
            if (kelvoCasBothOrConsume(&ep->cms, &none, mine)) {
                cms = mine;
            } else {
                kelvoCmsFree(mine);
                cms = none;
            }
        }
    }
    // Without an object the sketch stays bound to the endpoint, and only the status update is
    // skipped.
    AdaptiveCache *ac = objectOf(ro);
    if (!ac)
        return;
    zval value;
    ZVAL_OBJ(&value, &ac->std);
    kelvoAdaptiveCacheSetCms(&value, cms);
}

/* --- admission ------------------------------------------------------------------------------------------- */

int kelvoEndpointFilter(kelvoEndpoint *ep, kelvoCms *sketch, const kelvoAdaptiveCacheOptions *opts, const char *key,
                        size_t len, uint64_t hash)
{
    kelvoAssert(ep != NULL && opts != NULL);
    // A sketch passed by the caller is used as given. Without any sketch every key is answered 0.
    kelvoCms *cms = sketch ? sketch : kelvoConsume(&ep->cms); // pairs with kelvoEndpointBindSketch
    if (!cms)
        return 0;
    /* Settings checked when they were set; a magnitude that does not fit, or NaN, never reaches the rule. */
    kelvoAdmissionRule rule{opts->enabled != 0, opts->minEvents == INT32_MIN ? -INT32_MAX : opts->minEvents,
                            std::isnan(opts->minRatio) ? 5.0 : opts->minRatio, opts->formula == 0 ? 0u : 1u};
    // The rule clamps minEvents from INT32_MIN to -INT32_MAX, turns a NaN minRatio into 5.0, and
    // maps any formula other than 0 to 1.
    return kelvoCmsAdmit(cms, &rule, key, len, hash);
}

bool kelvoPatternsAllowKey(const kelvoOptions *opts, const char *key, size_t len)
{
    // This is true at the first match. *some reports whether the set held any pattern, and a value
    // that is not an array counts as holding none.
    auto anyMatch = [&](const zval *set, bool *some) {
        *some = false;
        if (Z_TYPE_P(set) != IS_ARRAY)
            return false;
        zend_string *pattern;
        zend_ulong index;
        ZEND_HASH_FOREACH_KEY(Z_ARRVAL_P(set), index, pattern)
        {
            *some = true;
            char digits[MAX_LENGTH_OF_LONG + 1];
            const char *text;
            size_t length;
            // A string key is matched as it is, and an integer key is matched through its decimal
            // text.
            if (pattern) {
                text = ZSTR_VAL(pattern);
                length = ZSTR_LEN(pattern);
            } else {
                /* A pattern that reads as an integer became an integer key. */
                length = size_t(snprintf(digits, sizeof digits, ZEND_LONG_FMT, zend_long(index)));
                text = digits;
            }
            // A result of 0 from kelvoFnMatch is taken as a match.
            if (kelvoFnMatch(text, length, key, len) == 0)
                return true;
        }
        ZEND_HASH_FOREACH_END();
        return false;
    };
    bool some;
    // A non-empty allow list that no pattern matches refuses the key, while an empty one allows
    // every key. A match in the ignore list then refuses it. For example, allow ["user:*"] with
    // ignore ["user:tmp*"] refuses "user:tmp1" and "post:1".
    if (!anyMatch(&opts->allowPatterns, &some) && some)
        return false;
    return !anyMatch(&opts->ignorePatterns, &some);
}

/* --- statistics ---------------------------------------------------------------------------------------------- */

void kelvoIncrSharedStats(uint64_t *out)
{
    kelvoAssert(kelvoSharedData != NULL);
    // Only the indexes in foldedStats are added from this process's counters to the shared ones
    // and then zeroed. Indexes 3 and 9 are never folded here.
    for (int index : foldedStats) {
        uint64_t &mine = KELVO_G(stats)[index];
        if (mine) {
            __atomic_fetch_add(&kelvoSharedData->stats[index], mine, __ATOMIC_RELAXED);
            mine = 0;
        }
    }
    // out, when given, receives every shared counter after the fold.
    if (out) {
        for (int i = 0; i < KELVO_SHARED_STATS; i++)
            out[i] = __atomic_load_n(&kelvoSharedData->stats[i], __ATOMIC_RELAXED);
    }
}

void kelvoStatsMethod(zval *return_value)
{
    // Without shared data, every counter reads 0.
    uint64_t stats[KELVO_SHARED_STATS] = {};
    if (kelvoSharedData)
        kelvoIncrSharedStats(stats);
    zval usage, counters, memory, endpoints, hashes;
    usageArray(&usage);
    statsArray(&counters, stats);
    memoryArray(&memory);
    endpointsArray(&endpoints);
    array_init(&hashes);
    add_assoc_long(&hashes, "pid", zend_long(kelvoGetPid()));
    char runid[36];
    kelvoFmtUuid(runid, KELVO_G(instance_id));
    // Exactly 36 bytes of the formatted id are copied.
    add_assoc_stringl(&hashes, "runid", runid, sizeof runid);
    array_init(return_value);
    add_assoc_zval(return_value, "usage", &usage);
    add_assoc_zval(return_value, "stats", &counters);
    add_assoc_zval(return_value, "memory", &memory);
    add_assoc_zval(return_value, "endpoints", &endpoints);
    add_assoc_zval(return_value, "hashes", &hashes);
}

void kelvoPeriodicTick(uint64_t nowUsec)
{
    // Periodic tasks run only with shared data, a nonzero time, no active epoch reader, and tasks
    // that are due.
    if (kelvoSharedData && nowUsec != 0 && !kelvoReader.active && kelvoPeriodicTasksDue(nowUsec))
        kelvoRunPeriodicTasks(nowUsec);
}

void kelvoFoldProcessStats(void) { kelvoIncrSharedStats(nullptr); }

void kelvoLogSignalStates(void)
{
    int queued = 0;
    // The engine's signal queue is counted up to 64 entries, which the log shows as "n/64".
    for (zend_signal_queue_t *q = SIGG(phead); q && queued < 64; q = q->next)
        queued++;
    kelvoShLog(KELVO_LL_NOTICE,
               "CRON STATS - SIGNALS zend[active: %d, depth: %d, blocked: %d, running: %d, queue: %zu/%d] "
               "kelvo[depth: %d, deferrals: %d, in_handler: %d, request_active: %d]",
               SIGG(active), SIGG(depth), SIGG(blocked), SIGG(running), size_t(queued), 64, int(kelvoSignalDepth),
               int(kelvoSigioDeferrals), int(kelvoInSigioHandler), int(PG(during_request_startup) == 0));
}

/* --- phpinfo ----------------------------------------------------------------------------------------------- */

/* The cache and how much of it is free, or why there is none. */
static std::string availableCache(void)
{
    // A broken shared state reports its reason before the usability check.
    if (kelvoCfgVals.enabled && kelvoSharedData && kelvoSharedStateBroken())
        return std::string("none: ") + kelvoSharedStateBrokenText;
    if (!kelvoCacheUsable() || !kelvoShArenaActive())
        return "none: the shared cache is off (kelvo.maxmemory is 0)";
    // Free space is the arena size minus the bytes used.
    return kelvoFormatSize(kelvoShSize() - kelvoShUsed()) + " of " + kelvoFormatSize(kelvoShSize());
}

/*
 * Facts of the module and the build only: the settings, with the values in
 * effect, are the directive table that follows, so none is repeated here.
 */
void kelvoInfoTable(void)
{
    struct utsname names;
    const char *arch = uname(&names) == 0 ? names.machine : nullptr;
    kelvoAssert(arch != NULL);

    php_info_print_table_start();
    php_info_print_table_header(2, "Kelvo Support", "enabled");
    php_info_print_table_row(2, "Kelvo Version", PHP_KELVO_VERSION);
    php_info_print_table_row(2, "Available cache", availableCache().c_str());
    infoRow("Available serializers", "php%s%s%s", ", json",
            kelvoIgbinaryFns.serialize && kelvoIgbinaryFns.unserialize ? ", igbinary" : "",
            kelvoMsgpackFns.serialize && kelvoMsgpackFns.unserialize ? ", msgpack" : "");
    // lzf is always listed. zstd and lz4 are listed when their libraries report a nonzero version
    // number.
    Appended compressors = {{0}, 0};
    appendCompressor(&compressors, "lzf");
    if (kelvoZSTDFns.versionNumber)
        appendCompressor(&compressors, "zstd");
    if (kelvoLZ4Fns.versionNumber)
        appendCompressor(&compressors, "lz4");
    php_info_print_table_row(2, "Available compression", compressors.text);
    infoRow("Allocator", "%s-%s%s", "kelvo", "mmap", "");
    php_info_print_table_row(2, "Build OS", PHP_OS);
    php_info_print_table_row(2, "Architecture", arch);
    php_info_print_table_row(2, "OpenSSL version", OPENSSL_VERSION_TEXT);
    php_info_print_table_end();
}

/* --- methods ---------------------------------------------------------------------------------------------- */

extern "C" {

ZEND_METHOD(Kelvo_AdaptiveCache, __construct) { ZEND_PARSE_PARAMETERS_NONE(); }

ZEND_METHOD(Kelvo_AdaptiveCache, loadFactor)
{
    zend_long depth = 1;
    ZEND_PARSE_PARAMETERS_START(0, 1)
    Z_PARAM_OPTIONAL
    Z_PARAM_LONG(depth)
    ZEND_PARSE_PARAMETERS_END();
    const kelvoCms *cms = thisObject(execute_data)->cms;
    if (!cms)
        RETURN_DOUBLE(0.0);
    kelvoCmsFoldReads();
    // A depth below 1 or above the sketch's depth uses every row. For example, depth 0 on a 4-row
    // sketch reads all 4.
    uint32_t rows = depth >= 1 && zend_ulong(depth) <= cms->depth ? uint32_t(depth) : cms->depth;
    uint64_t nonZero = kelvoCmsLoadFactor(cms, rows);
    // This is a percent of the counters examined. For example, 1000 nonzero over 4 rows of width
    // 1000 gives 25.0.
    RETURN_DOUBLE(double(nonZero) / (double(rows) * double(cms->width)) * 100.0);
}

ZEND_METHOD(Kelvo_AdaptiveCache, flush)
{
    bool async = true;
    ZEND_PARSE_PARAMETERS_START(0, 1)
    Z_PARAM_OPTIONAL
    Z_PARAM_BOOL(async)
    ZEND_PARSE_PARAMETERS_END();
    kelvoCms *cms = thisObject(execute_data)->cms;
    if (!cms)
        RETURN_FALSE;
    /* This process's reads so far belong to the period the flush ends. */
    kelvoCmsFoldReads();
    kelvoCmsFlush(cms, kelvoNowMicros());
    // A synchronous flush runs the whole flush in one step with an unlimited budget.
    if (!async)
        kelvoCmsFlushStep(cms, UINT64_MAX);
    RETURN_TRUE;
}

ZEND_METHOD(Kelvo_AdaptiveCache, stats)
{
    zend_string *key;
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_STR(key)
    ZEND_PARSE_PARAMETERS_END();
    const kelvoCms *cms = thisObject(execute_data)->cms;
    if (!cms)
        RETURN_FALSE;
    uint64_t reads, writes;
    // The key is used as given, with no client prefix added.
    kelvoCmsKeyStats(cms, &reads, &writes, ZSTR_VAL(key), ZSTR_LEN(key));
    array_init(return_value);
    add_assoc_long(return_value, "reads", zend_long(reads));
    add_assoc_long(return_value, "writes", zend_long(writes));
}

ZEND_METHOD(Kelvo_AdaptiveCache, incrBy)
{
    zend_string *key;
    bool write;
    zend_long count;
    ZEND_PARSE_PARAMETERS_START(3, 3)
    Z_PARAM_STR(key)
    Z_PARAM_BOOL(write)
    Z_PARAM_LONG(count)
    ZEND_PARSE_PARAMETERS_END();
    kelvoCms *cms = thisObject(execute_data)->cms;
    if (!cms)
        RETURN_FALSE;
    // A count of 0 or less changes nothing but still answers true.
    if (count > 0) {
        kelvoCmsIndex idx;
        kelvoCmsDeriveHash(cms, &idx, kelvoCacheHash(ZSTR_VAL(key), ZSTR_LEN(key)));
        kelvoCmsIncrBy(cms, &idx, write ? KELVO_CMS_WRITES : KELVO_CMS_READS, uint64_t(count));
    }
    RETURN_TRUE;
}

ZEND_METHOD(Kelvo_AdaptiveCache, lastFlush)
{
    ZEND_PARSE_PARAMETERS_NONE();
    const kelvoCms *cms = thisObject(execute_data)->cms;
    // The flush time is kept in microseconds and returned in seconds, or 0.0 with no sketch.
    RETURN_DOUBLE(cms ? double(__atomic_load_n(&cms->last_flush, __ATOMIC_RELAXED)) / 1e6 : 0.0);
}

ZEND_METHOD(Kelvo_Kelvo, stats)
{
    ZEND_PARSE_PARAMETERS_NONE();
    kelvoStatsMethod(return_value);
}

} // extern "C"
