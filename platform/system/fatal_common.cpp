/*
 * Sends the message in separate unbuffered writes, so no joined string has to be allocated before
 * the abort.
 */
#include <cstdlib>

#include "platform/system/fatal.h"

namespace platform {

void fatal_stop(std::string_view message) {
    write_stderr(message);
    write_stderr("\n");
    std::abort();
}

void fatal_stop(std::string_view first, std::string_view second) {
    write_stderr(first);
    write_stderr(second);
    write_stderr("\n");
    std::abort();
}

}  // namespace platform
