/*
 * The cluster's topology: reading CLUSTER SHARDS and CLUSTER SLOTS replies into a plain
 * topology record, applying one to a cluster object (nodes are only appended, so indexes stay
 * valid), the per-process slot cache that lets a later object of the same seeds start without
 * discovery, the shared generation that makes every process's slot caches stale at once, and
 * the shared record of each seed list: the sketch its objects count in, the table of slot owners
 * they last learnt, and the pace of their looks at the layout.
 *
 * Owns: a parsed topology owns its strings (request memory) until released; a slot-cache record
 * lives in persistent memory under the resource type "Kelvo cluster slots cache"; the shared
 * records live in the arena for its whole life. No locks: the generation is raised with an
 * atomic add and read plainly, the records' stack is pushed by compare-and-swap and never
 * popped, a record's sketch is set once by compare-and-swap, its look time is claimed by
 * compare-and-swap and its owners are single words stored and loaded atomically.
 */
#ifndef KELVO_CLUSTER_TOPOLOGY_H
#define KELVO_CLUSTER_TOPOLOGY_H

#include "cluster/cluster.h"
#include "cache/keylease.h"
#include "shm/atomics.h"

#include <cstdint>

struct kelvoReply;
struct kelvoCms;

/* One node of a topology reply. */
struct kelvoTopoNode {
    zend_string *host;     /* where to connect: the endpoint, else the host of the node asked */
    zend_string *ip;       /* another name of the same node, or null */
    zend_string *hostname; /* another name of the same node, or null */
    zend_long port;
    int64_t primary; /* index of its primary in the topology; -1 for a primary */
    uint8_t flags;   /* KELVO_NODE_PRIMARY, or KELVO_NODE_UNHEALTHY for a replica not "online" */
};

/* A whole topology: every slot's owner is an index below `count`, or -1. */
struct kelvoTopology {
    kelvoTopoNode *nodes;
    uint32_t count;
    uint32_t capacity;
    int32_t slots[kelvoClusterSlotCount];
};

void kelvoTopologyInit(kelvoTopology *topo);
void kelvoTopologyRelease(kelvoTopology *topo);
/* True when every slot has an owner. */
bool kelvoTopologyCovered(const kelvoTopology *topo);

/*
 * A CLUSTER SHARDS reply into `topo` (initialised, empty). `askedHost` stands in for an empty
 * endpoint; `tls` reads a node's "tls-port" (falling back to "port"). 0, or -1 for a reply of
 * another shape (topo left empty for the caller to release).
 */
int kelvoTopologyFromShards(kelvoTopology *topo, const kelvoReply *reply, zend_string *askedHost, bool tls);
/* The same for a CLUSTER SLOTS reply. */
int kelvoTopologyFromSlots(kelvoTopology *topo, const kelvoReply *reply, zend_string *askedHost);

/*
 * Applies a covering topology to the object: nodes it does not know are created (scheme of the
 * cluster) and appended, known ones get the flags the topology gives them, every primary's
 * replicas and every slot's owner are set and published, and it counts as the seed list's latest
 * look. Slots whose owner changes go to kelvoClusterSlotsMoved (their number in `moved` when
 * given). 0, or -1 when a node could not be created (the
 * object keeps what was applied before).
 */
int kelvoClusterApplyTopology(kelvoClusterObject *cobj, const kelvoTopology *topo, size_t *moved = nullptr);

/*
 * Reads the topology from the node at `idx` (synchronised quietly) with CLUSTER SHARDS, or
 * CLUSTER SLOTS before 7.0.0, into `topo`. A node whose link is busy (kelvoClusterNodeLinkBusy)
 * is asked over a short-lived link to the same address. 0 with a covering topology, -1 otherwise.
 */
int kelvoClusterReadTopology(kelvoClusterObject *cobj, kelvoClusterNode *node, kelvoTopology *topo);

/*
 * After a node could not be reached or a slot has no owner: drops every slot-cache record of the
 * cluster and reads the topology again from another known node (one whose view no longer gives
 * slots to the failed node, when there is one; nodes with busy links last), at most once per
 * 250 ms for all objects of the seed list in this process. Within that period: -1, or with
 * `wait` after sleeping out the rest of it (nodes learn a failover one after the other: a
 * command that must go on asks again rather than fail on a view taken a moment too early). 0
 * when a topology was applied.
 */
int kelvoClusterRefreshTopology(kelvoClusterObject *cobj, zend_long failedIdx, bool wait);

/*
 * Cached answers of a slot that moved stay right through what the servers send: the old owner
 * deletes a migrated key (a push), a failed node's link closes (its leases are raised), and an
 * answer that a key does not exist lives kelvoClusterAbsentLifeMs. What nothing sends is the
 * move itself: an old primary that cannot resync after a failover never hears of the new
 * primary's writes. So while the cluster's entries are served, the layout is looked at once per
 * kelvoClusterLookIntervalMs for every process of the host together.
 */
constexpr uint64_t kelvoClusterLookIntervalMs = 50;

/*
 * The shared table of slot owners: every layout read from a server (discovery, refresh, look)
 * and every MOVED publishes what it says, and a node's cached entries of a slot are served and
 * stored only while the table names that node (or nothing) as the slot's primary, in every
 * process at once, whatever its own slot map says.
 */
void kelvoClusterPublishOwner(const kelvoClusterObject *cobj, uint32_t slot);
/* True when the shared table names primary `idx` as the owner of `slot`, or knows no owner. */
inline bool kelvoClusterOwnerAgrees(const kelvoClusterObject *cobj, uint32_t slot, zend_long idx)
{
    if (!cobj->sharedOwners)
        return true;
    uint32_t id = kelvoConsume(&cobj->sharedOwners[slot]); // pairs with kelvoClusterPublishOwner
    return id == 0 || id == cobj->node[idx]->layoutId;
}

/* True when this object is to look now: the interval has passed and this process claimed the look. */
bool kelvoClusterLookDue(kelvoClusterObject *cobj);
/* False while the last look this process saw keeps the next one from being due: a hit's check, no shared read. */
inline bool kelvoClusterLookMaybeDue(const kelvoClusterObject *cobj)
{
    return kelvoLeaseClockNowMs() >= cobj->lookNotBeforeMs;
}

/*
 * Reads the layout from a node that knows of a move of node `idx`'s slots soonest (one of its
 * healthy replicas, over a link that neither stores nor tracks, else `idx`; a replica that fails
 * to answer is marked unhealthy and `idx` asked) and applies it (kelvoClusterApplyTopology: moved
 * slots' entries are dropped); the slot-cache record goes when something moved. 0, or -1 when no
 * covering layout was had (nothing changed; `idx` may have to be synchronised again).
 */
int kelvoClusterLookAtLayout(kelvoClusterObject *cobj, zend_long idx);

/* Drops this process's slot-cache record of the object; whether one was deleted. */
bool kelvoClusterClearSlotCache(kelvoClusterObject *cobj);
/* Copies the zones the nodes' servers reported into the object's slot-cache record. */
void kelvoClusterSaveZones(kelvoClusterObject *cobj);
/* A slot that changed owner: node `from` served it, node `to` does now (-1: nobody). */
struct kelvoSlotMove {
    uint32_t slot;
    zend_long from;
    zend_long to;
};

/*
 * Raises the shared generation and drops the cached entries of the moved slots that their former
 * owners and those owners' replicas hold: in every endpoint that names such a node, whatever
 * client identity made it, so for every process; replies of those nodes still on their way are
 * not kept.
 */
void kelvoClusterSlotsMoved(kelvoClusterObject *cobj, const kelvoSlotMove *moves, size_t count);

/* The shared slot-cache generation. */
uint64_t kelvoGetClusterCacheGeneration();

/* Registers the resource type of slot caches (MINIT). */
void kelvoClusterRegisterSlotCache(int moduleNumber);
extern int le_slots_cache;

#endif
