#pragma once
// The tap: an observer of one renderer's traffic. When the serve entry
// gives one, the renderer's sink, its port and its binary entry are
// wrapped: every call is forwarded unchanged, and on the side the observer
// gets spans around the host-message entries, and tap records (0xFF 0x43,
// a tag, a length, a payload) travel to the client through the regular
// port: the label and latest texts, engine texts, and busy periods with
// their timing, request time, request count and frame bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "widget/glue/glue.h"
#include "platform/system/sync.h"

namespace glue {

class TapObserver {
  public:
    virtual ~TapObserver() = default;
    // A time value in the observer's own unit.
    virtual uint64_t clock() = 0;
    virtual void span_begin(uint32_t kind, uint64_t first, uint64_t second) = 0;
    virtual void span_end(uint32_t kind) = 0;
};

// The period types of busy-period records.
enum class TapPeriod : uint8_t {
    none = 0,
    engine_text_1 = 1,
    engine_text_2 = 2,
    running_header_tick = 3,
    composing_tick = 4,
    other_input = 5,
    control = 6,
};

// Records shorter than this payload length are written; longer ones are
// skipped.
inline constexpr size_t kTapPayloadBound = 33554426;

// Shared by the sinks of one renderer; every field under one lock.
class TapState {
  public:
    TapState(std::shared_ptr<TapObserver> observer, std::string label,
             std::shared_ptr<RuntimePort> out);

    TapObserver& observer() { return *observer_; }
    // Starts writing records; timing is kept on once asked for.
    void start(bool timing);
    void open_period(TapPeriod type, uint32_t arg_a, uint32_t arg_b);
    void close_period();
    // A one-way message to the client; frames count while a period is open.
    void note_sent(std::string_view bytes);
    void note_request(uint64_t elapsed);
    void replace_latest_text(std::string_view text);
    // Writes a record of the tag when the tap has started.
    void write_if_started(char tag, std::string_view payload);

  private:
    void write_locked(char tag, std::string_view payload);

    std::shared_ptr<TapObserver> observer_;
    std::shared_ptr<RuntimePort> out_;
    platform::Lock lock_;
    bool started_ = false;
    bool timing_ = false;
    std::string first_text_;
    std::string latest_text_;
    int32_t depth_ = 0;
    TapPeriod period_type_ = TapPeriod::none;
    uint64_t start_ = 0;
    uint64_t request_time_ = 0;
    uint32_t arg_a_ = 0;
    uint32_t arg_b_ = 0;
    uint32_t request_count_ = 0;
    uint32_t frame_bytes_ = 0;
};

// The observer of the engine side's texts, which the serve side registers.
class TapEngineTexts {
  public:
    explicit TapEngineTexts(std::shared_ptr<TapState> state) : state_(std::move(state)) {}
    // Kind 1: an "h" record unless the text is an operation batch, then a
    // period of type 1. Kind 2: the latest text and a "t" record, then a
    // period of type 2. Other kinds do nothing.
    void text(uint32_t kind, std::string_view bytes);
    // Closes the period of kinds 1 and 2.
    void end(uint32_t kind);
    // An "r" record.
    void r_text(std::string_view bytes);

  private:
    std::shared_ptr<TapState> state_;
};

// The period a binary message for the renderer opens, with its two values.
struct TapPeriodOf {
    TapPeriod type = TapPeriod::other_input;
    uint32_t arg_a = 0;
    uint32_t arg_b = 0;
};
TapPeriodOf tap_period_of(std::string_view message);

// The factory's set-up with a tap.
std::unique_ptr<HostMessageSink> create_tapped_renderer(
    const Tap& tap, std::shared_ptr<RuntimePort> port, std::string_view scheme,
    double initial_width, std::shared_ptr<vireolay::StringTable> names,
    std::shared_ptr<const Clock> clock, RendererBuilder build);

}  // namespace glue
