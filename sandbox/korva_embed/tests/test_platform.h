#pragma once
// A platform for contexts under test: a steady clock the test sets (or the
// real one), a thread CPU clock that stays at 0 and a fixed time-zone
// offset.
#include <atomic>
#include <memory>

#include "sandbox/host_callbacks/host_callbacks.h"
#include "platform/system/clock.h"

namespace korva_embed::testing {

struct TestClock {
    std::atomic<double> steady{0};
    bool real_steady = false;
    int32_t offset = 0;
    std::atomic<int64_t> last_offset_query{0};
};

inline std::shared_ptr<helper_ffi::HostPlatform> test_platform(TestClock& clock) {
    HostStreamOps stream{nullptr, [](void*, uint8_t*, uint32_t) -> uint32_t { return 0; },
                         [](void*, const uint8_t*, uint32_t) { return false; }, [](void*) {}};
    HostPlatformOps ops{};
    ops.context = &clock;
    ops.thread_cpu_seconds = [](void*) { return 0.0; };
    ops.steady_seconds = [](void* c) {
        auto& clock = *static_cast<TestClock*>(c);
        return clock.real_steady ? double(platform::steady_nanos()) / 1e9 : clock.steady.load();
    };
    ops.steady_micros = [](void*) -> uint64_t { return 0; };
    ops.time_zone_offset = [](void* c, int64_t t) {
        auto& clock = *static_cast<TestClock*>(c);
        clock.last_offset_query = t;
        return clock.offset;
    };
    ops.random = [](void*, uint8_t*, uint32_t) -> int32_t { return -1; };
    return std::make_shared<helper_ffi::HostPlatform>(
        helper_ffi::HostCallbackRecord::create(stream, ops));
}

}  // namespace korva_embed::testing
