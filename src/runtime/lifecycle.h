/*
 * The process state every layer reads: whether a request is running, whether persistent links
 * are being torn down, and the process's ids, asked of the kernel once and forgotten by the one
 * fork handler, so that a forked child learns its own. What a request's start and end do across
 * the layers is the module's (request.h), which sets the flag; module start-up fills the fork
 * hook (module/hooks.cc). Engine-free: the shared-memory layer's lock owners, the cache and the
 * engine side all read the same cached id.
 */
#ifndef KELVO_LIFECYCLE_H
#define KELVO_LIFECYCLE_H

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

/* 1 between request start and the end of request-end duties. */
extern volatile sig_atomic_t kelvoRequestActive;
/* Set when persistent links are torn down at process shutdown: the signal reader does nothing then.
 * Cleared by module start-up. */
extern volatile sig_atomic_t kelvoShutdown;

/* This process's ids as the kernel gave them; zero until first asked, and again in a forked child. */
struct kelvoProcessIds {
    pid_t pid;
    pid_t tid; /* its one thread's, which lock owner words carry */
};
extern kelvoProcessIds kelvoProcess;

/*
 * Asks the kernel for both ids and caches them. The first call installs the fork handler; when
 * it cannot be, a warning is logged and nothing is cached (the next call tries again).
 */
pid_t kelvoCacheProcessIds(void);

/*
 * The cached process id: a system call on every command would cost a pipeline most of its time.
 * Async-signal-safe once a first call (module start-up's) installed the fork handler.
 */
inline pid_t kelvoGetPid(void)
{
    pid_t pid = kelvoProcess.pid;
    return __builtin_expect(pid != 0, 1) ? pid : kelvoCacheProcessIds();
}

/* The kernel id of the process's thread, cached with the process id. */
pid_t kelvoGetTid(void);

/* The cached id, else getpid() with nothing installed or cached: for the logger, which any path may reach. */
inline pid_t kelvoPeekPid(void)
{
    pid_t pid = kelvoProcess.pid;
    return pid ? pid : getpid();
}

/* Run in a forked child after its cached ids are dropped (null: nothing more). */
extern void (*kelvoForkChildHook)(void);

#endif
