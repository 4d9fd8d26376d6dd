/*
 * Keeps the calling thread's flags as a stack threaded through the scope objects, which must
 * therefore close in reverse order of opening. An inner scope hides the outer flags, even when its
 * own are null.
 */
#include "vireolay/base/cancel.h"

namespace vireolay {
namespace {

// The flags of the thread's innermost open scope.
thread_local const std::atomic<bool>* t_cancel_flag = nullptr;
thread_local const uint8_t* t_own_flag = nullptr;

}  // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag, const uint8_t* own)
    : previous_(t_cancel_flag), previous_own_(t_own_flag) {
    t_cancel_flag = flag;
    t_own_flag = own;
}

CancelScope::~CancelScope() {
    t_cancel_flag = previous_;
    t_own_flag = previous_own_;
}

bool work_cancelled() {
    return (t_cancel_flag != nullptr && t_cancel_flag->load(std::memory_order_relaxed)) ||
           (t_own_flag != nullptr && *t_own_flag != 0);
}

}  // namespace vireolay
