/* The key-lease table: acquisition, release, generations and dead holders. */
#include "cache/keylease.h"
#include "cache/process.h"
#include "shm/lock.h"
#include "shm/shmalloc.h"
#include "runtime/lifecycle.h"

#include <cstring>

uint64_t kelvoLeaseHeldMs;

namespace {

constexpr uint64_t START_MASK = 0xffffffffULL;
/* The start half of a slot whose dead holder is being cleared by the process named in the id half. */
constexpr uint64_t REAPING = START_MASK;

uint64_t holderWord(uint32_t pid, uint64_t start) { return uint64_t(pid) | (start & START_MASK) << 32; }
uint32_t holderPid(uint64_t word) { return uint32_t(word); }
uint64_t holderStart(uint64_t word) { return word >> 32; }

/* Pairs with kelvoLeaseToken: what was stored under the old generation is not served again. */
void raise(kelvoLeaseSlot *slot) { kelvoAddBoth(&slot->generation, 1); }

kelvoLeaseTable *table(void) { return kelvoLeases(); }

/*
 * Frees a slot whose holder word is `word` and whose holder is gone; false when another process
 * got there first. Parking claims the slot from the dead holder as a take would (it pairs with
 * takeFreeSlot's claim); the set is consumed as the holder published it; the slot is given back
 * as kelvoLeaseRelease gives it.
 */
bool reapSlot(kelvoLeaseSlot *slot, uint64_t word, kelvoLeaseReleasedFn *released)
{
    uint64_t parked = holderWord(uint32_t(kelvoGetPid()), REAPING);
    if (!kelvoCasBoth(&slot->holder, &word, parked))
        return false;
    raise(slot);
    /* Taken out first: should this process die here, no writer place is given back twice. */
    rdb *db = kelvoExchangeBoth(&slot->db, nullptr);
    if (db && released)
        released(db);
    kelvoPublish(&slot->holder, 0); // pairs with takeFreeSlot's claim
    __atomic_fetch_add(&table()->free_slots, 1, __ATOMIC_RELAXED);
    return true;
}

uint16_t takeFreeSlot(kelvoLeaseTable *rkl, rdb *db)
{
    uint64_t me = kelvoHolderWordMine();
    for (uint32_t i = 0; i < rkl->slots; i++) {
        kelvoLeaseSlot *slot = &rkl->slot[i];
        uint64_t expected = 0;
        /* The claim consumes the slot as its last holder (or reaper) gave it back. */
        if (__atomic_load_n(&slot->holder, __ATOMIC_RELAXED) != 0 || !kelvoCasBoth(&slot->holder, &expected, me))
            continue;
        raise(slot);
        kelvoPublish(&slot->drained, kelvoLeaseClockMs()); // pairs with kelvoLeaseFresh
        kelvoPublish(&slot->db, db);                       // pairs with kelvoLeaseInvalidateDB and reapSlot
        __atomic_fetch_sub(&rkl->free_slots, 1, __ATOMIC_RELAXED);
        return uint16_t(i | KELVO_LEASE_BIT);
    }
    return KELVO_LEASE_NONE;
}

} // namespace

uint64_t kelvoHolderWordMine(void)
{
    kelvoCacheProcess::Holder &mine = kelvoCacheProc.holder;
    uint32_t now = uint32_t(kelvoGetPid());
    if (mine.pid != now) {
        uint64_t start = 0;
        kelvoProcessStartTime(now, &start);
        mine.word = holderWord(now, start);
        mine.pid = now;
    }
    return mine.word;
}

bool kelvoHolderWordGone(uint64_t word)
{
    uint32_t pid = holderPid(word);
    uint64_t recorded = holderStart(word), start = 0;
    bool running = kelvoProcessStartTime(pid, &start);
    /* A holder that could not read its own start time is judged by its id alone. */
    if (recorded == 0)
        return !running && !kelvoProcessAlive(pid);
    if (!running)
        return true;
    return recorded != REAPING && recorded != (start & START_MASK);
}

uint16_t kelvoLeaseSlotCount(uint32_t requested)
{
    uint32_t slots = 16;
    while (slots < requested && slots < KELVO_LEASE_MAX_SLOTS)
        slots <<= 1;
    return uint16_t(slots);
}

int kelvoLeaseTableInit(kelvoLeaseTable *rkl, uint32_t requested)
{
    uint16_t slots = kelvoLeaseSlotCount(requested);
    auto *array = static_cast<kelvoLeaseSlot *>(kelvoShCalloc(slots, sizeof(kelvoLeaseSlot)));
    if (!array)
        return -1;
    rkl->slot = array;
    rkl->slots = slots;
    rkl->free_slots = slots;
    rkl->reap_time = 0;
    return 0;
}

uint16_t kelvoLeaseAcquire(rdb *db)
{
    kelvoLeaseTable *rkl = table();
    kelvoAssert(rkl != NULL && rkl->slot != NULL && rkl->slots > 0);
    return takeFreeSlot(rkl, db);
}

void kelvoLeaseAttachDB(uint16_t handle, rdb *db)
{
    kelvoPublish(&kelvoLeaseSlotOf(handle)->db, db); // pairs with kelvoLeaseInvalidateDB and reapSlot
}

void kelvoLeaseRelease(kelvoLeaseTable *rkl, uint16_t handle)
{
    if (!kelvoLeaseIsSlot(handle))
        return;
    kelvoAssert(rkl != NULL && kelvoLeaseIndex(handle) < rkl->slots);
    kelvoLeaseSlot *slot = &rkl->slot[kelvoLeaseIndex(handle)];
    /* This process's own word, or a reaper's; only the value is compared. */
    if (kelvoConsume(&slot->holder) != kelvoHolderWordMine())
        return;
    raise(slot);
    kelvoPublish(&slot->db, nullptr);
    kelvoPublish(&slot->holder, 0); // pairs with takeFreeSlot's claim: the next holder finds all this done
    __atomic_fetch_add(&rkl->free_slots, 1, __ATOMIC_RELAXED);
}

void kelvoLeaseInvalidate(uint16_t handle)
{
    if (kelvoLeaseIsSlot(handle))
        raise(kelvoLeaseSlotOf(handle));
}

void kelvoLeaseInvalidateDB(const rdb *db)
{
    kelvoLeaseTable *rkl = table();
    for (uint32_t i = 0; i < rkl->slots; i++) {
        if (kelvoConsume(&rkl->slot[i].db) == db) // pairs with the publishes of the set; compared only
            raise(&rkl->slot[i]);
    }
}

unsigned kelvoLeaseReapDead(kelvoLeaseReleasedFn *released)
{
    kelvoLeaseTable *rkl = table();
    uint64_t me = kelvoHolderWordMine();
    unsigned freed = 0;
    for (uint32_t i = 0; i < rkl->slots; i++) {
        kelvoLeaseSlot *slot = &rkl->slot[i];
        /* Pairs with the claims and give-backs; reapSlot claims again before it touches anything. */
        uint64_t word = kelvoConsume(&slot->holder);
        if (word == 0 || word == me || holderPid(word) == uint32_t(kelvoGetPid()) || !kelvoHolderWordGone(word))
            continue;
        if (reapSlot(slot, word, released)) {
            kelvoShLog(KELVO_LL_WARNING, "LEASE - freed slot %u of ended process %u", i, holderPid(word));
            freed++;
        }
    }
    return freed;
}

bool kelvoLeaseHeldByMe(uint16_t handle)
{
    /* Pairs with the claims and give-backs; compared only. */
    return kelvoLeaseIsSlot(handle) && kelvoConsume(&kelvoLeaseSlotOf(handle)->holder) == kelvoHolderWordMine();
}

unsigned kelvoLeaseCheckArmedHolders(uint64_t nowUs)
{
    kelvoLeaseTable *rkl = table();
    uint64_t last = __atomic_load_n(&rkl->liveness_time, __ATOMIC_RELAXED);
    /* A claim: pairs with the last claimer's. */
    if ((nowUs > last && nowUs - last < 50000) || (nowUs <= last && last - nowUs < 50000) ||
        !kelvoCasBoth(&rkl->liveness_time, &last, nowUs))
        return 0;
    unsigned found = 0;
    for (uint32_t i = 0; i < rkl->slots; i++) {
        kelvoLeaseSlot *slot = &rkl->slot[i];
        /* Pairs with kelvoLeaseMarkArmed, then with the holder's claim; both compared only. */
        if (kelvoConsume(&slot->drained) != KELVO_LEASE_ARMED)
            continue;
        uint64_t word = kelvoConsume(&slot->holder);
        if (word != 0 && !kelvoHolderWordGone(word))
            continue;
        /* Only an armed mark goes: a live holder's new drain time stays. */
        uint64_t armed = KELVO_LEASE_ARMED;
        found += kelvoCasBoth(&slot->drained, &armed, 0);
    }
    return found;
}
