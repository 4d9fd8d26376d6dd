// The lock-down: each check's failure text from a passing state with one
// fact changed, the order of the checks, and the security-attribute check.
#include "native_host/host/lockdown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "native_host/host/security_attributes.h"

namespace {

using namespace Platform::WidgetHelper;
using platform::helper_host::Privilege;
using platform::helper_host::SecurityAttribute;
using platform::helper_host::SecurityState;
using platform::helper_host::Sid;

// Drives the helper's confinement check with records of facts held in memory and compares the
// complete text it returns, where an empty string means the confinement is accepted. Most tests
// take the confined record, bend a copy and pass it through describe_os and lock_down_with. The
// supported level and the version numbers found there decide which facts are looked at, so the
// same bent fact can be refused on one system and ignored on another. The later tests build the
// raw security-attribute block, pointers included, and hand its bytes to the parser directly. Both
// kinds first establish an accepted baseline, since a refusal means something only when the bent
// fact is its sole cause.
constexpr const char* kLockdownPrefix = "the widget helper is not sandboxed: ";

// The confinement as the client sets it up.
SecurityState passing(uint32_t major = 10, uint32_t minor = 0, uint32_t build = 19045) {
    // Only the version is replaced here. The other facts stay those of the confined record
    // whatever version is asked for, so a test for an older system has to take away by itself what
    // that system lacks, as the Windows 7 test does with the attributes and the AppContainer.
    SecurityState s = platform::helper_host::confined_facts();
    s.major = major;
    s.minor = minor;
    s.build = build;
    return s;
}

// Takes the state by value because lock_down_with writes to it: it clears the impersonation flag
// when it reverts. The caller's record stays as it was and can be changed further and run again. A
// test that wants to see such a write has to call lock_down_with itself.
std::string run(SecurityState s) {
    return lock_down_with(s, describe_os(s));
}

struct Row {
    const char* what;
    std::function<void(SecurityState&)> change;
    std::string text;  // without the prefix
};

void check_rows(const std::vector<Row>& rows, const SecurityState& base) {
    // If the base were refused, its own text could stand in for a row's, or hide it. The assertion
    // leaves only this function, not the test that called it.
    ASSERT_EQ(run(base), "");
    for (const Row& row : rows) {
        // A fresh copy for each row, so that changes do not pile up. Since the whole text is
        // compared, a row also fails when its change trips a different check that comes earlier.
        SecurityState s = base;
        row.change(s);
        EXPECT_EQ(run(s), kLockdownPrefix + row.text) << row.what;
    }
}

TEST(OsDescription, VersionsGiveLevels) {
    struct Case {
        uint32_t major, minor, build;
        bool supported;
        int level;  // -1: none
    };
    // The cases sit in pairs on both sides of each step: 17763 gives level 3 and 17762 level 2,
    // 15063 gives 2 and 15062 gives 1, 6.1.7601 gives 0 and 6.1.7600 is unsupported. In the last
    // case the major version outranks the build: 11.0 with build 0 is still level 3.
    const Case cases[] = {
        {10, 0, 17763, true, 3}, {10, 0, 17762, true, 2}, {10, 0, 15063, true, 2},
        {10, 0, 15062, true, 1}, {6, 2, 0, true, 1},      {6, 3, 9600, true, 1},
        {6, 1, 7601, true, 0},   {6, 1, 7600, false, -1}, {5, 1, 2600, false, -1},
        {11, 0, 0, true, 3},
    };
    for (const Case& c : cases) {
        SecurityState s = passing(c.major, c.minor, c.build);
        OsDescription os = describe_os(s);
        EXPECT_EQ(os.supported, c.supported) << c.major << '.' << c.minor << '.' << c.build;
        // Level 0 is a real level, the one of Windows 7 SP1, so a missing level is mapped to -1 to
        // keep the two apart.
        EXPECT_EQ(os.level ? int(*os.level) : -1, c.level)
            << c.major << '.' << c.minor << '.' << c.build;
    }
    // Only the low 16 bits of the build count (the high ones are flags).
    SecurityState flagged = passing(10, 0, 0xF0000000u | 19045);
    // 0xF0004A65 is cut to 0x4A65, which is 19045. The build itself is compared because the level
    // would not tell: the uncut number is above 17763 as well.
    EXPECT_EQ(describe_os(flagged).build, 19045u);
    SecurityState missing = passing();
    // The version numbers are still 10.0.19045 here, yet they count for nothing when the function
    // that reports them is absent.
    missing.has_version_function = false;
    EXPECT_FALSE(describe_os(missing).supported);
}

TEST(Lockdown, OldSystemsAreRefused) {
    EXPECT_EQ(run(passing(6, 1, 7600)),
              std::string(kLockdownPrefix) + "the widget helper needs Windows 7 SP1 or later");
    // A system whose version cannot be read is refused with the same text as one that is too old.
    SecurityState missing = passing();
    missing.has_version_function = false;
    EXPECT_EQ(run(missing),
              std::string(kLockdownPrefix) + "the widget helper needs Windows 7 SP1 or later");
}

TEST(Lockdown, EachCheckOnTheNewerSystems) {
    // Has the form of an AppContainer SID, S-1-15-2 followed by other numbers, so the comparison
    // must go past the common beginning. A row captures it by reference, which holds because
    // check_rows runs the rows before it returns.
    const Sid other_container{1, 15, {2, 1, 2, 3, 4, 5, 6, 7}};
    check_rows(
        {
            {"no mitigation functions", [](auto& s) { s.has_mitigation_function = false; },
             "the mitigation policy functions are not available"},
            {"imports of ADVAPI32", [](auto& s) { s.advapi_imports_result = int32_t(0x8007007Eu); },
             "__HrLoadAllImportsForDll(ADVAPI32.dll) failed: 0x8007007e"},
            {"imports of bcrypt", [](auto& s) { s.bcrypt_imports_result = int32_t(0x80070005u); },
             "__HrLoadAllImportsForDll(bcrypt.dll) failed: 0x80070005"},
            {"random", [](auto& s) { s.random_status = int32_t(0xC0000001u); },
             "BCryptGenRandom failed: status 0xc0000001"},
            {"revert", [](auto& s) { s.revert_error = 5; }, "RevertToSelf failed: error 5"},
            {"registry cache", [](auto& s) { s.registry_cache_result = 87; },
             "RegDisablePredefinedCacheEx failed: error 87"},
            {"registry close", [](auto& s) { s.registry_close_results[2] = 5; },
             "RegCloseKey failed: error 5"},
            {"thread token", [](auto& s) { s.thread_token_error = 5; },
             "OpenThreadToken failed: error 5"},
            {"token kept", [](auto& s) { s.thread_keeps_token = true; },
             "the thread still has a token"},
            {"token query",
             [](auto& s) {
                 // The class selects which token query fails and the second field is the error it
                 // fails with. The text carries the error but not the class, so only 122 here and
                 // 87 in the AppContainer query row tell the two failures apart.
                 s.failing_token_class = 8;
                 s.token_query_error = 122;
             },
             "GetTokenInformation failed: error 122"},
            {"impersonation token", [](auto& s) { s.token_kind = 2; },
             "the token is not a primary token"},
            {"medium integrity",
             [](auto& s) {
                 s.integrity_label = Sid{1, 16, {0x2000}};
             },
             "the token's integrity 0x2000 is not Low"},
            {"well-known SID", [](auto& s) { s.well_known_sid_error = 8; },
             "CreateWellKnownSid failed: error 8"},
            {"user enabled", [](auto& s) { s.user_attributes = 0x14; },
             "the token's user is not deny-only"},
            {"user not deny-only", [](auto& s) { s.user_attributes = 0; },
             "the token's user is not deny-only"},
            {"group enabled",
             [](auto& s) {
                 // The check walks through the groups: 0x10 is accepted as deny-only, then 0x7 is
                 // refused and named in the text. With the bad group in second place, a check that
                 // read only the first one would not pass this row.
                 s.group_attributes = {0x10, 0x7, 0x4};
             },
             "the token's group (0x7) is not deny-only"},
            {"no restricting SID", [](auto& s) { s.restricting_sids.clear(); },
             "the token's restricting SIDs are not exactly S-1-0-0"},
            {"two restricting SIDs",
             [](auto& s) {
                 // The required S-1-0-0 is still in the list; one SID beside it is enough for a
                 // refusal.
                 s.restricting_sids.push_back(Sid{1, 5, {11}});
             },
             "the token's restricting SIDs are not exactly S-1-0-0"},
            {"another restricting SID",
             [](auto& s) {
                 // The list keeps its length of one here, so this row fails on the SID itself and
                 // not on the count.
                 s.restricting_sids = {Sid{1, 1, {0}}};
             },
             "the token's restricting SIDs are not exactly S-1-0-0"},
            {"privilege 17",
             [](auto& s) {
                 // The entry is refused with zeros in its other two members, so merely holding the
                 // privilege is enough to fail.
                 s.privileges.push_back(Privilege{17, 0, 0});
             },
             "the token keeps privilege 17"},
            {"change notify with a high part",
             [](auto& s) {
                 // The list is replaced, not extended, so this is its only entry. The text prints
                 // the low part, 23, and leaves out the high part, 1, which is what sets this
                 // entry apart.
                 s.privileges = {Privilege{23, 1, 0}};
             },
             "the token keeps privilege 23"},
            {"AppContainer query",
             [](auto& s) {
                 s.failing_token_class = 39;
                 s.token_query_error = 87;
             },
             "GetTokenInformation failed: error 87"},
            {"truncated", [](auto& s) { s.short_token_class = 30; },
             "the token's AppContainer information is truncated"},
            {"no AppContainer", [](auto& s) { s.app_container = false; },
             "the token is not an AppContainer token"},
            {"another AppContainer", [&](auto& s) { s.app_container_sid = other_container; },
             "the token's AppContainer SID is not the widget helper's"},
            {"no AppContainer SID", [](auto& s) { s.app_container_sid.reset(); },
             "the token's AppContainer SID is not the widget helper's"},
            {"capabilities", [](auto& s) { s.capability_count = 2; },
             "the token has 2 capabilities"},
            {"no security attributes", [](auto& s) { s.attributes.clear(); },
             "the token is not a less privileged AppContainer token"},
            {"in-job query", [](auto& s) { s.in_job_error = 5; }, "IsProcessInJob failed: error 5"},
            {"no job", [](auto& s) { s.in_job = false; }, "the process is not in a job"},
            {"job query", [](auto& s) { s.job_query_error = 24; },
             "QueryInformationJobObject failed: error 24"},
            {"two processes", [](auto& s) { s.active_process_limit = 2; },
             "the job's limits are 0x2408 for 2 processes"},
            {"no kill on close", [](auto& s) { s.job_limit_flags = 0x0408; },
             "the job's limits are 0x408 for 1 processes"},
            {"UI restrictions", [](auto& s) { s.ui_restrictions = 0x7F; },
             "the job's UI restrictions are 0x7f"},
            {"policy read", [](auto& s) { s.policy_errors[6] = 87; },
             "GetProcessMitigationPolicy(6) failed: error 87"},
            {"DEP", [](auto& s) { s.policies[0] = 0x1; }, "the mitigation policy 0 reads 0x1"},
            {"ASLR", [](auto& s) { s.policies[1] = 0x1; }, "the mitigation policy 1 reads 0x1"},
            {"extension points", [](auto& s) { s.policies[6] = 0; },
             "the mitigation policy 6 reads 0x0"},
            {"dynamic code with thread opt-out", [](auto& s) { s.policies[2] = 0x3; },
             "the mitigation policy 2 reads 0x3"},
            {"system calls", [](auto& s) { s.policies[4] = 0; },
             "the mitigation policy 4 reads 0x0"},
            {"child processes", [](auto& s) { s.policies[13] = 0; },
             "the mitigation policy 13 reads 0x0"},
            {"secure child processes", [](auto& s) { s.policies[13] = 0x5; },
             "the mitigation policy 13 reads 0x5"},
            {"signatures", [](auto& s) { s.policies[8] = 0; }, "the mitigation policy 8 reads 0x0"},
            {"strict handles", [](auto& s) { s.policies[3] = 0x1; },
             "the mitigation policy 3 reads 0x1"},
            {"fonts", [](auto& s) { s.policies[9] = 0; }, "the mitigation policy 9 reads 0x0"},
            {"image loads", [](auto& s) { s.policies[10] = 0x1; },
             "the mitigation policy 10 reads 0x1"},
        },
        passing());
}

TEST(Lockdown, ChecksThatDependOnTheSystemVersion) {
    // Breakaway is allowed only from build 17763 on.
    SecurityState breakaway = passing();
    // The confined limits are 0x2408, so the added bit gives 0x2c08, the number in the refusal
    // below. At build 19045 the same flags pass.
    breakaway.job_limit_flags |= 0x800;
    EXPECT_EQ(run(breakaway), "");
    // 17134 lies between 15063 and 17763, which makes this level 2. The breakaway bit is still set
    // from above, and now it is refused.
    breakaway.build = 17134;
    breakaway.policies[13] = 0;  // not checked below level 3
    EXPECT_EQ(run(breakaway),
              std::string(kLockdownPrefix) + "the job's limits 0x2c08 allow breakaway");

    // Below build 15063 the security attributes are not read.
    SecurityState early = passing(10, 0, 14393);
    // On build 19045 an empty list is refused as not being a less privileged AppContainer token.
    // Build 14393 is level 1, where its absence has no effect.
    early.attributes.clear();
    EXPECT_EQ(run(early), "");
    // Policies are read only from the version that has them.
    SecurityState windows8 = passing(6, 2, 9200);
    windows8.policies[2] = 0;
    windows8.policies[8] = 0;
    windows8.policies[9] = 0;
    windows8.policies[10] = 0;
    windows8.policies[13] = 0;
    EXPECT_EQ(run(windows8), "");
    // 6.2 and 6.3 are both level 1, so it is the version and not the level that brings policy 2
    // into the check. All five policies are still 0, and the text names only the first one that
    // fails.
    windows8.minor = 3;
    EXPECT_EQ(run(windows8), std::string(kLockdownPrefix) + "the mitigation policy 2 reads 0x0");
}

TEST(Lockdown, FactsThatWereNeverReadDoNotPass) {
    // A record that no system filled describes no supported system.
    EXPECT_EQ(run(SecurityState{}),
              std::string(kLockdownPrefix) + "the widget helper needs Windows 7 SP1 or later");
    // With only the version read, the first check finds no token.
    SecurityState version_only;
    version_only.has_version_function = true;
    version_only.major = 10;
    version_only.build = 19045;
    // Set so that missing mitigation functions cannot be the reason given. What remains is refused
    // for the token's kind, which shows that a fact left at its default is not taken for a good
    // one.
    version_only.has_mitigation_function = true;
    EXPECT_EQ(run(version_only), std::string(kLockdownPrefix) + "the token is not a primary token");
}

TEST(Lockdown, FirstFailureWins) {
    // Three facts are bad at once, and only the privilege is reported. This fixes the token checks
    // before the job and the policies; it does not settle the order of the last two.
    SecurityState s = passing();
    s.privileges.push_back(Privilege{17, 0, 0});
    s.in_job = false;
    s.policies[0] = 0;
    EXPECT_EQ(run(s), std::string(kLockdownPrefix) + "the token keeps privilege 17");
}

TEST(Lockdown, ImpersonationIsRevertedBeforeTheThreadTokenCheck) {
    SecurityState s = passing();
    s.impersonating = true;
    // Called directly and not through run, whose copy would keep the cleared flag out of sight of
    // the next expectation.
    EXPECT_EQ(lock_down_with(s, describe_os(s)), "");
    EXPECT_FALSE(s.impersonating);
    SecurityState refused = passing();
    refused.impersonating = true;
    // When reverting fails, the lock-down stops there with that error and does not go on under the
    // impersonated identity.
    refused.revert_error = 1;
    EXPECT_EQ(run(refused), std::string(kLockdownPrefix) + "RevertToSelf failed: error 1");
}

TEST(Lockdown, EachCheckOnWindows7) {
    SecurityState base = passing(6, 1, 7601);
    // Windows 7 has no AppContainer, so the base lacks both the attributes and the container.
    // check_rows first requires this base to pass, which proves that neither is demanded at level
    // 0.
    base.attributes.clear();
    base.app_container = false;
    check_rows(
        {
            {"process token", [](auto& s) { s.open_process_token_error = 5; },
             "OpenProcessToken failed: error 5"},
            {"heap", [](auto& s) { s.heap_information_error = 87; },
             "HeapSetInformation failed: error 87"},
            {"31 hex digits",
             [](auto& s) {
                 // The random part has 31 hex digits where 32 are needed. The rows on the desktop
                 // share one text, so the text does not tell a malformed name from a desktop that
                 // is not the expected one.
                 s.startup_desktop =
                     "WinSta0\\MarvolenWidgetHelper-1-0123456789abcdef0123456789abcde";
             },
             "the widget helper is not on its own desktop"},
            {"no hyphen",
             [](auto& s) {
                 // Without the hyphen the number runs straight into the hex digits, so no separate
                 // part of 32 digits is left to find.
                 s.startup_desktop =
                     "WinSta0\\MarvolenWidgetHelper-10123456789abcdef0123456789abcdef";
             },
             "the widget helper is not on its own desktop"},
            {"other desktop", [](auto& s) { s.thread_desktop_name = "Default"; },
             "the widget helper is not on its own desktop"},
            {"user32", [](auto& s) { s.user32_load_error = 126; },
             "LoadLibraryExW failed: error 126"},
            {"missing function", [](auto& s) { s.missing_user32_function = "GetThreadDesktop"; },
             "GetThreadDesktop is not available"},
            {"no desktop window",
             [](auto& s) {
                 s.has_desktop_window = false;
                 s.desktop_window_error = 1400;
             },
             "GetDesktopWindow failed: error 1400"},
            {"name read",
             [](auto& s) {
                 // This name chooses the call that fails and is also printed, so the text follows
                 // from both fields: the function, then error 6.
                 s.failing_name_function = "GetUserObjectInformationW";
                 s.name_error = 6;
             },
             "GetUserObjectInformationW failed: error 6"},
            {"privilege",
             [](auto& s) {
                 s.privileges.push_back(Privilege{20, 0, 0});
             },
             "the token keeps privilege 20"},
            {"DEP read", [](auto& s) { s.dep_error = 50; }, "GetProcessDEPPolicy failed: error 50"},
            {"DEP not permanent", [](auto& s) { s.dep_permanent = false; },
             "the DEP policy reads 0x3, permanent 0"},
            {"DEP without thunk protection", [](auto& s) { s.dep_flags = 1; },
             "the DEP policy reads 0x1, permanent 1"},
        },
        base);
    // The desktop name is compared ignoring case; mitigation policies are
    // not read on this system.
    SecurityState upper = base;
    // Ignoring case applies when the name from the start-up information is compared with the
    // desktop the thread is really on. The form of the name is stricter: a lower-case m in the
    // fixed part is refused in the test of the forms below.
    upper.station_name = "WINSTA0";
    upper.policies = {};
    EXPECT_EQ(run(upper), "");
}

TEST(OwnDesktopName, Forms) {
    struct Case {
        const char* name;
        bool own;
    };
    // An own name is the station, a backslash, the fixed prefix, a number, a hyphen and exactly 32
    // hex digits up to the end. The hex digits may be of either case, the prefix may not. The
    // refused names each break one part: no station, an empty number, a digit g, 33 digits, none
    // at all, or no backslash.
    const Case cases[] = {
        {"WinSta0\\MarvolenWidgetHelper-42-0123456789abcdef0123456789ABCDEF", true},
        {"\\MarvolenWidgetHelper-42-0123456789abcdef0123456789abcdef", false},
        {"WinSta0\\marvolenWidgetHelper-42-0123456789abcdef0123456789abcdef", false},
        {"WinSta0\\MarvolenWidgetHelper--0123456789abcdef0123456789abcdef", false},
        {"WinSta0\\MarvolenWidgetHelper-42-0123456789abcdef0123456789abcdeg", false},
        {"WinSta0\\MarvolenWidgetHelper-42-0123456789abcdef0123456789abcdef0", false},
        {"WinSta0\\MarvolenWidgetHelper-42-", false},
        {"MarvolenWidgetHelper-42-0123456789abcdef0123456789abcdef", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::helper_host::is_own_desktop_name(c.name), c.own) << c.name;
}

// Security-attribute blocks built as the system returns them, then bent.
struct Block {
    // The block holds absolute addresses that point into this same buffer. A Block must therefore
    // not be copied: the copy's pointers would still lead into the first buffer and count as
    // outside its own. Moving the vector keeps the buffer, and so does making it shorter.
    std::vector<uint8_t> bytes;
    explicit Block(std::vector<SecurityAttribute> attributes, uint16_t version = 1) {
        SecurityState s;
        s.attributes = std::move(attributes);
        s.attributes_version = version;
        bytes = platform::helper_host::security_attributes_block(s);
    }
    std::string check() const { return check_security_attributes(bytes.data(), bytes.size()); }
    // The records' pointer, and the first record's name and values pointers.
    size_t records_at() const { return 8; }
    // The first record follows the header and begins with its name: two 16-bit lengths, then the
    // pointer. Those 4 bytes are padded to 8 where pointers are 8 bytes wide.
    size_t name_pointer_at() const {
        return kSecurityAttributesHeader + (sizeof(void*) == 8 ? 8 : 4);
    }
    size_t type_at() const {
        return kSecurityAttributesHeader + 2 * sizeof(void*) + (sizeof(void*) == 8 ? 0 : 0);
    }
    // The name takes 16 bytes with 8-byte pointers and 8 with 4-byte ones; type, flags and count
    // add 12. That gives 28, rounded up to 32 for the pointer's alignment, or 20, which needs no
    // padding.
    size_t values_pointer_at() const {
        return kSecurityAttributesHeader + (sizeof(void*) == 8 ? 32 : 20);
    }
    // Works on the address as an unsigned integer, so that a negative shift wraps round to a
    // subtraction and no pointer outside the buffer is ever formed. memcpy reads and writes it
    // without treating the bytes as a pointer object.
    void shift_pointer(size_t at, intptr_t by) {
        uintptr_t p;
        std::memcpy(&p, bytes.data() + at, sizeof p);
        p += uintptr_t(by);
        std::memcpy(bytes.data() + at, &p, sizeof p);
    }
};

// Name, type, flags and values of the one attribute that is accepted. The cases below vary one of
// these at a time.
const SecurityAttribute kGood{u"WIN://NOALLAPPPKG", 2, 0, {1}};

TEST(SecurityAttributes, Contents) {
    struct Case {
        const char* what;
        std::vector<SecurityAttribute> attributes;
        uint16_t version;
        std::string text;
    };
    // The name is compared over its whole length and without regard to case: 16 of its 17
    // characters do not match. Once it is found, its type, its number of values and its value each
    // have a text of their own. Two matching attributes make the block malformed; neither is
    // picked over the other.
    const Case cases[] = {
        {"the attribute", {kGood}, 1, ""},
        {"among others, any case",
         {{u"WIN://PKG", 2, 0, {5}}, {u"win://noallapppkg", 2, 0, {1}}},
         1,
         ""},
        {"version 2", {kGood}, 2, "the token's security attributes version is 2"},
        {"no attributes", {}, 1, "the token is not a less privileged AppContainer token"},
        {"another attribute only",
         {{u"WIN://PKG", 2, 0, {1}}},
         1,
         "the token is not a less privileged AppContainer token"},
        {"a prefix of the name",
         {{u"WIN://NOALLAPPPK", 2, 0, {1}}},
         1,
         "the token is not a less privileged AppContainer token"},
        {"signed type",
         {{u"WIN://NOALLAPPPKG", 1, 0, {1}}},
         1,
         "the token's WIN://NOALLAPPPKG type is 1"},
        {"two values",
         {{u"WIN://NOALLAPPPKG", 2, 0, {1, 1}}},
         1,
         "the token's WIN://NOALLAPPPKG has 2 values"},
        {"no value",
         {{u"WIN://NOALLAPPPKG", 2, 0, {}}},
         1,
         "the token's WIN://NOALLAPPPKG has 0 values"},
        {"value 0",
         {{u"WIN://NOALLAPPPKG", 2, 0, {0}}},
         1,
         "the token's WIN://NOALLAPPPKG value is 0"},
        {"twice", {kGood, kGood}, 1, "the token's security attributes are malformed"},
    };
    for (const Case& c : cases) EXPECT_EQ(Block(c.attributes, c.version).check(), c.text) << c.what;
}

TEST(SecurityAttributes, PointersOutsideTheBlockOrMisalignedAreMalformed) {
    const std::string malformed = "the token's security attributes are malformed";
    struct Case {
        const char* what;
        std::function<void(Block&)> bend;
    };
    // Each bend breaks one rule of the layout. The odd length turns the name's 34 bytes into 33,
    // half a character short. The huge count sets the top byte of a 32-bit count, making 1 into
    // 0x40000001; with the 24-byte records of a 32-bit build, a 32-bit product would wrap round to
    // 24, the size of a single record, so the count needs a bound that cannot overflow.
    const Case cases[] = {
        {"records past the end",
         [](Block& b) { b.shift_pointer(b.records_at(), intptr_t(b.bytes.size())); }},
        {"records before the block", [](Block& b) { b.shift_pointer(b.records_at(), -64); }},
        {"records misaligned", [](Block& b) { b.shift_pointer(b.records_at(), 2); }},
        {"name outside", [](Block& b) { b.shift_pointer(b.name_pointer_at(), 1 << 20); }},
        {"name misaligned", [](Block& b) { b.shift_pointer(b.name_pointer_at(), 1); }},
        {"odd name length", [](Block& b) { b.bytes[kSecurityAttributesHeader] = 33; }},
        {"values outside", [](Block& b) { b.shift_pointer(b.values_pointer_at(), 1 << 20); }},
        {"values misaligned", [](Block& b) { b.shift_pointer(b.values_pointer_at(), 4); }},
        {"block cut", [](Block& b) { b.bytes.resize(b.bytes.size() - 4); }},
        {"huge count", [](Block& b) { b.bytes[7] = 0x40; }},
        {"header only", [](Block& b) { b.bytes.resize(kSecurityAttributesHeader - 1); }},
    };
    for (const Case& c : cases) {
        // Every case gets a new block, since the bends change it in place. The pointers shifted by
        // 1 MB lead to memory the test does not own, so the check has to refuse them before
        // following them.
        Block b({kGood});
        // Shows that the unbent block is accepted, so that the refusal below can come only from
        // the bend.
        ASSERT_EQ(b.check(), "");
        c.bend(b);
        EXPECT_EQ(b.check(), malformed) << c.what;
    }
}

}  // namespace
