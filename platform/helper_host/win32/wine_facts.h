#pragma once
// Wine runs the Windows programs in tests. It accepts the confinement a
// launcher sets up but cannot report all of it back to the process: its
// mitigation policy query answers every policy with nothing set, a job's
// limit flags read 0 inside the job, and a job's UI restrictions cannot be
// queried. There, and only where Wine's own answer is that non-answer, the
// launcher's account of what it set up stands in: MW_WINE_SUPPLIED_FACTS
// holds "fact=value" entries separated by commas ("policy-2=0x1",
// "job-limits=0x2408/1", "job-ui=0xff", "app-container=S-1-15-2-…"). The
// variable is read only when ntdll.dll is Wine's; Windows itself never
// reads it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace platform::helper_host {

bool running_on_wine();

// The value named for `fact`, under Wine only: as it is written, as a
// number (decimal, or hexadecimal after 0x), or as two numbers with a
// slash between them.
std::optional<std::string_view> wine_supplied_text(std::string_view fact);
std::optional<uint64_t> wine_supplied(std::string_view fact);
std::optional<std::pair<uint64_t, uint64_t>> wine_supplied_pair(std::string_view fact);

}  // namespace platform::helper_host
