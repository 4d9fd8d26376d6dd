#include "sandbox/cpu_budget/cpu_budget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sandbox {
namespace {

using cpu_budget::admit;
using cpu_budget::charge;
using cpu_budget::usage;

CpuBudget hundred_per_second() {
    return CpuBudget::make(50, 100, 1000, 0);
}

TEST(CpuBudget, BucketWidthIsATenthOfTheWindowAndAtLeastOneMs) {
    EXPECT_EQ(CpuBudget::make(1, 1, 5, 0).bucket_width, 1);
    EXPECT_EQ(CpuBudget::make(1, 1, 1000, 0).bucket_width, 100);
    EXPECT_EQ(CpuBudget::make(1, 1, 0, 0).bucket_width, 1);
    EXPECT_EQ(CpuBudget::make(1, 1, std::nan(""), 0).bucket_width, 1);
    // A 5 ms window spans ten 1 ms buckets: a charge 9 ms ago still counts.
    CpuBudget b = CpuBudget::make(1, 100, 5, 0);
    charge(b, 7, 0);
    EXPECT_EQ(usage(b, 9), 7);
    EXPECT_EQ(usage(b, 10), 0);
}

TEST(CpuBudget, OverflowBecomesDebtRepaidWhenTheWindowHasRoom) {
    CpuBudget b = hundred_per_second();
    charge(b, 150, 0);
    EXPECT_EQ(b.amounts[0], 100);
    EXPECT_EQ(b.debt, 50);
    EXPECT_EQ(usage(b, 0), 150);
    // Bucket 0 still fills the window ending at bucket 1..9: no room.
    EXPECT_EQ(usage(b, 100), 150);
    EXPECT_EQ(b.debt, 50);
    EXPECT_EQ(usage(b, 900), 150);
    // At bucket 10 bucket 0 has left the window and the debt moves in.
    EXPECT_EQ(usage(b, 1000), 50);
    EXPECT_EQ(b.debt, 0);
    EXPECT_EQ(b.amounts[0], 50);
    EXPECT_EQ(b.stamps[0], 1000);
}

TEST(CpuBudget, DebtIsAtMostOneQuota) {
    CpuBudget b = hundred_per_second();
    charge(b, 10000, 0);
    EXPECT_EQ(b.debt, 100);
    EXPECT_EQ(usage(b, 0), 200);
}

TEST(CpuBudget, DebtIsForgivenOnlyAcrossAGapOfMoreThanTwentyBuckets) {
    // Called every few buckets the debt stays until it fits.
    CpuBudget kept = hundred_per_second();
    charge(kept, 300, 0);  // 100 in bucket 0, debt 100 (capped)
    for (double t = 300; t < 1000; t += 300) usage(kept, t);
    EXPECT_EQ(kept.debt, 100);
    usage(kept, 1000);
    EXPECT_EQ(kept.debt, 0);
    EXPECT_EQ(kept.amounts[0], 100);  // repaid into bucket 10
    // Twenty-five buckets later in one step: what fits is repaid, the rest dropped.
    CpuBudget gap = CpuBudget::make(50, 30, 1000, 0);
    charge(gap, 30, 0);
    charge(gap, 500, 0);  // nothing fits: debt 30
    EXPECT_EQ(gap.debt, 30);
    usage(gap, 2500);
    EXPECT_EQ(gap.debt, 0);
    EXPECT_EQ(gap.amounts[0], 30);  // bucket 10 took the repayment
    EXPECT_EQ(gap.stamps[0], 1000);
}

TEST(CpuBudget, NothingIsChargedForZeroNegativeOrNaN) {
    CpuBudget b = hundred_per_second();
    for (double a : {0.0, -5.0, std::nan("")}) charge(b, a, 10);
    EXPECT_EQ(usage(b, 10), 0);
    EXPECT_EQ(b.debt, 0);
}

TEST(CpuBudget, AdmitDefersOnlyTheDeferrableKindsWhileTheWindowIsFull) {
    CpuBudget b = hundred_per_second();
    Admission a = admit(b, 0, "timer");
    EXPECT_EQ(a.kind, Admission::Kind::run);
    EXPECT_EQ(a.task_limit, 50);
    charge(b, 100, 250);  // bucket 2 full
    for (const char* kind : {"event", "activation:3", "Timer", "visibility", ""})
        EXPECT_EQ(admit(b, 300, kind).kind, Admission::Kind::run) << kind;
    for (const char* kind : {"viewport", "bridge", "resize", "frame", "theme", "timer"}) {
        Admission d = admit(b, 300, kind);
        EXPECT_EQ(d.kind, Admission::Kind::defer) << kind;
        EXPECT_EQ(d.retry, 200 + 1000) << kind;  // bucket 2 leaves the window
    }
}

TEST(CpuBudget, DeferralWithOnlyDebtRetriesOneBucketLater) {
    CpuBudget b = CpuBudget::make(50, 100, 1000, 0);
    charge(b, 100, 0);
    charge(b, 100, 0);     // debt 100
    usage(b, 1000);        // bucket 0 leaves; debt repaid into bucket 10
    charge(b, 100, 1000);  // no room left: debt again
    // Only the repaid bucket 10 has an amount; its retry is 1000 + 1000.
    Admission d = admit(b, 1050, "frame");
    ASSERT_EQ(d.kind, Admission::Kind::defer);
    EXPECT_EQ(d.retry, 2000);
    // A budget full of debt alone (quota 0 means every window is full).
    CpuBudget none = CpuBudget::make(50, 0, 1000, 0);
    Admission e = admit(none, 5000, "timer");
    ASSERT_EQ(e.kind, Admission::Kind::defer);
    EXPECT_EQ(e.retry, 5100);
}

TEST(CpuBudget, DeferralEpisodes) {
    CpuBudget b = CpuBudget::make(50, 0, 1000, 10000);
    admit(b, 100, "timer");
    EXPECT_EQ(b.episode_start, 100);
    admit(b, 900, "timer");  // within one window: the episode goes on
    EXPECT_EQ(b.episode_start, 100);
    EXPECT_EQ(b.last_deferral, 900);
    admit(b, 2900, "timer");  // two windows later: a new episode
    EXPECT_EQ(b.episode_start, 2900);
}

TEST(CpuBudget, LayoutQueryMessages) {
    EXPECT_EQ(cpu_budget::layout_query_message("count", "boot"),
              "Layout query limit exceeded: more than 128 layout queries in one boot task");
    EXPECT_EQ(cpu_budget::layout_query_message("time", "timer"),
              "Layout query limit exceeded: host queries blocked the renderer for more than 1000 "
              "ms in one timer task");
}

}  // namespace
}  // namespace sandbox
