// The renderer's hot paths: decoding platform input, a pointer move
// through the whole binary entry (post, dispatch, press bookkeeping and
// pointer tail) with a renderer that does nothing, and text-width batches
// through a client that answers at once.
#include <benchmark/benchmark.h>

#include <bit>

#include "widget/glue/glue.h"
#include "widget/remote/remote.h"

namespace {

// Writes the low `bytes` bytes of v, least significant first, and drops the rest: le(320, 4) gives
// 40 01 00 00 in hex. The shift limits `bytes` to 8.
std::string le(uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}
std::string pointer_move(double x) {
    std::string p("\x05\x01", 2);
    // The fields are packed without padding, 36 bytes in all. The first le(1, 4) starts at offset
    // 2, the byte that the entry benchmark overwrites to turn a move into a press. Coordinates
    // travel as the bit pattern of a double, so they lose no precision.
    p += le(1, 4) + le(std::bit_cast<uint64_t>(x), 8) + le(std::bit_cast<uint64_t>(20.0), 8);
    p += le(1, 4);
    p.push_back('\x01');
    p.push_back('\x01');
    return p + le(0, 4) + le(0, 4);
}

// Drops what is sent to it and leaves requests unanswered. The entry must have been handed over
// through set_binary_entry before deliver is called.
class QuietPort : public glue::RuntimePort {
  public:
    void send_binary(std::string) override {}
    std::optional<std::string> request(std::string) override { return std::nullopt; }
    void set_binary_entry(glue::BinaryEntry entry) override { entry_ = std::move(entry); }
    void deliver(std::string_view bytes) { entry_(bytes); }

  private:
    glue::BinaryEntry entry_;
};

// Each override returns at once with an empty or constant result, so the time measured stays with
// the code that calls it.
class IdleRenderer : public glue::Renderer {
  public:
    void rebuild_ua_sheet() override {}
    void end_step(bool) override {}
    void set_viewport(double, double) override {}
    uint32_t layout_generation() override { return 0; }
    bool on_profile_surface() override { return false; }
    bool set_document_scheme(bool) override { return false; }
    void send_updates(glue::Outgoing&, const std::optional<glue::ClaimAnswer>&) override {}
    void run_viewport_query(glue::Outgoing&) override {}
    void report_viewport(glue::Outgoing&) override {}
    std::vector<json::JsonValue> run_frame(uint64_t) override { return {}; }
    void send_frame(uint64_t, uint8_t, glue::Outgoing&) override {}
    void dispatch_input(const remote::PointerInput&, glue::Outgoing&) override {}
    void update_hover(double, double, uint32_t, uint32_t, glue::Outgoing&) override {}
    void send_gesture_claims(glue::Outgoing&) override {}
    bool clear_selection() override { return false; }
    glue::ClaimFlags claims_at(double, double) override { return {}; }
    uint64_t query_element_at(double, double) override { return 0; }
    std::string cursor_at() override { return "auto"; }
    void update_cursor(glue::GlueState&, glue::Outgoing&) override {}
    void refresh_cursor(glue::GlueState&) override {}
    glue::Outgoing handle_message(const json::JsonValue&) override { return {}; }
    void freeze_page(std::string_view, bool) override {}
};

void BM_DecodePointer(benchmark::State& state) {
    std::string message = pointer_move(10);
    remote::RemoteCaps caps;
    // Message and caps are built once outside the loop, which leaves only the decoding in the
    // measured time.
    for (auto _ : state) {
        remote::DecodedInput d = remote::decode_platform_input(message, caps);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_DecodePointer);

void BM_PointerMoveThroughTheEntry(benchmark::State& state) {
    auto port = std::make_shared<QuietPort>();
    // The clock stands at 0.0, so no time passes between moves.
    glue::RendererFactory factory(
        [] { return 0.0; }, [](glue::RendererSetup) { return std::make_unique<IdleRenderer>(); });
    auto sink = factory.create(nullptr, "light", 320, port);
    port->deliver(std::string("\xFF\x01", 2) + le(std::bit_cast<uint64_t>(1.0), 8));
    std::string down = pointer_move(10);
    down[2] = 0;  // phase 0: a press that the moves then follow
    port->deliver(down);
    std::string move = pointer_move(30);
    // Each pass delivers the same bytes, at x = 30 after the press at x = 10. No release is sent,
    // so the press is still held throughout.
    for (auto _ : state) port->deliver(move);
}
BENCHMARK(BM_PointerMoveThroughTheEntry);

class AnsweringClient : public remote::RemoteTransport {
  public:
    void send(remote::Bytes) override {}
    std::optional<remote::Bytes> request(remote::Bytes bytes) override {
        uint32_t count = 0;
        // Reads the little-endian count at offsets 2 to 5 from its top byte down: B8 0B 00 00
        // gives 0, 0, 11, then 11 * 256 + 184 = 3000. The cast stops a negative char from filling
        // the upper bits with ones.
        for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<uint8_t>(bytes[2 + i]);
        remote::Bytes answer("\x24\x01", 2);
        answer += le(count, 4);
        // Four zero bytes per item, so 100 items make an answer of 406 bytes. Widening to size_t
        // first keeps the product from wrapping at 32 bits.
        answer.append(size_t(count) * 4, '\0');
        return answer;
    }
};

void BM_TextWidthBatch(benchmark::State& state) {
    remote::RemoteChannel channel(remote::RemoteCaps{}, std::make_shared<AnsweringClient>());
    std::vector<std::string> words;
    for (int64_t i = 0; i < state.range(0); ++i) words.push_back("word" + std::to_string(i));
    std::vector<remote::TextItem> items;
    for (const std::string& w : words) items.push_back({w, 1});
    for (auto _ : state) benchmark::DoNotOptimize(channel.measure_text_batch(items));
    // Counts words rather than batches, which makes the rates for 100 and 3000 words comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextWidthBatch)->Arg(100)->Arg(3000);

}  // namespace
