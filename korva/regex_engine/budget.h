// The step budget of one execution of a pattern: steps handed out in chunks,
// a cap on backtrack entries and an interrupt callback, the latter two tested
// once per chunk.
#pragma once

#include <cstdint>
#include <optional>

namespace korva::regex_engine {

enum class BudgetStatus : uint8_t {
    StepsExhausted = 0,
    StackOverCap = 1,
    Interrupted = 2,
    Running = 3,
};

// Answers true when the execution must stop.
struct InterruptCallback {
    void* context;
    bool (*should_stop)(void* context);
};

inline constexpr uint64_t kStepChunk = 4096;
inline constexpr uint64_t kTotalSteps = 200'000'000;
inline constexpr uint32_t kMinStackCap = 4096;
inline constexpr uint32_t kMaxStackCap = 4'194'304;

struct StepBudget {
    uint64_t chunk = kStepChunk;
    uint64_t reserve = kTotalSteps - kStepChunk;
    uint64_t chunk_size = kStepChunk;
    std::optional<InterruptCallback> interrupt;
    uint32_t stack_cap = kMaxStackCap;
    uint32_t outer_depth = 0;
    BudgetStatus status = BudgetStatus::Running;
};

// Decides at a chunk boundary whether the run may go on; need is the part of
// a charge that the current chunk did not cover.
bool regex_budget_refill(StepBudget& budget, uint64_t need, uint32_t stack_length);

// Charges n steps: inline while the chunk covers them.
inline bool charge_steps(StepBudget& budget, uint64_t n, uint32_t stack_length) {
    if (n < budget.chunk) {
        budget.chunk -= n;
        return true;
    }
    return regex_budget_refill(budget, n - budget.chunk, stack_length);
}

// The backtrack-entry cap of one execution: 40 bytes of the memory left under
// the heap limit per entry, between 4,096 and 4,194,304; the maximum without
// a limit.
uint32_t regex_stack_cap(std::optional<uint64_t> heap_limit, uint64_t bytes_in_use);

}  // namespace korva::regex_engine
