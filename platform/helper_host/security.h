#pragma once
// The security facts of the helper's process: the confinement the desktop
// client gives it (token, AppContainer, job, mitigation policies, desktop,
// DEP), the system version and the results of the hardening steps. Each
// system's security source reads them: on Windows every fact comes from
// the system's own queries, made once at the lock-down; Linux has no such
// confinement, so there the record holds the facts of a process the client
// confined (confined_facts), with the two facts Linux does have read from
// the process: whether it can gain no new privileges (the child-process
// policy's "no child process creation" bit) and whether it dies with its
// launcher (the job's kill-on-close limit).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::helper_host {

struct Sid {
    uint8_t revision = 1;
    uint64_t authority = 0;  // 48 bits
    std::vector<uint32_t> sub_authorities;
    bool operator==(const Sid&) const = default;
};

// The SID Windows derives for the AppContainer name MarvolenWidgetHelper.
const Sid& widget_helper_app_container_sid();

// Whether a startup desktop name has the form of the helper's own desktop:
// station, backslash, "MarvolenWidgetHelper-", digits, a hyphen and 32
// hexadecimal digits.
bool is_own_desktop_name(std::string_view name);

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

// Every field starts as "nothing read": no system, no token, no job. A
// field a check looks at is read before it, in the check's order; a read
// that fails leaves the fields after it unread, as the check stops there.
struct SecurityState {
    // The system version, and the functions the system has.
    bool has_version_function = false;
    uint32_t major = 0, minor = 0, build = 0;
    bool has_mitigation_function = false;
    int32_t advapi_imports_result = 0;  // HRESULT of resolving the delay-loaded imports
    int32_t bcrypt_imports_result = 0;
    int32_t random_status = 0;  // a failure to report in place of the draw's own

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
    uint32_t short_token_class = 0;  // a class answered with a buffer shorter than its header
    Win32Error well_known_sid_error = 0;
    uint32_t token_kind = 0;  // 1 primary, 2 impersonation
    Sid integrity_label{};
    uint32_t user_attributes = 0;
    std::vector<uint32_t> group_attributes;
    std::vector<Sid> restricting_sids;
    std::vector<Privilege> privileges;
    bool app_container = false;
    std::optional<Sid> app_container_sid;  // none: the token has none
    uint32_t capability_count = 0;
    uint16_t attributes_version = 1;
    std::vector<SecurityAttribute> attributes;
    // The security attributes as the system returned them (their pointers
    // point into the block); when present they stand in place of
    // `attributes`.
    std::shared_ptr<const std::vector<uint64_t>> system_attributes;
    size_t system_attributes_size = 0;

    // The job.
    Win32Error in_job_error = 0;
    bool in_job = false;
    Win32Error job_query_error = 0;
    uint32_t job_limit_flags = 0;
    uint32_t active_process_limit = 0;
    uint32_t ui_restrictions = 0;

    // Mitigation policies by number: the 8-byte reading of each, and the
    // error of a reading that failed.
    std::array<uint64_t, 16> policies{};
    std::array<Win32Error, 16> policy_errors{};

    // The desktop (consulted on the oldest systems).
    std::string startup_desktop;
    Win32Error user32_load_error = 0;
    std::string missing_user32_function;
    bool has_desktop_window = false;
    Win32Error desktop_window_error = 0;
    std::string station_name;
    std::string thread_desktop_name;
    std::string failing_name_function;  // "GetProcessWindowStation", "GetThreadDesktop" or
                                        // "GetUserObjectInformationW"
    Win32Error name_error = 0;

    // DEP on the oldest systems.
    Win32Error dep_error = 0;
    uint32_t dep_flags = 0;
    bool dep_permanent = false;
};

// The facts of a process that the desktop client confined as it does
// (Windows 10 22H2): what the Linux build simulates and tests start from.
SecurityState confined_facts();

// The process's facts, read by read_system_facts on first use. Tests
// assign to it.
SecurityState& process_security_state();

// The two facts Linux has, read now (Linux only).
bool no_new_privileges();
bool dies_with_launcher();

// Takes the hardening steps the system offers and fills `state` with the
// facts (each system's security source defines it): on Linux the confined
// facts with the two above; on Windows every fact from the system's
// queries.
void read_system_facts(SecurityState& state);

// The token security attributes information as the system returns it: a
// header, the attribute records, their names and values, with pointers into
// the block itself. `block` must stay where it is while the pointers are used.
std::vector<uint8_t> security_attributes_block(const SecurityState& state);

}  // namespace platform::helper_host
