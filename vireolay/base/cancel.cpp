#include "vireolay/base/cancel.h"

namespace vireolay {
namespace {

// The flag of the thread's innermost open scope.
thread_local const std::atomic<bool>* t_cancel_flag = nullptr;

}  // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(t_cancel_flag) {
    t_cancel_flag = flag;
}

CancelScope::~CancelScope() {
    t_cancel_flag = previous_;
}

bool work_cancelled() {
    return t_cancel_flag != nullptr && t_cancel_flag->load(std::memory_order_relaxed);
}

}  // namespace vireolay
