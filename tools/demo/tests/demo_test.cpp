// The demonstration run as a user runs it: it must succeed and show the
// session's steps in order.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

TEST(HelperDemo, ShowsTheWholeSessionAndSucceeds) {
    FILE* out = ::popen(MW_DEMO_PROGRAM " 2>&1", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, got);
    int status = ::pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;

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
