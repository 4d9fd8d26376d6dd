/*
 * Drives a renderer with real layout and the report services through JSON messages, and checks the
 * reports it sends back as text. Each test feeds op batches to the fixture, which returns the text
 * of that one answer, so an expectation covers the reports of a single message. The observed
 * sizes, the known image sources and the client's request list live on in the renderer and client
 * between messages. Later expectations in a test therefore depend on the earlier ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "widget/renderer/layout_driving.h"
#include "widget/renderer/renderer.h"
#include "widget/renderer/report_services.h"
#include "widget/renderer/tests/fixture.h"
#include "widget/renderer/tests/scripted_renderer.h"

namespace renderer {
namespace {

using testing::texts;

// The resize messages among `out`'s lines.
std::string resizes(const std::string& out) {
    // Walks `out` line by line and keeps each matching line with its newline, so an expected
    // string must end in "\n". A message of another type in the same answer is dropped, which lets
    // a test compare the whole result with "".
    std::string kept;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\n', at);
        const std::string line =
            out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (line.starts_with("{\"type\":\"resize\"")) kept += line;
        // A last line without a newline has been handled by now, and `end + 1` would wrap to 0 and
        // start over.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return kept;
}

// Every occurrence of `needle` in `text`.
size_t count(std::string_view text, std::string_view needle) {
    // The search resumes one character after the last hit, so overlapping hits count too: "aa"
    // occurs twice in "aaa".
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1))
        ++n;
    return n;
}

// A renderer with the real layout driving and the report entries; the
// client decodes images as 20 x 10 unless told otherwise.
struct Reports : testing::ScriptedRenderer {
    // The services are installed before `start`, which builds the renderer over them. Id 1000 then
    // stands for the body, and its zero margin lets a block child be the full 320 px wide, which
    // the expected widths rely on.
    void SetUp() override {
        install_layout_services(*services);
        install_report_services(*services);
        start();
        send(R"({"type":"ops","ops":[{"op":"el","id":1000,"adopt":"body"},
                 {"op":"style","id":1000,"name":"margin","value":"0"}]})");
    }

    // Hands one message to the renderer and returns the text of what it answers. A message that
    // doesn't parse fails the test and gives an empty string instead of reaching the renderer.
    std::string send(std::string_view message) {
        std::optional<json::JsonValue> v = json::parse(message);
        EXPECT_TRUE(v.has_value()) << message;
        if (!v) return {};
        return texts(r->handle_message(*v));
    }
    // Wraps a JSON array of ops in an "ops" message; the caller supplies the brackets.
    std::string ops(std::string_view batch) {
        return send(R"({"type":"ops","ops":)" + std::string(batch) + "}");
    }
    // An img under the body with the source (which needs no escaping).
    std::string add_img(int64_t id, std::string_view source) {
        // One batch creates the element, sets its source and inserts it, so the answer holds all
        // that the image caused.
        const std::string n = std::to_string(id);
        return ops(R"([{"op":"el","id":)" + n + R"(,"tag":"img"},{"op":"attr","id":)" + n +
                   R"(,"name":"src","value":")" + std::string(source) + R"("},{"op":"ins","id":)" +
                   n + R"(,"parent":1000}])");
    }
};

// Each message ends with a comparison of the observed nodes' sizes with those last reported. The
// order of the messages matters, since each expectation is relative to the report before it.
TEST_F(Reports, AnObservedNodeReportsItsLaidOutSizeAndThenOnlyItsChanges) {
    ops(R"([{"op":"el","id":10,"tag":"div"},{"op":"ins","id":10,"parent":1000},
            {"op":"style","id":10,"name":"width","value":"120px"},
            {"op":"style","id":10,"name":"height","value":"30px"}])");
    r->events.observe(10);
    // A node without a box counts as 0 x 0. It is listed in the first report and then stays
    // silent, as that size doesn't change.
    r->events.observe(77);  // never in the layout
    EXPECT_EQ(resizes(send(R"({"type":"listen","types":[]})")),
              "{\"type\":\"resize\",\"entries\":[{\"id\":10,\"width\":120,\"height\":30},"
              "{\"id\":77,\"width\":0,\"height\":0}]}\n");
    // Nothing changed: no entry.
    EXPECT_EQ(resizes(send(R"({"type":"listen","types":[]})")), "");
    // Changes that keep the content box: no entry.
    EXPECT_EQ(resizes(ops(R"([{"op":"style","id":10,"name":"color","value":"red"}])")), "");
    // Padding grows the outer box but leaves the content at 120 x 30, which shows that the content
    // box is what gets measured.
    EXPECT_EQ(resizes(ops(R"([{"op":"style","id":10,"name":"padding","value":"5px"}])")), "");
    EXPECT_EQ(resizes(ops(R"([{"op":"style","id":10,"name":"height","value":"50px"}])")),
              "{\"type\":\"resize\",\"entries\":[{\"id\":10,\"width\":120,\"height\":50}]}\n");
    // A width from the text it holds.
    EXPECT_EQ(resizes(ops(R"([{"op":"style","id":10,"name":"width","value":"auto"},
                               {"op":"style","id":10,"name":"display","value":"inline-block"},
                               {"op":"text","id":11,"data":"WWmm"},{"op":"ins","id":11,"parent":10}])")),
              "{\"type\":\"resize\",\"entries\":[{\"id\":10,\"width\":12,\"height\":50}]}\n");
    // Out of the layout: reported once as 0 x 0.
    EXPECT_EQ(resizes(ops(R"([{"op":"style","id":10,"name":"display","value":"none"}])")),
              "{\"type\":\"resize\",\"entries\":[{\"id\":10,\"width\":0,\"height\":0}]}\n");
    EXPECT_EQ(resizes(send(R"({"type":"listen","types":[]})")), "");
}

// A decode that succeeds with a 0 x 0 image is still a load and not an error. The empty waiter
// list shows that the image isn't left waiting for a size.
TEST_F(Reports, ADecodedImageWithoutASizeStillLoads) {
    client->image_width = 0;
    client->image_height = 0;
    const std::string out = add_img(1, "data:image/png;base64,iVBORw0KGgo=");
    EXPECT_NE(out.find(R"({"type":"load","targetId":1,"naturalWidth":0,"naturalHeight":0})"),
              std::string::npos)
        << out;
    EXPECT_TRUE(r->events.image_waiters.empty());
}

// Without an element in the layout there is no size at all, which differs from a size of 0 x 0.
// The div has no width of its own, so it fills the 320 px, while its height comes from the style.
TEST_F(Reports, BoxSizeNeedsALaidOutElement) {
    EXPECT_FALSE(services->box_size(*r, 10).has_value());
    ops(R"([{"op":"el","id":10,"tag":"div"},{"op":"ins","id":10,"parent":1000},
            {"op":"style","id":10,"name":"height","value":"12px"}])");
    const std::optional<events::Size> size = services->box_size(*r, 10);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 320);
    EXPECT_EQ(size->height, 12);
    EXPECT_FALSE(services->box_size(*r, 11).has_value());
}

// The cases run in order on one renderer, so `requests` is a running total. The SVG case leaves it
// at 2, since its 48 x 48 size comes without a request. The GIF case raises it to 3 although
// decoding fails. The three refused sources after it never reach the client.
TEST_F(Reports, ImagesGetTheirLoadOrErrorEvent) {
    const struct {
        const char* source;
        bool decodes;
        const char* event;      // what the img's message holds
        const char* violation;  // a diagnostic, or none
        size_t requests;        // decoding requests to the client so far
    } cases[] = {
        {"data:image/png;base64,iVBORw0KGgo=", true,
         "{\"type\":\"load\",\"targetId\":1,\"naturalWidth\":20,\"naturalHeight\":10}", nullptr, 1},
        {" DATA:Image/JPEG ;base64,/9j/", true,
         "{\"type\":\"load\",\"targetId\":2,\"naturalWidth\":20,\"naturalHeight\":10}", nullptr, 2},
        {"data:image/svg+xml;utf8,<svg/>", true,
         "{\"type\":\"load\",\"targetId\":3,\"naturalWidth\":48,\"naturalHeight\":48}", nullptr, 2},
        {"data:image/gif;base64,R0lG", false, "{\"type\":\"error\",\"targetId\":4}", nullptr, 3},
        {"https://example.invalid/a.png", true, "{\"type\":\"error\",\"targetId\":5}",
         "{\"type\":\"violation\",\"detail\":\"image refused: https://example.invalid/a.png\"}", 3},
        {"data:text/html,<b>x</b>", true, "{\"type\":\"error\",\"targetId\":6}",
         "{\"type\":\"violation\",\"detail\":\"image refused: data:text/html,<b>x</b>\"}", 3},
        {"mw-canvas:1/10x10", true, "{\"type\":\"error\",\"targetId\":7}",
         "{\"type\":\"violation\",\"detail\":\"image refused: mw-canvas:1/10x10\"}", 3},
    };
    int64_t id = 1;
    for (const auto& c : cases) {
        // Set before the image is added, because the answer to the decoding request falls within
        // the same message.
        client->decodes = c.decodes;
        const std::string out = add_img(id, c.source);
        EXPECT_NE(out.find(c.event), std::string::npos) << c.source << "\n" << out;
        // One event per image: a failed image must not send a load as well, nor may an earlier
        // image be reported again.
        EXPECT_EQ(count(out, "targetId"), 1u) << c.source << "\n" << out;
        if (c.violation != nullptr)
            EXPECT_NE(out.find(c.violation), std::string::npos) << c.source << "\n" << out;
        else
            EXPECT_EQ(out.find("violation"), std::string::npos) << c.source << "\n" << out;
        EXPECT_EQ(client->images.size(), c.requests) << c.source;
        ++id;
    }
}

// The outcome is remembered by source and not by element. A second img with a known source gets
// its own event, but the client isn't asked again. A second img with a refused source gets its
// error, but the violation isn't repeated.
TEST_F(Reports, ASourceIsRegisteredOnceAndRefusedOnce) {
    const std::string first = add_img(1, "data:image/png;base64,AAAA");
    const std::string second = add_img(2, "data:image/png;base64,AAAA");
    EXPECT_NE(first.find("{\"type\":\"load\",\"targetId\":1,"), std::string::npos) << first;
    EXPECT_NE(second.find("{\"type\":\"load\",\"targetId\":2,"), std::string::npos) << second;
    // Still one request after two images with the same source.
    EXPECT_EQ(client->images.size(), 1u);
    EXPECT_NE(add_img(3, "blob:x").find("image refused: blob:x"), std::string::npos);
    const std::string again = add_img(4, "blob:x");
    EXPECT_NE(again.find("{\"type\":\"error\",\"targetId\":4}"), std::string::npos) << again;
    EXPECT_EQ(again.find("violation"), std::string::npos) << again;
    // A changed source is looked up anew.
    const std::string changed =
        ops(R"([{"op":"attr","id":4,"name":"src","value":"data:image/webp;base64,UklG"}])");
    EXPECT_NE(changed.find("{\"type\":\"load\",\"targetId\":4,"), std::string::npos) << changed;
    EXPECT_EQ(client->images.size(), 2u);
}

// The length 31 is spelled out because a view made from the bare literal would end at the NUL. The
// 26 characters before it are what the client must receive.
TEST_F(Reports, ASourceIsReadUpToItsFirstNul) {
    const std::optional<shadow::DecodedImage> image =
        services->image_size(*r, std::string_view("data:image/png;base64,AAAA\0junk", 31));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->handle, 1u);
    EXPECT_EQ(image->width, 20);
    EXPECT_EQ(image->height, 10);
    ASSERT_EQ(client->images.size(), 1u);
    EXPECT_EQ(client->images[0].second, "data:image/png;base64,AAAA");
    // The source without the tail counts as the same image, so the request list stays at one. The
    // cut therefore comes before the lookup.
    EXPECT_TRUE(services->image_size(*r, "data:image/png;base64,AAAA").has_value());
    EXPECT_EQ(client->images.size(), 1u);
}

}  // namespace
}  // namespace renderer
