/* The request flag, the shutdown flag, and the process's cached ids with the one fork handler. */
#include "runtime/lifecycle.h"

#include "runtime/log.h"

#include <pthread.h>
#include <sys/syscall.h>

volatile sig_atomic_t kelvoRequestActive;
volatile sig_atomic_t kelvoShutdown;
kelvoProcessIds kelvoProcess;
void (*kelvoForkChildHook)(void);

namespace {

bool forkHandlerInstalled;

/* Runs in the child before any other code of the module: every cached id is the parent's. */
void forkChild(void)
{
    kelvoProcess = {};
    if (kelvoForkChildHook)
        kelvoForkChildHook();
}

pid_t threadId(void) { return static_cast<pid_t>(syscall(SYS_gettid)); }

} // namespace

pid_t kelvoCacheProcessIds(void)
{
    if (!forkHandlerInstalled) {
        if (pthread_atfork(nullptr, nullptr, forkChild) != 0) {
            kelvoLogWarning("%s:%d PID - Unable to install fork handler", KELVO_LOG_SITE);
            return getpid();
        }
        forkHandlerInstalled = true;
    }
    kelvoProcess = {getpid(), threadId()};
    return kelvoProcess.pid;
}

pid_t kelvoGetTid(void)
{
    kelvoGetPid();
    return kelvoProcess.tid ? kelvoProcess.tid : threadId();
}
