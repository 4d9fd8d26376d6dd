#include "platform/system/random.h"

#include <windows.h>
#include <bcrypt.h>

namespace platform {

bool random_bytes(uint8_t* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ULONG chunk = length - done > 0x100000 ? 0x100000 : ULONG(length - done);
        if (BCryptGenRandom(nullptr, buffer + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
            return false;
        done += chunk;
    }
    return true;
}

}  // namespace platform
