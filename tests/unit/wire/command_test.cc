// The request buffer: exact wire bytes of every appender, headers, key
// prefixes, user data and release, and random requests parsed back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "catalog/cmdinfo.h"
#include "wire/command.h"
#include "pack/pack.h"
#include "support/command_engine.h"

namespace {

using Bytes = std::string;

// Frames one RESP bulk string as "$", the decimal length, CRLF, the bytes and CRLF. For example,
// bulk("CMD") is "$3\r\nCMD\r\n", which is 9 bytes. Tests use it both to build expected wire text
// and to compute offsets past the command word.
Bytes bulk(const Bytes &arg) { return "$" + std::to_string(arg.size()) + "\r\n" + arg + "\r\n"; }

// A started request for "CMD", released when the test ends.
struct Request {
    // Value-initialized, so the request is in a defined state before the init call fills it.
    rrc req{};
    // Flags are 0 and the command word is the three bytes "CMD", so every appended argument lands
    // right after that word's 9-byte bulk string.
    Request() { kelvoRespCmdInitLen(&req, 0, "CMD", 3); }
    // Runs on scope exit, so the request is released even when an expectation in the test fails.
    ~Request() { kelvoRespCmdRelease(&req); }
    // The finished request as sent.
    Bytes wire()
    {
        // Finishing writes the array header for the current argument count. Calling wire() again
        // after more appends rewrites the header, as
        // FinishingAgainAfterMoreArgumentsRewritesTheHeader checks.
        kelvoRespCmdFinish(&req);
        return Bytes(kelvoRespCmdData(&req), kelvoRespCmdLen(&req));
    }
    // Everything after the command word.
    Bytes tail() const
    {
        // The buffer starts with KELVO_RESP_RESERVE bytes for the header, followed by the command
        // word's bulk string. tail() reads the raw buffer without finishing, so it never depends
        // on the header having been written.
        const size_t start = KELVO_RESP_RESERVE + bulk("CMD").size();
        return Bytes(req.buffer.c + start, req.buffer.len - start);
    }
    // Reads argument i through the request's own index. Index 0 is the command word, so appended
    // arguments start at 1.
    Bytes arg(uint64_t i) const { return Bytes(kelvoRespCmdArg(&req, i), req.args[i].len); }
};

struct zstr {
    zend_string *s;
    // Builds a non-persistent zend_string (flag 0) that this wrapper owns and releases in its
    // destructor.
    explicit zstr(const Bytes &text) : s(zend_string_init(text.data(), text.size(), 0)) {}
    ~zstr() { zend_string_release(s); }
    // The implicit conversion lets a temporary zstr be passed straight to an appender. The
    // temporary lives until the end of the full expression, so it outlasts the call.
    operator zend_string *() const { return s; }
};

struct AppendCase {
    const char *name;
    std::function<void(rrc *)> append;
    Bytes expected; // the appended argument(s), wire form
};

// Makes gtest print the case name in failure output instead of dumping the raw bytes of the
// struct.
void PrintTo(const AppendCase &c, std::ostream *os) { *os << c.name; }

const Bytes b36(36, 'a'), b37(37, 'b');
// Both option sets use the PHP serializer with no compression. The second adds
// kelvoOptPackIgnoreNumbers, which lets numbers skip serialization: a long 5 goes out as "5"
// rather than "i:5;".
const kelvoPackOptions phpPacking{&kelvoPhpSerInfo, &kelvoNoneCmpInfo, 0, 0};
const kelvoPackOptions phpPackingNoNumbers{&kelvoPhpSerInfo, &kelvoNoneCmpInfo, 0, kelvoOptPackIgnoreNumbers};

const AppendCase appendCases[] = {
    {"EmptyArgument", [](rrc *r) { kelvoRespCmdCatLen(r, "", 0); }, "$0\r\n\r\n"},
    {"BytesWithCrLf", [](rrc *r) { kelvoRespCmdCatLen(r, "a\r\nb", 4); }, "$4\r\na\r\nb\r\n"},
    {"ThirtySixBytes", [](rrc *r) { kelvoRespCmdCatLen(r, b36.data(), 36); }, "$36\r\n" + b36 + "\r\n"},
    {"ThirtySevenBytes", [](rrc *r) { kelvoRespCmdCatLen(r, b37.data(), 37); }, "$37\r\n" + b37 + "\r\n"},
    {"LongZero", [](rrc *r) { kelvoRespCmdCatZendLong(r, 0); }, "$1\r\n0\r\n"},
    {"LongMinusOne", [](rrc *r) { kelvoRespCmdCatZendLong(r, -1); }, "$2\r\n-1\r\n"},
    {"LongMax", [](rrc *r) { kelvoRespCmdCatZendLong(r, ZEND_LONG_MAX); }, "$19\r\n9223372036854775807\r\n"},
    {"LongMin", [](rrc *r) { kelvoRespCmdCatZendLong(r, ZEND_LONG_MIN); }, "$20\r\n-9223372036854775808\r\n"},
    {"ULongMax", [](rrc *r) { kelvoRespCmdCatZendULong(r, ZEND_ULONG_MAX); }, "$20\r\n18446744073709551615\r\n"},
    {"ULongTen", [](rrc *r) { kelvoRespCmdCatZendULong(r, 10); }, "$2\r\n10\r\n"},
    {"DoublePointTwo", [](rrc *r) { kelvoRespCmdCatDouble(r, 0.2); }, "$19\r\n0.20000000000000001\r\n"},
    {"DoubleHundred", [](rrc *r) { kelvoRespCmdCatDouble(r, 100.0); }, "$3\r\n100\r\n"},
    {"DoubleHuge", [](rrc *r) { kelvoRespCmdCatDouble(r, 1e25); }, "$22\r\n1.0000000000000001E+25\r\n"},
    {"DoubleExactPowerOfTen", [](rrc *r) { kelvoRespCmdCatDouble(r, 1e22); }, "$7\r\n1.0E+22\r\n"},
    {"DoubleTiny", [](rrc *r) { kelvoRespCmdCatDouble(r, 1e-5); }, "$21\r\n1.0000000000000001E-5\r\n"},
    {"DoubleNegativeZero", [](rrc *r) { kelvoRespCmdCatDouble(r, -0.0); }, "$2\r\n-0\r\n"},
    {"DoubleInfinity", [](rrc *r) { kelvoRespCmdCatDouble(r, INFINITY); }, "$3\r\nINF\r\n"},
    {"DoubleMinusInfinity", [](rrc *r) { kelvoRespCmdCatDouble(r, -INFINITY); }, "$4\r\n-INF\r\n"},
    {"ZStr", [](rrc *r) { kelvoRespCmdCatZStr(r, zstr("hello")); }, "$5\r\nhello\r\n"},
    {"ZValLong",
     [](rrc *r) {
         // A long zval owns nothing, so no destructor call follows.
         zval v;
         ZVAL_LONG(&v, -42);
         kelvoRespCmdCatZValZStr(r, &v);
     },
     "$3\r\n-42\r\n"},
    {"ZValFalse",
     [](rrc *r) {
         zval v;
         ZVAL_FALSE(&v);
         kelvoRespCmdCatZValZStr(r, &v);
     },
     "$0\r\n\r\n"},
    {"ZValDouble",
     [](rrc *r) {
         zval v;
         ZVAL_DOUBLE(&v, 1.5);
         kelvoRespCmdCatZValZStr(r, &v);
     },
     "$3\r\n1.5\r\n"},
    {"ZValPlainString",
     [](rrc *r) {
         // A string zval owns a heap string, so it is destroyed after the append copies its bytes.
         zval v;
         ZVAL_STRING(&v, "abc");
         // Null packing options send the value's string form as it is.
         kelvoRespCmdCatZVal(r, nullptr, &v);
         zval_ptr_dtor(&v);
     },
     "$3\r\nabc\r\n"},
    {"ZValPlainArray",
     [](rrc *r) {
         zval v;
         // With no packing, an array falls back to its string conversion, which is the literal
         // "Array".
         array_init(&v);
         kelvoRespCmdCatZVal(r, nullptr, &v);
         zval_ptr_dtor(&v);
     },
     "$5\r\nArray\r\n"},
    {"ZValPlainNull",
     [](rrc *r) {
         zval v;
         ZVAL_NULL(&v);
         kelvoRespCmdCatZVal(r, nullptr, &v);
     },
     "$0\r\n\r\n"},
    {"ZValSerialized",
     [](rrc *r) {
         zval v;
         ZVAL_LONG(&v, 5);
         // Serialized with phpPacking, the long 5 becomes the 4-byte argument "i:5;".
         kelvoRespCmdCatZVal(r, &phpPacking, &v);
     },
     "$4\r\ni:5;\r\n"},
    {"ZValNumbersIgnored",
     [](rrc *r) {
         zval v;
         ZVAL_LONG(&v, 5);
         kelvoRespCmdCatZVal(r, &phpPackingNoNumbers, &v);
     },
     "$1\r\n5\r\n"},
    {"ZValPackedThenPlain",
     [](rrc *r) {
         zval v;
         ZVAL_STRING(&v, "v");
         // Packing leaves the zval unchanged, so the plain append right after it still sends "v".
         kelvoRespCmdCatZVal(r, &phpPacking, &v);
         kelvoRespCmdCatZVal(r, nullptr, &v);
         zval_ptr_dtor(&v);
     },
     "$8\r\ns:1:\"v\";\r\n$1\r\nv\r\n"},
    {"CatAlloc",
     [](rrc *r) {
         // Reserves a 3-byte argument and returns a pointer to write its payload into. The
         // "$3\r\n" framing and the trailing CRLF are already in place, so the caller writes
         // exactly 3 bytes.
         char *at = kelvoRespCmdCatAlloc(r, 3);
         memcpy(at, "xyz", 3);
     },
     "$3\r\nxyz\r\n"},
    {"PlainArgumentsInOrder",
     [](rrc *r) {
         kelvoRespCmdCatZStr(r, zstr("S"));
         // The length, not the string terminator, bounds the argument, so only "s" of "s!" is
         // sent.
         kelvoRespCmdCatLen(r, "s!", 1);
         kelvoRespCmdCatZendLong(r, -7);
         kelvoRespCmdCatDouble(r, 2.5);
     },
     "$1\r\nS\r\n$1\r\ns\r\n$2\r\n-7\r\n$3\r\n2.5\r\n"},
};

class AppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendTest, AppendsExactBytes)
{
    Request r;
    // The append runs against the request already started with "CMD".
    GetParam().append(&r.req);
    EXPECT_EQ(r.tail(), GetParam().expected);
}

// The suite is named Request, and each instance is named after its table entry.
INSTANTIATE_TEST_SUITE_P(Request, AppendTest, ::testing::ValuesIn(appendCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Request, GetWithOneKeyIsExactWireForm)
{
    rrc req;
    // Started from a raw name, so the request carries no command id.
    kelvoRespCmdInitLen(&req, KELVO_REQ_RAW, "GET", 3);
    kelvoRespCmdCatLen(&req, "k", 1);
    kelvoRespCmdFinish(&req);
    // The tests expect head plus the header length to equal KELVO_RESP_RESERVE. Here "*2\r\n" is 4
    // bytes and head is 9, so the header ends exactly where the reserve does.
    EXPECT_EQ(req.head, 9);
    EXPECT_EQ(Bytes(kelvoRespCmdData(&req), kelvoRespCmdLen(&req)), "*2\r\n$3\r\nGET\r\n$1\r\nk\r\n");
    // A request started from a raw name has command id -1.
    EXPECT_EQ(req.cmd, -1);
    EXPECT_EQ(req.flags, KELVO_INITIALIZED | KELVO_REQ_RAW);
    EXPECT_EQ(req.context, 0);
    kelvoRespCmdRelease(&req);
    // Release clears only KELVO_INITIALIZED and keeps the caller's flags.
    EXPECT_EQ(req.flags, KELVO_REQ_RAW);
}

TEST(Request, StartedForAnIdCarriesTheReadyCommandWord)
{
    rrc req;
    // Starting from an id takes the command word from the catalog and records the id in req.cmd.
    kelvoRespCmdInitCmd(&req, KELVO_REQ_META, REDIS_CMD_GET);
    kelvoRespCmdCatLen(&req, "k", 1);
    kelvoRespCmdFinish(&req);
    EXPECT_EQ(req.head, 9);
    EXPECT_EQ(Bytes(kelvoRespCmdData(&req), kelvoRespCmdLen(&req)), "*2\r\n$3\r\nGET\r\n$1\r\nk\r\n");
    EXPECT_EQ(req.cmd, REDIS_CMD_GET);
    EXPECT_EQ(req.flags, KELVO_INITIALIZED | KELVO_REQ_META);
    EXPECT_EQ(Bytes(kelvoRespCmdArg(&req, 0), req.args[0].len), "GET");
    EXPECT_EQ(Bytes(kelvoRespCmdArg(&req, 1), req.args[1].len), "k");
    kelvoRespCmdRelease(&req);

    // dotted module names and the longest name go out unchanged
    for (int32_t cmd : {REDIS_CMD_JSON_SET, REDIS_CMD_GEORADIUSBYMEMBER_RO, REDIS_CMD_ACL, REDIS_CMD_ZUNIONSTORE}) {
        // Each command is started with no arguments, so the finished wire is "*1\r\n" followed by
        // the bulk string of its catalog name.
        kelvoRespCmdInitCmd(&req, 0, cmd);
        kelvoRespCmdFinish(&req);
        const Bytes name = kelvoCommandStrings[cmd].name;
        EXPECT_EQ(Bytes(kelvoRespCmdData(&req), kelvoRespCmdLen(&req)), "*1\r\n" + bulk(name));
        EXPECT_EQ(Bytes(kelvoRespCmdArg(&req, 0), req.args[0].len), name);
        kelvoRespCmdRelease(&req);
    }
}

TEST(Request, UpdateCmdReplacesTheCommandWord)
{
    rrc req;
    kelvoRespCmdInitCmd(&req, 0, REDIS_CMD_ZRANGE);
    // The command word is swapped before any argument is added. The death test below shows this is
    // only allowed while the command word is the sole argument (pos == 1). The longer replacement
    // (16 bytes instead of 6) still frames correctly.
    kelvoRespCmdUpdateCmd(&req, REDIS_CMD_ZREVRANGEBYSCORE);
    kelvoRespCmdCatLen(&req, "z", 1);
    kelvoRespCmdFinish(&req);
    EXPECT_EQ(req.cmd, REDIS_CMD_ZREVRANGEBYSCORE);
    EXPECT_EQ(Bytes(kelvoRespCmdData(&req), kelvoRespCmdLen(&req)), "*2\r\n" + bulk("ZREVRANGEBYSCORE") + bulk("z"));
    EXPECT_EQ(Bytes(kelvoRespCmdArg(&req, 0), req.args[0].len), "ZREVRANGEBYSCORE");
    EXPECT_EQ(Bytes(kelvoRespCmdArg(&req, 1), req.args[1].len), "z");
    kelvoRespCmdRelease(&req);
}

TEST(Request, ArrayHeaderIsRightAlignedInTheReserve)
{
    const struct {
        uint64_t args;
        uint8_t head;
        Bytes header;
    } cases[] = {{10, 8, "*10\r\n"}, {36, 8, "*36\r\n"}, {37, 8, "*37\r\n"}, {100, 7, "*100\r\n"}};
    for (const auto &c : cases) {
        Request r;
        // Starts at 1 because the command word is already argument 0, so exactly c.args - 1
        // numbers are appended.
        for (uint64_t i = 1; i < c.args; i++)
            kelvoRespCmdCatZendULong(&r.req, i);
        const Bytes wire = r.wire();
        EXPECT_EQ(r.req.head, c.head) << c.args;
        EXPECT_EQ(wire.substr(0, c.header.size()), c.header) << c.args;
        EXPECT_EQ(r.req.head + c.header.size(), KELVO_RESP_RESERVE) << c.args;
        // pos equals the total number of arguments, including the command word.
        EXPECT_EQ(r.req.pos, c.args);
    }
}

TEST(Request, IndexGrowthKeepsEarlierOffsets)
{
    // Clears any memory kept from an earlier request, so the index starts at its initial size.
    kelvoRespCmdDropSpare();
    Request r;
    for (const char *arg : {"a1", "b22", "c333"})
        kelvoRespCmdCatLen(&r.req, arg, strlen(arg));
    // Four entries hold the command word plus the three arguments, so the index is full.
    EXPECT_EQ(r.req.size, 4u);
    kelvoRespCmdCatLen(&r.req, "fifth", 5);
    // The fifth argument doubles the index to 8 entries.
    EXPECT_EQ(r.req.size, 8u);
    const char *expected[] = {"CMD", "a1", "b22", "c333", "fifth"};
    for (uint64_t i = 0; i < 5; i++)
        EXPECT_EQ(r.arg(i), expected[i]);
    // Offsets point at the payload, not at the bulk header. "a1" follows the 9-byte "CMD" bulk
    // string and its own 4-byte "$2\r\n" prefix.
    EXPECT_EQ(r.req.args[1].offset, KELVO_RESP_RESERVE + bulk("CMD").size() + 4);
}

// Requests are built and released one after another: the next one starts in the released one's
// memory, and nothing of what that held shows.
TEST(RequestMemory, TheNextRequestStartsCleanInTheReleasedOnesMemory)
{
    // Starting with nothing kept makes the first request allocate fresh memory whose addresses can
    // be compared below.
    kelvoRespCmdDropSpare();
    rrc first;
    kelvoRespCmdInitCmd(&first, 0, REDIS_CMD_SET);
    // Six arguments grow the index past its initial four entries before release, and it is still
    // kept.
    for (int i = 0; i < 6; i++)
        kelvoRespCmdCatLen(&first, "old bytes", 9);
    const rrcArg *index = first.args;
    const char *bytes = first.buffer.c;
    kelvoRespCmdRelease(&first);
    // Release clears the request's pointers even though the memory itself is kept.
    EXPECT_EQ(first.args, nullptr);
    EXPECT_EQ(first.buffer.c, nullptr);

    rrc next;
    kelvoRespCmdInitCmd(&next, 0, REDIS_CMD_GET);
    // The next request reuses the kept index and buffer at the same addresses. Its wire and pos
    // show no trace of the six "old bytes" arguments.
    EXPECT_EQ(next.args, index);
    EXPECT_EQ(next.buffer.c, bytes);
    kelvoRespCmdCatLen(&next, "k", 1);
    kelvoRespCmdFinish(&next);
    EXPECT_EQ(Bytes(kelvoRespCmdData(&next), kelvoRespCmdLen(&next)), "*2\r\n$3\r\nGET\r\n$1\r\nk\r\n");
    EXPECT_EQ(next.pos, 2u);
    EXPECT_EQ(next.context, 0);

    // One started while the kept memory is in use gets its own.
    rrc other;
    kelvoRespCmdInitCmd(&other, 0, REDIS_CMD_GET);
    // The kept memory is already held by next, so other gets a separate index and buffer.
    EXPECT_NE(other.args, next.args);
    EXPECT_NE(other.buffer.c, next.buffer.c);
    kelvoRespCmdRelease(&other);
    kelvoRespCmdRelease(&next);
    // Leaves nothing kept for tests that run later.
    kelvoRespCmdDropSpare();
}

// A big request's memory is not kept for the next one.
TEST(RequestMemory, ABigRequestLeavesNothingKept)
{
    // Each case grows the request past what is kept: the index by a hundred arguments, or the
    // buffer by a 5000-byte value.
    const struct {
        const char *name;
        std::function<void(rrc *)> use; // on a started request, before its release
    } cases[] = {
        {"a hundred arguments",
         [](rrc *req) {
             for (int i = 0; i < 100; i++)
                 kelvoRespCmdCatLen(req, "a", 1);
         }},
        {"a value of 5000 bytes", [](rrc *req) { kelvoRespCmdCatLen(req, Bytes(5000, 'v').data(), 5000); }},
    };
    for (const auto &c : cases) {
        // Each case starts with nothing kept, so the next request's memory must be fresh.
        kelvoRespCmdDropSpare();
        rrc req;
        kelvoRespCmdInitCmd(&req, 0, REDIS_CMD_SET);
        c.use(&req);
        kelvoRespCmdRelease(&req);
        rrc next;
        kelvoRespCmdInitCmd(&next, 0, REDIS_CMD_GET);
        // A fresh index of 4 entries and a buffer.a below 4096 show that the grown memory was not
        // handed to the next request.
        EXPECT_EQ(next.size, 4u) << c.name;
        EXPECT_LT(next.buffer.a, 4096u) << c.name;
        kelvoRespCmdRelease(&next);
    }
    kelvoRespCmdDropSpare();
}

TEST(Request, FinishingAgainAfterMoreArgumentsRewritesTheHeader)
{
    Request r;
    for (int i = 0; i < 9; i++)
        kelvoRespCmdCatLen(&r.req, "x", 1);
    // One command word plus nine arguments gives 10.
    EXPECT_EQ(r.wire().substr(0, 5), "*10\r\n");
    kelvoRespCmdCatLen(&r.req, "y", 1);
    // Finishing again after one more argument rewrites the header as "*11".
    EXPECT_EQ(r.wire().substr(0, 5), "*11\r\n");
}

TEST(Request, UnsignedToStringAtEveryDigitCount)
{
    // Twenty bytes fit the 20 digits of UINT64_MAX. The function returns a length and the test
    // reads only that many bytes, so no terminator is needed.
    char buf[20];
    uint64_t value = 1;
    // At each width, value is 10^(digits-1), which is the smallest number with that many digits.
    // value - 1 is the largest number with one digit fewer.
    for (size_t digits = 1; digits <= 20; digits++, value *= 10) {
        EXPECT_EQ(Bytes(buf, kelvoUnsignedToString(buf, value)), std::to_string(value));
        EXPECT_EQ(Bytes(buf, kelvoUnsignedToString(buf, value - 1)), std::to_string(value - 1));
        // At 20 digits value is 10^19. Multiplying it by ten again would overflow uint64_t, so the
        // loop stops here.
        if (digits == 20)
            break;
    }
    EXPECT_EQ(Bytes(buf, kelvoUnsignedToString(buf, UINT64_MAX)), "18446744073709551615");
}

// Key prefixing through every key form.
struct KeyCase {
    const char *name;
    const char *prefix; // nullptr: no prefix
    std::function<void(rrc *, const zend_string *)> append;
    // The expected arguments after the command word, each compared as one bulk string.
    std::vector<Bytes> args;
};

void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

// An interned string, so the cases never release it.
zend_string *keyK() { return zend_string_init_interned("k", 1, 0); }

// Empty and null prefixes both leave "k" unchanged. Numbers are prefixed as text ("p:-12"). Values
// and plain arguments are never prefixed. The key-table forms send only present elements. STREAMS
// sends every key, prefixed, followed by the values in the same order.
const KeyCase keyCases[] = {
    {"KeyZStrPrefixed", "p:", [](rrc *r, const zend_string *p) { kelvoRespCmdCatKeyZStr(r, p, keyK()); }, {"p:k"}},
    {"KeyZStrEmptyPrefix", "", [](rrc *r, const zend_string *p) { kelvoRespCmdCatKeyZStr(r, p, keyK()); }, {"k"}},
    {"KeyZStrNoPrefix", nullptr, [](rrc *r, const zend_string *p) { kelvoRespCmdCatKeyZStr(r, p, keyK()); }, {"k"}},
    {"KeyBytesAndNumber",
     "p:",
     [](rrc *r, const zend_string *p) {
         kelvoRespCmdCatKeyLen(r, p, "key", 3);
         kelvoRespCmdCatKeyLong(r, p, -12);
     },
     {"p:key", "p:-12"}},
    {"PackedValuesNotPrefixed",
     "p:",
     [](rrc *r, const zend_string *) {
         zval v;
         ZVAL_LONG(&v, 1);
         kelvoRespCmdCatZVal(r, nullptr, &v);
         kelvoRespCmdCatZVal(r, &phpPackingNoNumbers, &v);
     },
     {"1", "1"}},
    {"PlainArgumentsNotPrefixed",
     "p:",
     [](rrc *r, const zend_string *) {
         kelvoRespCmdCatLen(r, "v", 1);
         kelvoRespCmdCatZendLong(r, 5);
     },
     {"v", "5"}},
    {"KeyZValOfNumber",
     "p:",
     [](rrc *r, const zend_string *p) {
         zval v;
         ZVAL_LONG(&v, 7);
         kelvoRespCmdCatKeyZVal(r, p, &v);
     },
     {"p:7"}},
    {"KeyHtSkipsHoles",
     "p:",
     [](rrc *r, const zend_string *p) {
         HashTable *ht = zend_new_array(4);
         zval v;
         for (const char *k : {"a", "b", "c"}) {
             ZVAL_STRING(&v, k);
             zend_hash_next_index_insert(ht, &v);
         }
         // Deleting index 1 leaves a hole, so only "a" and "c" go out.
         zend_hash_index_del(ht, 1);
         kelvoRespCmdCatKeyHt(r, p, ht);
         zend_array_destroy(ht);
     },
     {"p:a", "p:c"}},
    {"HtIsNeverPrefixed",
     "p:",
     [](rrc *r, const zend_string *) {
         HashTable *ht = zend_new_array(2);
         zval v;
         ZVAL_STRING(&v, "a");
         zend_hash_next_index_insert(ht, &v);
         ZVAL_LONG(&v, 3);
         zend_hash_str_update(ht, "x", 1, &v);
         // kelvoRespCmdCatHt sends the values only. The string key "x" is not sent, and no prefix
         // is added.
         kelvoRespCmdCatHt(r, ht);
         zend_array_destroy(ht);
     },
     {"a", "3"}},
    {"StreamsKeysThenIds",
     "p:",
     [](rrc *r, const zend_string *p) {
         HashTable *ht = zend_new_array(2);
         zval v;
         ZVAL_STRING(&v, "0");
         zend_hash_str_update(ht, "s1", 2, &v);
         ZVAL_STRING(&v, "$");
         zend_hash_str_update(ht, "s2", 2, &v);
         ZVAL_LONG(&v, 17);
         // An integer key goes out as its decimal text, here "p:-5".
         zend_hash_index_update(ht, -5, &v);
         kelvoRespCmdCatStreams(r, ht, p);
         zend_array_destroy(ht);
     },
     {"STREAMS", "p:s1", "p:s2", "p:-5", "0", "$", "17"}},
    {"StreamsPackedArrayKeysArePositions",
     nullptr,
     [](rrc *r, const zend_string *p) {
         HashTable *ht = zend_new_array(2);
         zval v;
         ZVAL_STRING(&v, ">");
         // In a packed array the key is the position, so "0" is the stream key.
         zend_hash_next_index_insert(ht, &v);
         kelvoRespCmdCatStreams(r, ht, p);
         zend_array_destroy(ht);
     },
     {"STREAMS", "0", ">"}},
};

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, AppendsPrefixedKeysAsOneArgument)
{
    const KeyCase &c = GetParam();
    Request r;
    // The prefix is released before the check, so the passing comparison shows the key bytes were
    // already in the buffer.
    zend_string *prefix = c.prefix ? zend_string_init(c.prefix, strlen(c.prefix), 0) : nullptr;
    c.append(&r.req, prefix);
    if (prefix)
        zend_string_release(prefix);

    Bytes expected;
    for (const auto &arg : c.args)
        expected += bulk(arg);
    EXPECT_EQ(r.tail(), expected);
    // The argument count includes the command word, hence the + 1.
    ASSERT_EQ(r.req.pos, c.args.size() + 1);
    for (size_t i = 0; i < c.args.size(); i++)
        EXPECT_EQ(r.arg(i + 1), c.args[i]);
}

INSTANTIATE_TEST_SUITE_P(Request, KeyTest, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// User data: what release frees, and what it must never touch.
TEST(RequestUserdata, ReleaseDestroysAnAttachedRecordOnce)
{
    zend_string *callable = zend_string_init("strlen", 6, 0);
    // Raising the count to 2 lets one reference outlive the record. After release the count is
    // back to 1, which shows the record dropped exactly one reference.
    zend_string_addref(callable);
    auto *fci = static_cast<zend_fcall_info *>(ecalloc(1, sizeof(zend_fcall_info)));
    fci->size = sizeof(*fci);
    ZVAL_STR(&fci->function_name, callable);

    rrc req;
    kelvoRespCmdInitLen(&req, 0, "SUBSCRIBE", 9);
    kelvoRespCmdSetRecord(&req, fci);
    kelvoRespCmdRelease(&req);
    EXPECT_EQ(GC_REFCOUNT(callable), 1u);
    // A second release finds no attached data and leaves the count unchanged.
    kelvoRespCmdRelease(&req); // harmless
    EXPECT_EQ(GC_REFCOUNT(callable), 1u);
    EXPECT_EQ(req.udkind, KELVO_REQ_DATA_NONE);
    zend_string_release(callable);
}

TEST(RequestUserdata, ReleaseOfAParkedNumberFreesNothing)
{
    // Error paths release a request before the dispatcher took its data out.
    for (uint64_t number : {uint64_t{0}, uint64_t{3}, uint64_t{0xdeadbeef}}) {
        rrc req;
        kelvoRespCmdInitLen(&req, 0, "MSETEX", 6);
        kelvoRespCmdSetNumber(&req, number);
        kelvoRespCmdRelease(&req);
        EXPECT_EQ(req.udkind, KELVO_REQ_DATA_NONE);
    }
}

TEST(RequestUserdata, TakenDataIsNotReleasedWithTheRequest)
{
    auto *fci = static_cast<zend_fcall_info *>(ecalloc(1, sizeof(zend_fcall_info)));
    ZVAL_STRING(&fci->function_name, "strlen");

    rrc req;
    kelvoRespCmdInitLen(&req, 0, "SUBSCRIBE", 9);
    kelvoRespCmdSetRecord(&req, fci);
    kelvoReqDataKind kind;
    // Taking the data moves ownership to the caller, so release leaves the record and its function
    // name alive. The test then frees both itself.
    const rrcUserdata taken = kelvoRespCmdTakeUserdata(&req, &kind);
    kelvoRespCmdRelease(&req);
    EXPECT_EQ(kind, KELVO_REQ_DATA_RECORD);
    ASSERT_EQ(taken.record, fci);
    EXPECT_STREQ(Z_STRVAL(fci->function_name), "strlen"); // still alive
    zval_ptr_dtor(&fci->function_name);
    efree(fci);

    kelvoRespCmdInitLen(&req, 0, "MSETEX", 6);
    kelvoRespCmdSetNumber(&req, 4);
    // A taken number comes back unchanged, and its kind is reported as number.
    EXPECT_EQ(kelvoRespCmdTakeUserdata(&req, &kind).number, 4u);
    EXPECT_EQ(kind, KELVO_REQ_DATA_NUMBER);
    kelvoRespCmdRelease(&req);
}

// Random requests parsed back by a separate minimal RESP array parser.
bool parseRequest(const Bytes &wire, std::vector<Bytes> *out)
{
    size_t at = 0;
    // Reads a lead byte, digits and CRLF, then moves at past the CRLF. It fails on a wrong lead, a
    // missing CRLF or no digits at all.
    auto number = [&](char lead, uint64_t *value) {
        if (at >= wire.size() || wire[at++] != lead)
            return false;
        size_t end = wire.find("\r\n", at);
        // Rejecting an empty digit run keeps std::stoull from throwing on an empty string.
        if (end == Bytes::npos || end == at)
            return false;
        *value = std::stoull(wire.substr(at, end - at));
        at = end + 2;
        return true;
    };
    uint64_t count;
    if (!number('*', &count))
        return false;
    for (uint64_t i = 0; i < count; i++) {
        uint64_t len;
        // The bounds check runs before compare, so a truncated payload fails instead of reading
        // past the end.
        if (!number('$', &len) || at + len + 2 > wire.size() || wire.compare(at + len, 2, "\r\n") != 0)
            return false;
        out->push_back(wire.substr(at, len));
        at += len + 2;
    }
    // Any bytes left after the last argument make the parse fail.
    return at == wire.size();
}

TEST(RequestProperty, RandomArgumentVectorsParseBackEqual)
{
    // The fixed seed makes every round reproducible by its round number.
    std::mt19937_64 rng(20261210);
    for (int round = 0; round < 300; round++) {
        std::vector<Bytes> args{"CMD"};
        // Up to 120 arguments covers both index growth and requests larger than the kept memory.
        const size_t count = std::uniform_int_distribution<size_t>(0, 120)(rng);
        Request r;
        for (size_t i = 0; i < count; i++) {
            const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
            if (kind == 0) {
                // Reinterpreting all 64 random bits yields negative values as well.
                const auto v = static_cast<zend_long>(rng());
                kelvoRespCmdCatZendLong(&r.req, v);
                args.push_back(std::to_string(v));
            } else if (kind == 1) {
                // Shifting by 0 to 63 bits spreads values across every digit width, down to 0 and
                // 1.
                const uint64_t v = rng() >> std::uniform_int_distribution<int>(0, 63)(rng);
                kelvoRespCmdCatZendULong(&r.req, v);
                args.push_back(std::to_string(v));
            } else {
                // Kind 2 gives short payloads of up to 40 bytes, and kind 3 long ones of up to
                // 3000. Random bytes include CR, LF and NUL, so the framing must rely on lengths
                // alone.
                const size_t len = std::uniform_int_distribution<size_t>(0, kind == 2 ? 40 : 3000)(rng);
                Bytes arg(len, '\0');
                for (char &c : arg)
                    c = static_cast<char>(rng());
                kelvoRespCmdCatLen(&r.req, arg.data(), arg.size());
                args.push_back(arg);
            }
        }
        std::vector<Bytes> parsed;
        ASSERT_TRUE(parseRequest(r.wire(), &parsed)) << "round " << round;
        ASSERT_EQ(parsed, args) << "round " << round;
        // The index must also return each argument exactly as it was sent.
        for (size_t i = 0; i < args.size(); i++)
            ASSERT_EQ(r.arg(i), args[i]);
    }
}

// Misuse ends the process with the fatal report.
class RequestDeathTest : public ::testing::Test {
  protected:
    // The threadsafe style re-runs the test binary in the child instead of forking the current
    // state.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RequestDeathTest, MisuseIsFatal)
{
    // The block must die by SIGSEGV, and its output must match the regex, which is why parentheses
    // are escaped. The command word can no longer be replaced once an argument follows it.
    EXPECT_EXIT(
        {
            Request r;
            kelvoRespCmdCatLen(&r.req, "k", 1);
            kelvoRespCmdUpdateCmd(&r.req, REDIS_CMD_GET);
        },
        testing::KilledBySignal(SIGSEGV), "kelvoRespCmdUpdateCmd\\(\\): Assertion 'rrc->pos == 1' failed");
    // CatKw requires pos == 0, but Request has already added "CMD".
    EXPECT_EXIT(
        {
            Request r;
            kelvoRespCmdCatKw(&r.req, REDIS_CMD_GET);
        },
        testing::KilledBySignal(SIGSEGV), "Assertion 'rrc != NULL && rrc->pos == 0 && rrc->size > rrc->pos");
    // REDIS_CMD_MAX lies outside the range of valid ids.
    EXPECT_EXIT(
        {
            rrc req;
            kelvoRespCmdInitCmd(&req, 0, REDIS_CMD_MAX);
        },
        testing::KilledBySignal(SIGSEGV), "cmd > REDIS_CMD_UNKNOWN && cmd < REDIS_CMD_MAX");
    EXPECT_EXIT(kelvoRespCmdFinish(nullptr), testing::KilledBySignal(SIGSEGV), "Assertion 'req != NULL' failed");
    // Appending STREAMS requires a non-empty table.
    EXPECT_EXIT(
        {
            Request r;
            HashTable *empty = zend_new_array(0);
            kelvoRespCmdCatStreams(&r.req, empty, nullptr);
        },
        testing::KilledBySignal(SIGSEGV), "Assertion 'streams != NULL && zend_hash_num_elements\\(streams\\) > 0'");
}

} // namespace

/* The fast float text is zend_gcvt's, digit for digit: edges of each layout, halfway cases, random
 * bit patterns over the whole range and random short decimals such as coordinates. */
TEST(RequestDouble, TextEqualsTheEnginesSeventeenDigits)
{
    auto engine = [](double v) {
        char buf[64];
        // The reference text comes from zend_gcvt with 17 digits, '.' as the decimal point and 'E'
        // as the exponent letter.
        zend_gcvt(v, 17, '.', 'E', buf);
        return std::string(buf);
    };
    auto ours = [](double v) {
        char buf[64];
        // The returned length must match strlen, so the text is also NUL-terminated.
        size_t len = kelvoDoubleText(buf, v);
        EXPECT_EQ(len, strlen(buf));
        return std::string(buf, len);
    };
    // Fixed edge values include signed zeros, the smallest subnormal and the smallest normal, the
    // largest double, 2^53 + 1 (which rounds when parsed), infinities and NaN.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.1,
                                  1e-3,
                                  1e-4,
                                  1e-5,
                                  9.9e-5,
                                  1e16,
                                  1e17,
                                  1e18,
                                  9.5e16,
                                  1e22,
                                  1e23,
                                  1.5e300,
                                  -2.5e-300,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  123456789012345678.0,
                                  0.30000000000000004,
                                  13.361389,
                                  38.115556,
                                  100.0,
                                  9007199254740993.0,
                                  0.000123456789,
                                  INFINITY,
                                  -INFINITY,
                                  NAN};
    std::mt19937_64 rng(20261211);
    // Each iteration adds three values: a raw bit pattern, a five-decimal number in [-180, 180),
    // and an integer from 0 to 999 scaled by 10^-20 through 10^19.
    for (int i = 0; i < 1000000; i++) {
        uint64_t bits = rng();
        double v;
        memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 36000000) - 18000000) / 100000.0);
        values.push_back(static_cast<double>(rng() % 1000) * std::pow(10.0, static_cast<int>(rng() % 40) - 20));
    }
    int mismatches = 0;
    for (double v : values) {
        // Every mismatch is counted, but only the first ten are reported, which keeps a failure's
        // output short.
        if (engine(v) != ours(v) && ++mismatches <= 10)
            ADD_FAILURE() << "value bits " << std::hexfloat << v << ": engine " << engine(v) << ", ours " << ours(v);
    }
    EXPECT_EQ(mismatches, 0);
}
