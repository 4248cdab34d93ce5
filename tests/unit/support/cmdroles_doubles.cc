// Test doubles of every role function the command rows name, for suites that link the rows
// (commands/cmdrows.cc) without the components that own the roles. A row's slot points at its
// double, so the table reads as the module's does; calling a double ends the test.
#include "commands/cmdroles.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void calledDouble(const char *role)
{
    fprintf(stderr, "the test double of %s was called\n", role);
    abort();
}

} // namespace

#define KELVO_RESP_DOUBLE(fn) \
    int fn(zend_execute_data *, zval *, rrc *, robj *) { calledDouble(#fn); }
#define KELVO_KEYS_DOUBLE(fn) \
    void fn(kelvoQuerySet *, rrc *) { calledDouble(#fn); }
#define KELVO_DEL_DOUBLE(fn) \
    void fn(kelvoQuerySet *, robj *, kelvoReply *) { calledDouble(#fn); }
#define KELVO_RAW_DOUBLE(fn) \
    int fn(kelvoQuerySet *, robj *, int, zval *) { calledDouble(#fn); }
#define KELVO_QUERY_DOUBLE(fn) \
    int fn(zend_execute_data *, zval *, kelvoQuerySet *, robj *) { calledDouble(#fn); }
#define KELVO_CNV_DOUBLE(fn) \
    void fn(rrc *, kelvoQuerySet *) { calledDouble(#fn); }
#define KELVO_GET_DOUBLE(fn) \
    int fn(zval *, kelvoQuerySet *, robj *) { calledDouble(#fn); }
#define KELVO_PUT_DOUBLE(fn) \
    void fn(kelvoQuerySet *, robj *, kelvoReply *) { calledDouble(#fn); }
#define KELVO_CHK_DOUBLE(fn) \
    int fn(kelvoQuerySet *, robj *, kelvoReply *) { calledDouble(#fn); }
#define KELVO_HIT_DOUBLE(fn) \
    bool fn(zval *, robj *, const char *, size_t) { calledDouble(#fn); }
#define KELVO_FMT_DOUBLE(fn) \
    void fn(zval *, kelvoQuerySet *, robj *, kelvoReply *) { calledDouble(#fn); }

KELVO_RESP_ROLES(KELVO_RESP_DOUBLE)
KELVO_KEYS_ROLES(KELVO_KEYS_DOUBLE)
KELVO_DEL_ROLES(KELVO_DEL_DOUBLE)
KELVO_RAW_ROLES(KELVO_RAW_DOUBLE)
KELVO_QUERY_ROLES(KELVO_QUERY_DOUBLE)
KELVO_CNV_ROLES(KELVO_CNV_DOUBLE)
KELVO_GET_ROLES(KELVO_GET_DOUBLE)
KELVO_PUT_ROLES(KELVO_PUT_DOUBLE)
KELVO_CHK_ROLES(KELVO_CHK_DOUBLE)
KELVO_HIT_ROLES(KELVO_HIT_DOUBLE)
KELVO_FMT_ROLES(KELVO_FMT_DOUBLE)
