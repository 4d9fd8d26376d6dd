#include "vireolay/base/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace vireolay {

void invariant_failed(std::string_view place) {
  std::fprintf(stderr, "vireolay: broken invariant: %.*s\n", static_cast<int>(place.size()),
               place.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vireolay
