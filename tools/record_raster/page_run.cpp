#include "tools/record_raster/page_run.h"

#include <unistd.h>

#include <bit>
#include <cstdio>

#include "helper/testing/helper_process.h"
#include "helper/testing/test_client.h"
#include "widget/remote/frames.h"
#include "widget/wire/records.h"

namespace record_raster {
namespace {

using helper::testing::FrameBytes;
using helper::testing::HelperProcess;
using helper::testing::TestClient;

}  // namespace

std::string open_control(double ratio) {
    std::string bytes = "\xFF\x01";
    const uint64_t bits = std::bit_cast<uint64_t>(ratio);
    for (int i = 0; i < 8; ++i) bytes.push_back(char(bits >> (8 * i)));
    return bytes;
}

std::string frame_tick(uint64_t frame_id) {
    std::string bytes = "\x01\x01";
    for (int i = 0; i < 8; ++i) bytes.push_back(char(frame_id >> (8 * i)));
    bytes.push_back(char(1));
    bytes.push_back(char(1));
    return bytes;
}

std::expected<PageFrame, std::string> draw_page(const PageRun& run) {
    TestClient::Options options;
    options.serve_in_process = false;
    TestClient client(options);
    const int helper_end = client.take_helper_end();
    HelperProcess helper(run.helper_program, {std::to_string(helper_end)}, helper_end, {true, true});
    ::close(helper_end);

    client.hello(1, helper::testing::kBuild, run.sandbox_bundle, run.validator_bundle, "", 32);
    auto hello = client.next();
    if (!hello || hello->kind != 64) return std::unexpected("the helper did not answer the hello");
    client.create(1);
    const std::string config = "{\"innerWidth\":" + std::to_string(run.width) +
                               ",\"innerHeight\":" + std::to_string(run.height) +
                               ",\"devicePixelRatio\":1,\"theme\":\"light\",\"cpuLimitMs\":1000}";
    client.send(FrameBytes(1, 33).text(run.html).text(config).text(R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
    client.send(FrameBytes(1, 35).text(open_control(1)));

    PageFrame out;
    bool loaded = false, ticked = false, drawn = false;
    std::string failure = "no frame reached the client";
    while (auto f = client.next()) {
        if (f->runtime != 1) continue;
        if (f->kind == 97 && !f->texts.empty()) {
            client.send(FrameBytes(1, 36).text(out.fonts.answer(f->texts[0]).value_or("")));
        }
        if (f->kind == 86) {
            failure = "the widget stopped: " + (f->texts.empty() ? std::string() : f->texts[0]);
            break;
        }
        if (f->kind == 84) loaded = true;
        if (loaded && !ticked) {
            client.send(FrameBytes(1, 35).text(frame_tick(7)));
            ticked = true;
        }
        if (f->kind != 96 || f->texts.empty() || f->texts[0].empty() ||
            uint8_t(f->texts[0][0]) != remote::kFrameKind) {
            continue;
        }
        auto decoded = remote::decode_frame_message(f->texts[0], remote::RemoteCaps{});
        if (!decoded) {
            failure = "a frame did not decode: " + std::string(decoded.error());
            break;
        }
        if (decoded->frame_id != 7) continue;
        auto block = wire::decode_display_records(decoded->block, remote::RemoteCaps{});
        if (!block) {
            failure = "a record block did not decode: " + std::string(block.error());
            break;
        }
        out.records = std::move(block->records);
        drawn = true;
        break;
    }
    client.close(1);
    client.finish_sending();
    while (client.next()) {
    }
    helper.wait();
    if (!drawn) return std::unexpected(failure);
    return out;
}

Rgba8Image picture_of(const PageFrame& frame, uint32_t width, uint32_t height) {
    RasterOptions o;
    o.width = width;
    o.height = height;
    o.font_size = [&frame](uint32_t font) { return frame.fonts.size_of(font); };
    return rasterize(frame.records, o);
}

void read_page_size(const std::string& html, uint32_t& width, uint32_t& height) {
    const size_t at = html.find("<!-- size ");
    if (at == std::string::npos) return;
    unsigned w = 0, h = 0;
    if (std::sscanf(html.c_str() + at, "<!-- size %ux%u", &w, &h) == 2 && w > 0 && h > 0 && w <= 2000 && h <= 4000) {
        width = w;
        height = h;
    }
}

}  // namespace record_raster
