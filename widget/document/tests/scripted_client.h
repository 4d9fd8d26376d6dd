#pragma once
// The client end of a drawing container's channel, for the container's
// tests: fonts with fresh ids and scripted metrics, widths from a simple
// rule, and the record of every request and release.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vireolay/element_style/element_style.h"
#include "widget/document/drawing_container.h"
#include "widget/remote/remote.h"

namespace document {
namespace {

uint32_t read_u32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + size_t(i)]);
    return v;
}
void put_u32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

// The client end of the channel: answers font requests with fresh ids (or
// with `answer_id` when set) and the scripted metrics, and keeps the
// released ids of message 70.
class ScriptedClient : public remote::RemoteTransport {
  public:
    struct Request {
        std::string family;
        float size;
        uint32_t weight;
        bool italic;
        std::string features;
        bool no_text = false;  // the variant without a feature text
    };
    std::vector<Request> font_requests;
    std::vector<uint32_t> released;
    remote::FontFaceMetrics metrics{10, 4, 12, 0, 6, 9, 3};
    std::optional<uint32_t> answer_id;
    bool silent = false;
    uint32_t next_id = 100;

    void send(remote::Bytes bytes) override {
        if (bytes.size() == 6 && uint8_t(bytes[0]) == 70) released.push_back(read_u32(bytes, 2));
    }
    // Widths: 'W' and 'm' are 3 px, every other byte 1 px.
    static float width_of(std::string_view text) {
        float w = 0;
        for (char c : text) w += (c == 'W' || c == 'm') ? 3.0f : 1.0f;
        return w;
    }
    std::vector<std::string> measured;              // texts of single requests
    std::vector<std::vector<std::string>> batches;  // texts of each batch request

    // Images of request 98 (id, bytes); answered with the decoded flag and
    // the size below.
    std::vector<std::pair<uint32_t, std::string>> images;
    bool decodes = true;
    float image_width = 20;
    float image_height = 10;

    // Pixel requests of message 99 (canvas, x, y, width, height); answered
    // with `pixels`, or as not ready without them.
    std::vector<std::array<int32_t, 5>> pixel_requests;
    std::optional<std::string> pixels;

    std::optional<remote::Bytes> request(remote::Bytes b) override {
        if (uint8_t(b[0]) == 99) {
            std::array<int32_t, 5> fields{};
            for (size_t i = 0; i < 5; ++i) fields[i] = static_cast<int32_t>(read_u32(b, 2 + 4 * i));
            pixel_requests.push_back(fields);
            if (silent) return std::nullopt;
            std::string answer{char(35), char(1), char(pixels ? 1 : 0)};
            if (pixels) {
                put_u32(answer, static_cast<uint32_t>(pixels->size()));
                answer += *pixels;
            }
            return answer;
        }
        if (uint8_t(b[0]) == 98) {
            images.emplace_back(read_u32(b, 2), b.substr(10, read_u32(b, 6)));
            if (silent) return std::nullopt;
            std::string answer{char(34), char(1), char(decodes ? 1 : 0)};
            put_u32(answer, std::bit_cast<uint32_t>(image_width));
            put_u32(answer, std::bit_cast<uint32_t>(image_height));
            return answer;
        }
        if (uint8_t(b[0]) == 97) {
            measured.push_back(b.substr(10, read_u32(b, 6)));
            if (silent) return std::nullopt;
            std::string answer{char(33), char(1)};
            put_u32(answer, std::bit_cast<uint32_t>(width_of(measured.back())));
            return answer;
        }
        if (uint8_t(b[0]) == 100) {
            const uint32_t count = read_u32(b, 2);
            std::vector<std::string> texts;
            std::string answer{char(36), char(1)};
            put_u32(answer, count);
            size_t at = 6;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t size = read_u32(b, at + 4);
                texts.push_back(b.substr(at + 8, size));
                put_u32(answer, std::bit_cast<uint32_t>(width_of(texts.back())));
                at += 8 + size;
            }
            batches.push_back(std::move(texts));
            if (silent) return std::nullopt;
            return answer;
        }
        if (uint8_t(b[0]) != 96) return std::nullopt;
        Request r;
        size_t at = 3;
        const uint32_t family_size = read_u32(b, at);
        r.family = b.substr(at + 4, family_size);
        at += 4 + family_size;
        r.size = std::bit_cast<float>(read_u32(b, at));
        r.weight = read_u32(b, at + 4);
        r.italic = b[at + 8] != 0;
        at += 9;
        r.no_text = b[2] == 1;
        if (!r.no_text) r.features = b.substr(at + 4, read_u32(b, at));
        font_requests.push_back(r);
        if (silent) return std::nullopt;
        std::string answer;
        answer.push_back(char(32));
        answer.push_back(char(1));
        put_u32(answer, answer_id ? *answer_id : next_id++);
        put_u32(answer, 30);
        answer.push_back(char(4));
        answer.push_back(char(1));
        for (float f : {metrics.ascent, metrics.descent, metrics.line_height, metrics.x_height,
                        metrics.zero_width, metrics.em_ascent, metrics.em_descent}) {
            put_u32(answer, std::bit_cast<uint32_t>(f));
        }
        return answer;
    }
};

inline vireolay::FontDescription described(std::string family, float size = 16) {
    vireolay::FontDescription d;
    d.family = std::move(family);
    d.size = size;
    return d;
}

// A container whose channel ends at a scripted client.
struct Fonts {
    std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
    std::shared_ptr<remote::RemoteChannel> channel =
        std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
    std::unique_ptr<DrawingContainer> container = [this] {
        auto c = std::make_unique<DrawingContainer>();
        c->remote = channel;
        return c;
    }();
    vireolay::FontEntry create(const vireolay::FontDescription& d) {
        return container->handle().ops->create_font(container->handle().self, d);
    }
};
struct FontsFixture : Fonts, ::testing::Test {};

}  // namespace
}  // namespace document
