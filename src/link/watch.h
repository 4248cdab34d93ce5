/*
 * The watch of a link's input during a request. A link that has served only cached reads for a
 * while is handed to the process's watcher, a thread that waits on the watched sockets (epoll,
 * one-shot) and raises a count when one of them becomes readable: the look for invalidations that
 * precedes each command then reads that count, and goes to the socket only when something came,
 * instead of a system call at every poll interval. A write on the link ends the watch (its reply
 * would wake the watcher for nothing); a run of commands that write nothing starts it again.
 *
 * No signal is involved: the script's own sleeps, selects and signal handlers never see the watch.
 * Each wake turns the waking socket's watch off (one-shot: a link the script leaves unread wakes
 * the watcher once); the next look settles it: count seen, watch on again, then the socket drained.
 *
 * The watcher starts in the process that first watches a link (a forked child starts its own: the
 * thread is not copied, and the parent's set is not the child's), blocks every signal, calls
 * nothing of the engine, allocates nothing, and ends at module shutdown. State: the context's
 * `watch` record (owned here), the process's count and a bitmap of the sockets the watcher turned
 * off. Engine-free; the watcher writes the count and the bitmap with atomic operations, everything
 * else runs in the process's main thread.
 */
#ifndef KELVO_LINK_WATCH_H
#define KELVO_LINK_WATCH_H

#include "resp3/resp3.h"

#include <cstdint>

/* Commands in a row that write nothing before an unwatched link is watched. */
constexpr uint16_t kelvoWatchQuietRun = 16;

/* Wakes of this process's watcher so far: only a change is looked for. */
inline uint32_t kelvoWatchArrivals()
{
    extern uint32_t kelvoWatchArrivalCount;
    return __atomic_load_n(&kelvoWatchArrivalCount, __ATOMIC_ACQUIRE);
}

/*
 * Watches the context's socket, starting this process's watcher when it has none: false, with
 * nothing changed, when the socket or the watcher refuses. The caller drains the socket after
 * this, so that nothing which came before the watch began is left unread.
 */
bool kelvoWatchOn(redisContext *c);

/* Ends the watch (before a write, and when a link leaves the request's use). */
void kelvoWatchOff(redisContext *c);

/* Takes the socket out of the watcher's set before it is closed. */
void kelvoWatchForget(redisContext *c);

/* True while the context is watched and nothing reached it since its last look. */
inline bool kelvoWatchQuiet(const redisContext *c) { return c->watch.on && c->watch.seen == kelvoWatchArrivals(); }

/*
 * Before a watched context's socket is drained: the count as now seen, and the watch on again if
 * the watcher turned it off (`woke`, when given, says whether it did, or may have). False when the
 * socket refuses (the watch is then off).
 */
bool kelvoWatchSettle(redisContext *c, bool *woke = nullptr);

/*
 * A paced look at an unwatched socket counts towards the quiet run (a write starts it over);
 * true once the run is long enough to watch it.
 */
inline bool kelvoWatchQuietLook(redisContext *c) { return !c->watch.on && ++c->watch.quiet >= kelvoWatchQuietRun; }

/* Ends this process's watcher, if it runs (module shutdown); a later watch starts another. */
void kelvoWatcherStop(void);

#endif
