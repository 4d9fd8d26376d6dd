// The gate of every line to the renderer, and the session's end.
#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/served_lines.h"
#include "platform/system/heap.h"

namespace helper::served {

void drop_engine_messages(std::vector<HeldMessage>& held) {
    std::erase_if(held, [](const HeldMessage& m) { return m.counted; });
}

bool host_backlog(ServedState& state, ServedContext& context, std::string line) {
    if (state.dead.load() || context.backlog_overflowed || state.closed.load()) return false;
    if (!context.renderer_sink) return false;
    if (context.ready) {
        context.renderer_sink->host_message(line);
        return true;
    }
    uint64_t room = uint64_t(kHeldBytesCap) - context.held_bytes;
    if (context.held_count < kHeldCountCap && line.size() <= room) {
        context.held_bytes += static_cast<uint32_t>(line.size());
        context.held_count += 1;
        context.held.push_back(HeldMessage{std::move(line), true});
        return true;
    }
    context.backlog_overflowed = true;
    drop_engine_messages(context.held);
    context.held_count = 0;
    context.held_bytes = 0;
    context.delivered_batches = 0;
    DiagRecorder::report(state.status, kBacklogKind, kBacklogSentence);
    state.deliver_answer(kDeadAnswer, std::nullopt);
    if (std::shared_ptr<EngineHandle> engine = state.engine())
        engine->post_message(std::string(kBacklogSentence));
    return false;
}

void send_to_renderer(ServedContext& context, ServedState& state, std::string text) {
    if (state.closed.load() || state.dead.load()) return;
    if (!context.renderer_sink) return;
    if (context.ready) {
        context.renderer_sink->host_message(text);
        return;
    }
    context.held.push_back(HeldMessage{std::move(text), false});
}

void end_session(ServedState& state, ServedContext& context, std::string reason) {
    if (context.backlog_overflowed) reason = std::string(kBacklogSentence);
    {
        platform::LockGuard guard(state.status.lock);
        if (state.status.fields.end_reason) return;
        state.status.fields.end_reason = reason;
    }
    state.status.waiters.notify_all();
    state.deliver_answer(kDeadAnswer, std::nullopt);
    if (reason == kTerminated) return;
    send_to_renderer(context, state, frozen_line(state.stopped_label()));
}

void close(ServedState& state) {
    if (state.dead.load() || state.closed.exchange(true)) return;
    state.deliver_answer(kDeadAnswer, std::nullopt);
    // Dropping the engine's last reference stops its thread and waits.
    state.take_engine().reset();
    if (std::shared_ptr<sandbox::engine::Validator> validator = state.take_validator()) {
        validator->set_timing_sink(std::nullopt);
        validator.reset();
    }
    // What the widget's runtime held, its script and validator heaps and
    // the batches on their way, goes back to the system now: the threads'
    // heaps would keep the freed blocks for requests that no longer come.
    platform::heap_give_back();
}

}  // namespace helper::served
