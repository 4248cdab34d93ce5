/*
 * Cache roles that compute an answer from cached values: string ranges and bits, list indexes
 * and positions, set membership, set algebra, HyperLogLog counts and random members. Each builds
 * the reply the server would have sent and hands it to the same formatter or generic
 * conversion as a server reply, so that a cached answer is the server's answer under every
 * client option. Anything the cached values do not determine completely is a miss.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cache/cache.h"
#include "cache/keys.h"
#include "commands/cmdroles.h"
#include "cache/hll.h"
#include "commands/reads.h"

extern "C" {
#include "ext/random/php_random.h"
}

namespace {

/* -- replies built locally ------------------------------------------------------------------------ */

redisReadTask rootTask(int type) { return redisReadTask{type, 0, -1, nullptr, nullptr, nullptr}; }

// Builds a standalone string reply from a copy-free view of `bytes`; the root task has no parent,
// so the caller decides where the node goes, either as a top-level reply or as a child set with
// setChild.
kelvoReply *stringNode(const char *bytes, size_t length)
{
    redisReadTask task = rootTask(KELVO_REPLY_STRING);
    return static_cast<kelvoReply *>(kelvoReplyCreateString(&task, bytes, length));
}

kelvoReply *integerNode(int64_t value)
{
    redisReadTask task = rootTask(KELVO_REPLY_INTEGER);
    return static_cast<kelvoReply *>(kelvoReplyCreateInteger(&task, value));
}

kelvoReply *nilNode()
{
    redisReadTask task = rootTask(KELVO_REPLY_NIL);
    return static_cast<kelvoReply *>(kelvoReplyCreateNil(&task));
}

/* An aggregate of `type` whose children the caller sets with setChild. */
kelvoReply *aggregateNode(uint32_t type, size_t elements)
{
    redisReadTask task = rootTask(static_cast<int>(type));
    return static_cast<kelvoReply *>(kelvoReplyCreateArray(&task, elements));
}

// Fills slot `i` of an aggregate made by aggregateNode; the assert keeps writes inside the element
// count fixed when the node was created.
void setChild(kelvoReply *aggregate, size_t i, kelvoReply *child)
{
    kelvoAssert(i < aggregate->elements);
    aggregate->v.element[i] = child;
}

// Wraps already-built child nodes, in order, into one aggregate of `type`. An empty vector gives
// an aggregate with zero elements, which is how empty arrays and sets are answered.
kelvoReply *listNode(uint32_t type, const std::vector<kelvoReply *> &children)
{
    kelvoReply *node = aggregateNode(type, children.size());
    for (size_t i = 0; i < children.size(); i++)
        setChild(node, i, children[i]);
    return node;
}

/* The reply through the row's formatter or the generic conversion, as a server reply would go. */
int answer(zval *out, kelvoQuerySet *rqs, robj *ro, kelvoReply *reply)
{
    // The reply is freed right after formatting, so no caller may touch `reply` or any node inside
    // it after answer returns. The result is always SUCCESS; misses are decided before a reply is
    // built.
    kelvoFormatReply(kelvoGetCommandRCmd(rqs->cmd), rqs, ro, reply, out);
    kelvoReplyFree(reply);
    return KELVO_RES_SUCCESS;
}

} // namespace

// Exported wrappers let other command files build replies and answer them through the same path.
kelvoReply *kelvoLocalStringReply(const char *bytes, size_t length) { return stringNode(bytes, length); }

kelvoReply *kelvoLocalAggregateReply(uint32_t type, size_t elements) { return aggregateNode(type, elements); }

int kelvoAnswerLocal(zval *out, kelvoQuerySet *rqs, robj *ro, kelvoReply *reply) { return answer(out, rqs, ro, reply); }

namespace {

/* A full string's bytes as the server holds them: an integer by its decimal text, nil as no bytes. */
struct StringBytes {
    // Holds the decimal text of an integer value so that `data` can point at it. `data` then
    // points into this member, so a filled StringBytes should stay where it was filled.
    std::string text;
    // Nil and the empty-array marker leave these defaults, so they read as a string of zero bytes.
    const char *data = "";
    size_t length = 0;
};

// Returns false only for a type that has no string form, and callers turn that into a miss. For
// example, integer 42 becomes the two bytes "42", and a stored string is read in place from the
// cached key.
bool stringBytes(const rk *v, StringBytes *b)
{
    if (v->type == KELVO_NIL || v == kelvoEmptyArrayKey)
        return true;
    if (v->type == KELVO_INTEGER) {
        b->text = std::to_string(v->v.integer);
        b->data = b->text.data();
        b->length = b->text.size();
        return true;
    }
    if (v->type != KELVO_STRING)
        return false;
    uint32_t n;
    b->data = kelvoKeyStringConst(v, &n);
    b->length = n;
    return true;
}

/* Looks the query's key up as a full string (inside the caller's read section). */
int lookupStringBytes(zval *out, kelvoQuerySet *rqs, robj *ro, StringBytes *b)
{
    const rk *v;
    // The key must be cached in full. Any non-success result from the lookup is passed back
    // unchanged.
    int rc = kelvoReadLookup(out, rqs, ro, 0, KELVO_KEY_FULL, &v);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    return stringBytes(v, b) ? KELVO_RES_SUCCESS : KELVO_RES_MISS;
}

/* The server's rule for a range over n units: negative ends count from the end, then both are
 * clamped into the value; false when nothing is left. */
bool clampRange(int64_t *start, int64_t *end, int64_t n)
{
    int64_t s = *start, e = *end;
    // Both ends are negative and the start is after the end, so the range is empty before
    // adjustment. Without this check, s=-5, e=-10, n=3 would clamp both ends to 0 and return one
    // unit.
    if (s < 0 && e < 0 && s > e)
        return false;
    if (s < 0)
        s += n;
    if (e < 0)
        e += n;
    if (s < 0)
        s = 0;
    if (e < 0)
        e = 0;
    // A start past the end of the value is left as it is, so s > e makes the result false. For
    // example, s=12, e=20, n=10 gives e=9 and returns false.
    if (e >= n)
        e = n - 1;
    *start = s;
    *end = e;
    return n > 0 && s <= e;
}

uint64_t popCount(const uint8_t *bytes, size_t n)
{
    uint64_t count = 0;
    size_t i = 0;
    // Counts eight bytes at a time. memcpy loads the word without assuming alignment, and byte
    // order does not matter for a bit count.
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        memcpy(&word, bytes + i, 8);
        count += static_cast<uint64_t>(__builtin_popcountll(word));
    }
    for (; i < n; i++)
        count += static_cast<uint64_t>(__builtin_popcount(bytes[i]));
    return count;
}

/* Lists marked beyond the value flags are being rebuilt: never read. */
bool listUsable(const rk *v)
{
    // The exists marker holds no elements. A non-interned list with any flag bit outside the 0x7F
    // mask is refused.
    return v != kelvoExistsKey && !(v->type == KELVO_LIST && !(v->flags & KELVO_INTERNED) && (v->flags & ~0x7Fu));
}

// Interned values stand for the empty collections, so they have no elements to read.
bool isNilOrEmpty(const rk *v) { return v->type == KELVO_NIL || (v->flags & KELVO_INTERNED); }

// A position the list cannot produce gives a nil node instead of a string.
kelvoReply *listElementNode(const rk *list, uint32_t index)
{
    uint32_t length = 0;
    const char *bytes = kelvoListElement(list, index, &length);
    return bytes ? stringNode(bytes, length) : nilNode();
}

/* The members of a full set or hash (field names) in the server's order. */
struct Members {
    // The source key is kept beside the member copies so that the set algebra can probe its map
    // with contains and can spot the same key named twice.
    const rk *key;
    std::vector<kelvoMapMember> list;
};

Members membersOf(const rk *v)
{
    Members m{v, {}};
    // A nil, empty or uninitialized value gives an empty member list, which is the empty set the
    // set algebra expects.
    if (isNilOrEmpty(v) || !(v->flags & KELVO_KEY_INITIALIZED))
        return m;
    const kelvoMap *map = kelvoKeyMapConst(v);
    if (!map)
        return m;
    const kelvoMapSlot *slots = kelvoMapSlots(map);
    for (uint32_t i : kelvoMapSlotsInArenaOrder(map)) {
        uint32_t flags = kelvoMapSlotFlags(&slots[i]);
        // An absent slot records that a member is known not to exist, so it is not a member.
        if (flags & KELVO_MAP_SLOT_ABSENT)
            continue;
        m.list.push_back(kelvoMapReadEntry(kelvoMapPublicEntry(v->type, kelvoMapEntryAtConst(map, &slots[i]), flags)));
    }
    return m;
}

// Both a known-absent member and an unknown member count as not contained. This is exact only
// because callers pass keys cached in full.
bool contains(const rk *set, const kelvoMapMember &m)
{
    int state;
    kelvoMapGetEx(set, &state, m.name, m.nameLen);
    return state == KELVO_MEMBER_EXISTS;
}

/*
 * The sets of every key, each full (nil and the empty collections as empty sets): MISS at the
 * first key that is not cached whole, WRONGTYPE at the first of another type.
 */
int fullSets(zval *out, kelvoQuerySet *rqs, robj *ro, std::vector<Members> *sets)
{
    // Keys are looked up in command order, so the first key that fails decides the result.
    for (uint32_t i = 0; i < rqs->nkeys; i++) {
        const rk *v;
        int rc = kelvoReadLookup(out, rqs, ro, i, KELVO_KEY_FULL, &v);
        if (rc != KELVO_RES_SUCCESS)
            return rc;
        sets->push_back(membersOf(v));
    }
    return KELVO_RES_SUCCESS;
}

kelvoReply *memberNode(const kelvoMapMember &m) { return stringNode(m.name, m.nameLen); }

/* A limit above 0 stops a count there. */
bool reached(int64_t count, int64_t limit) { return limit > 0 && count >= limit; }

/* SDIFFCARD and SUNIONCARD are younger than the commands the servers in use know. */
bool serverKnowsCardCommands(const robj *ro)
{
    const kelvoLink &link = ro->link;
    // A handshake must have been seen. atoi reads the leading major number of the version, so
    // "9.0.1" gives 9; any other server or version leaves the command to the server.
    return link.hello && strcmp(link.server, "valkey") == 0 && atoi(link.version) >= 9;
}

// Draws a uniform index in [0, n-1] with PHP's Mersenne Twister. n must be at least 1, and each
// caller checks for a non-empty list first.
uint32_t drawIndex(size_t n) { return static_cast<uint32_t>(php_mt_rand_range(0, static_cast<zend_long>(n - 1))); }

} // namespace

/* -- strings ------------------------------------------------------------------------------------- */

int kelvoGetrangeGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    // The section stays open until the function returns, so b.data, which can point into the
    // cached value, is read while the section is held.
    kelvoReadSection section;
    StringBytes b;
    if (int rc = lookupStringBytes(out, rqs, ro, &b); rc != KELVO_RES_SUCCESS)
        return rc;
    int64_t s = rqs->rng.start, e = rqs->rng.end;
    if (!clampRange(&s, &e, static_cast<int64_t>(b.length)))
        return answer(out, rqs, ro, stringNode("", 0));
    // For "hello" with range 1..-2, clampRange gives s=1 and e=3, so the reply is the 3 bytes
    // "ell".
    return answer(out, rqs, ro, stringNode(b.data + s, static_cast<size_t>(e - s + 1)));
}

int kelvoGetBitGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    StringBytes b;
    if (int rc = lookupStringBytes(out, rqs, ro, &b); rc != KELVO_RES_SUCCESS)
        return rc;
    // Bit 0 is the most significant bit of byte 0. Offset 10 reads byte 1 shifted right by 7-2=5.
    // A bit past the stored bytes reads as 0.
    auto offset = static_cast<uint64_t>(rqs->rng.start);
    uint64_t byte = offset >> 3;
    int bit = 0;
    if (byte < b.length)
        bit = (static_cast<uint8_t>(b.data[byte]) >> (7 - (offset & 7))) & 1;
    return answer(out, rqs, ro, integerNode(bit));
}

int kelvoBitCountGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    StringBytes b;
    if (int rc = lookupStringBytes(out, rqs, ro, &b); rc != KELVO_RES_SUCCESS)
        return rc;
    int64_t start = rqs->rng.start, end = rqs->rng.end;
    bool bits = rqs->context & kelvoBitUnits;
    // In bit units the range is clamped over length*8 bits. An empty range answers 0.
    if (!clampRange(&start, &end, static_cast<int64_t>(b.length) * (bits ? 8 : 1)))
        return answer(out, rqs, ro, integerNode(0));
    uint8_t firstMask = 0, lastMask = 0;
    if (bits) {
        // firstMask covers the bits before `start` in its byte, and lastMask covers the bits after
        // `end` in its byte. For start=3, this gives ~0x1F, which is 0xE0. For end=10, it gives
        // 0x1F in byte 1. The range then becomes bytes 0..1.
        firstMask = static_cast<uint8_t>(~((1u << (8 - (start & 7))) - 1) & 0xFF);
        lastMask = static_cast<uint8_t>((1u << (7 - (end & 7))) - 1);
        start >>= 3;
        end >>= 3;
    }
    auto bytes = reinterpret_cast<const uint8_t *>(b.data);
    uint64_t count = popCount(bytes + start, static_cast<size_t>(end - start + 1));
    // Whole bytes are counted and the masked edge bits are subtracted. In byte mode both masks are
    // 0, so nothing is subtracted. When both ends fall in the same byte, the two masks are
    // disjoint.
    count -= static_cast<uint64_t>(__builtin_popcount(bytes[start] & firstMask));
    count -= static_cast<uint64_t>(__builtin_popcount(bytes[end] & lastMask));
    return answer(out, rqs, ro, integerNode(static_cast<int64_t>(count)));
}

/* -- lists --------------------------------------------------------------------------------------- */

int kelvoLindexGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    const rk *v;
    // No full copy is needed, because a cached prefix can answer a non-negative index.
    int rc = kelvoReadLookup(out, rqs, ro, 0, 0, &v);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    if (!listUsable(v))
        return KELVO_RES_MISS;
    if (isNilOrEmpty(v))
        return answer(out, rqs, ro, nilNode());
    int64_t i = rqs->rng.start;
    uint32_t cached = 0;
    int64_t total = -1;
    // `total` stays -1 unless a server length is recorded. `cached` is the number of elements
    // held.
    kelvoListLen(v, &cached, &total);
    // With a known length, the index is resolved exactly. For total 5, index -2 becomes 3, and
    // index 7 answers nil.
    if (total >= 0) {
        if (i < 0)
            i += total;
        if (i < 0 || i >= total)
            return answer(out, rqs, ro, nilNode());
    }
    if (!(v->flags & KELVO_KEY_INITIALIZED))
        return KELVO_RES_MISS;
    bool full = v->flags & KELVO_KEY_FULL;
    // A negative index is still unresolved only when the length is unknown. Counting from the end
    // is then possible only when the whole list is held.
    if (i < 0) {
        if (!full)
            return KELVO_RES_MISS;
        i += cached;
    }
    // Past the held elements, a full list truly has nothing there. A partial list may have the
    // element beyond its prefix, so this is a miss.
    if (i < 0 || i >= static_cast<int64_t>(cached))
        return full ? answer(out, rqs, ro, nilNode()) : KELVO_RES_MISS;
    return answer(out, rqs, ro, listElementNode(v, static_cast<uint32_t>(i)));
}

int kelvoLposGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    const rk *v;
    int rc = kelvoReadLookup(out, rqs, ro, 0, KELVO_KEY_FULL, &v);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    if (!listUsable(v))
        return KELVO_RES_MISS;
    kelvoLposOptions o = kelvoLposOptionsOf(rqs);
    bool withCount = o.count >= 0;
    // A nil or empty key is searched as a list of length 0, which gives nil or an empty array.
    uint32_t n = isNilOrEmpty(v) ? 0 : kelvoKeyLocalLen(v);
    const zend_string *wanted = kelvoQuerySetGetVal(rqs, 0);
    std::vector<kelvoReply *> found;
    // Matches to pass over before the first one is reported. For rank -2, one match is skipped
    // while walking from the tail.
    int64_t skip = (o.rank < 0 ? -o.rank : o.rank) - 1;
    // A MAXLEN of 0 or less compares with every element.
    uint64_t budget = o.maxlen > 0 ? static_cast<uint64_t>(o.maxlen) : UINT64_MAX;
    for (uint32_t step = 0; step < n && budget > 0; step++, budget--) {
        // A positive rank walks from the head. Otherwise the walk goes from the tail.
        uint32_t index = o.rank > 0 ? step : n - 1 - step;
        uint32_t length = 0;
        const char *bytes = kelvoListElement(v, index, &length);
        if (!bytes || length != ZSTR_LEN(wanted) || memcmp(bytes, ZSTR_VAL(wanted), length) != 0)
            continue;
        if (skip > 0) {
            skip--;
            continue;
        }
        found.push_back(integerNode(index));
        // Without COUNT, the walk stops at the first reported match. COUNT 0 collects every match.
        if (!withCount || (o.count > 0 && static_cast<int64_t>(found.size()) >= o.count))
            break;
    }
    if (withCount)
        return answer(out, rqs, ro, listNode(KELVO_REPLY_ARRAY, found));
    // Without COUNT at most one index was found, so found[0] is the only node built and nothing
    // else needs to be freed.
    return answer(out, rqs, ro, found.empty() ? nilNode() : found[0]);
}

/* -- set members --------------------------------------------------------------------------------- */

int kelvoSetMIsMemberGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    const rk *v;
    // A partial set or hash can answer, as long as every asked member is known present or known
    // absent.
    int rc = kelvoReadLookup(out, rqs, ro, 0, 0, &v);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    std::vector<int64_t> truths;
    for (uint32_t i = 0; i < rqs->nvals; i++) {
        const zend_string *member = rqs->vals[i];
        int state;
        kelvoMapGetEx(v, &state, ZSTR_VAL(member), ZSTR_LEN(member));
        // Reply nodes are built only after every member is known, so a miss returns with nothing
        // to free.
        if (state == KELVO_MEMBER_UNKNOWN)
            return KELVO_RES_MISS;
        truths.push_back(state == KELVO_MEMBER_EXISTS);
    }
    std::vector<kelvoReply *> children;
    for (int64_t t : truths)
        children.push_back(integerNode(t));
    return answer(out, rqs, ro, listNode(KELVO_REPLY_ARRAY, children));
}

/* -- set algebra --------------------------------------------------------------------------------- */

int kelvoSetInterDiff(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    // One path serves SINTER, SINTERCARD, SDIFF and SDIFFCARD. Only SDIFFCARD needs the
    // server-version check.
    bool diff = rqs->cmd == REDIS_CMD_SDIFF || rqs->cmd == REDIS_CMD_SDIFFCARD;
    bool card = rqs->cmd == REDIS_CMD_SINTERCARD || rqs->cmd == REDIS_CMD_SDIFFCARD;
    if (rqs->cmd == REDIS_CMD_SDIFFCARD && !serverKnowsCardCommands(ro))
        return KELVO_RES_MISS;
    kelvoReadSection section;
    std::vector<Members> sets;
    int rc = fullSets(out, rqs, ro, &sets);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    // Only the CARD forms take a LIMIT, read from rng.end. 0 means no limit.
    int64_t limit = card ? rqs->rng.end : 0;
    std::vector<const kelvoMapMember *> result;
    // Stores pointers into the member lists of `sets`, which live until the reply is built. The
    // result is false once the limit is reached, which stops the walk.
    auto keep = [&](const kelvoMapMember &m) {
        result.push_back(&m);
        return !reached(static_cast<int64_t>(result.size()), limit);
    };
    if (diff) {
        const Members &base = sets[0];
        std::vector<const Members *> others;
        for (size_t i = 1; i < sets.size(); i++)
            others.push_back(&sets[i]);
        /* The largest sets reject the most members: ask them first. */
        std::stable_sort(others.begin(), others.end(),
                         [](const Members *a, const Members *b) { return a->list.size() > b->list.size(); });
        // Each member of the first set is kept unless another set holds it. A key named again
        // removes every member without a lookup.
        for (const kelvoMapMember &m : base.list) {
            bool excluded = false;
            for (const Members *other : others)
                if (other->key == base.key || contains(other->key, m)) {
                    excluded = true;
                    break;
                }
            if (!excluded && !keep(m))
                break;
        }
    } else {
        // The intersection walks the smallest set and probes the others, because the result can be
        // no larger than that set. An empty set gives an empty result at once.
        std::vector<const Members *> order;
        for (const Members &s : sets)
            order.push_back(&s);
        std::stable_sort(order.begin(), order.end(),
                         [](const Members *a, const Members *b) { return a->list.size() < b->list.size(); });
        const Members &smallest = *order[0];
        for (const kelvoMapMember &m : smallest.list) {
            bool everywhere = true;
            for (size_t i = 1; i < order.size() && everywhere; i++)
                everywhere = order[i]->key == smallest.key || contains(order[i]->key, m);
            if (everywhere && !keep(m))
                break;
        }
    }
    // CARD forms answer the count of members kept. The others answer a set-typed aggregate of
    // those members.
    if (card)
        return answer(out, rqs, ro, integerNode(static_cast<int64_t>(result.size())));
    std::vector<kelvoReply *> children;
    for (const kelvoMapMember *m : result)
        children.push_back(memberNode(*m));
    return answer(out, rqs, ro, listNode(KELVO_REPLY_SET, children));
}

namespace {

/* The distinct members of every set, in order of first appearance, stopping at a limit above 0. */
std::vector<const kelvoMapMember *> unionOf(const std::vector<Members> &sets, int64_t limit)
{
    // A PHP hash keyed by member bytes records the members seen. zend_hash_str_add fails on a key
    // already present, so repeats are skipped. For example, {a,b} and {b,c} give a, b, c. The goto
    // leaves both loops at the limit, and the table is destroyed on every path.
    std::vector<const kelvoMapMember *> result;
    HashTable seen;
    zend_hash_init(&seen, 64, nullptr, nullptr, 0);
    for (const Members &s : sets) {
        for (const kelvoMapMember &m : s.list) {
            zval none;
            ZVAL_NULL(&none);
            if (!zend_hash_str_add(&seen, m.name, m.nameLen, &none))
                continue;
            result.push_back(&m);
            if (reached(static_cast<int64_t>(result.size()), limit))
                goto done;
        }
    }
done:
    zend_hash_destroy(&seen);
    return result;
}

} // namespace

// SUNION reads full copies of every key and takes no limit.
int kelvoSetUnion(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    std::vector<Members> sets;
    int rc = fullSets(out, rqs, ro, &sets);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    std::vector<kelvoReply *> children;
    for (const kelvoMapMember *m : unionOf(sets, 0))
        children.push_back(memberNode(*m));
    return answer(out, rqs, ro, listNode(KELVO_REPLY_SET, children));
}

namespace {

/* The server's estimate: every member into one dense sketch, counted as PFCOUNT would count it. */
bool approxUnionCard(const std::vector<Members> &sets, uint64_t *count)
{
    // Every member of every set is hashed into one dense sketch, so a member shared by several
    // sets lands on the same register. With no members the count is 0 without counting, and a
    // count that fails is reported as false.
    std::vector<uint8_t> sketch(KELVO_HLL_DENSE_SIZE);
    kelvoHllDenseInit(sketch.data());
    bool any = false;
    for (const Members &s : sets)
        for (const kelvoMapMember &m : s.list) {
            kelvoHllDenseAdd(sketch.data(), m.name, m.nameLen);
            any = true;
        }
    *count = 0;
    return !any || kelvoHllCount(reinterpret_cast<const char *>(sketch.data()), sketch.size(), count) == 0;
}

} // namespace

int kelvoSetUnionCard(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    // This check is made before any lookup, so an unsupported server costs no read.
    if (!serverKnowsCardCommands(ro))
        return KELVO_RES_MISS;
    kelvoReadSection section;
    std::vector<Members> sets;
    int rc = fullSets(out, rqs, ro, &sets);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    int64_t limit = rqs->rng.end;
    uint64_t count;
    // The exact count already stops at the limit. The approximate count is clamped below. For
    // example, LIMIT 10 with an estimate of 12 answers 10.
    if (!(rqs->context & kelvoApprox))
        count = unionOf(sets, limit).size();
    else if (!approxUnionCard(sets, &count))
        return KELVO_RES_MISS;
    if (limit > 0 && static_cast<uint64_t>(limit) < count)
        count = static_cast<uint64_t>(limit);
    return answer(out, rqs, ro, integerNode(static_cast<int64_t>(count)));
}

/* -- HyperLogLog counts -------------------------------------------------------------------------- */

int kelvoPFCountGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    std::vector<uint8_t> registers;
    // With one key its sketch is counted directly. With several keys each sketch is merged into
    // one register array that is counted once.
    if (rqs->nkeys > 1)
        registers.assign(KELVO_HLL_REGISTERS, 0);
    uint64_t count = 0;
    for (uint32_t i = 0; i < rqs->nkeys; i++) {
        const rk *v;
        /* Another type gets the server's own words for a value that is not a HyperLogLog. */
        if (kelvoReadLookup(nullptr, rqs, ro, i, KELVO_KEY_FULL, &v) != KELVO_RES_SUCCESS)
            return KELVO_RES_MISS;
        // A missing key adds nothing to the count.
        if (v->type == KELVO_NIL || v == kelvoEmptyArrayKey)
            continue;
        /* Anything but a HyperLogLog string is the server's to refuse. */
        if (v->type != KELVO_STRING)
            return KELVO_RES_MISS;
        uint32_t n;
        const char *bytes = kelvoKeyStringConst(v, &n);
        // A value that fails to count or merge as a sketch is left to the server.
        if (rqs->nkeys == 1 ? kelvoHllCount(bytes, n, &count) != 0 : kelvoHllMerge(registers.data(), bytes, n) != 0)
            return KELVO_RES_MISS;
    }
    if (rqs->nkeys > 1) {
        bool invalid;
        // Registers the counter reports as invalid also give a miss.
        count = kelvoHllCountRegisters(KELVO_HLL_RAW, registers.data(), registers.size(), &invalid);
        if (invalid)
            return KELVO_RES_MISS;
    }
    return answer(out, rqs, ro, integerNode(static_cast<int64_t>(count)));
}

/* -- random members ------------------------------------------------------------------------------ */

int kelvoRandMemGet(zval *out, kelvoQuerySet *rqs, robj *ro)
{
    kelvoReadSection section;
    const rk *v;
    int rc = kelvoReadLookup(out, rqs, ro, 0, KELVO_KEY_FULL, &v);
    if (rc != KELVO_RES_SUCCESS)
        return rc;
    // Flags chosen from the request decide the reply shape: one member, members only, or
    // field-value pairs.
    bool single = rqs->context & kelvoRandSingle;
    bool withValues = rqs->context & kelvoRandWithValues;
    Members members = membersOf(v);
    const std::vector<kelvoMapMember> &all = members.list;
    /* A hash field whose value is not kept cannot be answered with it. */
    if (withValues)
        for (const kelvoMapMember &m : all)
            if (!m.hasValue)
                return KELVO_RES_MISS;
    /* HRANDFIELD's one field WITHVALUES is asked as a count of 1. */
    if (single && !withValues) {
        // A single draw from an empty key answers nil. Otherwise it answers one uniformly chosen
        // member.
        if (all.empty())
            return answer(out, rqs, ro, nilNode());
        return answer(out, rqs, ro, memberNode(all[drawIndex(all.size())]));
    }
    // A count of 0, or a negative count on an empty key, leaves no picks and answers an empty
    // array.
    int64_t count = rqs->rng.start;
    std::vector<size_t> picks;
    if (count < 0 && !all.empty()) {
        /* Repeats allowed: |count| independent draws. */
        for (int64_t i = 0; i < -count; i++)
            picks.push_back(drawIndex(all.size()));
    } else if (count > 0) {
        /* Distinct members: the first `count` of a random permutation, or all of them in order. */
        std::vector<size_t> order(all.size());
        for (size_t i = 0; i < order.size(); i++)
            order[i] = i;
        // A count at least the member count takes every member in member order without shuffling.
        // A smaller count runs a partial Fisher-Yates shuffle. For example, with 5 members and
        // count 2, position 0 swaps with 0+draw(5) and position 1 swaps with 1+draw(4).
        size_t take = std::min(order.size(), static_cast<size_t>(count));
        if (take < order.size())
            for (size_t i = 0; i < take; i++)
                std::swap(order[i], order[i + drawIndex(order.size() - i)]);
        order.resize(take);
        picks = order;
    }
    std::vector<kelvoReply *> children;
    for (size_t p : picks) {
        const kelvoMapMember &m = all[p];
        if (!withValues) {
            children.push_back(memberNode(m));
            continue;
        }
        // With values, each pick becomes a nested two-element array of field and value.
        kelvoReply *pair = aggregateNode(KELVO_REPLY_ARRAY, 2);
        setChild(pair, 0, memberNode(m));
        setChild(pair, 1, stringNode(m.value, m.valueLen));
        children.push_back(pair);
    }
    return answer(out, rqs, ro, listNode(KELVO_REPLY_ARRAY, children));
}
