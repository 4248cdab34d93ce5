// Crash reports in forked children: real faults and sent signals, the report's sections,
// and that the child still dies by the signal. Also the saving and restoring of handlers.
#include "runtime/log_test_util.h"
#include "runtime/fatal.h"
#include "runtime/lifecycle.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <openssl/opensslv.h>
#include <regex>
#include <sys/mman.h>

namespace {

// Stats hook for the report. It fills fixed numbers so the JSON line can be compared exactly: 12
// and 34 come out as php uptime and requests, 1001 to 1005 as the cache counters, and 16777216 as
// memory total, in the order of expectedStats.
void fakeStats(kelvoRuntimeStats *out)
{
    *out = kelvoRuntimeStats{12, 34, 2, 5, 126, 1001, 1002, 1003, 1004, 1005, 16777216, 16777200, 65536, 4096};
}

void segfault() { kelvoSegfault(); }

// Maps one readable shared page of a freshly created, zero-length temporary file and reads through
// it, which raises SIGBUS. The volatile cast keeps the read from being dropped.
void busError()
{
    FILE *empty = tmpfile();
    void *map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0);
    (void)*static_cast<volatile char *>(map); /* past the end of an empty file */
}

// Zeroes ECX, loads 1 into EAX, sign-extends it into EDX, then divides by ECX, raising SIGFPE. The
// clobber list tells the compiler all three registers change.
void divideByZero()
{
    /* In assembly, so the sanitizer's own check does not get there first. */
    __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
}

// ud2 is the x86 instruction defined to be invalid, so executing it raises SIGILL.
void illegalInstruction() { __asm__ volatile("ud2"); }

// Delivers Signal with kill instead of a real fault, so the handler meets a sent signal. The child
// must still die by that signal.
template <int Signal>
void sent()
{
    kill(getpid(), Signal);
}

struct CrashCase {
    const char *name;
    int signal;
    void (*trigger)();
};

// Each case gives the instantiated test's suffix, the signal the child must die by, and the
// function that provokes it. SentSegv and SentBus pair with Segv and Bus to cover both sent
// signals and real faults.
const CrashCase crashCases[] = {
    {"Segv", SIGSEGV, segfault},          {"Bus", SIGBUS, busError},
    {"Fpe", SIGFPE, divideByZero},        {"Ill", SIGILL, illegalInstruction},
    {"SentSegv", SIGSEGV, sent<SIGSEGV>}, {"SentBus", SIGBUS, sent<SIGBUS>},
};

class CrashReport : public LogFileTest, public ::testing::WithParamInterface<CrashCase> {
  protected:
    // Forks, then in the child configures logging to path at level and installs the fake stats
    // hook. It stamps cached pid 31337, installs the crash handlers and runs trigger. Returns the
    // wait status.
    int crashChild(const char *level, void (*trigger)())
    {
        std::string file = path;
        return runInChild([&] {
            kelvoLogConfigure(level, file.c_str());
            kelvoLogHook = {fakeStats};
            // The report regexes expect this cached value, not the child's real pid, in every
            // prefix.
            kelvoProcess.pid = 31337;
            kelvoCrashHandlersInstall();
            trigger();
        });
    }
};

/* Index of the first line at or after from that matches, or lines.size(). */
size_t findLine(const std::vector<std::string> &lines, size_t from, const std::string &pattern)
{
    std::regex re(pattern);
    for (size_t i = from; i < lines.size(); i++)
        if (std::regex_search(lines[i], re))
            return i;
    return lines.size();
}

// The single JSON stats line the report must hold, built from fakeStats' numbers. The OpenSSL
// version comes from the header this test is built with, and the revision appears as REV because
// the test rewrites it before comparing.
std::string expectedStats()
{
    return std::string("{\"kelvo\": {\"version\": \"0.40.0\",\"kelvo_git_revision\": \"REV\",\"allocator\": \"kelvo\","
                       "\"build os\": \"Linux\",\"architecture\": \"x86_64\",\"openssl version\": \"") +
           OPENSSL_VERSION_TEXT +
           "\"},\"php\": {\"uptime\": 12,\"requests\": 34,\"active requests\": 2,\"max requests\": 5,"
           "\"free readers\": 126},\"cache\": {\"requests\": 1001,\"misses\": 1002,\"hits\": 1003,\"errors\": 1004,"
           "\"oom\": 1005},\"memory\": {\"total\": 16777216,\"limit\": 16777200,\"active\": 65536,\"used\": 4096}}";
}

TEST_P(CrashReport, WritesSectionsAndDiesBySignal)
{
    const CrashCase &c = GetParam();
    int status = crashChild("error", c.trigger);
    // A handler that swallowed the signal would let the child exit normally; the message then
    // shows that exit code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);

    std::vector<std::string> got = lines();
    // The report opens with a normal ERR-prefixed line that carries the cached pid 31337.
    size_t begin = findLine(got, 0, R"(^\[\d+:\d+ ERR 31337\] log\.cc:\d+ --- KELVO BEGIN CRASH REPORT ---$)");
    ASSERT_LT(begin, got.size()) << contents();
    size_t regs = findLine(got, begin, "^>>> KELVO BEGIN REGISTER DUMP$");
    // The register dump starts on the very next line after the opening line.
    ASSERT_EQ(regs, begin + 1);
    const char *const names[] = {"RAX", "RBX", "RCX", "RDX", "RSI", "RDI", "RBP", "RSP", " R8",
                                 " R9", "R10", "R11", "R12", "R13", "R14", "R15", "RIP"};
    // Seventeen registers in fixed order, general-purpose then RIP, each a lowercase hex value. R8
    // and R9 are padded with a space to three columns.
    for (size_t i = 0; i < 17; i++)
        EXPECT_TRUE(std::regex_match(got[regs + 1 + i], std::regex(std::string("^") + names[i] + ": 0x[0-9a-f]+$")))
            << got[regs + 1 + i];
    // regs + 18 is the line just after the 17 register lines.
    EXPECT_EQ(got[regs + 18], "<<< KELVO END REGISTER DUMP");
    size_t trace = findLine(got, regs, "^>>> KELVO BEGIN BACKTRACE$");
    size_t traceEnd = findLine(got, trace, "^<<< KELVO END BACKTRACE$");
    EXPECT_EQ(trace, regs + 20) << "a blank line opens the backtrace";
    EXPECT_GT(traceEnd, trace + 1) << "frames between the markers";
    // Three lines must follow the backtrace, in this order: the stats heading, the JSON line and
    // the closing line.
    ASSERT_LT(traceEnd + 3, got.size());
    EXPECT_EQ(got[traceEnd + 1], "### Runtime stats");
    // The revision differs per build, so any 40-hex-digit value is rewritten to REV before the
    // exact comparison.
    std::string stats = std::regex_replace(got[traceEnd + 2], std::regex("\"kelvo_git_revision\": \"[0-9a-f]{40}\""),
                                           "\"kelvo_git_revision\": \"REV\"");
    EXPECT_EQ(stats, expectedStats());
    EXPECT_TRUE(std::regex_match(got[traceEnd + 3],
                                 std::regex(R"(^\[\d+:\d+ ERR 31337\] log\.cc:\d+ --- KELVO END CRASH REPORT ---$)")))
        << got[traceEnd + 3];
    // Nothing may follow the closing line.
    EXPECT_EQ(got.size(), traceEnd + 4);
}

// The name generator makes each case's name the test suffix, e.g.
// Signals/CrashReport.WritesSectionsAndDiesBySignal/Fpe.
INSTANTIATE_TEST_SUITE_P(Signals, CrashReport, ::testing::ValuesIn(crashCases),
                         [](const ::testing::TestParamInfo<CrashCase> &info) { return std::string(info.param.name); });

// With level none there is no report, yet the handler must still let SIGSEGV end the child, and no
// file may appear at path.
TEST_F(CrashReport, NoLogNoReportStillDies)
{
    int status = crashChild("none", sent<SIGSEGV>);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// kelvoPanic prints a FATAL line to stderr and the child must then die by SIGSEGV. The log must
// hold a backtrace before the crash report's opening line.
TEST_F(CrashReport, FatalReportComesFirst)
{
    std::string errPath = path + ".stderr";
    std::string file = path;
    int status = runInChild([&] {
        // The child's stderr goes to a file so the parent can read the FATAL line after the child
        // is gone.
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        kelvoLogConfigure("error", file.c_str());
        kelvoCrashHandlersInstall();
        kelvoPanic("broken %s", "invariant");
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::ifstream err(errPath);
    std::string errLine;
    std::getline(err, errLine);
    unlink(errPath.c_str());
    // The line names this file and operator() because kelvoPanic is called inside the lambda.
    EXPECT_TRUE(
        std::regex_match(errLine, std::regex(R"(FATAL: log_crash_test\.cc:\d+:operator\(\)\(\): broken invariant)")))
        << errLine;

    std::vector<std::string> got = lines();
    size_t reporterTrace = findLine(got, 0, "^>>> KELVO BEGIN BACKTRACE$");
    size_t begin = findLine(got, 0, "--- KELVO BEGIN CRASH REPORT ---$");
    // The first backtrace marker in the log lies before the report's opening line, so it is not
    // the report's own backtrace.
    EXPECT_LT(reporterTrace, begin);
    EXPECT_LT(begin, got.size());
    EXPECT_LT(findLine(got, begin, "--- KELVO END CRASH REPORT ---$"), got.size());
}

// ---- saving and restoring the handlers they replace ------------------------------------

void earlierHandler(int) {}
void laterHandler(int) {}

// Installs a plain handler with no flags and an empty mask, discarding the previous action.
void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Reads the action installed for signal without changing it.
struct sigaction current(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action;
}

// Install runs twice, then SIGFPE is taken over by another handler. Restore must put back the
// handler found before the first install, and leave alone one installed after it.
TEST(CrashHandlers, RestorePutsBackWhatTheyReplaced)
{
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    for (int signal : signals)
        setHandler(signal, earlierHandler);

    kelvoCrashHandlersInstall();
    kelvoCrashHandlersInstall(); /* a second call must not save our own handler as the earlier one */
    for (int signal : signals) {
        struct sigaction ours = current(signal);
        // All three flags are required: the handler receives siginfo, is not blocked while it
        // runs, and resets to the default on entry.
        EXPECT_EQ(ours.sa_flags & (SA_SIGINFO | SA_NODEFER | SA_RESETHAND), SA_SIGINFO | SA_NODEFER | SA_RESETHAND);
        EXPECT_NE(ours.sa_handler, earlierHandler);
    }
    setHandler(SIGFPE, laterHandler); /* someone replaced ours after us: theirs stays */

    kelvoCrashHandlersRestore();
    EXPECT_EQ(current(SIGSEGV).sa_handler, earlierHandler);
    EXPECT_EQ(current(SIGBUS).sa_handler, earlierHandler);
    EXPECT_EQ(current(SIGILL).sa_handler, earlierHandler);
    EXPECT_EQ(current(SIGFPE).sa_handler, laterHandler);

    // Back to the defaults so later tests in this process crash normally.
    for (int signal : signals)
        setHandler(signal, SIG_DFL);
}

} // namespace
