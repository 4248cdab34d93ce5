/* Preloaded before the sanitizers' runtime: the engine opens modules with RTLD_DEEPBIND, which
 * that runtime refuses (a module bound to its own symbols would bypass its interceptors). */
#define _GNU_SOURCE
#include <dlfcn.h>

void *dlopen(const char *file, int mode)
{
    static void *(*next)(const char *, int);
    if (!next) {
        next = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
    }
    return next(file, mode & ~RTLD_DEEPBIND);
}
