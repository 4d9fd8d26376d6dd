#include "tools/record_raster/hosted_session.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "widget/wire/records.h"

namespace record_raster {
namespace {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::HelperProcess;
using helper::testing::TestClient;

constexpr uint32_t kRuntime = 1;

void put_le(std::string& b, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(char(v >> (8 * i)));
}
void put_f64(std::string& b, double v) {
    put_le(b, std::bit_cast<uint64_t>(v), 8);
}

uint64_t le_at(std::string_view b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}
float f32_at(std::string_view b, size_t at) {
    return std::bit_cast<float>(uint32_t(le_at(b, at, 4)));
}

std::string number(double v, int places = 2) {
    if (std::isinf(v)) return v > 0 ? "never" : "-inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string quoted(std::string_view text, size_t limit = 60) {
    std::string s = "\"" + std::string(text.substr(0, limit)) + "\"";
    if (text.size() > limit) s += "... (" + std::to_string(text.size()) + " bytes)";
    return s;
}

std::string header_words(const remote::FrameHeader& h) {
    std::string s = number(h.width) + " x " + std::to_string(h.content_height) + " px";
    s += h.more_frames ? ", more frames wanted" : ", no more frames wanted";
    if (std::isfinite(h.next_frame_delay)) s += ", next in " + number(h.next_frame_delay, 3) + " s";
    if (h.frame_requested) s += ", the widget asked for a frame";
    return s;
}

}  // namespace

std::string open_control(double ratio) {
    std::string bytes = "\xFF\x01";
    put_f64(bytes, ratio);
    return bytes;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string frame_tick_message(uint64_t frame_id, uint8_t mode) {
    std::string bytes = "\x01\x01";
    put_le(bytes, frame_id, 8);
    bytes.push_back(char(1));
    bytes.push_back(char(mode));
    return bytes;
}

std::string pointer_message(uint32_t phase, double x, double y) {
    std::string bytes = "\x05\x01";
    put_le(bytes, phase, 4);
    put_f64(bytes, x);
    put_f64(bytes, y);
    put_le(bytes, 1, 4);       // pointer id
    bytes.push_back(char(1));  // primary
    bytes.push_back(char(1));  // mouse
    put_le(bytes, 0, 4);       // modifiers
    put_le(bytes, 0, 4);       // main button
    return bytes;
}

std::string hover_message(double x, double y, bool inside) {
    std::string bytes = "\x06\x01";
    put_le(bytes, inside ? 0 : 1, 4);
    put_f64(bytes, x);
    put_f64(bytes, y);
    put_le(bytes, 0, 4);
    return bytes;
}

std::string max_height_message(double height) {
    std::string bytes = "\x03\x01";
    put_f64(bytes, height);
    return bytes;
}

std::vector<document::DisplayRecord> compose_layers(
    const std::vector<document::DisplayRecord>& frame,
    const std::vector<remote::LayerMessageEntry>& layers, double position) {
    using document::DisplayRecord;
    using document::DisplayRecordKind;
    std::vector<DisplayRecord> out = document::clone_records(frame);
    const double p = std::clamp(position, 0.0, 1.0);
    for (const remote::LayerMessageEntry& layer : layers) {
        if (layer.samples.empty() || layer.content.empty()) continue;
        // The samples around the position, and the share of the way between.
        const remote::LayerTrackSample* a = &layer.samples.front();
        const remote::LayerTrackSample* b = a;
        for (const remote::LayerTrackSample& s : layer.samples) {
            if (s.t <= p) a = &s;
            if (s.t >= p) {
                b = &s;
                break;
            }
            b = &s;
        }
        const double span = b->t - a->t;
        const float k = span > 0 ? float((p - a->t) / span) : 0.0f;
        auto mix = [k](float x, float y) { return x + (y - x) * k; };
        if (layer.has_clip) {
            DisplayRecord clip(DisplayRecordKind::PushClip);
            clip.rect = {layer.clip_rect[0], layer.clip_rect[1], layer.clip_rect[2],
                         layer.clip_rect[3]};
            clip.radii = {layer.clip_radii[0], layer.clip_radii[1], layer.clip_radii[2],
                          layer.clip_radii[3], layer.clip_radii[4], layer.clip_radii[5],
                          layer.clip_radii[6], layer.clip_radii[7]};
            out.push_back(std::move(clip));
        }
        DisplayRecord push(DisplayRecordKind::PushTransform);
        push.transform = {mix(a->a, b->a), mix(a->b, b->b), mix(a->c, b->c),
                          mix(a->d, b->d), mix(a->e, b->e), mix(a->f, b->f)};
        push.opacity = std::clamp(mix(a->opacity, b->opacity), 0.0f, 1.0f);
        out.push_back(std::move(push));
        for (DisplayRecord& d : document::clone_records(layer.content)) out.push_back(std::move(d));
        out.push_back(DisplayRecord(DisplayRecordKind::PopTransform));
        if (layer.has_clip) out.push_back(DisplayRecord(DisplayRecordKind::PopClip));
    }
    return out;
}

HostedSession::HostedSession(SessionStart start, FontClient& fonts, SessionWatch& watch)
    : start_(std::move(start)), fonts_(fonts), watch_(watch) {}

HostedSession::~HostedSession() {
    if (helper_ && !closed_) (void)close();
}

void HostedSession::send(const FrameBytes& frame, const std::string& words) {
    watch_.client_said(words);
    client_->send(frame);
}

void HostedSession::send_renderer(std::string bytes, const std::string& words) {
    send(FrameBytes(kRuntime, 35).text(bytes), "runtime 1: to the renderer (kind 35): " + words);
}

std::expected<void, std::string> HostedSession::open() {
    TestClient::Options options;
    options.serve_in_process = false;
    client_ = std::make_unique<TestClient>(options);
    const helper::testing::PipeEnd end = client_->take_helper_end();
    watch_.client_said("starting " + start_.helper_program + " " + std::to_string(end) +
                       " (its end of the pipe; it is killed if this launcher dies)");
    helper_ = std::make_unique<HelperProcess>(start_.helper_program,
                                              std::vector<std::string>{std::to_string(end)}, end,
                                              helper::testing::HelperConfinement{true, true});
    ::close(int(end));
    if (helper_->pid() <= 0) return std::unexpected("the helper could not be started");

    const std::string stamp = start_.validator_bundle.substr(0, start_.validator_bundle.find('\n'));
    watch_.client_said(
        std::string("hello on a hosting stream (kind 32): stream version 1, build \"") +
        helper::testing::kBuild + "\", sandbox bundle (" +
        std::to_string(start_.sandbox_bundle.size()) + " bytes), validator bundle (" +
        std::to_string(start_.validator_bundle.size()) + " bytes), renderer stamp \"\"");
    client_->hello(1, helper::testing::kBuild, start_.sandbox_bundle, start_.validator_bundle, "",
                   32);
    auto hello = client_->next();
    if (!hello) return std::unexpected("the helper did not answer the hello");
    watch_.helper_said(helper::testing::describe(*hello));
    if (hello->kind != 64)
        return std::unexpected("the helper refused the hello: " +
                               (hello->texts.empty() ? std::string() : hello->texts[0]));
    send(FrameBytes(kRuntime, 2), "runtime 1: create (kind 2)");
    const std::string config = "{\"innerWidth\":" + std::to_string(start_.width) +
                               ",\"innerHeight\":" + std::to_string(start_.height) +
                               ",\"devicePixelRatio\":1,\"theme\":\"light\",\"cpuLimitMs\":1000}";
    const std::string open_options = R"({"theme":{"colorScheme":"light"},"validatedOps":true})";
    send(FrameBytes(kRuntime, 33).text(start_.html).text(config).text(open_options),
         "runtime 1: open the hosted widget (kind 33): page (" +
             std::to_string(start_.html.size()) + " bytes), session configuration " + config +
             ", options " + open_options);
    send_renderer(open_control(1), "open the renderer (control 0xFF 0x01), device pixel ratio 1");
    while (!loaded_) {
        auto f = client_->next();
        if (!f)
            return std::unexpected(client_->ended(std::chrono::milliseconds(0))
                                       ? "the helper ended the stream before the widget loaded"
                                       : "the widget did not load in time");
        if (auto stop = take(*f)) return std::unexpected(*stop);
    }
    if (start_.max_height > 0)
        send_renderer(
            max_height_message(start_.max_height),
            "height limit " + std::to_string(start_.max_height) + " px (platform input 3)");
    return {};
}

std::optional<std::string> HostedSession::take(const ClientFrame& f) {
    if (f.kind == 96 && !f.texts.empty()) {
        return take_renderer_message(f.texts[0]);
    }
    if (f.kind == 97 && !f.texts.empty()) {
        const std::string_view q = f.texts[0];
        std::optional<std::string> a = fonts_.answer(q);
        const uint8_t kind = q.empty() ? 0 : uint8_t(q[0]);
        std::string words = "runtime 1: renderer request (kind 97): ";
        if (kind == 96 && a && q.size() >= 7) {
            const uint32_t family = uint32_t(le_at(q, 3, 4));
            const uint32_t id = uint32_t(le_at(*a, 2, 4));
            words += "a font (request 96) for " + quoted(q.substr(7, family)) + " at " +
                     number(f32_at(q, 7 + family)) + " px, weight " +
                     std::to_string(le_at(q, 11 + family, 4)) + (q[15 + family] ? ", italic" : "") +
                     "; answered (answer 32): font " + std::to_string(id) + ", " +
                     fonts_.font_name(id) + ", ascent " + number(f32_at(*a, 12)) + ", descent " +
                     number(f32_at(*a, 16)) + ", line height " + number(f32_at(*a, 20));
        } else if (kind == 97 && a && q.size() >= 10) {
            words += "a text width (request 97) of " + quoted(q.substr(10), 40) + " in font " +
                     std::to_string(le_at(q, 2, 4)) +
                     "; answered (answer 33): " + number(f32_at(*a, 2)) + " px";
        } else if (kind == 100 && a && q.size() >= 6) {
            words += "text widths (request 100) of " + std::to_string(le_at(q, 2, 4)) +
                     " texts; answered (answer 36)";
        } else if (kind == 98 && a && a->size() >= 11) {
            words += "an image (request 98), " + std::to_string(q.size()) +
                     " bytes; answered (answer 34): " +
                     ((*a)[2] ? "decoded, " + number(f32_at(*a, 3)) + " x " +
                                    number(f32_at(*a, 7)) + " px"
                              : std::string("not decoded"));
        } else if (kind == 99) {
            words += "canvas pixels (request 99); answered (answer 35): not ready";
        } else {
            words += "a request of kind " + std::to_string(kind) +
                     " that this client does not take; an empty answer";
        }
        watch_.helper_said(words);
        client_->send(FrameBytes(kRuntime, 36).text(a.value_or("")));
        return std::nullopt;
    }
    watch_.helper_said(helper::testing::describe(f));
    if (f.kind == 84) loaded_ = true;
    if (f.kind == 86)
        return "the widget stopped: " + (f.texts.empty() ? std::string() : f.texts[0]);
    if (f.kind == 65)
        return "the helper refused the session: " + (f.texts.empty() ? std::string() : f.texts[0]);
    return std::nullopt;
}

std::optional<std::string> HostedSession::take_renderer_message(std::string_view m) {
    const std::string head = "runtime 1: renderer message (kind 96): ";
    if (m.size() >= 2 && uint8_t(m[0]) == 0xFF) {
        const uint8_t control = uint8_t(m[1]);
        std::string words;
        if (control == 0x40)
            words = "the widget sent its first operations (control 0xFF 0x40)";
        else if (control == 0x41)
            words = "the widget's start-up is complete (control 0xFF 0x41)";
        else if (control == 0x42 && m.size() >= 6) {
            renderer_error_ = std::string(m.substr(6));
            watch_.helper_said(
                head + "the renderer stopped (control 0xFF 0x42): " + quoted(renderer_error_, 200));
            return "the renderer stopped: " + renderer_error_;
        } else if (control == 0x44 && m.size() >= 14) {
            cursor_ = std::string(m.substr(14));
            words = "the cursor to show (control 0xFF 0x44): " + quoted(cursor_);
        } else if (control == 0x46 && m.size() >= 10) {
            words = "the click belongs to mouse press " + std::to_string(le_at(m, 2, 8)) +
                    " (control 0xFF 0x46)";
        } else {
            words = "control 0xFF " + std::to_string(control) + " (" + std::to_string(m.size()) +
                    " bytes)";
        }
        watch_.helper_said(head + words);
        return std::nullopt;
    }
    const uint8_t kind = m.empty() ? 0 : uint8_t(m[0]);
    const remote::RemoteCaps caps;
    if (kind == remote::kFrameKind || kind == remote::kDeltaFrameKind) {
        auto decoded = remote::decode_frame_message(m, caps);
        if (!decoded) return "a frame did not decode: " + std::string(decoded.error());
        std::string block;
        if (kind == remote::kDeltaFrameKind) {
            auto rebuilt = remote::rebuild_delta_block(*decoded, base_block_);
            if (!rebuilt) return "a delta frame did not rebuild: " + std::string(rebuilt.error());
            block = std::move(*rebuilt);
        } else {
            block = std::string(decoded->block);
        }
        SessionFrame frame;
        frame.frame_id = decoded->frame_id;
        frame.header = decoded->header;
        frame.message_bytes = m.size();
        frame.delta = kind == remote::kDeltaFrameKind;
        std::string words;
        if (kind == remote::kFrameKind && !decoded->has_content) {
            words = "frame " + std::to_string(frame.frame_id) + " without content (message 64), " +
                    header_words(frame.header);
            if (last_frame_) frame.records = document::clone_records(last_frame_->records);
        } else {
            auto records = wire::decode_display_records(block, caps);
            if (!records) return "a record block did not decode: " + std::string(records.error());
            frame.records = std::move(records->records);
            base_block_ = std::move(block);
            words = "frame " + std::to_string(frame.frame_id) +
                    (frame.delta ? " as a delta against frame " +
                                       std::to_string(decoded->base_frame_id) + " (message 73): "
                                 : " (message 64): ") +
                    std::to_string(frame.records.size()) + " display records, " +
                    std::to_string(m.size()) + " bytes, " + header_words(frame.header);
        }
        watch_.helper_said(head + words);
        last_frame_ = std::move(frame);
        return std::nullopt;
    }
    if (kind == remote::kLayersKind) {
        auto message = remote::decode_layers_message(m, caps);
        if (!message) return "a layers message did not decode: " + std::string(message.error());
        ++layer_messages_;
        std::vector<remote::LayerMessageEntry> next;
        std::string list;
        for (remote::LayerMessageEntry& e : message->entries) {
            auto kept =
                std::find_if(layers_.begin(), layers_.end(),
                             [&](const remote::LayerMessageEntry& k) { return k.node == e.node; });
            const bool fresh = e.has_content;
            if (!fresh && kept != layers_.end()) e.content = std::move(kept->content);
            list += "; node " + std::to_string(e.node) + " at " + number(e.rect[0]) + ", " +
                    number(e.rect[1]) + ", " + number(e.rect[2]) + " x " + number(e.rect[3]) +
                    ", " +
                    (fresh ? std::to_string(e.content.size()) + " new display records"
                           : std::string("content kept")) +
                    ", " + std::to_string(e.samples.size()) + " motion samples over " +
                    number(e.segment_length, 3) + " s" + (e.periodic ? ", repeating" : "");
            next.push_back(std::move(e));
        }
        layers_ = std::move(next);
        watch_.helper_said(
            head + "layers (message 74): version " + std::to_string(message->version) + ", " +
            std::to_string(layers_.size()) + (layers_.size() == 1 ? " layer" : " layers") + list);
        return std::nullopt;
    }
    std::string words;
    if (kind == remote::kFrameHeaderKind && m.size() >= 2 + remote::kFrameHeaderBytes) {
        remote::FrameHeader h;
        h.width = std::bit_cast<double>(le_at(m, 2, 8));
        h.content_height = uint32_t(le_at(m, 10, 4));
        h.needs_paint = uint8_t(m[14]);
        h.more_frames = uint8_t(m[15]);
        h.next_frame_delay = std::bit_cast<double>(le_at(m, 16, 8));
        h.frame_requested = uint8_t(m[24]);
        words = "frame header (message 65): " + header_words(h);
    } else if (kind == 66 && m.size() >= 6) {
        const uint32_t count = uint32_t(le_at(m, 2, 4));
        words = "reports for the client (message 66), " + std::to_string(count) + ":";
        size_t at = 6;
        for (uint32_t i = 0; i < count && at + 4 <= m.size(); ++i) {
            const uint32_t n = uint32_t(le_at(m, at, 4));
            if (at + 4 + n > m.size()) break;
            reports_.emplace_back(m.substr(at + 4, n));
            words += " " + quoted(reports_.back(), 160);
            at += 4 + n;
        }
    } else if (kind == 67 && m.size() >= 6) {
        const uint32_t n = uint32_t(le_at(m, 2, 4));
        if (6 + uint64_t{n} <= m.size()) cursor_ = std::string(m.substr(6, n));
        words = "the cursor at the pointer (message 67): " + quoted(cursor_);
    } else if (kind == 68 && m.size() >= 6) {
        words = "the selected text (message 68): " + quoted(m.substr(6));
    } else {
        words = "message " + std::to_string(kind) + " (" + std::to_string(m.size()) + " bytes)";
    }
    watch_.helper_said(head + words);
    return std::nullopt;
}

std::expected<SessionFrame, std::string> HostedSession::frame(uint64_t frame_id) {
    send_renderer(frame_tick_message(frame_id, 2),
                  "frame tick " + std::to_string(frame_id) +
                      " (platform input 1): run the frame and send it");
    for (;;) {
        auto f = client_->next();
        if (!f) return std::unexpected("frame " + std::to_string(frame_id) + " did not come");
        if (auto stop = take(*f)) return std::unexpected(*stop);
        if (f->kind == 96 && last_frame_ && last_frame_->frame_id == frame_id) {
            SessionFrame out = *last_frame_;
            out.records = document::clone_records(last_frame_->records);
            return out;
        }
    }
}

void HostedSession::settle(std::chrono::milliseconds quiet) {
    while (auto f = client_->next(quiet)) {
        if (take(*f)) return;
    }
}

std::expected<helper::testing::HelperExit, std::string> HostedSession::close() {
    closed_ = true;
    if (!client_ || !helper_) return std::unexpected("the helper was not started");
    send(FrameBytes(kRuntime, 21), "runtime 1: close (kind 21)");
    watch_.client_said("end of the stream (no more frames)");
    client_->finish_sending();
    while (auto f = client_->next()) (void)take(*f);
    auto exit = helper_->wait();
    if (!exit) return std::unexpected("the helper did not exit");
    return *exit;
}

}  // namespace record_raster
