/*
 * The engine's side of the shared arena: the engine's signal-deferral depth
 * behind the lock hooks, the lock kinds from kelvo.locks.*, the arena and
 * root at start-up with their warning (and the system's reason for a refused
 * mapping), and the arena figures of the crash report.
 */
#include "module/arena.h"
#include "cache/keys.h"
#include "runtime/kelvo.h"
#include "cache/cache.h"
#include "cache/process.h"
#include "shm/epoch.h"
#include "shm/lock.h"
#include "runtime/log.h"
#include "runtime/settings.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"
#include "table/table.h"

extern "C" {
#include "zend_signal.h"
}

#include <cerrno>
#include <cstring>

static_assert(kelvoStatCount == KELVO_SHARED_STATS, "per-process counters fold into the shared ones index by index");

void kelvoEngineDeferSignals(void) { ZEND_SIGNAL_BLOCK_INTERRUPTIONS(); }

/* Runs the engine's deferred signals once its depth is back at its blocked level. */
void kelvoEngineUndeferSignals(void) { ZEND_SIGNAL_UNBLOCK_INTERRUPTIONS(); }

uint32_t kelvoCfgLockType(const char *name)
{
    return kelvoLockTypeFromText(zend_ini_string(const_cast<char *>(name), strlen(name), 0));
}

/* Signal-safe: atomic reads of the arena header and the epoch only. */
void kelvoArenaRuntimeStats(kelvoRuntimeStats *out)
{
    kelvoEngineRuntimeStats(out);
    if (!kelvoShArenaActive())
        return;
    out->memTotal = kelvoShSize();
    out->memLimit = kelvoShCappedSize();
    out->memActive = kelvoShActive();
    out->memUsed = kelvoShUsed();
    if (kelvoSharedData && kelvoCfgVals.enabled)
        out->freeReaders = kelvoGlobalEpochFreeReaders();
}

/* The endpoint set, key leases, reserve maps and table namespaces; a short reserve only warns. */
static int initCacheParts(void)
{
    uint32_t made = 0;
    if (kelvoCacheInitRoot(&made) != 0 || kelvoTableInitRoot() != 0)
        return -1;
    if (made < kelvoCfgVals.reserve_maps)
        php_error_docref(nullptr, E_WARNING, "Failed to allocate reserve maps (allocated %lu/%u)",
                         static_cast<unsigned long>(made), kelvoCfgVals.reserve_maps);
    return 0;
}

/* A refused mapping says how much was asked, why the system refused, and what to change. */
static void warnNoArena(const kelvoShMapFailure &why)
{
    if (!why.err) {
        php_error_docref(nullptr, E_WARNING, "Cannot initialize kelvo shared memory");
        return;
    }
    bool tooLarge = why.err == ENOMEM || why.err == EINVAL || why.err == EOVERFLOW;
    php_error_docref(nullptr, E_WARNING, "Cannot initialize kelvo shared memory: mapping %s (%llu bytes) failed: %s%s",
                     kelvoFormatSize(why.size).c_str(), static_cast<unsigned long long>(why.size), strerror(why.err),
                     tooLarge ? "; lower kelvo.maxmemory" : "");
}

int kelvoSharedStartup(void)
{
    kelvoShMapFailure why{};
    if (kelvoShInit(&why) != 0) {
        warnNoArena(why);
        return -1;
    }
    if (kelvoInitSharedCache() != 0 || (kelvoCfgVals.enabled && initCacheParts() != 0)) {
        kelvoSharedData = nullptr;
        kelvoShDestroy();
        return -1;
    }
    /* Before any worker forks: every process of the tree hashes members alike. */
    kelvoMapSetSeed(kelvoSharedData->cache.seed);
    return 0;
}

void kelvoSharedShutdown(void)
{
    kelvoReader = {};
    kelvoSharedData = nullptr;
    kelvoCacheProcessForgetArena();
    kelvoShDestroy();
}
