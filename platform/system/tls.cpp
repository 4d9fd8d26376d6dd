/*
 * Wraps one pthread key per slot. At a thread's exit pthreads sets a non-null value to null and
 * then passes the old one to the hook.
 */
#include "platform/system/tls.h"

#include <pthread.h>

#include "platform/system/fatal.h"

namespace platform {

// The header stores the key as a uint32_t.
static_assert(sizeof(pthread_key_t) == sizeof(uint32_t));

TlsSlot::TlsSlot(void (*exit_hook)(void*)) {
    pthread_key_t key;
    if (pthread_key_create(&key, exit_hook) != 0)
        fatal_stop("platform::TlsSlot: no thread-local slot left");
    key_ = key;
}

TlsSlot::~TlsSlot() {
    // Runs no hook for values still set.
    pthread_key_delete(pthread_key_t(key_));
}

void* TlsSlot::get() const {
    return pthread_getspecific(pthread_key_t(key_));
}

void TlsSlot::set(void* value) {
    pthread_setspecific(pthread_key_t(key_), value);
}

}  // namespace platform
