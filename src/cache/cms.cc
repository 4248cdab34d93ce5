/* The count-min sketch, its kernels, and the admission rule. */
#include "cache/cms.h"
#include "cache/cache.h"
#include "cache/process.h"
#include "runtime/fatal.h"
#include "runtime/clock.h"
#include "runtime/lifecycle.h"
#include "shm/atomics.h"
#include "shm/lock.h"
#include "shm/shared.h"
#include "shm/shmalloc.h"

#include <immintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Alias for this process's kernel table: useTier fills its two pointers, and kelvoCmsCounts and
// kelvoCmsLoadFactor call through them.
constexpr kelvoCacheProcess::Kernels &kernels = kelvoCacheProc.kernels;

/* --- kernels ----------------------------------------------------------------------- */

void cmsCountsStd(const kelvoCms *cms, const kelvoCmsIndex *idx, uint64_t *reads, uint64_t *writes)
{
    // Starting at the largest value lets the first row's counters become the minimum, so a one-row
    // sketch returns that row's counts as they are.
    uint64_t r = UINT64_MAX, w = UINT64_MAX;
    for (uint32_t i = 0; i < cms->depth; i++) {
        const kelvoCmsCell &cell = cms->rows[i][idx->at[i]];
        // Each counter is loaded on its own, so while others add, reads and writes may come from
        // different moments.
        uint64_t cr = __atomic_load_n(&cell.reads, __ATOMIC_RELAXED);
        uint64_t cw = __atomic_load_n(&cell.writes, __ATOMIC_RELAXED);
        r = cr < r ? cr : r;
        w = cw < w ? cw : w;
    }
    *reads = r;
    *writes = w;
}

/* Both minimums in one register; signed compares equal the unsigned ones below 2^63. */
__attribute__((target("sse4.2"))) void cmsCountsSse(const kelvoCms *cms, const kelvoCmsIndex *idx, uint64_t *reads,
                                                    uint64_t *writes)
{
    // Starts at INT64_MAX, not UINT64_MAX, because the compare below is signed; UINT64_MAX would
    // read as -1 and no cell would ever replace it.
    __m128i low = _mm_set1_epi64x(INT64_MAX);
    for (uint32_t i = 0; i < cms->depth; i++) {
        // An aligned load needs each cell on a 16-byte boundary, which kelvoCmsCell's alignment
        // and the 64-byte aligned cell block give. Lane 0 holds reads and lane 1 holds writes.
        __m128i cell = _mm_load_si128(reinterpret_cast<const __m128i *>(&cms->rows[i][idx->at[i]]));
        // All-ones in each 64-bit lane where the running minimum is larger. The blend then takes
        // the cell there, so each lane keeps its own minimum.
        __m128i greater = _mm_cmpgt_epi64(low, cell);
        low = _mm_blendv_epi8(low, cell, greater);
    }
    alignas(16) uint64_t out[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(out), low);
    *reads = out[0];
    *writes = out[1];
}

// Rows lie back to back in one block (row i starts at cell i × width), so the first `rows` rows
// are one run of cells from rows[0].
uint64_t cmsNonZerosStd(const kelvoCms *cms, uint32_t rows)
{
    const kelvoCmsCell *cell = cms->rows[0];
    uint64_t total = uint64_t(rows) * cms->width, count = 0;
    for (uint64_t i = 0; i < total; i++)
        count += (cell[i].reads | cell[i].writes) != 0;
    return count;
}

__attribute__((target("sse4.2"))) uint64_t cmsNonZerosSse(const kelvoCms *cms, uint32_t rows)
{
    const auto *cell = reinterpret_cast<const __m128i *>(cms->rows[0]);
    uint64_t total = uint64_t(rows) * cms->width, count = 0;
    for (uint64_t i = 0; i < total; i++) {
        __m128i v = _mm_load_si128(cell + i);
        // testz is 1 only when every bit of the cell is zero, so the negation counts a cell with a
        // nonzero counter.
        count += !_mm_testz_si128(v, v);
    }
    return count;
}

/* Four cells per load: a cell counts when either of its two lanes is not zero. */
__attribute__((target("avx512f"))) uint64_t cmsNonZerosAvx512(const kelvoCms *cms, uint32_t rows)
{
    // Four 16-byte cells fill one 64-byte load, so the width must be a multiple of 4; the
    // power-of-two widths of at least 512 from roundWidth are.
    kelvoAssert((cms->width & 3) == 0);
    const auto *cell = reinterpret_cast<const __m512i *>(cms->rows[0]);
    uint64_t loads = uint64_t(rows) * cms->width / 4, count = 0;
    for (uint64_t i = 0; i < loads; i++) {
        __m512i v = _mm512_load_si512(cell + i);
        // One mask bit per 64-bit lane: bit 2k is cell k's reads and bit 2k+1 its writes. Example:
        // lanes 0b0110 gives (0b0110 | 0b0011) & 0x55 = 0b0101, so 2 cells count.
        unsigned lanes = _mm512_test_epi64_mask(v, v);
        unsigned cells = (lanes | (lanes >> 1)) & 0x55;
        count += __builtin_popcount(cells);
    }
    return count;
}

bool haveTier(kelvoCmsKernelTier tier)
{
    // Makes the feature checks below valid even when this runs before the runtime's own processor
    // detection.
    __builtin_cpu_init();
    switch (tier) {
    case KELVO_CMS_TIER_PLAIN:
        return true;
    case KELVO_CMS_TIER_SSE:
        return __builtin_cpu_supports("sse4.2");
    case KELVO_CMS_TIER_AVX512:
        return __builtin_cpu_supports("avx512f");
    }
    // Reached only for a value outside the enum.
    return false;
}

void useTier(kelvoCmsKernelTier tier)
{
    // The counts kernel exists only in plain and SSE forms, so the AVX-512 tier uses the SSE one;
    // only the non-zero scan has an AVX-512 form.
    kernels.cmsCounts = tier == KELVO_CMS_TIER_PLAIN ? cmsCountsStd : cmsCountsSse;
    kernels.cmsNonZeros = tier == KELVO_CMS_TIER_AVX512 ? cmsNonZerosAvx512
                          : tier == KELVO_CMS_TIER_SSE  ? cmsNonZerosSse
                                                        : cmsNonZerosStd;
}

/* --- cells ------------------------------------------------------------------------- */

kelvoCmsCell *firstCell(const kelvoCms *cms) { return cms->rows[0]; }

// Claims chunks of cells with fetch-and-add until `most` are cleared or the cursor passes the last
// cell. It returns how many this call cleared. Several processes may run it at once on disjoint
// ranges.
uint64_t flushStep(kelvoCms *cms, uint64_t most)
{
    uint64_t cleared = 0;
    while (cleared < most) {
        // The cursor is compared unsigned, so the idle value -1 reads as UINT64_MAX and stops
        // here. This also keeps finished flushes from pushing the cursor further.
        if (uint64_t(__atomic_load_n(&cms->clear_cursor, __ATOMIC_RELAXED)) >= cms->cells)
            break;
        // Takes the smaller of what is left and one chunk. Example: most 2500 claims 1024, 1024,
        // then 452.
        uint64_t want = most - cleared < KELVO_CMS_FLUSH_CHUNK ? most - cleared : KELVO_CMS_FLUSH_CHUNK;
        uint64_t start = uint64_t(__atomic_fetch_add(&cms->clear_cursor, int64_t(want), __ATOMIC_RELAXED));
        // Another caller may have taken the last cells between the check above and this add.
        if (start >= cms->cells)
            break;
        // Clamps the last chunk. Example: with 2560 cells, start 2048 and want 1024, only 512
        // cells are cleared.
        uint64_t end = start + want < cms->cells ? start + want : cms->cells;
        /* Plain stores: an add racing with the clear of its cell may be lost, and that is fine. */
        memset(static_cast<void *>(firstCell(cms) + start), 0, (end - start) * sizeof(kelvoCmsCell));
        cleared += end - start;
    }
    return cleared;
}

void addToRows(kelvoCms *cms, const kelvoCmsIndex *idx, kelvoCmsCounter counter, uint64_t count)
{
    kelvoAssert(cms != NULL && cms->depth <= KELVO_CMS_MAX_DEPTH);
    // Every add first clears up to one chunk of a pending flush, so a flush's cost spreads over
    // later increments.
    flushStep(cms, KELVO_CMS_FLUSH_CHUNK);
    for (uint32_t i = 0; i < cms->depth; i++) {
        kelvoCmsCell &cell = cms->rows[i][idx->at[i]];
        // Any counter value other than KELVO_CMS_WRITES goes to reads.
        __atomic_fetch_add(counter == KELVO_CMS_WRITES ? &cell.writes : &cell.reads, count, __ATOMIC_RELAXED);
    }
}

// Width with the top bit set returns 2^31, since the next power of two would not fit 32 bits.
// Otherwise it rounds up: width 1000 gives 999, clz 22, 1 << 10 = 1024. Width 1024 stays 1024. The
// raise to the minimum keeps width - 1 nonzero for clz.
uint32_t roundWidth(uint32_t width)
{
    if (width & 0x80000000u)
        return 0x80000000u;
    if (width < KELVO_CMS_MIN_WIDTH)
        width = KELVO_CMS_MIN_WIDTH;
    return uint32_t(1) << (32 - __builtin_clz(width - 1));
}

uint64_t sketchSeed(void)
{
    uint64_t seed = 0;
    // kelvoKernelRandom returns 0 when it filled the seed. Without kernel randomness or shared
    // data the seed is 0.
    if (kelvoKernelRandom(&seed, sizeof seed) == 0)
        return seed;
    /* Still unknown outside the process tree: the shared seed came from the kernel. */
    return kelvoSharedData ? kelvoCache()->seed * 0x9E3779B97F4A7C15ull : 0;
}

/* --- the write table --------------------------------------------------------------- */

/*
 * A slot: key tag (24 bits) | milliseconds (16 bits) | processes that reported it (24 bits).
 * The window spans how late a busy worker may read an invalidation that reached the others.
 */
constexpr uint64_t WRITE_WINDOW_MSEC = 250;

// Unpack the slot layout described above; the time keeps only 16 bits, so it wraps every 65536 ms.
uint64_t slotTag(uint64_t slot) { return slot >> 40; }
uint64_t slotTime(uint64_t slot) { return (slot >> 24) & 0xFFFF; }
uint64_t slotSeen(uint64_t slot) { return slot & 0xFFFFFF; }
uint64_t makeSlot(uint64_t tag, uint64_t msec, uint64_t seen)
{
    return (tag & 0xFFFFFF) << 40 | (msec & 0xFFFF) << 24 | (seen & 0xFFFFFF);
}

/* True when this report is a new write; the slot then records it. */
bool claimWrite(uint64_t *slot, uint64_t hash, uint32_t reporter, uint64_t nowMsec)
{
    // The tag uses hash bits 40 to 63 and the slot index uses the low bits. Reporter numbers 24
    // apart share one bit.
    uint64_t tag = (hash >> 40) & 0xFFFFFF, bit = uint64_t(1) << (reporter % KELVO_CMS_REPORTERS);
    uint64_t old = __atomic_load_n(slot, __ATOMIC_RELAXED);
    for (;;) {
        // The age is taken modulo 2^16 to survive the wrap. Example: stored 65530, now 65636 gives
        // an age of 106 < 250, so the slot is recent. An all-zero slot is empty.
        bool recent = old != 0 && slotTag(old) == tag && ((nowMsec - slotTime(old)) & 0xFFFF) < WRITE_WINDOW_MSEC;
        /* A process reports each write once per link: a second report of its own is a new write. */
        bool echo = recent && !(slotSeen(old) & bit);
        // An echo only adds its bit and keeps the first report's time, so the window is not
        // extended. Anything else restarts the slot with this reporter alone, evicting another key
        // that shared the slot.
        uint64_t next = echo ? old | bit : makeSlot(tag, nowMsec, bit);
        // On failure `old` is reloaded and the decision is made again.
        if (__atomic_compare_exchange_n(slot, &old, next, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            return !echo;
    }
}

} // namespace

/* --- set-up ---------------------------------------------------------------------------- */

void kelvoCmsGlobalInit(void)
{
    // Picks the highest tier this processor supports.
    useTier(haveTier(KELVO_CMS_TIER_AVX512) ? KELVO_CMS_TIER_AVX512
            : haveTier(KELVO_CMS_TIER_SSE)  ? KELVO_CMS_TIER_SSE
                                            : KELVO_CMS_TIER_PLAIN);
}

bool kelvoCmsForceTier(kelvoCmsKernelTier tier)
{
    if (!haveTier(tier))
        return false;
    useTier(tier);
    return true;
}

kelvoCms *kelvoCmsCreate(uint32_t depth, uint32_t width)
{
    if (depth > KELVO_CMS_MAX_DEPTH)
        kelvoPanic("CMS depth of %u is > the max depth of %u", depth, KELVO_CMS_MAX_DEPTH);
    // A null kernel means kelvoCmsGlobalInit has not run.
    if (!kernels.cmsCounts)
        kelvoPanic("kelvoCmsGlobalInit() was not called");
    // Depth 0 gives one row.
    uint32_t rows = depth ? depth : 1;
    width = roundWidth(width);
    uint64_t cells = uint64_t(rows) * width;
    // The header always reserves KELVO_CMS_MAX_DEPTH row pointers and is followed by the write
    // table. calloc leaves every slot 0, which claimWrite takes as empty.
    size_t head = sizeof(kelvoCms) + KELVO_CMS_MAX_DEPTH * sizeof(kelvoCmsCell *);
    auto *block = static_cast<char *>(kelvoShCalloc(1, head + KELVO_CMS_WRITE_SLOTS * sizeof(uint64_t)));
    if (!block)
        return nullptr;
    // Rejects a cell count whose byte size would not fit size_t, giving back the header first.
    if (cells > SIZE_MAX / sizeof(kelvoCmsCell)) {
        kelvoShFree(block);
        return nullptr;
    }
    auto *cell = static_cast<kelvoCmsCell *>(kelvoShMallocAligned64(cells * sizeof(kelvoCmsCell)));
    if (!cell) {
        kelvoShFree(block);
        return nullptr;
    }
    // Cells start at zero so every count begins at 0.
    memset(static_cast<void *>(cell), 0, cells * sizeof(kelvoCmsCell));
    auto *cms = reinterpret_cast<kelvoCms *>(block);
    cms->rows = reinterpret_cast<kelvoCmsCell **>(block + sizeof(kelvoCms));
    for (uint32_t i = 0; i < rows; i++)
        cms->rows[i] = cell + uint64_t(i) * width;
    cms->recent = reinterpret_cast<uint64_t *>(block + head);
    cms->seed = sketchSeed();
    cms->depth = rows;
    cms->width = width;
    cms->mask = width - 1;
    // Idle until kelvoCmsFlush sets it to 0; flushStep does nothing before that.
    cms->clear_cursor = -1;
    cms->cells = cells;
    return cms;
}

/* --- reads, counted per process and added in batches ------------------------------------------ */

namespace {

using PendingReads = kelvoCacheProcess::PendingReads;
constexpr kelvoCacheProcess::SketchReads &pending = kelvoCacheProc.reads;

PendingReads &pendingSlot(const kelvoCms *cms, uint64_t hash)
{
    // The sketch's address is mixed in so the same key in two sketches lands in different slots.
    // Keys sharing a slot push each other out.
    auto mix = hash ^ (reinterpret_cast<uintptr_t>(cms) >> 6);
    return pending.slots[mix & (KELVO_PENDING_READ_SLOTS - 1)];
}

// The table belongs to one pid and arena, the arena told by the shared cache seed. A forked child
// or new arena zeroes it, dropping counts it did not gather, and gets false. Without shared data
// it is never owned and resets every time.
bool pendingOwned(void)
{
    uint32_t pid = uint32_t(kelvoGetPid());
    uint64_t arena = kelvoSharedData ? kelvoCache()->seed : 0;
    if (pending.pid == pid && pending.arena == arena && arena != 0)
        return true;
    memset(pending.slots, 0, sizeof pending.slots);
    pending.pid = pid;
    pending.arena = arena;
    pending.any = false;
    return false;
}

// Re-derives the key's row indexes from the stored hash and adds the whole batch to the slot's own
// sketch.
void foldSlot(PendingReads &p)
{
    if (p.count == 0)
        return;
    kelvoCmsIndex idx;
    kelvoCmsDeriveHash(p.cms, &idx, p.hash);
    kelvoCmsIncrBy(p.cms, &idx, KELVO_CMS_READS, p.count);
    p.count = 0;
}

/* Adds what this process holds of one key before its counts are read here. */
void foldKey(const kelvoCms *cms, uint64_t hash)
{
    PendingReads &p = pendingSlot(cms, hash);
    // Only when the slot holds exactly this key and sketch, and the table is this process's.
    if (p.cms == cms && p.hash == hash && pendingOwned())
        foldSlot(p);
}

} // namespace

void kelvoCmsFree(kelvoCms *cms)
{
    if (!cms)
        return;
    // Clears slots naming this sketch so no later fold adds to freed cells.
    for (PendingReads &p : pending.slots)
        if (p.cms == cms)
            p = {};
    // rows[0] is the start of the cell block; the header block is freed after it.
    kelvoShFreeAligned64(cms->rows[0]);
    kelvoShFree(cms);
}

/* --- counting ---------------------------------------------------------------------------- */

void kelvoCmsDeriveHash(const kelvoCms *cms, kelvoCmsIndex *idx, uint64_t hash)
{
    // Row i takes (lo + i × hi) & mask. Example: mask 511, lo 10, hi 3 gives 10, 13, 16, and so
    // on.
    uint32_t lo = uint32_t(hash) ^ uint32_t(cms->seed);
    /* Odd, so that with a power-of-two width the rows never fall on one cell. */
    uint32_t hi = (uint32_t(hash >> 32) ^ uint32_t(cms->seed >> 32)) | 1;
    for (uint32_t i = 0; i < cms->depth; i++)
        idx->at[i] = (lo + i * hi) & cms->mask;
}

void kelvoCmsIncr(kelvoCms *cms, const kelvoCmsIndex *idx, kelvoCmsCounter counter) { addToRows(cms, idx, counter, 1); }

void kelvoCmsIncrBy(kelvoCms *cms, const kelvoCmsIndex *idx, kelvoCmsCounter counter, uint64_t count)
{
    // A zero count also skips the flush step.
    if (count != 0)
        addToRows(cms, idx, counter, count);
}

void kelvoCmsCounts(const kelvoCms *cms, const kelvoCmsIndex *idx, uint64_t *reads, uint64_t *writes)
{
    kelvoAssert(cms != NULL && idx != NULL && reads != NULL && writes != NULL && kernels.cmsCounts != NULL);
    kernels.cmsCounts(cms, idx, reads, writes);
}

void kelvoCmsKeyStats(const kelvoCms *cms, uint64_t *reads, uint64_t *writes, const char *key, size_t length)
{
    kelvoAssert(key != NULL && reads != NULL && writes != NULL);
    *reads = *writes = 0;
    if (!cms)
        return;
    uint64_t hash = kelvoCacheHash(key, length);
    // Adds this process's held reads of the key so its own lookups show in the counts.
    foldKey(cms, hash);
    kelvoCmsIndex idx;
    kelvoCmsDeriveHash(cms, &idx, hash);
    kelvoCmsCounts(cms, &idx, reads, writes);
}

uint64_t kelvoCmsLoadFactor(const kelvoCms *cms, uint32_t rows)
{
    kelvoAssert(cms != NULL && rows > 0 && rows <= cms->depth && kernels.cmsNonZeros != NULL);
    return kernels.cmsNonZeros(cms, rows);
}

void kelvoCmsFlush(kelvoCms *cms, uint64_t nowUsec)
{
    kelvoAssert(cms != NULL);
    // Only stamps the time; the cells are cleared later by flush steps once the cursor is 0.
    __atomic_store_n(&cms->last_flush, nowUsec, __ATOMIC_RELAXED);
    /*
     * Pairs with no consume: the cursor's readers only take cells from it, and a count racing the
     * clear may be lost anyway. The publish is kept as it was written; it costs nothing here.
     */
    kelvoPublish(&cms->clear_cursor, 0);
}

uint64_t kelvoCmsFlushStep(kelvoCms *cms, uint64_t most)
{
    kelvoAssert(cms != NULL);
    return flushStep(cms, most);
}

uint32_t kelvoCmsReporter(void)
{
    /* Numbered in turn rather than by process id: workers running together get distinct bits. */
    kelvoCacheProcess::Reporter &me = kelvoCacheProc.reporter;
    uint32_t pid = uint32_t(kelvoGetPid());
    // A forked child has a new pid and draws a new number. Without shared data the previous number
    // stays. Numbers are never reused; claimWrite folds them modulo 24.
    if (me.pid != pid && kelvoSharedData) {
        me.number = __atomic_fetch_add(&kelvoSharedData->periodic.reporters, 1, __ATOMIC_RELAXED);
        me.pid = pid;
    }
    return me.number;
}

void kelvoEndpointCountWrite(kelvoEndpoint *ep, uint64_t keyHash)
{
    if (!ep)
        return;
    if (kelvoCms *cms = kelvoConsume(&ep->cms)) { // pairs with kelvoEndpointBindSketch's set-once
        kelvoCmsCountWrite(cms, keyHash, kelvoCmsReporter(), kelvoMonotonicMillis());
    }
}

void kelvoCmsCountWrite(kelvoCms *cms, uint64_t hash, uint32_t reporter, uint64_t nowMsec)
{
    // The low 10 hash bits choose the slot. A report that is not new leaves the counts alone.
    if (!claimWrite(&cms->recent[hash & (KELVO_CMS_WRITE_SLOTS - 1)], hash, reporter, nowMsec))
        return;
    kelvoCmsIndex idx;
    kelvoCmsDeriveHash(cms, &idx, hash);
    kelvoCmsIncr(cms, &idx, KELVO_CMS_WRITES);
}

void kelvoCmsCountRead(kelvoCms *cms, uint64_t hash)
{
    PendingReads &p = pendingSlot(cms, hash);
    // count > 0 excludes empty and just-folded slots, which take the path below. Example: the
    // 256th read of a key folds the batch.
    if (p.cms == cms && p.hash == hash && p.count > 0) {
        if (++p.count >= KELVO_CMS_READ_BATCH && pendingOwned())
            foldSlot(p);
        return;
    }
    /* A new key takes the slot: what it held goes to its own sketch, and the table is claimed for
     * this process and arena when it was not yet. */
    if (pendingOwned())
        foldSlot(p);
    p = {cms, hash, 1};
    pending.any = true;
}

void kelvoCmsFoldReads(void)
{
    // `any` skips the scan of every slot when nothing was recorded since the last fold.
    if (!pending.any || !pendingOwned())
        return;
    for (PendingReads &p : pending.slots)
        foldSlot(p);
    pending.any = false;
}

/* --- admission ------------------------------------------------------------------------------ */

double kelvoCmsRatio(uint64_t reads, uint64_t writes, uint32_t formula)
{
    // Example: 30 reads and 0 writes give 30. Scaled, the exponent is 1 + 0.01 ln 32, about 1.035,
    // giving about 33.8.
    uint64_t w = writes ? writes : 1;
    double ratio = double(reads) / double(w);
    switch (formula) {
    case 0:
        return ratio;
    case 1:
        return pow(ratio, 1.0 + 0.01 * log(double(reads + w + 1)));
    }
    kelvoUnreachable();
}

int kelvoCmsAdmit(const kelvoCms *cms, const kelvoAdmissionRule *rule, const char *key, size_t length, uint64_t hash)
{
    if (!cms)
        return 0;
    // Counts are read, and this process's reads folded, even when the rule is off.
    foldKey(cms, hash);
    kelvoCmsIndex idx;
    kelvoCmsDeriveHash(cms, &idx, hash);
    uint64_t reads, writes;
    kelvoCmsCounts(cms, &idx, &reads, &writes);
    if (!rule->enabled)
        return 0;
    uint64_t events = reads + writes;
    // The magnitude of minEvents is the threshold and its sign decides below it. Example: -10 with
    // 4 events returns 1, so the reply is not stored.
    uint64_t least = uint64_t(rule->minEvents < 0 ? -int64_t(rule->minEvents) : int64_t(rule->minEvents));
    if (events < least) {
        kelvoShLog(KELVO_LL_DEBUG, "SCACHE - SKIP '%.*s' (enabled: %s , events: %lu)", int(length), key, "true",
                   static_cast<unsigned long>(events));
        return rule->minEvents < 0 ? 1 : 0;
    }
    double ratio = kelvoCmsRatio(reads, writes, rule->formula);
    // Strictly greater: minRatio 2 with 10 reads and 5 writes gives exactly 2, so the reply is
    // filtered.
    if (ratio > rule->minRatio) {
        kelvoShLog(KELVO_LL_DEBUG, "SCACHE - STORE '%.*s' (%.4f)", int(length), key, ratio);
        return 0;
    }
    kelvoShLog(KELVO_LL_DEBUG, "SCACHE - FILTER '%.*s' (%.4f)", int(length), key, ratio);
    return 1;
}
