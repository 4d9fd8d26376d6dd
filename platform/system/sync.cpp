/*
 * Lends the caller's already locked mutex to a std::unique_lock for the wait, then takes it back
 * with release(), so that the destructor does not unlock it.
 */
#include "platform/system/sync.h"

#include <chrono>

namespace platform {

void CondVar::wait(Lock& lock) {
    std::unique_lock<std::mutex> held(lock.mutex_, std::adopt_lock);
    cond_.wait(held);
    held.release();
}

bool CondVar::wait_for_ms(Lock& lock, uint32_t millis) {
    std::unique_lock<std::mutex> held(lock.mutex_, std::adopt_lock);
    std::cv_status status = cond_.wait_for(held, std::chrono::milliseconds(millis));
    held.release();
    return status == std::cv_status::no_timeout;
}

}  // namespace platform
