/*
 * Cached reads: the parsers of their method and rawCommand arguments into a query set, and the
 * convert roles that write the request back from it on a miss. Keys are prefixed unless the set
 * is raw; members stay as given; values are packed as for the wire.
 */
#include "commands/cmdroles.h"
#include "commands/builder.h"
#include "commands/reads.h"
#include "runtime/exception.h"

#include <cstring>

namespace {

/* Keys as method arguments give them: one or more keys, or a single array of keys. An array
 * element that is not a string goes in by its string conversion. */
int addVariadicKeys(kelvoQuerySet *rqs, const robj *ro, zval *args, uint32_t argc)
{
    // When the only argument is an array (after dereferencing a reference), its elements are the
    // keys; otherwise each argument is one key. So del("a", "b") and del(["a", "b"]) fill the same
    // set.
    if (argc == 1 && Z_TYPE_P(kelvoDeref(&args[0])) == IS_ARRAY) {
        zval *key;
        ZEND_HASH_FOREACH_VAL(Z_ARRVAL_P(kelvoDeref(&args[0])), key) { kelvoQuerySetAddKeyZVal(rqs, ro, key); }
        ZEND_HASH_FOREACH_END();
    } else {
        for (uint32_t i = 0; i < argc; i++)
            kelvoQuerySetAddKeyZVal(rqs, ro, &args[i]);
    }
    // A key's string conversion can throw; a pending exception is reported before the key count is
    // checked.
    if (EG(exception))
        return -1;
    // No keys at all, for example from an empty array, refuses the command with -1 and no
    // exception of its own.
    return rqs->nkeys ? 0 : -1;
}

// Adds every element as a key in the table's order. It returns nothing, so each caller checks
// EG(exception) afterwards.
void addKeyArray(kelvoQuerySet *rqs, const robj *ro, HashTable *keys)
{
    zval *key;
    ZEND_HASH_FOREACH_VAL(keys, key) { kelvoQuerySetAddKeyZVal(rqs, ro, key); }
    ZEND_HASH_FOREACH_END();
}

// Marks the set as a range and stores both bounds. Callers that use only one bound pass a filler
// for the other, either 0 or -1.
void setRange(kelvoQuerySet *rqs, int64_t start, int64_t end)
{
    rqs->kind = KELVO_RQS_RANGE;
    rqs->rng.start = start;
    rqs->rng.end = end;
}

/* LPOS keeps its options beside its value: count and maxlen in the range, rank in the user data word. */
void setLpos(kelvoQuerySet *rqs, const kelvoLposOptions &o)
{
    // The kind is left as the caller set it. Rank is stored as its unsigned bit pattern, and
    // kelvoLposOptionsOf casts it back, so a negative rank such as -2 round-trips unchanged.
    rqs->rng.start = o.count;
    rqs->rng.end = o.maxlen;
    rqs->userdata.number = static_cast<uint64_t>(o.rank);
}

/* One LPOS option; -1 refuses the command. */
int lposOption(kelvoLposOptions *o, const zend_string *name, zend_long value)
{
    // A negative COUNT or MAXLEN only warns: the previous value stays and the command is still
    // accepted. Only a RANK of 0 or an unknown name returns -1.
    if (kelvoIsWord(name, "COUNT")) {
        if (value < 0)
            kelvoWarn("COUNT can't be negative");
        else
            o->count = value;
    } else if (kelvoIsWord(name, "MAXLEN")) {
        // A MAXLEN of 0 is stored as -1, the same as no MAXLEN. kelvoLposCnv writes MAXLEN only
        // when it is greater than 0, so either way it is left out of the request.
        if (value < 0)
            kelvoWarn("MAXLEN can't be negative");
        else
            o->maxlen = value ? value : -1;
    } else if (kelvoIsWord(name, "RANK")) {
        // Any nonzero rank is stored, negatives included.
        if (value == 0)
            return kelvoRefuse("RANK must be negative or positive");
        o->rank = value;
    } else {
        return kelvoRefuse("Unknown LPOS argument '%s'", ZSTR_VAL(name));
    }
    return 0;
}

/* SUNIONCARD's and SDIFFCARD's option array into the limit and the approximation flag. */
int fillUnionCardOptions(HashTable *options, zend_long *limit, bool *approx)
{
    *limit = 0;
    *approx = false;
    // With a null options table the defaults stand: a limit of 0 (none) and an exact count.
    if (!options)
        return 0;
    zend_string *name;
    zval *value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(options, name, value)
    {
        ZVAL_DEREF(value);
        // A list element, one with no string key, must be the word APPROX. A string key LIMIT
        // takes an integer value, and a string key APPROX takes any value, read for its truth.
        if (!name) {
            if (Z_TYPE_P(value) != IS_STRING || !kelvoIsWord(Z_STR_P(value), "APPROX"))
                return kelvoRefuse("Invalid SUNIONCARD option");
            *approx = true;
        } else if (kelvoIsWord(name, "LIMIT")) {
            // A LIMIT value that kelvoTryGetLong rejects refuses the whole command.
            if (kelvoTryGetLong(limit, value, 0) != 0)
                return kelvoRefuse("LIMIT must be a non-negative integer");
        } else if (kelvoIsWord(name, "APPROX")) {
            *approx = zend_is_true(value);
        } else {
            // Any other string key refuses the command, and the message names the key.
            return kelvoRefuse("Unknown option '%s'", ZSTR_VAL(name));
        }
    }
    ZEND_HASH_FOREACH_END();
    return 0;
}

// SUNIONCARD and SDIFFCARD share this parser and accept the same options. With useApprox false,
// APPROX is accepted but dropped, so the SDIFFCARD set never carries kelvoApprox.
int unionCardCmd(zend_execute_data *execute_data, kelvoQuerySet *rqs, robj *ro, bool useApprox)
{
    HashTable *keys;
    HashTable *options = nullptr;
    ZEND_PARSE_PARAMETERS_START(1, 2)
    Z_PARAM_ARRAY_HT(keys)
    Z_PARAM_OPTIONAL
    Z_PARAM_ARRAY_HT_OR_NULL(options)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // An empty key array is refused before the options are looked at.
    if (zend_hash_num_elements(keys) == 0)
        return kelvoRefuse("Must pass at least one input key");
    zend_long limit;
    bool approx;
    if (fillUnionCardOptions(options, &limit, &approx) != 0)
        return -1;
    addKeyArray(rqs, ro, keys);
    // The limit lives in rng.end, where 0 means none; kelvoSUnionCardCnv writes LIMIT only when it
    // is greater than 0.
    rqs->rng.end = limit;
    if (approx && useApprox)
        rqs->context |= kelvoApprox;
    return EG(exception) ? -1 : 0;
}

/* A raw argument as a string (a new reference). */
zend_string *rawString(zval *value) { return zval_get_string(value); }

void rawKey(kelvoQuerySet *rqs, const robj *ro, zval *value) { kelvoQuerySetAddKeyZVal(rqs, ro, value); }

// A member goes in as its string form, without a key prefix, and the temporary string is released
// right after it is added.
void rawMember(kelvoQuerySet *rqs, zval *value)
{
    zend_string *s = rawString(value);
    kelvoQuerySetAddMemZStr(rqs, s);
    zend_string_release(s);
}

/* A raw integer argument; one the server would refuse, or read otherwise, keeps the read off the cache. */
zend_long rawLong(kelvoQuerySet *rqs, zval *value)
{
    // An integer is returned as it is. Any other value is read through its string form, which must
    // be written the way the server writes integers. Otherwise the set is marked serverOnly and 0
    // is returned: "42" gives 42, while "042" gives 0 and serverOnly.
    if (Z_TYPE_P(value) == IS_LONG)
        return Z_LVAL_P(value);
    zend_string *s = zval_get_string(value);
    int64_t n = 0;
    if (!kelvoIsServerInteger(ZSTR_VAL(s), ZSTR_LEN(s), &n))
        rqs->serverOnly = 1;
    zend_string_release(s);
    return n;
}

// The comparison ignores case. The length check also rejects a value with bytes after an embedded
// NUL, such as "BIT\0x", which strcasecmp alone would pass.
bool isWordValue(zval *value, const char *word)
{
    return Z_TYPE_P(value) == IS_STRING && strcasecmp(Z_STRVAL_P(value), word) == 0 &&
           Z_STRLEN_P(value) == strlen(word);
}

} // namespace

// Accepts only canonical decimal: an optional minus sign, no plus sign, no spaces and no leading
// zeros. "0" is the only spelling of zero.
bool kelvoIsServerInteger(const char *s, size_t length, int64_t *out)
{
    // The cap of 20 characters fits a minus sign plus the 19 digits of INT64_MIN.
    if (length == 0 || length > 20)
        return false;
    if (length == 1 && s[0] == '0') {
        *out = 0;
        return true;
    }
    size_t i = 0;
    bool negative = s[0] == '-';
    i += negative;
    // After the optional minus sign the first digit must be 1 to 9. This refuses "-", "-0", "007"
    // and "+5".
    if (i == length || s[i] < '1' || s[i] > '9')
        return false;
    uint64_t v = 0;
    for (; i < length; i++) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        uint64_t digit = static_cast<uint64_t>(s[i] - '0');
        // Checks before multiplying that v * 10 + digit still fits in uint64, so no 20-digit
        // string can wrap around.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    // The negative side allows 2^63, so "-9223372036854775808" gives INT64_MIN. The positive side
    // stops at INT64_MAX.
    if (negative ? v > uint64_t{1} << 63 : v > static_cast<uint64_t>(INT64_MAX))
        return false;
    *out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

// Reverses setLpos: count comes from rng.start, maxlen from rng.end and rank from the user data
// word.
kelvoLposOptions kelvoLposOptionsOf(const kelvoQuerySet *rqs)
{
    return {rqs->rng.start, rqs->rng.end, static_cast<int64_t>(rqs->userdata.number)};
}

/* -- method arguments ------------------------------------------------------------------------------ */

int kelvoKeyCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_STR(key)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    return 0;
}

int kelvoKeyMemCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zval *member;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_STR(key)
    Z_PARAM_ZVAL(member)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    // The member is stored unprefixed. Its string conversion can throw, which the return value
    // reports.
    rawMember(rqs, member);
    return EG(exception) ? -1 : 0;
}

int kelvoKeyValCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zval *value;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_STR(key)
    Z_PARAM_ZVAL(value)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    // The value is packed by kelvoQuerySetAddVal, which takes the client for its packing.
    kelvoQuerySetAddVal(rqs, ro, value);
    return EG(exception) ? -1 : 0;
}

int kelvoVarvalCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zval *values;
    uint32_t count;
    ZEND_PARSE_PARAMETERS_START(2, -1)
    Z_PARAM_STR(key)
    Z_PARAM_VARIADIC('+', values, count)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // The '+' variadic guarantees at least one value after the key, so count is never 0 here.
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    for (uint32_t i = 0; i < count; i++)
        kelvoQuerySetAddVal(rqs, ro, &values[i]);
    return EG(exception) ? -1 : 0;
}

int kelvoGetBitCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zend_long offset;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_STR(key)
    Z_PARAM_LONG(offset)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // Offsets outside 0 to 2^32-1 return -1 before any key is added.
    if (offset < 0 || static_cast<zend_ulong>(offset) > UINT32_MAX)
        return -1;
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    // The offset is kept in rng.start; the 0 is an unused filler.
    setRange(rqs, offset, 0);
    return 0;
}

int kelvoKeyLongCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zend_long index;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_STR(key)
    Z_PARAM_LONG(index)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    // One index is stored as both bounds, for example (3, 3).
    setRange(rqs, index, index);
    return 0;
}

int kelvoKeyOptLongCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zend_long count = 1;
    ZEND_PARSE_PARAMETERS_START(1, 2)
    Z_PARAM_STR(key)
    Z_PARAM_OPTIONAL
    Z_PARAM_LONG(count)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    // With a count argument the set becomes the range (count, -1). Without one the set is not a
    // range and is flagged kelvoRandSingle, and kelvoKeyOptLongCnv writes a count only in the
    // first case.
    if (ZEND_NUM_ARGS() == 2)
        setRange(rqs, count, -1);
    else
        rqs->context |= kelvoRandSingle;
    // A count of ZEND_LONG_MIN is left for the server to answer.
    rqs->serverOnly = count == ZEND_LONG_MIN;
    return 0;
}

int kelvoGetrangeCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zend_long start, end;
    ZEND_PARSE_PARAMETERS_START(3, 3)
    Z_PARAM_STR(key)
    Z_PARAM_LONG(start)
    Z_PARAM_LONG(end)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    setRange(rqs, start, end);
    return 0;
}

int kelvoBitCountCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    // The defaults cover the whole value. kelvoKeyLongLongCnv always writes both bounds, so a miss
    // sends "0 -1" even when no range was given.
    zend_long start = 0, end = -1;
    bool byBit = false;
    ZEND_PARSE_PARAMETERS_START(1, 4)
    Z_PARAM_STR(key)
    Z_PARAM_OPTIONAL
    Z_PARAM_LONG(start)
    Z_PARAM_LONG(end)
    Z_PARAM_BOOL(byBit)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    setRange(rqs, start, end);
    // kelvoKeyLongLongCnv appends the word BIT only for BITCOUNT with this flag.
    if (byBit)
        rqs->context |= kelvoBitUnits;
    return 0;
}

int kelvoHRandFieldCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    HashTable *options = nullptr;
    ZEND_PARSE_PARAMETERS_START(1, 2)
    Z_PARAM_STR(key)
    Z_PARAM_OPTIONAL
    Z_PARAM_ARRAY_HT_OR_NULL(options)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // The flags below are added with OR, so the context must still be empty.
    kelvoAssert(rqs->context == 0);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    // A count of 0 in rng.start means no COUNT option was given.
    setRange(rqs, 0, 0);
    if (options) {
        // Only COUNT and a true WITHVALUES are read; other option names are ignored. COUNT
        // converts through zval_get_long, so a non-numeric string gives 0.
        kelvoForEachOption(options, [rqs](zend_string *name, zval *value) {
            if (kelvoIsWord(name, "COUNT"))
                rqs->rng.start = zval_get_long(value);
            else if (kelvoIsWord(name, "WITHVALUES") && zend_is_true(value))
                rqs->context |= kelvoRandWithValues;
        });
    }
    rqs->serverOnly = rqs->rng.start == ZEND_LONG_MIN;
    // A nonzero count, negatives included, is kept as given. A count of 0, whether absent or
    // explicit, becomes a single-field pick.
    if (rqs->rng.start != 0)
        return 0;
    // WITHVALUES forces the count to 1. Otherwise kelvoHRandFieldCnv, which stops after the key
    // when the count is 0, would drop WITHVALUES from the request it writes on a miss.
    if (rqs->context & kelvoRandWithValues)
        rqs->rng.start = 1;
    rqs->context |= kelvoRandSingle;
    return 0;
}

int kelvoPFCountCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zval *keys;
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_ZVAL(keys)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // A value that is not an array is a single key, converted to its string form.
    if (Z_TYPE_P(keys) != IS_ARRAY) {
        kelvoQuerySetAddKeyZVal(rqs, ro, keys);
        return EG(exception) ? -1 : 0;
    }
    // An array must hold at least one key.
    if (zend_hash_num_elements(Z_ARRVAL_P(keys)) == 0)
        return kelvoRefuse("Must pass at least one key");
    addKeyArray(rqs, ro, Z_ARRVAL_P(keys));
    return EG(exception) ? -1 : 0;
}

int kelvoLposCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    zval *element;
    HashTable *options = nullptr;
    ZEND_PARSE_PARAMETERS_START(2, 3)
    Z_PARAM_STR(key)
    Z_PARAM_ZVAL(element)
    Z_PARAM_OPTIONAL
    Z_PARAM_ARRAY_HT(options)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    kelvoQuerySetAddVal(rqs, ro, element);
    // The defaults are -1 for count and maxlen (absent) and 1 for rank. kelvoLposCnv writes each
    // option only when it differs: count >= 0, maxlen > 0, rank != 1.
    kelvoLposOptions o{-1, -1, 1};
    if (options) {
        zend_string *name;
        zval *value;
        ZEND_HASH_FOREACH_STR_KEY_VAL(options, name, value)
        {
            ZVAL_DEREF(value);
            // Entries without a string key or without an integer value are skipped without a
            // warning, so ['COUNT' => '2'] has no effect.
            if (!name || Z_TYPE_P(value) != IS_LONG)
                continue;
            if (lposOption(&o, name, Z_LVAL_P(value)) != 0)
                return -1;
        }
        ZEND_HASH_FOREACH_END();
    }
    setLpos(rqs, o);
    // A rank of ZEND_LONG_MIN is left for the server.
    rqs->serverOnly |= o.rank == ZEND_LONG_MIN;
    return EG(exception) ? -1 : 0;
}

int kelvoHMGetCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zend_string *key;
    HashTable *fields;
    ZEND_PARSE_PARAMETERS_START(2, 2)
    Z_PARAM_STR(key)
    Z_PARAM_ARRAY_HT(fields)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    kelvoQuerySetAddKeyZStr(rqs, ro, key);
    zval *field;
    ZEND_HASH_FOREACH_VAL(fields, field)
    {
        ZVAL_DEREF(field);
        // Only integer fields and non-empty strings are queued; every other type and "" are
        // dropped. If none remain, -1 refuses the command: ['a', '', null] keeps one field, and
        // ['', null] keeps none.
        if (Z_TYPE_P(field) == IS_LONG || (Z_TYPE_P(field) == IS_STRING && Z_STRLEN_P(field) > 0))
            rawMember(rqs, field);
    }
    ZEND_HASH_FOREACH_END();
    return rqs->nvals ? 0 : -1;
}

int kelvoIntercardCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    HashTable *keys;
    zend_long limit = 0;
    ZEND_PARSE_PARAMETERS_START(1, 2)
    Z_PARAM_ARRAY_HT(keys)
    Z_PARAM_OPTIONAL
    Z_PARAM_LONG(limit)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    if (zend_hash_num_elements(keys) == 0)
        return kelvoRefuse("Must pass at least one input key");
    // A negative limit is refused here; 0 means no limit, and kelvoIntercardCnv then writes no
    // LIMIT.
    if (limit < 0)
        return kelvoRefuse("LIMIT cannot be negative");
    addKeyArray(rqs, ro, keys);
    rqs->rng.end = limit;
    return EG(exception) ? -1 : 0;
}

int kelvoSUnionCardCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    return unionCardCmd(execute_data, rqs, ro, true);
}

int kelvoSDiffCardCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    return unionCardCmd(execute_data, rqs, ro, false);
}

int kelvoVarkeyCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zval *args;
    uint32_t argc;
    ZEND_PARSE_PARAMETERS_START(0, -1)
    Z_PARAM_VARIADIC('*', args, argc)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    // A call with no arguments returns -1.
    return argc ? addVariadicKeys(rqs, ro, args, argc) : -1;
}

int kelvoMkeyCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    HashTable *keys;
    ZEND_PARSE_PARAMETERS_START(1, 1)
    Z_PARAM_ARRAY_HT(keys)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    addKeyArray(rqs, ro, keys);
    if (EG(exception))
        return -1;
    return rqs->nkeys ? 0 : -1;
}

int kelvoExistsCmd(zend_execute_data *execute_data, zval *, kelvoQuerySet *rqs, robj *ro)
{
    zval *args;
    uint32_t argc;
    ZEND_PARSE_PARAMETERS_START(0, -1)
    Z_PARAM_VARIADIC('*', args, argc)
    ZEND_PARSE_PARAMETERS_END_EX(return -1);
    return argc ? addVariadicKeys(rqs, ro, args, argc) : -1;
}

/* -- rawCommand arguments -------------------------------------------------------------------------- */

int kelvoRawKeyCmd(kelvoQuerySet *rqs, robj *ro, int, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    if (rqs->cmd == REDIS_CMD_GET)
        rqs->flags |= KELVO_REQ_SINGLE;
    // Each raw parser returns 1 when the set is filled and 0 when an exception is pending or the
    // arguments do not fit its shape. argv[0] is the first argument after the command word.
    return EG(exception) ? 0 : 1;
}

int kelvoRawKeyLongLongCmd(kelvoQuerySet *rqs, robj *ro, int, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    // The start is read first into its own variable because C++ leaves the order of function
    // arguments unspecified.
    zend_long start = rawLong(rqs, &argv[1]);
    setRange(rqs, start, rawLong(rqs, &argv[2]));
    return EG(exception) ? 0 : 1;
}

int kelvoRawKeyLongCmd(kelvoQuerySet *rqs, robj *ro, int, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    // The single number goes in rng.start, with -1 as the filler.
    setRange(rqs, rawLong(rqs, &argv[1]), -1);
    return EG(exception) ? 0 : 1;
}

int kelvoRawKeyOptLongCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    // The set becomes a range only when a count is present; without one it is flagged
    // kelvoRandSingle, as in the method form.
    if (argc > 1) {
        setRange(rqs, rawLong(rqs, &argv[1]), -1);
        /* The server refuses a count it cannot negate, and any argument past it. */
        rqs->serverOnly |= rqs->rng.start == ZEND_LONG_MIN || argc > 2;
    } else
        rqs->context |= kelvoRandSingle;
    return EG(exception) ? 0 : 1;
}

int kelvoRawHRandFieldRCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    // The key alone is a single-field pick. Otherwise argv[1] is the count and argv[2] may be
    // WITHVALUES.
    if (argc == 1) {
        rqs->context |= kelvoRandSingle;
        return EG(exception) ? 0 : 1;
    }
    zend_long count = rawLong(rqs, &argv[1]);
    setRange(rqs, count, 0);
    // A third argument other than WITHVALUES, or any fourth argument, leaves the read to the
    // server.
    if (argc > 2) {
        if (isWordValue(&argv[2], "WITHVALUES"))
            rqs->context |= kelvoRandWithValues;
        else
            rqs->serverOnly = 1;
    }
    rqs->serverOnly |= count == ZEND_LONG_MIN || argc > 3;
    return EG(exception) ? 0 : 1;
}

int kelvoRawBitCountCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    // A missing start reads as 0 and a missing end as -1. A start without an end is flagged below.
    zend_long start = argc > 1 ? rawLong(rqs, &argv[1]) : 0;
    setRange(rqs, start, argc > 2 ? rawLong(rqs, &argv[2]) : -1);
    if (argc > 3 && isWordValue(&argv[3], "BIT"))
        rqs->context |= kelvoBitUnits;
    /* A start without an end, a unit the server does not know, or a word past it: its syntax error. */
    rqs->serverOnly |=
        argc == 2 || argc > 4 || (argc == 4 && !isWordValue(&argv[3], "BIT") && !isWordValue(&argv[3], "BYTE"));
    return EG(exception) ? 0 : 1;
}

int kelvoRawGetBitCmd(kelvoQuerySet *rqs, robj *ro, int, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    zend_long offset;
    // An offset kelvoTryGetLong rejects throws under throw-on-error. Either way 0 is returned and
    // no range is set.
    if (kelvoTryGetLong(&offset, &argv[1], 0) != 0) {
        if (ro->opts.flags & kelvoOptThrowOnError)
            kelvoThrowException(KELVO_ERR_OTHER, "bit offset is not an integer or out of range");
        return 0;
    }
    // A negative offset, cast to unsigned, is also above UINT32_MAX, so it goes to the server as
    // well.
    setRange(rqs, offset, -1);
    /* Past the server's 2^32 bits, or not written as the server writes integers: its error, not ours. */
    if (static_cast<zend_ulong>(offset) > UINT32_MAX)
        rqs->serverOnly = 1;
    // Called only for its check: an offset not written as the server writes integers, such as
    // "+5", marks the set serverOnly. The value it returns is discarded.
    rawLong(rqs, &argv[1]);
    return EG(exception) ? 0 : 1;
}

int kelvoRawKeyMemCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    // Every argument after the key is a member.
    for (int i = 1; i < argc; i++)
        rawMember(rqs, &argv[i]);
    return EG(exception) ? 0 : 1;
}

int kelvoRawKeyValCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    for (int i = 1; i < argc; i++)
        kelvoQuerySetAddVal(rqs, ro, &argv[i]);
    return EG(exception) ? 0 : 1;
}

int kelvoRawVarvalCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    // VARVAL needs a key and at least one value.
    kelvoAssert(argc >= 2);
    return kelvoRawKeyValCmd(rqs, ro, argc, argv);
}

int kelvoRawMkeyCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    for (int i = 0; i < argc; i++)
        rawKey(rqs, ro, &argv[i]);
    return EG(exception) ? 0 : 1;
}

int kelvoRawIntercardCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    // numkeys comes first. argc must be exactly numkeys + 1 (keys only) or numkeys + 3 (keys,
    // LIMIT and its value); "2 a b LIMIT 5" has argc 5 = 2 + 3. A numkeys not in server form reads
    // as 0 and fails the check.
    zend_long numkeys = rawLong(rqs, &argv[0]);
    if (numkeys < 1 || (argc != numkeys + 1 && argc != numkeys + 3))
        return 0;
    for (zend_long i = 1; i <= numkeys; i++)
        rawKey(rqs, ro, &argv[i]);
    if (argc == numkeys + 3) {
        zval *word = &argv[numkeys + 1];
        // The word after the keys must be LIMIT; anything else returns 0.
        if (!isWordValue(word, "LIMIT"))
            return 0;
        /* A limit the server reads as an integer, string or not; another is the server's to refuse. */
        rqs->rng.end = rawLong(rqs, &argv[numkeys + 2]);
        // A negative limit is left for the server to refuse.
        if (rqs->rng.end < 0)
            rqs->serverOnly = 1;
    }
    return EG(exception) ? 0 : 1;
}

int kelvoRawSUnionCardCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    zend_long numkeys = rawLong(rqs, &argv[0]);
    // The keys must fit inside the arguments: with argc 3, a numkeys of 2 puts them at argv[1] and
    // argv[2].
    if (numkeys < 1 || numkeys >= argc)
        return 0;
    for (zend_long i = 1; i <= numkeys; i++)
        rawKey(rqs, ro, &argv[i]);
    // After the keys, LIMIT pairs and APPROX words may come in any order. A later LIMIT overwrites
    // an earlier one, and any other word returns 0.
    for (int i = static_cast<int>(numkeys) + 1; i < argc; i++) {
        zend_long limit;
        if (isWordValue(&argv[i], "LIMIT") && i + 1 < argc && kelvoTryGetLong(&limit, &argv[i + 1], 0) == 0) {
            /* " 3", "+3" or "03" pass here, not at the server: its error, not a local count. */
            rqs->rng.end = rawLong(rqs, &argv[i + 1]);
            // Skips the LIMIT value that was just read.
            i++;
        } else if (isWordValue(&argv[i], "APPROX")) {
            rqs->context |= kelvoApprox;
        } else {
            return 0;
        }
    }
    return EG(exception) ? 0 : 1;
}

int kelvoRawLposCmd(kelvoQuerySet *rqs, robj *ro, int argc, zval *argv)
{
    rawKey(rqs, ro, &argv[0]);
    kelvoQuerySetAddVal(rqs, ro, &argv[1]);
    kelvoLposOptions o{-1, -1, 1};
    // The key and the element plus whole option pairs make an even count. An odd count warns,
    // keeps the defaults and leaves the read to the server.
    if (argc % 2 != 0) {
        kelvoWarn("Malformed raw LPOS command, ignoring remaining arguments");
        rqs->serverOnly = 1;
    } else {
        for (int i = 2; i + 1 < argc; i += 2) {
            // Each pair needs a string name and an integer value, with no conversion. The first
            // malformed pair warns and ends the scan; options already read are kept, and the read
            // goes to the server.
            if (Z_TYPE(argv[i]) != IS_STRING || Z_TYPE(argv[i + 1]) != IS_LONG) {
                kelvoWarn("Malformed raw LPOS command, ignoring remaining arguments");
                rqs->serverOnly = 1;
                break;
            }
            // A refusal by lposOption (RANK 0 or an unknown name) returns 0. Its COUNT and MAXLEN
            // warnings do not stop the scan.
            if (lposOption(&o, Z_STR(argv[i]), Z_LVAL(argv[i + 1])) != 0)
                return 0;
        }
    }
    setLpos(rqs, o);
    rqs->serverOnly |= o.rank == ZEND_LONG_MIN;
    // Both LPOS and GET mark their raw sets KELVO_REQ_SINGLE.
    rqs->flags |= KELVO_REQ_SINGLE;
    return EG(exception) ? 0 : 1;
}

/* -- requests on a miss ---------------------------------------------------------------------------- */

namespace {

void catKeys(rrc *req, const kelvoQuerySet *rqs)
{
    // Writes the keys in stored order, in the form they were stored, prefix included unless the
    // set is raw.
    for (uint32_t i = 0; i < rqs->nkeys; i++)
        kelvoRespCmdCatZStr(req, kelvoQuerySetKey(rqs, i));
}

void catVals(rrc *req, const kelvoQuerySet *rqs)
{
    for (uint32_t i = 0; i < rqs->nvals; i++)
        kelvoRespCmdCatZStr(req, rqs->vals[i]);
}

void catNumkeysAndKeys(rrc *req, const kelvoQuerySet *rqs)
{
    // Commands that take numkeys get the key count written before the keys.
    kelvoRespCmdCatZendLong(req, rqs->nkeys);
    catKeys(req, rqs);
}

} // namespace

void kelvoKeyCnv(rrc *req, kelvoQuerySet *rqs)
{
    kelvoAssert(rqs->nkeys == 1);
    kelvoRespCmdCatZStr(req, kelvoQuerySetKey(rqs, 0));
}

void kelvoKeysCnv(rrc *req, kelvoQuerySet *rqs) { catKeys(req, rqs); }

void kelvoMkeyCnv(rrc *req, kelvoQuerySet *rqs) { catKeys(req, rqs); }

void kelvoKeyValCnv(rrc *req, kelvoQuerySet *rqs)
{
    // Key and value requests need exactly one key and at least one value, checked by assertion.
    kelvoAssert(rqs->nkeys == 1 && rqs->kind == KELVO_RQS_VAL && rqs->nvals > 0);
    catKeys(req, rqs);
    catVals(req, rqs);
}

void kelvoKeyMemCnv(rrc *req, kelvoQuerySet *rqs)
{
    kelvoAssert(rqs->nkeys == 1 && rqs->kind == KELVO_RQS_MEM);
    catKeys(req, rqs);
    catVals(req, rqs);
}

// HMGET writes the key and then its field list, which is held in vals.
void kelvoHMGetCnv(rrc *req, kelvoQuerySet *rqs)
{
    catKeys(req, rqs);
    catVals(req, rqs);
}

void kelvoKeyLongCnv(rrc *req, kelvoQuerySet *rqs)
{
    catKeys(req, rqs);
    // Only the first bound is written; the filler in rng.end is ignored.
    kelvoRespCmdCatZendLong(req, rqs->rng.start);
}

void kelvoKeyLongLongCnv(rrc *req, kelvoQuerySet *rqs)
{
    catKeys(req, rqs);
    kelvoRespCmdCatZendLong(req, rqs->rng.start);
    kelvoRespCmdCatZendLong(req, rqs->rng.end);
    // For commands other than BITCOUNT, only the two bounds are written.
    if (rqs->cmd == REDIS_CMD_BITCOUNT && (rqs->context & kelvoBitUnits))
        kelvoCatWord(req, "BIT");
}

void kelvoKeyOptLongCnv(rrc *req, kelvoQuerySet *rqs)
{
    catKeys(req, rqs);
    // The count is written only for a range set, that is, when a count was parsed.
    if (rqs->kind == KELVO_RQS_RANGE)
        kelvoRespCmdCatZendLong(req, rqs->rng.start);
}

void kelvoHRandFieldCnv(rrc *req, kelvoQuerySet *rqs)
{
    catKeys(req, rqs);
    // A count of 0 writes the key alone.
    if (rqs->rng.start == 0)
        return;
    kelvoRespCmdCatZendLong(req, rqs->rng.start);
    if (rqs->context & kelvoRandWithValues)
        kelvoCatWord(req, "WITHVALUES");
}

void kelvoSUnionCardCnv(rrc *req, kelvoQuerySet *rqs)
{
    // The request is the key count and the keys, then APPROX, then LIMIT.
    catNumkeysAndKeys(req, rqs);
    if (rqs->context & kelvoApprox)
        kelvoCatWord(req, "APPROX");
    // A limit of 0 means none, so no LIMIT is written.
    if (rqs->rng.end > 0) {
        kelvoCatWord(req, "LIMIT");
        kelvoRespCmdCatZendLong(req, rqs->rng.end);
    }
}

void kelvoIntercardCnv(rrc *req, kelvoQuerySet *rqs)
{
    catNumkeysAndKeys(req, rqs);
    // As for SUNIONCARD, a limit of 0 writes no LIMIT.
    if (rqs->rng.end > 0) {
        kelvoCatWord(req, "LIMIT");
        kelvoRespCmdCatZendLong(req, rqs->rng.end);
    }
}

void kelvoLposCnv(rrc *req, kelvoQuerySet *rqs)
{
    kelvoAssert(rqs->nkeys == 1 && rqs->kind == KELVO_RQS_VAL && rqs->nvals == 1);
    // The options come back from the slots setLpos used.
    kelvoLposOptions o = kelvoLposOptionsOf(rqs);
    catKeys(req, rqs);
    catVals(req, rqs);
    // A count of 0 is written too, since only -1 means absent.
    if (o.count >= 0) {
        kelvoCatWord(req, "COUNT");
        kelvoRespCmdCatZendLong(req, o.count);
    }
    // A maxlen of 0 was stored as -1, so only a positive maxlen is written.
    if (o.maxlen > 0) {
        kelvoCatWord(req, "MAXLEN");
        kelvoRespCmdCatZendLong(req, o.maxlen);
    }
    // Every rank other than the default of 1 is written, negatives included.
    if (o.rank != 1) {
        kelvoCatWord(req, "RANK");
        kelvoRespCmdCatZendLong(req, o.rank);
    }
}
