#include "korva/regex_engine/budget.h"

#include <gtest/gtest.h>

#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;

StepBudget small_budget(uint64_t chunk, uint64_t reserve) {
    StepBudget b;
    b.chunk = chunk;
    b.chunk_size = chunk;
    b.reserve = reserve;
    return b;
}

TEST(StepBudget, StartsWithTwoHundredMillionSteps) {
    StepBudget b;
    EXPECT_EQ(b.chunk, 4096u);
    EXPECT_EQ(b.reserve, 199'995'904u);
    EXPECT_EQ(b.stack_cap, 4'194'304u);
    EXPECT_EQ(b.status, BudgetStatus::Running);
}

TEST(StepBudget, TheLastStepIsNeverUsed) {
    // 199,999,999 single steps of the standard budget pass, the next is refused.
    StepBudget b;
    ASSERT_TRUE(charge_steps(b, 199'999'998, 1));
    EXPECT_TRUE(charge_steps(b, 1, 1));
    EXPECT_FALSE(charge_steps(b, 1, 1));
    EXPECT_EQ(b.status, BudgetStatus::StepsExhausted);

    // The same one step at a time, with chunks of 4 out of 10 steps.
    StepBudget s = small_budget(4, 6);
    int passed = 0;
    while (charge_steps(s, 1, 1)) ++passed;
    EXPECT_EQ(passed, 9);
    EXPECT_EQ(s.status, BudgetStatus::StepsExhausted);
}

TEST(StepBudget, ChargeCoveringTheChunkExactlyRefillsWithNeedZero) {
    StepBudget b = small_budget(8, 8);
    EXPECT_TRUE(charge_steps(b, 8, 1));  // need 0 while reserve is left
    EXPECT_EQ(b.chunk, 8u);
    EXPECT_EQ(b.reserve, 0u);
    EXPECT_TRUE(charge_steps(b, 7, 1));
    EXPECT_FALSE(charge_steps(b, 1, 1));  // need 0 with nothing in reserve
    EXPECT_EQ(b.status, BudgetStatus::StepsExhausted);
}

TEST(StepBudget, StopsAreFinal) {
    StepBudget b = small_budget(4, 100);
    b.stack_cap = 10;
    EXPECT_TRUE(charge_steps(b, 3, 11));  // the cap is only checked at a refill
    EXPECT_FALSE(charge_steps(b, 1, 11));
    EXPECT_EQ(b.status, BudgetStatus::StackOverCap);
    EXPECT_FALSE(charge_steps(b, 0, 0));
    EXPECT_FALSE(regex_budget_refill(b, 0, 0));
    EXPECT_EQ(b.status, BudgetStatus::StackOverCap);
}

TEST(StepBudget, StackCapCountsEnclosingRunsWithSaturation) {
    StepBudget b = small_budget(1, 100);
    b.stack_cap = 10;
    b.outer_depth = 6;
    EXPECT_TRUE(regex_budget_refill(b, 0, 4));
    EXPECT_FALSE(regex_budget_refill(b, 0, 5));
    EXPECT_EQ(b.status, BudgetStatus::StackOverCap);

    StepBudget s = small_budget(1, 100);
    s.outer_depth = UINT32_MAX;
    s.stack_cap = UINT32_MAX - 1;
    EXPECT_FALSE(regex_budget_refill(s, 0, 5));
    EXPECT_EQ(s.status, BudgetStatus::StackOverCap);
}

TEST(StepBudget, InterruptCallbackIsAskedAtRefills) {
    struct Host {
        int calls = 0;
        int stop_at = 3;
    } host;
    StepBudget b = small_budget(4, 1000);
    b.interrupt = InterruptCallback{&host, [](void* h) {
                                        auto* self = static_cast<Host*>(h);
                                        return ++self->calls == self->stop_at;
                                    }};
    int passed = 0;
    while (charge_steps(b, 1, 1)) ++passed;
    EXPECT_EQ(host.calls, 3);
    EXPECT_EQ(passed, 3 + 4 + 4);  // the first chunk, then two refills that were allowed
    EXPECT_EQ(b.status, BudgetStatus::Interrupted);
}

TEST(StepBudget, StackCapFromTheHeapLimit) {
    struct Case {
        std::optional<uint64_t> limit;
        uint64_t in_use;
        uint32_t cap;
    } cases[] = {
        {std::nullopt, 123, 4'194'304}, {1'080'000, 1'000'000, 4096},  // 2,000 clamped up
        {400'000'000, 0, 4'194'304},                                   // 10,000,000 clamped down
        {2'000'000, 1'000'000, 25'000}, {1'000, 5'000, 4096},          // over the limit already
    };
    for (const Case& c : cases) EXPECT_EQ(regex_stack_cap(c.limit, c.in_use), c.cap);
}

// Steps spent in the whole walk over start positions: one per instruction.
// Positions at which the first character cannot match are skipped unrun.
// (A class, not a literal, follows the b: a literal would let the search
// pass over the failing position unrun too.)
TEST(MatchBudget, FailedAttemptsSpendTheSharedBudget) {
    auto program = compile_tree(seq_of(ch('b'), bracket({{'c', 'd'}})));
    ExecResult r = exec(program, u"bbc");
    EXPECT_EQ(render(r), "[1,3)");
    EXPECT_EQ(r.steps_used, 2u + 3u);
    ExecResult skipped = exec(program, u"aabc");
    EXPECT_EQ(render(skipped), "[2,4)");
    EXPECT_EQ(skipped.steps_used, 3u);
    // A pattern that can match empty runs at every position.
    auto anywhere = compile_tree(loop1(ch('b'), 0, std::nullopt));
    ExecResult every = exec(anywhere, u"ab", 0, false);
    EXPECT_EQ(render(every), "[0,0)");

    // A back-reference is charged its length, a character loop the units it scanned.
    auto counted =
        compile_tree(seq_of(group(0, text("ab")), backref(1), loop1(ch('x'), 0, std::nullopt)));
    ExecResult c = exec(counted, u"ababxxx");
    EXPECT_EQ(render(c), "[0,7) 1=[0,2)");
    EXPECT_EQ(c.steps_used,
              6u + 2u + 3u + 1u);  // 6 instructions, the back-reference, the loop, Goal
}

// A chunk past the range of a 32-bit word: the matcher counts its steps in
// a word of the machine's and leaves the rest in the chunk, so each run (a
// nested lookahead run, a back-reference's charge, a character loop's)
// spends as many steps as with the standard chunk.
TEST(MatchBudget, ChunkPastAWordLosesNoSteps) {
    const struct {
        const char* name;
        RegexNode (*tree)();
        std::u16string subject;
    } cases[] = {
        {"b[cd]",
         [] {
             return seq_of(ch('b'), bracket({{'c', 'd'}}));
         },
         u"abbc"},
        {"(ab)\\1x*",
         [] { return seq_of(group(0, text("ab")), backref(1), loop1(ch('x'), 0, std::nullopt)); },
         u"ababxxx"},
        {"a(?=b*c)",
         [] {
             return seq_of(ch('a'), look(seq_of(loop(ch('b'), 0, std::nullopt), ch('c')), false));
         },
         u"aabbbc"},
    };
    for (const auto& c : cases) {
        auto program = compile_tree(c.tree());
        const ExecResult standard = exec(program, c.subject);
        ASSERT_NE(render(standard), "none") << c.name;
        for (const uint64_t chunk : {uint64_t{1} << 32, (uint64_t{1} << 33) + 5, UINT64_MAX}) {
            const ExecResult wide = exec(program, c.subject, 0, false, small_budget(chunk, 0));
            EXPECT_EQ(render(wide), render(standard)) << c.name << " " << chunk;
            EXPECT_EQ(wide.steps_used, standard.steps_used) << c.name << " " << chunk;
        }
    }
}

TEST(MatchBudget, BackReferenceLengthCanExhaustTheSteps) {
    auto program = compile_tree(seq_of(group(0, text("aaaa")), backref(1)));
    const std::u16string subject(8, u'a');
    // Of ten steps, seven instructions leave three: fewer than the back-reference's four.
    EXPECT_EQ(exec(program, subject, 0, true, small_budget(4, 6)).status,
              BudgetStatus::StepsExhausted);
    ExecResult enough = exec(program, subject, 0, true, small_budget(4, 10));
    EXPECT_EQ(render(enough), "[0,8) 1=[0,4)");
}

RegexNode catastrophic() {  // (a+)+b
    return seq_of(loop(group(0, loop1(ch('a'), 1, std::nullopt)), 1, std::nullopt, true, {0, 1}),
                  ch('b'));
}

TEST(MatchBudget, CatastrophicBacktrackingRunsOutOfSteps) {
    auto program = compile_tree(catastrophic());
    // The b the pattern needs is in the subject, so the search must run.
    ExecResult r =
        exec(program, std::u16string(40, u'a') + u"cb", 0, false, small_budget(4096, 1'000'000));
    EXPECT_EQ(r.status, BudgetStatus::StepsExhausted);
    EXPECT_FALSE(r.match);
    EXPECT_EQ(r.steps_used, 4096u + 1'000'000u);
    // With a b at the end it matches at once.
    EXPECT_EQ(render(exec(program, std::u16string(40, u'a') + u"b")), "[0,41) 1=[0,40)");
}

TEST(MatchBudget, BacktrackStackCap) {
    auto program = compile_tree(loop(ch('a'), 0, std::nullopt));  // two entries per iteration
    const std::u16string subject(20000, u'a');
    StepBudget capped;
    capped.stack_cap = 4096;
    EXPECT_EQ(exec(program, subject, 0, false, capped).status, BudgetStatus::StackOverCap);
    EXPECT_EQ(render(exec(program, subject)), "[0,20000)");
}

TEST(MatchBudget, StackCapCountsTheStackOfTheEnclosingRun) {
    // (?:a)*(?=(?:b)*c): the outer loop leaves about 3,000 entries, the
    // lookahead's own run about 2,000; only together are they over 4,096.
    auto program =
        compile_tree(seq_of(loop(ch('a'), 0, std::nullopt),
                            look(seq_of(loop(ch('b'), 0, std::nullopt), ch('c')), false)));
    const std::u16string subject = std::u16string(1500, u'a') + std::u16string(1000, u'b') + u"c";
    StepBudget capped = small_budget(64, 1'000'000);
    capped.stack_cap = 4096;
    EXPECT_EQ(exec(program, subject, 0, false, capped).status, BudgetStatus::StackOverCap);
    capped.stack_cap = 6000;
    EXPECT_EQ(render(exec(program, subject, 0, false, capped)), "[0,1500)");
}

TEST(MatchBudget, HostStopEndsTheMatchWithinOneChunk) {
    struct Host {
        const StepBudget* budget = nullptr;
        int calls = 0;
        uint64_t left_at_request = 0;
        uint64_t left_at_stop = 0;
    } host;
    StepBudget budget;
    budget.interrupt = InterruptCallback{
        &host, [](void* h) {
            auto* self = static_cast<Host*>(h);
            const uint64_t left = self->budget->chunk + self->budget->reserve;
            if (++self->calls < 5) {
                self->left_at_request = left;  // the stop arrives after this check
                return false;
            }
            self->left_at_stop = left;
            return true;
        }};
    auto program = compile_tree(catastrophic());
    Backtracker bt(program, budget);
    host.budget = &bt.budget();
    const std::string subject(40, 'a');
    const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()), 40, false};
    EXPECT_FALSE(bt.run_bytes(in, 0, 0).matched);
    EXPECT_EQ(bt.budget().status, BudgetStatus::Interrupted);
    EXPECT_EQ(bt.stack_size(), 1u);
    EXPECT_LE(host.left_at_request - host.left_at_stop, 4096u);
}

}  // namespace
}  // namespace korva::regex_engine
