/*
 * Checks when a renderer sends its "size" message: once for each change of the reported values,
 * and not for a repeat. The last reported values are kept in the renderer, so consecutive calls on
 * the same one build on each other.
 */
#include <cmath>
#include <limits>

#include "widget/renderer/tests/fixture.h"

namespace renderer {
namespace {

glue::RendererSetup plain_setup() {
    glue::RendererSetup setup;
    setup.width = 300;
    setup.device_pixel_ratio = 2;
    setup.clock = [] { return 0.0; };
    return setup;
}

// Reports once per height and returns the messages sent, so the length of the result tells how
// many of the heights counted as a change.
std::vector<std::string> sizes(Renderer& r, const std::vector<double>& content_heights) {
    std::vector<std::string> out;
    for (double h : content_heights) {
        r.content_height = h;
        glue::Outgoing o;
        r.report_viewport(o);
        for (const json::JsonValue& m : o.messages) out.push_back(testing::to_text(m));
    }
    return out;
}

TEST(Viewport, SizeEventsFollowChanges) {
    Renderer r(plain_setup(), std::make_shared<Services>());
    // The first report after Open comes before any document.
    EXPECT_EQ(
        sizes(r, {0}),
        std::vector<std::string>{
            R"({"type":"size","width":300,"height":0,"innerWidth":300,"innerHeight":50,"dpr":2})"});
    // The change from 0 to 100 is reported and the second 100 is not.
    EXPECT_EQ(sizes(r, {100, 100}).size(), 1u);
    EXPECT_EQ(sizes(r, {101, 100}).size(), 2u);
    // The content height is still 100, so the inner height alone causes this report.
    r.layout_viewport_height = 120;
    EXPECT_EQ(
        sizes(r, {100}),
        std::vector<std::string>{
            R"({"type":"size","width":300,"height":100,"innerWidth":300,"innerHeight":120,"dpr":2})"});
}

// A NaN is unequal even to itself, so the comparison with the last report sees a change each time.
TEST(Viewport, ANotANumberRatioAlwaysReports) {
    Renderer r(plain_setup(), std::make_shared<Services>());
    r.device_pixel_ratio = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sizes(r, {10, 10, 10}).size(), 3u);
}

// With no outgoing list at hand the message is stored in `pending_reports`, and the second call
// adds nothing because the values are the same.
TEST(Viewport, WithoutAListTheReportWaits) {
    Renderer r(plain_setup(), std::make_shared<Services>());
    r.report_viewport_pending();
    r.report_viewport_pending();
    ASSERT_EQ(r.pending_reports.size(), 1u);
    EXPECT_EQ(r.pending_reports[0].get("type")->as_string(), "size");
}

}  // namespace
}  // namespace renderer
