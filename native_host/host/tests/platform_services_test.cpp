// The platform table: the cycle-rate decision, thread CPU time, clocks,
// the time zone at an instant, and the random-import hook.
#include "native_host/host/platform_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>

#include "platform/helper_host/host_facts.h"

namespace {

using namespace Platform::WidgetHelper;
namespace hh = platform::helper_host;

// A processor described leaf by leaf.
std::map<uint32_t, hh::CpuidLeaf> g_leaves;
// A leaf missing from `g_leaves` reads as all zeros, so a case can describe an absent leaf by
// leaving it out.
hh::CpuidLeaf fake_cpuid(uint32_t leaf) {
    auto it = g_leaves.find(leaf);
    return it == g_leaves.end() ? hh::CpuidLeaf{} : it->second;
}

// CPUID spreads the vendor name over ebx, edx and ecx in that order, so the copies follow it.
// `name` must have at least 12 characters.
hh::CpuidLeaf vendor(const char* name, uint32_t max_leaf) {
    hh::CpuidLeaf l;
    l.eax = max_leaf;
    std::memcpy(&l.ebx, name, 4);
    std::memcpy(&l.edx, name + 4, 4);
    std::memcpy(&l.ecx, name + 8, 4);
    return l;
}

// An Intel processor with an invariant counter at 24 MHz x 125 / 1 = 3 GHz.
std::map<uint32_t, hh::CpuidLeaf> trusted_intel() {
    // Leaf 0 puts the highest plain leaf at 0x16 and leaf 0x80000000 puts the highest extended one
    // at 0x80000008, so both 0x15 and 0x80000007 are within reach; bit 8 of edx in the latter
    // marks the counter as invariant.
    return {{0, vendor("GenuineIntel", 0x16)},
            {0x80000000u, {0x80000008u, 0, 0, 0}},
            {0x80000007u, {0, 0, 0, 1u << 8}},
            {0x15, {1, 125, 24'000'000, 0}}};
}

class CycleRate : public ::testing::Test {
  protected:
    void SetUp() override { hh::set_cpuid(fake_cpuid); }
    // The CPUID source and the WOW64 facts belong to the process, not to one test, so both are put
    // back here.
    void TearDown() override {
        hh::set_cpuid(nullptr);
        hh::set_wow64_facts(std::nullopt);
    }
};

TEST_F(CycleRate, TrustedCountersOnly) {
    struct Case {
        const char* what;
        void (*bend)(std::map<uint32_t, hh::CpuidLeaf>&);
        double rate;
    };
    const Case cases[] = {
        {"trusted Intel", [](auto&) {}, 3e9},
        {"another vendor", [](auto& l) { l[0] = vendor("AuthenticAMD", 0x16); }, 0},
        {"no leaf 0x15", [](auto& l) { l[0].eax = 0x14; }, 0},
        {"no extended leaf", [](auto& l) { l[0x80000000u].eax = 0x80000006u; }, 0},
        {"variant counter", [](auto& l) { l[0x80000007u].edx = 0; }, 0},
        {"zero crystal", [](auto& l) { l[0x15].ecx = 0; }, 0},
        {"zero denominator", [](auto& l) { l[0x15].eax = 0; }, 0},
        {"below 100 MHz",
         [](auto& l) {
             // 24 MHz x 4 / 1 = 96 MHz, just under the lower limit.
             l[0x15] = {1, 4, 24'000'000, 0};
         },
         0},
        {"above 100 GHz",
         [](auto& l) {
             // 24 MHz x 5000 / 1 = 120 GHz, over the upper limit.
             l[0x15] = {1, 5000, 24'000'000, 0};
         },
         0},
        {"unknown hypervisor", [](auto& l) { l[1].ecx = 1u << 31; }, 0},
        {"trusted hypervisor",
         [](auto& l) {
             l[1].ecx = 1u << 31;
             l[0x40000000u].eax = 0x40000006u;
             l[0x40000001u].eax = 0x31237648u;
             l[0x40000003u].ebx = 1;
         },
         3e9},
        {"hypervisor that says not to trust the counter",
         [](auto& l) {
             l[1].ecx = 1u << 31;
             l[0x40000000u].eax = 0x40000006u;
             l[0x40000001u].eax = 0x31237648u;
             l[0x40000003u].ebx = 1;
             // This bit is the one difference from the case before it, and it alone turns 3 GHz
             // into 0.
             l[0x40000004u].eax = 1u << 12;
         },
         0},
    };
    for (const Case& c : cases) {
        // The bends edit the map in place, so each case needs a new copy.
        g_leaves = trusted_intel();
        c.bend(g_leaves);
        EXPECT_EQ(compute_cycle_rate(), c.rate) << c.what;
    }
}

TEST_F(CycleRate, EmulationOnArmAndAFailedQueryUseThreadTimes) {
    g_leaves = trusted_intel();
    // The processor leaves stay good throughout, so the WOW64 facts alone decide the three answers
    // here.
    hh::set_wow64_facts(hh::Wow64Facts{true, true, 0xAA64});
    EXPECT_EQ(compute_cycle_rate(), 0);
    hh::set_wow64_facts(hh::Wow64Facts{true, false, 0x8664});
    EXPECT_EQ(compute_cycle_rate(), 0);
    hh::set_wow64_facts(hh::Wow64Facts{false, false, 0});  // no such function: not asked
    EXPECT_EQ(compute_cycle_rate(), 3e9);
}

// Burns CPU time instead of sleeping, because a sleeping thread's CPU clock stands still; the
// volatile sink keeps the loop from being optimized away.
void spin_for_cpu(double seconds) {
    timespec start{}, now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    volatile uint64_t sink = 0;
    do {
        for (int i = 0; i < 10000; ++i) sink = sink + uint64_t(i);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9 <
             seconds);
}

TEST(ThreadCpuSeconds, CountsFromTheFirstCallAndSkipsFailedReadings) {
    // A new thread makes the first call below the first on its thread, whatever ran before on the
    // main one.
    std::thread([] {
        spin_for_cpu(0.02);
        EXPECT_EQ(thread_cpu_seconds(nullptr), 0.0);  // the baseline
        spin_for_cpu(0.02);
        double first = thread_cpu_seconds(nullptr);
        EXPECT_GE(first, 0.015);
        EXPECT_LT(first, 1.0);

        hh::set_thread_readings_fail(true);
        spin_for_cpu(0.05);
        EXPECT_EQ(thread_cpu_seconds(nullptr), first);
        hh::set_thread_readings_fail(false);
        // The next good reading only sets a new baseline.
        EXPECT_EQ(thread_cpu_seconds(nullptr), first);
        spin_for_cpu(0.02);
        double later = thread_cpu_seconds(nullptr);
        EXPECT_GT(later, first + 0.015);
        // The 0.05 s burned while readings failed must stay out: with it the total would be at
        // least first + 0.07.
        EXPECT_LT(later, first + 0.045);
    }).join();
}

TEST(Clocks, SecondsAndMicrosAgree) {
    double s0 = steady_seconds(nullptr);
    uint64_t us = steady_micros(nullptr);
    double s1 = steady_seconds(nullptr);
    // The microsecond reading was taken between the two others; 1e-6 allows for its rounding to
    // whole microseconds.
    EXPECT_GE(double(us) / 1e6, s0 - 1e-6);
    EXPECT_LE(double(us) / 1e6, s1 + 1e-6);
}

TEST(TimeZone, UnknownZoneGivesZero) {
    hh::set_time_zone([](int64_t) -> std::optional<int32_t> { return std::nullopt; });
    EXPECT_EQ(time_zone_offset(nullptr, 0), 0);
    hh::set_time_zone(nullptr);
}

TEST(Random, FillsTheBuffer) {
    uint8_t a[32] = {}, b[32] = {};
    EXPECT_EQ(random(nullptr, a, sizeof a), 0);
    EXPECT_EQ(random(nullptr, b, sizeof b), 0);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(RandomImportHook, ServesTheHelpersOwnFunction) {
    // Before the hook is installed the library's function is found, which shows that the change
    // below comes from the hook.
    EXPECT_EQ(hh::resolve_delay_import("ADVAPI32.dll", "SystemFunction036"),
              &hh::library_system_function036);
    install_random_import_hook();
    EXPECT_EQ(hh::resolve_delay_import("ADVAPI32.dll", "SystemFunction036"), &system_function036);
    // The library name is matched without regard to case; another function or another library gets
    // nothing.
    EXPECT_EQ(hh::resolve_delay_import("advapi32.DLL", "SystemFunction036"), &system_function036);
    EXPECT_EQ(hh::resolve_delay_import("ADVAPI32.dll", "RegCloseKey"), nullptr);
    EXPECT_EQ(hh::resolve_delay_import("bcrypt.dll", "SystemFunction036"), nullptr);
    uint8_t a[16] = {}, zero[16] = {};
    EXPECT_TRUE(system_function036(a, sizeof a));
    EXPECT_NE(std::memcmp(a, zero, sizeof a), 0);
    hh::set_delay_load_hook(nullptr);
}

}  // namespace
