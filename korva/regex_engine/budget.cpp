/*
 * Takes over when a charge uses up the current chunk: settles the shortfall against the reserve,
 * tests the stack cap and the interrupt, then deals the next chunk.
 */
#include "korva/regex_engine/budget.h"

#include <algorithm>

namespace korva::regex_engine {

bool regex_budget_refill(StepBudget& b, uint64_t need, uint32_t stack_length) {
    // With the chunk at zero each later charge comes back here, so a stopped budget keeps
    // answering false.
    b.chunk = 0;
    if (b.status != BudgetStatus::Running) return false;
    if (need >= b.reserve) {
        b.status = BudgetStatus::StepsExhausted;
        return false;
    }
    b.reserve -= need;
    const uint64_t depth = static_cast<uint64_t>(stack_length) + b.outer_depth;
    if (std::min<uint64_t>(depth, UINT32_MAX) > b.stack_cap) {
        b.status = BudgetStatus::StackOverCap;
        return false;
    }
    if (b.interrupt && b.interrupt->should_stop(b.interrupt->context)) {
        b.status = BudgetStatus::Interrupted;
        return false;
    }
    b.chunk = std::min(b.reserve, b.chunk_size);
    b.reserve -= b.chunk;
    return true;
}

uint32_t regex_stack_cap(std::optional<uint64_t> heap_limit, uint64_t bytes_in_use) {
    if (!heap_limit) return kMaxStackCap;
    // Use beyond the limit counts as nothing left instead of wrapping around.
    const uint64_t left = *heap_limit > bytes_in_use ? *heap_limit - bytes_in_use : 0;
    return static_cast<uint32_t>(std::clamp<uint64_t>(left / 40, kMinStackCap, kMaxStackCap));
}

}  // namespace korva::regex_engine
