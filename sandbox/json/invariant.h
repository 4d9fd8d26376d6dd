#pragma once
// Stops the process on a broken internal invariant of the JSON module.
#include <cstdio>
#include <cstdlib>

namespace json::detail {

[[noreturn]] inline void invariant_failed(const char* where, const char* what) {
    std::fprintf(stderr, "json: %s: %s\n", where, what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace json::detail
