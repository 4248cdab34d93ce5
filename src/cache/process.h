/*
 * What one process of the cache holds for itself, in one record: the kernels chosen for its
 * processor, the sketch reads it has yet to add to the shared rows, its write-reporter number and
 * key-lease holder word, the invalidation queue it holds and the ring its SIGIO handler fills, the
 * SIGIO disposition it replaced, its view of the periodic tasks, and how its shared maps are being
 * allocated. Process memory, never the arena.
 *
 * Module start-up fills the kernels and the member seed once per process tree; the rest starts
 * zeroed. A forked child starts with a copy of its parent's: a part that must not be inherited
 * records the process it was made for and starts over in another one. The module globals
 * (runtime/kelvo.h) name this record beside them. Engine-free.
 *
 * What is the same in every process stays with its code: the map allocators' descriptor tables,
 * the periodic tasks' engine hooks (filled once at start-up), the interned keys and constant tables.
 */
#ifndef KELVO_CACHE_PROCESS_H
#define KELVO_CACHE_PROCESS_H

#include <csignal>
#include <cstddef>
#include <cstdint>

struct kelvoCms;
struct kelvoCmsIndex;
struct kelvoEndpoint;
struct kelvoInvalidationQueue;

constexpr uint32_t KELVO_PENDING_READ_SLOTS = 256;
constexpr size_t KELVO_RING_BYTES = size_t(1) << 20;
constexpr int KELVO_RING_OVERFLOW_ENDPOINTS = 8;
constexpr int KELVO_HELD_MAPS = 4;

struct kelvoCacheProcess {
    /* The kernels of this processor (cms.cc, hll.cc), chosen at start-up; null before. */
    struct Kernels {
        void (*cmsCounts)(const kelvoCms *cms, const kelvoCmsIndex *idx, uint64_t *reads, uint64_t *writes);
        uint64_t (*cmsNonZeros)(const kelvoCms *cms, uint32_t rows);
        void (*hllMergeDense)(uint8_t *raw, const uint8_t *dense);
    } kernels;

    /* Reads of one key counted here and not yet added to its sketch's shared rows (cms.cc). */
    struct PendingReads {
        kelvoCms *cms;
        uint64_t hash;
        uint32_t count;
    };
    struct SketchReads {
        PendingReads slots[KELVO_PENDING_READ_SLOTS];
        /* Where the counts were made: a forked child's copy is its parent's, and the sketches of
         * another arena (a test's earlier one) are gone. */
        uint32_t pid;
        uint64_t arena;
        bool any; /* a slot may hold reads: without the adaptive cache the periodic fold costs a test */
    } reads;

    /* This process's number among the sketches' write reporters (cms.cc). */
    struct Reporter {
        uint32_t number;
        uint32_t pid;
    } reporter;

    /* This process's key-lease holder word, its id and start time (keylease.cc). */
    struct Holder {
        uint64_t word;
        uint32_t pid;
    } holder;

    /* The shared invalidation queue this process holds (delivery.cc). */
    struct Queue {
        kelvoInvalidationQueue *held;
        uint32_t pid;
    } queue;

    /* What the SIGIO handler marked, for the next request start (delivery.cc). */
    struct Ring {
        alignas(8) char bytes[KELVO_RING_BYTES];
        size_t used;
        kelvoEndpoint *overflowed[KELVO_RING_OVERFLOW_ENDPOINTS]; /* flushed instead: the ring was full */
        int overflowedCount;
    } ring;

    /* The SIGIO handler of idle links: the disposition it replaced until the next request start,
     * and the signals that came once a request had begun, which it left unread (invalidation.cc). */
    struct Sigio {
        struct sigaction previous;
        bool installed;
        uint32_t missed;
    } sigio;

    /* This process's view of the periodic tasks (evict.cc). */
    struct Tasks {
        uint64_t lastRun;
        uint64_t lastFold;
        uint64_t lastEvictCheck;
        uint64_t tableSeen;
        uint64_t pollSeen;
        uint64_t refillSeen;
        uint64_t rateSeen;
        uint64_t lastLog;
        uint32_t cursor; // the random policy's database cursor, drawn on first use
        bool cursorDrawn;
        uint64_t rng;
        uint32_t rngPid;
    } tasks;

    /* The shared maps of cached hashes and sets (keys.cc, rhs_map.cc). */
    struct Maps {
        uint64_t memberSeed;
        void *pending; /* a block the next map allocation returns instead of taking one from the heap */
        size_t pendingBytes;
        bool allocFailed; /* a map allocation the heap refused: how a failed growth is told from one not needed */
        void *held[KELVO_HELD_MAPS]; /* replaced maps held back from retirement; a flush holds one */
        int heldCount;
        int holders;
        size_t measured; /* the map size a throw-away set asked for */
    } maps;
};

/* Zeroed, so it costs no file space: the ring alone is a megabyte. */
extern kelvoCacheProcess kelvoCacheProc;

/*
 * Forgets what the record holds of an arena this process no longer maps (its queue, the ring's
 * marks, sketch reads, reporter number, view of the periodic tasks, map blocks): a start-up later
 * in the same process begins on its new arena as a new process would. The kernels, the holder word
 * and the SIGIO disposition are the process's own and stay.
 */
void kelvoCacheProcessForgetArena(void);

#endif
