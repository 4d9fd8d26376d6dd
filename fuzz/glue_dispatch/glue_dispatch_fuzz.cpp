// Feeds the renderer's two entries a run of arbitrary messages: binary
// messages (controls and platform input) and JSON texts, before and after
// an Open, with and without a tap, to the recording renderer or to the real
// one (whose shadow document must stay consistent). Nothing may crash; the client hears of
// at most one error, with one of the glue's or the remote channel's texts,
// and nothing but tap records after it; closing tears the renderer down.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <optional>

#include "widget/glue/tap.h"
#include "widget/glue/tests/fakes.h"
#include "widget/renderer/renderer.h"

namespace {

class CountingObserver : public glue::TapObserver {
  public:
    uint64_t clock() override { return ++now_; }
    void span_begin(uint32_t, uint64_t, uint64_t) override {}
    void span_end(uint32_t) override {}

  private:
    uint64_t now_ = 0;
};

void put_u32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
uint32_t u32_at(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}

// A client that answers every request in its answer's form: fonts with
// fresh handles and fixed metrics, widths of 1 px a byte, images 20 x 10,
// canvas pixels not ready.
std::optional<std::string> client_answer(const std::string& request, uint32_t& next_font) {
    if (request.size() < 2) return std::nullopt;
    const uint8_t kind = static_cast<uint8_t>(request[0]);
    std::string a{static_cast<char>(kind - 64), char(1)};
    if (kind == 96) {
        put_u32(a, ++next_font);
        put_u32(a, 30);
        a.push_back(char(4));
        a.push_back(char(1));
        for (const float f : {10.0f, 4.0f, 12.0f, 5.0f, 6.0f, 0.0f, 0.0f})
            put_u32(a, std::bit_cast<uint32_t>(f));
    } else if (kind == 97 && request.size() >= 10) {
        put_u32(a, std::bit_cast<uint32_t>(static_cast<float>(u32_at(request, 6))));
    } else if (kind == 100 && request.size() >= 6) {
        const uint32_t count = u32_at(request, 2);
        put_u32(a, count);
        size_t at = 6;
        for (uint32_t i = 0; i < count && at + 8 <= request.size(); ++i) {
            const uint32_t bytes = u32_at(request, at + 4);
            put_u32(a, std::bit_cast<uint32_t>(static_cast<float>(bytes)));
            at += 8 + size_t(bytes);
        }
    } else if (kind == 98) {
        a.push_back(char(1));
        put_u32(a, std::bit_cast<uint32_t>(20.0f));
        put_u32(a, std::bit_cast<uint32_t>(10.0f));
    } else if (kind == 99) {
        a.push_back(char(0));
    } else {
        return std::nullopt;
    }
    return a;
}

bool known_error(std::string_view text) {
    static const std::string_view kTexts[] = {
        "a renderer message came before Open",
        "a control the widget helper does not take",
        "an Open that did not decode",
        "a second Open",
        "a press control came before Open",
        "a press control that did not decode",
        "a canvas refill that did not decode",
        remote::kInputDidNotDecode,
        remote::kNoKnownKind,
        remote::kNoAnswer,
        remote::kRequestPastCaps,
        remote::kAnswerDidNotDecode,
        remote::kMessagePastCaps,
    };
    for (std::string_view t : kTexts)
        if (text == t) return true;
    return text.starts_with("a message of kind ") &&
           text.ends_with(" where platform input belongs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace glue::testing;
    Log log;
    auto port = std::make_shared<FakePort>(log);
    Script script;
    script.on_input = [](const remote::PointerInput& p, glue::Outgoing& out) {
        if (p.button == 2) out.messages.push_back(event_message("contextmenu", "mouse"));
        if (p.phase == 2) out.messages.push_back(event_message("click", "mouse"));
    };
    script.on_frame = [] {
        std::vector<json::JsonValue> list;
        list.push_back(event_message("contextmenu", "touch"));
        return list;
    };
    // The fourth bit of the first byte makes the client answer requests.
    uint32_t next_font = 0;
    if (size > 0 && (data[0] & 8))
        port->answer = [&next_font](const std::string& request) {
            return client_answer(request, next_font);
        };
    // The second bit of the first byte puts a tap around the renderer.
    std::optional<glue::Tap> tap;
    if (size > 0 && (data[0] & 2)) tap = glue::Tap{std::make_shared<CountingObserver>(), "fuzz"};
    // The third bit chooses the real renderer.
    const bool real = size > 0 && (data[0] & 4);
    renderer::Renderer* made = nullptr;
    glue::RendererBuilder build_real = renderer::make_builder(nullptr);
    glue::RendererFactory factory(
        [] { return 5.0; },
        [&](glue::RendererSetup setup) -> std::unique_ptr<glue::Renderer> {
            if (!real) return std::make_unique<FakeRenderer>(script);
            std::unique_ptr<glue::Renderer> r = build_real(std::move(setup));
            made = static_cast<renderer::Renderer*>(r.get());
            return r;
        },
        tap);
    std::unique_ptr<glue::HostMessageSink> sink = factory.create(nullptr, "dark", 300, port);
    sink->set_handles([](std::string_view) {}, [](std::string_view, std::string_view) {});
    sink->request_ready();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (!in.empty() && (in[0] & 1)) port->deliver(open_control(2));
    if (!in.empty()) in.remove_prefix(1);
    while (in.size() >= 2) {
        uint8_t tag = static_cast<uint8_t>(in[0]);
        size_t n = std::min<size_t>(static_cast<uint8_t>(in[1]), in.size() - 2);
        std::string_view message = in.substr(2, n);
        in.remove_prefix(2 + n);
        if (tag & 1)
            sink->host_message(message);
        else
            port->deliver(message);
    }
    size_t errors = 0;
    bool after_error = false;
    for (const std::string& b : port->binaries) {
        if (b.size() >= 2 && b.substr(0, 2) == "\xFF\x43") continue;  // tap records
        if (after_error) std::abort();
        if (b.size() >= 2 && b.substr(0, 2) == "\xFF\x42") {
            ++errors;
            after_error = true;
            if (b.size() < 6 || !known_error(b.substr(6))) std::abort();
        }
    }
    if (errors > 1) std::abort();
    if (made &&
        (made->shadow.check_consistency() || made->step_depth != 0 || made->timed_depth != 0))
        std::abort();
    bool opened = script.renderer != nullptr;
    sink.reset();
    if (opened && !script.destroyed) std::abort();
    return 0;
}
