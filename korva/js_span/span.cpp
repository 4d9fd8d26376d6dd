/*
 * Prints the message and flushes it before abort, which never returns.
 */
#include "korva/js_span/span.h"

#include <cstdio>
#include <cstdlib>

namespace korva {

void internal_error(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace korva
