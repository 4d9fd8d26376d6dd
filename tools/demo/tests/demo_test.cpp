// The demonstration run as a user runs it: it must succeed and show the
// session's steps in order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "helper/testing/helper_process.h"

namespace {

TEST(HelperDemo, ShowsTheWholeSessionAndSucceeds) {
    // Started as from a shell: nothing inherited, no confinement.
    helper::testing::HelperProcess demo(MW_DEMO_PROGRAM, {}, -1, helper::testing::HelperConfinement::none());
    auto exit = demo.wait(std::chrono::seconds(120));
    ASSERT_TRUE(exit) << "the demonstration did not end";
    const std::string& text = exit->error_output;
    EXPECT_EQ(exit->code, 0) << text;

    const char* steps[] = {
        "client -> helper  hello (kind 1): stream version 1",
        "helper -> client  hello accepted (kind 64): 1",
        "client -> helper  runtime 1: create (kind 2)",
        "client -> helper  runtime 1: open (kind 3): widget page",
        R"(operation batch (kind 68): "[{"op":"text","id":4,"data":"Hello from a widget"})",
        "runtime 1: the widget has loaded (kind 84)",
        "client -> helper  runtime 1: event for the widget (kind 4): tap 1",
        R"("data":"1 tap")",
        "client -> helper  runtime 1: event for the widget (kind 4): tap 2",
        R"("data":"2 taps")",
        "client -> helper  runtime 1: close (kind 21)",
        "client -> helper  end of the stream",
        "helper exited with code 0, nothing on standard error",
    };
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        at = found;
    }
    // Every frame, either way, is named with its kind; the status report's
    // figures carry their names and units.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Standard error ends its lines with CR LF on Windows.
        if (line.ends_with('\r')) line.pop_back();
        if (line.starts_with("client -> helper") || line.starts_with("helper -> client")) {
            const bool named = line.find(" (kind ") != std::string::npos ||
                               line == "client -> helper  end of the stream (no more frames)";
            EXPECT_TRUE(named) << "a frame without its kind's name: " << line;
        }
        start = end + 1;
    }
    const size_t report = text.find("runtime 1: status (kind 85): cpu ");
    ASSERT_NE(report, std::string::npos) << text;
    const std::string status_line = text.substr(report, text.find('\n', report) - report);
    for (const char* figure : {" ms, tasks ", " bytes, operations ", ", queries ", ", query time ",
                               ", cache hits ", ", cache misses ", ", deferred messages ",
                               ", cpu in the budget window ", ", validator time "})
        EXPECT_NE(status_line.find(figure), std::string::npos) << figure << " in " << status_line;
}

}  // namespace
