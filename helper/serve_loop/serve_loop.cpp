/*
 * Runs one connection of the helper: it checks the opening frame, answers it, then takes frames
 * one at a time and turns them into work on runtimes kept by id in the ServeState. The entry
 * copies process-wide factories out of locked cells, fills the state and blocks in the loop on the
 * calling thread, while the runtimes' links share the state's writer. A runtime closed by a frame
 * is stopped on the loop's thread and released on a reaper thread. However the loop ends, the same
 * teardown runs before its text is returned, and that text is empty for a normal end.
 */
#include "helper/serve_loop/serve_loop.h"

#include "helper/widget_host/widget_host.h"
#include "sandbox/bundle_stamp/bundle_stamp.h"
#include "sandbox/engine/engine.h"

#include <mutex>

namespace helper {

namespace {

using stream::FieldValue;
using stream::StreamFrame;
using Reaper = sandbox::js::JSThread<sandbox::js::NoContext>;

// Keeps peer text in error messages short: up to 64 bytes stay whole, and 65 or more become the
// first 64 and three dots. A text of 100 bytes thus gives 69 bytes with the quotes.
std::string quoted_cut(std::string_view text) {
    std::string out = "\"";
    if (text.size() > 64) {
        out += text.substr(0, 64);
        out += "...";
    } else {
        out += text;
    }
    return out + "\"";
}

std::string on_runtime(const StreamFrame& f) {
    return "kind " + std::to_string(f.kind) + " on runtime " + std::to_string(f.runtime_id);
}

// Empty means accepted. A stamp of exactly 4096 bytes passes and one of 4097 does not; a single
// line feed is refused even as the last byte.
std::string check_stamp(std::string_view name, std::string_view stamp) {
    if (stamp.size() > kStampBound)
        return "a " + std::string(name) + " stamp of " + std::to_string(stamp.size()) +
               " bytes, past the bound of " + std::to_string(kStampBound);
    if (stamp.find('\n') != std::string_view::npos)
        return "a " + std::string(name) + " stamp of more than one line";
    return std::string();
}

// The hello's checks: empty when it is accepted.
std::string check_hello(ServeState& state, const StreamFrame& hello) {
    // The kind is settled first because the checks below index texts up to texts[3], which belong
    // to the opening's form.
    if (hello.kind != 1 && hello.kind != 32)
        return "kind " + std::to_string(hello.kind) + " first, not the opening";
    if (hello.integer != kStreamVersion)
        return "stream version " + std::to_string(hello.integer) + ", this end's is " +
               std::to_string(kStreamVersion);
    if (hello.texts[0] != state.version)
        return "build " + quoted_cut(hello.texts[0]) + ", this end's is " +
               quoted_cut(state.version);
    // A hosting stream's validator runs in the helper: its stamp is not the
    // client's to bound.
    if (hello.kind == 1)
        if (std::string e = check_stamp("validator", hello.texts[2]); !e.empty()) return e;
    // Only size and line count are checked here, on both kinds of stream. The stamp's content is
    // compared later, when hosted_renderers is asked for a renderer.
    if (std::string e = check_stamp("renderer", hello.texts[3]); !e.empty()) return e;
    return std::string();
}

// Runtime id 0 stands for the connection itself. No runtime can have it, since last_opened starts
// at 0 and an open needs a higher id.
void refuse(ServeState& state, const std::string& text) {
    state.writer->write(0, 65, {FieldValue::text(text)});
}

// The runtime kinds a hosting stream takes after the hello.
bool hosting_takes(uint8_t kind) {
    // Kinds 2, 18, 20 and 21 are served by serve_frames itself, the others by handle_hosted_frame.
    // A kind added to that handler must be added here too, or it ends the connection before it
    // gets there.
    switch (kind) {
        case 2:
        case 10:
        case 11:
        case 12:
        case 16:
        case 17:
        case 18:
        case 20:
        case 21:
        case 22:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37:
            return true;
        default:
            return false;
    }
}

// Answers the text that ends the loop, or the empty text at the stream's end.
std::string serve_frames(ServeState& state, stream::FrameReader& reader) {
    for (;;) {
        auto read = StreamFrame::read(reader, stream::kFrameBound);
        // The result has two layers: an error carries the reason why no frame could be read, while
        // a good result that holds no frame is the end of the stream.
        if (!read) return read.error();
        if (!*read) return std::string();
        const StreamFrame& frame = **read;
        if (frame.kind == 1 || frame.kind == 32)
            return "kind " + std::to_string(frame.kind) + " after the opening";
        // The kind is judged before the runtime is looked up, so a barred kind ends the connection
        // even when its runtime is already closed. An ordinary stream bars only 33 to 37 here and
        // leaves other kinds to the dispatch below.
        if (state.hosting) {
            if (!hosting_takes(frame.kind))
                return on_runtime(frame) + ", which a hosting stream does not take";
        } else if (frame.kind >= 33 && frame.kind <= 37) {
            return on_runtime(frame) + ", which only a hosting stream takes";
        }
        uint32_t id = frame.runtime_id;
        if (frame.kind == 2) {
            // Ids must rise strictly but may leave gaps: after 5, another 5 or a 4 is refused and
            // 9 is accepted. Because no id comes back, last_opened is enough to judge an id that
            // is missing from the map.
            if (id <= state.last_opened)
                return "kind 2 on runtime " + std::to_string(id) +
                       ", not above the last opened runtime " + std::to_string(state.last_opened);
            state.last_opened = id;
            auto runtime = std::make_shared<RuntimeHandle>();
            runtime->link = std::make_shared<RuntimeLink>(id, state.writer);
            // A runtime gets either a backend or an engine link, according to the stream's kind,
            // and keeps it for life.
            if (state.hosting) {
                if (state.hosting_factory)
                    runtime->backend = state.hosting_factory(runtime->link, state.stamps);
            } else {
                runtime->engine_link = make_engine_link(runtime->link, state.stamps, state.platform,
                                                        state.engine_factory);
            }
            state.runtimes[id] = std::move(runtime);
            continue;
        }
        auto found = state.runtimes.find(id);
        if (found == state.runtimes.end()) {
            // With last_opened at 9, a frame for an absent 7 is skipped, while one for 10 ends the
            // connection.
            if (id <= state.last_opened) continue;  // a closed runtime
            return on_runtime(frame) + ", which was never opened";
        }
        // This is a copy of the pointer, not a reference into the map, because kind 21 erases the
        // map entry while the handle is still in use.
        std::shared_ptr<RuntimeHandle> runtime = found->second;
        switch (frame.kind) {
            case 18:
                probe_query(runtime, frame.integer, frame.texts[0]);
                break;
            case 20:
                // This answers a request in slot1 under the kind70 marker. A hosted renderer's
                // request waits for kind 36 instead and is not released by this one.
                answer_request(runtime->link->slot1(), RequestMarker::kind70,
                               QueryResult{0, std::string(frame.texts[0]), std::nullopt});
                break;
            case 21: {
                // The stop happens here, before the next frame is read; only the release is left
                // to the other thread.
                Runtime::stop(*runtime);
                // The reaper starts at the first close and serves all later ones, so a connection
                // that closes no runtime never starts the thread.
                if (!state.reaper) {
                    auto started = Reaper::spawn("widget.reaper", [](platform::ThreadId) {
                        return sandbox::js::NoContext{};
                    });
                    if (!started)
                        return "the engine process could not start the thread that destroys "
                               "closed runtimes: " +
                               started.error();
                    state.reaper.emplace(std::move(*started));
                }
                // The task owns a reference, so the handle outlives the erase below. It releases
                // the runtime first and drops the reference afterwards; the lambda is mutable for
                // the sake of that reset.
                Reaper::post(state.reaper->shared(), [runtime](sandbox::js::NoContext&) mutable {
                    Runtime::release(*runtime);
                    runtime.reset();
                });
                // Nothing has changed the map since the lookup, so the iterator is still valid.
                // Later frames for this id fall under the closed-runtime rule above.
                state.runtimes.erase(found);
                break;
            }
            default:
                // Both handlers keep one contract: an empty text goes on to the next frame, and
                // any other text becomes the loop's result.
                if (std::string e = state.hosting ? handle_hosted_frame(*runtime, frame)
                                                  : handle_runtime_frame(*runtime, frame);
                    !e.empty())
                    return e;
                break;
        }
    }
}

// The order matters: the writer is marked broken and the stream shut down before the runtimes are
// stopped, and every runtime in the map is stopped before the first of them is released.
void end_connection(ServeState& state) {
    state.writer->set_broken();
    state.stream->shutdown();
    for (auto& [id, runtime] : state.runtimes) Runtime::stop(*runtime);
    if (state.reaper) {
        // The optional is emptied before the thread is released. Runtimes closed by kind 21 have
        // left the map, so the loop below does not release them a second time.
        Reaper reaper = std::move(*state.reaper);
        state.reaper.reset();
        Reaper::release(std::move(reaper));
    }
    for (auto& [id, runtime] : state.runtimes) Runtime::release(*runtime);
    state.runtimes.clear();
}

// One lock guards all five cells below. The cells hand out references, so a caller must hold the
// lock while it touches one and copy the value out for later use. As function statics they are
// built at first use, whatever the order in which other static objects start.
std::mutex& factory_lock() {
    static std::mutex lock;
    return lock;
}
EngineFactory& factory_cell() {
    static EngineFactory factory;
    return factory;
}
glue::RendererBuilder& builder_cell() {
    static glue::RendererBuilder build;
    return build;
}
sandbox::engine::JsContextFactory& validator_contexts_cell() {
    static sandbox::engine::JsContextFactory contexts;
    return contexts;
}
wire::TapObserverFactory& tap_cell() {
    static wire::TapObserverFactory make;
    return make;
}
wire::CanvasWarmUp& warm_up_cell() {
    static wire::CanvasWarmUp warm_up;
    return warm_up;
}

}  // namespace

// The renderer of a hosted widget, made by the connection's renderer
// factory over the widget's transport. The renderer stamp of the hello,
// when there is one, names the renderer protocol the client speaks: a
// stamp of another generation gets no renderer.
HostedRendererFactory hosted_renderers(std::shared_ptr<const glue::RendererFactory> factory) {
    if (!factory) return nullptr;
    return [factory](const BundleStamps& stamps, std::string_view scheme, double inner_width,
                     std::shared_ptr<TimedTransport> transport)
               -> std::expected<std::shared_ptr<glue::HostMessageSink>, std::string> {
        // An empty stamp skips the check. The check answers a text only when it refuses, and that
        // text becomes the error in place of a renderer.
        if (!stamps.renderer_stamp.empty())
            if (std::optional<std::string> refused = sandbox::bundle_stamp::check(
                    stamps.renderer_stamp, sandbox::engine::kRendererBundleName))
                return std::unexpected(std::move(*refused));
        return std::shared_ptr<glue::HostMessageSink>(
            factory->create(nullptr, scheme, inner_width, std::move(transport)));
    };
}

namespace {

// Every runtime of a hosting stream is a hosted widget.
HostingBackendFactory hosting_factory(const ServeState& state,
                                      sandbox::engine::JsContextFactory validator_contexts) {
    // The setup takes its values from the state at this moment, so platform, renderer_factory and
    // engine_factory must already be filled in.
    HostingSetup setup;
    setup.platform = state.platform;
    setup.renderer_factory = hosted_renderers(state.renderer_factory);
    setup.engine_factory = state.engine_factory;
    if (validator_contexts)
        setup.validator_factory =
            make_validator_factory(std::move(validator_contexts), state.platform);
    HostingFactory make = make_hosting_factory(std::move(setup));
    return [make](std::shared_ptr<RuntimeLink> link,
                  std::shared_ptr<const BundleStamps> stamps) -> std::shared_ptr<HostedBackend> {
        return make(std::move(link), std::move(stamps));
    };
}

}  // namespace

namespace ServeLoop {

std::string run(ServeState& state) {
    stream::FrameReader reader(state.stream, stream::Direction::to_helper);
    std::string text;
    // The opening has a bound of its own, kFirstFrameBound; kFrameBound applies only once
    // serve_frames reads.
    auto hello = StreamFrame::read(reader, stream::kFirstFrameBound);
    // A stream that ends before any frame takes neither branch: nothing is written and the text
    // stays empty.
    if (!hello) {
        text = hello.error();
        if (!text.empty()) refuse(state, text);
    } else if (*hello) {
        text = check_hello(state, **hello);
        if (text.empty()) {
            const StreamFrame& h = **hello;
            state.hosting = h.kind == 32;
            // The stamps are copied out of the hello into a shared object, because runtimes opened
            // later are handed it.
            state.stamps = std::make_shared<const BundleStamps>(BundleStamps{
                std::string(h.texts[1]), std::string(h.texts[2]), std::string(h.texts[3])});
            // The lock-down runs only for an accepted hello, before the answer 64 and before any
            // runtime exists. If it gives a text, the client gets a refusal instead of that
            // answer.
            if (state.lockdown) text = (*state.lockdown)();
        }
        if (!text.empty()) {
            refuse(state, text);
        } else {
            state.writer->write(0, 64, {FieldValue::of_integer(1)});
            // Once 64 has been sent, a protocol error is no longer written to the client as a
            // refusal; it is only returned.
            text = serve_frames(state, reader);
        }
    }
    // Every path comes through here, a refused hello included.
    end_connection(state);
    return text;
}

}  // namespace ServeLoop

namespace wire {

// A new factory reaches connections served later. A running one keeps the copy that serve put into
// its state.
void set_engine_factory(EngineFactory factory) {
    std::lock_guard<std::mutex> guard(factory_lock());
    factory_cell() = std::move(factory);
}

// The copy is made while the guard is held, so the caller can run the factory without the lock.
EngineFactory engine_factory() {
    std::lock_guard<std::mutex> guard(factory_lock());
    return factory_cell();
}

void set_renderer_builder(glue::RendererBuilder build) {
    std::lock_guard<std::mutex> guard(factory_lock());
    builder_cell() = std::move(build);
}

void set_validator_contexts(sandbox::engine::JsContextFactory contexts) {
    std::lock_guard<std::mutex> guard(factory_lock());
    validator_contexts_cell() = std::move(contexts);
}

void set_canvas_warm_up(CanvasWarmUp warm_up) {
    std::lock_guard<std::mutex> guard(factory_lock());
    warm_up_cell() = std::move(warm_up);
}

void set_tap_observer(TapObserverFactory make) {
    std::lock_guard<std::mutex> guard(factory_lock());
    tap_cell() = std::move(make);
}

namespace {
class SteadyTapObserver final : public glue::TapObserver {
  public:
    explicit SteadyTapObserver(std::shared_ptr<helper_ffi::HostPlatform> platform)
        : platform_(std::move(platform)) {}
    uint64_t clock() override {
        // A reading of 3.5 seconds gives 3500000, with any further fraction cut off. A missing
        // platform or a reading that is not above zero gives 0, which also keeps a negative value
        // out of the unsigned cast.
        double seconds = platform_ ? platform_->steady_seconds() : 0.0;
        return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1e6) : 0;
    }
    void span_begin(uint32_t, uint64_t, uint64_t) override {}
    void span_end(uint32_t) override {}

  private:
    std::shared_ptr<helper_ffi::HostPlatform> platform_;
};
}  // namespace

std::shared_ptr<glue::TapObserver> steady_tap_observer(
    std::shared_ptr<helper_ffi::HostPlatform> platform) {
    return std::make_shared<SteadyTapObserver>(std::move(platform));
}

std::shared_ptr<const glue::RendererFactory> make_renderer_factory(
    std::shared_ptr<helper_ffi::HostPlatform> platform,
    std::optional<helper_ffi::MicrosClock> micros, std::string_view version) {
    glue::RendererBuilder build;
    TapObserverFactory make_observer;
    {
        // The cells are copied in a short scope and the observer factory is called after it. The
        // mutex is not recursive, so a factory that called one of the setters under the lock would
        // deadlock.
        std::lock_guard<std::mutex> guard(factory_lock());
        build = builder_cell();
        make_observer = tap_cell();
    }
    if (!build) return nullptr;
    // The tap stays empty when no observer factory is set or when it answers null; the renderer
    // factory is made all the same.
    std::optional<glue::Tap> tap;
    if (make_observer)
        if (std::shared_ptr<glue::TapObserver> observer = make_observer(platform))
            tap = glue::Tap{std::move(observer), std::string(version)};
    return std::make_shared<const glue::RendererFactory>(
        renderer_clock(platform, std::move(micros)), std::move(build), std::move(tap));
}

glue::Clock renderer_clock(std::shared_ptr<helper_ffi::HostPlatform> platform,
                           std::optional<helper_ffi::MicrosClock> micros) {
    if (micros)
        return [clock = std::make_shared<helper_ffi::MicrosClock>(std::move(*micros))] {
            return double((*clock)()) / 1000.0;
        };
    // Here 3.5 steady seconds read as 3500.0, and without a platform the clock stands at 0.0.
    return [platform = std::move(platform)] {
        return platform ? platform->steady_seconds() * 1000.0 : 0.0;
    };
}

std::string serve(std::shared_ptr<helper_ffi::HostStream> stream, std::string version,
                  std::optional<helper_ffi::LockdownClosure> lockdown,
                  std::shared_ptr<helper_ffi::HostPlatform> platform,
                  std::optional<helper_ffi::MicrosClock> micros) {
    CanvasWarmUp warm_up;
    sandbox::engine::JsContextFactory validator_contexts;
    {
        std::lock_guard<std::mutex> guard(factory_lock());
        warm_up = warm_up_cell();
        validator_contexts = validator_contexts_cell();
    }
    // This must stay ahead of ServeLoop::run, which calls the lock-down. The arguments are an
    // array that holds one object.
    if (warm_up) {
        json::JsonValue arguments = json::JsonValue::make_array();
        json::JsonValue entry = json::JsonValue::make_object();
        entry.insert_str("b64", "AAAA");
        arguments.as_array().push_back(std::move(entry));
        warm_up(arguments);
    }
    std::string text;
    {
        ServeState state;
        // The order of these lines counts: version, platform and stream are used here as copies
        // before they are moved away, and hosting_factory comes last because it reads fields set
        // above it.
        state.renderer_factory = make_renderer_factory(platform, std::move(micros), version);
        state.stream = stream;
        state.version = std::move(version);
        state.platform = std::move(platform);
        state.lockdown = std::move(lockdown);
        state.engine_factory = engine_factory();
        state.writer = std::make_shared<stream::FrameWriter>(std::move(stream));
        // This keeps the pointer from being null until the hello's own stamps replace it.
        state.stamps = std::make_shared<const BundleStamps>();
        state.hosting_factory = hosting_factory(state, std::move(validator_contexts));
        text = ServeLoop::run(state);
    }
    return text;
}

}  // namespace wire
}  // namespace helper
