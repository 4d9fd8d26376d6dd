// The lines that carry queries, operation batches, animation records and
// the loaded status to the renderer.
#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/served_lines.h"

namespace helper::served {

void write_query_line(uint64_t request_id, std::optional<std::string> query, ServedState& state,
                      ServedContext& context) {
    // A refused query must still be answered, or its caller would go on waiting.
    if (state.dead.load() || context.backlog_overflowed || state.closed.load()) {
        state.deliver_answer(kDeadAnswer, std::nullopt);
        return;
    }
    if (!query) {
        state.deliver_answer(kInvalidQueryAnswer, std::nullopt);
        return;
    }
    // The number ties the renderer's result to this request: handle_result compares it with the
    // pending entry's qid.
    context.query_counter += 1;
    int32_t qid = static_cast<int32_t>(context.query_counter);
    {
        // Stored before the line goes out, so that a result finds its entry.
        platform::LockGuard guard(state.queries.lock);
        auto it = state.queries.entries.find(request_id);
        if (it != state.queries.entries.end()) it->second.qid = qid;
    }
    // The return value can be ignored: on overflow host_backlog answers the query itself.
    host_backlog(state, context, query_line(qid, *query));
}

void write_ops_line(std::string batch, int32_t node_count, ServedState& state,
                    ServedContext& context) {
    if (context.backlog_overflowed || state.closed.load() || state.dead.load() ||
        state.renderer_stopped.load())
        return;
    // An empty batch sends nothing, but its node count is still recorded below.
    if (batch != kEmptyList) {
        // A dropped batch must change neither the batch count nor the node count.
        if (!host_backlog(state, context, ops_line(batch))) return;
        context.delivered_batches += 1;
        if (state.operation_observer) state.operation_observer(batch);
    }
    int32_t old = 0;
    {
        platform::LockGuard guard(state.status.lock);
        old = state.status.fields.node_count;
        state.status.fields.node_count = node_count;
    }
    // Called after the lock is released, and on a change alone: 12 followed by 12 stays silent.
    if (node_count != old && state.node_count_notifier) state.node_count_notifier(node_count);
}

void write_anim_line(std::string anims, ServedState& state, ServedContext& context) {
    if (context.backlog_overflowed || state.closed.load()) return;
    // The line carries milliseconds: a clock of 1.5 gives 1500.
    host_backlog(state, context, anim_line(state.clock() * 1000.0, anims));
}

void record_loaded(ServedState& state, ServedContext& context, double loaded_ms) {
    if (context.backlog_overflowed || state.closed.load()) return;
    {
        platform::LockGuard guard(state.status.lock);
        state.status.fields.loaded = true;
        state.status.fields.loaded_time = loaded_ms;
    }
    state.status.waiters.notify_all();
    // The result with qid -1 later marks the viewport as answered.
    host_backlog(state, context, std::string(kViewportQueryLine));
}

}  // namespace helper::served
