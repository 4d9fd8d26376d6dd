/*
 * Runs the helper's serve loop behind a C interface and hands its closing text back to the caller.
 * The caller's tables are checked first, then wrapped in one callback record that the stream,
 * platform and optional clock handles share. The call returns only when the loop has ended, and
 * the record is closed before the text is copied out. That text is a metered block without a
 * terminator, which the caller gives back with the same length through the second entry point.
 */
#include "helper_ffi/serve/serve.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "helper/serve_loop/serve_loop.h"
#include "sandbox/host_callbacks/host_callbacks.h"
#include "korva/korva_meter/meter.h"
#include "platform/system/fatal.h"

namespace {

// 2,147,483,616 bytes, so a length within it also fits a signed 32-bit integer. Allocation and
// release both keep to this bound.
constexpr uint32_t kLargestText = 0x7FFFFFE0;

// A block of the metered allocator holding exactly the text.
const uint8_t* text_block(std::string_view text, uint32_t* out_length) {
    // Empty text is a null pointer with length 0, which the release function accepts.
    if (text.empty()) {
        *out_length = 0;
        return nullptr;
    }
    if (text.size() > kLargestText) text = text.substr(0, kLargestText);
    uint32_t n = static_cast<uint32_t>(text.size());
    auto* block = static_cast<uint8_t*>(korva_meter::MeteredAllocator::alloc(n, 1));
    if (block == nullptr) korva_meter::allocation_failed(n);
    std::memcpy(block, text.data(), n);
    *out_length = n;
    return block;
}

// Tables are checked before their members, and the first gap found is the one reported: a null
// platform and a stream without read give "no platform". A null lockdown is allowed, but one
// without a callback is not.
const char* first_missing(const HostStreamOps* s, const HostPlatformOps* p, const LockdownHook* l) {
    if (s == nullptr) return "mw_helper_serve: no stream";
    if (p == nullptr) return "mw_helper_serve: no platform";
    if (s->read == nullptr) return "mw_helper_serve: the stream has no read";
    if (s->write == nullptr) return "mw_helper_serve: the stream has no write";
    if (s->shutdown == nullptr) return "mw_helper_serve: the stream has no shutdown";
    if (p->thread_cpu_seconds == nullptr)
        return "mw_helper_serve: the platform has no thread_cpu_seconds";
    if (p->steady_seconds == nullptr) return "mw_helper_serve: the platform has no steady_seconds";
    if (p->steady_micros == nullptr) return "mw_helper_serve: the platform has no steady_micros";
    if (p->time_zone_offset == nullptr)
        return "mw_helper_serve: the platform has no time_zone_offset";
    if (p->random == nullptr) return "mw_helper_serve: the platform has no random";
    if (l != nullptr && l->callback == nullptr)
        return "mw_helper_serve: the lockdown has no callback";
    return nullptr;
}

const uint8_t* serve(const HostStreamOps* stream, const HostPlatformOps* platform,
                     const uint8_t* version, int32_t version_length, const LockdownHook* lockdown,
                     uint8_t with_micros_clock, uint32_t* out_length) {
    // Without a place for the length no text can be returned, so the loop is not started.
    if (out_length == nullptr) return nullptr;
    if (const char* missing = first_missing(stream, platform, lockdown))
        return text_block(missing, out_length);
    std::string version_text;
    // A null pointer or a length of zero or less leaves the version empty; a negative length must
    // not reach the size_t cast.
    if (version != nullptr && version_length > 0)
        version_text.assign(reinterpret_cast<const char*>(version), size_t(version_length));

    auto record = helper_ffi::HostCallbackRecord::create(*stream, *platform);
    std::string text;
    {
        // The inner scope destroys the local handles before the record is closed; the text is
        // declared outside it to survive.
        auto stream_handle = std::make_shared<helper_ffi::HostStream>(record);
        auto platform_handle = std::make_shared<helper_ffi::HostPlatform>(record);
        std::optional<helper_ffi::MicrosClock> micros;
        if (with_micros_clock != 0) micros.emplace(record);
        std::optional<helper_ffi::LockdownClosure> closure;
        if (lockdown != nullptr) closure = helper_ffi::make_lockdown_closure(*lockdown);
        text =
            helper::wire::serve(std::move(stream_handle), std::move(version_text),
                                std::move(closure), std::move(platform_handle), std::move(micros));
    }
    record->close();
    record.reset();
    return text_block(text, out_length);
}

}  // namespace

extern "C" const uint8_t* mw_helper_serve(const HostStreamOps* stream,
                                          const HostPlatformOps* platform, const uint8_t* version,
                                          int32_t version_length, const LockdownHook* lockdown,
                                          uint8_t with_micros_clock, uint32_t* out_length) {
    // Nothing may unwind into the host layer.
    try {
        return serve(stream, platform, version, version_length, lockdown, with_micros_clock,
                     out_length);
    } catch (...) {
        // An exception crossing into a C caller is undefined behaviour, so the process is stopped
        // instead.
        platform::fatal_stop("mw_helper_serve: an internal failure");
    }
}

extern "C" void mw_helper_free_text(const uint8_t* text, uint32_t length) {
    // These are values that text_block never pairs with a block.
    if (text == nullptr || length == 0 || length > kLargestText) return;
    // Size and alignment must match the allocation, so the caller has to pass back the exact
    // length it received.
    korva_meter::MeteredAllocator::dealloc(const_cast<uint8_t*>(text), length, 1);
}
