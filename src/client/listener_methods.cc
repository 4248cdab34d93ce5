/* The listener methods of Kelvo\Kelvo: onInvalidated, onFlushed, listen and dispatchEvents, on a readied link. */
#include "client/listeners.h"
#include "client/connection.h"
#include "runtime/exception.h"

namespace {

// The link must reach the ready state, or an exception is thrown. Returns true only when
// kelvoListenerUpdate gives 0; a null callable removes the listener registered under the same mask
// and pattern.
void updateListener(INTERNAL_FUNCTION_PARAMETERS, uint32_t mask, zend_string *pattern, zend_fcall_info *fci,
                    zend_fcall_info_cache *fcc)
{
    robj *ro = kelvoGetObjectZVal(ZEND_THIS);
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        kelvoThrowException(KELVO_ERR_OTHER, "Must be connected to listen for invalidations");
        RETURN_THROWS();
    }
    RETURN_BOOL(kelvoListenerUpdate(ro, mask, pattern, fci, fcc) == 0);
}

} // namespace

extern "C" {

ZEND_METHOD(Kelvo_Kelvo, onInvalidated)
{
    kelvoListenerArgs args;
    // A negative result means an exception is already thrown. Zero means an empty pattern, already
    // warned about, so the method returns false.
    if (int read = kelvoListenerReadArgs(execute_data, true, &args); read <= 0) {
        if (read < 0)
            RETURN_THROWS();
        RETURN_FALSE;
    }
    if (!kelvoRequireSharedCache())
        RETURN_FALSE;
    updateListener(INTERNAL_FUNCTION_PARAM_PASSTHRU, kelvoListenInvalidated, args.pattern, &args.fci, &args.fcc);
}

ZEND_METHOD(Kelvo_Kelvo, onFlushed)
{
    kelvoListenerArgs args;
    // Without a pattern the reader only gives -1 or 1, so zero needs no case here.
    if (kelvoListenerReadArgs(execute_data, false, &args) < 0)
        RETURN_THROWS();
    if (!kelvoRequireSharedCache())
        RETURN_FALSE;
    updateListener(INTERNAL_FUNCTION_PARAM_PASSTHRU, kelvoListenFlushed, nullptr, &args.fci, &args.fcc);
}

ZEND_METHOD(Kelvo_Kelvo, listen)
{
    // The shared cache is checked before the arguments are read, unlike in onInvalidated and
    // onFlushed.
    if (!kelvoRequireSharedCache())
        RETURN_FALSE;
    kelvoListenerArgs args;
    if (kelvoListenerReadArgs(execute_data, false, &args) < 0)
        RETURN_THROWS();
    // Registers a single listener for both event types under the wildcard pattern.
    updateListener(INTERNAL_FUNCTION_PARAM_PASSTHRU, kelvoListenInvalidated | kelvoListenFlushed, nullptr, &args.fci,
                   &args.fcc);
}

ZEND_METHOD(Kelvo_Kelvo, dispatchEvents)
{
    ZEND_PARSE_PARAMETERS_NONE();
    if (!kelvoRequireSharedCache())
        RETURN_FALSE;
    robj *ro = kelvoGetObjectZVal(ZEND_THIS);
    if (kelvoSyncObject(ro, KELVO_LINK_READY, false) != 0) {
        kelvoThrowException(KELVO_ERR_OTHER, "Must be connected to dispatch invalidation callbacks");
        RETURN_THROWS();
    }
    // This is the number of listeners called. A negative value means one could not be invoked, and
    // it is turned into an exception.
    int count = kelvoInvalidationsDispatch();
    if (count < 0) {
        kelvoThrowException(KELVO_ERR_OTHER, "Error invoking invalidation callback(s)");
        RETURN_THROWS();
    }
    RETURN_LONG(count);
}

} // extern "C"
