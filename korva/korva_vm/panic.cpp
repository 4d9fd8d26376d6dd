/*
 * Prints a fatal message and its source location to stderr, flushes the stream and aborts the
 * process.
 */
#include "korva/korva_vm/panic.h"

#include <cstdio>
#include <cstdlib>

namespace korva {

void panic(std::string_view message, std::source_location where) {
    std::fprintf(stderr, "korva_vm: %.*s (at %s:%u in %s)\n", int(message.size()), message.data(),
                 where.file_name(), unsigned(where.line()), where.function_name());
    std::fflush(stderr);
    std::abort();
}

}  // namespace korva
