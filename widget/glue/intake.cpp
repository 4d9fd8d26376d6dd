/*
 * Moves messages from the host sink and the port's binary entry into the renderer as work items,
 * and carries texts, diagnostics and remote traffic back out through the link. One thread at a
 * time drains the queue: queue_lock guards the flags, the handles and the pending items, while
 * renderer_lock is held for the whole drain and guards the glue state. Closing marks the link
 * first, and whichever thread owns the drain then tears the renderer down. Text charges run beside
 * this as atomic counters that need neither lock.
 */
#include "widget/glue/glue.h"
#include "widget/glue/tap.h"
#include "platform/system/fatal.h"
#include "vireolay/string_id/string_table.h"

namespace glue {

RendererLink::Flags RendererLink::flags() {
    platform::LockGuard guard(queue_lock);
    return Flags{stopped, closed, frozen};
}

void RendererLink::deliver_text(std::string text) {
    // The handle is copied under the lock and called outside it, so the callee may use the link
    // again without deadlocking on queue_lock, and a concurrent close cannot destroy the function
    // during the call. A delivery that has already taken its copy still goes out after the close.
    std::shared_ptr<const Deliver> call;
    {
        platform::LockGuard guard(queue_lock);
        if (closed || !deliver) return;
        call = deliver;
    }
    (*call)(std::move(text));
}

void RendererLink::report(std::string_view kind, std::string_view message) {
    std::shared_ptr<const Diagnose> call;
    {
        platform::LockGuard guard(queue_lock);
        if (closed || !diagnose) return;
        call = diagnose;
    }
    (*call)(kind, message);
}

void RendererLink::send(remote::Bytes bytes) {
    if (flags().stopped) return;
    port->send_binary(std::move(bytes));
}

std::optional<remote::Bytes> RendererLink::request(remote::Bytes bytes) {
    if (flags().stopped) return std::nullopt;
    return port->request(std::move(bytes));
}

std::optional<TextCharge> TextCharge::admit(std::shared_ptr<RendererLink> link, uint64_t bytes) {
    // Without a link there is nothing to account against, so the batch is admitted with an empty
    // charge.
    if (!link) return TextCharge();
    if (link->intake_refused.load()) return std::nullopt;
    uint64_t in_flight = link->text_in_flight.load();
    for (;;) {
        const uint64_t held = link->held_text.load();
        const uint64_t taken = held + in_flight;
        // The first test keeps the subtraction from wrapping, since carry can push the total past
        // the limit; comparing with the room left avoids overflow in a sum with bytes. Were the
        // limit 100 with 90 taken, 10 bytes would pass and 11 would be refused.
        if (taken > kPageTextLimit || bytes > kPageTextLimit - taken) {
            link->intake_refused.store(true);
            return std::nullopt;
        }
        // A failed exchange reloads in_flight with the current value, and the limit is then tested
        // again with a fresh held_text, so two threads cannot both claim the same room.
        if (link->text_in_flight.compare_exchange_weak(in_flight, in_flight + bytes)) break;
    }
    return TextCharge(std::move(link), bytes);
}

TextCharge TextCharge::carry(std::shared_ptr<RendererLink> link, uint64_t bytes) {
    // No limit test here: a host message charged this way is never refused, but it leaves less
    // room for admit.
    if (link) link->text_in_flight.fetch_add(bytes);
    return TextCharge(std::move(link), bytes);
}

TextCharge& TextCharge::operator=(TextCharge&& other) noexcept {
    // Without this test a self-move would release the charge while its owner still counts on it.
    if (this != &other) {
        release();
        link_ = std::move(other.link_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void TextCharge::release() {
    // A moved-from or already released charge has no link, so its destructor subtracts nothing.
    if (link_) link_->text_in_flight.fetch_sub(bytes_);
    link_.reset();
    bytes_ = 0;
}

namespace {

// Both callers hold renderer_lock, so no item can be using the renderer while it goes.
void teardown(GlueState& glue) {
    glue.cursor_state.reset();
    glue.renderer.reset();
}

}  // namespace

void post_event(const std::shared_ptr<RendererShared>& shared, WorkItem item) {
    RendererLink& link = *shared->link;
    {
        platform::LockGuard guard(link.queue_lock);
        // This also covers an item that posts from inside the drain: its new item is queued and
        // runs later, instead of the thread trying to take renderer_lock a second time.
        if (link.running) {
            link.pending.push_back(std::move(item));
            return;
        }
        link.running = true;
    }
    platform::LockGuard renderer(shared->renderer_lock);
    // The first item runs without a test of closed, so item bodies have to check the link's flags
    // themselves.
    item(*shared, shared->glue);
    // Frees the first item's captures now; otherwise a text charge it holds would count as in
    // flight until the whole drain ended.
    item = nullptr;
    // The queue is found empty and the drain ends in one step under the
    // queue lock, so an item appended meanwhile is never left behind.
    std::deque<WorkItem> dropped;
    bool closed = false;
    for (;;) {
        WorkItem next;
        {
            platform::LockGuard guard(link.queue_lock);
            // Tested between items, so a close made during an item takes effect once that item
            // returns. The queue is swapped out here and destroyed after queue_lock is released,
            // because destroying items runs the destructors of their captures.
            if (link.closed) {
                dropped.swap(link.pending);
                link.running = false;
                closed = true;
                break;
            }
            if (link.pending.empty()) {
                link.running = false;
                break;
            }
            next = std::move(link.pending.front());
            link.pending.pop_front();
        }
        next(*shared, shared->glue);
    }
    dropped.clear();
    // renderer_lock is still held, so a thread that posts after running went false waits until the
    // teardown is done.
    if (closed) teardown(shared->glue);
}

void parse_host_message(const std::shared_ptr<RendererShared>& shared, std::string_view text) {
    RendererLink& link = *shared->link;
    RendererLink::Flags f = link.flags();
    // Tested before parsing to spare the work; the link can still change before the item runs.
    if (f.stopped || f.closed || f.frozen) return;
    std::optional<json::JsonValue> value = json::parse(text, json::kDefaultMaxDepth);
    if (!value) {
        link.report("renderer-message", "unparsed host message");
        return;
    }
    // The message counts as text in flight while it waits for the renderer.
    post_event(shared,
               [message = std::move(*value), charge = TextCharge::carry(shared->link, text.size())](
                   RendererShared& s, GlueState& g) { handle_renderer_message(s, g, message); });
}

void stop_for_memory(const std::shared_ptr<RendererShared>& shared) {
    post_event(shared, [](RendererShared& s, GlueState& g) {
        const RendererLink::Flags f = s.link->flags();
        // Tested again when the item runs, as other items may have stopped, closed or frozen the
        // link since it was posted.
        if (f.stopped || f.closed || f.frozen || !g.renderer) return;
        Outgoing out = g.renderer->stop_for_memory();
        check_channel(s, g);
        // check_channel can turn a channel error into a stop, after which the messages must not be
        // delivered.
        if (s.link->stopped_or_closed()) return;
        deliver_outgoing(s, g, std::move(out.messages));
    });
}

void close_renderer(RendererShared& shared) {
    RendererLink& link = *shared.link;
    link.closing.store(true, std::memory_order_relaxed);
    std::shared_ptr<const Deliver> deliver;
    std::shared_ptr<const Diagnose> diagnose;
    std::deque<WorkItem> dropped;
    bool was_running = false;
    {
        platform::LockGuard guard(link.queue_lock);
        // Makes a second close harmless, such as the sink's destructor after an explicit close.
        if (link.closed) return;
        link.closed = true;
        // Moved into locals so that the handles are destroyed after the locks are released, not
        // under queue_lock.
        deliver = std::move(link.deliver);
        diagnose = std::move(link.diagnose);
        link.deliver.reset();
        link.diagnose.reset();
        was_running = link.running;
        if (!was_running) dropped.swap(link.pending);
    }
    dropped.clear();
    // With a drain running, its thread sees closed and does the teardown. Waiting for
    // renderer_lock here would deadlock when the close comes from inside an item on that same
    // thread.
    if (!was_running) {
        platform::LockGuard renderer(shared.renderer_lock);
        teardown(shared.glue);
    }
}

RendererSink::~RendererSink() {
    close();
}

void RendererSink::set_host_handles(Deliver deliver, Diagnose diagnose) {
    auto d = std::make_shared<const Deliver>(std::move(deliver));
    auto g = std::make_shared<const Diagnose>(std::move(diagnose));
    RendererLink& link = *shared_->link;
    platform::LockGuard guard(link.queue_lock);
    link.deliver.swap(d);
    link.diagnose.swap(g);
    // The earlier pair is released with d and g, after the lock.
}

void RendererSink::request_ready() {
    post_event(shared_, [](RendererShared& s, GlueState& g) {
        if (s.link->stopped_or_closed()) return;
        g.ready_requested = true;
        send_ready(s, g);
    });
}

void RendererSink::host_message(std::string_view text) {
    parse_host_message(shared_, text);
}

void RendererSink::set_scheme(std::string_view text) {
    // Any text other than "dark" selects the light scheme.
    bool dark = text == "dark";
    post_event(shared_, [dark](RendererShared& s, GlueState& g) {
        RendererLink::Flags f = s.link->flags();
        if (f.stopped || f.closed || f.frozen) return;
        g.dark = dark;
        // Before a renderer exists only the stored flag changes.
        if (g.renderer) set_color_scheme(s, g);
    });
}

void RendererSink::take_number(double) {}

void RendererSink::close() {
    close_renderer(*shared_);
}

HostMessageSink::HostMessageSink(std::unique_ptr<MessageSink> sink,
                                 std::shared_ptr<RendererShared> shared,
                                 std::shared_ptr<TapEngineTexts> engine_texts)
    : shared_(std::move(shared)), engine_texts_(std::move(engine_texts)), sink_(std::move(sink)) {}

void HostMessageSink::host_message(std::string_view text) {
    if (!engine_texts_) {
        sink_->host_message(text);
        return;
    }
    engine_texts_->text(1, text);
    sink_->host_message(text);
    engine_texts_->end(1);
}

void HostMessageSink::set_host_handles(std::weak_ptr<ServedRuntime> runtime) {
    set_handles(
        [runtime](std::string text) {
            if (auto r = runtime.lock()) r->deliver_renderer_message(std::move(text));
        },
        [runtime](std::string_view kind, std::string_view message) {
            if (auto r = runtime.lock()) r->report_diagnostic(kind, message);
        });
}

std::unique_ptr<RendererSink> create_renderer(std::shared_ptr<RuntimePort> port,
                                              std::string_view scheme, double initial_width,
                                              std::shared_ptr<vireolay::StringTable> names,
                                              std::shared_ptr<const Clock> clock,
                                              RendererBuilder build) {
    if (!build) platform::fatal_stop("glue::create_renderer: no renderer builder was given");
    auto shared = std::make_shared<RendererShared>();
    shared->caps = remote::RemoteCaps{};
    shared->dark = scheme == "dark";
    shared->initial_width = initial_width;
    shared->name_table = std::move(names);
    shared->clock = std::move(clock);
    shared->link = std::make_shared<RendererLink>(port);
    shared->build = std::move(build);
    shared->glue.dark = shared->dark;
    shared->self = shared;
    // The shared record owns the link, which owns the port, which keeps this entry; a strong
    // pointer here would close that cycle and the record would never be freed.
    std::weak_ptr<RendererShared> weak = shared;
    port->set_binary_entry([weak](std::string_view bytes) {
        std::shared_ptr<RendererShared> s = weak.lock();
        if (!s) return;
        // The bytes are copied because the view may be gone by the time another thread's drain
        // runs the item.
        post_event(s, [message = std::string(bytes)](RendererShared& r, GlueState& g) {
            dispatch(r, g, message);
        });
    });
    return std::make_unique<RendererSink>(std::move(shared));
}

RendererFactory::RendererFactory(Clock clock, RendererBuilder build, std::optional<Tap> tap)
    : clock_(std::make_shared<const Clock>(std::move(clock))),
      build_(std::move(build)),
      tap_(std::move(tap)) {}

std::unique_ptr<HostMessageSink> RendererFactory::create(std::shared_ptr<void> runtime,
                                                         std::string_view scheme,
                                                         double initial_width,
                                                         std::shared_ptr<RuntimePort> port) const {
    runtime.reset();
    std::shared_ptr<vireolay::StringTable> names = vireolay::string_id::new_table();
    if (!tap_) {
        std::unique_ptr<RendererSink> sink = create_renderer(std::move(port), scheme, initial_width,
                                                             std::move(names), clock_, build_);
        // Copied out before the sink is moved, as both go into the same wrapper.
        std::shared_ptr<RendererShared> shared = sink->shared();
        return std::make_unique<HostMessageSink>(std::move(sink), std::move(shared), nullptr);
    }
    return create_tapped_renderer(*tap_, std::move(port), scheme, initial_width, std::move(names),
                                  clock_, build_);
}

}  // namespace glue
