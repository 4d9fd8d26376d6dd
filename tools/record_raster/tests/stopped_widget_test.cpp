// A hosted widget that runs past its CPU budget is stopped by the helper,
// and the client goes on receiving it drawn stopped: the built helper
// program serves the widget on a hosting stream, and the frames the client
// asks for after the stop carry the stopped label of the open options in
// their display records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "helper/testing/helper_process.h"
#include "helper/testing/test_client.h"
#include "tools/record_raster/font_client.h"
#include "tools/record_raster/page_run.h"
#include "widget/remote/frames.h"
#include "widget/wire/records.h"

namespace record_raster {
namespace {

using helper::testing::FrameBytes;
using helper::testing::HelperProcess;
using helper::testing::TestClient;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The frames of one runtime as the client draws them: a delta is rebuilt
// on the block of the frame before.
struct FrameReader {
    std::string block;

    // The texts of the frame's text records, each followed by a space; none
    // when the message is no frame with content.
    std::optional<std::string> texts(std::string_view message) {
        auto decoded = remote::decode_frame_message(message, remote::RemoteCaps{});
        if (!decoded) {
            ADD_FAILURE() << "a frame did not decode: " << decoded.error();
            return std::nullopt;
        }
        std::string next;
        if (decoded->kind == remote::kDeltaFrameKind) {
            auto rebuilt = remote::rebuild_delta_block(*decoded, block);
            if (!rebuilt) {
                ADD_FAILURE() << "a delta did not rebuild: " << rebuilt.error();
                return std::nullopt;
            }
            next = std::move(*rebuilt);
        } else {
            next.assign(decoded->block);
        }
        if (next.empty()) return std::nullopt;
        auto records = wire::decode_display_records(next, remote::RemoteCaps{});
        if (!records) {
            ADD_FAILURE() << "a record block did not decode: " << records.error();
            return std::nullopt;
        }
        block = std::move(next);
        std::string out;
        for (const document::DisplayRecord& d : records->records)
            if (d.kind == document::DisplayRecordKind::Text) out += d.text + " ";
        return out;
    }
};

TEST(StoppedWidget, AWidgetOverItsCpuBudgetIsDrawnWithItsStoppedLabel) {
    TestClient::Options options;
    options.serve_in_process = false;
    TestClient client(options);
    const int helper_end = client.take_helper_end();
    HelperProcess helper(MW_HELPER_PROGRAM, {std::to_string(helper_end)}, helper_end, {true, true});
    ::close(helper_end);

    client.hello(1, helper::testing::kBuild, read_file(MW_PICTURE_BUNDLE),
                 read_file(std::filesystem::path(MW_BUNDLES) / "validator-bundle.js"), "", 32);
    auto hello = client.next();
    ASSERT_TRUE(hello && hello->kind == 64) << "the helper did not answer the hello";
    client.create(1);
    const std::string html = "<p>Alive</p><script>for (;;) {}</script>";
    const std::string config =
        R"({"innerWidth":320,"innerHeight":200,"devicePixelRatio":1,"theme":"light","cpuLimitMs":200})";
    client.send(FrameBytes(1, 33).text(html).text(config).text(
        R"({"theme":{"colorScheme":"light"},"validatedOps":true,"stoppedLabel":"Halted"})"));
    client.send(FrameBytes(1, 35).text(open_control(1)));

    TestFontClient fonts;
    FrameReader reader;
    std::string stop_text;
    std::string last_drawn;
    bool drawn_stopped = false;
    uint64_t tick = 1;
    // The stop comes after 200 ms of the loop's own CPU time, which a busy
    // machine or a sanitizer build stretches.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!drawn_stopped && std::chrono::steady_clock::now() < deadline) {
        auto f = client.next(std::chrono::seconds(2));
        if (!f) {
            if (!stop_text.empty()) client.send(FrameBytes(1, 35).text(frame_tick(++tick)));
            continue;
        }
        if (f->runtime != 1) continue;
        if (f->kind == 97 && !f->texts.empty())
            client.send(FrameBytes(1, 36).text(fonts.answer(f->texts[0]).value_or("")));
        if (f->kind == 86) {
            stop_text = f->texts.empty() ? "?" : f->texts[0];
            client.send(FrameBytes(1, 35).text(frame_tick(++tick)));
        }
        if (f->kind != 96 || f->texts.empty() || f->texts[0].empty()) continue;
        const uint8_t kind = uint8_t(f->texts[0][0]);
        if (kind != remote::kFrameKind && kind != remote::kDeltaFrameKind) continue;
        if (std::optional<std::string> texts = reader.texts(f->texts[0])) {
            last_drawn = *texts;
            drawn_stopped = !stop_text.empty() && texts->find("Halted") != std::string::npos;
        }
        if (!stop_text.empty() && !drawn_stopped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            client.send(FrameBytes(1, 35).text(frame_tick(++tick)));
        }
    }
    EXPECT_TRUE(stop_text.starts_with("CPU limit exceeded")) << stop_text;
    EXPECT_TRUE(drawn_stopped) << "the last frame drew: " << last_drawn;

    client.close(1);
    client.finish_sending();
    while (client.next()) {
    }
    helper.wait();
}

}  // namespace
}  // namespace record_raster
