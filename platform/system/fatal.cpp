/*
 * Writes raw bytes to descriptor 2, bypassing stdio and its buffers, and ends the process through
 * abort.
 */
#include "platform/system/fatal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

void write_stderr(std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(2, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A write may take only part of the text; continue with the rest.
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void fast_fail(unsigned code) {
    (void)code;
    std::abort();
}

}  // namespace platform
