/* The cluster object's life: its engine handlers, its nodes and the names that lead to them. */
#include "cluster/cluster.h"
#include "cluster/topology.h"
#include "client/adaptive.h"
#include "client/settings.h"
#include "client/guard.h"
#include "runtime/cfgvals.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>
#include <cstring>

namespace {

// Handler table shared by every cluster object: it starts as a copy of the engine's standard
// handlers and is filled in once by kelvoClusterRegisterObjectHandlers.
zend_object_handlers clusterHandlers;

// Nulls the slot after releasing it, so a second call on the same slot does nothing; freeObject
// reaches slotCacheKey through releaseNodes and then releases the other keys the same way.
void releaseString(zend_string **slot)
{
    if (*slot) {
        zend_string_release(*slot);
        *slot = nullptr;
    }
}

/* A node starts with the template's options as they are now; strings and arrays are shared by reference. */
void copyOptions(kelvoOptions *to, const kelvoOptions *from)
{
    *to = *from;
    // The struct copy only duplicates pointers, so each string gets its own reference here and
    // node and template each release one.
    if (to->prefix)
        zend_string_addref(to->prefix);
    if (to->availabilityZone)
        zend_string_addref(to->availabilityZone);
    // ZVAL_COPY overwrites the bits the struct copy left and adds a reference, so both pattern
    // arrays are shared with the template rather than duplicated.
    ZVAL_COPY(&to->allowPatterns, &from->allowPatterns);
    ZVAL_COPY(&to->ignorePatterns, &from->ignorePatterns);
}

/* "tcp://host", with an IPv6 address in brackets. */
zend_string *nodeUrl(const char *scheme, const zend_string *host)
{
    bool v6 = memchr(ZSTR_VAL(host), ':', ZSTR_LEN(host)) != nullptr && ZSTR_VAL(host)[0] != '[';
    return zend_strpprintf(0, v6 ? "%s://[%s]" : "%s://%s", scheme, ZSTR_VAL(host));
}

// Used both for a half-built node that kelvoClusterCreateNode gives up on and for every node in
// releaseNodes; the replica index array is optional and freed only when present.
void freeNodeRecord(kelvoClusterNode *node)
{
    if (node->replicaIdx)
        efree(node->replicaIdx);
    kelvoReleaseRObj(&node->ro);
    efree(node);
}

} // namespace

zend_string *kelvoClusterEndpointStr(const char *host, size_t hostLen, zend_long port)
{
    if (port <= 0)
        return zend_string_init(host, hostLen, 0);
    return zend_strpprintf(0, "%.*s:" ZEND_LONG_FMT, static_cast<int>(hostLen), host, port);
}

// An exact string lookup, so the address must be written as kelvoClusterEndpointStr writes it; an
// unknown name gives -1.
zend_long kelvoClusterFindEndpoint(const kelvoClusterObject *cobj, const char *addr, size_t len)
{
    zval *idx = zend_hash_str_find(&cobj->endpoints, addr, len);
    return idx ? Z_LVAL_P(idx) : -1;
}

// An empty host registers nothing. zend_hash_add leaves an existing entry unchanged, so the first
// index registered for a name is kept. The table holds its own reference to the key, which is why
// the name can be released here.
void kelvoClusterAddEndpoint(kelvoClusterObject *cobj, const char *host, size_t hostLen, zend_long port, zend_long idx)
{
    if (hostLen == 0)
        return;
    zend_string *name = kelvoClusterEndpointStr(host, hostLen, port);
    zval value;
    ZVAL_LONG(&value, idx);
    zend_hash_add(&cobj->endpoints, name, &value);
    zend_string_release(name);
}

// Returns a new reference to the host that the caller must release; the port is -1 for a unix
// socket, and any other connection type goes to kelvoPanic.
zend_string *redisInfoEndpointParts(const redisInfo *info, zend_long *port)
{
    if (info->type == REDIS_CONN_TCP) {
        *port = info->port;
    } else if (info->type == REDIS_CONN_UNIX) {
        *port = -1;
    } else {
        kelvoPanic("Invalid cluster endpoint type (%d)", info->type);
    }
    return zend_string_copy(info->host);
}

// The range check comes first, so a negative or too-large index is false rather than a read past
// the node array. The node must then be flagged primary, not flagged unhealthy, and named in the
// slot table.
bool kelvoClusterNodeIsLivePrimary(const kelvoClusterObject *cobj, zend_long idx)
{
    if (idx < 0 || static_cast<uint64_t>(idx) >= cobj->nodes)
        return false;
    const kelvoClusterNode *node = cobj->node[idx];
    if (!(node->flags & KELVO_NODE_PRIMARY) || (node->flags & KELVO_NODE_UNHEALTHY))
        return false;
    return kelvoSlotOwnersInclude(cobj->slots, static_cast<kelvoSlotOwner>(idx));
}

// The caller's `out` needs room for cobj->nodes entries; it is filled with indexes in ascending
// order and the count is returned.
size_t kelvoClusterLivePrimaries(const kelvoClusterObject *cobj, zend_long *out)
{
    size_t count = 0;
    for (uint64_t i = 0; i < cobj->nodes; i++)
        if (kelvoClusterNodeIsLivePrimary(cobj, static_cast<zend_long>(i)))
            out[count++] = static_cast<zend_long>(i);
    return count;
}

// Busy means inside MULTI, a pipeline or a subscription, or with a WATCH active; in each case the
// replies on this link belong to the caller.
bool kelvoClusterNodeLinkBusy(const kelvoClusterNode *node)
{
    const robj *ro = &node->ro;
    return (ro->mode & (kelvoModeMulti | kelvoModePipeline | kelvoModeSubscribed)) != 0 ||
           (ro->connState & kelvoConnStateWatch) != 0;
}

kelvoClusterNode *kelvoClusterCreateNode(zend_string *host, zend_long port, const char *scheme, uint8_t flags,
                                         kelvoClusterObject *cobj)
{
    // ecalloc zeroes the record, so flags, replicaIdx and replicas start at zero.
    auto *node = static_cast<kelvoClusterNode *>(ecalloc(1, sizeof(kelvoClusterNode)));
    robj *ro = &node->ro;
    kelvoInitRObj(ro);
    const robj *tmpl = &cobj->tmpl;
    // Whatever kelvoInitRObj left in the two pattern zvals is released before copyOptions
    // overwrites the whole options struct.
    zval_ptr_dtor(&ro->opts.allowPatterns);
    zval_ptr_dtor(&ro->opts.ignorePatterns);
    copyOptions(&ro->opts, &tmpl->opts);
    ro->sketch = tmpl->sketch;
    ro->absentLifeMs = kelvoClusterAbsentLifeMs;

    // An explicit scheme wins; otherwise the cluster's tls setting picks "tls" or "tcp".
    const char *reached = scheme ? scheme : (cobj->tls ? "tls" : "tcp");
    /* The URL only carries the scheme: a plain address is taken as it stands. */
    zend_string *url =
        strcmp(reached, "tcp") == 0 && kelvoHostIsDottedQuad(host) ? zend_string_copy(host) : nodeUrl(reached, host);
    const char *error = nullptr;
    // The stream context is passed on only when it holds an array.
    HashTable *context = Z_TYPE(cobj->context) == IS_ARRAY ? Z_ARRVAL(cobj->context) : nullptr;
    int rc = kelvoInitRedisInfo(&ro->info, tmpl->info.persistent, ro->opts.flags, url, port, context, &error);
    zend_string_release(url);
    // A failed parse or any non-TCP result frees the record and returns nullptr, so every node
    // this creates is a TCP endpoint.
    if (rc != 0 || ro->info.type != REDIS_CONN_TCP) {
        freeNodeRecord(node);
        return nullptr;
    }
    kelvoSetRedisAuthInfo(&ro->info, tmpl->info.user, tmpl->info.pass);
    ro->info.connectTimeout = tmpl->info.connectTimeout;
    ro->info.readTimeout = tmpl->info.readTimeout;
    /* A node that joins later works in the database the cluster has selected. */
    ro->info.db = tmpl->link.db;
    // Runs only once info, credentials, timeouts and db are all in place.
    kelvoUpdateLinkKey(ro);
    node->flags |= flags;
    zend_long infoPort;
    zend_string *infoHost = redisInfoEndpointParts(&ro->info, &infoPort);
    zend_string *name = kelvoClusterEndpointStr(ZSTR_VAL(infoHost), ZSTR_LEN(infoHost), infoPort);
    // The endpoint name is hashed and its low bit forced on, so layoutId is never 0; a hash ending
    // in binary 10 becomes one ending in 11.
    node->layoutId = uint32_t(zend_inline_hash_func(ZSTR_VAL(name), ZSTR_LEN(name))) | 1u;
    zend_string_release(name);
    zend_string_release(infoHost);
    return node;
}

zend_long kelvoClusterAppendNode(kelvoClusterObject *cobj, kelvoClusterNode *node)
{
    // The node count must stay below the maximum of kelvoSlotOwner, so every index appended here
    // fits in a slot-table entry.
    kelvoAssert(cobj->nodes < uint64_t(std::numeric_limits<kelvoSlotOwner>::max()));
    cobj->node = static_cast<kelvoClusterNode **>(
        safe_erealloc(cobj->node, static_cast<size_t>(cobj->nodes + 1), sizeof(kelvoClusterNode *), 0));
    cobj->node[cobj->nodes] = node;
    return static_cast<zend_long>(cobj->nodes++);
}

void kelvoClusterFreeNode(kelvoClusterNode *node)
{
    if (node)
        freeNodeRecord(node);
}

namespace {

// Endpoint values are indexes into the node array, so the table is emptied together with the
// nodes; it stays allocated for reuse.
void releaseNodes(kelvoClusterObject *cobj)
{
    zend_hash_clean(&cobj->endpoints);
    for (uint64_t i = 0; i < cobj->nodes; i++)
        freeNodeRecord(cobj->node[i]);
    if (cobj->node)
        efree(cobj->node);
    cobj->node = nullptr;
    cobj->nodes = 0;
    releaseString(&cobj->slotCacheKey);
}

} // namespace

// Every slot is set back to the "no node" mark before the nodes go, so no slot names a freed
// index; the object remains usable afterwards.
void kelvoClusterCleanObject(kelvoClusterObject *cobj)
{
    std::fill(std::begin(cobj->slots), std::end(cobj->slots), kelvoSlotOwner(-1));
    releaseNodes(cobj);
}

namespace {

// Unlike kelvoClusterCleanObject, this destroys the endpoint table itself, the context, the keys
// and the scan cursor table; the template goes last, just before the standard destructor.
void freeObject(zend_object *object)
{
    kelvoClusterObject *cobj = kelvoClusterGetObjectZObj(object);
    releaseNodes(cobj);
    zend_hash_destroy(&cobj->endpoints);
    zval_ptr_dtor(&cobj->context);
    // Leaves the context undefined rather than pointing at released memory.
    ZVAL_UNDEF(&cobj->context);
    releaseString(&cobj->seedKey);
    releaseString(&cobj->lastKey);
    if (cobj->scanCursors) {
        zend_hash_destroy(cobj->scanCursors);
        FREE_HASHTABLE(cobj->scanCursors);
    }
    /* The template reads its properties while it is released: before the engine drops them. */
    kelvoReleaseRObj(&cobj->tmpl);
    zend_object_std_dtor(object);
}

// kelvoClusterSaveZones runs here, while the nodes still exist; free_obj drops them later.
void dtorObject(zend_object *object)
{
    kelvoClusterSaveZones(kelvoClusterGetObjectZObj(object));
    zend_objects_destroy_object(object);
}

} // namespace

zend_object *kelvoClusterCreateObject(zend_class_entry *ce)
{
    /* As zend_object_alloc, but the slot table (128 KiB) is written once, with its "no node" mark,
     * not zeroed first. */
    static_assert(offsetof(kelvoClusterObject, tmpl) ==
                  offsetof(kelvoClusterObject, slots) + sizeof(kelvoClusterObject::slots));
    // Together these fix the layout: the template directly follows the slot table, and its
    // zend_object is the last member, so the property slots appended by the allocation belong to
    // that object.
    static_assert(offsetof(kelvoClusterObject, tmpl) + offsetof(robj, std) + sizeof(zend_object) ==
                  sizeof(kelvoClusterObject));
    auto *cobj =
        static_cast<kelvoClusterObject *>(emalloc(sizeof(kelvoClusterObject) + zend_object_properties_size(ce)));
    // Only the fields before the slot table and the template's fields before its zend_object are
    // zeroed; zend_object_std_init sets up the object itself.
    memset(cobj, 0, offsetof(kelvoClusterObject, slots));
    std::fill(std::begin(cobj->slots), std::end(cobj->slots), kelvoSlotOwner(-1));
    memset(&cobj->tmpl, 0, offsetof(robj, std));
    // An undefined context makes freeObject's zval_ptr_dtor do nothing when no context was ever
    // set.
    ZVAL_UNDEF(&cobj->context);
    // No value destructor is given because the values are plain integer indexes.
    zend_hash_init(&cobj->endpoints, 8, nullptr, nullptr, 0);
    kelvoInitRObj(&cobj->tmpl);
    zend_object_std_init(&cobj->tmpl.std, ce);
    object_properties_init(&cobj->tmpl.std, ce);
    // The handlers are set after zend_object_std_init, which installs the standard ones.
    cobj->tmpl.std.handlers = &clusterHandlers;
    {
        KelvoPropertiesUnlocked unlocked;
        kelvoAdaptiveCacheAttachObject(&cobj->tmpl);
    }
    return &cobj->tmpl.std;
}

void kelvoClusterRegisterObjectHandlers()
{
    memcpy(&clusterHandlers, zend_get_std_object_handlers(), sizeof clusterHandlers);
    // The offset tells the engine where the zend_object sits inside the allocation, so free_obj
    // and dtor_obj can recover the cluster object from it.
    clusterHandlers.offset = static_cast<int>(offsetof(kelvoClusterObject, tmpl) + offsetof(robj, std));
    clusterHandlers.free_obj = freeObject;
    clusterHandlers.dtor_obj = dtorObject;
    /* Nodes and links cannot be shared by two objects. */
    clusterHandlers.clone_obj = nullptr;
    // Every property access goes through the kelvoSafe handlers instead of the standard ones.
    clusterHandlers.read_property = kelvoSafeReadProperty;
    clusterHandlers.write_property = kelvoSafeWriteProperty;
    clusterHandlers.unset_property = kelvoSafeUnsetProperty;
    clusterHandlers.get_property_ptr_ptr = kelvoSafeGetPropertyPtrPtr;
    kelvo_cluster_ce->create_object = kelvoClusterCreateObject;
}
