/*
 * The orderings processes share the arena under, by name. Every ordered
 * access to shared memory goes through these helpers; the reasoning that
 * needs them is written where they are used, and the cache's as a whole at
 * the top of cache/cache.cc.
 *
 *   publish   (release) Every write before it is visible to a process that
 *             consumes the value it wrote, or a later value of the same
 *             read-modify-write chain. It orders nothing after it.
 *   consume   (acquire) After it, the process sees what the publisher of
 *             the value it read wrote before publishing. It orders nothing
 *             before it. (Acquire, not C++'s memory_order_consume.)
 *   both      A read-modify-write that consumes the value it replaces and
 *             publishes its own: the claim of a shared word, or a count
 *             whose readers go by it.
 *   full      Sequentially consistent: one order every process agrees on,
 *             which alone keeps a store before it ahead of a load after it.
 *             Two processes that each write one word and then read the
 *             other's (the write tickets) need it; publish and consume never
 *             give it.
 *
 * The rule: every publish says which consume it pairs with, and every
 * consume which publish; an ordering that pairs with nothing says why it is
 * kept.
 *
 * Relaxed accesses (statistics, hints, timestamps only compared) order
 * nothing and pair with nothing. They keep the builtin's own spelling with
 * __ATOMIC_RELAXED, so that outside this header __ATOMIC_ means relaxed.
 *
 * The target is x86-64: a consume or publish is a plain move (what they
 * forbid is the compiler's reordering), every read-modify-write is a locked
 * instruction, which is a full barrier for the hardware whatever its order
 * says, and only kelvoFullBarrier emits a fence of its own. Engine-free.
 */
#ifndef KELVO_ATOMICS_H
#define KELVO_ATOMICS_H

#include <type_traits>

/* Takes its type from the pointer only: `kelvoPublish(&word, 0)` stores a zero of the word's type. */
template <typename T>
using kelvoSame = typename std::common_type<T>::type;

/* --- loads and stores ------------------------------------------------------ */

template <typename T>
inline T kelvoConsume(const T *at)
{
    return __atomic_load_n(at, __ATOMIC_ACQUIRE);
}

template <typename T>
inline void kelvoPublish(T *at, kelvoSame<T> value)
{
    __atomic_store_n(at, value, __ATOMIC_RELEASE);
}

/* A load in the one order of every full operation (the write tickets). */
template <typename T>
inline T kelvoLoadFull(const T *at)
{
    return __atomic_load_n(at, __ATOMIC_SEQ_CST);
}

/* --- compare-and-swap: true when `*at` held `*expected` and now holds `desired`, else `*expected` is what it held */

/* Takes a word that guards data (a lock, an owner word): the holder sees what the last one published. */
template <typename T>
inline bool kelvoCasConsume(T *at, T *expected, kelvoSame<T> desired)
{
    return __atomic_compare_exchange_n(at, expected, desired, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

/* Publishes (a list push, a word given back); a failure orders nothing. */
template <typename T>
inline bool kelvoCasPublish(T *at, T *expected, kelvoSame<T> desired)
{
    return __atomic_compare_exchange_n(at, expected, desired, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
}

/* Claims: consumes the value replaced and publishes its own; a failure orders nothing. */
template <typename T>
inline bool kelvoCasBoth(T *at, T *expected, kelvoSame<T> desired)
{
    return __atomic_compare_exchange_n(at, expected, desired, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
}

/* kelvoCasBoth whose failure consumes what it found: a loser may use the winner's value (a set-once pointer). */
template <typename T>
inline bool kelvoCasBothOrConsume(T *at, T *expected, kelvoSame<T> desired)
{
    return __atomic_compare_exchange_n(at, expected, desired, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

/* --- other read-modify-writes; the arithmetic ones return the new value ------- */

template <typename T>
inline T kelvoAddPublish(T *at, kelvoSame<T> n)
{
    return __atomic_add_fetch(at, n, __ATOMIC_RELEASE);
}

template <typename T>
inline T kelvoAddBoth(T *at, kelvoSame<T> n)
{
    return __atomic_add_fetch(at, n, __ATOMIC_ACQ_REL);
}

template <typename T>
inline T kelvoSubBoth(T *at, kelvoSame<T> n)
{
    return __atomic_sub_fetch(at, n, __ATOMIC_ACQ_REL);
}

template <typename T>
inline T kelvoAddFull(T *at, kelvoSame<T> n)
{
    return __atomic_add_fetch(at, n, __ATOMIC_SEQ_CST);
}

template <typename T>
inline T kelvoOrPublish(T *at, kelvoSame<T> bits)
{
    return __atomic_or_fetch(at, bits, __ATOMIC_RELEASE);
}

template <typename T>
inline T kelvoOrFull(T *at, kelvoSame<T> bits)
{
    return __atomic_or_fetch(at, bits, __ATOMIC_SEQ_CST);
}

/* Stores `value` and returns what it replaced. */
template <typename T>
inline T kelvoExchangeBoth(T *at, kelvoSame<T> value)
{
    return __atomic_exchange_n(at, value, __ATOMIC_ACQ_REL);
}

/* --- barriers ---------------------------------------------------------------------------- */

/* No load after it is performed before a store before it is visible: the one fence x86-64 pays for. */
inline void kelvoFullBarrier(void) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

/* Relaxed stores after it are published with the accesses before it (a sequence word's writer). */
inline void kelvoPublishBarrier(void) { __atomic_thread_fence(__ATOMIC_RELEASE); }

/* Relaxed loads before it are consumed with the accesses after it (a sequence word's reader). */
inline void kelvoConsumeBarrier(void) { __atomic_thread_fence(__ATOMIC_ACQUIRE); }

/* Orders against this process's own signal handlers only: the compiler's barrier, no instruction. */
inline void kelvoSignalBarrier(void) { __atomic_signal_fence(__ATOMIC_SEQ_CST); }

#endif
