/*
 * Fills the buffer from getrandom piece by piece, since one call may deliver fewer bytes than
 * asked.
 */
#include "platform/system/random.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool random_bytes(uint8_t* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t got = getrandom(buffer + done, length - done, 0);
        if (got < 0) {
            // A signal cut the call short before any byte arrived, so ask again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace platform
