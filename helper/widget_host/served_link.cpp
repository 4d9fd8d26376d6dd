// The engine's EngineHost on a hosting stream. Operation batches, queries,
// listened types, prevented keys and animation records pass the validator
// on "widget.validator" and reach the renderer as JSON lines on the host
// thread; frame requests and the loaded status become fixed lines; the
// session end goes to the client and closes the state; the notifications
// are forwarded unchanged to the runtime's own EngineHost.
#include <algorithm>
#include <cmath>

#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/served_lines.h"
#include "helper/widget_host/widget_host.h"
#include "platform/system/fatal.h"

namespace helper {

namespace {

using sandbox::engine::Validator;

// Runs a validator entry for the engine's output with the busy flag set;
// an empty result counts as "[]". None without a validator.
std::optional<std::string> validated(ServedState& state, std::string_view entry,
                                     std::string_view input) {
    // The local reference keeps the validator alive through the call, even if the slot is emptied
    // or replaced on another thread meanwhile.
    std::shared_ptr<Validator> validator = state.current_validator();
    if (!validator) return std::nullopt;
    // validator_diag reads this flag when a report comes in, so it must be up for the whole call
    // and down straight after it.
    state.set_validator_busy(true);
    std::string result = validator->call(entry, {std::string(input)}, true);
    state.set_validator_busy(false);
    return served::or_empty_list(std::move(result));
}

// Holds the state and the pending record weakly, so an engine that still owns its host does not
// keep an ended session alive. Each method that needs the state locks it first and quietly does
// nothing once it is gone. The methods run on the caller's thread; whatever touches the
// ServedContext is posted to the host thread.
class ServedLink final : public EngineHost {
  public:
    ServedLink(std::weak_ptr<ServedState> state, std::weak_ptr<PendingRecord> pending,
               std::shared_ptr<EngineHost> forward, std::shared_ptr<RuntimeLink> link)
        : state_(std::move(state)),
          pending_(std::move(pending)),
          forward_(std::move(forward)),
          link_(std::move(link)) {}

    void send_ops(RunningEngine& engine, std::string_view batch) override {
        std::shared_ptr<ServedState> state = state_.lock();
        // A batch of a widget whose renderer has stopped it is neither
        // validated nor copied: its engine is being stopped.
        if (!state || state->renderer_stopped.load()) return;
        // The batch's text is charged to the renderer as it enters, before
        // the validator or anything else copies it; past the renderer's
        // page text the widget is stopped for its renderer memory, once.
        std::shared_ptr<glue::RendererLink> link = state->renderer_link();
        // Read before `admit`, and before `link` is moved away. A batch that is refused when the
        // flag was already up posts no further stop; without a link the flag counts as down.
        const bool refused_before = link && link->intake_refused.load();
        std::optional<glue::TextCharge> charge =
            glue::TextCharge::admit(std::move(link), batch.size());
        if (!charge) {
            if (!refused_before)
                served::on_host_thread(state, [](ServedContext& c, ServedState&) {
                    // The sink is looked up on the host thread, which owns the context; with no
                    // sink installed, or no shared part behind it, there is nothing to stop.
                    if (c.renderer_sink && c.renderer_sink->shared())
                        glue::stop_for_memory(c.renderer_sink->shared());
                });
            return;
        }
        std::optional<std::string> result = validated(*state, "__v_processOps", batch);
        if (!result) return;
        // The slot is read again after the call, since it may have been emptied in the meantime.
        // In that case no limit is reported and the node count sent along is 0.
        std::shared_ptr<Validator> validator = state->current_validator();
        if (std::optional<std::string> failure =
                validator ? validator->first_limit() : std::nullopt) {
            // The validator's context has failed: the engine stops here,
            // with its text, before its task can send another batch.
            validator.reset();
            // The result already in hand is discarded: no ops line is written for the batch that
            // hit the limit.
            engine.stop_with_reason(*failure);
            return;
        }
        // Taken here rather than in the task, so that the count belongs to this batch and not to a
        // later one validated before the task runs.
        int32_t count = validator ? validator->node_count() : 0;
        validator.reset();
        // The charge travels with the validated text and is released only after the line has been
        // written, so batches still waiting in the host queue keep counting against the renderer's
        // allowance.
        served::on_host_thread(state, [r = std::move(*result), count, charge = std::move(*charge)](
                                          ServedContext& c, ServedState& s) mutable {
            served::write_ops_line(std::move(r), count, s, c);
            charge.release();
        });
    }

    QueryResult query(std::string_view request) override;

    void listen(std::string_view types) override {
        line_of("__v_validateListen", types, &served::listen_line);
    }
    void prevent_default(std::string_view keys) override {
        line_of("__v_validatePreventDefault", keys, &served::prevent_default_line);
    }
    void request_frame() override {
        std::shared_ptr<ServedState> state = state_.lock();
        if (!state) return;
        // The overflow flag belongs to the host thread, so it can only be tested inside the task.
        // The session may also have closed between the post and the run.
        served::on_host_thread(state, [](ServedContext& c, ServedState& s) {
            if (c.backlog_overflowed || s.closed.load()) return;
            served::host_backlog(s, c, std::string(served::kRequestFrameLine));
        });
    }
    void anim(std::string_view records) override {
        std::shared_ptr<ServedState> state = state_.lock();
        if (!state) return;
        std::optional<std::string> result = validated(*state, "__v_validateAnim", records);
        // Unlike listened types and prevented keys, an empty animation list carries no news, so no
        // line is sent for it.
        if (!result || *result == served::kEmptyList) return;
        served::on_host_thread(state,
                               [r = std::move(*result)](ServedContext& c, ServedState& s) mutable {
                                   served::write_anim_line(std::move(r), s, c);
                               });
    }

    void loaded() override {
        std::shared_ptr<ServedState> state = state_.lock();
        if (!state) return;
        // The client's notice is posted before the validator call, so it does not have to wait for
        // the validator.
        served::on_host_thread(state,
                               [link = link_](ServedContext&, ServedState&) { link->loaded(); });
        // Called without the busy flag, so a diagnostic raised here is recorded even when the
        // backlog has overflowed or the session is closed.
        if (std::shared_ptr<Validator> validator = state->current_validator())
            validator->call("__v_markLoaded", {}, false);
        // Measured on this thread before posting, so time spent waiting in the host queue is not
        // added to the loaded time.
        double loaded_ms = state->elapsed_ms();
        served::on_host_thread(state, [loaded_ms](ServedContext& c, ServedState& s) {
            served::record_loaded(s, c, loaded_ms);
        });
    }

    void end(std::string_view reason) override {
        std::shared_ptr<ServedState> state = state_.lock();
        if (!state) return;
        // The order matters: the client is told first, then the session end is recorded with its
        // reason, and the state is closed last. Each task owns a copy of the reason, because the
        // view may not outlive this call.
        served::on_host_thread(state, [link = link_, r = std::string(reason)](
                                          ServedContext&, ServedState&) { link->end(r); });
        served::on_host_thread(state,
                               [r = std::string(reason)](ServedContext& c, ServedState& s) mutable {
                                   served::end_session(s, c, std::move(r));
                               });
        // Marked on the calling thread, ahead of posting the close. If the record is already gone
        // there is nobody left to tell, and the close still follows.
        if (std::shared_ptr<PendingRecord> pending = pending_.lock()) {
            platform::LockGuard guard(pending->lock);
            pending->stopped = true;
        }
        served::on_host_thread(state, [](ServedContext&, ServedState& s) { served::close(s); });
    }

    // Forwarded unchanged.
    void log(std::string_view level, std::string_view message) override {
        forward_->log(level, message);
    }
    void diagnostic(std::string_view kind, std::string_view message) override {
        forward_->diagnostic(kind, message);
    }
    void bridge_action(std::string_view action) override { forward_->bridge_action(action); }
    void set_resize_anchor(std::string_view anchor) override {
        forward_->set_resize_anchor(anchor);
    }
    void watch_public_data(bool watch) override { forward_->watch_public_data(watch); }
    void storage_snapshot(const std::optional<StringMap>& local,
                          const std::optional<StringMap>& session) override {
        forward_->storage_snapshot(local, session);
    }
    void send_request(std::string_view label, bool wallet, RequestCompletion done) override {
        forward_->send_request(label, wallet, std::move(done));
    }
    void send_wallet_call(std::string_view call, RequestCompletion done) override {
        forward_->send_wallet_call(call, std::move(done));
    }
    void copy_text(std::string_view text) override { forward_->copy_text(text); }
    void bridge_call(std::string_view method, std::string_view arguments) override {
        forward_->bridge_call(method, arguments);
    }
    void usage(const UsageRecord& record) override { forward_->usage(record); }

    // The task markers of an ordinary runtime mean nothing here.
    void task_started() override {}
    void task_finished() override {}

  private:
    // A validated result on one line, also when the validator gave nothing.
    void line_of(std::string_view entry, std::string_view input,
                 std::string (*make)(std::string_view)) {
        std::shared_ptr<ServedState> state = state_.lock();
        if (!state) return;
        std::optional<std::string> result = validated(*state, entry, input);
        if (!result) return;
        served::on_host_thread(state,
                               [line = make(*result)](ServedContext& c, ServedState& s) mutable {
                                   if (c.backlog_overflowed || s.closed.load()) return;
                                   served::host_backlog(s, c, std::move(line));
                               });
    }

    std::weak_ptr<ServedState> state_;
    std::weak_ptr<PendingRecord> pending_;
    std::shared_ptr<EngineHost> forward_;
    std::shared_ptr<RuntimeLink> link_;
};

// The leading 0 is the blocked time, in seconds, that the other results of `query` also carry.
QueryResult dead_result() {
    return QueryResult{0, std::string(kDeadAnswer), std::nullopt};
}

// The answer time limit in seconds of clock time; blocked time in timed
// renderer requests does not count.
constexpr double kAnswerLimit = 3.0;

// Blocks the calling thread until an answer is stored in the query table or the time limit passes.
// The request is registered, validated, posted to the host thread as a line and then waited for;
// an answer is matched to it through `pending` and the request id.
QueryResult ServedLink::query(std::string_view request) {
    std::shared_ptr<ServedState> state = state_.lock();
    if (!state || state->dead.load() || state->closed.load()) return dead_result();
    std::shared_ptr<Validator> validator = state->current_validator();
    if (!validator) return dead_result();
    uint64_t id = 0;
    QueryTable& table = state->queries;
    {
        platform::LockGuard guard(table.lock);
        if (table.request_counter == UINT64_MAX)
            platform::fatal_stop("ServedLink::query: the request counter is exhausted");
        // Incremented before use, so ids start at 1 and are not reused; an answer for an abandoned
        // request cannot land in a newer entry.
        id = ++table.request_counter;
        // The entry must exist before the line is posted, or a quick answer would find no place to
        // go. Setting `pending` makes this the request that the next answer belongs to.
        table.entries[id] = QueryEntry{};
        table.pending = id;
    }
    state->set_validator_busy(true);
    std::string checked = validator->call("__v_validateQuery", {std::string(request)}, true);
    state->set_validator_busy(false);
    // The limit starts here, after validation, so the validator's own time is not charged to the
    // renderer. Without a reader the clock is used alone, with no blocked time.
    RendererTime start =
        state->renderer_time ? state->renderer_time() : RendererTime{state->clock(), 0, false};
    std::optional<std::string> query;
    // An empty validator result leaves `query` unset. The task is posted all the same, and
    // write_query_line receives none.
    if (!checked.empty())
        query = served::prepare_media_query(std::move(checked), [&](std::string q) {
            return validator->rewrite_media_query(std::move(q));
        });
    // Released before the wait, which can last seconds, so that this thread does not keep alive a
    // validator the session has already taken out.
    validator.reset();
    served::on_host_thread(state,
                           [id, q = std::move(query)](ServedContext& c, ServedState& s) mutable {
                               served::write_query_line(id, std::move(q), s, c);
                           });
    // Held for the whole loop except inside the waits. As the entry is tested before sleeping, an
    // answer that came before this point is found at once rather than missed.
    platform::LockGuard guard(table.lock);
    for (;;) {
        // Looked up afresh on each turn, because other threads can change the table while a wait
        // has released the lock. The answer is tested before the deadline, so one that arrived
        // late but is already stored still wins.
        auto it = table.entries.find(id);
        if (it != table.entries.end() && it->second.answered) {
            QueryEntry entry = std::move(it->second);
            table.entries.erase(it);
            // `arrival` is on the same scale as the blocked seconds: with 1.0 blocked at the start
            // and an arrival of 1.5, the result reports 0.5. The clamp keeps an earlier or unset
            // arrival from giving a negative time.
            return QueryResult{std::max(0.0, entry.arrival - start.blocked),
                               std::move(entry.answer_text), std::move(entry.answer_bytes)};
        }
        // The reader runs with the table lock held, so any lock it takes nests inside this one;
        // taking them in the opposite order elsewhere could deadlock.
        RendererTime now =
            state->renderer_time ? state->renderer_time() : RendererTime{state->clock(), 0, false};
        // Blocked time moves the deadline along. Starting at 10.0 with 2.0 blocked, the limit is
        // 13.0; once the blocked time has grown to 2.5 it is 13.5.
        double deadline = start.now + kAnswerLimit + (now.blocked - start.blocked);
        if (now.now >= deadline) {
            // Cleared only if it is still this request, since a later one may have taken the
            // place. Erasing the entry leaves a late answer nothing to fill.
            if (table.pending == id) table.pending.reset();
            table.entries.erase(id);
            return QueryResult{std::max(0.0, now.blocked - start.blocked),
                               std::string(served::kTimeoutAnswer), std::nullopt};
        }
        // While a timed request is under way the deadline advances as fast as the clock, so a
        // timeout would be pointless. This wait therefore depends on a notification of the table's
        // waiters to look again.
        if (now.busy) {
            table.waiters.wait(table.lock);
        } else {
            // Rounded up and at least 1 ms, so a remainder of 0.4 ms does not become a zero wait
            // that spins. The upper bound of one hour keeps the cast within range.
            double left_ms = std::ceil((deadline - now.now) * 1000.0);
            table.waiters.wait_for_ms(table.lock,
                                      static_cast<uint32_t>(std::clamp(left_ms, 1.0, 3.6e6)));
        }
    }
}

}  // namespace

std::shared_ptr<EngineHost> make_served_link(std::weak_ptr<ServedState> state,
                                             std::weak_ptr<PendingRecord> pending,
                                             std::shared_ptr<EngineHost> forward,
                                             std::shared_ptr<RuntimeLink> link) {
    return std::make_shared<ServedLink>(std::move(state), std::move(pending), std::move(forward),
                                        std::move(link));
}

namespace served {

// Each callback holds its own reference to the link, so the link lives as long as any of them
// does. They call it directly on whichever thread invokes them, with no hop to the host thread.
LinkCallbacks make_link_callbacks(std::shared_ptr<RuntimeLink> link) {
    LinkCallbacks callbacks;
    callbacks.kind101 = [link](int64_t value) { link->hosted_101(value); };
    callbacks.kind100 = [link] { link->hosted_100(); };
    callbacks.kind99 = [link] { link->hosted_99(); };
    callbacks.kind76 = [link](std::string_view kind, std::string_view text) {
        link->diagnostic(kind, text);
    };
    return callbacks;
}

// Captures the state weakly because the state itself holds the validator; a strong reference kept
// by the validator's sink would form a cycle and neither would be freed.
sandbox::engine::ValidatorDiag validator_diag(std::weak_ptr<ServedState> weak) {
    return [weak](std::string_view kind, std::string_view text) {
        std::shared_ptr<ServedState> state = weak.lock();
        if (!state) return;
        // Sampled when the report is made, since the validator call may be over by the time the
        // task runs.
        bool busy = state->validator_busy();
        on_host_thread(state, [busy, k = std::string(kind), t = std::string(text)](ServedContext& c,
                                                                                   ServedState& s) {
            // Reports raised while handling engine output are dropped along with that output once
            // the backlog overflows or the session closes; those raised outside such a call are
            // still recorded.
            if (busy && (c.backlog_overflowed || s.closed.load())) return;
            DiagRecorder::report(s.status, k, t);
        });
    };
}

sandbox::engine::TimingSink validator_time(std::weak_ptr<ServedState> weak) {
    return [weak](double ms) {
        std::shared_ptr<ServedState> state = weak.lock();
        // Written as a negation so that NaN is turned away together with zero and negative times.
        if (!state || !(ms > 0)) return;
        // The engine slot can be empty, before it is set or after the engine is taken out; the
        // time is then dropped.
        if (std::shared_ptr<EngineHandle> engine = state->engine())
            engine->post_main_thread_time(ms);
    };
}

// Runs with the host thread's context. The new sink is in place before the earlier one is let go,
// so code run by the old sink's destruction already finds the new one. Passing null just removes
// the sink.
void install_renderer_sink(ServedContext& context, std::shared_ptr<glue::HostMessageSink> sink) {
    std::shared_ptr<glue::HostMessageSink> earlier =
        std::exchange(context.renderer_sink, std::move(sink));
    earlier.reset();
}

}  // namespace served
}  // namespace helper
