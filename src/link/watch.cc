/* The watch of a link's input during a request: see watch.h. */
#include "link/watch.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

namespace {

uint32_t signalCount;

/* Sockets whose watch the handler turned off, by descriptor; a higher one keeps its watch. */
constexpr int kTrackedFds = 4096;
uint64_t turnedOff[kTrackedFds / 64];

bool setAsync(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    int wanted = on ? flags | O_ASYNC : flags & ~O_ASYNC;
    return wanted == flags || fcntl(fd, F_SETFL, wanted) == 0;
}

bool tracked(int fd) { return fd >= 0 && fd < kTrackedFds; }

/* Takes the handler's mark off `fd`: true when it had turned the watch off. */
bool takeTurnedOff(int fd)
{
    if (!tracked(fd))
        return false;
    uint64_t bit = uint64_t(1) << (fd % 64);
    return __atomic_fetch_and(&turnedOff[fd / 64], ~bit, __ATOMIC_RELAXED) & bit;
}

} // namespace

uint32_t kelvoWatchSignals() { return __atomic_load_n(&signalCount, __ATOMIC_RELAXED); }

void kelvoWatchSignalled(int fd)
{
    __atomic_add_fetch(&signalCount, 1, __ATOMIC_RELAXED);
    if (!tracked(fd))
        return;
    int saved = errno;
    /* Marked before the flag changes: a look that sees the mark restores a watch it may not yet
     * have lost, which costs a call, never a missed arrival. */
    __atomic_fetch_or(&turnedOff[fd / 64], uint64_t(1) << (fd % 64), __ATOMIC_RELAXED);
    setAsync(fd, false);
    errno = saved;
}

const char *kelvoWatchOwn(redisContext *c, pid_t pid)
{
    if (c->watch.owned)
        return nullptr;
    if (fcntl(c->fd, F_SETOWN, pid) != 0)
        return "F_SETOWN";
    if (fcntl(c->fd, F_SETSIG, SIGIO) != 0)
        return "F_SETSIG";
    c->watch.owned = 1;
    return nullptr;
}

bool kelvoWatchOn(redisContext *c, pid_t pid)
{
    if (c->watch.on)
        return true;
    takeTurnedOff(c->fd);
    if (kelvoWatchOwn(c, pid))
        return false;
    /* Counted before the socket can raise anything: a signal of its own is never taken as seen. */
    c->watch.seen = kelvoWatchSignals();
    if (!setAsync(c->fd, true))
        return false;
    c->watch.on = 1;
    c->watch.quiet = 0;
    return true;
}

void kelvoWatchOff(redisContext *c)
{
    c->watch.quiet = 0;
    if (!c->watch.on)
        return;
    c->watch.on = 0;
    takeTurnedOff(c->fd);
    setAsync(c->fd, false);
}

bool kelvoWatchSettle(redisContext *c)
{
    c->watch.seen = kelvoWatchSignals();
    if (takeTurnedOff(c->fd) && !setAsync(c->fd, true)) {
        c->watch.on = 0;
        return false;
    }
    return true;
}
