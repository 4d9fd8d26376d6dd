/*
 * Both functions print to stderr, flush and abort, so no destructor or caller runs afterwards;
 * regex_unreachable adds the kUnreachable prefix.
 */
#include "korva/regex_engine/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace korva::regex_engine {

void regex_fatal(const char* message) {
    std::fprintf(stderr, "korva regex engine: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

void regex_unreachable(const char* what) {
    std::fprintf(stderr, "korva regex engine: %s%s\n", kUnreachable, what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace korva::regex_engine
