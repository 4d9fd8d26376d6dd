/*
 * Wraps one renderer so that its traffic can be recorded while it runs. A single TapState is
 * shared by the wrapped port, the wrapped sink and the engine-text observer. Messages from the
 * serve side enter through TapPort::deliver, which brackets the renderer's handling with a period,
 * and what the renderer sends or requests meanwhile is added to that period. Records leave through
 * the real port rather than the wrapped one, so they are not counted as the renderer's own
 * traffic. Nothing is written until a start control arrives, and each open_period needs a matching
 * close_period.
 */
#include "widget/glue/tap.h"

#include <bit>

#include "platform/system/fatal.h"

namespace glue {

namespace {

// Writes the low `bytes` bytes of v, least significant first: 0x0102 in four bytes becomes 02 01
// 00 00.
void put_le(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The port as the renderer sees it: sends and requests are observed and
// forwarded; the binary entry the renderer installs is kept here.
class TapPort final : public RuntimePort {
  public:
    TapPort(std::shared_ptr<RuntimePort> real, std::shared_ptr<TapState> state)
        : real_(std::move(real)), state_(std::move(state)) {}

    void send_binary(std::string bytes) override {
        state_->note_sent(bytes);
        real_->send_binary(std::move(bytes));
    }
    std::optional<std::string> request(std::string bytes) override {
        // The elapsed time is a difference of two observer clock values, so it is in the
        // observer's unit and covers only the forwarded call.
        uint64_t before = state_->observer().clock();
        std::optional<std::string> answer = real_->request(std::move(bytes));
        state_->note_request(state_->observer().clock() - before);
        return answer;
    }
    void set_binary_entry(BinaryEntry entry) override {
        // Declared before the guard, so it is destroyed after the lock is released; whatever the
        // old entry captured is then freed outside the lock.
        BinaryEntry earlier;
        platform::LockGuard guard(lock_);
        earlier = std::move(kept_);
        kept_ = std::move(entry);
    }

    // A binary message from the serve side.
    void deliver(std::string_view bytes) {
        // The two start controls, FF 05 and FF 06, end here, because the renderer treats them as
        // errors. FF 06 also asks for timing.
        if (bytes.size() == 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
            (bytes[1] == 5 || bytes[1] == 6)) {
            state_->start(bytes[1] == 6);
            return;
        }
        BinaryEntry entry;
        {
            // The entry is copied under the lock and called without it, so a handler can install
            // another entry while it runs.
            platform::LockGuard guard(lock_);
            entry = kept_;
        }
        TapPeriodOf period = tap_period_of(bytes);
        // The period is opened and closed even when no entry is installed, which keeps the depth
        // balanced.
        state_->open_period(period.type, period.arg_a, period.arg_b);
        if (entry) entry(bytes);
        state_->close_period();
    }

  private:
    std::shared_ptr<RuntimePort> real_;
    std::shared_ptr<TapState> state_;
    platform::Lock lock_;
    BinaryEntry kept_;
};

// Ends a span however the operation inside it ends.
class Span {
  public:
    Span(TapObserver& observer, uint32_t kind, uint64_t first, uint64_t second)
        : observer_(observer), kind_(kind) {
        observer_.span_begin(kind, first, second);
    }
    ~Span() { observer_.span_end(kind_); }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

  private:
    TapObserver& observer_;
    uint32_t kind_;
};

// Gives the observer the address of the text as a number; the bytes are not copied, so it means
// something only while the text lives.
uint64_t location(std::string_view text) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text.data()));
}

class TapMessageSink final : public MessageSink {
  public:
    TapMessageSink(std::unique_ptr<MessageSink> real, std::shared_ptr<TapState> state)
        : real_(std::move(real)), state_(std::move(state)) {}

    // The handles go on to the renderer, which delivers through them.
    void set_host_handles(Deliver deliver, Diagnose diagnose) override {
        if (real_) real_->set_host_handles(std::move(deliver), std::move(diagnose));
    }
    void request_ready() override {
        Span span(state_->observer(), 0, 0, 0);
        if (real_) real_->request_ready();
    }
    void host_message(std::string_view text) override {
        Span span(state_->observer(), 1, location(text), text.size());
        if (real_) real_->host_message(text);
    }
    void set_scheme(std::string_view text) override {
        Span span(state_->observer(), 2, location(text), text.size());
        if (real_) real_->set_scheme(text);
    }
    void take_number(double value) override {
        // The double's bit pattern is split into two halves, low half first: 1.0 is
        // 0x3FF0000000000000, so the span gets 0 and 0x3FF00000.
        uint64_t bits = std::bit_cast<uint64_t>(value);
        Span span(state_->observer(), 3, bits & 0xFFFFFFFFu, bits >> 32);
        if (real_) real_->take_number(value);
    }
    void close() override {
        Span span(state_->observer(), 4, 0, 0);
        if (real_) real_->close();
    }

  private:
    std::unique_ptr<MessageSink> real_;
    std::shared_ptr<TapState> state_;
};

}  // namespace

// The label is copied into first_text_ and then moved into latest_text_. This relies on
// first_text_ being declared first in the class, since members are initialised in declaration
// order.
TapState::TapState(std::shared_ptr<TapObserver> observer, std::string label,
                   std::shared_ptr<RuntimePort> out)
    : observer_(std::move(observer)),
      out_(std::move(out)),
      first_text_(label),
      latest_text_(std::move(label)) {}

// The caller must hold lock_. A payload at or over the bound is dropped whole, not cut. Tag h with
// payload "ab" is written as FF 43 68 02 00 00 00 61 62.
void TapState::write_locked(char tag, std::string_view payload) {
    if (payload.size() >= kTapPayloadBound) return;
    std::string record("\xFF\x43", 2);
    record.push_back(tag);
    put_le(record, payload.size(), 4);
    record.append(payload);
    out_->send_binary(std::move(record));
}

void TapState::write_if_started(char tag, std::string_view payload) {
    platform::LockGuard guard(lock_);
    if (started_) write_locked(tag, payload);
}

void TapState::start(bool timing) {
    platform::LockGuard guard(lock_);
    // Timing can be added by a later start, but a start without it does not turn it off.
    timing_ = timing_ || timing;
    if (started_) return;
    started_ = true;
    write_locked('b', first_text_);
    // The latest text is sent only when it was replaced before the start; otherwise the b record
    // already holds it.
    if (latest_text_ != first_text_) write_locked('t', latest_text_);
}

// Periods nest, and only the outermost one is measured; an inner one just raises the depth, so its
// time and traffic count for the outer. Without timing period_type_ stays none, and the close then
// writes nothing. Timing that is turned on inside a period takes effect at the next outermost one.
void TapState::open_period(TapPeriod type, uint32_t arg_a, uint32_t arg_b) {
    platform::LockGuard guard(lock_);
    if (depth_ == INT32_MAX) platform::fatal_stop("glue::TapState: the period depth overflowed");
    bool outermost = depth_ == 0;
    depth_ += 1;
    if (outermost && timing_) {
        start_ = observer_->clock();
        request_time_ = 0;
        arg_a_ = arg_a;
        arg_b_ = arg_b;
        request_count_ = 0;
        frame_bytes_ = 0;
        period_type_ = type;
    }
}

void TapState::close_period() {
    platform::LockGuard guard(lock_);
    if (depth_ == 0) platform::fatal_stop("glue::TapState: a period closed that was not open");
    depth_ -= 1;
    if (depth_ != 0 || period_type_ == TapPeriod::none) return;
    // The payload is 41 bytes: the type in one, then start, end and request time in eight each,
    // then both arguments, the request count and the frame bytes in four each.
    std::string w;
    w.push_back(static_cast<char>(period_type_));
    period_type_ = TapPeriod::none;
    put_le(w, start_, 8);
    put_le(w, observer_->clock(), 8);
    put_le(w, request_time_, 8);
    put_le(w, arg_a_, 4);
    put_le(w, arg_b_, 4);
    put_le(w, request_count_, 4);
    put_le(w, frame_bytes_, 4);
    if (started_) write_locked('w', w);
}

// Only messages of kinds 64 and 73 add to the byte count, and only inside a period.
void TapState::note_sent(std::string_view bytes) {
    uint8_t kind = remote::message_kind(bytes);
    if (kind != 64 && kind != 73) return;
    platform::LockGuard guard(lock_);
    if (depth_ > 0) frame_bytes_ += static_cast<uint32_t>(bytes.size());
}

// Counts outside a period too, but the next timed period starts again from zero.
void TapState::note_request(uint64_t elapsed) {
    platform::LockGuard guard(lock_);
    request_time_ += elapsed;
    request_count_ += 1;
}

void TapState::replace_latest_text(std::string_view text) {
    platform::LockGuard guard(lock_);
    latest_text_.assign(text);
    if (started_) write_locked('t', latest_text_);
}

void TapEngineTexts::text(uint32_t kind, std::string_view bytes) {
    if (kind == 1) {
        // The record is written before the period opens, so writing it is not part of the measured
        // time.
        if (!bytes.starts_with(R"({"type":"ops",)")) state_->write_if_started('h', bytes);
        state_->open_period(TapPeriod::engine_text_1, 0, 0);
    } else if (kind == 2) {
        state_->replace_latest_text(bytes);
        state_->open_period(TapPeriod::engine_text_2, 0, 0);
    }
}

void TapEngineTexts::end(uint32_t kind) {
    if (kind == 1 || kind == 2) state_->close_period();
}

void TapEngineTexts::r_text(std::string_view bytes) {
    state_->write_if_started('r', bytes);
}

// Mode is tested before run, so a tick with mode 2 and run 1 is a composing tick. The frame id is
// split low half first: 0x100000002 gives 2 and 1. A tick that does not decode falls through to
// other_input.
TapPeriodOf tap_period_of(std::string_view message) {
    if (!message.empty() && static_cast<uint8_t>(message[0]) == 0xFF)
        return TapPeriodOf{TapPeriod::control, 0, 0};
    if (remote::message_kind(message) == 1) {
        remote::DecodedInput d = remote::decode_platform_input(message, remote::RemoteCaps{});
        if (d.input) {
            const auto& tick = std::get<remote::FrameTick>(*d.input);
            TapPeriod type = tick.mode != 0  ? TapPeriod::composing_tick
                             : tick.run != 0 ? TapPeriod::running_header_tick
                                             : TapPeriod::other_input;
            return TapPeriodOf{type, static_cast<uint32_t>(tick.frame_id),
                               static_cast<uint32_t>(tick.frame_id >> 32)};
        }
    }
    return TapPeriodOf{TapPeriod::other_input, 0, 0};
}

std::unique_ptr<HostMessageSink> create_tapped_renderer(
    const Tap& tap, std::shared_ptr<RuntimePort> port, std::string_view scheme,
    double initial_width, std::shared_ptr<vireolay::StringTable> names,
    std::shared_ptr<const Clock> clock, RendererBuilder build) {
    auto state = std::make_shared<TapState>(tap.observer, tap.label, port);
    auto tap_port = std::make_shared<TapPort>(port, state);
    std::unique_ptr<RendererSink> sink = create_renderer(
        tap_port, scheme, initial_width, std::move(names), std::move(clock), std::move(build));
    // Taken before the sink is moved into its wrapper below, as the result needs both.
    std::shared_ptr<RendererShared> shared = sink->shared();
    // The real port reaches the tap's port only weakly: the renderer's
    // link owns it.
    std::weak_ptr<TapPort> weak = tap_port;
    port->set_binary_entry([weak](std::string_view bytes) {
        // A message that arrives after the tap's port has gone is dropped.
        if (std::shared_ptr<TapPort> p = weak.lock()) p->deliver(bytes);
    });
    auto wrapped = std::make_unique<TapMessageSink>(std::move(sink), state);
    return std::make_unique<HostMessageSink>(std::move(wrapped), std::move(shared),
                                             std::make_shared<TapEngineTexts>(state));
}

}  // namespace glue
