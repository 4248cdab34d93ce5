/* Clamps of the start-up settings and the usable-processor count. */
#include "runtime/settings.h"

#include <sched.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns raw start-up directive values into a clamped kelvoCfgValsRecord, and supplies the name
// texts and the usable-processor count that this step needs. kelvoClampSettings works through the
// fields one by one. It bounds numbers with clampInto and maps names through the fixed name tables
// with indexOfName, setting a kelvoSettingsNote bit whenever it has to replace a value. It calls
// its cpuCount callback only when endpoint databases are capped. kelvoGetCpuCountAt reads the
// cgroup v2 or v1 quota files under a root and otherwise falls back to the calling thread's
// affinity mask. clampInto bounds the value in 64 bits before narrowing to T, so the result always
// fits.
template <typename T>
static T clampInto(int64_t value, int64_t low, int64_t high)
{
    return static_cast<T>(std::min(std::max(value, low), high));
}

static bool textIs(const char *text, const char *word) { return text && strcasecmp(text, word) == 0; }

bool kelvoParseBool(const char *text)
{
    if (!text)
        return false;
    if (textIs(text, "true") || textIs(text, "yes") || textIs(text, "on"))
        return true;
    // Any text that is not one of the words is read as a leading integer: "2" and "1x" give true,
    // while "off", "abc" and "0" give false.
    return strtoll(text, nullptr, 10) != 0;
}

static constexpr const char *evictionPolicyNames[] = {"noeviction", "lru", "random"};
static constexpr const char *prefaultNames[] = {"off", "populate", "touch"};
static constexpr const char *logLevelNames[] = {"debug", "notice", "warning", "error", "none"};

template <size_t N>
static int indexOfName(const char *const (&names)[N], const char *text)
{
    // The match is on the whole text in any case, so "LRU" gives 1 but "lru2" gives -1; a null
    // text matches nothing because textIs rejects null.
    for (size_t i = 0; i < N; i++)
        if (textIs(text, names[i]))
            return static_cast<int>(i);
    return -1;
}

template <size_t N>
static const char *nameAt(const char *const (&names)[N], uint32_t index)
{
    // An index past the table, such as 3 for the eviction policies, gives null rather than reading
    // beyond the array.
    return index < N ? names[index] : nullptr;
}

int kelvoEvictionPolicyFromText(const char *text) { return indexOfName(evictionPolicyNames, text); }

const char *kelvoEvictionPolicyToText(uint32_t policy) { return nameAt(evictionPolicyNames, policy); }

int kelvoPrefaultFromText(const char *text)
{
    // An empty or missing directive counts as off before any name lookup, so only a non-empty
    // unknown word yields -1.
    if (!text || !*text)
        return KELVO_PREFAULT_OFF;
    return indexOfName(prefaultNames, text);
}

const char *kelvoPrefaultToText(uint32_t mode) { return nameAt(prefaultNames, mode); }

const char *kelvoLogLevelToText(uint32_t level) { return nameAt(logLevelNames, level); }

template <size_t N>
static std::string joinNames(const char *const (&names)[N])
{
    std::string joined;
    for (const char *name : names)
        joined += (joined.empty() ? "" : ", ") + std::string(name);
    return joined;
}

std::string kelvoEvictionPolicyChoices(void) { return joinNames(evictionPolicyNames); }

std::string kelvoPrefaultChoices(void) { return joinNames(prefaultNames); }

std::string kelvoFormatSize(uint64_t bytes)
{
    static constexpr const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    size_t unit = 0;
    double value = double(bytes);
    // The loop stops at EiB, the last unit; even UINT64_MAX is only about 16 EiB, so no value runs
    // past the table.
    while (value >= 1024 && unit + 1 < sizeof units / sizeof *units) {
        value /= 1024;
        unit++;
    }
    char text[32];
    /* One decimal, dropped when it is 0: "16 MiB" rather than "16.0 MiB". */
    int length = snprintf(text, sizeof text, unit == 0 ? "%.0f" : "%.1f", value);
    // Only scaled values carry a decimal. For example, 16777216 prints as "16.0" and is cut to "16
    // MiB", while 1536 prints as "1.5 KiB".
    if (length > 2 && strcmp(text + length - 2, ".0") == 0)
        text[length - 2] = '\0';
    return std::string(text) + " " + units[unit];
}

uint32_t kelvoClampSettings(const kelvoRawSettings &raw, int64_t (*cpuCount)(void), kelvoCfgValsRecord *out)
{
    uint32_t notes = 0;

    // Only a positive size turns the cache on; a plain 0 turns it off without a note.
    out->enabled = raw.maxmemory > 0;
    if (!out->enabled && (raw.maxmemory < 0 || raw.maxmemory_malformed))
        notes |= KELVO_NOTE_BAD_MAXMEMORY;
    // A small positive size is raised to the floor: 1048576 (1 MiB) becomes 16777216.
    out->maxmemory = out->enabled ? std::max<uint64_t>(raw.maxmemory, kelvoMinMaxmemory) : 0;
    /* Held in 32 bits: anything above must saturate, not wrap (2^32 would give 0 databases). */
    out->databases = clampInto<uint32_t>(raw.databases, 1, kelvoMaxDatabases);
    out->maxmemory_pct = clampInto<uint32_t>(raw.maxmemory_pct, 50, 100);
    int policy = kelvoEvictionPolicyFromText(raw.eviction_policy);
    if (policy < 0) {
        notes |= KELVO_NOTE_BAD_EVICTION_POLICY;
        policy = KELVO_EVICTION_NONE;
    }
    out->eviction_policy = policy;
    out->eviction_sample_keys = clampInto<uint64_t>(raw.eviction_sample_keys, 128, 256);
    out->initial_readers = clampInto<uint64_t>(raw.initial_readers, 32, kelvoMaxInitialReaders);
    // A negative poll frequency becomes 0; there is no upper bound.
    out->invalidation_poll_freq = std::max<int64_t>(raw.invalidation_poll_freq, 0);
    out->default_pconnect = kelvoParseBool(raw.default_pconnect);

    int prefault = kelvoPrefaultFromText(raw.prefault);
    if (prefault < 0) {
        notes |= KELVO_NOTE_BAD_PREFAULT;
        prefault = KELVO_PREFAULT_OFF;
    }
    out->prefault = prefault;

    int64_t cpuCap = kelvoDefaultCpuCap;
    if (raw.cap_endpoint_dbs != 0) {
        // A result below 1, such as -1 from kelvoGetCpuCount, sets NO_CPUS and falls back to the
        // 1024 cap.
        cpuCap = cpuCount();
        if (cpuCap < 1) {
            notes |= KELVO_NOTE_NO_CPUS;
            cpuCap = kelvoDefaultCpuCap;
        }
    }
    // For example, a raw value of 16 on a 4-processor host gives 4, and a value of 0 or below
    // gives 1.
    out->max_endpoint_dbs = raw.max_endpoint_dbs < 1 ? 1 : clampInto<uint32_t>(raw.max_endpoint_dbs, 1, cpuCap);
    out->max_db_writers = clampInto<uint32_t>(raw.max_db_writers, 1, 1024);
    out->reserve_maps = clampInto<uint32_t>(raw.reserve_maps, 0, 128);
    // This must come after max_db_writers: key_leases never drops below the writer count, so
    // writers 64 with key_leases 10 gives 64.
    out->key_leases = clampInto<uint32_t>(raw.key_leases, out->max_db_writers, kelvoMaxKeyLeases);
    out->initialized = 1;
    return notes;
}

/* First line of a small file, or empty when it cannot be read. */
static std::string readLine(const std::string &path)
{
    FILE *fp = fopen(path.c_str(), "r");
    if (!fp)
        return {};
    char line[128] = {0};
    // The buffer starts zeroed and fgets reads at most 126 characters, so the line is always
    // terminated; any trailing newline is kept and ignored by sscanf.
    if (!fgets(line, sizeof line - 1, fp))
        line[0] = '\0';
    fclose(fp);
    return line;
}

static bool readLong(const std::string &path, long *value)
{
    std::string line = readLine(path);
    return !line.empty() && sscanf(line.c_str(), "%ld", value) == 1;
}

// Whole processors rounded down, at least 1: a quota of 150000 over 100000 gives 1, and 50000 over
// 100000 also gives 1.
static int64_t quotaCpus(long quota, long period) { return std::max<int64_t>(1, quota / period); }

int64_t kelvoGetCpuCountAt(const char *cgroupRoot)
{
    std::string root = cgroupRoot;
    // The presence of cgroup.controllers marks cgroup v2; a cpu.max starting with "max" means no
    // quota and drops through to the affinity mask.
    if (access((root + "/cgroup.controllers").c_str(), F_OK) == 0) {
        std::string line = readLine(root + "/cpu.max");
        long quota = 0, period = 0;
        if (line.compare(0, 3, "max") != 0 && sscanf(line.c_str(), "%ld %ld", &quota, &period) == 2 && quota > 0 &&
            period > 0)
            return quotaCpus(quota, period);
    } else {
        long quota = 0, period = 0;
        // Under v1 an unlimited quota reads -1, so quota > 0 fails and the affinity mask decides.
        if (readLong(root + "/cpu/cpu.cfs_quota_us", &quota) && readLong(root + "/cpu/cpu.cfs_period_us", &period) &&
            quota > 0 && period > 0)
            return quotaCpus(quota, period);
    }

    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 means the calling thread; a failure gives -1, which kelvoClampSettings turns into
    // KELVO_NOTE_NO_CPUS.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    return CPU_COUNT(&set);
}

int64_t kelvoGetCpuCount(void) { return kelvoGetCpuCountAt("/sys/fs/cgroup"); }
