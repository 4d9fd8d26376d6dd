// The demonstration run as a user runs it: it must succeed and show the
// session's steps in order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "helper/testing/helper_process.h"

namespace {

TEST(HelperDemo, ShowsTheWholeSessionAndSucceeds) {
    // Started as from a shell: nothing inherited, no confinement.
    helper::testing::HelperProcess demo(MW_DEMO_PROGRAM, {}, -1, {false, false});
    auto exit = demo.wait(std::chrono::seconds(120));
    ASSERT_TRUE(exit) << "the demonstration did not end";
    const std::string& text = exit->error_output;
    EXPECT_EQ(exit->code, 0) << text;

    const char* steps[] = {
        "client -> helper  hello: stream version 1",
        "helper -> client  hello accepted (kind 64): 1",
        "client -> helper  create runtime 1",
        "client -> helper  open runtime 1 with session configuration",
        R"(operation batch (kind 68): "[{"op":"text","id":4,"data":"Hello from a widget"})",
        "runtime 1: the widget has loaded (kind 84)",
        "client -> helper  tap 1 on runtime 1",
        R"("data":"1 tap")",
        "client -> helper  tap 2 on runtime 1",
        R"("data":"2 taps")",
        "client -> helper  close runtime 1",
        "client -> helper  end of stream",
        "helper exited with code 0, nothing on standard error",
    };
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        at = found;
    }
}

}  // namespace
