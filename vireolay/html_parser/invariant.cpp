/*
 * Prints the message of a failed parser check to stderr, flushes it, and then aborts the process.
 */
#include "vireolay/html_parser/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace vireolay::html_parser {

void stop_broken_invariant(std::string_view message) {
  std::fprintf(stderr, "html_parser: broken invariant: %.*s\n", static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vireolay::html_parser
