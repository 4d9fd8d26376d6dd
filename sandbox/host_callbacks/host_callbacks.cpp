/*
 * Carries calls from the stream, platform and clock handles to the host's function tables and
 * counts them in and out. Each handle method first sets its closed value and lets the guarded call
 * overwrite it, so a closed record leaves that value as the answer. The lock covers only the
 * counting, so host calls may overlap and a blocked read holds up no other call. Closing waits for
 * the count to reach zero, so it must not be called from inside a guarded call. The lock-down
 * closure works without the record.
 */
#include "sandbox/host_callbacks/host_callbacks.h"

#include <cstring>

#include "platform/system/fatal.h"

namespace helper_ffi {

std::shared_ptr<HostCallbackRecord> HostCallbackRecord::create(const HostStreamOps& stream,
                                                               const HostPlatformOps& platform) {
    return std::make_shared<HostCallbackRecord>(stream, platform);
}

bool HostCallbackRecord::enter() {
    platform::LockGuard guard(lock_);
    // The test and the count share one lock hold; otherwise close() could see zero between them
    // and return just before a call starts.
    if (!open_) return false;
    // Wrapping to 0 would let close() return while calls are still running.
    if (in_flight_ == UINT32_MAX) platform::fatal_stop("HostCallbackRecord: in_flight overflow");
    ++in_flight_;
    return true;
}

void HostCallbackRecord::leave() {
    platform::LockGuard guard(lock_);
    if (in_flight_ == 0) platform::fatal_stop("HostCallbackRecord: leave without enter");
    if (--in_flight_ == 0) idle_.notify_all();
}

void HostCallbackRecord::close() {
    platform::LockGuard guard(lock_);
    // Cleared before the wait, so no new call gets in and the count can only fall.
    open_ = false;
    while (in_flight_ != 0) idle_.wait(lock_);
}

uint32_t HostStream::read(uint8_t* buffer, uint32_t length) {
    uint32_t got = 0;
    const HostStreamOps& ops = record_->stream_ops();
    record_->guarded([&] { got = ops.read(ops.context, buffer, length); });
    // Callers may use the count as an extent of the buffer, so an answer above the requested
    // length is cut to it.
    return got > length ? length : got;
}

bool HostStream::write(const uint8_t* bytes, uint32_t length) {
    bool ok = false;
    const HostStreamOps& ops = record_->stream_ops();
    record_->guarded([&] { ok = ops.write(ops.context, bytes, length); });
    return ok;
}

// Does not reach the host once the record is closed. A read that is still blocked has to be ended
// by this call before close(), which would otherwise wait for it.
void HostStream::shutdown() {
    const HostStreamOps& ops = record_->stream_ops();
    record_->guarded([&] { ops.shutdown(ops.context); });
}

double HostPlatform::thread_cpu_seconds() {
    double v = 0.0;
    const HostPlatformOps& ops = record_->platform_ops();
    record_->guarded([&] { v = ops.thread_cpu_seconds(ops.context); });
    return v;
}

int32_t HostPlatform::time_zone_offset(int64_t utc_seconds) {
    int32_t v = 0;
    const HostPlatformOps& ops = record_->platform_ops();
    record_->guarded([&] { v = ops.time_zone_offset(ops.context, utc_seconds); });
    return v;
}

bool HostPlatform::random(uint8_t* buffer, uint32_t length) {
    int32_t status = -1;
    const HostPlatformOps& ops = record_->platform_ops();
    bool ran = record_->guarded([&] { status = ops.random(ops.context, buffer, length); });
    if (ran && status >= 0) return true;
    // Also wipes what a failing source may have written. A zero length skips memset, which must
    // not get a null pointer even for no bytes.
    if (length != 0) std::memset(buffer, 0, length);
    return false;
}

void HostPlatform::random_or_stop(uint8_t* buffer, uint32_t length) {
    if (!random(buffer, length)) platform::fatal_stop("HostPlatform: no random bytes could be had");
}

double HostPlatform::steady_seconds() {
    double v = 0.0;
    const HostPlatformOps& ops = record_->platform_ops();
    record_->guarded([&] { v = ops.steady_seconds(ops.context); });
    return v;
}

uint64_t MicrosClock::operator()() {
    uint64_t v = 0;
    const HostPlatformOps& ops = record_->platform_ops();
    record_->guarded([&] { v = ops.steady_micros(ops.context); });
    return v;
}

LockdownClosure make_lockdown_closure(const LockdownHook& hook) {
    // Copies both pointers, so the hook itself may go away; what its context points to must
    // outlive the closure.
    auto callback = hook.callback;
    void* context = hook.context;
    return [callback, context]() -> std::string {
        int32_t length = 0;
        const uint8_t* text = callback(context, &length);
        if (text == nullptr || length <= 0) return std::string();
        return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    };
}

}  // namespace helper_ffi
