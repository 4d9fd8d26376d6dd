#pragma once
// The operating system's own answers behind host_facts.h, one form per
// system; host_facts.cpp adds the test overrides.
#include "platform/helper_host/host_facts.h"

namespace platform::helper_host::os {

// Restricts the library search to the system directory; false when the
// function is missing or fails.
bool restrict_library_search();
Wow64Facts wow64_facts();
std::optional<uint64_t> thread_cycle_reading(double cycle_rate);
std::optional<uint64_t> thread_times_reading();
std::optional<int32_t> local_offset_at(int64_t utc_seconds);
int32_t system_preferred_random(uint8_t* buffer, uint32_t length);
ProcessPrngFn find_process_prng();
// Whether `name` of `library` is the security library's random function.
bool is_random_export(const char* library, const char* name);
bool system_function036(uint8_t* buffer, uint32_t length);

// The delay-loaded imports: every import of `library` resolved now (an
// HRESULT, negative on failure), and the function the import of `name`
// resolves to, when it has the random function's form.
int32_t load_all_delay_imports(const char* library);
DelayFunction resolve_delay_import(const char* library, const char* name);

}  // namespace platform::helper_host::os
