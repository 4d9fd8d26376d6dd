/*
 * Builds the context that belongs to the host thread and the session state that several threads
 * share. The host thread's cell owns the context, and a thread-local pointer lets code on that
 * thread reach it without passing it along. The shared state keeps its renderer link, engine,
 * validator and query table under separate locks. Getters return shared_ptr copies, so a caller
 * goes on using the object after the lock is released, even if another thread replaces or takes it
 * meanwhile.
 */
#include <utility>

#include "helper/widget_host/served.h"

namespace helper {

namespace {
thread_local ServedContext* t_context = nullptr;
}  // namespace

ServedContext* served::current_context() {
    return t_context;
}
void served::set_current_context(ServedContext* context) {
    t_context = context;
}

HostCell::HostCell(std::unique_ptr<ServedContext> c) : context(std::move(c)) {}

// The body runs before the member is destroyed, so the pointer is cleared while the context still
// exists. A cell without a context, or one whose context is not the current one, leaves the
// pointer alone.
HostCell::~HostCell() {
    if (context && t_context == context.get()) t_context = nullptr;
}

std::expected<HostThread, std::string> served::spawn_host_thread(
    std::unique_ptr<ServedContext> context) {
    return HostThread::spawn("mwidget-host", [c = std::move(context)](platform::ThreadId) mutable {
        HostCell cell(std::move(c));
        // Points at the heap object, not at the cell, so it stays valid when the cell is moved out
        // to the caller.
        t_context = cell.context.get();
        return cell;
    });
}

std::unique_ptr<ServedContext> ServedContext::create(const HostTheme& theme,
                                                     const SessionConfig& config) {
    auto c = std::make_unique<ServedContext>();
    c->theme = theme;
    c->color_scheme = theme.color_scheme;
    c->profile_surface = config.context.profile_surface;
    c->events_off = config.context.preview;
    c->inner_width = config.inner_width;
    c->inner_height = config.inner_height;
    c->device_pixel_ratio = config.device_pixel_ratio;
    c->safe_area = config.safe_area;
    c->content_safe_area = config.content_safe_area;
    c->policy = config.policy;
    return c;
}

ServedState::ServedState(ServedClock clock, platform::ThreadId host_thread, HostQueue host_queue,
                         double start)
    : clock(std::move(clock)),
      host_thread(host_thread),
      host_queue(std::move(host_queue)),
      start(start) {}

void ServedState::set_renderer_link(std::shared_ptr<glue::RendererLink> link) {
    platform::LockGuard guard(renderer_lock_);
    renderer_link_ = std::move(link);
}

std::shared_ptr<glue::RendererLink> ServedState::renderer_link() {
    platform::LockGuard guard(renderer_lock_);
    return renderer_link_;
}

void ServedState::cut_renderer_short() {
    platform::LockGuard guard(renderer_lock_);
    if (renderer_link_) renderer_link_->closing.store(true, std::memory_order_relaxed);
}

std::shared_ptr<EngineHandle> ServedState::engine() {
    platform::LockGuard guard(engine_lock_);
    return engine_;
}

// The first engine wins. take_engine empties the slot but leaves engine_set_ true, so a later call
// is still refused and returns false.
bool ServedState::set_engine(std::shared_ptr<EngineHandle> engine) {
    platform::LockGuard guard(engine_lock_);
    if (engine_set_) return false;
    engine_set_ = true;
    engine_ = std::move(engine);
    return true;
}

std::shared_ptr<EngineHandle> ServedState::take_engine() {
    platform::LockGuard guard(engine_lock_);
    return std::exchange(engine_, nullptr);
}

std::shared_ptr<sandbox::engine::Validator> ServedState::current_validator() {
    platform::LockGuard guard(validator_lock_);
    return validator_;
}

void ServedState::set_validator(std::shared_ptr<sandbox::engine::Validator> validator) {
    // Declared outside the locked block so that a last reference to the former validator is
    // dropped after validator_lock_ is released.
    std::shared_ptr<sandbox::engine::Validator> old;
    {
        platform::LockGuard guard(validator_lock_);
        old = std::exchange(validator_, std::move(validator));
    }
}

std::shared_ptr<sandbox::engine::Validator> ServedState::take_validator() {
    platform::LockGuard guard(validator_lock_);
    return std::exchange(validator_, nullptr);
}

bool ServedState::validator_busy() {
    platform::LockGuard guard(busy_lock_);
    return busy_;
}

void ServedState::set_validator_busy(bool busy) {
    platform::LockGuard guard(busy_lock_);
    busy_ = busy;
}

std::string ServedState::stopped_label() {
    platform::LockGuard guard(label_lock_);
    return stopped_label_;
}

void ServedState::set_stopped_label(std::string label) {
    platform::LockGuard guard(label_lock_);
    // After the swap the parameter holds the former text, which is freed once the guard is gone.
    stopped_label_.swap(label);
}

// Clears the pending id before filling its entry, so one query is answered at most once: with 7
// pending, entry 7 gets the text and a second delivery changes no entry. Waiters are woken either
// way.
void ServedState::deliver_answer(std::string_view text, std::optional<std::string> bytes) {
    {
        platform::LockGuard guard(queries.lock);
        std::optional<uint64_t> id = std::exchange(queries.pending, std::nullopt);
        if (id) {
            // Looked up with find, since indexing would recreate an entry that was already
            // removed.
            auto it = queries.entries.find(*id);
            if (it != queries.entries.end()) {
                QueryEntry& e = it->second;
                e.answer_text.assign(text);
                e.answer_bytes = std::move(bytes);
                // Runs while queries.lock is held; without a renderer_time callback the arrival is
                // 0.0.
                e.arrival = renderer_time ? renderer_time().blocked : 0.0;
                e.answered = true;
            }
        }
        queries.waiters.notify_all();
    }
}

void ServedState::deliver_renderer_message(std::string text) {
    // The weak reference does not keep this state alive by itself.
    served::deliver_renderer_message(weak_from_this(), std::move(text));
}

void ServedState::report_diagnostic(std::string_view kind, std::string_view message) {
    served::deliver_diag(weak_from_this(), kind, message);
}

}  // namespace helper
