/* Logging and crash reports. */
#include "runtime/log.h"
#include "runtime/fatal.h"
#include "runtime/lifecycle.h"
#include "runtime/version.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <openssl/opensslv.h>
#include <strings.h>
#include <ucontext.h>
#include <unistd.h>

#ifndef KELVO_GIT_REVISION
#define KELVO_GIT_REVISION "0000000000000000000000000000000000000000"
#endif

// Starts with every hook slot null. logRuntimeStats tests the slot before calling it, so crash
// reports print zero figures until module start-up fills it.
kelvoLogHooks kelvoLogHook = {nullptr};

namespace {

// Pairs a level's configuration keyword with the three-letter tag printed in each line. The
// entry's index in levelNames is the level's numeric value.
struct LevelName {
    const char *keyword; /* what kelvo.loglevel begins with */
    const char *tag;
};
constexpr LevelName levelNames[] = {
    {"debug", "DBG"},
    {"notice", "NOT"},
    {"warning", "WRN"},
    {"error", "ERR"},
};
// parseLevel and kelvoLogLevelTag index this table by level value. It must therefore hold exactly
// one entry per level below KELVO_LL_NONE, in level order.
static_assert(sizeof(levelNames) / sizeof(*levelNames) == KELVO_LL_NONE);

constexpr size_t messageSize = 4095; /* 4094 characters and the terminator */
constexpr size_t lineSize = 4561;    /* 4560 characters and the terminator */
constexpr size_t signalLineSize = 1024;

/* Facts of the build, for the crash report. */
constexpr const char *allocatorName = "kelvo";
#if defined(__linux__)
constexpr const char *buildOs = "Linux";
#else
constexpr const char *buildOs = "unknown";
#endif
#if defined(__x86_64__)
constexpr const char *architecture = "x86_64";
#elif defined(__aarch64__)
constexpr const char *architecture = "aarch64";
#else
constexpr const char *architecture = "unknown";
#endif

// Matches by prefix and ignores case, so "Warning-only" yields the warning level. Null text, or
// text that begins with no keyword, turns logging off.
uint32_t parseLevel(const char *text)
{
    if (!text)
        return KELVO_LL_NONE;
    // Levels are tried from debug upward and the first keyword that prefixes the text wins.
    for (uint32_t level = 0; level < KELVO_LL_NONE; level++) {
        const char *keyword = levelNames[level].keyword;
        if (strncasecmp(text, keyword, strlen(keyword)) == 0)
            return level;
    }
    return KELVO_LL_NONE;
}

// Only the first six characters are compared, so "stdout.log" also selects standard output. Any
// other name is opened for appending. The result is null when fopen fails, and errno is left set.
FILE *openLog(const char *file)
{
    if (strncasecmp(file, "stdout", 6) == 0)
        return stdout;
    if (strncasecmp(file, "stderr", 6) == 0)
        return stderr;
    return fopen(file, "a");
}

/* ---- the signal-safe formatter ------------------------------------------------ */

constexpr std::array<char, 200> makeDigitPairs()
{
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; i++) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
// Built at compile time: the entry at 2*i is the tens digit of i and the entry at 2*i+1 is its
// units digit. For example, entries 84 and 85 hold '4' and '2' for 42.
constexpr std::array<char, 200> digitPairs = makeDigitPairs();

/* Decimal digits of value, two at a time; no sign, no terminator. Returns their count. */
size_t unsignedToString(char *buffer, uint64_t value)
{
    // Counts the digits first so the string can be filled from its last character backwards. 0 has
    // length 1.
    size_t length = 1;
    for (uint64_t rest = value; rest >= 10; rest /= 10)
        length++;
    char *p = buffer + length;
    // Traced for 12345: the length is 5. The pair 45 fills positions 3 and 4, the pair 23 fills
    // positions 1 and 2, and the single digit 1 fills position 0.
    while (value >= 100) {
        const char *pair = &digitPairs[2 * (value % 100)];
        value /= 100;
        *--p = pair[1];
        *--p = pair[0];
    }
    if (value >= 10) {
        *--p = digitPairs[2 * value + 1];
        *--p = digitPairs[2 * value];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return length;
}

/* Output that stops at the end of the destination; one byte is kept for the terminator. */
struct SafeOut {
    // Start of the caller's buffer. The terminator is written by kelvoSafe_vsnprintf, not by
    // SafeOut.
    char *dst;
    // kelvoSafe_vsnprintf sets this to dstlen - 1, so writes stop one byte short of the end and
    // the terminator always fits.
    size_t room; /* characters that still fit */
    // Characters written so far, which is also the index of the next one.
    size_t len;

    void put(char c)
    {
        if (room == 0)
            return;
        dst[len++] = c;
        room--;
    }
    // Truncates silently: when n exceeds room, only the first room characters are copied.
    void put(const char *text, size_t n)
    {
        size_t take = n < room ? n : room;
        memcpy(dst + len, text, take);
        len += take;
        room -= take;
    }
    void put(const char *text) { put(text, strlen(text)); }
    void decimal(uint64_t value)
    {
        // Twenty digits hold the largest 64-bit value.
        char digits[20];
        put(digits, unsignedToString(digits, value));
    }
    // For example, -7 prints '-' and then 7. INT64_MIN becomes 9223372036854775808 without signed
    // overflow.
    void signedDecimal(int64_t value)
    {
        if (value < 0)
            put('-');
        /* negate in unsigned arithmetic: the smallest value has no positive twin */
        decimal(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    }
    void hex(uint64_t value)
    {
        // Sixteen nibbles cover 64 bits. Digits are filled from the end of the array and the used
        // tail is copied out.
        char digits[16];
        size_t n = 0;
        // The do-while makes a zero value print "0" rather than nothing.
        do {
            digits[15 - n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        put(digits + 16 - n, n);
    }
    void fixed(double value);
};

constexpr int fractionDigits = 8;
constexpr double fractionScale = 1e8;

void SafeOut::fixed(double value)
{
    if (std::isnan(value)) {
        put("nan");
        return;
    }
    // Uses signbit rather than a comparison so that -0.0 and negative infinity both keep their
    // '-'.
    if (std::signbit(value)) {
        put('-');
        value = -value;
    }
    if (std::isinf(value)) {
        put("inf");
        return;
    }
    /* Beyond 64 bits the integer part is printed as its leading digits and zeros. */
    int zeros = 0;
    // Keeps the integer part below the 64-bit limit. For example, 1e20 is divided twice to 1e18
    // with zeros = 2, which prints "1" followed by twenty zeros and then ".0".
    while (value >= 1e19) {
        value /= 10;
        zeros++;
    }
    uint64_t whole = static_cast<uint64_t>(value);
    // Rounds the fraction to eight decimal places. For example, 2.5 gives whole 2 and fraction
    // 50000000.
    uint64_t fraction = static_cast<uint64_t>(std::llround((value - static_cast<double>(whole)) * fractionScale));
    // Carries a fraction that rounds up to a whole unit. For example, 0.999999999 rounds to
    // 100000000, which becomes whole 1 and fraction 0, printed as "1.0".
    if (fraction >= static_cast<uint64_t>(fractionScale)) {
        whole++;
        fraction = 0;
    }
    decimal(whole);
    for (; zeros > 0; zeros--)
        put('0');
    put('.');
    char digits[fractionDigits];
    int n = fractionDigits;
    // Writes all eight fraction digits with leading zeros. For example, a fraction of 5 gives
    // "00000005".
    for (int i = fractionDigits - 1; i >= 0; i--, fraction /= 10)
        digits[i] = static_cast<char>('0' + fraction % 10);
    // Trims trailing zeros but keeps at least one digit, so 2.5 prints "2.5" and 3.0 prints "3.0".
    while (n > 1 && digits[n - 1] == '0')
        n--;
    put(digits, static_cast<size_t>(n));
}

/* The parts of one conversion: %[flags width precision][length]conversion. */
struct Conversion {
    const char *start; /* the percent sign */
    const char *end;   /* one past the conversion character (or the format's end) */
    // Any flag, width or precision makes printKnown refuse the conversion. The conversion text is
    // then copied verbatim.
    bool plain;        /* no flags, width or precision */
    // Counted so that skipArgument can consume the int that each '*' takes from the argument list.
    int stars;         /* '*' widths and precisions, each an int argument */
    char length[3];    /* length modifier, at most two characters */
    char conversion;   /* 0 at the end of the format */
};

// strchr also finds the terminator when c is '\0', so the explicit check stops the scan at the end
// of the format.
bool isFlagOrWidth(char c) { return strchr("-+ #0'123456789.*", c) != nullptr && c != '\0'; }

Conversion parseConversion(const char *percent)
{
    // For example, "%5.2f" parses as plain false, stars 0, no length and conversion 'f'.
    Conversion conv{percent, nullptr, true, 0, {0, 0, 0}, 0};
    const char *p = percent + 1;
    for (; isFlagOrWidth(*p); p++) {
        conv.plain = false;
        conv.stars += *p == '*';
    }
    // Reads at most two modifier characters, such as "ll" or "hh". The *p test stops at the
    // terminator, which strchr would otherwise match.
    for (size_t n = 0; n < 2 && *p && strchr("hlLqjzt", *p); n++)
        conv.length[n] = *p++;
    conv.conversion = *p;
    // If the format ends right after the modifiers, end stays on the terminator and the caller's
    // loop ends there. A trailing "%" is copied as written.
    conv.end = *p ? p + 1 : p;
    return conv;
}

/* Skips the argument of a conversion this formatter does not print, so later ones stay in step. */
void skipArgument(const Conversion &conv, va_list &args)
{
    for (int i = 0; i < conv.stars; i++)
        (void)va_arg(args, int);
    // Both "ll" and "q" read a long long.
    const bool longLong = (conv.length[0] == 'l' && conv.length[1] == 'l') || conv.length[0] == 'q';
    // A single 'l', 'z', 'j' or 't' reads a long. 'h' and "hh" fall through to int, which is what
    // those promoted arguments are passed as.
    const bool wide = conv.length[0] == 'l' || conv.length[0] == 'z' || conv.length[0] == 'j' || conv.length[0] == 't';
    switch (conv.conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    case 'c':
    case 'C':
        if (longLong)
            (void)va_arg(args, long long);
        else if (wide)
            (void)va_arg(args, long);
        else
            (void)va_arg(args, int);
        return;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // Only 'L' changes the floating argument to long double. Every other modifier reads a
        // double.
        if (conv.length[0] == 'L')
            (void)va_arg(args, long double);
        else
            (void)va_arg(args, double);
        return;
    case 's':
    case 'S':
    case 'p':
    case 'n':
        (void)va_arg(args, void *);
        return;
    default: /* "%%", "%m" or no conversion at all: no argument */
        return;
    }
}

/* Prints a conversion this formatter knows; false for any other. */
bool printKnown(SafeOut &out, const Conversion &conv, va_list &args)
{
    // Anything with flags, width, precision or a two-character modifier returns false. The caller
    // then copies it verbatim and skips its argument, so "%lld" appears literally in the output.
    if (!conv.plain)
        return false;
    const char l = conv.length[0];
    if (conv.length[1] != 0)
        return false;
    switch (conv.conversion) {
    case '%':
        if (l)
            return false;
        out.put('%');
        return true;
    case 'c':
        if (l)
            return false;
        out.put(static_cast<char>(va_arg(args, int)));
        return true;
    case 'd':
        // Only no modifier, 'l' or 'z' is printed. For example, "%hd" returns false and is copied
        // instead.
        if (l == 0)
            out.signedDecimal(va_arg(args, int));
        else if (l == 'l' || l == 'z')
            out.signedDecimal(va_arg(args, long));
        else
            return false;
        return true;
    case 'u':
        if (l == 0)
            out.decimal(va_arg(args, unsigned int));
        else if (l == 'l' || l == 'z')
            out.decimal(va_arg(args, unsigned long));
        else
            return false;
        return true;
    case 'x':
        if (l == 0) /* sign-extended: a negative int prints as 64-bit two's complement */
            out.hex(static_cast<uint64_t>(static_cast<int64_t>(va_arg(args, int))));
        else if (l == 'l')
            out.hex(va_arg(args, unsigned long));
        else
            return false;
        return true;
    case 'p':
        if (l)
            return false;
        out.put("0x", 2);
        // Prints the address in hex without padding, so a null pointer shows as "0x0".
        out.hex(reinterpret_cast<uintptr_t>(va_arg(args, void *)));
        return true;
    case 's': {
        if (l)
            return false;
        const char *text = va_arg(args, const char *);
        // Copies the string up to its terminator, cut at the remaining room.
        out.put(text ? text : "(null)");
        return true;
    }
    case 'f':
        if (l)
            return false;
        out.fixed(va_arg(args, double));
        return true;
    default:
        return false;
    }
}

/* ---- the crash report --------------------------------------------------------- */

int processId(void) { return static_cast<int>(kelvoPeekPid()); }

/* One write of a whole buffer; false when it could not all be written. */
bool writeOnce(const char *data, size_t length)
{
    // Writes straight to the descriptor without stdio, so nothing is buffered or locked inside a
    // signal handler. A short write counts as failure.
    ssize_t written = write(kelvoCfgVals.log_fd, data, length);
    return written >= 0 && static_cast<size_t>(written) == length;
}

void logRuntimeStats(void)
{
    if (kelvoCfgVals.log_fd < 0)
        return;
    // Zeroed first, so an absent hook or one that fills only some fields leaves the other figures
    // at 0.
    kelvoRuntimeStats stats{};
    if (kelvoLogHook.runtimeStats)
        kelvoLogHook.runtimeStats(&stats);
    char buffer[2048];
    // The size passed is one less than the buffer's. At most 2046 characters are formatted, which
    // leaves room for the newline added afterwards in place of the terminator.
    size_t n =
        kelvoSafe_snprintf(buffer, sizeof buffer - 1,
                           "### Runtime stats\n"
                           "{\"kelvo\": {\"version\": \"%s\",\"kelvo_git_revision\": \"%s\",\"allocator\": \"%s\","
                           "\"build os\": \"%s\",\"architecture\": \"%s\",\"openssl version\": \"%s\"},"
                           "\"php\": {\"uptime\": %ld,\"requests\": %ld,\"active requests\": %ld,\"max requests\": %ld,"
                           "\"free readers\": %ld},"
                           "\"cache\": {\"requests\": %lu,\"misses\": %lu,\"hits\": %lu,\"errors\": %lu,\"oom\": %lu},"
                           "\"memory\": {\"total\": %lu,\"limit\": %lu,\"active\": %lu,\"used\": %lu}}",
                           KELVO_VERSION, KELVO_GIT_REVISION, allocatorName, buildOs, architecture,
                           OPENSSL_VERSION_TEXT, static_cast<long>(stats.uptime), static_cast<long>(stats.requests),
                           static_cast<long>(stats.activeRequests), static_cast<long>(stats.maxRequests),
                           static_cast<long>(stats.freeReaders), static_cast<unsigned long>(stats.cacheRequests),
                           static_cast<unsigned long>(stats.cacheMisses), static_cast<unsigned long>(stats.cacheHits),
                           static_cast<unsigned long>(stats.cacheErrors), static_cast<unsigned long>(stats.cacheOom),
                           static_cast<unsigned long>(stats.memTotal), static_cast<unsigned long>(stats.memLimit),
                           static_cast<unsigned long>(stats.memActive), static_cast<unsigned long>(stats.memUsed));
    buffer[n++] = '\n';
    writeOnce(buffer, n);
}

// These are the signals the crash report covers. The two arrays below are indexed in the same
// order.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t crashSignalCount = sizeof(crashSignals) / sizeof(*crashSignals);
struct sigaction replacedActions[crashSignalCount];
// Tracks, per signal, whether our handler is in place. It stops a second install from saving our
// own handler as the one to restore.
bool installed[crashSignalCount];

/* A signal sent with kill(), tgkill() or sigqueue(), not raised by a fault. */
bool wasSent(const siginfo_t *info) { return info != nullptr && info->si_code <= 0; }

/* Ends the process by the signal's default action. */
void raiseWithDefaultAction(int signal)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    // The signal may be blocked in this thread's mask. Unblocking it lets raise deliver it at once
    // with the default action.
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    raise(signal);
}

void crashHandler(int signal, siginfo_t *info, void *context)
{
    // Saves errno because the report's write calls can change it for the interrupted code.
    int savedErrno = errno;
    kelvoSignalLog(KELVO_LL_ERROR, "--- KELVO BEGIN CRASH REPORT ---");
    // The registers, backtrace and statistics print whenever a log descriptor is open. The begin
    // and end markers print only when the error level is enabled.
    kelvoLogRegisters(context);
    kelvoLogBacktrace();
    logRuntimeStats();
    kelvoSignalLog(KELVO_LL_ERROR, "--- KELVO END CRASH REPORT ---");
    /* A fault repeats on return and meets the default action (SA_RESETHAND); a sent signal would not. */
    if (wasSent(info))
        raiseWithDefaultAction(signal);
    errno = savedErrno;
}

} // namespace

/* ---- the normal logger ---------------------------------------------------------- */

const char *kelvoLogLevelTag(uint32_t level) { return level < KELVO_LL_NONE ? levelNames[level].tag : ""; }

bool kelvoLogConfigure(const char *level, const char *file)
{
    // Any earlier log is closed first, so configuring again never leaks a stream. An off level or
    // a null file leaves logging off and still succeeds.
    kelvoLogTeardown();
    uint32_t parsed = parseLevel(level);
    if (parsed == KELVO_LL_NONE || file == nullptr)
        return true;
    // When fopen fails the log stays off and errno still holds fopen's reason for the caller's
    // warning.
    FILE *fp = openLog(file);
    if (!fp)
        return false;
    kelvoCfgVals.log_fp = fp;
    kelvoCfgVals.log_fd = fileno(fp);
    kelvoCfgVals.log_level = parsed;
    return true;
}

void kelvoLogTeardown(void)
{
    FILE *fp = kelvoCfgVals.log_fp;
    /* Off first, so nothing (a signal handler, an exit handler) writes to a closed descriptor. */
    kelvoCfgVals.log_level = KELVO_LL_NONE;
    kelvoCfgVals.log_fp = nullptr;
    kelvoCfgVals.log_fd = -1;
    if (!fp)
        return;
    // The standard streams are only flushed, never closed, because the process keeps using them.
    if (fp == stdout || fp == stderr)
        fflush(fp);
    else
        fclose(fp);
}

void kelvoLogExV(uint32_t level, const char *format, va_list args)
{
    // Callers must test the level first, which the kelvoLog macros do. Reaching here with logging
    // off is fatal.
    kelvoAssert(level < KELVO_LL_NONE && kelvoCfgVals.log_fp != NULL);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char message[messageSize];
    // The message is cut to 4094 characters. Its untruncated length is not needed.
    vsnprintf(message, sizeof message, format, args);
    char line[lineSize + 1]; /* room for the newline after a full line */
    // snprintf returns the length the line would have had, which can exceed what was written.
    int n = snprintf(line, lineSize, "[%ld.%06ld %s %ld] %s", static_cast<long>(now.tv_sec),
                     static_cast<long>(now.tv_nsec / 1000), kelvoLogLevelTag(level), static_cast<long>(kelvoPeekPid()),
                     message);
    if (n < 0)
        return;
    // Clamps to the 4560 characters actually written. The newline then lands at most at index 4560
    // of the 4562-byte buffer.
    size_t length = static_cast<size_t>(n) < lineSize - 1 ? static_cast<size_t>(n) : lineSize - 1;
    line[length++] = '\n';
    fwrite(line, 1, length, kelvoCfgVals.log_fp);
    fflush(kelvoCfgVals.log_fp);
}

void kelvoLogEx(uint32_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    kelvoLogExV(level, format, args);
    va_end(args);
}

void kelvoLogDebugEx(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    kelvoLogExV(KELVO_LL_DEBUG, format, args);
    va_end(args);
}

void kelvoLogNoticeEx(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    kelvoLogExV(KELVO_LL_NOTICE, format, args);
    va_end(args);
}

/* ---- the signal-safe writers ------------------------------------------------------ */

size_t kelvoSafe_vsnprintf(char *dst, size_t dstlen, const char *fmt, va_list args)
{
    kelvoAssert(dst != NULL && dstlen > 0 && fmt != NULL);
    // Reserves one byte for the terminator written at the end. dstlen must be at least 1.
    SafeOut out{dst, dstlen - 1, 0};
    va_list rest;
    // Works through a copy of the argument list, so printKnown and skipArgument can advance it by
    // reference.
    va_copy(rest, args);
    // Stops as soon as room runs out, even in the middle of the format. Later arguments are then
    // not consumed.
    for (const char *p = fmt; *p && out.room > 0;) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        Conversion conv = parseConversion(p);
        // A conversion that printKnown refuses is echoed as written and its argument consumed, so
        // the conversions after it still read their own arguments.
        if (!printKnown(out, conv, rest)) {
            out.put(conv.start, static_cast<size_t>(conv.end - conv.start));
            skipArgument(conv, rest);
        }
        p = conv.end;
    }
    va_end(rest);
    dst[out.len] = '\0';
    return out.len;
}

size_t kelvoSafe_snprintf(char *dst, size_t dstlen, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = kelvoSafe_vsnprintf(dst, dstlen, format, args);
    va_end(args);
    return n;
}

bool kelvoSignalLogEx(uint32_t level, const char *file, int line, const char *format, ...)
{
    if (kelvoCfgVals.log_fd < 0)
        return false;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char buffer[signalLineSize];
    // The safe formatter has no width, so microseconds are not zero-padded. For example, 5 µs
    // prints "5", not "000005".
    size_t n =
        kelvoSafe_snprintf(buffer, sizeof buffer, "[%lu:%lu %s %d] %s:%d ", static_cast<unsigned long>(now.tv_sec),
                           static_cast<unsigned long>(now.tv_nsec / 1000), kelvoLogLevelTag(level), processId(),
                           kelvoFileBaseName(file), line);
    va_list args;
    va_start(args, format);
    // The prefix used n characters. The message gets the remaining space, including its own
    // terminator slot.
    n += kelvoSafe_vsnprintf(buffer + n, sizeof buffer - n, format, args);
    va_end(args);
    // At most 1023 characters precede this byte, so the newline overwrites the terminator and the
    // line fits in one write.
    buffer[n++] = '\n'; /* takes the terminator's place: at most 1024 bytes */
    return writeOnce(buffer, n);
}

void kelvoSignalLogRaw(const char *format, ...)
{
    if (kelvoCfgVals.log_fd < 0)
        return;
    char buffer[signalLineSize];
    va_list args;
    va_start(args, format);
    size_t n = kelvoSafe_vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Replaces the terminator, giving at most 1024 bytes in a single write.
    buffer[n++] = '\n';
    writeOnce(buffer, n);
}

void kelvoLogRegisters(const void *context)
{
    if (kelvoCfgVals.log_fd < 0 || context == nullptr)
        return;
    kelvoSignalLogRaw(">>> KELVO BEGIN REGISTER DUMP");
#if defined(__x86_64__)
    struct Register {
        const char *name;
        int index;
    };
    static constexpr Register registers[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI}, {"RDI", REG_RDI},
        {"RBP", REG_RBP}, {"RSP", REG_RSP}, {" R8", REG_R8},  {" R9", REG_R9},  {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15}, {"RIP", REG_RIP},
    };
    // Only x86-64 registers are read. On other architectures only the two markers are written.
    const greg_t *gregs = static_cast<const ucontext_t *>(context)->uc_mcontext.gregs;
    for (const Register &reg : registers)
        kelvoSignalLogRaw("%s: %p", reg.name, reinterpret_cast<void *>(gregs[reg.index]));
#endif
    kelvoSignalLogRaw("<<< KELVO END REGISTER DUMP");
}

void kelvoCrashHandlersInstall(void)
{
    /* The first backtrace() loads the unwinder, which allocates: do it now, not in the handler. */
    void *frame[1];
    // After this call, backtrace inside a signal handler should not need to load or allocate
    // anything.
    backtrace(frame, 1);
    for (size_t i = 0; i < crashSignalCount; i++) {
        if (installed[i])
            continue;
        struct sigaction action {};
        action.sa_sigaction = crashHandler;
        // SA_RESETHAND restores the default action on entry, so a repeated fault or one inside the
        // handler ends the process. SA_NODEFER leaves the signal unblocked during the report.
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        // The replaced action is saved here for kelvoCrashHandlersRestore. A failed sigaction
        // leaves the slot marked not installed.
        installed[i] = sigaction(crashSignals[i], &action, &replacedActions[i]) == 0;
    }
}

void kelvoCrashHandlersRestore(void)
{
    for (size_t i = 0; i < crashSignalCount; i++) {
        if (!installed[i])
            continue;
        // Cleared before the query, so a failed sigaction still leaves the slot free for a later
        // install.
        installed[i] = false;
        struct sigaction current {};
        if (sigaction(crashSignals[i], nullptr, &current) != 0)
            continue;
        /* Someone who replaced ours after us keeps their handler. */
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == crashHandler)
            sigaction(crashSignals[i], &replacedActions[i], nullptr);
    }
}
