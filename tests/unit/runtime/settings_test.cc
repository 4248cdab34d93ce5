// Start-up clamps, the text forms of the settings and the usable-processor count.
#include <gtest/gtest.h>

#include "runtime/settings.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Fields are set by position in declaration order. DefaultsPassThrough shows that every value here
// comes back unchanged and with no notes, so each case below changes a single field and leaves the
// rest as this baseline.
kelvoRawSettings defaults() { return {16777216, 16, 95, "noeviction", 128, 128, 5, "1", "off", 1, 1, 4, 8, 32}; }

// Shared by every test in the file; tests that depend on the processor count assign it first,
// because an earlier test (for example CpuCapAppliesOnlyWhenAsked) may have left it at 1 or -1.
int64_t cpus = 8;
// Handed to kelvoClampSettings as the processor-count source, so tests choose the count instead of
// reading the machine's.
int64_t cpuCount(void) { return cpus; }

// Clamps into a zeroed record and hands back the returned note code through the optional pointer;
// callers that pass no pointer ignore the notes.
kelvoCfgValsRecord clamp(const kelvoRawSettings &raw, uint32_t *notes = nullptr)
{
    kelvoCfgValsRecord cfg{};
    uint32_t n = kelvoClampSettings(raw, cpuCount, &cfg);
    if (notes)
        *notes = n;
    return cfg;
}

} // namespace

TEST(Settings, DefaultsPassThrough)
{
    cpus = 8;
    // Starts nonzero so the zero check below can only pass through the value clamp writes back.
    uint32_t notes = 1;
    kelvoCfgValsRecord cfg = clamp(defaults(), &notes);
    EXPECT_EQ(notes, 0u);
    EXPECT_EQ(cfg.enabled, 1u);
    EXPECT_EQ(cfg.maxmemory, 16777216u);
    EXPECT_EQ(cfg.databases, 16u);
    EXPECT_EQ(cfg.maxmemory_pct, 95u);
    EXPECT_EQ(cfg.eviction_policy, KELVO_EVICTION_NONE);
    EXPECT_EQ(cfg.eviction_sample_keys, 128u);
    EXPECT_EQ(cfg.initial_readers, 128u);
    EXPECT_EQ(cfg.invalidation_poll_freq, 5u);
    EXPECT_EQ(cfg.default_pconnect, 1u);
    EXPECT_EQ(cfg.prefault, KELVO_PREFAULT_OFF);
    EXPECT_EQ(cfg.max_endpoint_dbs, 1u);
    EXPECT_EQ(cfg.max_db_writers, 4u);
    EXPECT_EQ(cfg.reserve_maps, 8u);
    EXPECT_EQ(cfg.key_leases, 32u);
    // Set by the clamp itself and not taken from the raw settings, so a record produced by
    // clamping can be told from a zeroed one.
    EXPECT_EQ(cfg.initialized, 1u);
}

// One clamp case: a pointer-to-member naming the raw field to overwrite, the input value, the
// expected result, and a reader that pulls the matching record field widened to uint64_t so every
// field compares the same way.
struct NumericClamp {
    const char *name;
    int64_t kelvoRawSettings::*field;
    int64_t raw;
    uint64_t expected;
    uint64_t (*read)(const kelvoCfgValsRecord &);
};

// Expands to a captureless lambda, which converts to the plain function pointer stored in
// NumericClamp::read.
#define CFG(f) [](const kelvoCfgValsRecord &c) -> uint64_t { return c.f; }

class NumericClamps : public testing::TestWithParam<NumericClamp> {};

TEST_P(NumericClamps, ClampsIntoRange)
{
    cpus = 8;
    const NumericClamp &c = GetParam();
    kelvoRawSettings raw = defaults();
    // Writes only the field the case names, through the pointer-to-member, so any change in the
    // result comes from that field alone.
    raw.*c.field = c.raw;
    EXPECT_EQ(c.read(clamp(raw)), c.expected) << c.name << " = " << c.raw;
}

// Worked cases with cpus = 8: maxmemory 1<<20 is raised to 16777216, and a negative value reads
// back through enabled as 0; databases 2^32 saturates at UINT32_MAX; max_endpoint_dbs 64 drops to
// 8, the processor count; key_leases 2 is raised to 4, the baseline max_db_writers.
INSTANTIATE_TEST_SUITE_P(
    Settings, NumericClamps,
    testing::Values(
        NumericClamp{"maxmemory 1M is raised", &kelvoRawSettings::maxmemory, 1 << 20, 16777216, CFG(maxmemory)},
        NumericClamp{"maxmemory above the floor", &kelvoRawSettings::maxmemory, 16777217, 16777217, CFG(maxmemory)},
        NumericClamp{"maxmemory 0 is off", &kelvoRawSettings::maxmemory, 0, 0, CFG(maxmemory)},
        NumericClamp{"maxmemory negative is off", &kelvoRawSettings::maxmemory, -1, 0, CFG(enabled)},
        NumericClamp{"databases 0", &kelvoRawSettings::databases, 0, 1, CFG(databases)},
        NumericClamp{"databases 2^32 saturates", &kelvoRawSettings::databases, int64_t{1} << 32, UINT32_MAX,
                     CFG(databases)},
        NumericClamp{"databases 2^33", &kelvoRawSettings::databases, int64_t{1} << 33, UINT32_MAX, CFG(databases)},
        NumericClamp{"maxmemory_pct low", &kelvoRawSettings::maxmemory_pct, 10, 50, CFG(maxmemory_pct)},
        NumericClamp{"maxmemory_pct high", &kelvoRawSettings::maxmemory_pct, 150, 100, CFG(maxmemory_pct)},
        NumericClamp{"eviction_sample_keys low", &kelvoRawSettings::eviction_sample_keys, 1, 128,
                     CFG(eviction_sample_keys)},
        NumericClamp{"eviction_sample_keys high", &kelvoRawSettings::eviction_sample_keys, 999, 256,
                     CFG(eviction_sample_keys)},
        NumericClamp{"initial_readers low", &kelvoRawSettings::initial_readers, 0, 32, CFG(initial_readers)},
        NumericClamp{"initial_readers bounded", &kelvoRawSettings::initial_readers, INT64_MAX, kelvoMaxInitialReaders,
                     CFG(initial_readers)},
        NumericClamp{"poll freq negative", &kelvoRawSettings::invalidation_poll_freq, -1, 0,
                     CFG(invalidation_poll_freq)},
        NumericClamp{"max_endpoint_dbs 0", &kelvoRawSettings::max_endpoint_dbs, 0, 1, CFG(max_endpoint_dbs)},
        NumericClamp{"max_endpoint_dbs capped by CPUs", &kelvoRawSettings::max_endpoint_dbs, 64, 8,
                     CFG(max_endpoint_dbs)},
        NumericClamp{"max_db_writers 0", &kelvoRawSettings::max_db_writers, 0, 1, CFG(max_db_writers)},
        NumericClamp{"max_db_writers high", &kelvoRawSettings::max_db_writers, 5000, 1024, CFG(max_db_writers)},
        NumericClamp{"reserve_maps negative", &kelvoRawSettings::reserve_maps, -3, 0, CFG(reserve_maps)},
        NumericClamp{"reserve_maps high", &kelvoRawSettings::reserve_maps, 1000, 128, CFG(reserve_maps)},
        NumericClamp{"key_leases below writers", &kelvoRawSettings::key_leases, 2, 4, CFG(key_leases)},
        NumericClamp{"key_leases high", &kelvoRawSettings::key_leases, 100000, 65535, CFG(key_leases)}),
    [](const testing::TestParamInfo<NumericClamp> &info) {
        // gtest allows only letters, digits and '_' in parameter names, so "maxmemory 1M is
        // raised" becomes "maxmemory_1M_is_raised".
        std::string name;
        for (const char *p = info.param.name; *p; p++)
            name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(Settings, CpuCapAppliesOnlyWhenAsked)
{
    kelvoRawSettings raw = defaults();
    raw.max_endpoint_dbs = 8;
    // With one processor, a request for 8 endpoint databases is cut to 1; clearing
    // cap_endpoint_dbs below switches that cap off and leaves 8.
    cpus = 1;
    EXPECT_EQ(clamp(raw).max_endpoint_dbs, 1u);
    raw.cap_endpoint_dbs = 0;
    EXPECT_EQ(clamp(raw).max_endpoint_dbs, 8u);
}

TEST(Settings, UnknownCpuCountWarnsAndCapsAt1024)
{
    kelvoRawSettings raw = defaults();
    raw.max_endpoint_dbs = 5000;
    // A negative count stands for an unknown processor count. The cap then falls back to 1024 and
    // the clamp reports KELVO_NOTE_NO_CPUS.
    cpus = -1;
    uint32_t notes = 0;
    EXPECT_EQ(clamp(raw, &notes).max_endpoint_dbs, 1024u);
    EXPECT_EQ(notes, uint32_t{KELVO_NOTE_NO_CPUS});
}

TEST(Settings, TextSettings)
{
    struct Case {
        const char *pconnect;
        uint32_t expected;
    };
    // The engine's ini parser turns off/no/false into "" and on/yes/true into "1".
    for (Case c : {Case{"1", 1}, Case{"", 0}, Case{"0", 0}, Case{"off", 0}, Case{"no", 0}, Case{"false", 0},
                   Case{"On", 1}, Case{"yes", 1}, Case{"TRUE", 1}, Case{"2", 1}, Case{nullptr, 0}}) {
        kelvoRawSettings raw = defaults();
        raw.default_pconnect = c.pconnect;
        EXPECT_EQ(clamp(raw).default_pconnect, c.expected) << (c.pconnect ? c.pconnect : "(null)");
    }

    kelvoRawSettings raw = defaults();
    // Policy names match case-insensitively, so "LRU" selects KELVO_EVICTION_LRU.
    raw.eviction_policy = "LRU";
    EXPECT_EQ(clamp(raw).eviction_policy, KELVO_EVICTION_LRU);
    raw.eviction_policy = "random";
    EXPECT_EQ(clamp(raw).eviction_policy, KELVO_EVICTION_RANDOM);

    // Each clamp overwrites notes. The check after the "" case shows that an empty prefault means
    // off with no note, while "touchy" is not accepted as "touch" and is reported.
    uint32_t notes = 0;
    raw.prefault = "Populate";
    EXPECT_EQ(clamp(raw, &notes).prefault, KELVO_PREFAULT_POPULATE);
    raw.prefault = "touch";
    EXPECT_EQ(clamp(raw, &notes).prefault, KELVO_PREFAULT_TOUCH);
    raw.prefault = "";
    EXPECT_EQ(clamp(raw, &notes).prefault, KELVO_PREFAULT_OFF);
    EXPECT_EQ(notes, 0u);
    raw.prefault = "touchy";
    EXPECT_EQ(clamp(raw, &notes).prefault, KELVO_PREFAULT_OFF);
    EXPECT_EQ(notes, uint32_t{KELVO_NOTE_BAD_PREFAULT});
}

TEST(Settings, ACacheSizeThatTurnsTheCacheOffIsWarnedAboutUnlessItIsAPlainZero)
{
    struct Case {
        int64_t bytes;
        bool malformed;
        uint32_t enabled;
        uint32_t notes;
    };
    cpus = 8;
    // Only a plain, well-formed 0 switches the cache off silently. Negative values, INT64_MIN and
    // a malformed 0 also switch it off but add KELVO_NOTE_BAD_MAXMEMORY. A malformed 10 keeps the
    // cache on with no note.
    for (Case c : {Case{0, false, 0, 0}, Case{-1, false, 0, KELVO_NOTE_BAD_MAXMEMORY},
                   Case{0, true, 0, KELVO_NOTE_BAD_MAXMEMORY}, Case{INT64_MIN, false, 0, KELVO_NOTE_BAD_MAXMEMORY},
                   Case{10, true, 1, 0}, Case{1, false, 1, 0}}) {
        kelvoRawSettings raw = defaults();
        raw.maxmemory = c.bytes;
        raw.maxmemory_malformed = c.malformed;
        uint32_t notes = 0;
        EXPECT_EQ(clamp(raw, &notes).enabled, c.enabled) << c.bytes << (c.malformed ? " malformed" : "");
        EXPECT_EQ(notes, c.notes) << c.bytes << (c.malformed ? " malformed" : "");
    }
}

TEST(Settings, AnUnknownEvictionPolicyIsNotedAndMeansNoeviction)
{
    cpus = 8;
    kelvoRawSettings raw = defaults();
    raw.eviction_policy = "lfu";
    uint32_t notes = 0;
    EXPECT_EQ(clamp(raw, &notes).eviction_policy, KELVO_EVICTION_NONE);
    EXPECT_EQ(notes, uint32_t{KELVO_NOTE_BAD_EVICTION_POLICY});
    // The exact text and order of the accepted names are checked, with the default listed first.
    EXPECT_EQ(kelvoEvictionPolicyChoices(), "noeviction, lru, random");
    EXPECT_EQ(kelvoPrefaultChoices(), "off, populate, touch");
}

TEST(Settings, SizesReadWithUnits)
{
    struct Case {
        uint64_t bytes;
        const char *text;
    };
    // Binary units with at most one decimal, dropped when it is .0: 1536/1024 = 1.5 KiB, and
    // 16683792/1048576 = 15.91 gives 15.9 MiB. 1023 stays in bytes. UINT64_MAX, one byte short of
    // 2^64, still reads 16 EiB.
    for (Case c :
         {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1 KiB"}, Case{1536, "1.5 KiB"}, Case{16777216, "16 MiB"},
          Case{16683792, "15.9 MiB"}, Case{1125899906842624, "1 PiB"}, Case{UINT64_MAX, "16 EiB"}})
        EXPECT_EQ(kelvoFormatSize(c.bytes), c.text) << c.bytes;
}

TEST(Settings, TextForms)
{
    EXPECT_STREQ(kelvoEvictionPolicyToText(KELVO_EVICTION_RANDOM), "random");
    // The policy value 3 has no name and yields nullptr. Parsing is an exact match, so "lruish"
    // gives -1 rather than lru.
    EXPECT_EQ(kelvoEvictionPolicyToText(3), nullptr);
    EXPECT_EQ(kelvoEvictionPolicyFromText("lruish"), -1);
    EXPECT_STREQ(kelvoPrefaultToText(KELVO_PREFAULT_POPULATE), "populate");
    EXPECT_STREQ(kelvoLogLevelToText(KELVO_LL_NONE), "none");
}

// Builds a fake cgroup tree under a fresh temporary directory and points kelvoGetCpuCountAt at it;
// TearDown deletes the tree.
class CpuCount : public testing::Test {
  protected:
    std::filesystem::path root;

    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX suffix in place, which is why the template is a writable
        // array and not a literal pointer.
        char tmpl[] = "/tmp/kelvo-cgroup-XXXXXX";
        root = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string &name, const std::string &text)
    {
        // Creates parent directories first, so cgroup v1 names such as "cpu/cpu.cfs_quota_us" can
        // be written directly.
        std::filesystem::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }
    int64_t count() { return kelvoGetCpuCountAt(root.c_str()); }
    // A root with no cgroup files yields the fallback count that the quota-less cases are compared
    // against.
    static int64_t affinity() { return kelvoGetCpuCountAt("/nonexistent"); }
};

TEST_F(CpuCount, CgroupV2Quota)
{
    // The presence of cgroup.controllers makes the tree read as cgroup v2, where cpu.max holds
    // quota then period.
    write("cgroup.controllers", "cpu io\n");
    // 150000/100000 = 1.5 rounds down to 1, 400000/100000 gives 4, and 0.5 is raised to the
    // minimum of 1.
    write("cpu.max", "150000 100000\n");
    EXPECT_EQ(count(), 1);
    write("cpu.max", "400000 100000\n");
    EXPECT_EQ(count(), 4);
    write("cpu.max", "50000 100000\n");
    EXPECT_EQ(count(), 1);
}

TEST_F(CpuCount, CgroupV2WithoutQuotaFallsBackToAffinity)
{
    write("cgroup.controllers", "cpu\n");
    // "max" means no quota, and unparsable text is treated the same way: both fall back.
    write("cpu.max", "max 100000\n");
    EXPECT_EQ(count(), affinity());
    write("cpu.max", "garbage\n");
    EXPECT_EQ(count(), affinity());
}

TEST_F(CpuCount, CgroupV1Quota)
{
    // cgroup v1 keeps quota and period in separate files: 300000/100000 = 3. A quota of -1 means
    // unlimited and falls back.
    write("cpu/cpu.cfs_quota_us", "300000\n");
    write("cpu/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(count(), 3);
    write("cpu/cpu.cfs_quota_us", "-1\n");
    EXPECT_EQ(count(), affinity());
}

TEST_F(CpuCount, AffinityCountsUsableProcessors)
{
    // The fallback lies between one processor and the number the system has configured.
    EXPECT_GE(affinity(), 1);
    EXPECT_LE(affinity(), sysconf(_SC_NPROCESSORS_CONF));
}
