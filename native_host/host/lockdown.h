#pragma once
// The helper's last hardening steps and the check, item by item, that the
// confinement the desktop client set up is in force.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/helper_host/security.h"

namespace Platform::WidgetHelper {

struct OsDescription {
    uint32_t major = 0, minor = 0, build = 0;  // build: the low 16 bits
    bool supported = false;
    std::optional<uint8_t> level;  // 0 for Windows 7 SP1, 1 to 3 for the newer systems
};
OsDescription describe_os(const platform::helper_host::SecurityState& state);

// The AppContainer SID derived from the name MarvolenWidgetHelper.
const platform::helper_host::Sid& expected_app_container_sid();

// The lock-down over the given facts; the hardening steps change them as
// the system would. Empty for success, else the first failure with its
// prefix.
std::string lock_down_with(platform::helper_host::SecurityState& state, const OsDescription& os);

// The lock-down of this process (the system described once per process).
std::string lock_down();

}  // namespace Platform::WidgetHelper
