/*
 * The hook records, filled in one place. A record is declared by the layer that calls through it;
 * here each slot gets one line, the function of the higher layer that serves it, with its caller
 * beside it. A record that gains a slot fails the checks below until the slot is filled here too.
 */
#include "module/hooks.h"

#include "cache/attach.h"
#include "cache/evict.h"
#include "cache/invalidation.h"
#include "client/adaptive.h"
#include "client/object.h"
#include "commands/commands.h"
#include "commands/multi.h"
#include "link/backoff.h"
#include "link/link.h"
#include "link/pool.h"
#include "module/arena.h"
#include "module/request.h"
#include "resp3/resp3.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "shm/lock.h"
#include "table/table.h"

#include <cstddef>

namespace {

/* A record's size in slots. */
template <typename Record>
constexpr size_t slotsOf()
{
    return sizeof(Record) / sizeof(void (*)(void));
}

static_assert(slotsOf<kelvoLogHooks>() == 1, "kelvoLogHooks gained a slot: fill it below");
static_assert(slotsOf<kelvoSignalHooks>() == 3, "kelvoSignalHooks gained a slot: fill it below");
static_assert(slotsOf<kelvoLinkByteHooks>() == 2, "kelvoLinkByteHooks gained a slot: fill it below");
static_assert(slotsOf<kelvoLinkCacheHooks>() == 3, "kelvoLinkCacheHooks gained a slot: fill it below");
static_assert(slotsOf<kelvoPeriodicHooks>() == 3, "kelvoPeriodicHooks gained a slot: fill it below");
static_assert(slotsOf<kelvoClientCommandHooks>() == 3, "kelvoClientCommandHooks gained a slot: fill it below");

} // namespace

void kelvoHooksStartup(void)
{
    /* runtime/log.h: the logger's view of the process */
    kelvoLogHook.runtimeStats = kelvoArenaRuntimeStats; // the crash report's statistics (runtime/log.cc)

    /* runtime/lifecycle.h: the fork hook */
    kelvoForkChildHook = kelvoRequestForkChild; // the fork handler, in the child (runtime/lifecycle.cc)

    /* shm/lock.h: signal deferral */
    kelvoSignals.enter = kelvoEngineDeferSignals;   // every lock and read section (kelvoDeferSignals)
    kelvoSignals.leave = kelvoEngineUndeferSignals; // their end (kelvoUndeferSignals, shm/lock.cc)
    kelvoSignals.sigio = kelvoReplayDeferredSigio;  // the last undeferral after a SIGIO came (shm/lock.cc)

    /* resp3/resp3.h: the socket functions of plain contexts */
    redisContextDefaultFuncs.read = kelvoNetRead;   // every read of a plain context (resp3/resp3_net.cc)
    redisContextDefaultFuncs.write = kelvoNetWrite; // every write of a plain context (resp3/resp3_net.cc)
    redisContextDefaultFuncs.close = kelvoNetClose; // every close of a plain context (resp3/resp3_net.cc)

    /* link/link.h: the bytes plain links move */
    kelvoLinkBytes.received = kelvoCountBytesReceived; // kelvoNetRead (link/link.cc)
    kelvoLinkBytes.sent = kelvoCountBytesSent;         // kelvoNetWrite (link/link.cc)

    /* link/backoff.h: the random source of back-off */
    kelvoBackoffRand = kelvoEngineRandRange; // kelvoBackoff's draws (link/backoff.cc)

    /* link/pool.h: the cache's duties towards links */
    kelvoLinkCache.releaseAttachment = kelvoReleaseAndForgetDB; // a link closed (link/link.cc, link/pool.cc)
    kelvoLinkCache.drainStashed = kelvoContextPoll;             // a pooled link taken again (link/pool.cc)
    kelvoLinkCache.armStashed = kelvoPLinkArm;                  // a link pooled outside a request (link/pool.cc)

    /* cache/evict.h: the periodic tasks of the layers above */
    kelvoPeriodic.foldStats = kelvoFoldProcessStats; // kelvoRunPeriodicTasks (cache/evict.cc)
    kelvoPeriodic.logSignals = kelvoLogSignalStates; // kelvoRunPeriodicTasks (cache/evict.cc)
    kelvoPeriodic.tableGC = kelvoTableCacheGC;       // kelvoRunPeriodicTasks (cache/evict.cc)

    /* client/object.h: the command layer's duties towards the client object */
    kelvoClientCommands.abandonBatch = kelvoMultiAbandon;   // kelvoFreeCallbacks (client/object.cc)
    kelvoClientCommands.releaseQueue = kelvoMultiQueueFree; // kelvoMultiQueueRelease (client/object.cc)
    kelvoClientCommands.commandRow = kelvoGetCommandRCmd;   // a subscribe command's row (client/pubsub.cc)
}
