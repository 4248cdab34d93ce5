/*
 * Request start and end with the duties of every layer, the request counters and statistics,
 * a forked child's request, exit and termination.
 */
#include "module/request.h"

#include "cache/attach.h"
#include "cache/cms.h"
#include "cache/delivery.h"
#include "cache/evict.h"
#include "cache/keylease.h"
#include "client/listeners.h"
#include "runtime/kelvo.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/clock.h"
#include "shm/atomics.h"
#include "shm/epoch.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "wire/command.h"

extern "C" {
#include "zend_signal.h"
}

#include <pthread.h>
#include <unistd.h>

#include <ctime>

namespace {

volatile sig_atomic_t terminated;
volatile sig_atomic_t terminationCleaned;
uint64_t lastPeriodic;

/* The process that counted the current request; a forked child counts its own copy. */
pid_t requestPid;

kelvoRequestCounters *counters(void) { return kelvoSharedData ? &kelvoSharedData->requests : nullptr; }

/* The request counts' updates pair with one another; only their values are read (statistics). */
void raisePeak(kelvoRequestCounters *c, uint32_t active)
{
    uint32_t peak = __atomic_load_n(&c->peak, __ATOMIC_RELAXED);
    while (peak < active && !kelvoCasBoth(&c->peak, &peak, active)) {
    }
}

void countRequestStart(void)
{
    if (kelvoRequestCounters *c = counters()) {
        __atomic_add_fetch(&c->total, 1, __ATOMIC_RELAXED);
        raisePeak(c, kelvoAddBoth(&c->active, 1u)); // pairs as in raisePeak
    }
}

void countRequestEnd(void)
{
    if (kelvoRequestCounters *c = counters()) {
        uint32_t active = __atomic_load_n(&c->active, __ATOMIC_RELAXED);
        while (active > 0 && !kelvoCasBoth(&c->active, &active, active - 1)) { // pairs as in raisePeak
        }
    }
}

void atexitHandler(void)
{
    if (terminated && !kelvoGlobalsShutdown)
        kelvoReleaseTerminatedResources();
}

struct sigaction *savedAction(int sig) { return sig == SIGTERM ? &KELVO_G(sigterm_action) : &KELVO_G(sigquit_action); }

bool ignores(const struct sigaction *action)
{
    return !(action->sa_flags & SA_SIGINFO) && action->sa_handler == SIG_IGN;
}

bool isDefault(const struct sigaction *action)
{
    return !(action->sa_flags & SA_SIGINFO) && action->sa_handler == SIG_DFL;
}

void sigtermHandler(int sig, siginfo_t *info, void *context)
{
    struct sigaction *saved = savedAction(sig);
    if (ignores(saved))
        return;
    terminated = 1;
    if (!isDefault(saved)) {
        if (saved->sa_flags & SA_SIGINFO)
            saved->sa_sigaction(sig, info, context);
        else
            saved->sa_handler(sig);
        return;
    }
    if (!kelvoGlobalsShutdown)
        kelvoReleaseTerminatedResources();
    /* Installed with SA_RESETHAND: the default action ends the process now. */
    kill(kelvoGetPid(), sig);
}

/*
 * True while the engine's signal layer stands between the kernel and the handlers of the termination
 * signals: it resets its table of handlers at every request start and points the kernel's action of
 * each signal of its set (SIGTERM and SIGQUIT among them) at its own deferring handler, which holds
 * a signal that comes inside its critical sections until they end.
 */
bool engineDispatchesTermSignals(void)
{
#ifdef ZEND_SIGNALS
    return SIGG(active) && SIGG(reset);
#else
    return false;
#endif
}

void installTermHandler(int sig)
{
    struct sigaction *saved = savedAction(sig);
    zend_sigaction(sig, nullptr, saved);
    if (ignores(saved))
        return;
#ifdef ZEND_SIGNALS
    /* The kernel's side is in place already: the entry in the engine's table is all that changes,
     * where zend_sigaction would add a sigaction and an unblock, every request. */
    if (engineDispatchesTermSignals()) {
        SIGG(handlers)[sig - 1].flags = SA_SIGINFO | SA_RESETHAND;
        SIGG(handlers)[sig - 1].handler = reinterpret_cast<void *>(sigtermHandler);
        return;
    }
#endif
    struct sigaction action {};
    action.sa_sigaction = sigtermHandler;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGIO);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGQUIT);
    zend_sigaction(sig, &action, nullptr);
}

/* Holds off the termination handlers and SIGIO's work for a scope: a deferral enters the engine's
 * critical section too, which is enough when the engine dispatches them (no system call); else the
 * termination signals are blocked besides. */
class TermSignalsHeld {
  public:
    TermSignalsHeld()
    {
        kelvoDeferSignals();
        if (!engineDispatchesTermSignals())
            blocked_ = kelvoBlockTermSignals(&old_) == 0;
    }
    ~TermSignalsHeld()
    {
        if (blocked_)
            kelvoRestoreTermSignals(&old_);
        kelvoUndeferSignals();
    }
    TermSignalsHeld(const TermSignalsHeld &) = delete;
    TermSignalsHeld &operator=(const TermSignalsHeld &) = delete;

  private:
    bool blocked_ = false;
    sigset_t old_;
};

void foldStats(void)
{
    if (!kelvoSharedData)
        return;
    static constexpr int folded[] = {0, 1, 2, 4, 5, 6, 7, 8, 10, 11};
    for (int i : folded) {
        if (KELVO_G(stats)[i]) {
            __atomic_add_fetch(&kelvoSharedData->stats[i], KELVO_G(stats)[i], __ATOMIC_RELAXED);
            KELVO_G(stats)[i] = 0;
        }
    }
}

void setActive(bool active)
{
    TermSignalsHeld held;
    if (active && !kelvoRequestActive) {
        kelvoRequestActive = 1;
        requestPid = kelvoGetPid();
        countRequestStart();
    } else if (!active && kelvoRequestActive) {
        countRequestEnd();
        kelvoRequestActive = 0;
    }
}

} // namespace

void kelvoLifecycleStartup(void)
{
    /* A server's parent that shut the module down starts it again in the same image (Apache's, on a
     * graceful restart, when the module stays loaded): its children inherit this. */
    kelvoShutdown = 0;
    static bool installed;
    if (!installed)
        installed = atexit(atexitHandler) == 0;
    kelvoGetPid();
}

void kelvoRequestForkChild(void)
{
    if (kelvoRequestActive) {
        countRequestStart();
        requestPid = kelvoGetPid();
    }
}

void kelvoReleaseTerminatedResources(void)
{
    if (terminationCleaned)
        return;
    terminationCleaned = 1;
    if (kelvoRequestActive && requestPid == kelvoGetPid()) {
        countRequestEnd();
        kelvoRequestActive = 0;
    }
    if (!kelvoSharedData)
        return;
    if (kelvoReader.rec && kelvoReader.pid == uint32_t(kelvoGetPid())) {
        if (kelvoReader.active)
            kelvoGlobalEpochEnd();
        kelvoGlobalEpochRelease();
    }
    kelvoQueueDetach();
    kelvoReleaseProcessAttachments();
}

int kelvoRequestStartup(void)
{
    uint64_t start = kelvoNowMicros();
    installTermHandler(SIGTERM);
    installTermHandler(SIGQUIT);
    setActive(true);
    kelvoRespCmdForgetSpare();
    if (kelvoSharedData) {
        kelvoLogDebug("%s:%d RINIT - Requests (%d total, %d active, %d max)", KELVO_LOG_SITE,
                      int(kelvoSharedData->requests.total), int(kelvoSharedData->requests.active),
                      int(kelvoSharedData->requests.peak));
    }
    memset(KELVO_G(stats), 0, sizeof KELVO_G(stats));
    kelvoLinksDisarm();
    KELVO_G(stats)[10] += kelvoNowMicros() - start;
    return SUCCESS;
}

int kelvoRequestShutdown(void)
{
    kelvoListenersRequestEnd();
    kelvoSharedRequestEnd();
    return SUCCESS;
}

int kelvoRequestPostDeactivate(void)
{
    uint64_t start = kelvoNowMicros();
    if (kelvoSharedData && kelvoQueueHeld())
        kelvoQueueDetach();
    if (kelvoCacheUsable()) {
        kelvoCmsFoldReads();
        uint64_t interval = 50000 + uint64_t(kelvoGetPid() % 1024);
        if (start - lastPeriodic >= interval) {
            lastPeriodic = start;
            kelvoRunPeriodicTasks(start);
            kelvoLeaseCheckArmedHolders(start);
        }
    }
    {
        /* What a SIGIO or a termination would find mid-way is held off until both are done. */
        TermSignalsHeld held;
        setActive(false);
        kelvoLinksArm();
    }
    KELVO_G(stats)[11] += kelvoNowMicros() - start;
    foldStats();
    kelvoRespCmdDropSpare();
    return SUCCESS;
}
