#pragma once
// The renderer's front door and scheduler. The serve side creates one
// renderer per runtime through the RendererFactory and reaches it through
// its HostMessageSink (JSON text from the widget engine, the ready request,
// the colour scheme, close) and through the binary entry it installs on
// the RuntimePort (controls and platform input from the client).
//
// Every message becomes a work item. Items run one at a time, in the order
// they were posted, under the renderer lock, on whichever posting thread
// finds the renderer idle: that thread runs its item and every item that
// other threads post meanwhile; a thread that posts while another drains
// only appends.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widget/glue/renderer.h"
#include "platform/system/sync.h"
#include "sandbox/json/json.h"
#include "widget/remote/remote.h"

namespace glue {

// Called by the serve side with every binary message for the renderer.
using BinaryEntry = std::function<void(std::string_view bytes)>;

// The serve side's port of one runtime: everything the renderer sends
// towards the client leaves through it.
class RuntimePort {
  public:
    virtual ~RuntimePort() = default;
    // One binary message to the client; nothing once the port is closed.
    virtual void send_binary(std::string bytes) = 0;
    // Blocks for the client's answer; nothing once closed or unanswered.
    virtual std::optional<std::string> request(std::string bytes) = 0;
    // Replaces (and releases) the earlier entry.
    virtual void set_binary_entry(BinaryEntry entry) = 0;
};

// Hands one JSON text to the widget engine; the text is moved along, as a
// query's answer may hold a canvas's pixels of many megabytes.
using Deliver = std::function<void(std::string text)>;
// Reports a diagnostic (kind, message) for the runtime.
using Diagnose = std::function<void(std::string_view kind, std::string_view message)>;

// What the cursor feedback keeps between pointer messages.
struct CursorState {
    virtual ~CursorState() = default;
};

struct TouchPress {
    uint64_t id = 0;
    std::vector<json::JsonValue> held;
    bool active = false;
    bool skip_next_capture = false;
};

struct MousePress {
    double down_x = 0;
    double down_y = 0;
    uint64_t id = 0;
    uint64_t target = 0;
    uint32_t layout_generation = 0;
    std::vector<json::JsonValue> held;
    bool active = false;
    bool context = false;
    bool moved = false;
    bool valid = false;
};

struct PointerPosition {
    double x = 0;
    double y = 0;
};

// What a "frozen" message asks the page to show.
struct FrozenPage {
    std::string reason;
    bool fatal = false;
};

// The renderer and everything the dispatcher keeps beside it; guarded by
// the renderer lock.
struct GlueState {
    std::optional<PointerPosition> pointer_position;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<CursorState> cursor_state;
    TouchPress touch_press;
    MousePress mouse_press;
    uint64_t press_counter = 0;
    uint64_t input_count = 0;
    std::optional<std::string> pending_size_report;
    bool cursor_is_pointer = false;
    bool dark = false;
    bool ready_requested = false;
    bool ready_sent = false;
    bool ops_seen = false;
    bool init_query_seen = false;
    bool init_reported = false;
    // A "frozen" message that came before Open.
    std::optional<FrozenPage> frozen_page;
};

// A work item: consumes itself when run; dropping it only releases what
// it holds.
using WorkItem = std::move_only_function<void(RendererShared& shared, GlueState& glue)>;

// A canvas font as the canvas font resolver keeps it.
struct CanvasFontEntry {
    std::string family;
    float size = 0;
    uint32_t weight = 400;
    uint8_t italic = 0;
    remote::FontFaceMetrics metrics;
    uint32_t handle = 0;
};

inline constexpr int32_t kFontBudget = 64;

// The renderer's link to its runtime; also the remote channel's transport.
class RendererLink final : public remote::RemoteTransport {
  public:
    explicit RendererLink(std::shared_ptr<RuntimePort> port) : port(std::move(port)) {}

    const std::shared_ptr<RuntimePort> port;

    // The canvas font resolver's state, under the font-cache lock.
    platform::Lock font_lock;
    std::unordered_map<std::string, CanvasFontEntry> font_cache;
    int32_t cache_budget = kFontBudget;
    std::set<std::string, std::less<>> failed_fonts;
    int32_t request_budget = kFontBudget;
    bool font_notice_sent = false;

    // The queue and the link's flags, under the queue lock.
    platform::Lock queue_lock;
    std::deque<WorkItem> pending;
    std::shared_ptr<const Deliver> deliver;
    std::shared_ptr<const Diagnose> diagnose;
    bool running = false;
    bool closed = false;
    bool stopped = false;
    bool frozen = false;
    // Set at the start of a close, outside every lock: a style or layout pass
    // running for the renderer stops at once (see RendererSetup::closing).
    std::atomic<bool> closing{false};

    // The page text (texts, attribute and style names and values) that the
    // renderer's copy of the page holds, as the renderer last counted it,
    // and the bytes of the batches on their way to it: charged on the
    // script's thread as each batch enters, before anything copies it, and
    // given back once the renderer has taken it or it was dropped. Together
    // within kPageTextLimit; a batch past it is refused, and
    // `intake_refused` set for good.
    std::atomic<uint64_t> held_text{0};
    std::atomic<uint64_t> text_in_flight{0};
    std::atomic<bool> intake_refused{false};

    struct Flags {
        bool stopped = false;
        bool closed = false;
        bool frozen = false;
    };
    Flags flags();
    bool stopped_or_closed() {
        Flags f = flags();
        return f.stopped || f.closed;
    }

    // Hands a JSON text to the widget engine unless the link is closed.
    void deliver_text(std::string text);
    // Reports a diagnostic unless the link is closed.
    void report(std::string_view kind, std::string_view message);

    // RemoteTransport: refused once the link is stopped.
    void send(remote::Bytes bytes) override;
    std::optional<remote::Bytes> request(remote::Bytes bytes) override;
};

// The bytes of one batch charged to a link's text in flight, given back
// when the charge goes. Empty charges give back nothing.
class TextCharge {
  public:
    TextCharge() = default;
    // Charges `bytes` unless that passes kPageTextLimit with what the
    // renderer holds and what is in flight; none (and the link's
    // `intake_refused` set) then.
    static std::optional<TextCharge> admit(std::shared_ptr<RendererLink> link, uint64_t bytes);
    // Charges `bytes` whatever the total (a batch already admitted once,
    // on its next stretch of the way).
    static TextCharge carry(std::shared_ptr<RendererLink> link, uint64_t bytes);
    TextCharge(TextCharge&& other) noexcept
        : link_(std::move(other.link_)), bytes_(std::exchange(other.bytes_, 0)) {}
    TextCharge& operator=(TextCharge&& other) noexcept;
    TextCharge(const TextCharge&) = delete;
    TextCharge& operator=(const TextCharge&) = delete;
    ~TextCharge() { release(); }
    void release();

  private:
    TextCharge(std::shared_ptr<RendererLink> link, uint64_t bytes)
        : link_(std::move(link)), bytes_(bytes) {}
    std::shared_ptr<RendererLink> link_;
    uint64_t bytes_ = 0;
};

struct RendererShared {
    remote::RemoteCaps caps;
    bool dark = false;
    double initial_width = 0;
    platform::Lock renderer_lock;
    GlueState glue;
    std::shared_ptr<vireolay::StringTable> name_table;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<RendererLink> link;
    RendererBuilder build;
    // This record, for items that post further items.
    std::weak_ptr<RendererShared> self;
};

// The only way an item enters the renderer task.
void post_event(const std::shared_ptr<RendererShared>& shared, WorkItem item);

// The JSON entry: one JSON value, with nothing but white space around it,
// becomes a JSON item; any other text is dropped with the diagnostic
// "renderer-message" / "unparsed host message".
void parse_host_message(const std::shared_ptr<RendererShared>& shared, std::string_view text);

// Closes the renderer: queued items are dropped and the renderer is torn
// down now, or at the end of the drain that is running.
void close_renderer(RendererShared& shared);

// Stops the widget for its renderer memory once a batch was refused at the
// intake (Renderer::stop_for_memory); nothing when it is stopped already.
void stop_for_memory(const std::shared_ptr<RendererShared>& shared);

// The serve side's runtime as the sink's forwarding layer reaches it.
class ServedRuntime {
  public:
    virtual ~ServedRuntime() = default;
    virtual void deliver_renderer_message(std::string text) = 0;
    virtual void report_diagnostic(std::string_view kind, std::string_view message) = 0;
};

// The renderer's message sink: six operations in slot order.
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void set_host_handles(Deliver deliver, Diagnose diagnose) = 0;
    virtual void request_ready() = 0;
    virtual void host_message(std::string_view text) = 0;
    virtual void set_scheme(std::string_view text) = 0;
    // Takes one number and does nothing with it.
    virtual void take_number(double value) = 0;
    virtual void close() = 0;
};

// The renderer's own sink. Dropping it closes the renderer.
class RendererSink final : public MessageSink {
  public:
    explicit RendererSink(std::shared_ptr<RendererShared> shared) : shared_(std::move(shared)) {}
    ~RendererSink() override;
    RendererSink(const RendererSink&) = delete;
    RendererSink& operator=(const RendererSink&) = delete;

    void set_host_handles(Deliver deliver, Diagnose diagnose) override;
    void request_ready() override;
    void host_message(std::string_view text) override;
    void set_scheme(std::string_view text) override;
    void take_number(double value) override;
    void close() override;

    const std::shared_ptr<RendererShared>& shared() const { return shared_; }

  private:
    std::shared_ptr<RendererShared> shared_;
};

class TapEngineTexts;

// What the serve side holds: the factory's forwarding layer around the
// renderer's sink (or the tap's wrapper of it). Dropping it closes the
// renderer.
class HostMessageSink {
  public:
    HostMessageSink(std::unique_ptr<MessageSink> sink, std::shared_ptr<RendererShared> shared,
                    std::shared_ptr<TapEngineTexts> engine_texts);
    HostMessageSink(const HostMessageSink&) = delete;
    HostMessageSink& operator=(const HostMessageSink&) = delete;

    // Builds the deliver and diagnose handles from a weak handle of the
    // runtime; both do nothing once the runtime is gone.
    void set_host_handles(std::weak_ptr<ServedRuntime> runtime);
    void request_ready() { sink_->request_ready(); }
    // A text of the widget engine; with a tap, its engine-text observer sees
    // it as a text of kind 1 around the delivery.
    void host_message(std::string_view text);
    void set_scheme(std::string_view text) { sink_->set_scheme(text); }
    void take_number(double value) { sink_->take_number(value); }
    void close() { sink_->close(); }

    // The handles themselves, for the serve side's stand-ins.
    void set_handles(Deliver deliver, Diagnose diagnose) {
        sink_->set_host_handles(std::move(deliver), std::move(diagnose));
    }
    const std::shared_ptr<RendererShared>& shared() const { return shared_; }
    // The tap's observer of the engine side's texts, for the serve side to
    // register; none without a tap.
    const std::shared_ptr<TapEngineTexts>& engine_texts() const { return engine_texts_; }

  private:
    std::shared_ptr<RendererShared> shared_;
    std::shared_ptr<TapEngineTexts> engine_texts_;
    std::unique_ptr<MessageSink> sink_;
};

class TapObserver;

// An observer of the renderer's traffic, given by the serve entry with a
// label text.
struct Tap {
    std::shared_ptr<TapObserver> observer;
    std::string label;
};

// Built once per process by the serve entry; called once per runtime. Each
// renderer it makes interns its names into a table of its own, which goes
// with the renderer: the names one widget's pages bring never outlive it
// nor take room another widget needs.
class RendererFactory {
  public:
    RendererFactory(Clock clock, RendererBuilder build, std::optional<Tap> tap = std::nullopt);

    // The runtime handle is released without use.
    std::unique_ptr<HostMessageSink> create(std::shared_ptr<void> runtime, std::string_view scheme,
                                            double initial_width,
                                            std::shared_ptr<RuntimePort> port) const;

  private:
    std::shared_ptr<const Clock> clock_;
    RendererBuilder build_;
    std::optional<Tap> tap_;
};

// The renderer of one port, without the factory's forwarding layer.
std::unique_ptr<RendererSink> create_renderer(std::shared_ptr<RuntimePort> port,
                                              std::string_view scheme, double initial_width,
                                              std::shared_ptr<vireolay::StringTable> names,
                                              std::shared_ptr<const Clock> clock,
                                              RendererBuilder build);

// --- the dispatcher

// The control kind of a binary message: 0 unless it has at least 2 bytes
// and starts with 0xFF; then the second byte when it is 1-7 or 0x40-0x46.
uint8_t control_kind(std::string_view bytes);

// Reads 8 little-endian bytes and advances; fewer than 8 left stops the
// process.
uint64_t read_u64(std::string_view& cursor);

// The binary item's body.
void dispatch(RendererShared& shared, GlueState& glue, std::string_view message);

// Stops the renderer with its first error and tells the client once with
// 0xFF 0x42 and at most 4096 bytes of the text.
void report_error(RendererShared& shared, GlueState& glue, std::string_view text);

void release_mouse_press(RendererShared& shared, GlueState& glue, uint64_t id);
void release_touch_press(RendererShared& shared, GlueState& glue, uint64_t id);
void release_touch_press_once(RendererShared& shared, GlueState& glue, uint64_t id);

// Hands each message of the list to the widget engine in order (the latest
// "size" report waits for the ready message; nothing once frozen).
void deliver_outgoing(RendererShared& shared, GlueState& glue, std::vector<json::JsonValue> list);
void deliver_event_message(RendererShared& shared, GlueState& glue, const json::JsonValue& message);

// Turns the remote channel's first error into a renderer error.
void check_channel(RendererShared& shared, GlueState& glue);
// Sends the "ready" message once, after it was asked for and Open.
void send_ready(RendererShared& shared, GlueState& glue);
// Applies the glue state's colour scheme to the open renderer.
void set_color_scheme(RendererShared& shared, GlueState& glue);

// Takes the "contextmenu" event messages of one pointer type ("mouse" or
// "touch") out of the list, in order.
std::vector<json::JsonValue> take_context_menu_events(std::vector<json::JsonValue>& list,
                                                      std::string_view pointer_type);

// --- renderer messages

// The JSON item's body: "frozen" and "requestFrame" are taken here, every
// other message goes to the renderer's handler.
void handle_renderer_message(RendererShared& shared, GlueState& glue,
                             const json::JsonValue& message);

// --- the canvas font resolver

class CanvasFontResolver {
  public:
    explicit CanvasFontResolver(std::shared_ptr<RendererLink> link) : link_(std::move(link)) {}

    // The client's font handle for a canvas font descriptor, 0 for none;
    // `metrics` is always written.
    uint32_t resolve(remote::Remote& remote, std::string_view descriptor,
                     remote::FontFaceMetrics& metrics);
    void refill();
    void notify_exhausted();

  private:
    std::shared_ptr<RendererLink> link_;
};

// A font answer without em heights gets them from its ascent and descent,
// split in proportion at the font size and rounded to 1/64 pixel.
void fill_em_heights(remote::FontFaceMetrics& metrics, float size);

// The canvas refill control's effect on a link's budgets.
void refill_font_budgets(RendererLink& link);

}  // namespace glue
