#pragma once
// The delay-loaded imports' thunks and the libraries' descriptors, named
// in a source made from win32/*_delay.def: naming a thunk makes the linker
// fill its import's slot, and the descriptors are the only way to them, as
// the image's delay-import directory stays empty.
#include <cstddef>

namespace platform::helper_host::os {

extern const void* const kDelayThunks[];
extern const size_t kDelayThunkCount;
extern const unsigned char* const kDelayDescriptors[];
extern const size_t kDelayDescriptorCount;

}  // namespace platform::helper_host::os
