/*
 * Packing and unpacking of values, the value digest, descriptor look-up and
 * the start-up binding of the optional serializers and compression libraries.
 */
#include "pack/pack.h"
#include "pack/pack_libs.h"
#include "runtime/fatal.h"

#include <cinttypes>
#include <cstdio>
#include <dlfcn.h>
#include <initializer_list>
#include <xxhash.h>

extern "C" {
#include "zend_smart_str.h"
}

/* -- packing -------------------------------------------------------------- */

static bool kelvoPackAsNumber(const zval *value)
{
    /* INF and NAN have no numeric text; they go through the serializer like any value. */
    return Z_TYPE_P(value) == IS_LONG || (Z_TYPE_P(value) == IS_DOUBLE && zend_finite(Z_DVAL_P(value)));
}

/*
 * The text of a number that reads back as the same number: a float keeps
 * every digit it needs (0.1 + 0.2 is not 0.3) and a fraction or exponent,
 * so that it does not come back as an integer.
 */
static zend_string *kelvoNumberText(const zval *value)
{
    // Integers go through zend_long_to_str; for doubles, precision -1 asks for the shortest text
    // that reads back as the same double, and the true flag keeps a ".0" on whole values, so 3.0
    // becomes "3.0" and is read back as a float, not as 3.
    if (Z_TYPE_P(value) == IS_LONG)
        return zend_long_to_str(Z_LVAL_P(value));
    smart_str buf = {};
    smart_str_append_double(&buf, Z_DVAL_P(value), -1, true);
    smart_str_0(&buf);
    return buf.s;
}

/* Serializer none without compression: strings are lent, not copied. */
static void kelvoPackPlain(kelvoPackResult *res, zval *value)
{
    // A string is lent: `tmp` stays null, so kelvoPackRelease leaves the caller's string alone,
    // and the bytes live only as long as `value` does.
    if (Z_TYPE_P(value) == IS_STRING) {
        res->str = Z_STR_P(value);
        return;
    }
    // Every other type gets a string of its own through kelvoNoneSerialize (arrays give "Array",
    // objects "Object"), owned through `tmp`.
    res->str = res->tmp = kelvoNoneSerialize(value, nullptr);
}

bool kelvoPackTmp(kelvoPackResult *res, const kelvoPackOptions *ropt, zval *value)
{
    *res = {};
    // A reference packs as the value it points to.
    ZVAL_DEREF(value);
    if (!ropt) {
        kelvoPackPlain(res, value);
        return true;
    }
    // The numeric short-cut comes before any serializer or compressor: 42 is stored as the plain
    // text "42", uncompressed, and kelvoUnpackNumber turns it back into an integer.
    if ((ropt->flags & kelvoOptPackIgnoreNumbers) && kelvoPackAsNumber(value)) {
        res->str = res->tmp = kelvoNumberText(value);
        return true;
    }
    kelvoAssert(ropt->compression != NULL && ropt->serializer != NULL && ropt->serializer->serializeFn != NULL);

    // Serializer none still passes through the compression step below.
    if (ropt->serializer->id == KELVO_SERIALIZER_NONE) {
        kelvoPackPlain(res, value);
    } else {
        zend_string *serialized = ropt->serializer->serializeFn(value, ropt);
        if (!serialized) {
            // `tmp` stays null here, so releasing this result frees nothing.
            res->str = ZSTR_EMPTY_ALLOC();
            return false;
        }
        res->str = res->tmp = serialized;
    }

    if (!ropt->compression->compressFn)
        return true;
    // This compresses whichever string `str` holds, borrowed or new; a null result keeps the
    // uncompressed bytes and still reports success.
    zend_string *compressed = ropt->compression->compressFn(res->str, ropt->compressionLevel);
    if (!compressed)
        return true;
    // Only a string that packing made is released; a borrowed one belongs to the value.
    if (res->tmp)
        zend_string_release(res->tmp);
    res->str = res->tmp = compressed;
    return true;
}

/* -- unpacking ------------------------------------------------------------ */

/* The numeric short-cut of kelvoOptPackIgnoreNumbers: whole numeric strings of up to 511 bytes. */
static bool kelvoUnpackNumber(const kelvoPackOptions *opts, zval *out, const char *src, size_t srclen)
{
    // The short-cut needs the flag, 1 to 511 bytes and a first byte no higher than '9', so bytes
    // that start with a letter, '{' or '[' never reach the numeric parser.
    if (!(opts->flags & kelvoOptPackIgnoreNumbers) || srclen < 1 || srclen > 511 ||
        static_cast<unsigned char>(src[0]) > '9')
        return false;
    zend_long lval;
    double dval;
    // With errors not allowed, trailing text such as "12abc" fails the whole parse; "1e3" comes
    // back as the float 1000.0.
    switch (is_numeric_string_ex(src, srclen, &lval, &dval, false, nullptr, nullptr)) {
    case IS_LONG:
        ZVAL_LONG(out, lval);
        return true;
    case IS_DOUBLE:
        ZVAL_DOUBLE(out, dval);
        return true;
    default:
        return false;
    }
}

static bool kelvoUnserializeInto(const kelvoSerInfo *ser, zval *out, const char *src, size_t srclen)
{
    return ser && ser->unserializeFn && ser->unserializeFn(out, src, srclen);
}

/* Decompression, then unserialization of what it gave or, when it gave nothing, of the bytes themselves. */
static bool kelvoUnpackDecoded(const kelvoPackOptions *opts, zval *out, const char *src, size_t srclen)
{
    const kelvoCmpInfo *cmp = opts->compression;
    // Empty bytes skip decompression and go straight to the serializer.
    if (srclen > 0 && cmp && cmp->uncompressFn) {
        zend_string *plain = cmp->uncompressFn(src, srclen);
        if (plain) {
            // Once decompression worked, the raw bytes are never unserialized: the result is
            // either the unserialized value or, failing that, the decompressed text itself, whose
            // ownership moves into `out`.
            if (kelvoUnserializeInto(opts->serializer, out, ZSTR_VAL(plain), ZSTR_LEN(plain)))
                zend_string_release(plain);
            else
                ZVAL_STR(out, plain);
            return true;
        }
    }
    // A false result here sends kelvoUnpackEx to its plain-string fallback.
    return kelvoUnserializeInto(opts->serializer, out, src, srclen);
}

void kelvoUnpackEx(const kelvoPackOptions *opts, zval *out, const char *src, size_t srclen, zend_string *source)
{
    kelvoAssert(src != NULL || srclen == 0);
    ZVAL_UNDEF(out);
    // With serializer none and no compressor, even the ignore-numbers flag is not applied: "42"
    // comes back as the string "42".
    if (kelvoUnpackUsesOptions(opts) &&
        (kelvoUnpackNumber(opts, out, src, srclen) || kelvoUnpackDecoded(opts, out, src, srclen)))
        return;
    // ZVAL_STR_COPY adds a reference to `source` instead of copying its bytes.
    if (source)
        ZVAL_STR_COPY(out, source);
    else
        ZVAL_STRINGL_FAST(out, src, srclen);
}

/* The engine's heap counts whole pages and may need a fresh 2 MiB chunk for the allocation itself. */
constexpr size_t kelvoHeapSlack = size_t{2} << 20;

// Example: a 128 MiB limit with 100 MiB in use leaves 128 - 100 - 2 = 26 MiB; usage above the
// limit gives 0, and a negative limit (no limit) gives kelvoUnpackHardCap.
size_t kelvoUnpackBudget(void)
{
    zend_long limit = PG(memory_limit);
    if (limit < 0)
        return kelvoUnpackHardCap;
    // Real usage counts whole chunks taken from the system, not only the bytes handed out.
    size_t used = zend_memory_usage(true) + kelvoHeapSlack;
    return static_cast<size_t>(limit) > used ? static_cast<size_t>(limit) - used : 0;
}

/* -- digest --------------------------------------------------------------- */

zend_string *kelvoDigest(const kelvoPackOptions *opts, zval *value)
{
    kelvoPackResult packed;
    // The return value is not checked: a value that fails to pack hashes the empty string left in
    // `packed.str`.
    kelvoPackTmp(&packed, opts, value);
    XXH64_hash_t hash = XXH3_64bits(ZSTR_VAL(packed.str), ZSTR_LEN(packed.str));
    kelvoPackRelease(&packed);
    char hex[17];
    // %016 pads short hashes with leading zeros; the buffer's 17th byte holds the NUL.
    snprintf(hex, sizeof(hex), "%016" PRIx64, static_cast<uint64_t>(hash));
    return zend_string_init(hex, 16, 0);
}

/* -- descriptors ---------------------------------------------------------- */

static const kelvoSerInfo *const kelvoSerializers[] = {
    &kelvoNoneSerInfo, &kelvoPhpSerInfo, &kelvoIgbinarySerInfo, &kelvoMsgpackSerInfo, &kelvoJsonSerInfo,
};
// Both tables are indexed by id, so their order must follow the id enums.
static const kelvoCmpInfo *const kelvoCompressors[] = {
    &kelvoNoneCmpInfo,
    &kelvoLZFCmpInfo,
    &kelvoZSTDCmpInfo,
    &kelvoLZ4CmpInfo,
};

template <typename T, size_t N>
static T kelvoById(T const (&table)[N], zend_long id)
{
    // The sign check comes before the unsigned comparison: -1 and N both give null.
    return id >= 0 && static_cast<zend_ulong>(id) < N ? table[id] : nullptr;
}

const kelvoSerInfo *kelvoSerInfoById(zend_long id) { return kelvoById(kelvoSerializers, id); }

const kelvoCmpInfo *kelvoCmpInfoById(zend_long id) { return kelvoById(kelvoCompressors, id); }

bool kelvoSerializerAvailable(const kelvoSerInfo *ser)
{
    // Only igbinary and msgpack depend on a function found at start-up; the other serializers are
    // always available.
    switch (ser->id) {
    case KELVO_SERIALIZER_IGBINARY:
        return kelvoIgbinaryFns.serialize != nullptr;
    case KELVO_SERIALIZER_MSGPACK:
        return kelvoMsgpackFns.serialize != nullptr;
    default:
        return true;
    }
}

bool kelvoCompressorAvailable(const kelvoCmpInfo *cmp)
{
    switch (cmp->id) {
    case KELVO_COMPRESSION_ZSTD:
        return kelvoZSTDFns.versionNumber != nullptr;
    case KELVO_COMPRESSION_LZ4:
        return kelvoLZ4Fns.versionNumber != nullptr;
    default:
        return true;
    }
}

/* -- start-up binding ----------------------------------------------------- */

/* Looks `name` up in `search` (null: the running process) into a typed slot. */
template <typename Fn>
static bool kelvoResolve(void *search, const char *name, Fn *slot)
{
    // A null `search` looks through every symbol already loaded into the process.
    void *sym = dlsym(search ? search : RTLD_DEFAULT, name);
    *slot = reinterpret_cast<Fn>(sym);
    // The slot is written even when the look-up fails; callers fill a local table and discard it
    // then.
    return sym != nullptr;
}

/* Every library must report a version above this (1.2.99): older ones lack functions we call. */
constexpr unsigned kelvoMinLibVersion = 10299;

bool kelvoLZ4ResolveFrom(void *search, void *keep)
{
    kelvoLZ4FnTable fns = {};
    if (!kelvoResolve(search, "LZ4_versionNumber", &fns.versionNumber) ||
        !kelvoResolve(search, "LZ4_compressBound", &fns.compressBound) ||
        !kelvoResolve(search, "LZ4_compress_default", &fns.compressDefault) ||
        !kelvoResolve(search, "LZ4_compress_HC", &fns.compressHC) ||
        !kelvoResolve(search, "LZ4_decompress_safe", &fns.decompressSafe))
        return false;
    // Versions count major*10000 + minor*100 + release, so 1.9.4 reports 10904 and passes, while
    // 1.2.99 reports exactly 10299 and fails.
    if (static_cast<unsigned>(fns.versionNumber()) <= kelvoMinLibVersion)
        return false;
    // `keep` is null when the symbols came from the process itself, so shutdown closes nothing for
    // it.
    fns.handle = keep;
    kelvoLZ4Fns = fns;
    return true;
}

bool kelvoZSTDResolveFrom(void *search, void *keep)
{
    kelvoZSTDFnTable fns = {};
    if (!kelvoResolve(search, "ZSTD_versionNumber", &fns.versionNumber) ||
        !kelvoResolve(search, "ZSTD_createCCtx", &fns.createCCtx) ||
        !kelvoResolve(search, "ZSTD_createDCtx", &fns.createDCtx) ||
        !kelvoResolve(search, "ZSTD_freeCCtx", &fns.freeCCtx) ||
        !kelvoResolve(search, "ZSTD_freeDCtx", &fns.freeDCtx) ||
        !kelvoResolve(search, "ZSTD_maxCLevel", &fns.maxCLevel) ||
        !kelvoResolve(search, "ZSTD_compressBound", &fns.compressBound) ||
        !kelvoResolve(search, "ZSTD_compressCCtx", &fns.compressCCtx) ||
        !kelvoResolve(search, "ZSTD_compress", &fns.compress) || !kelvoResolve(search, "ZSTD_isError", &fns.isError) ||
        !kelvoResolve(search, "ZSTD_getFrameContentSize", &fns.getFrameContentSize) ||
        !kelvoResolve(search, "ZSTD_decompressDCtx", &fns.decompressDCtx) ||
        !kelvoResolve(search, "ZSTD_decompress", &fns.decompress))
        return false;
    if (fns.versionNumber() <= kelvoMinLibVersion)
        return false;
    fns.handle = keep;
    kelvoZSTDFns = fns;
    return true;
}

/* The running process first, then each library name; a library that does not satisfy is closed again. */
static void kelvoBindLibrary(bool (*resolveFrom)(void *, void *), const char *const (&names)[2])
{
    // A library already in the process is used without any dlopen.
    if (resolveFrom(nullptr, nullptr))
        return;
    for (const char *name : names) {
        void *handle = dlopen(name, RTLD_LAZY);
        if (!handle)
            continue;
        if (resolveFrom(handle, handle))
            return;
        // Only a handle that failed is closed here; one that succeeded stays in the table until
        // kelvoPackShutdown.
        dlclose(handle);
    }
}

/* msgpack before 2.0.3 has another unserialize signature. */
static bool kelvoMsgpackUsable(void)
{
    auto *module = static_cast<zend_module_entry *>(zend_hash_str_find_ptr(&module_registry, ZEND_STRL("msgpack")));
    int major = 0, minor = 0, patch = 0;
    if (!module || !module->version || sscanf(module->version, "%d.%d.%d", &major, &minor, &patch) < 1)
        return false;
    // Example: "2.0.3" gives 2, 0, 3 and passes; "2.0.2" fails; "3.1" leaves patch 0 and passes; a
    // bare "2" leaves minor and patch 0 and fails.
    return major > 2 || (major == 2 && (minor > 0 || patch > 2));
}

static void kelvoFindSerializers(void)
{
    kelvoIgbinaryFnTable igbinary = {};
    // The table is assigned only when both functions resolve, so a half-found pair leaves igbinary
    // unavailable.
    if (kelvoModuleLoaded("igbinary") && kelvoResolve(nullptr, "igbinary_serialize", &igbinary.serialize) &&
        kelvoResolve(nullptr, "igbinary_unserialize", &igbinary.unserialize))
        kelvoIgbinaryFns = igbinary;

    kelvoMsgpackFnTable msgpack = {};
    if (kelvoMsgpackUsable() && kelvoResolve(nullptr, "php_msgpack_serialize", &msgpack.serialize) &&
        kelvoResolve(nullptr, "php_msgpack_unserialize", &msgpack.unserialize))
        kelvoMsgpackFns = msgpack;
}

void kelvoPackStartup(void)
{
    static const char *const lz4Names[2] = {"liblz4.so.1", "liblz4.so"};
    static const char *const zstdNames[2] = {"libzstd.so.1", "libzstd.so"};
    // Serializers are looked up again on every start-up, unlike the libraries below.
    kelvoFindSerializers();
    /* A second start-up in the same process keeps what the first one bound. */
    if (!kelvoLZ4Fns.versionNumber)
        kelvoBindLibrary(kelvoLZ4ResolveFrom, lz4Names);
    if (!kelvoZSTDFns.versionNumber)
        kelvoBindLibrary(kelvoZSTDResolveFrom, zstdNames);
}

void kelvoPackShutdown(void)
{
    // The contexts go first, while the Zstandard library that frees them is still loaded.
    kelvoZSTDFreeContexts();
    for (void *handle : {kelvoLZ4Fns.handle, kelvoZSTDFns.handle})
        if (handle)
            dlclose(handle);
    // Emptied tables make the availability checks report false and let a later start-up bind
    // again.
    kelvoLZ4Fns = {};
    kelvoZSTDFns = {};
    kelvoIgbinaryFns = {};
    kelvoMsgpackFns = {};
}
