#pragma once
// The simulated desktop shell's shared state, private to platform_desktop.
#include <string>
#include <string_view>

#include "platform/desktop/linux_desktop.h"

namespace platform::desktop {

struct LinuxDesktop::Shell {
    const DesktopState* state = nullptr;
    int32_t live = 0;

    // S_OK to go on; a failure result; or 1 (S_FALSE) for "no object".
    HResult step(std::string_view name) const {
        if (auto hr = state->settingValue({"shell", "fail", name})) {
            if (hr->empty()) return kEFail;
            return static_cast<HResult>(std::stoul(*hr, nullptr, 16));
        }
        if (state->hasSetting({"shell", "empty", name})) return 1;
        return kSOk;
    }
};

}  // namespace platform::desktop
