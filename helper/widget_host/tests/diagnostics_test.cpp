/*
 * Tests how diagnostics are grouped by kind and kept within bounds. Reports go through
 * DiagRecorder into a StatusRecord, whose listener copies each call into a list, so a test can
 * compare what was stored with what was announced. The limits checked are 50 texts per kind and 64
 * kinds, the last place being kept for the reserved kind that collects what no longer fits. The
 * later tests cover a listener that reports again and reports from several threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "helper/widget_host/served.h"

namespace helper {
namespace {

std::string kind_name(int i) {
    // Starting at 100 keeps the names distinct and equally long: 0 gives kind-100 and 62 gives
    // kind-162.
    return "kind-" + std::to_string(100 + i);
}

struct Recorded {
    std::vector<std::pair<std::string, std::string>> calls;
};

class DiagTest : public ::testing::Test {
  protected:
    void SetUp() override {
        status.listener = [this](std::string_view k, std::string_view t) {
            // The views are copied into strings, since they need not outlive the call.
            seen.calls.emplace_back(std::string(k), std::string(t));
        };
    }
    void report(std::string_view k, std::string_view t) { DiagRecorder::report(status, k, t); }
    // Reads the map without taking a lock, so call it when no other thread is reporting.
    const std::map<std::string, DiagEntry, std::less<>>& kinds() {
        return status.fields.diagnostics.kinds;
    }

    StatusRecord status;
    Recorded seen;
};

TEST_F(DiagTest, CountsPerKindAndKeepsTheFirstFiftyTexts) {
    for (int i = 0; i < 51; ++i) report("backlog-limit", "text " + std::to_string(i));
    report("renderer-violation", "v");
    // The 51st report raises the count but its text, "text 50", is not kept. The listener hears of
    // all 52 reports, including the one whose text was dropped.
    const DiagEntry& e = kinds().at("backlog-limit");
    EXPECT_EQ(e.count, 51u);
    ASSERT_EQ(e.texts.size(), 50u);
    EXPECT_EQ(e.texts.front(), "text 0");
    EXPECT_EQ(e.texts.back(), "text 49");
    EXPECT_EQ(kinds().at("renderer-violation").count, 1u);
    EXPECT_EQ(seen.calls.size(), 52u);
}

TEST_F(DiagTest, SixtyThirdKindIsAdmittedAndTheNextFolds) {
    for (int i = 0; i < 63; ++i) report(kind_name(i), "t");
    EXPECT_EQ(kinds().size(), 63u);
    EXPECT_FALSE(kinds().contains(kDiagKindDropped));

    report("late-kind", "late text");
    EXPECT_FALSE(kinds().contains("late-kind"));
    const DiagEntry& dropped = kinds().at(std::string(kDiagKindDropped));
    EXPECT_EQ(dropped.count, 1u);
    ASSERT_EQ(dropped.texts.size(), 1u);
    // A folded report keeps its kind as a prefix of the text, so the origin can still be read.
    EXPECT_EQ(dropped.texts[0], "late-kind: late text");
    EXPECT_EQ(kinds().size(), 64u);
    // The listener sees the kind as it was reported.
    EXPECT_EQ(seen.calls.back(),
              std::make_pair(std::string("late-kind"), std::string("late text")));

    // A kind already present is counted under itself, whatever the size.
    report(kind_name(5), "again");
    EXPECT_EQ(kinds().at(kind_name(5)).count, 2u);
    EXPECT_EQ(kinds().size(), 64u);
}

TEST_F(DiagTest, WithTheReservedKindPresentANewKindNeedsRoomForItself) {
    report(kDiagKindDropped, "own text");
    // The reserved kind is already in the map, so 62 more make 63 and one place is left for a new
    // kind.
    for (int i = 0; i < 62; ++i) report(kind_name(i), "t");
    EXPECT_EQ(kinds().size(), 63u);
    report("fits", "x");  // the map then holds 64
    EXPECT_TRUE(kinds().contains("fits"));
    report("does-not-fit", "y");
    EXPECT_FALSE(kinds().contains("does-not-fit"));
    const DiagEntry& dropped = kinds().at(std::string(kDiagKindDropped));
    EXPECT_EQ(dropped.count, 2u);
    EXPECT_EQ(dropped.texts, (std::vector<std::string>{"own text", "does-not-fit: y"}));
    EXPECT_EQ(kinds().size(), 64u);
}

TEST_F(DiagTest, TheReservedKindIsStoredWithoutAPrefixEvenInAFullMap) {
    for (int i = 0; i < 63; ++i) report(kind_name(i), "t");
    // Takes the 64th place itself; being the reserved kind, it is not folded and gets no prefix.
    report(kDiagKindDropped, "plain");
    EXPECT_EQ(kinds().at(std::string(kDiagKindDropped)).texts, (std::vector<std::string>{"plain"}));
    EXPECT_EQ(kinds().size(), 64u);
}

TEST_F(DiagTest, ListenerMayReportAgainAndWaitersWake) {
    bool nested = false;
    status.listener = [&](std::string_view k, std::string_view) {
        if (k == "outer" && !nested) {
            nested = true;
            // Reports to the same record from within a report, so the listener has to be called in
            // a way that allows this.
            DiagRecorder::report(status, "inner", "from the listener");
        }
    };
    // Passes whether the wait begins before or after "inner" is stored, because the condition
    // looks at the state and not at a wakeup.
    std::thread waiter([&] {
        EXPECT_TRUE(status.wait_until(
            [](const ServedStatus& s) { return s.diagnostics.kinds.contains("inner"); }, 10.0));
    });
    report("outer", "o");
    waiter.join();
    EXPECT_EQ(kinds().at("inner").count, 1u);
}

TEST_F(DiagTest, ConcurrentReportsAreAllCounted) {
    std::vector<std::thread> threads;
    // The recording listener appends to a plain vector, which four threads must not do at once. It
    // also shows that reporting works without a listener.
    status.listener = nullptr;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) report("same", "x");
        });
    for (auto& th : threads) th.join();
    // 4 threads * 200 reports; a lost update would give less than 800.
    EXPECT_EQ(kinds().at("same").count, 800u);
    EXPECT_EQ(kinds().at("same").texts.size(), 50u);
}

}  // namespace
}  // namespace helper
