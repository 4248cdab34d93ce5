/* The request query set, and how a cached read looks its keys up. */
#include "cache/cache.h"
#include "cache/keys.h"
#include "client/object.h"
#include "commands/commands.h"
#include "commands/reads.h"
#include "runtime/fatal.h"
#include "runtime/kelvo.h"

#include <utility>

namespace {

/* Appends `owned`, a reference the list takes over. */
void push(zend_string ***slots, uint32_t *count, uint32_t *cap, zend_string *owned)
{
    // Capacity starts at 4 and then doubles (4, 8, 16, …); only the first growth allocates, later
    // ones reallocate the same block.
    if (*count == *cap) {
        *cap = *cap ? *cap * 2 : 4;
        size_t size = *cap * sizeof(zend_string *);
        *slots = static_cast<zend_string **>(*slots ? erealloc(*slots, size) : emalloc(size));
    }
    (*slots)[(*count)++] = owned;
}

/* The first key stays in the set: a one-key read allocates no list; a second key starts one. */
void appendKey(kelvoQuerySet *rqs, zend_string *owned)
{
    // With no list and no keys yet, the key is held in `key0` and the count becomes 1.
    if (!rqs->keys && rqs->nkeys == 0) {
        rqs->key0 = owned;
        rqs->nkeys = 1;
        return;
    }
    // The second key arrives: a four-slot list is made and `key0` moves into slot 0, so the push
    // below writes slot 1 with count 1 and capacity 4.
    if (!rqs->keys) {
        /* The list takes the first key over, with its reference. */
        rqs->keycap = 4;
        rqs->keys = static_cast<zend_string **>(emalloc(rqs->keycap * sizeof(zend_string *)));
        // Clearing `key0` keeps the two shapes exclusive, so release frees the first key exactly
        // once, through the list.
        rqs->keys[0] = std::exchange(rqs->key0, nullptr);
    }
    push(&rqs->keys, &rqs->nkeys, &rqs->keycap, owned);
}

// A null list with count 0 frees nothing; otherwise each string is released before the array
// itself.
void dropAll(zend_string **slots, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        zend_string_release(slots[i]);
    if (slots)
        efree(slots);
}

/* The user-data record shape of the request buffer: one 8-byte word, then a zval. */
void dropUserdata(kelvoQuerySet *rqs)
{
    if (rqs->udkind == KELVO_REQ_DATA_RECORD && rqs->userdata.record) {
        // The zval sits right after the leading 8-byte word and is destroyed before the record is
        // freed.
        zval *value = reinterpret_cast<zval *>(static_cast<char *>(rqs->userdata.record) + 8);
        zval_ptr_dtor(value);
        efree(rqs->userdata.record);
    }
    // Reset even when the kind was not a record, so the set is left with no user data either way.
    rqs->userdata.record = nullptr;
    rqs->udkind = KELVO_REQ_DATA_NONE;
}

} // namespace

// The set keeps its own reference; the caller's string is untouched.
void kelvoQuerySetAddKey(kelvoQuerySet *rqs, zend_string *s) { appendKey(rqs, zend_string_copy(s)); }

void kelvoQuerySetAddVal(kelvoQuerySet *rqs, zend_string *s)
{
    push(&rqs->vals, &rqs->nvals, &rqs->valcap, zend_string_copy(s));
}

// Does nothing for a set that was never initialized or is already released, so repeated calls free
// nothing twice and count the call only once.
void kelvoQuerySetRelease(kelvoQuerySet *rqs, int outcome)
{
    kelvoAssert(rqs != NULL);
    if (!(rqs->flags & KELVO_INITIALIZED))
        return;
    // Either the list or `key0` owns the keys, never both.
    if (rqs->keys)
        dropAll(rqs->keys, rqs->nkeys);
    else if (rqs->key0)
        zend_string_release(rqs->key0);
    if (rqs->vals)
        dropAll(rqs->vals, rqs->nvals);
    dropUserdata(rqs);
    if (rqs->tickets)
        efree(rqs->tickets);
    rqs->tickets = nullptr;
    rqs->keys = rqs->vals = nullptr;
    rqs->key0 = nullptr;
    // Counts and capacities drop to zero with the pointers, so a later append starts again from
    // `key0`.
    rqs->nkeys = rqs->keycap = rqs->nvals = rqs->valcap = 0;
    rqs->flags &= static_cast<uint8_t>(~KELVO_INITIALIZED);
    kelvoCountCall(outcome);
}

// Every call counts as a request; when several outcome bits are set, hit wins over miss, and miss
// over error.
void kelvoCountCall(int outcome)
{
    uint64_t *stats = KELVO_G(stats);
    stats[kelvoStatRequests]++;
    if (outcome & KELVO_RQS_OUTCOME_HIT)
        stats[kelvoStatHits]++;
    else if (outcome & KELVO_RQS_OUTCOME_MISS)
        stats[kelvoStatMisses]++;
    else if (outcome & KELVO_RQS_OUTCOME_ERROR)
        stats[kelvoStatErrors]++;
}

// The set is cleared before the request's flags, context and command are copied; the user data is
// taken out of the request, not shared with it.
void kelvoQuerySetFromRrc(kelvoQuerySet *rqs, rrc *req)
{
    kelvoAssert(req->flags & KELVO_INITIALIZED);
    kelvoQuerySetClear(rqs);
    rqs->flags = req->flags;
    rqs->context = req->context;
    rqs->cmd = req->cmd;
    rqs->userdata = kelvoRespCmdTakeUserdata(req, &rqs->udkind);
}

void kelvoQuerySetAddKeyZStr(kelvoQuerySet *rqs, const robj *ro, zend_string *key)
{
    // A raw request stores the key as given; otherwise the client's prefix is applied.
    appendKey(rqs, (rqs->flags & KELVO_REQ_RAW) ? zend_string_copy(key) : kelvoPrefixKeyZStr(key, ro->opts.prefix));
}

void kelvoQuerySetAddKeyZVal(kelvoQuerySet *rqs, const robj *ro, zval *key)
{
    // The converted string is released once the add has taken its own reference.
    zend_string *s = zval_get_string(key);
    kelvoQuerySetAddKeyZStr(rqs, ro, s);
    zend_string_release(s);
}

void kelvoQuerySetAddKeyRaw(kelvoQuerySet *rqs, const char *bytes, size_t length)
{
    appendKey(rqs, zend_string_init(bytes, length, 0));
}

void kelvoQuerySetAddMemZStr(kelvoQuerySet *rqs, zend_string *member)
{
    kelvoAssert(rqs->kind == KELVO_RQS_NONE || rqs->kind == KELVO_RQS_MEM);
    rqs->kind = KELVO_RQS_MEM;
    kelvoQuerySetAddVal(rqs, member);
}

// The values list holds either members or packed values, never a mix; the assert enforces this.
void kelvoQuerySetAddVal(kelvoQuerySet *rqs, const robj *ro, zval *value)
{
    kelvoAssert(rqs->kind == KELVO_RQS_NONE || rqs->kind == KELVO_RQS_VAL);
    rqs->kind = KELVO_RQS_VAL;
    kelvoPackResult packed{};
    if (rqs->flags & KELVO_REQ_RAW) {
        kelvoPackTmp(&packed, nullptr, value);
    } else {
        kelvoPackOptions opts = kelvoPackOptionsOf(ro->opts);
        kelvoPackTmp(&packed, &opts, value);
    }
    // The packed string is copied into the list before the temporary result is released.
    kelvoQuerySetAddVal(rqs, packed.str);
    kelvoPackRelease(&packed);
}

zend_string *kelvoQuerySetGetMem(const kelvoQuerySet *rqs, uint32_t i)
{
    kelvoAssert(rqs->kind == KELVO_RQS_MEM && i < rqs->nvals);
    return rqs->vals[i];
}

zend_string *kelvoQuerySetGetVal(const kelvoQuerySet *rqs, uint32_t i)
{
    kelvoAssert(rqs->kind == KELVO_RQS_VAL && i < rqs->nvals);
    return rqs->vals[i];
}

namespace {

/* The interned empty collection of a wanted type; a string read sees a key that does not exist. */
const rk *emptyOfType(uint32_t type)
{
    switch (type) {
    case KELVO_HASH:
        return kelvoEmptyHashKey;
    case KELVO_SET:
        return kelvoEmptySetKey;
    case KELVO_ZSET:
        return kelvoEmptyZSetKey;
    case KELVO_LIST:
        return kelvoEmptyArrayKey;
    default:
        return kelvoNilKey;
    }
}

} // namespace

int kelvoReadLookup(zval *out, const kelvoQuerySet *rqs, const robj *ro, uint32_t i, uint16_t required, const rk **v)
{
    kelvoAssert(i < rqs->nkeys && ro->link.ep != NULL);
    // Nothing cached for key `i` is a miss, whatever type was wanted.
    const rk *value = kelvoReadCachedKey(rqs, ro, i);
    if (!value)
        return KELVO_RES_MISS;
    /* TYPE and EXISTS (key type NIL) take a value of any type. */
    if (rqs->keytype && rqs->keytype != KELVO_NIL && value->type != KELVO_NIL && value->type != rqs->keytype) {
        /* A cached integer is a string to every string read. */
        bool stringRead = rqs->keytype == KELVO_STRING && value->type == KELVO_INTEGER;
        // The shared empty-array entry stands for an empty key of any collection type: a hash read
        // gets the empty hash, and a string read falls to the default and sees nil.
        if (value == kelvoEmptyArrayKey) {
            value = emptyOfType(rqs->keytype);
        } else if (!stringRead) {
            // `out` may be null; the false result is written only when the caller asked for it.
            if (out)
                ZVAL_FALSE(out);
            return KELVO_RES_WRONGTYPE;
        }
    }
    // A value that has none of the `required` flag bits is treated as a miss, not as wrong type.
    if (required && !(value->flags & required))
        return KELVO_RES_MISS;
    *v = value;
    return KELVO_RES_SUCCESS;
}
