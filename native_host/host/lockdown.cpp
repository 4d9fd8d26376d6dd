/*
 * Decides whether the process is sandboxed well enough to go on, and answers with the first reason
 * it is not. lock_down takes the process's security state, describe_os turns the Windows version
 * into a level from 0 to 3, and lock_down_with picks the sequence of checks for that level. Each
 * check returns an empty text to pass, and the first non-empty one ends the sequence. The checks
 * share one mutable state, so their order decides both what is reported and what has been done by
 * then.
 */
#include "native_host/host/lockdown.h"

#include "native_host/host/text.h"
#include <string_view>
#include <tuple>
#include <vector>

#include "native_host/host/security_attributes.h"
#include "platform/helper_host/host_facts.h"

namespace Platform::WidgetHelper {

namespace hh = platform::helper_host;

namespace {

using Facts = hh::SecurityState;
using Version = std::tuple<uint32_t, uint32_t, uint32_t>;

std::string failed(std::string_view call, uint64_t code) {
    return text("{} failed: error {}", call, code);
}

// Tuples compare field by field, so 10.0.10240 ranks above 6.3.9600 but below 10.0.10586.
Version version_of(const OsDescription& os) {
    return {os.major, os.minor, os.build};
}

// A token query: the failure text when the class cannot be read.
std::string query(const Facts& f, uint32_t token_class) {
    // Callers ask this before they use the facts of a token class, so a failed read is reported as
    // such and not as a wrong value.
    if (f.failing_token_class == token_class)
        return failed("GetTokenInformation", f.token_query_error);
    return {};
}

// Reads os.level without testing it; lock_down_with has already turned away a description without
// a level.
std::string preparation(Facts& f, const OsDescription& os) {
    if (*os.level >= 1 && !f.has_mitigation_function)
        return "the mitigation policy functions are not available";
    // Resolve the delay-loaded imports now, while the libraries can still
    // be loaded.
    for (auto [library, result] : {std::pair{"ADVAPI32.dll", f.advapi_imports_result},
                                   std::pair{"bcrypt.dll", f.bcrypt_imports_result}}) {
        // Only negative results are failures, as is usual for an HRESULT.
        if (result < 0)
            return text("__HrLoadAllImportsForDll({}) failed: 0x{:x}", library, uint32_t(result));
    }
    (void)hh::resolve_delay_import("ADVAPI32.dll", "SystemFunction036");
    if (*os.level >= 1) (void)expected_app_container_sid();
    uint8_t bytes[16];
    // A failure already recorded in the state wins, and the generator is then not called.
    // Otherwise 16 bytes are drawn to show that it works; the bytes themselves are not used.
    int32_t status = f.random_status < 0 ? f.random_status : hh::system_preferred_random(bytes, 16);
    if (status < 0) return text("BCryptGenRandom failed: status 0x{:x}", uint32_t(status));
    return {};
}

// The revert comes first, since the token check at the end expects a thread that no longer
// impersonates.
std::string thread_and_registry(Facts& f) {
    if (f.revert_error != 0) return failed("RevertToSelf", f.revert_error);
    f.impersonating = false;
    if (f.registry_cache_result != 0)
        return failed("RegDisablePredefinedCacheEx", uint32_t(f.registry_cache_result));
    for (int32_t result : f.registry_close_results) {
        // An invalid handle is accepted as well as success: there was then nothing to close.
        if (result != 0 && result != int32_t(hh::kErrorInvalidHandle))
            return failed("RegCloseKey", uint32_t(result));
    }
    // Opening the thread's token succeeds only while it still has one; the
    // handle is closed at once.
    if (f.impersonating || f.thread_keeps_token) return "the thread still has a token";
    // Only the "no token" error proves that the token is gone. Any other error leaves the question
    // open and is reported.
    if (f.thread_token_error != hh::kErrorNoToken)
        return failed("OpenThreadToken", f.thread_token_error);
    return {};
}

// Checks the token's kind, integrity, user, groups, restricting SIDs and privileges in that order,
// querying each class just before its facts are judged.
std::string token_checks(const Facts& f) {
    if (auto e = query(f, hh::token_type); !e.empty()) return e;
    if (f.token_kind != 1) return "the token is not a primary token";

    if (auto e = query(f, hh::token_integrity_level); !e.empty()) return e;
    if (f.well_known_sid_error != 0) return failed("CreateWellKnownSid", f.well_known_sid_error);
    const hh::Sid low{1, 16, {0x1000}};
    // Compares the whole SID, not just its last number, so a label with a different authority or
    // more parts fails as well.
    if (f.integrity_label != low) {
        // Calling back() on an empty list is undefined, so a label without sub-authorities is
        // shown as 0.
        uint32_t last = f.integrity_label.sub_authorities.empty()
                            ? 0
                            : f.integrity_label.sub_authorities.back();
        return text("the token's integrity 0x{:x} is not Low", last);
    }

    // Bit 0x10 must be set and bit 0x4 clear: 0x10 passes, while 0x14 and 0 fail.
    auto deny_only = [](uint32_t attributes) {
        return (attributes & 0x10) != 0 && (attributes & 0x4) == 0;
    };
    if (auto e = query(f, hh::token_user); !e.empty()) return e;
    if (!deny_only(f.user_attributes)) return "the token's user is not deny-only";
    if (auto e = query(f, hh::token_groups); !e.empty()) return e;
    for (uint32_t attributes : f.group_attributes) {
        // These groups are exempt from the deny-only rule; the integrity level was checked above.
        if ((attributes & 0x20) != 0) continue;  // an integrity group
        if (!deny_only(attributes))
            return text("the token's group (0x{:x}) is not deny-only", attributes);
    }

    if (auto e = query(f, hh::token_restricted_sids); !e.empty()) return e;
    const hh::Sid null_sid{1, 0, {0}};
    // The size is tested first, so element 0 exists when it is read. An extra SID fails just like
    // a missing one.
    if (f.restricting_sids.size() != 1 || f.restricting_sids[0] != null_sid)
        return "the token's restricting SIDs are not exactly S-1-0-0";

    if (auto e = query(f, hh::token_privileges); !e.empty()) return e;
    for (const hh::Privilege& p : f.privileges) {
        // Both halves of the identifier must match for the exemption. A token with no privileges
        // at all passes too.
        if (p.low == 23 && p.high == 0) continue;  // change notify
        return text("the token keeps privilege {}", p.low);
    }
    return {};
}

// Runs only in windows8_sequence. The list of token classes grows with the level, and both loops
// below go over the same list.
std::string app_container_checks(const Facts& f, const OsDescription& os) {
    if (*os.level == 0) return {};
    std::vector<uint32_t> classes{hh::token_is_app_container, hh::token_app_container_sid,
                                  hh::token_capabilities};
    if (*os.level >= 2) classes.push_back(hh::token_security_attributes);
    // Read failures of all the classes are reported before any truncated answer is.
    for (uint32_t c : classes)
        if (auto e = query(f, c); !e.empty()) return e;
    for (uint32_t c : classes)
        if (f.short_token_class == c) return "the token's AppContainer information is truncated";
    if (!f.app_container) return "the token is not an AppContainer token";
    // The SID is optional, so its presence is tested before it is dereferenced.
    if (!f.app_container_sid || *f.app_container_sid != expected_app_container_sid())
        return "the token's AppContainer SID is not the widget helper's";
    if (f.capability_count != 0) return text("the token has {} capabilities", f.capability_count);
    if (*os.level >= 2) {
        // A recorded attribute block is checked as it stands; without one, a block is built from
        // the other facts. Both go through the same check.
        if (f.system_attributes)
            return check_security_attributes(
                reinterpret_cast<const uint8_t*>(f.system_attributes->data()),
                f.system_attributes_size);
        std::vector<uint8_t> block = hh::security_attributes_block(f);
        return check_security_attributes(block.data(), block.size());
    }
    return {};
}

// Membership is settled first, because the limits below mean nothing for a process outside a job.
std::string job_checks(const Facts& f, const OsDescription& os) {
    if (f.in_job_error != 0) return failed("IsProcessInJob", f.in_job_error);
    if (!f.in_job) return "the process is not in a job";
    if (f.job_query_error != 0) return failed("QueryInformationJobObject", f.job_query_error);
    // All bits of 0x2408 are needed, and extra bits are allowed here: 0x2400 fails, 0x2C08 passes.
    // The process limit has to be exactly 1.
    if ((f.job_limit_flags & 0x2408) != 0x2408 || f.active_process_limit != 1)
        return text("the job's limits are 0x{:x} for {} processes", f.job_limit_flags,
                    f.active_process_limit);
    // The low eight bits must all be set and higher ones are ignored: 0x7F fails, 0x1FF passes.
    if ((f.ui_restrictions & 0xFF) != 0xFF)
        return text("the job's UI restrictions are 0x{:x}", f.ui_restrictions);
    // Either bit of 0x1800 is enough to fail below level 3. The flags 0x2C08 pass the limit test
    // above but contain 0x800, so they are refused here at level 1 or 2.
    if ((f.job_limit_flags & 0x1800) != 0 && *os.level != 3)
        return text("the job's limits 0x{:x} allow breakaway", f.job_limit_flags);
    return {};
}

// Each policy is read with the size of its structure (8 bytes for DEP,
// 4 for the others) by the system's security source.
struct MitigationRequirement {
    // Also the index into the state's policy_errors and policies, so a new row needs an entry in
    // both.
    uint32_t policy;
    // Bits that must all be one in the policy's value.
    uint32_t set;
    // Bits that must all be zero.
    uint32_t clear;
    // Tells whether this version of Windows is held to the row; if not, the row is skipped.
    bool (*applies)(const OsDescription&);
};

bool always(const OsDescription&) {
    return true;
}

// Built on first use and then shared. The order of the rows is the order in which failures are
// reported.
const std::vector<MitigationRequirement>& mitigation_requirements() {
    static const std::vector<MitigationRequirement> list{
        {0, 0x3, 0, always},
        {1, 0x3, 0, always},
        {6, 0x1, 0, always},
        {2, 0x1, 0x6,
         [](const OsDescription& os) {
             // Windows 6.2 is below 6.3.0, so it skips this row although it runs the same
             // sequence.
             return version_of(os) >= Version{6, 3, 0};
         }},
        {4, 0x1, 0, always},
        {13, 0x1, 0x4, [](const OsDescription& os) { return os.level == 3; }},
        {8, 0x1, 0,
         [](const OsDescription& os) {
             return version_of(os) >= Version{10, 0, 10586};
         }},
        {3, 0x3, 0, always},
        {9, 0x1, 0,
         [](const OsDescription& os) {
             return version_of(os) >= Version{10, 0, 10240};
         }},
        {10, 0x4, 0,
         [](const OsDescription& os) {
             return version_of(os) >= Version{10, 0, 14393};
         }},
    };
    return list;
}

std::string mitigation_checks(const Facts& f, const OsDescription& os) {
    for (const MitigationRequirement& r : mitigation_requirements()) {
        // Comes before the error test, so a policy that is not required here cannot fail the check
        // by being unreadable.
        if (!r.applies(os)) continue;
        if (f.policy_errors[r.policy] != 0)
            return text("GetProcessMitigationPolicy({}) failed: error {}", r.policy,
                        f.policy_errors[r.policy]);
        // Only the low 32 bits of the stored value are judged.
        const uint32_t word = uint32_t(f.policies[r.policy]);
        // For the row with set 0x1 and clear 0x6, a value of 0x1 passes, 0x0 lacks the required
        // bit, and 0x3 has a forbidden one.
        if ((word & r.set) != r.set || (word & r.clear) != 0)
            return text("the mitigation policy {} reads 0x{:x}", r.policy, word);
    }
    return {};
}

// Folds only the ASCII letters a to z; all other bytes must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

// Checks the desktop name given at startup first, then whether the functions and calls for reading
// the current names worked, and only then compares the two.
std::string own_desktop_check(const Facts& f) {
    constexpr std::string_view not_own = "the widget helper is not on its own desktop";
    if (!hh::is_own_desktop_name(f.startup_desktop)) return std::string(not_own);
    if (f.user32_load_error != 0) return failed("LoadLibraryExW", f.user32_load_error);
    for (std::string_view fn : {"GetDesktopWindow", "GetProcessWindowStation", "GetThreadDesktop",
                                "GetUserObjectInformationW"}) {
        if (f.missing_user32_function == fn) return std::string(fn) + " is not available";
    }
    if (!f.has_desktop_window) return failed("GetDesktopWindow", f.desktop_window_error);
    for (std::string_view fn :
         {"GetProcessWindowStation", "GetUserObjectInformationW", "GetThreadDesktop"}) {
        if (f.failing_name_function == fn) return failed(fn, f.name_error);
    }
    // The startup name has the form station\desktop, so the two names read from the system are
    // joined the same way before comparing.
    if (!equal_ignoring_case(f.station_name + "\\" + f.thread_desktop_name, f.startup_desktop))
        return std::string(not_own);
    return {};
}

std::string dep_check(const Facts& f) {
    if (f.dep_error != 0) return failed("GetProcessDEPPolicy", f.dep_error);
    // The flags must equal 3 exactly, with no extra bits, and the setting must be permanent.
    if (f.dep_flags != 3 || !f.dep_permanent)
        return text("the DEP policy reads 0x{:x}, permanent {}", f.dep_flags,
                    f.dep_permanent ? 1 : 0);
    return {};
}

// The plus sign turns each lambda into a plain function pointer. Without it every lambda has its
// own type and the braced list could not be looped over.
std::string windows8_sequence(Facts& f, const OsDescription& os) {
    for (auto step : {+[](Facts&s, const OsDescription&o) { return preparation(s, o); },
                      +[](Facts&s, const OsDescription&) { return thread_and_registry(s); },
                      +[](Facts&s, const OsDescription&) { return token_checks(s); },
                      +[](Facts&s, const OsDescription&o) { return app_container_checks(s, o); },
                      +[](Facts&s, const OsDescription&o) { return job_checks(s, o); },
                      +[](Facts&s, const OsDescription&o) { return mitigation_checks(s, o); }}) {
        if (std::string e = step(f, os); !e.empty()) return e;
    }
    return {};
}

// Used for level 0 only. It has no AppContainer or mitigation policy checks; the heap, desktop and
// DEP checks are found only here.
std::string windows7_sequence(Facts& f, const OsDescription& os) {
    if (std::string e = preparation(f, os); !e.empty()) return e;
    if (f.open_process_token_error != 0)
        return failed("OpenProcessToken", f.open_process_token_error);
    // The token opened for the checks was read and closed with the facts.
    if (f.heap_information_error != 0)
        return failed("HeapSetInformation", f.heap_information_error);
    for (auto step : {+[](Facts&s, const OsDescription&) { return own_desktop_check(s); },
                      +[](Facts&s, const OsDescription&) { return thread_and_registry(s); },
                      +[](Facts&s, const OsDescription&) { return token_checks(s); },
                      +[](Facts&s, const OsDescription&o) { return job_checks(s, o); },
                      +[](Facts&s, const OsDescription&) { return dep_check(s); }}) {
        if (std::string e = step(f, os); !e.empty()) return e;
    }
    return {};
}

}  // namespace

// Without a version function the version fields keep their defaults, and the comparisons below
// work on those.
OsDescription describe_os(const hh::SecurityState& state) {
    OsDescription os;
    if (state.has_version_function) {
        os.major = state.major;
        os.minor = state.minor;
        // Keeps the low 16 bits, so that higher bits cannot make a build look newer than it is.
        os.build = state.build & 0xFFFF;
    }
    Version v = version_of(os);
    os.supported = v >= Version{6, 1, 7601};
    // Tested from newest to oldest, since a new version meets the older bounds too. Build
    // 10.0.16299 misses 17763 and meets 15063, so it gets level 2. Versions below 6.1.7601 are
    // given no level.
    if (v >= Version{10, 0, 17763})
        os.level = 3;
    else if (v >= Version{10, 0, 15063})
        os.level = 2;
    else if (v >= Version{6, 2, 0})
        os.level = 1;
    else if (os.supported)
        os.level = 0;
    return os;
}

const hh::Sid& expected_app_container_sid() {
    return hh::widget_helper_app_container_sid();
}

std::string lock_down_with(hh::SecurityState& state, const OsDescription& os) {
    std::string result;
    // This test guards every later use of *os.level, which would be undefined on an empty value.
    if (!os.supported || !os.level) {
        result = "the widget helper needs Windows 7 SP1 or later";
    } else {
        result = *os.level == 0 ? windows7_sequence(state, os) : windows8_sequence(state, os);
    }
    // Success stays an empty text; the prefix below would turn it into a failure.
    if (result.empty()) return result;
    return "the widget helper is not sandboxed: " + result;
}

std::string lock_down() {
    // The version is worked out once, on the first call, while the state is fetched again for each
    // run.
    static const OsDescription os = describe_os(hh::process_security_state());
    return lock_down_with(hh::process_security_state(), os);
}

}  // namespace Platform::WidgetHelper
