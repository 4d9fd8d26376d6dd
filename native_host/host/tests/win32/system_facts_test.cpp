// The security facts this test program reads from the system, and the
// lock-down over them. The program runs unconfined, so each check shows
// its failure path with the system's own answer; the delay-loaded imports
// and their hook are the process's real ones.
#include <gtest/gtest.h>

#include <windows.h>
#include <ntsecapi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "native_host/host/lockdown.h"
#include "native_host/host/platform_services.h"
#include "platform/helper_host/host_facts.h"
#include "platform/helper_host/security.h"
#include "platform/helper_host/win32/wine_facts.h"

namespace {

namespace hh = platform::helper_host;
using namespace Platform::WidgetHelper;

constexpr const char* kPrefix = "the widget helper is not sandboxed: ";

// MW_WINE_SUPPLIED_FACTS set for the scope.
struct Supplied {
    explicit Supplied(const char* facts) { _putenv_s("MW_WINE_SUPPLIED_FACTS", facts); }
    ~Supplied() { _putenv_s("MW_WINE_SUPPLIED_FACTS", ""); }
    Supplied(const Supplied&) = delete;
    Supplied& operator=(const Supplied&) = delete;
};

hh::SecurityState read_facts() {
    hh::SecurityState s;
    hh::read_system_facts(s);
    return s;
}

TEST(SystemFacts, TheVersionTheImportsAndTheUnconfinedToken) {
    const hh::SecurityState s = read_facts();
    ASSERT_TRUE(s.has_version_function);
    const OsDescription os = describe_os(s);
    ASSERT_TRUE(os.supported) << s.major << '.' << s.minor << '.' << s.build;
    EXPECT_EQ(s.advapi_imports_result, 0);
    EXPECT_EQ(s.bcrypt_imports_result, 0);
    EXPECT_EQ(s.revert_error, 0u);
    EXPECT_EQ(s.thread_token_error, hh::kErrorNoToken);
    EXPECT_EQ(s.token_kind, 1u);  // primary
    // The program runs with the user's own token: a medium or higher
    // integrity label, an enabled user and privileges beyond change-notify.
    ASSERT_EQ(s.integrity_label.authority, 16u);
    ASSERT_EQ(s.integrity_label.sub_authorities.size(), 1u);
    const uint32_t integrity = s.integrity_label.sub_authorities[0];
    EXPECT_GE(integrity, 0x2000u);
    EXPECT_EQ(s.user_attributes & 0x10, 0u);
    EXPECT_FALSE(s.group_attributes.empty());
    EXPECT_TRUE(s.restricting_sids.empty());
    if (hh::running_on_wine()) {
        // Wine has no query of the restricting SIDs, and the facts after
        // it stay unread.
        std::printf("Wine cannot report a token's restricting SIDs\n");
        EXPECT_EQ(s.failing_token_class, uint32_t(hh::token_restricted_sids));
        EXPECT_EQ(s.token_query_error, 1u);
        EXPECT_TRUE(s.privileges.empty());
    } else {
        EXPECT_EQ(s.failing_token_class, 0u) << "error " << s.token_query_error;
        EXPECT_GT(s.privileges.size(), 1u);
    }
    // The first check it fails is the integrity check, with the system's
    // own label.
    char expected[64];
    std::snprintf(expected, sizeof expected, "the token's integrity 0x%x is not Low", integrity);
    hh::SecurityState copy = s;
    EXPECT_EQ(lock_down_with(copy, os), kPrefix + std::string(expected));
}

// The launcher's account of the token stands in only for a token whose
// groups show it restricted: this program's own token (high or medium
// integrity, its user and groups enabled) is refused on the system's
// answers with every token fact named.
TEST(SystemFacts, NamedTokenFactsDoNotHideAnUnrestrictedToken) {
    const hh::SecurityState own = read_facts();
    Supplied facts("token-integrity=0x1000,token-user=0x10,token-restricting=S-1-0-0");
    hh::SecurityState named = read_facts();
    EXPECT_EQ(named.integrity_label, own.integrity_label);
    EXPECT_EQ(named.user_attributes, own.user_attributes);
    EXPECT_EQ(named.user_attributes & 0x10, 0u);
    ASSERT_EQ(named.integrity_label.sub_authorities.size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "the token's integrity 0x%x is not Low",
                  named.integrity_label.sub_authorities[0]);
    EXPECT_EQ(lock_down_with(named, describe_os(named)), kPrefix + std::string(expected));
    // Past the integrity check, the user is refused as the system reports it.
    named.integrity_label = hh::Sid{1, 16, {0x1000}};
    EXPECT_EQ(lock_down_with(named, describe_os(named)),
              kPrefix + std::string("the token's user is not deny-only"));
}

TEST(SystemFacts, TheUnconfinedProcessIsNoAppContainerAndInNoJobOfTheClients) {
    const hh::SecurityState s = read_facts();
    // Either the system answers the AppContainer classes (not one) or it
    // does not know them; it never reports the helper's AppContainer.
    if (s.failing_token_class == 0) {
        EXPECT_FALSE(s.app_container);
        EXPECT_FALSE(s.app_container_sid.has_value());
        EXPECT_EQ(s.short_token_class, 0u);
    }
    EXPECT_EQ(s.in_job_error, 0u);
    if (s.in_job) {
        EXPECT_NE(s.job_limit_flags & 0x2408, 0x2408u);
    }
}

TEST(SystemFacts, MitigationPolicies) {
    const hh::SecurityState s = read_facts();
    ASSERT_TRUE(s.has_mitigation_function);
    if (hh::running_on_wine()) {
        // Wine answers every policy with success and nothing set.
        std::printf("Wine cannot report the mitigation policies: each reads 0\n");
        for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 6u, 8u, 9u, 10u, 13u}) {
            EXPECT_EQ(s.policy_errors[n], 0u) << n;
            EXPECT_EQ(s.policies[n], 0u) << n;
        }
        // The launcher's account stands in only for those non-answers.
        Supplied facts("policy-0=0x3,policy-2=0x1,policy-22=0x5,policy-3=0xZZ");
        const hh::SecurityState named = read_facts();
        EXPECT_EQ(named.policies[0], 0x3u);
        EXPECT_EQ(named.policies[2], 0x1u);
        EXPECT_EQ(named.policies[3], 0u);  // not a number
        EXPECT_EQ(named.policies[1], 0u);  // not named
    } else {
        // A 32-bit program marked compatible with DEP runs with it on.
        EXPECT_EQ(s.policy_errors[0], 0u);
        EXPECT_NE(s.policies[0] & 0x1, 0u);
    }
}

TEST(SystemFacts, DepIsReadAndCheckedAsWindows7ChecksIt) {
    const hh::SecurityState read = read_facts();
    ASSERT_EQ(read.dep_error, 0u);
    if (hh::running_on_wine()) {
        // Wine reports DEP on, but neither permanent nor with ATL thunk
        // emulation off, and a launcher cannot change that.
        std::printf("Wine reports DEP as 0x%x, permanent %d\n", read.dep_flags,
                    read.dep_permanent ? 1 : 0);
        EXPECT_EQ(read.dep_flags, 1u);
        EXPECT_FALSE(read.dep_permanent);
    }
    // The system's reading in a Windows 7 process confined in every other
    // way.
    hh::SecurityState s = hh::confined_facts();
    s.major = 6;
    s.minor = 1;
    s.build = 7601;
    s.dep_flags = read.dep_flags;
    s.dep_permanent = read.dep_permanent;
    char expected[96];
    std::snprintf(expected, sizeof expected, "the DEP policy reads 0x%x, permanent %d",
                  read.dep_flags, read.dep_permanent ? 1 : 0);
    const std::string text = lock_down_with(s, describe_os(s));
    if (read.dep_flags == 3 && read.dep_permanent) {
        EXPECT_EQ(text, "");
    } else {
        EXPECT_EQ(text, kPrefix + std::string(expected));
    }
}

TEST(WineSuppliedFacts, StandInForTheTokenAndAppContainerFactsWineCannotReport) {
    if (!hh::running_on_wine()) GTEST_SKIP() << "Windows reports these facts itself";
    const hh::Sid& container = hh::widget_helper_app_container_sid();
    std::string sid = "S-1-15";
    for (uint32_t part : container.sub_authorities) sid += "-" + std::to_string(part);
    const std::string facts =
        "token-integrity=0x1000,token-user=0x10,token-restricting=S-1-0-0,app-container=" + sid +
        ",app-container-capabilities=0,app-container-noallapppkg=1";
    const hh::SecurityState own = read_facts();
    Supplied named(facts.c_str());
    hh::SecurityState s = read_facts();
    // This program's token is not restricted: its label and its user's
    // attributes stay Wine's answers.
    EXPECT_EQ(s.integrity_label, own.integrity_label);
    EXPECT_EQ(s.user_attributes, own.user_attributes);
    EXPECT_EQ(s.restricting_sids, (std::vector<hh::Sid>{hh::Sid{1, 0, {0}}}));
    // The reading went on past the restricting SIDs to the privileges;
    // the groups are this program's own (enabled), and refused.
    EXPECT_EQ(s.failing_token_class, 0u);
    EXPECT_FALSE(s.privileges.empty());
    EXPECT_TRUE(s.app_container);
    EXPECT_EQ(s.app_container_sid, container);
    EXPECT_EQ(s.capability_count, 0u);
    EXPECT_FALSE(s.system_attributes);
    ASSERT_EQ(s.attributes.size(), 1u);
    EXPECT_EQ(s.attributes[0].values, (std::vector<uint64_t>{1}));
    // Past the label and the user, the groups are refused.
    s.integrity_label = hh::Sid{1, 16, {0x1000}};
    s.user_attributes = 0x10;
    const std::string text = lock_down_with(s, describe_os(s));
    EXPECT_TRUE(text.starts_with(std::string(kPrefix) + "the token's group (0x")) << text;
}

TEST(WineSuppliedFacts, AreReadOnlyUnderWineAndOnlyWhenWellFormed) {
    Supplied facts(
        "policy-1=7,job-limits=0x2408/1,job-ui=0xff,bad=0x,pair=3,app-container=S-1-15-2-1");
    if (!hh::running_on_wine()) {
        EXPECT_FALSE(hh::wine_supplied("policy-1").has_value());
        return;
    }
    struct Case {
        const char* fact;
        std::optional<uint64_t> value;
    };
    const Case cases[] = {
        {"policy-1", 7},
        {"job-ui", 0xFF},
        {"bad", std::nullopt},
        {"policy", std::nullopt},
        {"policy-11", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(hh::wine_supplied(c.fact), c.value) << c.fact;
    EXPECT_EQ(hh::wine_supplied_pair("job-limits"), (std::pair<uint64_t, uint64_t>{0x2408, 1}));
    EXPECT_FALSE(hh::wine_supplied_pair("pair").has_value());
    EXPECT_EQ(hh::wine_supplied_text("app-container"), "S-1-15-2-1");
}

// The functions a hook serves, counting their calls.
int g_served_calls = 0;
bool counting_random(uint8_t* buffer, uint32_t length) {
    ++g_served_calls;
    for (uint32_t i = 0; i < length; ++i) buffer[i] = 0x5A;
    return true;
}

TEST(DelayLoadedImports, AreBoundAtOnceAndTheRandomImportGoesThroughTheHook) {
    EXPECT_EQ(hh::load_all_delay_imports("ADVAPI32.dll"), 0);
    EXPECT_EQ(hh::load_all_delay_imports("bcrypt.dll"), 0);
    EXPECT_LT(hh::load_all_delay_imports("MarvolenNoSuchLibrary.dll"), 0);

    hh::set_delay_load_hook([](const char*, const char* name) -> hh::DelayFunction {
        return std::string_view(name) == "SystemFunction036" ? counting_random : nullptr;
    });
    uint8_t buffer[8] = {};
    g_served_calls = 0;
    EXPECT_TRUE(SystemFunction036(buffer, sizeof buffer));
    EXPECT_EQ(g_served_calls, 1);
    EXPECT_EQ(buffer[7], 0x5A);
    EXPECT_EQ(hh::resolve_delay_import("ADVAPI32.dll", "SystemFunction036"), &counting_random);

    // With the helper's own hook, the import is its function, never the
    // library's export.
    install_random_import_hook();
    EXPECT_EQ(hh::resolve_delay_import("ADVAPI32.dll", "SystemFunction036"), &system_function036);
    g_served_calls = 0;
    EXPECT_TRUE(SystemFunction036(buffer, sizeof buffer));
    EXPECT_EQ(g_served_calls, 0);
    hh::set_delay_load_hook(nullptr);
}

}  // namespace
