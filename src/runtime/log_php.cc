/*
 * The engine's side of logging: the start-up warning, with its reason, when
 * the log cannot be opened, and what gives the crash report this process's figures
 * (kelvoLogHooks).
 */
#include "runtime/kelvo.h"
#include "runtime/log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

void kelvoEngineRuntimeStats(kelvoRuntimeStats *out)
{
    out->uptime = static_cast<int64_t>(time(nullptr) - KELVO_G(start_time));
}

void kelvoLogSetup(const char *level, const char *file)
{
    if (kelvoLogConfigure(level, file))
        return;
    int error = errno;
    if (!file || !*file)
        php_error_docref(nullptr, E_WARNING,
                         "Can't open log file '': kelvo.logfile is unset (give a path, stdout or stderr)");
    else
        php_error_docref(nullptr, E_WARNING, "Can't open log file '%s': %s", file, strerror(error));
}
