/* The watch of a link's input during a request: see watch.h. */
#include "link/watch.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

uint32_t kelvoWatchArrivalCount;

namespace {

/* Sockets whose watch the watcher turned off, by descriptor; a higher one is turned on at every settle. */
constexpr int kTrackedFds = 4096;
uint64_t turnedOff[kTrackedFds / 64];

/* Enough for the loop's frame and the C library's calls, under the sanitizers too. */
constexpr size_t kWatcherStack = 128 * 1024;

/* This process's watcher. `id` changes with every watcher started, so that a context remembers
 * which set holds its socket (0: none). */
struct Watcher {
    int epfd = -1;
    int stopfd = -1;
    pthread_t thread{};
    bool running = false;
    uint32_t id = 0;
} watcher;

bool tracked(int fd) { return fd >= 0 && fd < kTrackedFds; }

void markTurnedOff(int fd)
{
    if (tracked(fd))
        __atomic_fetch_or(&turnedOff[fd / 64], uint64_t(1) << (fd % 64), __ATOMIC_RELEASE);
}

/* Takes the watcher's mark off `fd`: true when it had turned the watch off. */
bool takeTurnedOff(int fd)
{
    if (!tracked(fd))
        return false;
    uint64_t bit = uint64_t(1) << (fd % 64);
    return __atomic_fetch_and(&turnedOff[fd / 64], ~bit, __ATOMIC_ACQ_REL) & bit;
}

/* Set by a new watcher once it is about to wait (see startThread). */
int watcherWaiting;

/* The watcher's loop: each wake marks its sockets, then raises the count that the looks read. */
void *watchLoop(void *arg)
{
    uintptr_t fds = reinterpret_cast<uintptr_t>(arg);
    int epfd = int(fds >> 32), stopfd = int(fds & 0xffffffffu);
    epoll_event events[32];
    __atomic_store_n(&watcherWaiting, 1, __ATOMIC_RELEASE);
    for (;;) {
        int n = epoll_wait(epfd, events, 32, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return nullptr;
        }
        bool woke = false;
        for (int i = 0; i < n; i++) {
            if (events[i].data.fd == stopfd)
                return nullptr;
            /* Marked before the count moves: a look that sees the count sees the mark. */
            markTurnedOff(events[i].data.fd);
            woke = true;
        }
        if (woke)
            __atomic_add_fetch(&kelvoWatchArrivalCount, 1, __ATOMIC_RELEASE);
    }
}

void closeWatcherFds()
{
    if (watcher.epfd >= 0)
        close(watcher.epfd);
    if (watcher.stopfd >= 0)
        close(watcher.stopfd);
    watcher.epfd = watcher.stopfd = -1;
}

/*
 * In a forked child: the thread was not copied and the set is the parent's (the descriptor names
 * the same epoll instance), so the child lets go of both and starts its own when it watches. The
 * count moves, so that a watch the child inherited looks at its socket again.
 */
void forgetInheritedWatcher()
{
    closeWatcherFds();
    watcher.running = false;
    watcher.id++;
    memset(turnedOff, 0, sizeof turnedOff);
    __atomic_add_fetch(&kelvoWatchArrivalCount, 1, __ATOMIC_RELEASE);
}

/* A thread that takes no signal: the process's signals stay the main thread's, as the script expects. */
bool startThread()
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, std::max<size_t>(kWatcherStack, PTHREAD_STACK_MIN));
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    uintptr_t fds = (uintptr_t(uint32_t(watcher.epfd)) << 32) | uint32_t(watcher.stopfd);
    __atomic_store_n(&watcherWaiting, 0, __ATOMIC_RELAXED);
    int rc = pthread_create(&watcher.thread, &attr, watchLoop, reinterpret_cast<void *>(fds));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    /* Returned only once the thread has started: a fork (pcntl_fork, the script's next line) then
     * never copies a thread in the middle of its start, holding a lock of the C library's or of a
     * sanitizer's runtime that the child would wait on for ever. */
    while (!__atomic_load_n(&watcherWaiting, __ATOMIC_ACQUIRE))
        sched_yield();
    return true;
}

bool startWatcher()
{
    static bool forkHandled;
    if (watcher.running)
        return true;
    if (!forkHandled)
        forkHandled = pthread_atfork(nullptr, nullptr, forgetInheritedWatcher) == 0;
    if (!forkHandled)
        return false;
    watcher.epfd = epoll_create1(EPOLL_CLOEXEC);
    watcher.stopfd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.fd = watcher.stopfd;
    if (watcher.epfd < 0 || watcher.stopfd < 0 || epoll_ctl(watcher.epfd, EPOLL_CTL_ADD, watcher.stopfd, &stop) != 0 ||
        !startThread()) {
        closeWatcherFds();
        return false;
    }
    watcher.running = true;
    watcher.id = watcher.id + 1 ? watcher.id + 1 : 1;
    return true;
}

bool registered(const redisContext *c) { return watcher.running && c->watch.watcher == watcher.id; }

/* One wake for the next arrival, then off until a settle turns it on again. */
bool enable(redisContext *c)
{
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.fd = c->fd;
    int op = registered(c) ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (epoll_ctl(watcher.epfd, op, c->fd, &ev) != 0) {
        /* The set and the record disagree (a descriptor reused): the other operation holds. */
        int other = op == EPOLL_CTL_ADD ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
        if ((errno != EEXIST && errno != ENOENT) || epoll_ctl(watcher.epfd, other, c->fd, &ev) != 0)
            return false;
    }
    c->watch.watcher = watcher.id;
    return true;
}

void disable(redisContext *c)
{
    epoll_event ev{};
    ev.events = EPOLLONESHOT;
    ev.data.fd = c->fd;
    epoll_ctl(watcher.epfd, EPOLL_CTL_MOD, c->fd, &ev);
}

} // namespace

bool kelvoWatchOn(redisContext *c)
{
    if (c->watch.on)
        return true;
    if (c->fd < 0 || !startWatcher())
        return false;
    takeTurnedOff(c->fd);
    /* Counted before the socket can wake the watcher: a wake of its own is never taken as seen. */
    c->watch.seen = kelvoWatchArrivals();
    if (!enable(c))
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
    /* A socket whose wake came is off already. */
    if (!takeTurnedOff(c->fd) && registered(c))
        disable(c);
}

void kelvoWatchForget(redisContext *c)
{
    if (registered(c) && c->fd >= 0) {
        epoll_event ev{};
        epoll_ctl(watcher.epfd, EPOLL_CTL_DEL, c->fd, &ev);
        takeTurnedOff(c->fd);
    }
    c->watch.watcher = 0;
    c->watch.on = 0;
}

bool kelvoWatchSettle(redisContext *c, bool *woke)
{
    c->watch.seen = kelvoWatchArrivals();
    bool off = takeTurnedOff(c->fd) || !tracked(c->fd) || !registered(c);
    if (woke)
        *woke = off;
    if (!off)
        return true;
    if (!startWatcher() || !enable(c)) {
        c->watch.on = 0;
        return false;
    }
    return true;
}

void kelvoWatcherStop(void)
{
    if (!watcher.running)
        return;
    uint64_t one = 1;
    if (write(watcher.stopfd, &one, sizeof one) == ssize_t(sizeof one))
        pthread_join(watcher.thread, nullptr);
    else
        pthread_detach(watcher.thread);
    closeWatcherFds();
    watcher.running = false;
    memset(turnedOff, 0, sizeof turnedOff);
    /* Every watch looks at its socket again, and is taken by a watcher started then. */
    __atomic_add_fetch(&kelvoWatchArrivalCount, 1, __ATOMIC_RELEASE);
}
