/*
 * Builds the failure text of a thread start, boxes a stop request as a task so that it takes its
 * turn behind work already queued, and reduces session flags to a consistent set.
 */
#include "sandbox/js/js_thread.h"

namespace sandbox::js {

std::string spawn_failure_text(std::string_view name, int code) {
    std::string text = "JSThread ";
    text += name;
    text += ": ";
    text += platform::error_text(code);
    return text;
}

namespace {
struct StopBox {
    std::shared_ptr<ThreadCore> core;
};
constexpr TaskOps kStopOps{
    [](void* self, void*) { static_cast<StopBox*>(self)->core->request_stop(); },
    // Run or not, freeing the box drops the reference.
    [](void* self) { delete static_cast<StopBox*>(self); },
};
}  // namespace

Task make_stop_task(std::shared_ptr<ThreadCore> core) {
    return Task(new StopBox{std::move(core)}, &kStopOps);
}

SessionFlags normalise_session_flags(SessionFlags flags) {
    if (flags.preview) {
        flags.is_copy = false;
        flags.can_query = false;
        flags.background_query = false;
        flags.wallet = false;
    } else {
        // Only wallet depends on can_query here; background_query passes through even when
        // can_query is false.
        flags.wallet = flags.wallet && flags.can_query;
    }
    return flags;
}

}  // namespace sandbox::js
