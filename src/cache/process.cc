/* The cache's process record. */
#include "cache/process.h"

kelvoCacheProcess kelvoCacheProc;

void kelvoCacheProcessForgetArena(void)
{
    kelvoCacheProcess &p = kelvoCacheProc;
    p.reads = {};
    p.reporter = {};
    p.queue = {};
    /* The ring's bytes are left as they are: touching the megabyte would only commit its pages. */
    p.ring.used = 0;
    p.ring.overflowedCount = 0;
    for (kelvoEndpoint *&endpoint : p.ring.overflowed)
        endpoint = nullptr;
    p.tasks = {};
    p.maps = {};
}
