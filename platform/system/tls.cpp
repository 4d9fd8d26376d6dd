#include "platform/system/tls.h"

#include "platform/system/fatal.h"

namespace platform {

TlsSlot::TlsSlot(void (*exit_hook)(void*)) {
    if (pthread_key_create(&key_, exit_hook) != 0)
        fatal_stop("platform::TlsSlot: no thread-local slot left");
}

TlsSlot::~TlsSlot() { pthread_key_delete(key_); }

}  // namespace platform
