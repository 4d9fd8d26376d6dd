#pragma once
// The security facts of the helper's process on Linux. The confinement the
// desktop client gives the helper on Windows (token, AppContainer, job,
// mitigation policies, desktop, system version) has no Linux form; this
// record holds those facts as a launching client would set them, with the
// results the system calls would give. Facts that Linux does have are read
// from the process: whether it can gain no new privileges (the child-process
// policy's "no child process creation" bit) and whether it dies with its
// launcher (the job's kill-on-close limit).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::helper_host {

struct Sid {
    uint8_t revision = 1;
    uint64_t authority = 0;  // 48 bits
    std::vector<uint32_t> sub_authorities;
    bool operator==(const Sid&) const = default;
};

// Information classes of a token query.
enum TokenClass : uint32_t {
    token_user = 1,
    token_groups = 2,
    token_privileges = 3,
    token_type = 8,
    token_restricted_sids = 11,
    token_integrity_level = 25,
    token_is_app_container = 29,
    token_capabilities = 30,
    token_app_container_sid = 31,
    token_security_attributes = 39,
};

struct Privilege {
    uint32_t low = 0;
    int32_t high = 0;
    uint32_t attributes = 0;
};

// One attribute of the token's security attributes.
struct SecurityAttribute {
    std::u16string name;
    uint16_t value_type = 2;
    uint32_t flags = 0;
    std::vector<uint64_t> values;
};

// A Win32 error code: 0 is success.
using Win32Error = uint32_t;
inline constexpr Win32Error kErrorInvalidHandle = 6;
inline constexpr Win32Error kErrorNoToken = 1008;

struct SecurityState {
    // The system version, and the functions the system has.
    bool has_version_function = true;
    uint32_t major = 10, minor = 0, build = 19045;
    bool has_mitigation_function = true;
    int32_t advapi_imports_result = 0;  // HRESULT of resolving the delay-loaded imports
    int32_t bcrypt_imports_result = 0;
    int32_t random_status = 0;

    // Impersonation and the registry.
    bool impersonating = false;
    bool thread_keeps_token = false;  // a thread token that reverting does not remove
    Win32Error revert_error = 0;
    Win32Error thread_token_error = kErrorNoToken;  // when not impersonating
    int32_t registry_cache_result = 0;
    std::array<int32_t, 4> registry_close_results{0, 0, 0, 0};

    // The process token.
    Win32Error open_process_token_error = 0;
    Win32Error heap_information_error = 0;
    uint32_t failing_token_class = 0;  // a class whose query fails
    Win32Error token_query_error = 0;
    uint32_t short_token_class = 0;    // a class answered with a buffer shorter than its header
    Win32Error well_known_sid_error = 0;
    uint32_t token_kind = 1;           // 1 primary, 2 impersonation
    Sid integrity_label{1, 16, {0x1000}};
    uint32_t user_attributes = 0x10;   // deny-only
    std::vector<uint32_t> group_attributes{0x10, 0x10, 0x20 | 0x40};  // last: an integrity group
    std::vector<Sid> restricting_sids{Sid{1, 0, {0}}};
    std::vector<Privilege> privileges{Privilege{23, 0, 3}};
    bool app_container = true;
    std::optional<Sid> app_container_sid;  // none: the expected one
    uint32_t capability_count = 0;
    uint16_t attributes_version = 1;
    std::vector<SecurityAttribute> attributes{SecurityAttribute{u"WIN://NOALLAPPPKG", 2, 0, {1}}};

    // The job.
    Win32Error in_job_error = 0;
    bool in_job = true;
    Win32Error job_query_error = 0;
    uint32_t job_limit_flags = 0x0408;  // with the kill-on-close bit read from the process
    uint32_t active_process_limit = 1;
    uint32_t ui_restrictions = 0xFF;

    // Mitigation policies: the 8-byte reading of each policy by number.
    uint32_t failing_policy = 0xFFFFFFFF;
    Win32Error policy_error = 0;
    std::array<uint64_t, 16> policies{0x3, 0x3, 0x1, 0x3, 0x1, 0, 0x1, 0, 0x1, 0x1, 0x4, 0, 0, 0x0, 0, 0};

    // The desktop (consulted on the oldest systems).
    std::string startup_desktop = "WinSta0\\MarvolenWidgetHelper-4242-0123456789abcdef0123456789ABCDEF";
    Win32Error user32_load_error = 0;
    std::string missing_user32_function;
    bool has_desktop_window = true;
    Win32Error desktop_window_error = 1400;
    std::string station_name = "WinSta0";
    std::string thread_desktop_name = "MarvolenWidgetHelper-4242-0123456789abcdef0123456789ABCDEF";
    std::string failing_name_function;  // "GetProcessWindowStation", "GetThreadDesktop" or "GetUserObjectInformationW"
    Win32Error name_error = 0;

    // DEP on the oldest systems.
    Win32Error dep_error = 0;
    uint32_t dep_flags = 3;
    bool dep_permanent = true;
};

// The process's facts: the launching client's confinement as simulated,
// with the facts Linux has read from the process on first use. Tests
// assign to it.
SecurityState& process_security_state();

// The facts Linux has, read now.
bool no_new_privileges();
bool dies_with_launcher();

// Takes the hardening steps the system offers and reads into `state` the
// facts it can report (each system's security source defines it): on Linux
// the two above; on Windows also the system version, the thread and
// registry steps and the thread's token, and the job.
void read_system_facts(SecurityState& state);

// The token security attributes information as the system returns it: a
// header, the attribute records, their names and values, with pointers into
// the block itself. `block` must stay where it is while the pointers are used.
std::vector<uint8_t> security_attributes_block(const SecurityState& state);

}  // namespace platform::helper_host
