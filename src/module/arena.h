/*
 * The shared arena in the engine: mapped at start-up with the roots of the
 * cache and the shared table, the engine's signal-deferral depth behind the
 * lock hooks, and the arena figures of the crash report. Engine side.
 */
#ifndef KELVO_ARENA_H
#define KELVO_ARENA_H

#include <cstdint>

struct kelvoRuntimeStats;

/*
 * Module start-up: maps the arena (engine warning "Cannot initialize kelvo
 * shared memory" when it cannot, followed by the size and the system's reason
 * when the mapping was refused) and builds the root (the arena removed when
 * that fails): 0 or -1.
 */
int kelvoSharedStartup(void);
/*
 * Drops this process's mapping of the arena and every pointer into it (root,
 * epoch reader, the cache's process record); nothing inside the arena is
 * freed, as forked children may still use it.
 */
void kelvoSharedShutdown(void);
/* The lock kind named by a kelvo.locks.* directive's current text. */
uint32_t kelvoCfgLockType(const char *name);

/* The engine's side of signal deferral (kelvoSignalHooks): raises the engine's deferral depth; lowers
 * it and runs the engine's deferred signals once it is back at its blocked level. */
void kelvoEngineDeferSignals(void);
void kelvoEngineUndeferSignals(void);
/* The crash report's figures (kelvoLogHooks): this process's, then the arena's while one is mapped.
 * Signal-safe. */
void kelvoArenaRuntimeStats(kelvoRuntimeStats *out);

#endif
