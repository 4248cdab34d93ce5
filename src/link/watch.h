/*
 * The watch of a link's input during a request. A link that has served only cached reads for a
 * while is switched to signal-driven input (O_ASYNC, SIGIO to this process, as an idle pooled
 * link is between requests): the look for invalidations that precedes each command then reads a
 * counter the SIGIO handler raises, and goes to the socket only when something came, instead of a
 * system call at every poll interval. A write on the link ends the watch (its reply would raise a
 * signal for nothing); a run of commands that write nothing starts it again.
 *
 * The handler turns the watch of the socket that raised the signal off at once (one signal per
 * arrival at most, so that a request's own sleeps and selects are cut short once, not over and
 * over); the next look settles it: counter seen, watch on again, then the socket drained.
 *
 * State: the context's `watch` record (owned here), a per-process counter and a bitmap of the
 * sockets the handler turned off. Engine-free; no locks: the handler writes the counter and the
 * bitmap with atomic operations, everything else runs in the process's one thread.
 */
#ifndef KELVO_LINK_WATCH_H
#define KELVO_LINK_WATCH_H

#include "resp3/resp3.h"

#include <sys/types.h>

#include <cstdint>

/* Commands in a row that write nothing before an unwatched link is watched. */
constexpr uint16_t kelvoWatchQuietRun = 16;

/* Signals taken during requests so far (relaxed: only a change is looked for). */
uint32_t kelvoWatchSignals();

/*
 * From the SIGIO handler during a request (async-signal-safe): counts the signal and turns off
 * the watch of `fd` (-1 when the signal carried none: the count alone tells every watch).
 */
void kelvoWatchSignalled(int fd);

/*
 * Directs the socket's signals (SIGIO) to `pid`, once per socket: the owner of a socket never
 * changes (a forked child opens its own). Null, or the fcntl operation that failed.
 */
const char *kelvoWatchOwn(redisContext *c, pid_t pid);

/*
 * Watches the context's socket for this process (`pid` owns its signals): false, with nothing
 * changed, when the socket refuses. The caller has SIGIO handled and drains the socket after this,
 * so that nothing which came before the watch began is left unread.
 */
bool kelvoWatchOn(redisContext *c, pid_t pid);

/* Ends the watch (before a write, and when a link leaves the request's use). */
void kelvoWatchOff(redisContext *c);

/* True while the context is watched and nothing reached it since its last look. */
inline bool kelvoWatchQuiet(const redisContext *c) { return c->watch.on && c->watch.seen == kelvoWatchSignals(); }

/*
 * Before a watched context's socket is drained: the count as now seen, and the watch on again if
 * the handler turned it off. False when the socket refuses (the watch is then off).
 */
bool kelvoWatchSettle(redisContext *c);

/*
 * A paced look at an unwatched socket counts towards the quiet run (a write starts it over);
 * true once the run is long enough to watch it.
 */
inline bool kelvoWatchQuietLook(redisContext *c) { return !c->watch.on && ++c->watch.quiet >= kelvoWatchQuietRun; }

#endif
