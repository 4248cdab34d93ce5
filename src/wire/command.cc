/* The request under construction: start, append, finish, release. */
#include "wire/command.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "catalog/cmdids.h"
#include "runtime/fatal.h"

extern "C" {
#include "zend_strtod.h"
}

// Builds a lookup entry at compile time from a string literal, copying its characters without the
// trailing NUL and recording that count as the length; the static_assert rejects at compile time
// any literal longer than the entry's storage.
template <size_t N>
static constexpr kelvoRespLookupEntry entry(const char (&text)[N])
{
    static_assert(N - 1 <= sizeof(kelvoRespLookupEntry::str), "a header fits the entry");
    kelvoRespLookupEntry e{};
    for (size_t i = 0; i < N - 1; i++)
        e.str[i] = text[i];
    e.len = N - 1;
    return e;
}

// Entry n holds the bulk-string header for a length of n, so lengths 0 through 36 are found by
// indexing instead of being formatted.
const kelvoRespLookupEntry kelvoRespBulkLookup[37] = {
    entry("$0\r\n"),  entry("$1\r\n"),  entry("$2\r\n"),  entry("$3\r\n"),  entry("$4\r\n"),  entry("$5\r\n"),
    entry("$6\r\n"),  entry("$7\r\n"),  entry("$8\r\n"),  entry("$9\r\n"),  entry("$10\r\n"), entry("$11\r\n"),
    entry("$12\r\n"), entry("$13\r\n"), entry("$14\r\n"), entry("$15\r\n"), entry("$16\r\n"), entry("$17\r\n"),
    entry("$18\r\n"), entry("$19\r\n"), entry("$20\r\n"), entry("$21\r\n"), entry("$22\r\n"), entry("$23\r\n"),
    entry("$24\r\n"), entry("$25\r\n"), entry("$26\r\n"), entry("$27\r\n"), entry("$28\r\n"), entry("$29\r\n"),
    entry("$30\r\n"), entry("$31\r\n"), entry("$32\r\n"), entry("$33\r\n"), entry("$34\r\n"), entry("$35\r\n"),
    entry("$36\r\n"),
};

// Entry n holds the multibulk header for n arguments; kelvoRespCmdFinish uses it whenever the
// argument count is below 37.
const kelvoRespLookupEntry kelvoRespMbulkLookup[37] = {
    entry("*0\r\n"),  entry("*1\r\n"),  entry("*2\r\n"),  entry("*3\r\n"),  entry("*4\r\n"),  entry("*5\r\n"),
    entry("*6\r\n"),  entry("*7\r\n"),  entry("*8\r\n"),  entry("*9\r\n"),  entry("*10\r\n"), entry("*11\r\n"),
    entry("*12\r\n"), entry("*13\r\n"), entry("*14\r\n"), entry("*15\r\n"), entry("*16\r\n"), entry("*17\r\n"),
    entry("*18\r\n"), entry("*19\r\n"), entry("*20\r\n"), entry("*21\r\n"), entry("*22\r\n"), entry("*23\r\n"),
    entry("*24\r\n"), entry("*25\r\n"), entry("*26\r\n"), entry("*27\r\n"), entry("*28\r\n"), entry("*29\r\n"),
    entry("*30\r\n"), entry("*31\r\n"), entry("*32\r\n"), entry("*33\r\n"), entry("*34\r\n"), entry("*35\r\n"),
    entry("*36\r\n"),
};

// Two ASCII digits per value from 0 to 99, with value i at offsets 2i and 2i+1, so 42 reads
// '4','2' from offsets 84 and 85 and one division by 100 yields two output characters.
static constexpr auto digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; i++) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Holds 10^0 through 10^19, the last being the largest power of ten that fits in uint64_t.
static constexpr auto powersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t p = 1;
    for (auto &power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// The OR with 1 keeps clzll away from zero, yet a value of 0 still returns 0, so callers must
// treat zero themselves. For 1000 the bit length is 10, 10*1233>>12 = 3, and powersOfTen[3] = 1000
// ≤ 1000 lifts the result to 4; for 999 it stays at 3. The largest guess is 19, which stays inside
// the table.
static size_t decimalDigits(uint64_t value)
{
    /* log10 from the bit length (1233/4096 ~ log10(2)), corrected by one comparison */
    const size_t guess = (64 - __builtin_clzll(value | 1)) * 1233 >> 12;
    return guess + (value >= powersOfTen[guess]);
}

// Writes the decimal digits right to left from buf+count, two per step, with no terminator; buf
// needs room for 20 bytes. For 1234 the loop writes "34", leaves 12, and the final branch writes
// "12".
size_t kelvoUnsignedToString(char *buf, uint64_t value)
{
    const size_t count = value ? decimalDigits(value) : 1;
    char *p = buf + count;
    while (value >= 100) {
        const size_t pair = (value % 100) * 2;
        value /= 100;
        *--p = digitPairs[pair + 1];
        *--p = digitPairs[pair];
    }
    if (value >= 10) {
        *--p = digitPairs[value * 2 + 1];
        *--p = digitPairs[value * 2];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return count;
}

/* Negated in unsigned arithmetic, so the most negative value is exact. */
static size_t signedToString(char *buf, int64_t value)
{
    // Zero and positive values are handled as unsigned; for negatives only the sign is added, so
    // buf needs room for 21 bytes.
    if (value >= 0)
        return kelvoUnsignedToString(buf, static_cast<uint64_t>(value));
    buf[0] = '-';
    return 1 + kelvoUnsignedToString(buf + 1, 0 - static_cast<uint64_t>(value));
}

/* "$<n>\r\n" or "*<n>\r\n" into `buf` (room for 24 bytes); returns its length. */
static size_t headerText(char *buf, char lead, uint64_t count)
{
    buf[0] = lead;
    // buf needs 24 bytes: the lead, up to 20 digits and CRLF.
    size_t len = 1 + kelvoUnsignedToString(buf + 1, count);
    buf[len++] = '\r';
    buf[len++] = '\n';
    return len;
}

// Grows the argument index only once pos reaches size, doubling it; the assert trips if the
// doubling overflows or if size is zero, since neither yields a larger size.
static void growIndex(struct rrc *rrc)
{
    if (rrc->pos < rrc->size)
        return;
    const uint64_t newsize = rrc->size * 2;
    kelvoAssert(newsize > rrc->size);
    rrc->args = static_cast<rrcArg *>(safe_erealloc(rrc->args, newsize, sizeof(rrcArg), 0));
    rrc->size = newsize;
}

size_t kelvoRespBulkHeaderText(char *buf, uint64_t len) { return headerText(buf, '$', len); }

// Makes sure one more argument slot exists and that the buffer can take total more bytes, so an
// append can write without further checks.
void kelvoRespCmdMakeRoom(rrc *req, size_t total)
{
    growIndex(req);
    smart_string_alloc(&req->buffer, total, false);
}

void kelvoRespCmdReserve(rrc *req, uint64_t args, size_t bytes)
{
    kelvoAssert(req != NULL);
    // Grows to exactly pos + args rather than doubling, since the caller states how many arguments
    // will follow.
    if (req->pos + args > req->size) {
        req->size = req->pos + args;
        req->args = static_cast<rrcArg *>(safe_erealloc(req->args, req->size, sizeof(rrcArg), 0));
    }
    smart_string_alloc(&req->buffer, bytes, false);
}

/*
 * The index and buffer of the last released request, kept for the next one: requests are built,
 * sent and released one after another, and the two allocations and two frees are a noticeable
 * share of a short command. Request memory: dropped before the request's memory goes.
 */
namespace {
// A single-slot cache of one request's index and buffer, filled by parkSpare and emptied by
// takeSpare.
struct Spare {
    rrcArg *args;
    uint64_t size;
    smart_string buffer;
};
Spare spare;

/* What a released request may leave behind: a big one's memory goes back at once. */
constexpr uint64_t SPARE_ARGS_MAX = 64;
constexpr size_t SPARE_BUFFER_MAX = 4096;

// Hands the cached memory to req and empties the slot so two requests can never share it; len is
// reset while the capacity is kept.
bool takeSpare(rrc *req)
{
    if (!spare.args)
        return false;
    req->args = spare.args;
    req->size = spare.size;
    req->buffer = spare.buffer;
    req->buffer.len = 0;
    spare = Spare{};
    return true;
}

bool parkSpare(rrc *req)
{
    // Caches nothing if the slot is full, if the request has more than 64 slots or a buffer
    // capacity above 4096, or if it has no buffer; the caller then frees the memory itself.
    if (spare.args || req->size > SPARE_ARGS_MAX || !req->buffer.c || req->buffer.a > SPARE_BUFFER_MAX)
        return false;
    spare = Spare{req->args, req->size, req->buffer};
    return true;
}
} // namespace

void kelvoRespCmdDropSpare(void)
{
    if (!spare.args)
        return;
    // Unlike kelvoRespCmdForgetSpare, this frees the cached memory before clearing the slot.
    efree(spare.args);
    smart_string_free(&spare.buffer);
    spare = Spare{};
}

// Clears the slot without freeing anything, so the cached pointers are no longer used or freed
// from here.
void kelvoRespCmdForgetSpare(void) { spare = Spare{}; }

void kelvoRespCmdInitEmpty(rrc *req, uint8_t flags, int32_t cmd)
{
    kelvoAssert(req != NULL);
    *req = rrc{};
    if (!takeSpare(req)) {
        req->size = 4;
        req->args = static_cast<rrcArg *>(safe_emalloc(req->size, sizeof(rrcArg), 0));
    }
    // Reserves KELVO_RESP_RESERVE placeholder bytes at the start of the buffer; arguments follow
    // them, and kelvoRespCmdFinish writes the multibulk header right-aligned into this gap once
    // the count is known.
    smart_string_appendl(&req->buffer, "           \r\n", KELVO_RESP_RESERVE);
    req->head = KELVO_RESP_RESERVE;
    req->flags = flags | KELVO_INITIALIZED;
    req->cmd = cmd;
}

void kelvoRespCmdInitLen(rrc *req, uint8_t flags, const char *name, size_t len)
{
    // The command name becomes the first argument, and the command id stays unknown.
    kelvoRespCmdInitEmpty(req, flags, REDIS_CMD_UNKNOWN);
    kelvoRespCmdCatLen(req, name, len);
}

// Call after the last argument. For 3 arguments the header is "*3\r\n" (4 bytes) and head becomes
// KELVO_RESP_RESERVE − 4, so the header ends exactly where the first argument begins; 100
// arguments format "*100\r\n" into scratch instead.
void kelvoRespCmdFinish(rrc *req)
{
    kelvoAssert(req != NULL);
    char scratch[24];
    const char *header = scratch;
    size_t hlen;
    if (req->pos < 37) {
        header = kelvoRespMbulkLookup[req->pos].str;
        hlen = kelvoRespMbulkLookup[req->pos].len;
    } else {
        hlen = headerText(scratch, '*', req->pos);
    }
    kelvoAssert(hlen <= KELVO_RESP_RESERVE);
    req->head = static_cast<uint8_t>(KELVO_RESP_RESERVE - hlen);
    kelvoRespCopy(req->buffer.c + req->head, header, hlen);
}

static void freeRecord(void *record)
{
    /* A record is an 8-byte word followed by a zval (zend_fcall_info: size, function_name). */
    static_assert(offsetof(zend_fcall_info, function_name) == sizeof(uint64_t));
    // The static_assert ties this offset to where zend_fcall_info keeps function_name; the zval
    // there is destroyed before the block is freed.
    zval *value = reinterpret_cast<zval *>(static_cast<char *>(record) + sizeof(uint64_t));
    zval_ptr_dtor(value);
    efree(record);
}

void kelvoRespCmdRelease(rrc *req)
{
    kelvoAssert(req != NULL);
    // Releasing an uninitialized or already released request does nothing, because the flag is
    // cleared at the end.
    if (!(req->flags & KELVO_INITIALIZED))
        return;
    if (!parkSpare(req)) {
        efree(req->args);
        smart_string_free(&req->buffer);
    }
    // Fields are cleared in both cases so the request no longer points at memory that is freed or
    // now cached.
    req->args = NULL;
    req->size = 0;
    req->buffer = smart_string{};
    // Only a record is freed; a number, or userdata already taken, leaves nothing behind.
    if (req->udkind == KELVO_REQ_DATA_RECORD)
        freeRecord(req->userdata.record);
    req->userdata.record = NULL;
    req->udkind = KELVO_REQ_DATA_NONE;
    req->flags &= ~KELVO_INITIALIZED;
}

void kelvoRespCmdSetRecord(rrc *req, void *record)
{
    // Userdata is set once per request; the request then owns the record and frees it on release
    // unless it is taken first.
    kelvoAssert(req != NULL && req->udkind == KELVO_REQ_DATA_NONE && record != NULL);
    req->userdata.record = record;
    req->udkind = KELVO_REQ_DATA_RECORD;
}

void kelvoRespCmdSetNumber(rrc *req, uint64_t number)
{
    kelvoAssert(req != NULL && req->udkind == KELVO_REQ_DATA_NONE);
    req->userdata.number = number;
    req->udkind = KELVO_REQ_DATA_NUMBER;
}

// Hands ownership of the userdata to the caller, who then frees any record, and reports its kind
// if kind is not null; the later release frees nothing here.
rrcUserdata kelvoRespCmdTakeUserdata(rrc *req, kelvoReqDataKind *kind)
{
    kelvoAssert(req != NULL);
    const rrcUserdata taken = req->userdata;
    if (kind)
        *kind = req->udkind;
    req->userdata.record = NULL;
    req->udkind = KELVO_REQ_DATA_NONE;
    return taken;
}

void kelvoRespCmdCatZendULong(rrc *req, zend_ulong value)
{
    // Twenty bytes fit the longest uint64 value; no terminator is needed because the length is
    // passed.
    char digits[20];
    kelvoRespCmdCatLen(req, digits, kelvoUnsignedToString(digits, value));
}

void kelvoRespCmdCatZendLong(rrc *req, zend_long value)
{
    char text[21];
    kelvoRespCmdCatLen(req, text, signedToString(text, value));
}

size_t kelvoDoubleText(char *buf, double value)
{
    /* zend_gcvt's digits come from a big-number conversion that costs more than the rest of a
     * request; the library's shortest exact conversion gives the same 17 correctly rounded
     * digits, laid out here as zend_gcvt lays them out. Zero, infinities and NaN keep its own text. */
    if (value == 0 || !std::isfinite(value)) {
        // These cases never reach to_chars.
        zend_gcvt(value, 17, '.', 'E', buf);
        return strlen(buf);
    }
    char sci[32];
    // Precision 16 in scientific form gives one digit, a point, 16 more digits, then e, a sign and
    // the exponent, for example "1.5000000000000000e+00".
    const char *end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 16).ptr;
    const char *p = sci;
    char *out = buf;
    if (*p == '-')
        *out++ = *p++;
    char digits[17];
    int count = 0;
    digits[count++] = *p;
    for (p += 2; *p != 'e'; p++)
        digits[count++] = *p;
    const bool negativeExponent = p[1] == '-';
    int exponent = 0;
    for (p += 2; p < end; p++)
        exponent = exponent * 10 + (*p - '0');
    // Trailing zeros are dropped, so 1.5 keeps the digits "15".
    while (count > 1 && digits[count - 1] == '0')
        count--;
    // decpt counts the digits before the decimal point: 0.001 has exponent −3 and decpt −2.
    const int decpt = (negativeExponent ? -exponent : exponent) + 1;
    // Far values use exponent form: 1e20 gives "1.0E+20" and 1e-5 gives "1.0E-5".
    if (decpt < -3 || decpt > 17) {
        *out++ = digits[0];
        *out++ = '.';
        if (count == 1)
            *out++ = '0';
        for (int i = 1; i < count; i++)
            *out++ = digits[i];
        *out++ = 'E';
        *out++ = decpt - 1 < 0 ? '-' : '+';
        out += kelvoUnsignedToString(out, static_cast<uint64_t>(decpt - 1 < 0 ? 1 - decpt : decpt - 1));
    } else if (decpt <= 0) {
        *out++ = '0';
        *out++ = '.';
        // 0.001 gives "0.", then two zeros for decpt −2, then "1".
        for (int i = decpt; i < 0; i++)
            *out++ = '0';
        for (int i = 0; i < count; i++)
            *out++ = digits[i];
    } else {
        // Zeros pad whole numbers: 100 has the single digit "1" and decpt 3, so it prints "100"
        // with no point.
        for (int i = 0; i < decpt; i++)
            *out++ = i < count ? digits[i] : '0';
        if (count > decpt) {
            *out++ = '.';
            for (int i = decpt; i < count; i++)
                *out++ = digits[i];
        }
    }
    *out = '\0';
    return static_cast<size_t>(out - buf);
}

void kelvoRespCmdCatDouble(rrc *req, double value)
{
    char text[64];
    kelvoRespCmdCatLen(req, text, kelvoDoubleText(text, value));
}

void kelvoRespCmdCatZValZStr(rrc *req, zval *value)
{
    zend_string *tmp;
    // tmp is set only when a string had to be made, and it is released once the bytes have been
    // appended.
    zend_string *str = zval_get_tmp_string(value, &tmp);
    kelvoRespCmdCatZStr(req, str);
    zend_tmp_string_release(tmp);
}

void kelvoRespCmdCatKeyLong(rrc *req, const zend_string *prefix, zend_long key)
{
    char text[21];
    kelvoRespCmdCatKeyLen(req, prefix, text, signedToString(text, key));
}

void kelvoRespCmdCatKeyZVal(rrc *req, const zend_string *prefix, zval *key)
{
    zend_string *tmp;
    zend_string *str = zval_get_tmp_string(key, &tmp);
    kelvoRespCmdCatKeyZStr(req, prefix, str);
    zend_tmp_string_release(tmp);
}

void kelvoRespCmdCatKeyHt(rrc *req, const zend_string *prefix, HashTable *keys)
{
    zval *key;
    // Every value of keys becomes one prefixed argument; the array keys are ignored.
    ZEND_HASH_FOREACH_VAL(keys, key) { kelvoRespCmdCatKeyZVal(req, prefix, key); }
    ZEND_HASH_FOREACH_END();
}

void kelvoRespCmdCatHt(rrc *req, HashTable *values)
{
    zval *value;
    ZEND_HASH_FOREACH_VAL(values, value) { kelvoRespCmdCatZValZStr(req, value); }
    ZEND_HASH_FOREACH_END();
}

void kelvoRespCmdCatStreams(rrc *req, HashTable *streams, const zend_string *prefix)
{
    // Appends every stream name with the prefix, then every value without it, in the same
    // iteration order, so the nth name pairs with the nth value: with prefix p,
    // ["a"=>"0","b"=>"$"] gives STREAMS pa pb 0 $.
    kelvoAssert(streams != NULL && zend_hash_num_elements(streams) > 0);
    kelvoRespCmdCatLen(req, "STREAMS", sizeof("STREAMS") - 1);

    zend_ulong index;
    zend_string *name;
    ZEND_HASH_FOREACH_KEY(streams, index, name)
    {
        // Integer keys are formatted as decimal text before being prefixed.
        if (name)
            kelvoRespCmdCatKeyZStr(req, prefix, name);
        else
            kelvoRespCmdCatKeyLong(req, prefix, static_cast<zend_long>(index));
    }
    ZEND_HASH_FOREACH_END();

    kelvoRespCmdCatHt(req, streams);
}
